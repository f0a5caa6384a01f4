// The 10-gigabit controller model: personality from the device ID, the
// register set with its reset, master-disable, LAN-id, security-path and
// statistics behaviour, the I/O BAR pair, the CSR window in configuration
// space and the PCI Express words the shared code reads.
#include "sim/dulme/dulme_model.h"
#include "sim/dulme/dulme_loopback_plug.h"

#include <stdio.h>
#include <stdlib.h>

#include "sim/blocks/link_retrain.h"
#include "sim/blocks/model_log.h"
#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "sim/dulme/dulme_setups.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel/adapters/module3/dulme_wq72_roles.h"

namespace zkt::sim {

namespace {

using zel::dulme::SharedMacType;

// A device ID in no group is treated as a ZV59, and a virtual function's type gets the personality
// of its physical function. Other code compares personalities with < and >=, so the order in which
// they are declared matters as much as their names.
DulmeModel::Personality PersonalityOf(u16 device_id)
{
    const zel::dulme::DeviceGroup *group = zel::dulme::FindGroup(device_id);
    switch (group ? group->type : zel::dulme::kMacZv59) {
    case zel::dulme::kMacZv58:
        return DulmeModel::Personality::Zv58;
    case zel::dulme::kMacWq70:
    case zel::dulme::kMacWq70Vf:
        return DulmeModel::Personality::Wq70;
    case zel::dulme::kMacWq72:
    case zel::dulme::kMacWq72Vf:
        return DulmeModel::Personality::Wq72;
    case zel::dulme::kMacWq72EmX:
    case zel::dulme::kMacWq72EmXVf:
        return DulmeModel::Personality::Wq72EmX;
    case zel::dulme::kMacWq72EmA:
    case zel::dulme::kMacWq72EmAVf:
        return DulmeModel::Personality::Wq72EmA;
    default:
        return DulmeModel::Personality::Zv59;
    }
}

// The statistics registers that clear on read: (first, count, step).
struct CounterRange {
    // Each range expands to count registers, step bytes apart. The entry {0x01030, 16, 0x40} gives
    // 0x1030, 0x1070 and so on up to 0x13F0. InstallRegisters defines them one by one with a full
    // read-to-clear mask.
    u32 first, count, step;
};
constexpr CounterRange kCounters[] = {{0x04000, 0x44, 4}, {0x03F00, 0x30, 4}, {0x03240, 8, 4},
                                      {0x0CF00, 0x28, 4}, {0x08700, 0x20, 4}, {0x04140, 0x1B, 4},
                                      {0x01030, 16, 0x40}, {0x01034, 16, 0x40}, {0x06030, 16, 0x40},
                                      {0x06034, 16, 0x40}};

} // namespace

DulmeModel::~DulmeModel()
{
    if (led_log_)
        fclose(led_log_);
    // The firmware part writes through the same FILE, so it must let go of the pointer before the
    // file is closed.
    firmware_.SetLogFile(nullptr);
    if (hostif_log_)
        fclose(hostif_log_);
}

ModelDefaults DulmeModel::Defaults(u16 /*vendor*/, u16 device) const
{
    // The WQ72 family's registers take 256 KiB; the ZV58's MSI-X table is its
    // third memory resource.
    const zel::dulme::DeviceGroup *group = zel::dulme::FindGroup(device);
    // A device in no group gets 128K, which agrees with the ZV59 personality it falls back to and
    // with the 0x20000 bytes register_space() returns for that.
    const bool wide = group && group->table != zel::dulme::kTableBase && group->table != zel::dulme::kTableWq70;
    std::string shape = std::string("bar 0 mem64 ") + (wide ? "256K" : "128K") + "\nbar 2 io 32\nbar 3 mem32 16K\n";
    if (group && group->type == zel::dulme::kMacZv58)
        shape += "bar 4 mem32 16K\n";
    return NetworkDefaults(shape + "capability pm\ncapability msix 64 3 0x0 3 0x2000\n", 0x01);
}

// The keys the model accepts, gathered from its own list and those of its parts. A part added here
// also has to be offered the key in Configure, or its settings are advertised but never reach it.
std::vector<std::string> DulmeModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, DulmeNvm::kSettings);
    AppendSettings(&names, DulmePhy::kSettings);
    AppendSettings(&names, LdrvConnectionSequencer::kSettings);
    AppendSettings(&names, DulmeI2c::kSettings);
    AppendSettings(&names, DulmeLink::kSettings);
    AppendSettings(&names, DulmeBypass::kSettings);
    AppendSettings(&names, DulmeWendrak::kSettings);
    AppendSettings(&names, DulmeDma::kSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    AppendSettings(&names, DulmeRegisterMasks::kSettings);
    AppendSettings(&names, DulmePlatformSettings::kSettings);
    AppendSettings(&names, KestrolmPlatform::kSettings);
    AppendSettings(&names, DulmeMemories::kSettings);
    AppendSettings(&names, DulmeFan::kSettings);
    AppendSettings(&names, DulmeFlashPhy::kSettings);
    AppendSettings(&names, DulmeCableTdr::kSettings);
    return names;
}

bool DulmeModel::ParseSwitch(const std::string &value, bool *flag, std::string *error, const std::string &key)
{
    // A refused value leaves the flag as it was.
    if (value != "on" && value != "off")
        return RefuseSetting(error, key + " is on or off");
    *flag = value == "on";
    return true;
}

bool DulmeModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "revision") {
        if (!ParseSettingNumber(value, 255, &number))
            return RefuseSetting(error, "revision is 0 to 255");
        revision_ = (int)number;
        // The descriptor inversion depends on the revision, so it is worked out again here for a
        // setting that arrives after the registers were installed. InstallRegisters does the same
        // sum for one that arrives before.
        dma_.SetInverted(personality_ == Personality::Zv58 && revision_ == 0);
        return true;
    }
    if (key == "mac-address") {
        unsigned bytes[6];
        char tail = 0;
        // The trailing %c catches extra text: a seventh conversion makes sscanf return 7 and the
        // value is refused. %x takes more than two digits, hence the range check on each byte
        // below. The address reaches the receive address registers at the next register install or
        // completed reset, not here.
        if (sscanf(value.c_str(), "%x:%x:%x:%x:%x:%x%c", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                   &bytes[5], &tail) != 6)
            return RefuseSetting(error, "mac-address is six hexadecimal bytes with colons");
        for (int i = 0; i < 6; i++) {
            if (bytes[i] > 0xFF)
                return RefuseSetting(error, "mac-address is six hexadecimal bytes with colons");
            mac_[i] = (u8)bytes[i];
        }
        return true;
    }
    if (key == "ult") {
        char *end = nullptr;
        const unsigned long long v = strtoull(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0')
            return RefuseSetting(error, "ult is a 64-bit number");
        ult_ = v;
        // Once there is a function the registers exist and are updated at once; before that the
        // value waits in the member until InstallRegisters puts it in place. The straps and the
        // flash mode below follow the same pattern.
        if (host().function)
            InstallUlt();
        return true;
    }
    if (key == "nw-mng-if-sel" || key == "fuse") {
        char *end = nullptr;
        const unsigned long long v = strtoull(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0' || v > 0xFFFFFFFFull)
            return RefuseSetting(error, key + " is a 32-bit number");
        (key == "fuse" ? fuse_ : mng_if_sel_) = (u32)v;
        // Remembers that the strap was given explicitly, even as 0, so that InstallMdioRetimer
        // does not replace it with its default. Setting the fuse leaves the flag alone.
        mng_if_sel_set_ = mng_if_sel_set_ || key != "fuse";
        if (host().function)
            InstallStraps();
        return true;
    }
    if (key == "hostif-log") {
        // The new file is opened before the old one is closed, so a path that cannot be opened
        // leaves the current log running.
        FILE *file = fopen(value.c_str(), "w");
        if (!file)
            return RefuseSetting(error, "cannot write the host-interface log \"" + value + "\"");
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (hostif_log_)
            fclose(hostif_log_);
        hostif_log_ = file;
        firmware_.SetLogFile(file);
        return true;
    }
    if (key == "led-log") {
        FILE *file = fopen(value.c_str(), "w");
        if (!file)
            return RefuseSetting(error, "cannot write the LED log \"" + value + "\"");
        // The LED register's write hook prints to this file under the same mutex, so the swap
        // cannot close the file in the middle of a line.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (led_log_)
            fclose(led_log_);
        led_log_ = file;
        return true;
    }
    if (key == "flash-mode") {
        if (value != "0" && value != "1" && value != "2" && value != "4")
            return RefuseSetting(error, "flash-mode is 0, 1, 2 or 4");
        // The check above leaves just one-digit values, so the character converts directly. A
        // negative flash_mode_ stands for a setting that was never given and cannot be produced
        // here.
        flash_mode_ = value[0] - '0';
        if (host().function)
            ApplyFlashMode();
        return true;
    }
    if (key == "flash-jedec") {
        if (value != "none")
            return RefuseSetting(error, "flash-jedec takes none");
        flash_.chip().StopAnsweringIdentification();
        return true;
    }
    if (key == "lost-interrupts") {
        // The interrupt that never fires: these causes are raised into EICR
        // as ever, but no MSI-X or MSI message is sent for them.
        char *end = nullptr;
        const unsigned long long causes = strtoull(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0' || causes > 0xFFFFFFFFull)
            return RefuseSetting(error, "lost-interrupts is a 32-bit mask of EICR causes");
        interrupt_causes_.SetLostMessages((u32)causes);
        return true;
    }
    if (key == "memory-window")
        return ParseSwitch(value, &memory_window_, error, key);
    if (key == "port-io")
        return ParseSwitch(value, &port_io_, error, key);
    if (key == "config-window")
        return ParseSwitch(value, &config_window_, error, key);
    bool handled = false;
    // Once handled is set the answer is final, even when the value was refused, so a bad value is
    // not passed on to a later part. The base class gets just the keys that nobody here claimed.
    bool accepted = ConfigureParts(key, value, error, &handled, nvm_, phy_, flash_phy_, i2c_);
    if (handled)
        return accepted;
    accepted = link_.Configure(key, value, error, &handled);
    if (handled) {
        // The cable matters to two parts: the link takes the setting, and the DMA part has to
        // learn of the same cable. It is told only after the link has accepted the value.
        if (accepted && key == "cable")
            dma_.SetCable(value);
        return accepted;
    }
    accepted = ConfigureParts(key, value, error, &handled, masks_, dma_, bypass_, wendrak_, platform_, kestrolm_,
                              memories_, fan_, cable_tdr_);
    if (handled)
        return accepted;
    return RegisterFileModel::Configure(key, value, error);
}

// The function number is left out on purpose, so the ports of one card get the same key and ask
// for the same shared board. Functions 0 and 1 of device 0 on bus 3, segment 0, both give "0:3:0".
std::string DulmeModel::AdapterKey() const
{
    if (!host().function)
        return "dulme";
    const PciAddress &at = host().function->address();
    return std::to_string(at.segment) + ":" + std::to_string(at.bus) + ":" + std::to_string(at.device);
}

// The size of the CSR space in bytes. It bounds the I/O BAR's address register and the
// configuration-space window, and it is the BAR 0 offset at which the flash window begins.
u32 DulmeModel::register_space() const
{
    return personality_ >= Personality::Wq72 ? 0x40000u : 0x20000u;
}

// The personality has to be settled before InstallRegisters, which chooses parts and register
// offsets by it. Without a function it keeps the value it already had. The configuration window is
// forced off for the two oldest personalities, whatever the setting says.
void DulmeModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    if (host.function)
        personality_ = PersonalityOf((u16)host.function->config().Get(0x02, 2));
    if (personality_ < Personality::Wq70)
        config_window_ = false;
    window_.enabled = config_window_;
    window_.space = register_space();
    // With no I/O BAR the index stays -1, so no real BAR number takes the I/O path in Read and
    // Write.
    io_bar_ = -1;
    for (int i = 0; i < 6 && host.function; i++) {
        if (host.function->bar(i).kind == BarKind::Io)
            io_bar_ = i;
    }
    InstallRegisters();
}

// Builds the register set and then wires the parts to it, in an order that matters in places: a
// part must be installed before another is given a reference to its state, and defaults must be
// settled before they are poked. Many callbacks look up their answer when called rather than now,
// because modules, loopback bits and device IDs can change while the host runs.
void DulmeModel::InstallRegisters()
{
    RegisterFile &r = registers();
    RegisterSpec status;
    status.offset = kStatus;
    // Register writes cannot change the status register; the model itself moves its bits with
    // Poke, from the reset and master-disable paths.
    status.write_mask = 0;
    r.Define(status, nullptr);
    masks_.Install(&r, (int)personality_);
    LoadNvmAutoload();
    for (const CounterRange &range : kCounters) {
        for (u32 i = 0; i < range.count; i++) {
            RegisterSpec counter;
            counter.offset = range.first + range.step * i;
            counter.read_to_clear = 0xFFFFFFFFu;
            r.Define(counter, nullptr);
        }
    }
    // The PCI function number serves as the port number and shows in status bits 2 and 3: function
    // 1 adds 0x4.
    const u32 lan = host().function ? host().function->address().function & 0x3 : 0;
    lan_ = lan;
    r.Poke(kStatus, kStatusMasterEnable | lan << 2);
    // The first address byte goes in the lowest bits: 00:11:22:33:44:55 gives 0x33221100 in the
    // low register and 0x80005544 in the high one, where bit 31 marks the entry valid. The reset
    // completion in OnControl writes the same two values.
    r.Poke(kRal0, (u32)mac_[0] | (u32)mac_[1] << 8 | (u32)mac_[2] << 16 | (u32)mac_[3] << 24);
    r.Poke(kRah0, (u32)mac_[4] | (u32)mac_[5] << 8 | 0x80000000u);
    r.Poke(0x200, 0x00000504); // LED 0 link up, LED 1 activity
    r.OnWrite(kCtrl, [this](u64, u32, u32 after) { OnControl(after); });
    r.OnWrite(0x200, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        AppendToLog(led_writes_, {host().clock ? host().clock->Peek() : 0, after});
        // The printed time is taken from the entry just stored, so the file and led_writes() agree
        // even if the clock has moved on.
        if (led_log_) {
            fprintf(led_log_, "%llu %08x\n", (unsigned long long)led_writes_.back().first, after);
            fflush(led_log_);
        }
    });
    // The hook runs after the write has landed, so refusing it means putting the old value back. A
    // probe that writes the bit and reads it again then finds it unchanged.
    r.OnWrite(kSmbiTest, [this](u64, u32 before, u32 after) {
        if (!smbi_writable_)
            registers().Poke(kSmbiTest, before);
        (void)after;
    });
    r.OnWrite(kSecRxCtrl, [this](u64, u32, u32 after) {
        RegisterFile &file = registers();
        // Bit 1 of the control register is copied to bit 0 of the status register at once, so code
        // that sets it and waits for the status never has to wait, and clearing it withdraws the
        // status again.
        file.Poke(kSecRxStat, (after & 0x2) ? (file.Peek(kSecRxStat) | 0x1) : (file.Peek(kSecRxStat) & ~0x1u));
    });
    const bool embedded_a = personality_ == Personality::Wq72EmA;
    const bool from_wq70 = personality_ >= Personality::Wq70;
    firmware_.Install(&r, host().clock, embedded_a ? 0x15F70 : 0x10140, embedded_a ? 0x15F78 : 0x10160, from_wq70);
    nvm_.Install(&r, host().clock, embedded_a ? 0x15FF8 : 0x10010, from_wq70);
    if (from_wq70)
        flash_.Install(&r, host().clock, embedded_a ? 0x15F68 : 0x1001C);
    // The flash part has been installed by now, and the NVM is then given its chip, so both work
    // on the same flash contents.
    if (from_wq70) {
        flash_.SetThroughFirmware(personality_ >= Personality::Wq72);
        nvm_.AttachFlash(&flash_.chip(), personality_ == Personality::Wq70 ? 4096 : 0x4000);
    }
    if (personality_ == Personality::Wq70) {
        flash_.InstallWindow(0x110F4, 0x2700, 0x2500, 0x10010);
        nvm_.UseWq70ModuleLayout();
    }
    // The embedded variants read the same strap through their side-band data register.
    if (personality_ >= Personality::Wq72)
        flash_.InstallWindow(0x11048, 0x1C4, 0x144, embedded_a ? 0x15FF8 : 0x10010);
    const bool copper = personality_ == Personality::Wq70 || personality_ == Personality::Wq72;
    // An embedded part of a 10GBASE-T device ID carries its external PHY.
    const bool external_t = host().function && personality_ >= Personality::Wq72EmX &&
                            zel::dulme::RoleOf((u16)host().function->config().Get(0x02, 2)) ==
                                zel::dulme::Wq72Role::kTenGT;
    phy_.Install(&r, host().clock,
                 copper ? DulmePhy::Identity::Aq : external_t ? DulmePhy::Identity::ExtT : DulmePhy::Identity::None);
    cable_tdr_.Install(&phy_, host().clock);
    if (host().function && zel::dulme::Contains(zel::dulme::kNeridaPhyIds, (u16)host().function->config().Get(0x02, 2)))
        flash_phy_.Install(&phy_, host().clock);
    i2c_.Install(&r, host().clock, personality_ >= Personality::Wq72 ? DulmeI2c::kWq72 : DulmeI2c::kClassic,
                 personality_ <= Personality::Zv59);
    // Module presence is asked for through a callback, so a module inserted or pulled later
    // changes the link without installing anything again.
    link_.Install(&r, host().clock, [this] { return i2c_.module().present(); });
    if (copper && link_.link_at_start()) {
        // The copper PHY's link with the partner, negotiated at power-on.
        link_.SetCopper(true);
        link_.SettleCopper(true, true);
    }
    if (personality_ == Personality::Zv58)
        link_.SetSpeedCodes(2, 0);
    // The ZV58's Drovel analog block answers at 0x4800, the later MACs' core
    // analog control at 0x14F00.
    analog_.Install(&r, personality_ == Personality::Zv58 ? 0x4800 : 0x14F00);
    if (personality_ == Personality::Zv59)
        wendrak_.Install(&r, host().clock, &analog_);
    if (personality_ == Personality::Wq72)
        pcie_.Install(&r, host().clock, host().function);
    if (personality_ >= Personality::Wq72) {
        flash_hostif_.Answer(&firmware_, &flash_, &nvm_, &r, host().clock);
        hostif_nvm_.Answer(&firmware_, &nvm_, &r);
        nvm_.UseWq72Checksum();
    }
    // The platform's link walk sees a restart before the MAC side completes it.
    if (personality_ == Personality::Wq72EmX)
        kestrolm_.Install(&r, host().clock, &ravesk_.space(), &side_band_, platform_);
    // Comes after the NVM and flash parts are installed, because it sets the NVM's presence and
    // adjusts register bits on top of what they left.
    ApplyFlashMode();
    if (personality_ == Personality::Wq72EmX) {
        side_band_.Install(&r, host().clock, &ravesk_.space());
        // A swapped KestrolmDE function's MAC is wired to the other SerDes port.
        ravesk_.Attach(kestrolm_.SerdesPort(lan), [this](bool ten_g, bool one_g) { link_.SettleCopper(ten_g, one_g); });
    }
    if (personality_ == Personality::Wq72EmA) {
        marlowen_.Install(&r, host().clock, AdapterKey(), &side_band_, platform_);
        side_band_.Install(&r, host().clock, &marlowen_.space());
        marlowen_.AttachMac(&ravesk_.link(), lan,
                            [this](bool ten_g, bool one_g) { link_.SettleCopper(ten_g, one_g); });
    }
    if (personality_ == Personality::Wq72EmX) {
        // The board is looked up by the card's key, not the port's, so that the card's ports reach
        // one retimer and one expander.
        if (host().function)
            board_ = DulmeRetimerBoard::Of(AdapterKey());
        board_->retimer.SetClock(host().clock);
        // Only the SFP board carries the retimer and its expander; the
        // function's device ID may change while the host runs.
        auto sfp_board = [this] {
            return !host().function ||
                   zel::dulme::RoleOf((u16)host().function->config().Get(0x02, 2)) == zel::dulme::Wq72Role::kSfp;
        };
        board_parts_[0] = std::make_unique<GatedI2cSlave>(&board_->retimer, sfp_board);
        board_parts_[1] = std::make_unique<GatedI2cSlave>(&board_->expander, sfp_board);
        for (const auto &part : board_parts_)
            i2c_.bus().Attach(part.get());
    }
    // Has to run before InstallStraps further down, since it may fill in the strap value that
    // InstallStraps writes to the register.
    if (personality_ == Personality::Wq72EmA && host().function &&
        zel::dulme::RoleOf((u16)host().function->config().Get(0x02, 2)) == zel::dulme::Wq72Role::kSfp)
        InstallMdioRetimer();
    if (personality_ == Personality::Wq72EmA) {
        side_band_.AnswerFirmware(&firmware_);
        phy_token_.Answer(&firmware_);
        fw_phy_.Answer(&firmware_, &link_);
    }
    if (personality_ != Personality::Zv58)
        mailbox_.Install(&r, personality_ == Personality::Zv59);
    if (personality_ != Personality::Zv58) {
        ipsec_.Install(&r, host().clock);
        fdir_.Install(&r, host().clock);
        fdir_.SetTunnels(personality_ >= Personality::Wq72);
    }
    // These two personalities get the virtual-function part and the bypass pins. The mailbox was
    // installed just above and is handed over here, since the VF part works through it.
    if (personality_ == Personality::Zv59 || personality_ == Personality::Wq70) {
        const u16 vf_device = personality_ == Personality::Zv59 ? zel::dulme::kZv59VfIds[0].id
                                                                : zel::dulme::kWq70VfIds[0].id;
        sriov_.Install(host(), &r, &mailbox_, vf_device);
        bypass_.SetPins(personality_ == Personality::Zv59 ? DulmeBypass::kZv59Pins : DulmeBypass::kWq70Pins);
        link_.SetPinDevice([this](u32 before, u32 after) { bypass_.PinsWritten(before, after); },
                           [this](u32 value) { return bypass_.PinsRead(value); });
    }
    // The ZV58 uses the pin reads for its fan and has nothing to do on a pin write, hence the null
    // first hook.
    if (personality_ == Personality::Zv58)
        link_.SetPinDevice(nullptr, [this](u32 value) { return fan_.PinsRead(value); });
    // The NL PHY sits between the MAC and the cage: its link is the module's
    // 10G link to the partner, its I2C bridge reads the module's EEPROM.
    phy_.SetLinkProbe([this] { return i2c_.module().present() && link_.PartnerTenG(); });
    phy_.SetI2cBridge([this](u8 address, u8 offset) {
        SfpModule &module = i2c_.module();
        // The PHY passes an 8-bit bus address with the direction bit at the bottom, while the
        // module expects seven bits: 0xA0 becomes 0x50.
        const u8 slave = (u8)(address >> 1);
        // A random read: address the module for writing, send the offset, then start again for
        // reading. If any step is not acknowledged, the bus is released and -1 reports the
        // failure, which no byte value can be mistaken for.
        if (!module.Start(slave, false) || !module.WriteByte(offset) || !module.Start(slave, true)) {
            module.Stop();
            return -1;
        }
        const u8 byte = module.ReadByte();
        module.Stop();
        return (int)byte;
    });
    DulmeDma::Options dma;
    dma.zv58 = personality_ == Personality::Zv58;
    dma.tx_queues = dma.zv58 ? 32 : 128;
    dma.rx_queues = dma.zv58 ? 64 : 128;
    dma.fcoe_entries = personality_ >= Personality::Wq72 ? 64 : 8;
    dma.fcoe_legacy_only = personality_ == Personality::Zv59;
    if (personality_ >= Personality::Wq72)
        dma.tunnel_bit = personality_ == Personality::Wq72EmA ? 0x4000000u : 0x20000u;
    // The setting wins over the function's configuration space, and a model without a function
    // counts as revision 1. Just a ZV58 at revision 0 runs inverted.
    const int revision = revision_ >= 0 ? revision_ : (host().function ? (int)host().function->config().Get(0x08, 1) : 1);
    dma.inverted = dma.zv58 && revision == 0;
    // Loopback is passed as a question, not a value, because the host sets and clears those bits
    // long after this point.
    dma_.Install(&r, host().memory, host().clock, dma, [this] { return LoopsBack(); });
    if (personality_ != Personality::Zv58)
        dma_.SetIpsecProtector([this](Frame &frame, u32 sa_index) { ipsec_.Protect(frame, sa_index); });
    // Marks for each received frame: the IPsec result is merged first, then a flow-director match
    // names the queue. Status bits are ORed, so a frame that is both decrypted and steered keeps
    // both marks. Without a match, steer and queue are left alone.
    if (personality_ != Personality::Zv58)
        dma_.AddRxMarker([this](const Frame &frame, DulmeDma::RxMark &mark) {
            const DulmeIpsec::Marks secured = ipsec_.Match(frame);
            mark.info |= secured.info;
            mark.status |= secured.status;
            if (const DulmeFdir::Steer steer = fdir_.Match(frame); steer.matched) {
                mark.steer = true;
                mark.queue = steer.queue;
                mark.status |= 0x4; // flow-director match
            }
        });
    DulmeSetups::Install(&r);
    const bool sriov = personality_ == Personality::Zv59 || personality_ == Personality::Wq70;
    // Called for frames in both directions. The VF counters need the queue to tell whose frame it
    // was; the time-stamp unit needs only the direction and the bytes.
    dma_.OnQueueFrame([this, sriov](bool sent, u32 queue, const Frame &frame) {
        if (sriov)
            sriov_.CountFrame(sent, queue, frame);
        if (personality_ != Personality::Zv58)
            TimeStamp(sent, frame);
    });
    if (personality_ != Personality::Zv58) {
        // The time-sync unit at this family's registers; the WQ72 family
        // adjusts the time at once through the low adjustment register.
        static constexpr GbeTimesync::Layout kLayout = {0x8C0C, 0x8C10, 0x8C14, 0x8C18, 0x8C1C, 0x8C00, 0x8C04, 0x8C08,
                                                        0x5188, 0x51E8, 0x51A4, 0x51A8, 0,      0x8C20, 0};
        const bool direct = personality_ >= Personality::Wq72;
        timesync_.Attach(&r, host().clock, [direct] {
            return direct ? GbeTimesync::ClockKind::CounterDirectAdjust : GbeTimesync::ClockKind::Counter;
        }, kLayout);
    }
    // Receive gets 512 KiB on the ZV58 and ZV59 and 384 KiB on the rest; transmit gets 320 KiB on
    // the ZV58 and 160 KiB on the rest. As the later MACs' transmit commands use doubled offsets,
    // their 0x28000 bytes are addressed as 0 to 0x4FFFF.
    memories_.Install(&r, dma.zv58, personality_ <= Personality::Zv59 ? 0x80000 : 0x60000,
                      dma.zv58 ? 0x50000 : 0x28000);
    InstallUlt();
    InstallStraps();
    if (personality_ >= Personality::Wq72) {
        // The queue-blocked registers of malicious-driver detection: write 1 to clear.
        for (u32 i = 0; i < 4; i++) {
            for (u32 base : {kRxQueueBlocked, kTxQueueBlocked}) {
                RegisterSpec blocked;
                blocked.offset = base + 4 * i;
                // Together with a write mask of 0, a written 1 can clear a bit but a write can
                // never set one; the bits are set from inside the model.
                blocked.write_one_to_clear = 0xFFFFFFFFu;
                blocked.write_mask = 0;
                r.Define(blocked, nullptr);
            }
        }
    }
    static constexpr ExtendedCauseLayout kCauses = {0x808, 0x880, 0x888, 0x810, 0x800, 0x11068};
    interrupt_causes_.Attach(*this, host(), kCauses);
    // Decides which speeds are on offer when negotiation restarts. On a port linked from the start
    // with nothing written, both count as offered. Once 7.0x20 has been written, its bit 12 alone
    // decides 10G. For 1G, writing either 7.0xC400 or 7.0x17 ends the default, and then bit 15 of
    // the first or bit 14 of the second is enough. On a port not linked from the start, the
    // register contents decide from the outset.
    phy_.OnAutonegRestart([this] {
        // A port linked from the start advertises its PHY's power-on
        // abilities (10G and 1G) until the advertisement is written.
        const bool power_on = link_.link_at_start();
        const bool ten_g = phy_.Holds(7, 0x20) || !power_on ? (phy_.Peek(7, 0x20) & 0x1000) != 0 : true;
        const bool one_g = phy_.Holds(7, 0xC400) || phy_.Holds(7, 0x17) || !power_on
                               ? (phy_.Peek(7, 0xC400) & 0x8000) != 0 || (phy_.Peek(7, 0x17) & 0x4000) != 0
                               : true;
        link_.SettleCopper(ten_g, one_g);
    });
}

void DulmeModel::TimeStamp(bool sent, const Frame &frame)
{
    // EtherType 0x88F7 is PTP directly over Ethernet. It is looked for right after the two
    // addresses, so a VLAN-tagged or UDP-borne PTP frame does not count here, nor does one shorter
    // than an Ethernet header.
    const bool ptp = frame.size() >= 14 && frame[12] == 0x88 && frame[13] == 0xF7;
    if (sent) {
        timesync_.Sent(frame, ptp);
        return;
    }
    // EtherType filter 0 asks for the time stamps of its frames (bit 30).
    const u32 filter = registers().Peek(0x5128);
    // Both top bits of the filter must be set and its low 16 bits must equal the frame's
    // EtherType: 0xC00088F7 marks PTP frames, 0x400088F7 marks none. Unlike sent frames, received
    // ones follow what the host programmed, not a fixed type.
    const bool marked = frame.size() >= 14 && (filter & 0xC0000000u) == 0xC0000000u &&
                        (u16)(frame[12] << 8 | frame[13]) == (filter & 0xFFFF);
    timesync_.Received(frame, marked);
}

bool DulmeModel::LoopsBack() const
{
    // PHY loopback: the PCS bit, the WQ72 PHY's system loopback, the 1G
    // copper PHY's loopback.
    if ((phy_.Peek(3, 0) & 0x4000) || (personality_ == Personality::Wq72 && (phy_.Peek(30, 0xC47A) & 0x800)) ||
        (phy_.Peek(DulmePhy::kClause22, 0) & 0x4000))
        return true;
    // Transceiver loopback: the Drovel and Ruzo front ends, the embedded
    // ports' SerDes loopback bits.
    if (personality_ == Personality::Zv58)
        return (analog_.Peek(0x24) & 0x1) != 0;
    if (personality_ == Personality::Zv59)
        return (analog_.Peek(0x86) & 0x2) != 0;
    if (personality_ != Personality::Wq72EmX && personality_ != Personality::Wq72EmA)
        return false;
    // The embedded ports share a SerDes register space, so each loopback bit is looked up at its
    // own port's copy, the second one when lan_ is non-zero. Any of the three is enough.
    const RaveskTeskModel &space = serdes_space();
    const u32 port = lan_ ? RaveskAnRestart::kSecondPort : 0;
    return (space.Peek(0, 0x4010 + port) & 0xC00) || (space.Peek(0, 0x4E08 + port) & 0x20000) ||
           (space.Peek(1, lan_ ? 0x8000 : 0x4000) & 0x20);
}

// The WQ72EM_a SFP board's retimer on MDIO: the firmware's strap names the
// MDIO interface and the retimer's address (bits 7:3), and the retimer's
// registers answer as device 0 at that address.
void DulmeModel::InstallMdioRetimer()
{
    // Only a strap the user did not set is filled in. The address comes from bits 3 to 7, so a
    // strap of 0x50 would put the retimer at address 10.
    if (!mng_if_sel_set_)
        mng_if_sel_ = kMdioRetimerStrap;
    board_ = DulmeRetimerBoard::Of(AdapterKey());
    board_->retimer.SetClock(host().clock);
    phy_.SetAddress((mng_if_sel_ >> 3) & 0x1F);
    // Accesses to device 0 go straight to the retimer. False for the other devices says they are
    // not claimed, so the PHY model handles them itself.
    phy_.SetRegisterClaim([this](bool write, u32 device, u32 reg, u16 *value) {
        if (device != 0)
            return false;
        if (write)
            board_->retimer.Set((u16)reg, *value);
        else
            *value = board_->retimer.Get((u16)reg);
        return true;
    });
}

void DulmeModel::InstallStraps()
{
    registers().Poke(kMngIfSel, mng_if_sel_);
    registers().Poke(kFuse, fuse_);
}

// The number is split with its low half first: 0x1122334455667788 puts 0x55667788 at the lower
// offset and 0x11223344 four bytes on. The ZV58 keeps the pair at another place.
void DulmeModel::InstallUlt()
{
    const u32 low = personality_ == Personality::Zv58 ? 0x16004 : 0x1603C;
    registers().Poke(low, (u32)ult_);
    registers().Poke(low + 4, (u32)(ult_ >> 32));
}

// Returns a copy taken under the lock, so the caller can walk it while further LED writes are
// being recorded.
std::vector<std::pair<u64, u32>> DulmeModel::led_writes()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return led_writes_;
}

// Runs at install and again when a reset completes, so that a reset leaves these registers as a
// fresh start does. Other personalities are not touched.
void DulmeModel::LoadNvmAutoload()
{
    if (personality_ != Personality::Wq72EmX)
        return;
    // What the firmware's NVM auto-load leaves: FWSM with the firmware mode
    // valid bit alone, the firmware reset counter at 1.
    registers().Poke(kEmXFwsm, 0x00008000);
    registers().Poke(kEmXFirmwareResetCount, 1);
}

// The state the module reads its flash programming mode from: EEC's
// present bit (2: no flash), the flash access register's firmware-access
// bit 6 (0: secured, through the firmware), FWSM's firmware-valid bit 15
// (1 valid, 4 not).
void DulmeModel::ApplyFlashMode()
{
    // No mode was set, so the registers keep what the other parts gave them.
    if (flash_mode_ < 0)
        return;
    RegisterFile &r = registers();
    constexpr u32 kFla = 0x1001C, kFwsm = 0x10148, kThroughFirmware = 0x40, kFirmwareValid = 0x8000;
    // Bits are cleared as well as set, so a mode can be changed while running. Mode 0 gives
    // firmware access set and firmware valid clear, mode 1 the reverse, mode 4 neither. Mode 2
    // also leaves both clear but takes the flash away.
    nvm_.SetPresent(flash_mode_ != 2);
    r.Poke(kFla, flash_mode_ == 0 ? r.Peek(kFla) | kThroughFirmware : r.Peek(kFla) & ~kThroughFirmware);
    r.Poke(kFwsm, flash_mode_ == 1 ? r.Peek(kFwsm) | kFirmwareValid : r.Peek(kFwsm) & ~kFirmwareValid);
}

// Runs after each write to the control register. A reset finishes later, on the virtual clock, so
// the host sees its bit stay set for reset_ns_ and then clear by itself; without a clock it
// finishes before the write returns.
void DulmeModel::OnControl(u32 after)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RegisterFile &r = registers();
    VirtualClock *clock = host().clock;
    // One write may ask for both resets; each is counted and completed on its own, and each
    // completion clears just its own bit.
    for (u32 bit : {kCtrlDeviceReset, kCtrlMacReset}) {
        if (!(after & bit))
            continue;
        (bit == kCtrlDeviceReset ? device_resets_ : mac_resets_)++;
        interrupt_causes_.Reset();
        if (bit == kCtrlDeviceReset)
            phy_.sequencer().Restart(clock ? clock->Peek() : 0);
        // A stuck reset is still counted and still drops the interrupt causes, but its bit never
        // clears, so a driver polling for the end runs into its timeout.
        if (reset_stuck_)
            continue;
        // Reads the control register afresh rather than using the written value, so bits the host
        // set while the reset was running survive. It takes the mutex itself because the clock may
        // call it later; the mutex is recursive, so the direct call below, made with the lock
        // held, does not deadlock.
        auto clear = [this, bit] {
            std::lock_guard<std::recursive_mutex> inner(mutex_);
            RegisterFile &file = registers();
            file.Poke(kCtrl, file.Peek(kCtrl) & ~bit);
            file.Poke(kStatus, file.Peek(kStatus) | kStatusMasterEnable);
            file.Poke(kRal0, (u32)mac_[0] | (u32)mac_[1] << 8 | (u32)mac_[2] << 16 | (u32)mac_[3] << 24);
            file.Poke(kRah0, (u32)mac_[4] | (u32)mac_[5] << 8 | 0x80000000u);
            LoadNvmAutoload();
            ApplyFlashMode();
            link_.Reset();
        };
        if (clock)
            clock->ScheduleAfter(reset_ns_, clear);
        else
            clear();
    }
    // Master disable is confirmed by the enable bit dropping in the status register: at once for a
    // delay of 0, after the delay otherwise. A delay of ~0, or any non-zero delay without a clock,
    // leaves the bit up, which plays a device whose requests never drain. A completed reset raises
    // the bit again.
    if (after & kCtrlMasterDisable) {
        master_disables_++;
        if (master_disable_ns_ == 0) {
            r.Poke(kStatus, r.Peek(kStatus) & ~kStatusMasterEnable);
        } else if (master_disable_ns_ != ~0ull && clock) {
            clock->ScheduleAfter(master_disable_ns_, [this] {
                std::lock_guard<std::recursive_mutex> inner(mutex_);
                registers().Poke(kStatus, registers().Peek(kStatus) & ~kStatusMasterEnable);
            });
        }
    }
}

u64 DulmeModel::Read(int bar, u64 offset, unsigned width)
{
    // A closed memory window answers as an unmapped PCI range does, with all ones.
    if (bar == 0 && !memory_window_)
        return ~0ull;
    // The I/O BAR is an address register at 0 and a data register at 4, both usable with 32-bit
    // accesses alone. The lock covers io_address_, which one access sets and a later one uses.
    if (bar == io_bar_) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!port_io_ || width != 4)
            return ~0ull;
        if (offset == 0)
            return io_address_;
        // The limit is subtracted from the space instead of adding 4 to the address, which could
        // wrap for values near 0xFFFFFFFF. In a 128 KiB space the last address accepted is
        // 0x1FFFC.
        if (offset == 4 && io_address_ <= register_space() - 4)
            return registers().Read(io_address_, 4);
        return ~0ull;
    }
    // An access at or past the end of the registers belongs to the flash window, with its offset
    // counted from there. One that starts inside the registers but runs over the end reads all
    // ones, as does a flash read that leaves the value unset.
    if (bar == 0 && offset + width > register_space()) {
        u64 value = ~0ull;
        if (offset >= register_space())
            flash_.WindowRead(offset - register_space(), width, &value);
        return value;
    }
    u32 plug_links = 0;
    // A loopback plug decides the link state itself, so it is asked before injected link drops and
    // before the stored register.
    if (bar == 0 && offset == DulmeLink::kLinks &&
        DulmeLoopbackPlugLinks(phy_, dma_.plugged(), personality_ == Personality::Zv58, &plug_links))
        return plug_links;
    // A dropped link reads down through the drop and the SerDes retrain time
    // after it.
    if (bar == 0 && offset == DulmeLink::kLinks && host().clock &&
        injected_faults().LinkDropped(0, host().clock->Peek(), LinkRetrainMs(LinkMedia::Serdes, 10000) * 1000000ull))
        return 0;
    return RegisterFileModel::Read(bar, offset, width);
}

void DulmeModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar == 0 && !memory_window_)
        return;
    if (bar == io_bar_) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!port_io_ || width != 4)
            return;
        if (offset == 0)
            io_address_ = (u32)value;
        else if (offset == 4 && io_address_ <= register_space() - 4) {
            // Logged under the register's own offset, so a write through the I/O pair looks the
            // same in the log as one through BAR 0.
            masks_.LogWrite(io_address_, 4, value);
            registers().Write(io_address_, 4, (u32)value);
        }
        return;
    }
    if (bar == 0 && offset + width > register_space()) {
        if (offset >= register_space())
            flash_.WindowWrite(offset - register_space(), width, value);
        return;
    }
    if (bar == 0)
        masks_.LogWrite(offset, width, value);
    RegisterFileModel::Write(bar, offset, width, value);
}

// The configuration word at an even offset as this model shows it. 0xFFFFFFFF is no 16-bit value
// and tells ConfigRead to take the function's own configuration space instead.
u32 DulmeModel::ConfigWord(u32 offset) const
{
    switch (offset) {
    case 0x08:
        return revision_ >= 0 ? (u32)revision_ : 0xFFFFFFFFu;
    case 0xAA:
        // With the PCI Express capability at 0xA0 this is its device status word, where bit 5 says
        // transactions are still pending.
        return transaction_pending_ ? 0x20 : 0;
    case 0xB2:
        // A WQ72 with its PCI Express capability at 0xA0 shows the PCIe
        // core's link there (sim/tirhaven/); the others 5 GT/s, eight lanes.
        return personality_ == Personality::Wq72 && host().function &&
                       host().function->config().FindCapability(kCapPciExpress) == 0xA0
                   ? 0xFFFFFFFFu
                   : 0x82;
    case 0xC8:
        return device_control2_;
    case 0x62:
        return personality_ == Personality::Zv58 ? 0x12 : 0xFFFFFFFFu;
    case 0x72:
        return personality_ != Personality::Zv58 ? 0x3F : 0xFFFFFFFFu;
    default:
        return 0xFFFFFFFFu;
    }
}

bool DulmeModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The CSR window comes first, as it claims its own offsets. A false result from this method
    // leaves the read to the function's own configuration space.
    if (window_.Read(offset, width, value))
        return true;
    if (offset == 0x08 && revision_ >= 0 && host().function) {
        const u32 dword = host().function->config().Get(0x08, 4);
        // Replaces the low byte and keeps the class code above it. The full-width case is split
        // off because shifting a 32-bit 1 by 32 is undefined in C++; a one-byte read gives the
        // revision alone.
        const u32 merged = (dword & ~0xFFu) | (u32)revision_;
        *value = width == 4 ? merged : merged & ((1u << (8 * width)) - 1);
        return true;
    }
    // The words the shared code reads, in any access that overlaps them.
    bool ours = false;
    u32 result = 0;
    // Built byte by byte so that an access can straddle modelled and ordinary words: four bytes at
    // 0xA8 take the first two from configuration space and the last two from ConfigWord(0xAA).
    // *value is written only if at least one byte was modelled.
    for (unsigned i = 0; i < width; i++) {
        const u32 at = offset + i;
        u32 byte = 0;
        const u32 word = ConfigWord(at & ~1u);
        // Offset 0x08 is left out because its upper byte is not part of the revision; the branch
        // above has already merged it properly.
        if ((at & ~1u) != 0x08 && word != 0xFFFFFFFFu) {
            byte = (word >> (8 * (at & 1))) & 0xFF;
            ours = true;
        } else if (host().function) {
            byte = host().function->config().Get(at, 1);
        }
        result |= byte << (8 * i);
    }
    if (ours)
        *value = result;
    return ours;
}

bool DulmeModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The VF part and the CSR window may each claim the write, and a claimed write goes no
    // further.
    if (sriov_.ConfigWrite(offset, width, value))
        return true;
    if (window_.Write(offset, width, value))
        return true;
    // Device control 2 is kept from any access that overlaps it (its reads
    // come from here); the function's configuration space takes the access
    // as before.
    for (unsigned i = 0; i < width; i++) {
        // Each byte lands in its own half of the word: a one-byte write of 0x12 to 0xC9 has shift
        // 8 and replaces the high byte alone. The method still returns false afterwards, so the
        // configuration space stores the write too.
        const u32 at = offset + i;
        if (at == 0xC8 || at == 0xC9) {
            const unsigned shift = 8 * (at - 0xC8);
            device_control2_ =
                (u16)((device_control2_ & ~(0xFFu << shift)) | (((value >> (8 * i)) & 0xFF) << shift));
        }
    }
    return false;
}

} // namespace zkt::sim
