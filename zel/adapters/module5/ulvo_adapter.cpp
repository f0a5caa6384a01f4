// The 40-gigabit module's device roles (one table keyed by role), the
// MAC-type decision from PCI identifiers, the adapter accessors and the
// texts of the shared code's status values.
#include "ulvo_adapter.h"

#include "ulvo_common.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_status.h"
#include "zel_os.h"

namespace {

struct RoleRow {
    ULVO_DEVICE_ROLE role;
    u16 ids[4];
};

// Device IDs behind each role; 0 ends a row early. Virtual functions are
// the shared code's MAC types 2 and 4 (see _ZelUlvoIsVirtualFunction).
constexpr RoleRow kRoles[] = {
    {ULVO_DEV_ANVM, {0x4E00, 0x4E01, 0x4E02, 0}},
    {ULVO_DEV_ALTRAM, {0x4E03, 0x4E04, 0, 0}},
    {ULVO_DEV_AQPHY, {0x4E0C, 0, 0, 0}},
    {ULVO_DEV_LDRV, {0x4E0D, 0, 0, 0}},
    {ULVO_DEV_BASET1, {0x4E0E, 0, 0, 0}},
    {ULVO_DEV_BASET2, {0x4E0F, 0, 0, 0}},
    {ULVO_DEV_ORRIMO, {0x4E10, 0, 0, 0}},
    {ULVO_DEV_QSM, {0x4E11, 0x4E33, 0, 0}},
    {ULVO_DEV_TQM, {0x4E34, 0x4E35, 0, 0}},
};

// The external-PHY settings: which device IDs carry which external PHY
// (ulvo_ext_phy.h); the Nerida IDs in their fixed order.
struct SettingRow {
    ULVO_EXT_PHY_SETTING setting;
    u16 ids[3];
};
constexpr SettingRow kExternalPhySettings[] = {
    {ULVO_IDS_QSM, {0x4E11, 0x4E33, 0}},
    {ULVO_IDS_RETIMER, {0x4E10, 0, 0}},
    {ULVO_IDS_NERIDA, {0x4E0C, 0x4E0D, 0x4E0F}},
    {ULVO_IDS_NERIDA_LED, {0x4E0C, 0x4E0D, 0}},
    {ULVO_IDS_LODREVAN, {0x4E0D, 0x4E0F, 0}},
    {ULVO_IDS_FIRST_HALVIK, {0x4E34, 0, 0}},
    {ULVO_IDS_SECOND_HALVIK, {0x4E35, 0, 0}},
    {ULVO_IDS_PLAIN, {0x4E0E, 0, 0}},
};

struct StatusText {
    s32 status;
    const char *text;
};
constexpr StatusText kStatusTexts[] = {
    {0, "Success"},
    {-1, "NVM Error"},
    {-2, "NVM Checksum error"},
    {-4, "Wrong configuration"},
    {-5, "Invalid Parameter"},
    {-11, "Device not supported"},
    {-15, "Reset failed"},
    {-18, "No memory"},
    {-19, "Bad pointer"},
    {-26, "Invalid size"},
    {-37, "Timeout"},
    {-53, "Admin Queue error"},
    {-54, "Admin Queue timeout"},
    {-55, "Buffer is too short"},
    {-56, "Admin Queue is full"},
    {-57, "Admin Queue no work"},
    {-59, "NVM Blank mode"},
    {-60, "Not implemented"},
    {-63, "Not ready"},
    {-64, "Not supported"},
    {-65, "Wrong FW API ver"},
};

} // namespace

u8 _ZelUlvoDeviceHasRole(u16 device_id, ULVO_DEVICE_ROLE role)
{
    if (role == ULVO_DEV_VF)
        return _ZelUlvoIsVirtualFunction(device_id);
    for (const RoleRow &row : kRoles) {
        if (row.role != role)
            continue;
        for (u16 id : row.ids) {
            if (id && id == device_id)
                return 1;
        }
    }
    return 0;
}

u8 _ZelUlvoDeviceInSetting(u16 device_id, ULVO_EXT_PHY_SETTING setting)
{
    for (const SettingRow &row : kExternalPhySettings) {
        if (row.setting != setting)
            continue;
        for (u16 id : row.ids) {
            if (id && id == device_id)
                return 1;
        }
    }
    return 0;
}

u8 _ZelUlvoIsVirtualFunction(u16 device_id)
{
    const ulvo_device_id_row *row = ulvo_find_device_id(device_id);
    return row && (row->mac_type == 2 || row->mac_type == 4);
}

u8 _ZelUlvoIsDriverless(void)
{
    return _ZelIsDriverlessModeOs();
}

u32 _ZelUlvoGetAdapterFamily(void)
{
    return 5;
}

MAC_TYPE_CODE _ZelUlvoGetMacTypeFromPci(const PCI_DEVICE *pci)
{
    if (!pci)
        return 0;
    hw_40g scratch{};
    scratch.vendor_id = pci->VendorId;
    scratch.device_id = pci->DeviceId;
    scratch.subsystem_vendor_id = pci->SubsystemVendorId;
    scratch.subsystem_device_id = pci->SubsystemId;
    scratch.revision_id = pci->RevisionId;
    if (ulvo_set_mac_type(&scratch) != ULVO_SUCCESS)
        return 0;
    static constexpr MAC_TYPE_CODE kCodes[] = {0, ULVO_MAC_TYPE_FIRST, ULVO_MAC_TYPE_VF, ULVO_MAC_TYPE_DNH,
                                               ULVO_MAC_TYPE_VF};
    return scratch.mac_type < sizeof(kCodes) / sizeof(kCodes[0]) ? kCodes[scratch.mac_type] : 0;
}

u8 _ZelUlvoSetMacTypeFromPci(ADAPTER_STRUCTURE *adapter)
{
    PCI_DEVICE pci{};
    pci.VendorId = adapter->VendorId;
    pci.DeviceId = adapter->DeviceId;
    pci.SubsystemVendorId = adapter->SubsystemVendorId;
    pci.SubsystemId = adapter->SubsystemId;
    pci.RevisionId = adapter->RevisionId;
    adapter->MacType = _ZelUlvoGetMacTypeFromPci(&pci);
    return adapter->MacType != 0;
}

u8 _ZelIsQelUlvoDevice(const PCI_DEVICE *pci)
{
    return _ZelUlvoGetMacTypeFromPci(pci) != 0;
}

ULVO_ADAPTER_INTERFACE *_ZelUlvoInterfaceFromHandle(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? static_cast<ULVO_ADAPTER_INTERFACE *>(adapter->FamilyPrivate) : nullptr;
}

hw_40g *_ZelUlvoHwFromHandle(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    return interface ? &interface->hw : nullptr;
}

u8 _ZelUlvoIsFpgaDevice(ADAPTER_HANDLE handle)
{
    const hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    return hw && hw->is_fpga ? 1 : 0;
}

void *_ZelUlvoGetMemoryAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? adapter->RegisterBase : nullptr;
}

void *_ZelUlvoGetMsixAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? adapter->MsixTable : nullptr;
}

u32 _ZelUlvoGetMsixMemorySize(ADAPTER_HANDLE)
{
    return ULVO_MSIX_WINDOW;
}

void *_ZelUlvoGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return nullptr;
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

u32 _ZelUlvoGetPhysicalFunctionIndex(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    return hw ? hw->pf_id : 0;
}

u32 _ZelUlvoGetQueueGlobalIndex(ADAPTER_HANDLE handle, u32 queue)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    return interface ? queue + interface->first_queue : queue;
}

const char *_ZelUlvoGetStatusString(s32 status)
{
    for (const StatusText &row : kStatusTexts) {
        if (row.status == status)
            return row.text;
    }
    return "Unknown Status returned";
}
