/* The 10-gigabit family's identity data, shared by the module, the simulated
 * host and the tests: the maker's vendor ID, the device-ID groups of each MAC
 * type (pre-silicon emulation IDs marked), the virtual-function IDs, the
 * device IDs that play a role in the function table and the identification
 * rules, and the module's validity code. The device-name rows live in
 * dulme_branding.cpp. */
#ifndef ZEL_MODULE3_DULME_DEVICE_IDS_H
#define ZEL_MODULE3_DULME_DEVICE_IDS_H

#include "module_table.h"
#include "zel_types.h"

namespace zel::dulme {

inline constexpr u16 kVendorId = 0x1E5A;
inline constexpr u32 kValidityCode = ZEL_MODULE_VALIDITY_CODE(ZEL_MODULE_10_GIGABIT);

/* Shared-code MAC type numbers. */
enum SharedMacType : u32 {
    kMacUnknown = 0,
    kMacZv58 = 1,
    kMacZv59 = 2,
    kMacZv59Vf = 3,
    kMacWq70 = 4,
    kMacWq70Vf = 5,
    kMacWq72 = 6,
    kMacWq72EmX = 7,
    kMacWq72EmA = 8,
    kMacWq72Vf = 9,
    kMacWq72EmXVf = 10,
    kMacWq72EmAVf = 11,
};

/* Register-value tables of the MAC family groups. */
enum RegisterValueTable : u32 { kTableBase, kTableWq70, kTableWq72, kTableWq72EmX, kTableWq72EmA };

struct DeviceId {
    u16 id;
    bool emulation; /* a pre-silicon emulation part: slow platform */
};

struct DeviceGroup {
    const char *family;
    SharedMacType type;
    RegisterValueTable table;
    const DeviceId *ids;
    u32 count;
};

inline constexpr DeviceId kZv58Ids[] = {{0x2A00, false}, {0x2A01, false}, {0x2A02, false}, {0x2A03, false},
                                        {0x2A04, false}, {0x2A05, false}, {0x2A06, false}, {0x2A07, false},
                                        {0x2A08, false}, {0x2A09, false}, {0x2A0A, false}, {0x2A0B, false}};
inline constexpr DeviceId kZv59Ids[] = {
    {0x2A10, false}, {0x2A11, false}, {0x2A12, false}, {0x2A13, false}, {0x2A14, false},
    {0x2A15, false}, {0x2A16, false}, {0x2A17, false}, {0x2A18, false}, {0x2A19, false},
    {0x2A1A, false}, {0x2A1B, false}, {0x2A1C, false}, {0x2A1D, false}, {0x2A1E, false},
    {0x2A1F, false}, {0x2A20, false}, {0x2A21, false}, {0x2A22, true}};
inline constexpr DeviceId kZv59VfIds[] = {{0x2A30, false}, {0x2A31, false}};
inline constexpr DeviceId kWq70Ids[] = {{0x2A40, false}, {0x2A41, false}, {0x2A42, false}, {0x2A43, false},
                                        {0x2A44, true}};
inline constexpr DeviceId kWq70VfIds[] = {{0x2A48, false}, {0x2A49, false}};
inline constexpr DeviceId kWq72Ids[] = {{0x2A50, false}, {0x2A51, false}, {0x2A52, false}, {0x2A53, true}};
inline constexpr DeviceId kWq72EmXIds[] = {{0x2A60, false}, {0x2A61, false}, {0x2A62, false}, {0x2A63, false},
                                           {0x2A64, false}, {0x2A65, false}, {0x2A66, false}, {0x2A67, true}};
inline constexpr DeviceId kWq72EmAIds[] = {
    {0x2A70, false}, {0x2A71, false}, {0x2A72, false}, {0x2A73, false}, {0x2A74, false},
    {0x2A75, false}, {0x2A76, false}, {0x2A77, false}, {0x2A78, false}, {0x2A79, false},
    {0x2A7A, false}, {0x2A7B, false}, {0x2A7C, false}, {0x2A7D, true}};
inline constexpr DeviceId kWq72VfIds[] = {{0x2A88, false}, {0x2A89, false}};
inline constexpr DeviceId kWq72EmXVfIds[] = {{0x2A8A, false}, {0x2A8B, false}};
inline constexpr DeviceId kWq72EmAVfIds[] = {{0x2A8C, false}, {0x2A8D, false}};

#define ZEL_DULME_GROUP(family, type, table, ids) {family, type, table, ids, sizeof(ids) / sizeof(ids[0])}
/* The groups of the MAC-type selection, in its order. */
inline constexpr DeviceGroup kGroups[] = {
    ZEL_DULME_GROUP("ZV58", kMacZv58, kTableBase, kZv58Ids),
    ZEL_DULME_GROUP("ZV59", kMacZv59, kTableBase, kZv59Ids),
    ZEL_DULME_GROUP("ZV59 VF", kMacZv59Vf, kTableBase, kZv59VfIds),
    ZEL_DULME_GROUP("WQ70", kMacWq70, kTableWq70, kWq70Ids),
    ZEL_DULME_GROUP("WQ70 VF", kMacWq70Vf, kTableWq70, kWq70VfIds),
    ZEL_DULME_GROUP("WQ72", kMacWq72, kTableWq72, kWq72Ids),
    ZEL_DULME_GROUP("WQ72EM_x", kMacWq72EmX, kTableWq72EmX, kWq72EmXIds),
    ZEL_DULME_GROUP("WQ72EM_a", kMacWq72EmA, kTableWq72EmA, kWq72EmAIds),
    ZEL_DULME_GROUP("WQ72 VF", kMacWq72Vf, kTableWq72, kWq72VfIds),
    ZEL_DULME_GROUP("WQ72EM_x VF", kMacWq72EmXVf, kTableWq72EmX, kWq72EmXVfIds),
    ZEL_DULME_GROUP("WQ72EM_a VF", kMacWq72EmAVf, kTableWq72EmA, kWq72EmAVfIds),
};
#undef ZEL_DULME_GROUP

/* Virtual functions by device ID: both IDs of each VF group but the second of
 * the WQ72EM_a group, which is a VF by MAC type only. */
inline constexpr u16 kVirtualFunctionIds[] = {0x2A30, 0x2A31, 0x2A48, 0x2A49, 0x2A88,
                                              0x2A89, 0x2A8A, 0x2A8B, 0x2A8C};

/* Device roles. */
inline constexpr u16 kBypassIds[] = {0x2A15, 0x2A42};             /* a ZV59 and a WQ70 bypass adapter */
inline constexpr u16 kNeridaPhyIds[] = {0x2A63, 0x2A74};          /* external Nerida PHY with its flash */
inline constexpr u16 kOrrimoI2cPhyId = 0x2A64;                    /* WQ72EM_x, Orrimo PHY over I2C */
inline constexpr u16 kOrrimoMdioPhyId = 0x2A75;                   /* WQ72EM_a, Orrimo PHY over MDIO */
inline constexpr u16 kOverTemperatureIds[] = {0x2A76, 0x2A77};    /* WQ72EM_a with the over-temperature check */
inline constexpr u16 kAnvmIds[] = {0x2A78, 0x2A79};               /* WQ72EM_a parts with ANVM */
inline constexpr u16 kInstanceIdSfpId = 0x2A75; /* WQ72EM_a SFP retimer board: instance id in EEPROM word 0x45 */
inline constexpr u16 kFirmwarePhyIds[] = {0x2A72, 0x2A73};        /* WQ72EM_a whose PHY the firmware runs */
inline constexpr u16 kBlinkLed1SfpId = 0x2A14;                    /* ZV59 SFP part blinking LED 1 */
/* The PHY IDs of WQ72EM_a ports whose identification LED is index 2 (the
 * PHY's LED register then at 0xC432). */
inline constexpr u32 kLed2PhyIdFirst = 0x03A1B4A0u, kLed2PhyIdLast = 0x03A1B4A2u;
/* Flow-control autonegotiation: the copper parts that support it, the
 * WQ72EM_a fibre parts and the WQ72EM_x backplane part that do not. */
inline constexpr u16 kFcAutonegCopperIds[] = {0x2A40, 0x2A41, 0x2A43, 0x2A50, 0x2A51, 0x2A52,
                                              0x2A70, 0x2A72, 0x2A73, 0x2A74, 0x2A76, 0x2A77};
inline constexpr u16 kFcNoAutonegFibreIds[] = {0x2A78, 0x2A79, 0x2A7A, 0x2A7B};
inline constexpr u16 kFcNoAutonegBackplaneId = 0x2A65;
/* ZV59 media by device ID (the bypass part is fixed fibre, the emulation
 * part fibre). */
inline constexpr u16 kZv59SfpIds[] = {0x2A10, 0x2A11, 0x2A12, 0x2A13, 0x2A14, 0x2A16};
inline constexpr u16 kZv59BackplaneIds[] = {0x2A17, 0x2A18, 0x2A19, 0x2A1A, 0x2A1B, 0x2A1D, 0x2A1E};
inline constexpr u16 kZv59CopperIds[] = {0x2A1C, 0x2A1F};
inline constexpr u16 kZv59Cx4Id = 0x2A20;
inline constexpr u16 kZv59QsfpId = 0x2A21;

/* The devices of the simulated host's built-in machine. */
inline constexpr u16 kDefaultZv59Id = 0x2A10;
inline constexpr u16 kDefaultWq70Id = 0x2A40;

template <u32 N> constexpr bool Contains(const u16 (&ids)[N], u16 id)
{
    for (u16 candidate : ids) {
        if (candidate == id)
            return true;
    }
    return false;
}

/* The group a device ID belongs to, null when none. */
constexpr const DeviceGroup *FindGroup(u16 device_id, const DeviceId **entry = nullptr)
{
    for (const DeviceGroup &group : kGroups) {
        for (u32 i = 0; i < group.count; i++) {
            if (group.ids[i].id == device_id) {
                if (entry)
                    *entry = &group.ids[i];
                return &group;
            }
        }
    }
    return nullptr;
}

/* The two ZV58 dual-port parts whose LAN port follows bit 10 and bit 0 of
 * the LAN function-select word. */
constexpr bool IsLanSelectWordDevice(u16 device_id)
{
    return device_id == 0x2A08 || device_id == 0x2A09;
}

constexpr bool IsEmulationId(u16 device_id)
{
    const DeviceId *entry = nullptr;
    return FindGroup(device_id, &entry) && entry->emulation;
}

/* The WQ72EM_a SGMII devices: their side band is the register window. */
inline constexpr u16 kWq72EmASgmiiIds[] = {0x2A72, 0x2A73};

constexpr bool IsWq72EmASgmiiId(u16 device_id)
{
    return device_id == kWq72EmASgmiiIds[0] || device_id == kWq72EmASgmiiIds[1];
}

} // namespace zel::dulme

#endif
