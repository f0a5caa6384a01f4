// The chipset LAN function's registers over the gigabit model, and its place
// in the default machine.
#include "sim/gigabit/gbe_chipset_model.h"

#include <stdio.h>

#include "sim/core/machine.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

// Turns a general gigabit LAN model into a hub-integrated LAN by layering overrides and register
// hooks on it. Attach fixes the generation from the device ID, and that choice decides where the
// flash window sits, which PHY answers and which registers get hooks. Bar accesses are sorted into
// flash traffic, which goes to the flash controller, and the rest, which goes to the base model.
// Hooks installed once at attach compute status values on read and turn control writes into resets
// or power changes. Every reset path ends in AfterReset, which restores this layer's own state on
// top of the base reset. The two functions at the end produce topology text that selects this
// model.
constexpr u32 kStatusBits = GbeChipsetModel::kLanInitDone | GbeChipsetModel::kPhyResetAsserted;
constexpr u32 kEecd = 0x00010u;
constexpr u32 kEecdNvmPresent = 0x00000100u, kEecdBankReported = 0x00000300u, kEecdBank1 = 0x00400000u;
constexpr u32 kFwsmOwnBits = 0x000003C0u;
constexpr u32 kPba = 0x01000u;
constexpr u32 kLtrConfig = 0xA8;
constexpr u32 kFirstChipset = 19, kLastChipset = 28;

// The table macro expands to one comparison per known PHY identifier, so a new PHY needs only a
// table row. An identifier outside the table gives type 0.
u32 PhyTypeOf(u32 id)
{
#define ZKT_CHIPSET_PHY_TYPE(name, value, type)                                                                       \
    if (id == (value))                                                                                                 \
        return (u32)(type);
    TAVO_PHY_IDS(ZKT_CHIPSET_PHY_TYPE)
#undef ZKT_CHIPSET_PHY_TYPE
    return 0;
}

} // namespace

// The base class is built first, so phy() is already valid when chipset_phy_ wraps it. The PHY
// identifier set here is only a default: Attach reads phy().id() again, so a later change still
// decides the PHY kind.
GbeChipsetModel::GbeChipsetModel() : chipset_phy_(phy())
{
    std::string ignored;
    GigabitModel::Configure("interconnect", "on", &ignored);
    phy().SetId(TAVO_PHY_ID_GWQ);
}

ModelDefaults GbeChipsetModel::Defaults(u16 vendor, u16 device) const
{
    ModelDefaults defaults = GigabitModel::Defaults(vendor, device);
    defaults.revision = 0x04;
    // Before the generation that keeps the flash in the register space, the
    // flash registers are BAR 1.
    defaults.shape = zel::gbe::MacTypeOf(device) < 25 ? "bar 0 mem32 128K\nbar 1 mem32 4K\nbar 2 io 32\n"
                                                      : "bar 0 mem32 128K\nbar 2 io 32\n";
    defaults.shape += "capability pm\ncapability msi 1 64\ncapability pcie rc-endpoint\n";
    return defaults;
}

std::vector<std::string> GbeChipsetModel::Settings() const
{
    std::vector<std::string> names = GigabitModel::Settings();
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, GbeChipsetFlash::kSettings);
    return names;
}

// Keys are tried in layers: this model's own, then the flash's, then the base model's. The straps
// and packet buffer values are read once, when Attach installs the hooks, while phy-reset,
// shra-writable and nvm-present are consulted at each register read or write.
bool GbeChipsetModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "software-flag") {
        if (value == "free")
            SetSoftwareFlag(SoftwareFlag::Free);
        else if (value == "held")
            SetSoftwareFlag(SoftwareFlag::HeldByFirmware);
        else if (value == "refused")
            SetSoftwareFlag(SoftwareFlag::Refused);
        else
            return RefuseSetting(error, "software-flag must be free, held or refused");
        return true;
    }
    if (key == "nvm-present") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "nvm-present must be yes or no");
        nvm_present_ = value == "yes";
        return true;
    }
    if (key == "phy-reset") {
        if (value != "allowed" && value != "blocked")
            return RefuseSetting(error, "phy-reset must be allowed or blocked");
        phy_reset_blocked_ = value == "blocked";
        return true;
    }
    if (key == "shra-writable") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "shra-writable must be 0 to 7");
        shra_writable_ = (u32)number;
        return true;
    }
    if (key == "phy-smbus") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "phy-smbus must be yes or no");
        chipset_phy_.SetSmbusMode(value == "yes");
        return true;
    }
    if (key == "smbus-address") {
        if (!ParseSettingNumber(value, 127, &number))
            return RefuseSetting(error, "smbus-address must be 0 to 127");
        smbus_address_ = (u32)number;
        return true;
    }
    if (key == "smbus-frequency") {
        if (!ParseSettingNumber(value, 3, &number))
            return RefuseSetting(error, "smbus-frequency must be 0 to 3");
        smbus_frequency_ = (u32)number;
        return true;
    }
    if (key == "ltr-max") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "ltr-max must be a 16-bit latency code");
        ltr_max_ = (u16)number;
        return true;
    }
    if (key == "pba") {
        if (!ParseSettingNumber(value, 64, &number) || number == 0)
            return RefuseSetting(error, "pba must be 1 to 64 (KB)");
        pba_kb_ = (u32)number;
        return true;
    }
    std::string flash_error;
    if (flash_.Configure(key, value, &flash_error))
        return true;
    // The flash returns false both for a foreign key and for a bad value. Only the text in
    // flash_error tells them apart, and without this check a refused flash value would be passed
    // on to the base model as an unknown key.
    if (!flash_error.empty())
        return RefuseSetting(error, flash_error);
    return GigabitModel::Configure(key, value, error);
}

void GbeChipsetModel::Attach(const DeviceHost &host)
{
    if (host.function) {
        const u16 device_id = (u16)host.function->config().Read(2, 2);
        const u32 type = zel::gbe::MacTypeOf(device_id);
        // An ID outside types 19 to 28 leaves generation_ at its initial 25. This must be settled
        // first, because FlashInMac, WkhPhy and the hooks below all branch on it.
        if (type >= kFirstChipset && type <= kLastChipset)
            generation_ = type;
    }
    // The view comes before the flash's Attach because it also moves the region: the 32-bit view
    // puts it at flash address 0, the other at base_sector_.
    flash_.SetDwordView(FlashInMac());
    flash_.Attach(host, mac_address(), eeprom().has_file() ? &eeprom().image() : nullptr);
    chipset_phy_.SetKind(PhyTypeOf(phy().id()));
    GigabitModel::Attach(host);
    // Near-end loopback of the interconnect: frames sent come straight back.
    dma().SetLoopbackProbe([this] { return (oldmac().Interconnect(kInterconnectDiagnostics) & kNearEndLoopback) != 0; });
    InstallChipsetHooks();
    AfterReset();
    phy().Settle();
    // The receive address the hardware loaded from the NVM's valid bank.
    RegisterFile &bar = registers();
    // With no valid signature (-1) bank 0 is used, so the receive address is still filled in.
    const unsigned bank = flash_.ValidBank() == 1 ? 1 : 0;
    const u16 w0 = flash_.Word(bank, 0), w1 = flash_.Word(bank, 1), w2 = flash_.Word(bank, 2);
    // Word 0 is the low half of the first register and word 1 the high half. Words 0x5A02, 0x001E
    // and 0x0019 give 0x001E5A02, then 0x0019 with the address-valid bit.
    bar.Poke(TAVO_RA, (u32)w0 | (u32)w1 << 16);
    bar.Poke(TAVO_RA + 4, (u32)w2 | TAVO_RAH_AV);
}

void GbeChipsetModel::Reset()
{
    GigabitModel::Reset();
    AfterReset();
}

u64 GbeChipsetModel::Read(int bar, u64 offset, unsigned width)
{
    // An offset past the 4 KB window reads as all ones and never reaches the base model; Write
    // drops such accesses in the same way.
    if (bar == 1 && !FlashInMac())
        return offset < kFlashWindow ? flash_.Read((u32)offset, width) : ~0ull;
    if (bar == 0 && FlashInMac() && offset >= kFlashInMac && offset < kFlashInMac + kFlashWindow)
        return flash_.Read((u32)(offset - kFlashInMac), width);
    return GigabitModel::Read(bar, offset, width);
}

void GbeChipsetModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar == 1 && !FlashInMac()) {
        if (offset < kFlashWindow)
            flash_.Write((u32)offset, width, value);
        return;
    }
    if (bar == 0 && FlashInMac() && offset >= kFlashInMac && offset < kFlashInMac + kFlashWindow) {
        flash_.Write((u32)(offset - kFlashInMac), width, value);
        return;
    }
    GigabitModel::Write(bar, offset, width, value);
}

bool GbeChipsetModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    // Any access that starts inside the dword at 0xA8 is served from the two latency words side by
    // side. With the code 0x100A the dword is 0x100A100A, so two bytes at 0xAA give 0x100A and one
    // byte at 0xA9 gives 0x10.
    if ((offset & ~3u) == kLtrConfig) {
        const u32 both = (u32)ltr_max_ | (u32)ltr_max_ << 16;
        const u32 shifted = both >> (8 * (offset & 3));
        *value = width >= 4 ? shifted : shifted & ((1u << (8 * width)) - 1);
        return true;
    }
    return GigabitModel::ConfigRead(offset, width, value);
}

void GbeChipsetModel::HoldSoftwareFlag(u64 for_ns)
{
    SetSoftwareFlag(SoftwareFlag::HeldByFirmware);
    // The serial makes only the newest hold releasable. If a 5 ms hold is followed by a 20 ms one,
    // the first timer finds serial 1 against the current 2 and leaves the flag held. A later hold
    // with for_ns 0 likewise cancels an earlier release.
    const u64 serial = ++flag_hold_serial_;
    if (for_ns && host_.clock) {
        host_.clock->ScheduleAfter(for_ns, [this, serial] {
            if (serial == flag_hold_serial_)
                SetSoftwareFlag(SoftwareFlag::Free);
        });
    }
}

bool GbeChipsetModel::ShraLocked(u32 entry) const
{
    if (shra_writable_ == 0)
        return false;
    // The value 1 needs its own test because entry 0 would pass the comparison (1 > 1 is false)
    // and stay writable. With 3, entries 0 to 2 are writable and entry 3 is locked, since 4 > 3.
    return shra_writable_ == 1 || entry + 1 > shra_writable_;
}

// Only the two event bits come from storage; link, duplex, speed and master enable are worked out
// at each read, so they follow the PHY and the control register without any update step. At 10
// Mb/s both speed bits stay clear.
u32 GbeChipsetModel::StatusValue(u32 stored)
{
    u32 status = stored & kStatusBits;
    if (phy().link_up()) {
        status |= TAVO_STATUS_LU;
        if (phy().full_duplex())
            status |= TAVO_STATUS_FD;
        if (phy().speed() == 1000)
            status |= TAVO_STATUS_SPEED_1000;
        else if (phy().speed() == 100)
            status |= TAVO_STATUS_SPEED_100;
    }
    if (!(registers().Peek(TAVO_CTRL) & TAVO_CTRL_GIO_MASTER_DISABLE))
        status |= TAVO_STATUS_GIO_MASTER_ENABLE;
    return status;
}

void GbeChipsetModel::PhyReset()
{
    phy_resets_++;
    if (WkhPhy())
        chipset_phy_.Reset();
    else
        phy().Reset();
    RegisterFile &bar = registers();
    bar.Poke(TAVO_STATUS, bar.Peek(TAVO_STATUS) | kStatusBits);
}

// Runs on each device control write. A write carrying the reset bit does nothing beyond the
// power-down bit and the resets, so its LANPHYPC bits are not acted on. Without it, a PHY reset
// happens when the PHY reset bit falls from 1 to 0, not when it is set.
void GbeChipsetModel::ControlWritten(u32 before, u32 after)
{
    phy().SetMacPowerDown((after & kCtrlPhyPowerDown) != 0);
    if (after & TAVO_CTRL_RST) {
        // A stuck reset leaves before any state is touched, so registers, flash and PHY keep what
        // they had.
        if (faults().ResetStuck())
            return;
        DeviceReset();
        AfterReset();
        // The PHY reset comes last so that it acts on a device already back in its reset state.
        if (after & TAVO_CTRL_PHY_RST)
            PhyReset();
        return;
    }
    if ((before & TAVO_CTRL_PHY_RST) && !(after & TAVO_CTRL_PHY_RST))
        PhyReset();
    // The LANPHYPC: the override with the value clear powers the PHY off;
    // dropping the override powers it up again.
    if ((after & kLanphypcOverride) && !(after & kLanphypcValue)) {
        // Power off follows the level, power on the edge. Writing 0x10000 powers off, 0x30000
        // matches neither branch and leaves the PHY off, and then 0 powers it on. The powered()
        // test keeps a dropped override from counting as a cycle when the PHY was never off.
        chipset_phy_.SetPowered(false);
    } else if ((before & kLanphypcOverride) && !(after & kLanphypcOverride) && !chipset_phy_.powered()) {
        lanphypc_cycles_++;
        chipset_phy_.SetPowered(true);
        chipset_phy_.SetSmbusMode(false);
        PhyReset();
        if (generation_ >= 24 && host_.clock) {
            host_.clock->ScheduleAfter(kLanphypcDoneNs, [this] {
                RegisterFile &bar = registers();
                bar.Poke(TAVO_CTRL_EXT, bar.Peek(TAVO_CTRL_EXT) | kLanphypcDone);
            });
        }
    }
}

// Values the function's registers have after every reset.
void GbeChipsetModel::AfterReset()
{
    RegisterFile &bar = registers();
    bar.Poke(TAVO_STATUS, kStatusBits);
    // Only the done bit is cleared, so the other extended control bits keep what the reset gave
    // them.
    bar.Poke(TAVO_CTRL_EXT, bar.Peek(TAVO_CTRL_EXT) & ~kLanphypcDone);
    // A device reset ends the interconnect's near-end loopback.
    oldmac().SetInterconnect(kInterconnectDiagnostics,
                             oldmac().Interconnect(kInterconnectDiagnostics) & (u16)~kNearEndLoopback);
    // The flash is reset before its bank is chosen. Its content survives, so an address written to
    // the NVM earlier is picked up by the copy below.
    flash_.Reset();
    // The hardware loads the receive address from the valid bank's words 0-2.
    const int valid = flash_.ValidBank();
    // With no valid bank the EEPROM's words 0 to 2 stay as they were.
    if (valid >= 0) {
        for (u32 i = 0; i < 3; i++)
            eeprom().SetWord(i, flash_.Word((unsigned)valid, i));
    }
}

void GbeChipsetModel::InstallChipsetHooks()
{
    RegisterFile &bar = registers();
    // With the default settings, 2048-word banks give a field of 1, and the parts 0x2, 0x1000
    // (frequency 1) and 0xC80000 (address 0x64) add up to 0xC81002.
    const u32 straps = (flash_.StrapsBankField() << 1) | (smbus_frequency_ << 12) | (smbus_address_ << 17);
    bar.Define({.offset = kHwStraps, .reset = straps, .write_mask = 0}, nullptr);
    // The write mask lets the host clear the two event bits by writing 0; the rest of the register
    // cannot be stored. AfterReset pokes the bits back to 1.
    bar.Define({.offset = TAVO_STATUS, .write_mask = kStatusBits}, nullptr);
    // The integrated LANs' packet buffers: 20 KB on the first generation,
    // 24 KB on the next two, 32 KB from then on; the transmit share is what
    // the receive share leaves.
    const u32 code = host_.function ? zel::gbe::MacTypeCodeOf((u16)host_.function->config().Get(0x02, 2)) : 0;
    // These limits are on the scale of MacTypeCodeOf, not the 19 to 28 of generation_. Without a
    // host function the code is 0 and the buffer 20 KB.
    packet_buffer_kb_ = code <= 50 ? 20 : code <= 52 ? 24 : 32;
    bar.Define({.offset = kPba, .reset = PacketBufferSplit(pba_kb_, packet_buffer_kb_), .write_mask = 0xFFFF},
               nullptr);
    bar.OnRead(TAVO_STATUS, [this](u64, u32 stored) { return StatusValue(stored); });
    bar.OnWrite(TAVO_CTRL, [this](u64, u32 before, u32 after) { ControlWritten(before, after); });
    // Bits 6 to 9 are rebuilt on each read, so a changed knob shows at once; the other bits pass
    // through. With PHY resets allowed and a writable count of 3 they read 0x1C0.
    bar.OnRead(kFwsm, [this](u64, u32 stored) {
        u32 value = stored & ~kFwsmOwnBits;
        if (!phy_reset_blocked_)
            value |= kFwsmResetAllowed;
        return value | shra_writable_ << 7;
    });
    // EECD on the YKH parts; on generation 24 on the same offset is an
    // extended configuration word.
    bar.OnRead(kEecd, [this](u64, u32 stored) {
        if (generation_ > 20)
            return stored;
        // Three answers are possible: no NVM clears bits 8, 9 and 22; an NVM without a valid
        // signature shows bit 8; a valid bank shows bits 8 and 9, with bit 22 added for bank 1.
        if (!nvm_present_)
            return stored & ~(kEecdBankReported | kEecdBank1);
        const int valid = flash_.ValidBank();
        if (valid < 0)
            return stored | kEecdNvmPresent;
        return stored | kEecdBankReported | (valid == 1 ? kEecdBank1 : 0u);
    });
    bar.OnWrite(kEecd, [](u64, u32, u32) {});
    if (WkhPhy()) {
        // The PHY access runs within the write itself and its result replaces the command, so the
        // next read already sees the outcome. Poke does not pass through write hooks, or this one
        // would call itself.
        bar.OnWrite(TAVO_MDIC, [this](u64, u32, u32 after) { registers().Poke(TAVO_MDIC, chipset_phy_.Transact(after)); });
    }
    if (generation_ >= 23) {
        for (u32 entry = 0; entry < ShraEntries(); entry++) {
            for (u32 half = 0; half < 2; half++) {
                // Each entry is 8 bytes, two registers. On generation 25, entry 2's upper half is
                // at 0x5408 + 16 + 4 = 0x541C.
                const u32 offset = ShraBase() + 8 * entry + 4 * half;
                // The hook runs after the new value is stored, so a locked entry is protected by
                // putting the old value back. The lock is tested at each write, which lets the
                // writable count change after attach.
                bar.OnWrite(offset, [this, entry, offset](u64, u32 before, u32) {
                    if (ShraLocked(entry))
                        registers().Poke(offset, before); // the firmware's entry keeps its value
                });
            }
        }
    }
}

// This function has no BAR 1 because its flash is reached through BAR 0; the BAR lines must agree
// with the generation that the device ID selects.
std::string GigabitChipsetTopology()
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x1290 0x%04x 0x0001", zel::gbe::kVendorId, zel::gbe::kVendorId);
    return std::string(R"(
function 0001:00:19.0                 # chipset LAN (WKH TWQ) on its own segment, flash in the register space
  ids )") + ids + R"(
  class 0x020000
  revision 0x04
  interrupt 1 12
  bar 0 mem32 128K
  bar 2 io 32
  capability pm
  capability msi 1 64
  capability pcie rc-endpoint
  model gigabit-chipset
  setting mac-address 02:5a:1e:00:19:00
  setting phy-id 0x0e5a0d90
  setting firmware present
)";
}

// phy_id is pasted into the text unchecked, so it must already be in the form the phy-id setting
// takes. BAR 1 is the flash window of generations 19 to 24.
std::string ChipsetLanTopology(u16 device_id, const std::string &phy_id)
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::gbe::kVendorId, device_id, zel::gbe::kVendorId);
    return std::string(R"(function 00:00.0                      # host bridge
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000

function 00:19.0                      # chipset LAN
  ids )") + ids + R"(
  class 0x020000
  revision 0x04
  interrupt 1 12
  bar 0 mem32 128K
  bar 1 mem32 4K
  bar 2 io 32
  capability pm
  capability pcie rc-endpoint
  model gigabit-chipset
  setting mac-address 02:5a:1e:00:19:00
  setting phy-id )" + phy_id + R"(
  setting firmware present
)";
}

} // namespace zkt::sim
