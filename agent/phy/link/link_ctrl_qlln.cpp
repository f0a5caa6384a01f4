// LinkCtrlQLLN: lane- and side-aware register operations, the QLLN PMD
// table and the packet generator and checker.
#include "link_ctrl_qlln.h"

#include <iterator>

#include "adapter.h"
#include "link_status.h"
#include "phy.h"
#include "phy_quillon.h"

namespace {

const LinkCtrlOSML::PmdMode kQllnPmds[] = {
    {"P40KN-P25CN", 49, 0, 0},    {"P40KN-P25CF", 50, 0, 0},    {"P40KN-P25CR", 51, 0, 0},
    {"P40KN-P25BN", 52, 0, 0},    {"P40KN-P25BF", 53, 0, 0},    {"P40KN-P25BR", 54, 0, 0},
    {"P40KN-P25LR", 55, 0, 0},    {"P10KN-P10LN", 7, 0, 0},     {"P10LN-P10LN", 4, 0, 0},
    {"P10KN-P10KN", 8, 0, 0},     {"P1X-P1P", 1, 0, 0},         {"P100CR-P100CR", 125, 0, 0},
    {"P100KR-P100KR", 126, 0, 0}, {"P100LN-P100LR", 127, 0, 0}, {"P100LR-P100LR", 128, 0, 0},
    {"P25LR-P25LR", 39, 0, 0},
};

// The packet-block offset of a lane without a resolved speed.
constexpr u32 kNoPacketBlock = 1;

} // namespace

u32 LinkCtrlQLLN::LocateSelected(u16 &lane, u32 &anBase, u32 &side)
{
    if (QuillonLane(adapter_, adapter_->laneArgument, lane))
        return 1;
    const bool host = adapter_->phySide != 0;
    anBase = lane * 0x200u + (host ? 0x1000u : 0u);
    side = host ? 4 : 3;
    return 0;
}

u32 LinkCtrlQLLN::SetANEnable(bool on)
{
    u16 lane = 0;
    u32 anBase = 0, side = 0;
    if (LocateSelected(lane, anBase, side))
        return 1;
    return ChangeBit(7, anBase, 12, on);
}

// Never through the admin queue: AN on restarts it, AN off resets the lane.
u32 LinkCtrlQLLN::SetANRestart(bool)
{
    u16 lane = 0;
    u32 anBase = 0, side = 0;
    if (LocateSelected(lane, anBase, side))
        return 1;
    u16 control = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase, &control))
        return status;
    if (control & 1u << 12)
        return adapter_->WritePhy(7, anBase, (u16)(control | 1u << 9));
    return ChangeBit(side, 0xF000 + lane, 15, true);
}

u32 LinkCtrlQLLN::SetFECRequested(std::string name, bool request)
{
    u16 lane = 0;
    u32 anBase = 0, side = 0;
    if (LocateSelected(lane, anBase, side))
        return 1;
    const NamedBit *entry = FindFec(name);
    return entry ? ChangeBit(entry->mmd, entry->reg + anBase, entry->bit, request) : 1;
}

u32 LinkCtrlQLLN::ChangeLaneAbility(const std::string &name, bool set)
{
    u16 lane = 0;
    u32 anBase = 0, side = 0;
    if (LocateSelected(lane, anBase, side))
        return 1;
    const NamedBit *entry = FindAbility(name, true);
    if (!entry)
        return 1;
    // Both advertisement registers are read; only the named one is written.
    u16 values[2] = {};
    const u32 regs[2] = {anBase + 0x0011, anBase + 0x8014};
    for (int i = 0; i < 2; ++i)
        if (u32 status = adapter_->ReadPhy(7, regs[i], &values[i]))
            return status;
    const int which = entry->reg == 0x0011 ? 0 : 1;
    u16 value = values[which];
    value = set ? (u16)(value | 1u << entry->bit) : (u16)(value & ~(1u << entry->bit));
    return adapter_->WritePhy(7, regs[which], value);
}

u32 LinkCtrlQLLN::SetANCapabilities(std::string name) { return ChangeLaneAbility(name, true); }
u32 LinkCtrlQLLN::ResetANCapabilities(std::string name) { return ChangeLaneAbility(name, false); }

// The QLLN PHY object whatever the external type; the selected lane.
u32 LinkCtrlQLLN::SetPMD(std::string name)
{
    auto *phy = dynamic_cast<PhyQuillonDriven *>(adapter_->selectPhy(std::string("QLLN")));
    if (!phy)
        return 1;
    qxdDev_ = &phy->qxdDev;
    u16 lane = 0;
    u32 anBase = 0, side = 0;
    if (LocateSelected(lane, anBase, side))
        return 1;
    for (const PmdMode &entry : kQllnPmds)
        if (name == entry.name) {
            u16 error = 0;
            return qxdSetFixedModeSelection(qxdDev_, 0, lane, entry.portMode, 1, &error) != QXD_OK ? 1 : 0;
        }
    return 1;
}

u32 LinkCtrlQLLN::PacketBlock(u16 lane, u32 &side, u32 &offset)
{
    side = adapter_->phySide ? 4 : 3;
    Phy *phy = adapter_->getCurrentPhy();
    LinkStatus *status = phy ? phy->getLinkStatusObj() : nullptr;
    offset = status ? status->GetPacketRegisterOffsets(lane) : kNoPacketBlock;
    return offset == kNoPacketBlock ? 1 : 0;
}

u32 LinkCtrlQLLN::ConfigurePackets(u16 lane)
{
    if (lane >= adapter_->GetPhyLaneCount())
        return 1;
    u32 side = 0, offset = 0;
    if (PacketBlock(lane, side, offset))
        return 1;
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(side, 0x8101 + offset, &value))
        return status;
    value = (u16)((value & 0xFF07) | 0xB0);
    if (u32 status = adapter_->WritePhy(side, 0x8101 + offset, value))
        return status;
    return adapter_->WritePhy(side, 0x8107 + offset, 0xFFFF);
}

u32 LinkCtrlQLLN::PacketResetCounters(std::string laneText)
{
    u16 lane = 0;
    if (QuillonLane(adapter_, laneText, lane))
        return 1;
    u32 side = 0, offset = 0;
    if (PacketBlock(lane, side, offset))
        return 1;
    if (u32 status = ChangeBit(side, 0x8100 + offset, 6, true))
        return status;
    return ChangeBit(side, 0x8100 + offset, 6, false);
}

u32 LinkCtrlQLLN::ConfiguredBlock(const std::string &laneText, u32 &side, u32 &offset)
{
    u16 lane = 0;
    if (QuillonLane(adapter_, laneText, lane))
        return 1;
    if (u32 status = ConfigurePackets(lane))
        return status;
    return PacketBlock(lane, side, offset);
}

u32 LinkCtrlQLLN::EnablePacketGenerator(std::string laneText, bool enable)
{
    u32 side = 0, offset = 0;
    if (u32 status = ConfiguredBlock(laneText, side, offset))
        return status;
    const u32 master = side == 4 ? 0xA04D : 0x904D;
    if (enable) {
        if (u32 status = ChangeBit(side, master, 15, true))
            return status;
        return ChangeBit(side, 0x8100 + offset, 1, true);
    }
    if (u32 status = ChangeBit(side, 0x8100 + offset, 1, false))
        return status;
    return ChangeBit(side, master, 15, false);
}

u32 LinkCtrlQLLN::EnablePacketChecker(std::string laneText, bool enable)
{
    u32 side = 0, offset = 0;
    if (u32 status = ConfiguredBlock(laneText, side, offset))
        return status;
    return ChangeBit(side, 0x8100 + offset, 0, enable);
}
