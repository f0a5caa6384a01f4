// Adapter_Brenmoor: the family's profile of the shared Ondel PCIe core
// operations (counter registers, widths 1, 4 and 8, the secondary bus reset
// without the bridge checks) and its LCB access helper.
#include "adapter_brenmoor.h"

namespace {

constexpr OndelPcieProfile kProfile = {0x9C48C, 0x9C490, 0x9C494, 0x9C4A4, true,  false,
                                       false,   "00:00:00", 1u << 1 | 1u << 4 | 1u << 8, false};

} // namespace

const OndelPcieProfile &Adapter_Brenmoor::PcieProfile() const
{
    return kProfile;
}

u32 Adapter_Brenmoor::Lcb(u32 address, u32 &value, bool write)
{
    return ExecutePCIeLCB(address, value, write ? PCIE_LCB_WRITE : PCIE_LCB_READ);
}
