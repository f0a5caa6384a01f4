// LinkStatusQLLN: the per-lane and per-side reads of the QLLN PHY and its
// packet blocks.
#include "link_status_qlln.h"

#include <iterator>

#include "adapter.h"
#include "json_writer.h"
#include "phy.h"
#include "phy_quillon.h"

namespace {

// Turns a lane and a side into register addresses, then has the base class's writers, or PHY reads
// made here, put the values out as keys. Locate fills a Site from a lane text and the adapter's
// phySide, and the getters for the selected lane pass that site's base or PCS device on. The
// packet operations also need an offset that follows from the lane's speed code, so the speed is
// read before any packet register.
bool Bit(u32 value, unsigned bit) { return (value >> bit & 1) != 0; }

} // namespace

u32 LinkStatusQLLN::Locate(const std::string &laneText, Site &site)
{
    // Zero is the line side; any other value selects the host side.
    const bool host = adapter_->phySide != 0;
    if (QuillonLane(adapter_, laneText, site.lane))
        return 1;
    // Lanes are 0x200 apart and the host side lies 0x1000 higher: lane 2 gives 0x400 on the line
    // side and 0x1400 on the host side.
    site.anBase = site.lane * 0x200u + (host ? 0x1000u : 0u);
    site.pcs = host ? 4 : 3;
    return 0;
}

u32 LinkStatusQLLN::LocateSelected(Site &site) { return Locate(adapter_->laneArgument, site); }

u32 LinkStatusQLLN::AtSelected(u32 (LinkStatusOSML::*writer)(u32 anBase))
{
    Site site{};
    return LocateSelected(site) ? 1 : (this->*writer)(site.anBase);
}

// The writers are protected in the base, so their addresses must be taken through LinkStatusQLLN;
// naming LinkStatusOSML here would not compile.
u32 LinkStatusQLLN::GetANEnable() { return AtSelected(&LinkStatusQLLN::WriteANEnable); }
u32 LinkStatusQLLN::GetFECRequested() { return AtSelected(&LinkStatusQLLN::WriteFECRequested); }
u32 LinkStatusQLLN::GetFECAbility() { return AtSelected(&LinkStatusQLLN::WriteFECAbility); }
u32 LinkStatusQLLN::GetANCapabilities() { return AtSelected(&LinkStatusQLLN::WriteANCapabilities); }

u32 LinkStatusQLLN::GetRemoteFault()
{
    Site site{};
    return LocateSelected(site) ? 1 : WritePhyBit(7, site.anBase + 0x0001, true, 4, "PHY-REMOTE-FAULT");
}

u32 LinkStatusQLLN::GetPcsLinkState()
{
    Site site{};
    return LocateSelected(site) ? 1 : WritePhyBit(7, site.anBase + 0x0001, true, 2, "PHY-LINK-UP");
}

u32 LinkStatusQLLN::getPhyLinkUpStatus()
{
    Site site{};
    u16 value = 0;
    // The order matters: the register is read only once the lane has been accepted and anBase is
    // set.
    if (LocateSelected(site) || ReadLatched(7, site.anBase + 0x0001, value))
        return 0;
    return Bit(value, 2) ? 1 : 0;
}

u32 LinkStatusQLLN::GetLinkPartnerAbilities()
{
    static const NamedBit kPartnerConsortium[] = {{9, "50GBASE-CR2-CONSORTIUM"},
                                                  {8, "50GBASE-KR2-CONSORTIUM"},
                                                  {5, "25GBASE-CR1-CONSORTIUM"},
                                                  {4, "25GBASE-KR1-CONSORTIUM"}};
    Site site{};
    if (LocateSelected(site))
        return 1;
    return WritePartnerAbilities(site.anBase, kPartnerConsortium, std::size(kPartnerConsortium));
}

u32 LinkStatusQLLN::GetLinkMode(std::string &speed, std::string &mode, std::string &fec)
{
    Site site{};
    return LocateSelected(site) ? 1 : LinkModeAt(site, false, speed, mode, fec);
}

u32 LinkStatusQLLN::GetCurrentPhySpeed(u16 lane)
{
    // 8 is the code for no speed, so a lane out of range ends up with no packet block.
    if (lane >= adapter_->GetPhyLaneCount())
        return 8;
    const bool host = adapter_->phySide != 0;
    return SpeedCodeAt(Site{lane, lane * 0x200u + (host ? 0x1000u : 0u), host ? 4u : 3u});
}

u32 LinkStatusQLLN::GetPacketRegisterOffsets(u16 lane)
{
    const u32 speed = GetCurrentPhySpeed(lane);
    if (lane >= adapter_->GetPhyLaneCount())
        return 1;
    // Codes 0 to 4 have a block per lane, while 5 to 7 share one whatever the lane. Code 3 on lane
    // 1 gives 0x1F10 + 0x200 = 0x2110. Code 7 gives a valid offset of 0, so callers must test for
    // kNoPacketBlock and not for zero.
    switch (speed) {
    case 0:
    case 1: return 0x2F10 + lane * 0x200u;
    case 2:
    case 3:
    case 4: return 0x1F10 + lane * 0x200u;
    case 5:
    case 6: return 0x0F10;
    case 7: return 0;
    default: return kNoPacketBlock;
    }
}

// The packet block of the current PHY's link status (which answers for the
// PHY whose packet registers these are).
u32 LinkStatusQLLN::GetPacketStatus(std::string laneText)
{
    Site site{};
    if (Locate(laneText, site))
        return 1;
    Phy *phy = adapter_->getCurrentPhy();
    LinkStatus *status = phy ? phy->getLinkStatusObj() : nullptr;
    const u32 offset = status ? status->GetPacketRegisterOffsets(site.lane) : kNoPacketBlock;
    if (offset == kNoPacketBlock)
        return 1;
    u16 value = 0;
    if (u32 failed = adapter_->ReadPhy(site.pcs, 0x8100 + offset, &value))
        return failed;
    Out("PACKET-STATUS")->AddKeyValue("GENERATOR-ENABLED", Bit(value, 1));
    Out("PACKET-STATUS")->AddKeyValue("CHECKER-ENABLED", Bit(value, 0));
    return 0;
}

u32 LinkStatusQLLN::GetLinkBandwidth(std::string laneText)
{
    Site site{};
    if (Locate(laneText, site))
        return 1;
    const u32 offset = GetPacketRegisterOffsets(site.lane);
    if (offset == kNoPacketBlock)
        return 1;
    static const struct {
        u32 first;
        const char *key;
    } kCounters[] = {{0x810B, "TX-PACKET-COUNT"}, {0x8111, "RX-PACKET-COUNT"}, {0x8117, "ERROR-PACKET-COUNT"}};
    // All nine words are read before the first key is written, so a failed read leaves no partial
    // set of counts.
    u64 counts[3] = {};
    for (int i = 0; i < 3; ++i)
        for (int word = 0; word < 3; ++word) {
            u16 value = 0;
            if (u32 status = adapter_->ReadPhy(site.pcs, kCounters[i].first + word + offset, &value))
                return status;
            // Words come lowest first: 0x0001, 0x0002, 0 make 0x20001. The cast must precede the
            // shift, since the third word moves by 32 bits.
            counts[i] += (u64)value << (16 * word);
        }
    for (int i = 0; i < 3; ++i)
        Out("PACKET-STATUS")->AddKeyValue(kCounters[i].key, (uint64_t)counts[i]);
    return 0;
}

u32 LinkStatusQLLN::GetPCSBlockLock()
{
    Site site{};
    if (LocateSelected(site))
        return 1;
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(site.pcs, site.lane * 0x200u + 0x2020, &value))
        return status;
    Out()->AddKeyValue("10G-PCS-BLOCK-LOCK", Bit(value, 0));
    // The 100G register has no lane stride and is reported with lane 0 only; other lanes succeed
    // with the one key.
    if (site.lane != 0)
        return 0;
    if (u32 status = adapter_->ReadPhy(site.pcs, 0x0020, &value))
        return status;
    Out()->AddKeyValue("100G-PCS-BLOCK-LOCK", Bit(value, 0));
    return 0;
}
