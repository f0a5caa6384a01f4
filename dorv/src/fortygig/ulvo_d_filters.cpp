// The 40-gigabit family's filter set-ups for the generic tests: the VMDq
// pools as MAC/VLAN filters of ten addresses on the main VSI, and the cloud
// filter of the tunnelled-packet tests (its clean-up always sends two
// removals).
#include <cstring>
#include <vector>

#include "dorv_internal.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_adapter.h"
#include "../../zel/adapters/module5/ulvo_switch.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kUlvoDFiltersEntryMask = 0x10000;
constexpr u32 kVmdqMask = 0x18;
constexpr u32 kCloudMask = 0x200;
constexpr STATUS_CODE kFilterFailed = 0xC86B7024u;
constexpr u32 kVmdqAddresses = 10;
constexpr u16 kVmdqVlan = 1, kAddFlags = 0x0009, kRemoveFlags = 0x0001;
constexpr u32 kCloudElementBytes = 64;

ULVO_ADAPTER_INTERFACE *InterfaceOf(_ADAPTER_NODE *node)
{
    return _ZelUlvoInterfaceFromHandle(node->AdapterHandle);
}

STATUS_CODE Fail(u32 mask, const char *line)
{
    ZelMaskedDebugPrint(mask, "%s", line);
    return kFilterFailed;
}

// The elements of `count` addresses derived from the adapter's.
std::vector<ulvo_aqc_add_macvlan_element_data> VmdqElements(const u8 *mac, u32 count, u16 flags, bool queues)
{
    std::vector<ulvo_aqc_add_macvlan_element_data> elements(count);
    for (u32 n = 0; n < count; n++) {
        _ZelComputeMacAddress(mac, n, elements[n].mac_addr);
        elements[n].vlan_tag = kVmdqVlan;
        elements[n].flags = flags;
        elements[n].queue_number = queues ? (u16)n : 0;
    }
    return elements;
}

// The cloud filter of the tunnelled-packet tests: any inner address, to queue 1.
std::vector<u8> CloudElement()
{
    std::vector<u8> element(kCloudElementBytes, 0);
    std::memset(&element[6], 0xFF, 6);
    element[30] = 0x8A;
    element[40] = 1;
    return element;
}

} // namespace

STATUS_CODE _DorvUlvoSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                      u8 *pool_stride, u8 enable)
{
    // Taking the filters away needs only their count.
    if (!node || !address_count || (enable == 1 && (!pools || !queues_per_pool || !pool_stride)))
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kUlvoDFiltersEntryMask, "Entering: %s\n", __func__);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ULVO_ADAPTER_INTERFACE *interface = InterfaceOf(node);
    if (!interface)
        return kFilterFailed;
    u8 mac[6] = {};
    // Without the adapter's address the filters cannot be named: no filter
    // is added for (or removed from) a made-up zero address, and the set-up
    // fails; a disable still frees the receive resources and queue 0.
    const bool have_mac = ZelReadAdapterMacAddress(handle, mac) == ZEL_SUCCESS;
    STATUS_CODE status = have_mac ? ZEL_SUCCESS : Fail(kVmdqMask, "Unable to get MAC address\n");
    if (enable == 1) {
        if (!have_mac)
            return status;
        *address_count = *pools = kVmdqAddresses;
        *queues_per_pool = 1;
        *pool_stride = 1;
        auto elements = VmdqElements(mac, kVmdqAddresses, kAddFlags, true);
        if (ulvo_aq_add_macvlan(&interface->hw, interface->main_vsi_seid, elements.data(), (u16)elements.size(),
                                nullptr) != ULVO_SUCCESS)
            return Fail(kVmdqMask, "Unable to create MAC/VLAN filters\n");
        for (u32 q = 0; q < kVmdqAddresses; q++) {
            if (ZelSetCurrentRxQueue(handle, q) != ZEL_SUCCESS)
                return Fail(kVmdqMask, "Unable to enable RX queue for VMDq\n");
        }
        return ZEL_SUCCESS;
    }
    if (have_mac && *address_count) {
        auto elements = VmdqElements(mac, *address_count, kRemoveFlags, false);
        if (ulvo_aq_remove_macvlan(&interface->hw, interface->main_vsi_seid, elements.data(), (u16)elements.size(),
                                   nullptr) != ULVO_SUCCESS)
            status = Fail(kVmdqMask, "Unable to remove MAC/VLAN filters\n");
    }
    ZelFreeReceiveResources(handle);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    return status;
}

STATUS_CODE _DorvUlvoConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32, void *)
{
    ULVO_ADAPTER_INTERFACE *interface = node ? InterfaceOf(node) : nullptr;
    if (!interface)
        return ZEL_INVALID_PARAMETER;
    std::vector<u8> element = CloudElement();
    if (ulvo_aq_add_cloud_filters(&interface->hw, interface->main_vsi_seid, element.data(), 1) != ULVO_SUCCESS)
        return Fail(kCloudMask, "_DorvUlvoConfigureFiltersForTunneledPackets: Cloud filter enablement failed\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoCleeanUpFiltersForTunneledPackets(_ADAPTER_NODE *node, u32, void *)
{
    ULVO_ADAPTER_INTERFACE *interface = node ? InterfaceOf(node) : nullptr;
    if (!interface)
        return ZEL_INVALID_PARAMETER;
    std::vector<u8> element = CloudElement();
    const s32 removed = ulvo_aq_rem_cloud_filters(&interface->hw, interface->main_vsi_seid, element.data(), 1);
    element = CloudElement();
    ulvo_aq_rem_cloud_filters(&interface->hw, interface->main_vsi_seid, element.data(), 1);
    if (removed != ULVO_SUCCESS)
        return Fail(kCloudMask, "_DorvUlvoConfigureFiltersForTunneledPackets: Cloud filter enablement failed\n");
    return ZEL_SUCCESS;
}
