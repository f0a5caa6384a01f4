// Adapter_KestrolmDE: construction (the variant's HSS object and internal
// PHY, the external PHY, the function swap and the initial transmit
// coefficients) and the TESK register access over the side band.
#include "adapter_kestrolm_de.h"

#include "hss_kestrolm.h"
#include "hss_kestrolm_merophy.h"
#include "io_controller.h"
#include "kestrolm_config.h"
#include "phy_builder.h"
#include "family_tesk.h"
#include "reg_helper.h"
#include "zel_adapter.h"

namespace {

struct Variant {
    PHY_TYPE type;
    const char *tag;
};
constexpr Variant kRavesk = {PHY_TYPE_RAVESK, "RAVESK"};
constexpr Variant kMeroPhy = {PHY_TYPE_MEROPHY, "MEROPHY"};

} // namespace

Adapter_KestrolmDE::Adapter_KestrolmDE() { LoadLinkSpeedHash(); }

Adapter_KestrolmDE::Adapter_KestrolmDE(u32 slot, ZEL_DEVICE *record, u32 flags) : CZKTAdapter(slot, record, flags)
{
    phyPort = functionNumber;
    const bool meroPhy = deviceId == kestrolm_config::kMeroPhyDeviceId;
    const Variant &variant = meroPhy ? kMeroPhy : kRavesk;
    HSS_Base *hss = meroPhy ? static_cast<HSS_Base *>(new HSS_KestrolmMeroPhy(this)) : new HSS_Kestrolm(this);
    internalHss = KeepHss(hss);
    phyBuilder = std::make_unique<PhyBuilder>();
    internalPhy = phyBuilder->createPhy(this, variant.type, variant.tag);
    internalPhyType = variant.type;
    addPhy(internalPhy);
    setCurrentPhy(variant.tag);
    useHss = 1;
    hssPhyType = HSS_PHY_INTERNAL;
    currentHss = internalHss;

    std::string name;
    externalPhyType = DetectExternalPhy(name);
    if (externalPhyType != 0) {
        externalPhy = phyBuilder->createExternalPhy(this, static_cast<PHY_TYPE>(externalPhyType), name);
        addPhy(externalPhy);
    }
    LoadLinkSpeedHash();

    std::string swapped;
    if (IsFunctionSwapped(swapped) != 0)
        vexasend("WARNING: Failed to determine if functions are swapped.\r\n", PRI_SILENT);
    teskPort = swapped == "TRUE" ? (phyPort == 0 ? 1 : 0) : phyPort;

    u32 word = 0;
    if (ReadTeskByPort(teskPort, kTxCoefficients, 31, 0, &word) != 0)
        vexasend("WARNING: Failed to read initial TXFFE values.\r\n", PRI_SILENT);
    initialTxffe[0] = static_cast<u8>(RegHelper::getField(word, 16, 11));
    initialTxffe[1] = static_cast<u8>(RegHelper::getField(word, 28, 23));
    initialTxffe[2] = static_cast<u8>(RegHelper::getField(word, 22, 17));
    SetMaxLanes();
}

Adapter_KestrolmDE::~Adapter_KestrolmDE() { phyBuilder.reset(); }

u32 Adapter_KestrolmDE::ReadTesk(u32 accessType, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadTeskField(Handle(), SideBandPort(accessType), offset, msb, lsb, value);
}

// A failed read of the register leaves nothing to merge the field into: its
// status is answered and nothing is written (a write would put the field
// over a word the read did not fill).
u32 Adapter_KestrolmDE::WriteTesk(u32 accessType, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTeskField(Handle(), SideBandPort(accessType), offset, msb, lsb, value,
                          [&](u32 *word) { return lastStatus = ReadTesk(accessType, offset, 31, 0, word); });
}

u32 Adapter_KestrolmDE::ReadTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadTesk(0, ByPortOffset(offset), msb, lsb, value);
}

u32 Adapter_KestrolmDE::WriteTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTesk(0, ByPortOffset(offset), msb, lsb, value);
}

u32 Adapter_KestrolmDE::IsFunctionSwapped(std::string &text)
{
    u32 value = 0;
    if (const u32 status = ReadMac(kFunctionSwap, &value))
        return status;
    text = (value & kFunctionSwapBit) ? "TRUE" : "FALSE";
    return 0;
}
