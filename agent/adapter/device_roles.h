// Device and PHY identifiers the adapter model and the ADD command decide by,
// kept as one table keyed by the role each identifier plays, and the codename
// table of the device list.
#ifndef AGENT_ADAPTER_DEVICE_ROLES_H
#define AGENT_ADAPTER_DEVICE_ROLES_H

#include <vector>

#include "zel_types.h"

enum class DeviceRole {
    SwitchChip,                // device IDs of the switch chip
    TenGigSerialController,    // the two single-lane 10-gigabit serial controllers
    SingleLaneController,      // those two and the 10GBASE-T controller
    HundredGigController,      // the 100-gigabit family's device IDs (14)
    SocAdminQueueController,   // the system-on-chip family sharing the 100-gigabit admin queue (19)
    CopperFamilyController,    // the copper family's two device IDs
    NoPhyAddressController,    // the device whose PHY address is not asked for at construction
    EyeMarginingController,    // the KestrolmDE ports EHM may run on (six, agent/families/kestrolm_config.h)
    CopperHalvikBoard,         // the copper family's device ID whose board carries the Halvik PHY
};

enum class PhyRole {
    CopperFamilyExternalPhy,   // the copper family's external PHY
    FortyGigFamilyPhy,         // the two PHY identifiers of the 40-gigabit family
    ChipsetFamilyPhy,          // the three PHYs of the chipset family
    CalderwynPhy,
    HesrakPhy,
    StavenorPhy,
    OrvenhalPhy,
    TirhavenPhy,
    KestrolmDEPhy,
    ValidPhy,                  // the 17 identifiers IsValidPhyID accepts
};

bool IsDeviceRole(u32 deviceId, DeviceRole role);
// Every device ID of a role, in table order.
std::vector<u32> DeviceRoleIds(DeviceRole role);
bool IsPhyRole(u32 phyId, PhyRole role);

// Names of the maker's 10GBASE-T PHY identifiers ("WQ70", "WQ72",
// "WQ79-AT2", "WQ79-AT4"), null for another identifier.
const char *TenGigBaseTPhyName(u32 phyId);
// The identifier pair of the Lodrevan PHY: register 2 and one of three
// register-3 values.
bool IsLodrevanPhyIdentifier(u16 register2, u16 register3);

// One row of the codename table.
struct BrandingRow {
    u16 vendorId;
    u16 subsystemVendorId;
    u16 deviceId;
    u16 subsystemId;
    const char *marketingName;
    const char *speedClass;
    const char *partNumber;
    const char *siliconCodename;
    const char *adapterCodename;
};
// The rows, in look-up order.
const BrandingRow *BrandingRows(u32 *count);

#endif
