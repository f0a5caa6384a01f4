// Adapter_Brenmoor: the family's profile of the shared Ondel PCIe core
// operations (counter registers, widths 1, 4 and 8, the secondary bus reset
// without the bridge checks, eight lanes with their analog blocks 0x1000
// apart, the VOM factors), its LCB access helper and the operator's forced
// coefficients.
#include <map>
#include <vector>

#include "adapter_brenmoor.h"

namespace {

constexpr OndelPcieProfile kProfile = {
    0x9C48C, 0x9C490, 0x9C494, 0x9C4A4, true, false, false, "00:00:00", 1u << 1 | 1u << 4 | 1u << 8, false,
    8,       nullptr, 0x21060F, 21, 18, 3};

} // namespace

const OndelPcieProfile &Adapter_Brenmoor::PcieProfile() const
{
    return kProfile;
}

u32 Adapter_Brenmoor::Lcb(u32 address, u32 &value, bool write)
{
    return ExecutePCIeLCB(address, value, write ? PCIE_LCB_WRITE : PCIE_LCB_READ);
}

u32 Adapter_Brenmoor::SetPCIeTXFFEForce(std::string lane, std::string first, std::string second, std::string third)
{
    std::map<std::string, std::string> settings;
    for (const std::string &text : {first, second, third}) {
        if (text == "NONE")
            continue;
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t colon = std::min(text.find(':', start), text.size());
            if (colon > start)
                pieces.push_back(text.substr(start, colon - start));
            start = colon + 1;
        }
        if (pieces.size() >= 2)
            settings[pieces[0]] = pieces[1];
    }
    if (lane.size() != 1 || lane[0] < '0' || lane[0] > '7')
        return 1;
    i8 coefficients[3] = {};
    if (!ondel_pcie::ForcedCoefficients(settings, coefficients))
        return 1;
    return PCIeTXFFEForce(lane, coefficients[0], coefficients[1], coefficients[2]);
}
