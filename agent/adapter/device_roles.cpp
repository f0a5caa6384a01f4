// The device-role and PHY-role tables and the codename table.
#include "device_roles.h"

#include <vector>

#include "agent/families/kestrolm/kestrolm_config.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace {

struct IdRange {
    u32 first;
    u32 last;
};

struct DeviceRoleRow {
    DeviceRole role;
    IdRange ids;
};

const DeviceRoleRow kDeviceRoles[] = {
    {DeviceRole::SwitchChip, {0x15A0, 0x15A1}},
    {DeviceRole::TenGigSerialController, {0x1570, 0x1571}},
    {DeviceRole::SingleLaneController, {0x1570, 0x1572}},
    {DeviceRole::HundredGigController, {0x1590, 0x159D}},
    {DeviceRole::SocAdminQueueController, {0x1870, 0x1882}},
    {DeviceRole::CopperFamilyController, {0x1578, 0x1579}},
    {DeviceRole::NoPhyAddressController, {0x157F, 0x157F}},
    {DeviceRole::EyeMarginingController, {kestrolm_config::kEyeMarginingIds[0].first, kestrolm_config::kEyeMarginingIds[0].last}},
    {DeviceRole::EyeMarginingController, {kestrolm_config::kEyeMarginingIds[1].first, kestrolm_config::kEyeMarginingIds[1].last}},
    // The copper family's two 40-gigabit functions as the access layer knows
    // them; the first carries the Halvik PHY and runs one lane.
    {DeviceRole::CopperFamilyController, {0x4E0C, 0x4E0D}},
    {DeviceRole::CopperHalvikBoard, {0x4E0C, 0x4E0C}},
    {DeviceRole::SingleLaneController, {0x4E0C, 0x4E0C}},
};

struct PhyRoleRow {
    PhyRole role;
    u32 id;
};

const PhyRoleRow kPhyRoles[] = {
    {PhyRole::CopperFamilyExternalPhy, 0x03A1B4E0},
    {PhyRole::FortyGigFamilyPhy, 0x03A1B4C0},
    {PhyRole::FortyGigFamilyPhy, 0x03A1B4C1},
    {PhyRole::ChipsetFamilyPhy, 0x03A1B5A0},
    {PhyRole::ChipsetFamilyPhy, 0x03A1B5A1},
    {PhyRole::ChipsetFamilyPhy, 0x03A1B5A2},
    {PhyRole::CalderwynPhy, 0x03A1B600},
    {PhyRole::HesrakPhy, 0x03A1B610},
    {PhyRole::StavenorPhy, 0x03A1B620},
    {PhyRole::OrvenhalPhy, kestrolm_config::kOrvenhalPhyId},
    {PhyRole::TirhavenPhy, 0x03A1B640},
    {PhyRole::KestrolmDEPhy, kestrolm_config::kFamilyPhyId},
};

// The identifiers IsValidPhyID accepts.
const u32 kValidPhyIds[] = {0x01410C00, 0x01410C20, 0x01410CA0, 0x01410CC0, 0x01410DD0, 0x01410EA2,
                            0x14100DD0, 0x14100DD1, 0x02A80380, 0x02A803A0, 0x03A1B4E0, 0x03A1B4C0,
                            0x03A1B4C1, 0x03A1B5A0, 0x03A1B5A1, 0x03A1B5A2, 0x03A1B600};

struct PhyName {
    u32 id;
    const char *name;
};
const PhyName kTenGigBaseTPhys[] = {
    {0x03A1B4B0, "WQ70"}, {0x03A1B4B2, "WQ72"}, {0x03A1B4B4, "WQ79-AT2"}, {0x03A1B4B6, "WQ79-AT4"}};

std::vector<BrandingRow> BuildBrandingRows()
{
    std::vector<BrandingRow> rows;
#define ZKT_BRANDING_ROW(id, mac, emulation, codename, branding)                                                      \
    rows.push_back({zel::gbe::kVendorId, 0xFFFF, id, 0xFFFF, branding, "1G", "", codename, "Empty"});
    ZEL_GBE_DEVICE_IDS(ZKT_BRANDING_ROW)
#undef ZKT_BRANDING_ROW
    return rows;
}

} // namespace

bool IsDeviceRole(u32 deviceId, DeviceRole role)
{
    for (const DeviceRoleRow &row : kDeviceRoles) {
        if (row.role == role && deviceId >= row.ids.first && deviceId <= row.ids.last)
            return true;
    }
    return false;
}

std::vector<u32> DeviceRoleIds(DeviceRole role)
{
    std::vector<u32> ids;
    for (const DeviceRoleRow &row : kDeviceRoles) {
        for (u32 id = row.ids.first; row.role == role && id <= row.ids.last; id++)
            ids.push_back(id);
    }
    return ids;
}

bool IsPhyRole(u32 phyId, PhyRole role)
{
    if (role == PhyRole::ValidPhy) {
        for (u32 id : kValidPhyIds) {
            if (id == phyId)
                return true;
        }
        return false;
    }
    for (const PhyRoleRow &row : kPhyRoles) {
        if (row.role == role && row.id == phyId)
            return true;
    }
    return false;
}

const char *TenGigBaseTPhyName(u32 phyId)
{
    for (const PhyName &entry : kTenGigBaseTPhys) {
        if (entry.id == phyId)
            return entry.name;
    }
    return nullptr;
}

bool IsLodrevanPhyIdentifier(u16 register2, u16 register3)
{
    return register2 == 0x0141 && (register3 == 0x0E00 || register3 == 0x0E01 || register3 == 0x0E02);
}

const BrandingRow *BrandingRows(u32 *count)
{
    static const std::vector<BrandingRow> rows = BuildBrandingRows();
    *count = static_cast<u32>(rows.size());
    return rows.data();
}
