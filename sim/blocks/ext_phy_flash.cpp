// The simulated external copper PHY: its registers and the NVR interface
// that turns command words into SPI frames on the flash chip model.
#include "sim/blocks/ext_phy_flash.h"

#include <algorithm>

#include "sim/blocks/model_log.h"

namespace zkt::sim {

namespace {

// Register writes land in a map keyed by device and number, except that a start bit written to the
// NVR control register runs a whole flash command before the write returns. The command takes its
// address, data and byte counts from the other NVR registers, so those must be written first. It
// then goes as a frame to one of two flash models, and the results go back into the same
// registers. Whether a frame is still open carries over from one command to the next.
constexpr u16 kSoftReset = 0x8000;

} // namespace

void ExternalPhyFlash::Configure(const SpiFlashConfig &config, bool paged)
{
    // Both models are configured whichever is fitted; this flag picks the one that commands and
    // store() use. Register values are left as they were.
    is_paged_ = paged;
    flash_.Configure(config);
    // The PHY's part has pages of 256 bytes in either page-size mode.
    PagedFlashGeometry geometry;
    geometry.id[0] = config.manufacturer;
    geometry.id[1] = config.memory_type;
    geometry.id[2] = config.capacity;
    geometry.pages = paged ? (u32)(config.size / 256) : 1;
    geometry.built_page = 256;
    geometry.binary_page = 256;
    geometry.page_program_ns = config.page_program_ns;
    geometry.chip_erase_ns = config.page_program_ns * 16;
    paged_.Configure(geometry);
    selected_ = false;
}

u16 ExternalPhyFlash::Register(u32 device, u32 reg) const
{
    // A lookup with find adds no entry, so reading an unset register gives 0 and leaves the map
    // alone.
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
        // Busy is seen here after a hung command, since a normal one clears it before Write
        // returns. The new word is dropped and not logged.
        if (Register(device, reg) & kBusy)
            return; // a command still runs: the interface takes no other
        AppendToLog(commands_, value);
        if (hang_) {
            registers_[Key(device, reg)] = value | kBusy;
            return;
        }
        registers_[Key(device, reg)] = value;
        Run(value);
        // Start and busy go off once the frame is done, so the first poll already sees the end;
        // opcode and flag bits stay readable.
        registers_[Key(device, reg)] = value & ~(kStart | kBusy);
        return;
    }
    registers_[Key(device, reg)] = value;
}

void ExternalPhyFlash::ClockOut(u8 byte)
{
    // Bits go out highest first. The level is set while the clock is low and held through the
    // pulse, so it is stable at both edges.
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
        // The bit is sampled before its own clock pulse, so the chip must already present it after
        // the pulse before.
        value = (u8)(value << 1 | (flash_.DataOut() ? 1 : 0));
        flash_.Pins(true, false, false);
        flash_.Pins(false, false, false);
    }
    return value;
}

void ExternalPhyFlash::Run(u16 command)
{
    const u16 config = Register(kNvrDevice, kNvrConfig);
    // The field can say up to 7, but the data registers and the array hold four bytes, hence the
    // cap. A configuration of 0x0413 means 4 data bytes, 1 dummy byte and 3 address bytes.
    const u32 data_bytes = std::min<u32>((config >> 8) & 7, 4);
    const u32 dummy_bytes = (config >> 4) & 7;
    const u32 address_bytes = config & 3;
    u32 address = (u32)Register(kNvrDevice, kNvrAddressHigh) << 16 | Register(kNvrDevice, kNvrAddressLow);
    const u16 low = Register(kNvrDevice, kNvrDataLow);
    const u16 high = Register(kNvrDevice, kNvrDataHigh);
    u8 data[4] = {(u8)low, (u8)(low >> 8), (u8)high, (u8)(high >> 8)};
    const bool to_flash = (command & kToFlash) != 0;
    const bool keep = (command & kKeepSelected) != 0;

    if (is_paged_)
        PagedFlashFrame((u8)command, address, address_bytes, dummy_bytes, data, data_bytes, to_flash, keep);
    else
        SpiFrame((u8)command, address, address_bytes, dummy_bytes, data, data_bytes, to_flash, keep);
    // selected_ still tells of the previous command here, so a continuation leaves the address
    // alone. The step carries across the halves: 0xFFFE plus 4 gives high 1, low 2.
    if (!selected_ && address_bytes > 0) {
        address += data_bytes;
        registers_[Key(kNvrDevice, kNvrAddressHigh)] = (u16)(address >> 16);
        registers_[Key(kNvrDevice, kNvrAddressLow)] = (u16)address;
    }
    // The array began with the register contents, so bytes beyond data_bytes are written back
    // unchanged.
    if (!to_flash) {
        registers_[Key(kNvrDevice, kNvrDataLow)] = (u16)(data[0] | data[1] << 8);
        registers_[Key(kNvrDevice, kNvrDataHigh)] = (u16)(data[2] | data[3] << 8);
    }
    // This must come last, because the frame functions and the address step need the old state.
    selected_ = keep;
}

void ExternalPhyFlash::SpiFrame(u8 opcode, u32 address, u32 address_bytes, u32 dummy_bytes, u8 *data,
                                u32 data_bytes, bool to_flash, bool keep)
{
    // Select goes high, then low, to begin a fresh frame. A continuation skips opcode, address and
    // dummy bytes and clocks data alone.
    if (!selected_) {
        flash_.Pins(false, true, false);
        flash_.Pins(false, false, false);
        ClockOut(opcode);
        // The highest address byte goes first: 0x012345 with three bytes is sent as 01, 23, 45.
        for (u32 i = address_bytes; i > 0; i--)
            ClockOut((u8)(address >> (8 * (i - 1))));
        for (u32 i = 0; i < dummy_bytes; i++)
            ClockOut(0);
    }
    for (u32 i = 0; i < data_bytes; i++) {
        if (to_flash)
            ClockOut(data[i]);
        else
            data[i] = ClockIn();
    }
    if (!keep)
        flash_.Pins(false, true, false);
}

// The paged part takes the same frame as the chip model: the opcode, the
// address and dummy bytes, then the data.
void ExternalPhyFlash::PagedFlashFrame(u8 opcode, u32 address, u32 address_bytes, u32 dummy_bytes, u8 *data,
                                       u32 data_bytes, bool to_flash, bool keep)
{
    if (!selected_) {
        paged_.Select();
        paged_.Exchange(opcode);
        for (u32 i = address_bytes; i > 0; i--)
            paged_.Exchange((u8)(address >> (8 * (i - 1))));
        for (u32 i = 0; i < dummy_bytes; i++)
            paged_.Exchange(0);
    }
    // An exchange sends and receives a byte together, so reading sends a 0 as filler.
    for (u32 i = 0; i < data_bytes; i++) {
        if (to_flash)
            paged_.Exchange(data[i]);
        else
            data[i] = paged_.Exchange(0);
    }
    if (!keep)
        paged_.Deselect();
}

} // namespace zkt::sim
