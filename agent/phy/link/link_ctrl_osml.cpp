// LinkCtrlOSML: register operations over the adapter's clause-45 access and
// the Quillon driver calls, with the name tables they look up.
#include "link_ctrl_osml.h"

#include <iterator>

#include "adapter.h"
#include "phy_quillon.h"

namespace {

using NamedBit = LinkCtrlOSML::NamedBit;

const NamedBit kAbilities[] = {
    {"25GBASE-KRCR", 7, 0x0011, 15},       {"25GBASE-KRCR-S", 7, 0x0011, 14},
    {"100GBASE-CR4", 7, 0x0011, 13},       {"100GBASE-KR4", 7, 0x0011, 12},
    {"100GBASE-KP4", 7, 0x0011, 11},       {"100GBASE-CR10", 7, 0x0011, 10},
    {"40GBASE-CR4", 7, 0x0011, 9},         {"40GBASE-KR4", 7, 0x0011, 8},
    {"10GBASE-KR", 7, 0x0011, 7},          {"1000BASE-KX", 7, 0x0011, 5},
    {"10GBASE-KX4", 7, 0x0011, 6},  // the QLLN PHY's only
    {"50G-CR2-CONSORTIUM", 7, 0x8014, 9},  {"50G-KR2-CONSORTIUM", 7, 0x8014, 8},
    {"25G-CR1-CONSORTIUM", 7, 0x8014, 5},  {"25G-KR1-CONSORTIUM", 7, 0x8014, 4},
};

const NamedBit kFecBits[] = {
    {"10G-BASE-R-FEC-REQUESTED", 7, 0x0012, 15},
    {"10G-BASE-R-FEC-ABILITY", 7, 0x0012, 14},
    {"25G-BASE-R-FEC-REQUESTED", 7, 0x0012, 13},
    {"25G-RS-FEC-REQUESTED", 7, 0x0012, 12},
    {"25G-CONSORTIUM-BASE-R-FEC-REQUESTED", 7, 0x8015, 11},
    {"25G-CONSORTIUM-RS-FEC-REQUESTED", 7, 0x8015, 10},
    {"25G-CONSORTIUM-BASE-R-FEC-ABILITY", 7, 0x8015, 9},
    {"25G-CONSORTIUM-RS-FEC-ABILITY", 7, 0x8015, 8},
};

struct SpeedCode {
    const char *name;
    u16 code;
};
const SpeedCode kSpeeds[] = {{"1G", 0},  {"2.5G", 1}, {"5G", 2},  {"10G", 3},
                             {"25G", 4}, {"40G", 5},  {"50G", 6}, {"100G", 7}};

using PmdMode = LinkCtrlOSML::PmdMode;
const PmdMode kPmds[] = {
    {"P40KN-P25LR", 55, 0, 0}, {"P10KN-P10LN", 7, 0, 0}, {"10G", 7, 11, 10}, {"25G", 55, 44, 18}};
const PmdMode kInternalPmds[] = {
    {"P40KN-P25CN", 49, 0, 0},   {"P40KN-P25CF", 50, 0, 0},   {"P40KN-P25CR", 51, 0, 0},
    {"P40KN-P25BN", 52, 0, 0},   {"P40KN-P25BF", 53, 0, 0},   {"P40KN-P25BR", 54, 0, 0},
    {"P40KN-P25LR", 55, 0, 0},   {"P10KN-P10LN", 7, 0, 0},    {"P10KN-P10KN", 8, 0, 0},
    {"P1X-P1P", 1, 0, 0},        {"P100CR-P100CR", 125, 0, 0}, {"P100KR-P100KR", 126, 0, 0},
    {"P100LN-P100LR", 127, 0, 0}, {"P100LR-P100LR", 128, 0, 0}, {"10G", 7, 11, 10},
    {"25G", 55, 44, 18},
};

template <typename Entry, size_t N> const Entry *Find(const Entry (&table)[N], const std::string &name)
{
    for (const Entry &entry : table)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

constexpr u32 kModeSelection = 0xF000;
constexpr u32 kAnControl = 0x0000;

} // namespace

LinkCtrlOSML::LinkCtrlOSML(CAdapter *adapter) : LinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort) {}

u32 LinkCtrlOSML::restartAn() { return SetANRestart(true); }

u32 LinkCtrlOSML::SelectQuillonPhy()
{
    u32 status = 0;
    if (PhyQuillonDriven *phy = ::SelectQuillonPhy(adapter_, &status))
        qxdDev_ = &phy->qxdDev;
    return status;
}

u32 LinkCtrlOSML::ChangeBit(u32 mmd, u32 reg, unsigned bit, bool set)
{
    return ChangePhyBit(adapter_, mmd, reg, bit, set);
}

const NamedBit *LinkCtrlOSML::FindAbility(const std::string &name, bool withKx4)
{
    const NamedBit *entry = Find(kAbilities, name);
    return entry && (withKx4 || entry->bit != 6 || entry->reg != 0x0011) ? entry : nullptr;
}

const NamedBit *LinkCtrlOSML::FindFec(const std::string &name) { return Find(kFecBits, name); }

u32 LinkCtrlOSML::ChangeAbility(const std::string &name, bool set)
{
    const NamedBit *entry = FindAbility(name, false);
    if (!entry)
        return 1;
    // Both advertisement registers are read; only the named one is written.
    u16 values[2] = {};
    const u32 regs[2] = {0x0011, 0x8014};
    for (int i = 0; i < 2; ++i)
        if (u32 status = adapter_->ReadPhy(7, regs[i], &values[i]))
            return status;
    u16 value = values[entry->reg == regs[0] ? 0 : 1];
    value = set ? (u16)(value | 1u << entry->bit) : (u16)(value & ~(1u << entry->bit));
    return adapter_->WritePhy(7, entry->reg, value);
}

u32 LinkCtrlOSML::SetANCapabilities(std::string name) { return ChangeAbility(name, true); }
u32 LinkCtrlOSML::ResetANCapabilities(std::string name) { return ChangeAbility(name, false); }

u32 LinkCtrlOSML::SetANEnable(bool on) { return ChangeBit(7, kAnControl, 12, on); }

u32 LinkCtrlOSML::SetANRestart(bool)
{
    if (adapter_->aqLinkFwManaged)
        return adapter_->AQRestartAN(1);
    u16 control = 0;
    if (u32 status = adapter_->ReadPhy(7, kAnControl, &control))
        return status;
    if (control & 1u << 12)
        return adapter_->WritePhy(7, kAnControl, (u16)(control | 1u << 9));
    // Autonegotiation off: restart the port instead.
    return ChangeBit(3, kModeSelection, 15, true);
}

u32 LinkCtrlOSML::SetSpeed(std::string name)
{
    const SpeedCode *entry = Find(kSpeeds, name);
    if (!entry)
        return 1;
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(3, kModeSelection, &value))
        return status;
    return adapter_->WritePhy(3, kModeSelection, (u16)((value & ~7u) | entry->code));
}

u32 LinkCtrlOSML::SetFECRequested(std::string name, bool request)
{
    const NamedBit *entry = Find(kFecBits, name);
    return entry ? ChangeBit(entry->mmd, entry->reg, entry->bit, request) : 1;
}

u32 LinkCtrlOSML::ResetPCS()
{
    const u32 port = adapter_->phyPort;
    if (port > 3)
        return 1;
    return ChangeBit(1, 0x1000 + 0x2000 * port, 15, true);
}

u32 LinkCtrlOSML::SetPMD(std::string name) { return SetPMDFrom(kPmds, std::size(kPmds), name); }

u32 LinkCtrlOSMLInt::SetPMD(std::string name) { return SetPMDFrom(kInternalPmds, std::size(kInternalPmds), name); }

u32 LinkCtrlOSML::SetPMDFrom(const PmdMode *table, size_t count, const std::string &name)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    const PmdMode *entry = nullptr;
    for (size_t i = 0; i < count && !entry; ++i)
        if (name == table[i].name)
            entry = &table[i];
    if (!entry)
        return 1;
    if (entry->hostMode && qxdDev_->hostLane[0].opMode == entry->hostMode &&
        qxdDev_->lineLane[0].opMode == entry->lineMode)
        return 0;
    u16 error = 0;
    return qxdSetFixedModeSelection(qxdDev_, 0, 0, entry->portMode, 1, &error) != QXD_OK ? 1 : 0;
}

u32 LinkCtrlOSML::ChipReset(u16 action)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    return qxdChipAndZ80ResetControl(qxdDev_, action, 1) != QXD_OK ? 1 : 0;
}

u32 LinkCtrlOSML::ResetSW() { return ChipReset(0x8000); }
u32 LinkCtrlOSML::ResetHW() { return ChipReset(0x4000); }
