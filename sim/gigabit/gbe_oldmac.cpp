// The older gigabit families' register behaviour inside the gigabit model.
#include "sim/gigabit/gbe_oldmac.h"

#include "sim/gigabit/gbe_phy.h"
#include "sim/blocks/register_file.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

constexpr u32 kCtrlMdio = 0x00100000u;
constexpr u32 kCtrlMdc = 0x00200000u;
constexpr u32 kCtrlMdioOut = 0x01000000u;
constexpr u32 kCtrlMdcOut = 0x02000000u;
constexpr u32 kCtrlExtPhyResetLevel = 0x00000010u;
constexpr u32 kCtrlExtPhyResetOut = 0x00000100u;
constexpr u32 kInterconnectRead = 0x00200000u;
constexpr u32 kEecdFlashNvm = 0x00018000u;    // bits 15 and 16
constexpr u32 kOldMacFlashUpdate = 0x00080000u; // bit 19
constexpr u32 kEecdFlashWritable = 0x02000000u; // bit 25
constexpr u64 kOldMacFlashUpdateNs = 5000000;       // 5 ms an update


bool OnOff(const std::string &key, const std::string &value, bool *flag, std::string *error)
{
    if (value != "on" && value != "off")
        return RefuseSetting(error, key + " must be on or off");
    *flag = value == "on";
    return true;
}

bool PhyResetAsserted(u32 ctrl_ext)
{
    return (ctrl_ext & kCtrlExtPhyResetOut) && !(ctrl_ext & kCtrlExtPhyResetLevel);
}

} // namespace

bool GbeOldMac::Configure(const std::string &key, const std::string &value, bool *handled, std::string *error)
{
    *handled = true;
    if (key == "mdio") {
        if (value != "mdic" && value != "pins")
            return RefuseSetting(error, "mdio must be mdic or pins");
        mdio_pins_ = value == "pins";
        return true;
    }
    if (key == "media") {
        if (value == "copper")
            media_ = Media::Copper;
        else if (value == "fiber")
            media_ = Media::Fiber;
        else if (value == "serdes")
            media_ = Media::Serdes;
        else
            return RefuseSetting(error, "media must be copper, fiber or serdes");
        return true;
    }
    if (key == "signal-pin") {
        if (value != "signal" && value != "loss")
            return RefuseSetting(error, "signal-pin must be signal or loss");
        serdes_.SetLossOfSignalPin(value == "loss");
        return true;
    }
    if (key == "partner") {
        if (value == "autoneg")
            serdes_.SetPartner(GbeSerdes::Partner::Autoneg);
        else if (value == "forced")
            serdes_.SetPartner(GbeSerdes::Partner::Forced);
        else if (value == "none")
            serdes_.SetPartner(GbeSerdes::Partner::None);
        else
            return RefuseSetting(error, "partner must be autoneg, forced or none");
        return true;
    }
    if (key == "nvm-grant") {
        if (value != "hardware" && value != "none")
            return RefuseSetting(error, "nvm-grant must be hardware or none");
        nvm_grant_ = value == "hardware";
        return true;
    }
    if (key == "config-done")
        return OnOff(key, value, &config_done_, error);
    if (key == "interconnect")
        return OnOff(key, value, &interconnect_on_, error);
    if (key == "control-alias")
        return OnOff(key, value, &control_alias_, error);
    if (key == "nvm-flash") {
        if (value == "writable") {
            nvm_flash_ = nvm_flash_writable_ = true;
            return true;
        }
        if (value != "on" && value != "off")
            return RefuseSetting(error, "nvm-flash must be on, writable or off");
        nvm_flash_writable_ = false;
        nvm_flash_ = value == "on";
        return true;
    }
    *handled = false;
    return true;
}

void GbeOldMac::Attach(RegisterFile &bar, std::recursive_mutex &mutex, VirtualClock *clock,
                       std::function<void()> device_reset)
{
    bar_ = &bar;
    clock_ = clock;
    mutex_ = &mutex;
    device_reset_ = std::move(device_reset);
    if (control_alias_) {
        bar.OnWrite(kControlAlias, [this, &mutex](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            if ((after & TAVO_CTRL_RST) && device_reset_)
                device_reset_();
        });
    }
    if (mdio_pins_ || media_ != Media::Copper) {
        bar.OnRead(TAVO_CTRL, [this, &mutex](u64, u32 stored) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            return ReadControl(stored);
        });
    }
    if (media_ != Media::Copper) {
        bar.OnRead(TAVO_RXCW, [this, &mutex](u64, u32) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            return serdes_.ReceiveConfigWord();
        });
    }
    if (interconnect_on_) {
        bar.OnWrite(kInterconnect, [this, &mutex](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            WriteInterconnect(after);
        });
    }
}

void GbeOldMac::Reset()
{
    mdio_.Reset();
    SetConfigDone(config_done_);
    flash_updating_ = false;
    if (nvm_flash_ && bar_)
        bar_->Poke(TAVO_EEWR, TAVO_NVM_RW_DONE); // the write register idle
}

u32 GbeOldMac::AdjustEecd(u32 value) const
{
    if (!nvm_flash_)
        return value;
    value |= kEecdFlashNvm;
    if (nvm_flash_writable_)
        value |= kEecdFlashWritable;
    return flash_updating_ ? value | kOldMacFlashUpdate : value & ~kOldMacFlashUpdate;
}

bool GbeOldMac::EecdWritten(u32 after)
{
    if (!nvm_flash_ || !(after & kOldMacFlashUpdate) || flash_updating_)
        return false;
    flash_updating_ = true;
    flash_updates_++;
    if (flash_update_stuck_ || !clock_)
        return false;
    clock_->ScheduleAfter(kOldMacFlashUpdateNs, [this] {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        flash_updating_ = false;
    });
    return true;
}

void GbeOldMac::SetConfigDone(bool on)
{
    config_done_ = on;
    if (!bar_)
        return;
    const u32 value = bar_->Peek(kMngConfig);
    bar_->Poke(kMngConfig, on ? value | kConfigDoneBits : value & ~kConfigDoneBits);
}

u32 GbeOldMac::ReadControl(u32 stored)
{
    u32 value = stored;
    if (mdio_pins_ && !(stored & kCtrlMdioOut))
        value = mdio_.DataLine() ? value | kCtrlMdio : value & ~kCtrlMdio;
    if (media_ != Media::Copper)
        value = serdes_.ControlPins(value);
    return value;
}

void GbeOldMac::ControlWritten(u32, u32 after)
{
    if (mdio_pins_)
        mdio_.Pins((after & kCtrlMdc) != 0, (after & kCtrlMdcOut) != 0, (after & kCtrlMdio) != 0,
                   (after & kCtrlMdioOut) != 0);
}

void GbeOldMac::ExtendedControlWritten(u32 before, u32 after)
{
    if (!mdio_pins_)
        return;
    if (PhyResetAsserted(before) && !PhyResetAsserted(after)) {
        phy_pin_resets_++;
        phy_.Reset();
    }
}

u32 GbeOldMac::AdjustStatus(u32 status)
{
    if (media_ == Media::Copper || !bar_)
        return status;
    status &= ~(TAVO_STATUS_LU | TAVO_STATUS_FD | TAVO_STATUS_SPEED_100 | TAVO_STATUS_SPEED_1000);
    if (serdes_.LinkUp(bar_->Peek(TAVO_CTRL), bar_->Peek(TAVO_TXCW)))
        status |= TAVO_STATUS_LU | TAVO_STATUS_FD | TAVO_STATUS_SPEED_1000;
    return status;
}

void GbeOldMac::WriteInterconnect(u32 after)
{
    const u32 reg = (after >> 16) & 0x1F;
    if (after & kInterconnectRead)
        bar_->Poke(kInterconnect, (after & 0xFFFF0000u) | interconnect_[reg]);
    else
        interconnect_[reg] = (u16)after;
}

} // namespace zkt::sim
