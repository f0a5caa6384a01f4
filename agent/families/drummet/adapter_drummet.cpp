// Adapter_Drummet: construction and init (PHY port, admin queue with the
// link firmware's management, HSS_Drummet, the internal Ravesk73 PHY, the
// external PHY, the lane counts), the TESK register access over the side
// band with its retry on registers not yet ready and its by-port window
// table, and the PHY port number.
#include "adapter_drummet.h"

#include <cstdio>

#include "family_tesk.h"
#include "hss_drummet.h"
#include "io_controller.h"
#include "phy_builder.h"
#include "zel_adapter.h"
#include "zel_os.h"

Adapter_Drummet::Adapter_Drummet() = default;

Adapter_Drummet::Adapter_Drummet(u32 slot, ZEL_DEVICE *record, u32 flags) : Ravesk73FamilyAdapter(slot, record, flags)
{
    init();
}

Adapter_Drummet::~Adapter_Drummet()
{
    adminQ.reset();
    phyBuilder.reset();
}

void Adapter_Drummet::init()
{
    phyPort = functionNumber;
    std::string portText;
    GetPHYPortNumber(portText);
    char line[64];
    std::snprintf(line, sizeof(line), "PHY PORT: %d\r\n", static_cast<int>(teskPort));
    vexasend(line, PRI_SILENT);

    adminQ = std::make_unique<CAdminQ>(DorvGetAdapterHandle(&adapterNode), kAdminQueueEntries);
    // The flags follow what the firmware took: a refused command leaves them
    // as they were, so that the management status does not report it on.
    lastStatus = AQPhyLinkManage(true);
    if (lastStatus != 0)
        vexasend("Warning: Failed to turn link FW management ON during initialization.\r\n", PRI_SILENT);
    else
        adminQ->allPortsLinkManaged = adminQ->portLinkManaged = 1;
    adminQAccess = false;

    internalHss = KeepHss(new HSS_Drummet(this));
    currentHss = internalHss;
    phyBuilder = std::make_unique<PhyBuilder>();
    internalPhy = phyBuilder->createPhy(this, PHY_TYPE_RAVESK73, kInternalTag);
    internalPhyType = PHY_TYPE_RAVESK73;
    addPhy(internalPhy);
    setCurrentPhy(kInternalTag);
    useHss = 1;

    std::string name;
    externalPhyType = DetectExternalPhy(name);
    if (externalPhyType != 0) {
        externalPhy = phyBuilder->createExternalPhy(this, static_cast<PHY_TYPE>(externalPhyType), name);
        addPhy(externalPhy);
    }
    SetMaxLanes();
}

// A failed side-band read answers its status (the field is still taken from
// whatever the word holds); a register that answers 0xDEADBEEF five times
// answers the time-out status with that word's field, so that callers do
// not take it for the register's value.
u32 Adapter_Drummet::ReadTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 status = ZEL_TIMEOUT_ERROR;
    for (u32 read = 0; read < kTeskReads && status != 0; read++) {
        status = ZelReadSideBandOxbrRegister32(Handle(), offset, sideBandPort, value);
        if (status != 0)
            break;
        if (*value == kNotReady) {
            ZelDelayMicroseconds(kTeskRetryUs);
            status = ZEL_TIMEOUT_ERROR;
        }
    }
    *value = RegHelper::getField(*value, msb, lsb);
    return status;
}

// A read that failed or never got past 0xDEADBEEF leaves no word to merge
// the field into: its status is answered and nothing is written.
u32 Adapter_Drummet::WriteTesk(u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTeskField(Handle(), sideBandPort, offset, msb, lsb, value,
                          [&](u32 *word) { return ReadTesk(sideBandPort, offset, 31, 0, word); });
}

u32 Adapter_Drummet::ReadTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    return ReadTesk(ByPortSideBand(), ByPortOffset(offset), msb, lsb, value);
}

u32 Adapter_Drummet::WriteTeskByPort(u32, u32 offset, u32 msb, u32 lsb, u32 value)
{
    return WriteTesk(ByPortSideBand(), ByPortOffset(offset), msb, lsb, value);
}

// Bits 1..0 of the function's port word: side-band port and window, as
// "0.0" to "1.1".
u32 Adapter_Drummet::GetPHYPortNumber(std::string &text)
{
    u32 word = 0;
    if (const u32 status = ReadMac(kPortWords + 4 * functionNumber, &word))
        return status;
    teskPort = word & 3;
    text = std::to_string(teskPort >> 1) + "." + std::to_string(teskPort & 1);
    return 0;
}
