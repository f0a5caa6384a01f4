// Adapter_Marlowen: construction (HSS_Marlowen, the internal Ravesk73MLW
// PHY, the external PHY, the function swap and the lane counts), the TESK
// register access over the side band with its by-port window table, and the
// function-swap query.
#include "adapter_marlowen.h"

#include "hss_marlowen.h"
#include "io_controller.h"
#include "phy_builder.h"
#include "family_tesk.h"
#include "reg_helper.h"
#include "zel_adapter.h"

Adapter_Marlowen::Adapter_Marlowen() = default;

Adapter_Marlowen::Adapter_Marlowen(u32 slot, ZEL_DEVICE *record, u32 flags) : Ravesk73FamilyAdapter(slot, record, flags)
{
    phyPort = functionNumber;
    internalHss = KeepHss(new HSS_Marlowen(this));
    currentHss = internalHss;
    phyBuilder = std::make_unique<PhyBuilder>();
    internalPhy = phyBuilder->createPhy(this, PHY_TYPE_RAVESK73_MLW, kInternalTag);
    internalPhyType = PHY_TYPE_RAVESK73_MLW;
    addPhy(internalPhy);
    setCurrentPhy(kInternalTag);
    useHss = 1;
    hssPhyType = HSS_PHY_INTERNAL;

    std::string name;
    externalPhyType = DetectExternalPhy(name);
    if (externalPhyType != 0) {
        externalPhy = phyBuilder->createExternalPhy(this, static_cast<PHY_TYPE>(externalPhyType), name);
        addPhy(externalPhy);
    }

    std::string swapped;
    if (IsFunctionSwapped(swapped) != 0)
        vexasend("WARNING: Failed to determine if functions are swapped.\r\n", PRI_SILENT);
    teskPort = swapped == "TRUE" ? (functionNumber == 0 ? 1 : 0) : functionNumber;
    SetMaxLanes();
}

Adapter_Marlowen::~Adapter_Marlowen() { phyBuilder.reset(); }

u32 Adapter_Marlowen::ReadTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadTeskField(Handle(), sideBandPort, offset, msb, lsb, value);
}

// A failed read of the register leaves nothing to merge the field into: its
// status is answered and nothing is written (a write would put the field
// over a word the read did not fill).
u32 Adapter_Marlowen::WriteTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTeskField(Handle(), sideBandPort, offset, msb, lsb, value,
                          [&](u32 *word) { return ReadTesk(sideBandPort, offset, 31, 0, word); });
}

u32 Adapter_Marlowen::ReadTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadTesk(ByPortSideBand(), ByPortOffset(offset), msb, lsb, value);
}

u32 Adapter_Marlowen::WriteTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTesk(ByPortSideBand(), ByPortOffset(offset), msb, lsb, value);
}

u32 Adapter_Marlowen::IsFunctionSwapped(std::string &text)
{
    u32 value = 0;
    if (const u32 status = ReadMac(kFunctionSwap, &value))
        return status;
    text = (value & kFunctionSwapBit) ? "TRUE" : "FALSE";
    return 0;
}
