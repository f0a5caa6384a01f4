// Enabling a physical function's VFs at the machine's start, with plain VFs
// where the function's model does not make its own.
#include "sim/core/virtual_functions.h"

namespace zkt::sim {

namespace {

// Offsets in the SR-IOV capability.
constexpr u32 kSriovControl = 0x08;
constexpr u32 kSriovTotalVfs = 0x0E;
constexpr u32 kSriovNumVfs = 0x10;
constexpr u32 kSriovFirstOffset = 0x14;
constexpr u32 kSriovStride = 0x16;
constexpr u32 kSriovVfEnable = 0x01;
constexpr u32 kSriovVfMemoryEnable = 0x08;

// The routing ID of VF j: the PF's plus the first offset and j strides,
// across buses as ARI allows; past 0xFFFF there is none.
u32 VfRoutingId(const PciAddress &pf, u32 first, u32 stride, u32 j)
{
    return ((u32)pf.bus << 8 | (u32)pf.device << 3 | pf.function) + first + j * stride;
}

PciAddress RoutingAddress(u16 segment, u32 routing)
{
    return PciAddress{segment, (u8)(routing >> 8), (u8)((routing >> 3) & 0x1F), (u8)(routing & 0x7)};
}

} // namespace

bool EnableVirtualFunctions(Machine &machine, SimFunction &pf, u32 count)
{
    ConfigSpace &config = pf.config();
    const u16 cap = config.FindExtendedCapability(kExtCapSriov);
    if (!cap || count == 0)
        return false;
    const u32 total = config.Get(cap + kSriovTotalVfs, 2);
    if (count > total)
        count = total;
    pf.ConfigWrite(cap + kSriovNumVfs, 2, count);
    pf.ConfigWrite(cap + kSriovControl, 2, pf.ConfigRead(cap + kSriovControl, 2) | kSriovVfEnable |
                                               kSriovVfMemoryEnable);
    const u32 first = config.Get(cap + kSriovFirstOffset, 2);
    const u32 stride = config.Get(cap + kSriovStride, 2);
    // A model that makes its own puts its first VF where the capability says.
    if (machine.Find(RoutingAddress(pf.address().segment, VfRoutingId(pf.address(), first, stride, 0))))
        return true;
    for (u32 j = 0; j < count; j++) {
        const u32 routing = VfRoutingId(pf.address(), first, stride, j);
        if (routing > 0xFFFF)
            break;
        SimFunction *vf = machine.AddFunction(RoutingAddress(pf.address().segment, routing), false, nullptr);
        if (!vf)
            continue; // a function of the topology stands there
        vf->SetIds(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
        vf->SetClass(config.Get(0x09, 1) | config.Get(0x0A, 1) << 8 | config.Get(0x0B, 1) << 16);
        vf->RecordPowerOnState();
    }
    return true;
}

} // namespace zkt::sim
