// Adapter_Tirhaven: construction (the family's SerDes helper and its TRVQ
// PHY), the LCB and analog PCIe windows, and the family's profile of the
// shared Ondel PCIe core operations.
#include "adapter_tirhaven.h"

#include "hss_tirhaven.h"
#include "json_writer.h"
#include "phy_builder.h"

namespace {

// The family's counter registers and ways: the record index's write is not
// checked, LBC's status shows whole thresholds and LBC answers the first
// failing access (the family's own answer 0 would hide it); widths 1 and 4;
// the secondary bus reset checks the bridge first (a function that is no
// bridge has no Bridge Control in its word 15); four lanes with their
// analog blocks; the VOM factors.
constexpr u32 kLaneBlocks[] = {0x0000, 0x2000, 0x5000, 0x7000};
constexpr OndelPcieProfile kProfile = {0x11800, 0x11804, 0x11810, 0x11820, false, true,        true,
                                       "",      1u << 1 | 1u << 4,          true,  4,     kLaneBlocks, 0x21C28A,
                                       16,      11,                         5};

} // namespace

Adapter_Tirhaven::Adapter_Tirhaven() = default;

Adapter_Tirhaven::Adapter_Tirhaven(u32 slot, ZEL_DEVICE *record, u32 flags)
    : OndelPcieAdapter<CZKTAdapter>(slot, record, flags)
{
    exitArcNames = boost::property_tree::ptree();
    phyPort = functionNumber;
    currentHss = internalHss = KeepHss(new HSS_Tirhaven(this));
    hssPhyType = HSS_PHY_INTERNAL;
    useHss = 1;
    phyBuilder = std::make_unique<PhyBuilder>();
    Phy *phy = phyBuilder->createPhy(this, static_cast<PHY_TYPE>(kFamilyPhyType), kFamilyPhyTag);
    lastAddedPhy = phy;
    addPhy(phy);
    internalPhyType = kFamilyPhyType;
    setCurrentPhy(kFamilyPhyTag);
    SetMaxLanes();
}

Adapter_Tirhaven::~Adapter_Tirhaven()
{
    phyBuilder.reset();
    exitArcNames.clear();
}

std::string Adapter_Tirhaven::GetClassName()
{
    return "Adapter_Tirhaven";
}

const OndelPcieProfile &Adapter_Tirhaven::PcieProfile() const
{
    return kProfile;
}

// A failing access to the address register is tried again a bounded number
// of times (never for ever), then its status is returned.
u32 Adapter_Tirhaven::ExecutePCIeLCB(u32 address, u32 &value, E_EXECUTION_MODE_PCIE_LCB mode)
{
    u32 status = 0;
    for (u32 attempt = 0; attempt < kLcbTries; attempt++) {
        u32 ignored = 0;
        status = ReadMac(kLcbAddress, &ignored);
        if (status == 0)
            status = WriteMac(kLcbAddress, address | kLcbAddressBits);
        if (status == 0)
            break;
    }
    if (status != 0)
        return status;
    if (mode == PCIE_LCB_READ)
        return ReadMac(kLcbData, &value);
    if (mode == PCIE_LCB_WRITE)
        return WriteMac(kLcbData, value);
    return 0;
}

u32 Adapter_Tirhaven::ReadAnalogPCIe(u32 address, u32 *value)
{
    return ReadThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

u32 Adapter_Tirhaven::WriteAnalogPCIe(u32 address, u32 value)
{
    return WriteThroughWindow(kAnalogAddress, kAnalogData, address, value);
}

// Aux Power PM Enable, bit 10 of Device Control (the low half of the dword
// at 0xA8). The Device Status half is written as 0 so that its
// write-one-to-clear bits stay as they are.
u32 Adapter_Tirhaven::PMEnable(bool enable)
{
    constexpr u32 kDeviceControl = 0xA8, kAuxPowerPm = 1u << 10;
    u32 value = 0;
    if (const u32 status = ReadPCIe(kDeviceControl, &value))
        return status;
    value = enable ? value | kAuxPowerPm : value & ~kAuxPowerPm;
    return WritePCIe(kDeviceControl, value & 0xFFFF);
}

u32 Adapter_Tirhaven::GetPowerState(std::string &)
{
    return ZEL_NOT_IMPLEMENTED;
}

namespace {

// Two 6-bit fields of one LCB register of the lane's equalisation data.
u32 AddEqData(Adapter_Tirhaven &adapter, OndelPcieOps ops, const std::string &lane, u32 reg, const char *first,
              u32 firstLow, const char *second, u32 secondLow, JSONWriter &json)
{
    u32 n = 0, value = 0;
    if (!ops.Lane(lane, &n))
        return 1;
    if (const u32 status = adapter.ExecutePCIeLCB(reg, value, PCIE_LCB_READ))
        return status;
    json.AddKeyValue(first, (value >> firstLow) & 0x3F);
    json.AddKeyValue(second, (value >> secondLow) & 0x3F);
    return 0;
}

} // namespace

u32 Adapter_Tirhaven::GetTxEqData(std::string lane, JSONWriter &json)
{
    return AddEqData(*this, PcieCore(), lane, 0x71B0, "FULL-SWING-COEFF", 22, "LOW-FREQ-COEFF", 16, json);
}

u32 Adapter_Tirhaven::GetPartnerTxEqData(std::string lane, JSONWriter &json)
{
    return AddEqData(*this, PcieCore(), lane, 0x719C, "PARTNER-FULL-SWING-COEFF", 0, "PARTNER-LOW-FREQ-COEFF", 8,
                     json);
}

// Settings longer than seven characters are skipped; a setting without a
// colon, and a value that is no number or has characters after it, is
// refused (1) rather than read as 0.
u32 Adapter_Tirhaven::SetPCIeTXFFEForce(std::string lane, std::string first, std::string second, std::string third)
{
    std::map<std::string, std::string> settings;
    for (const std::string &text : {first, second, third}) {
        if (text == "NONE" || text.size() > 7)
            continue;
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            return 1;
        settings[text.substr(0, colon)] = text.substr(colon + 1);
    }
    u32 n = 0;
    if (!PcieCore().Lane(lane, &n))
        return 1;
    i8 coefficients[3] = {};
    if (!ondel_pcie::ForcedCoefficients(settings, coefficients))
        return 1;
    return PCIeTXFFEForce(lane, coefficients[0], coefficients[1], coefficients[2]);
}
