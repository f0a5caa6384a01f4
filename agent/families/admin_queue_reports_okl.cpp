// AdminQueueCtrlStatusOKL's report operations: the autonegotiation
// abilities of the port and its link partner from the P-Store.
#include <string>
#include <vector>

#include "admin_queue_ctrl_status_okl.h"

namespace {

constexpr u16 kAnAbilityStore = 34;

// One ability bit: the byte of the local set (the partner's is 8 lower)
// and its mask, in report order.
struct AnAbility {
    u8 localByte, mask;
    const char *name;
};
constexpr AnAbility kAnAbilities[] = {
    {14, 0x20, "PAUSE-C1"},
    {14, 0x10, "PAUSE-C0"},
    {14, 0x08, "NEXT-PAGE"},
    {14, 0x04, "10G-BASE-R-FEC-REQUESTED"},
    {14, 0x02, "10G-BASE-R-FEC-ABILITY"},
    {14, 0x01, "25G-BASE-R-FEC-REQUESTED"},
    {13, 0x80, "25G-RS-FEC-REQUESTED"},
    {13, 0x40, "100GBASE-KR2-CR2"},
    {13, 0x20, "50GBASE-KR-CR"},
    {13, 0x04, "25GBASE-KR-CR"},
    {13, 0x02, "25GBASE-KRS-CRS"},
    {13, 0x01, "100GBASE-CR4"},
    {12, 0x80, "100GBASE-KR4"},
    {12, 0x10, "40GBASE-CR4"},
    {12, 0x08, "40GBASE-KR4"},
    {12, 0x04, "10GBASE-KR"},
    {12, 0x02, "10GBASE-KX4"},
    {12, 0x01, "1GBASE-KX"},
    {8, 0x01, "25GBASE-KR1"},
    {8, 0x02, "25GBASE-CR1"},
    {8, 0x04, "50GBASE-KR2"},
    {8, 0x08, "50GBASE-CR2"},
    {8, 0x10, "25G-RS-FEC-ABILITY-CONSORTIUM"},
    {8, 0x20, "25G-BASE-R-FEC-ABILITY-CONSORTIUM"},
    {8, 0x40, "25G-RS-FEC-REQUESTED-CONSORTIUM"},
    {8, 0x80, "25G-BASE-R-FEC-REQUESTED-CONSORTIUM"},
};
constexpr u8 kPartnerOffset = 8;

} // namespace

u32 AdminQueueCtrlStatusOKL::GetANAbilitiesPhyPStores(std::vector<std::string> &local,
                                                      std::vector<std::string> &remote)
{
    u8 buffer[16] = {};
    if (const u32 status = PortStore(kAnAbilityStore, buffer, sizeof(buffer)))
        return status;
    for (const AnAbility &a : kAnAbilities) {
        if (buffer[a.localByte] & a.mask)
            local.push_back(a.name);
    }
    for (const AnAbility &a : kAnAbilities) {
        if (buffer[a.localByte - kPartnerOffset] & a.mask)
            remote.push_back(a.name);
    }
    return 0;
}
