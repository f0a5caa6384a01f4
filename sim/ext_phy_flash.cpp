// The simulated external copper PHY: its registers and the NVR interface
// that turns command words into SPI frames on the flash chip model.
#include "sim/ext_phy_flash.h"

namespace zkt::sim {

namespace {

constexpr u16 kSoftReset = 0x8000;

} // namespace

u16 ExternalPhyFlash::Register(u32 device, u32 reg) const
{
    const auto found = registers_.find(Key(device, reg));
    return found == registers_.end() ? 0 : found->second;
}

u16 ExternalPhyFlash::Read(u32 device, u32 reg)
{
    return Register(device, reg);
}

void ExternalPhyFlash::Write(u32 device, u32 reg, u16 value)
{
    if (reg == 0x0000 && (device == 1 || device == kNvrDevice)) {
        registers_[Key(device, reg)] = value & ~kSoftReset; // the reset is over at once
        return;
    }
    if (device == kNvrDevice && reg == kNvrControl && (value & kStart)) {
        if (Register(device, reg) & kBusy)
            return; // a command still runs: the interface takes no other
        commands_.push_back(value);
        if (hang_) {
            registers_[Key(device, reg)] = value | kBusy;
            return;
        }
        registers_[Key(device, reg)] = value;
        Run(value);
        registers_[Key(device, reg)] = value & ~(kStart | kBusy);
        return;
    }
    registers_[Key(device, reg)] = value;
}

void ExternalPhyFlash::ClockOut(u8 byte)
{
    for (int bit = 7; bit >= 0; bit--) {
        const bool level = (byte >> bit) & 1;
        flash_.Pins(false, false, level);
        flash_.Pins(true, false, level);
        flash_.Pins(false, false, level);
    }
}

u8 ExternalPhyFlash::ClockIn()
{
    u8 value = 0;
    for (int bit = 0; bit < 8; bit++) {
        value = (u8)(value << 1 | (flash_.DataOut() ? 1 : 0));
        flash_.Pins(true, false, false);
        flash_.Pins(false, false, false);
    }
    return value;
}

void ExternalPhyFlash::Run(u16 command)
{
    const u16 config = Register(kNvrDevice, kNvrConfig);
    const u32 data_bytes = (config >> 8) & 7;
    const u32 dummy_bytes = (config >> 4) & 7;
    const u32 address_bytes = config & 3;
    u32 address = (u32)Register(kNvrDevice, kNvrAddressHigh) << 16 | Register(kNvrDevice, kNvrAddressLow);
    const u16 low = Register(kNvrDevice, kNvrDataLow);
    const u16 high = Register(kNvrDevice, kNvrDataHigh);
    u8 data[4] = {(u8)low, (u8)(low >> 8), (u8)high, (u8)(high >> 8)};

    if (!selected_) {
        flash_.Pins(false, true, false);
        flash_.Pins(false, false, false);
        ClockOut((u8)command);
        for (u32 i = address_bytes; i > 0; i--)
            ClockOut((u8)(address >> (8 * (i - 1))));
        for (u32 i = 0; i < dummy_bytes; i++)
            ClockOut(0);
    }
    for (u32 i = 0; i < data_bytes && i < 4; i++) {
        if (command & kToFlash)
            ClockOut(data[i]);
        else
            data[i] = ClockIn();
    }
    if (!selected_ && address_bytes > 0) {
        address += data_bytes;
        registers_[Key(kNvrDevice, kNvrAddressHigh)] = (u16)(address >> 16);
        registers_[Key(kNvrDevice, kNvrAddressLow)] = (u16)address;
    }
    if (!(command & kToFlash)) {
        registers_[Key(kNvrDevice, kNvrDataLow)] = (u16)(data[0] | data[1] << 8);
        registers_[Key(kNvrDevice, kNvrDataHigh)] = (u16)(data[2] | data[3] << 8);
    }
    selected_ = (command & kKeepSelected) != 0;
    if (!selected_)
        flash_.Pins(false, true, false);
}

} // namespace zkt::sim
