// Adapter nodes and adapter lists: the bus scan into a sorted list of node
// copies, the virtual functions of a physical function, the user adapter
// filter, opening and releasing a node's adapter, and the multi-adapter
// transmit/receive list.
#include <cstdlib>
#include <cstring>

#include "access_slot_calls.h"
#include "dorv.h"
#include "dorv_internal.h"
#include "module_table.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zel_txrx_calls.h"

DORV_ADAPTER_FILTER *Global_UserAdapterFilter = nullptr;
u32 Global_UserAdapterFilterSize = 0;
DORV_TXRX_LIST_ENTRY Global_AdapterTxrxList[DORV_TXRX_LIST_SIZE] = {};
u32 Global_TxRxAdapterCount = 0;

namespace {

constexpr u32 kScanMask = 0x400000;
constexpr u32 kInitMask = 0x200;
constexpr u32 kListTestMask = 0x100000;
constexpr u32 kVfInitFlags = 0xFF000000u;
constexpr u32 kListRxQueueEntryBytes = 16;

// The access layer's statistics record of each module's family.
constexpr u32 kFamilyStatisticsBytes[] = {672, 184, 336, 1600, 152, 832, 10368, 808};

// A family without its own allocation gets a zeroed record of its module's
// size; the release frees it.
void AllocateFamilyStatistics(_ADAPTER_NODE *node)
{
    if (node->HardwareStats)
        return;
    const u32 module = ZEL_MAC_TYPE_MODULE(ZelGetMacType(node->AdapterHandle));
    if (module >= sizeof(kFamilyStatisticsBytes) / sizeof(kFamilyStatisticsBytes[0]))
        return;
    node->HardwareStats = ZelAllocateMemory(kFamilyStatisticsBytes[module]);
    if (node->HardwareStats)
        std::memset(node->HardwareStats, 0, kFamilyStatisticsBytes[module]);
}

// Gives back what an opening took: the statistics record, the adapter's
// handle with its interrupt resources, the packet record and the receive
// queue table. Answers the access layer's status of the release.
STATUS_CODE CloseNodeAdapter(_ADAPTER_NODE *node)
{
    if (node->HardwareStats) {
        ZelFreeMemory(node->HardwareStats);
        node->HardwareStats = nullptr;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (node->AdapterHandle) {
        _DorvFreeInterruptResources(node);
        status = ZelReleaseAdapter(node->AdapterHandle);
        node->AdapterHandle = nullptr;
    }
    if (node->PacketInfo) {
        ZelFreeMemory(node->PacketInfo);
        node->PacketInfo = nullptr;
    }
    if (node->RxQueueTable) {
        ZelFreeMemory(node->RxQueueTable);
        node->RxQueueTable = nullptr;
    }
    return status;
}

bool FilterAccepts(const ZEL_DEVICE &device)
{
    if (!Global_UserAdapterFilter || Global_UserAdapterFilterSize == 0)
        return true;
    auto matches = [](u16 wanted, u16 value) { return wanted == 0xFFFF || wanted == value; };
    for (u32 i = 0; i < Global_UserAdapterFilterSize; i++) {
        const DORV_ADAPTER_FILTER &entry = Global_UserAdapterFilter[i];
        if (matches(entry.VendorId, device.VendorId) && matches(entry.DeviceId, device.DeviceId) &&
            matches(entry.SubsystemVendorId, device.SubsystemVendorId) && matches(entry.SubsystemId, device.SubsystemId))
            return true;
    }
    return false;
}

bool ClassAccepts(u32 device_class, const DEVICE_LOCATION &location, const ZEL_DEVICE &device)
{
    switch (device_class) {
    case DORV_CLASS_ALL:
        return true;
    case DORV_CLASS_NETWORK:
        return device.BaseClass == 2;
    case DORV_CLASS_SUPPORTED: {
        VENDOR_INFORMATION information = {};
        s32 module = 0;
        return ZelGetVendorInformationFromZelDevice(&device, &information) == ZEL_SUCCESS &&
               ZelDoesAnyModuleSupportDeviceFromVendorInfo(&information, &module) == 1;
    }
    case DORV_CLASS_ALTERNATE_NVM:
        return ZelIsAnvmSupportedByAdapterFamily(&location) == 1;
    default:
        return false;
    }
}

// 1 when a sorts before b, 2 after, 0 equal: segment, bus, device, function.
int _DorvComparePciSbdf(const _ADAPTER_NODE &a, const _ADAPTER_NODE &b)
{
    const DEVICE_LOCATION &x = a.DeviceLocation;
    const DEVICE_LOCATION &y = b.DeviceLocation;
    const u32 keys[2][4] = {{x.Segment, x.Bus, ZEL_LOCATION_DEVICE(x), ZEL_LOCATION_FUNCTION(x)},
                            {y.Segment, y.Bus, ZEL_LOCATION_DEVICE(y), ZEL_LOCATION_FUNCTION(y)}};
    for (int i = 0; i < 4; i++) {
        if (keys[0][i] != keys[1][i])
            return keys[0][i] < keys[1][i] ? 1 : 2;
    }
    return 0;
}

// Stable insertion sort: each element goes before the first sorted element
// that compares greater.
void _DorvSortAdapterList(_ADAPTER_NODE_LIST **head)
{
    _ADAPTER_NODE_LIST *sorted = nullptr;
    _ADAPTER_NODE_LIST *rest = *head;
    while (rest) {
        _ADAPTER_NODE_LIST *element = rest;
        rest = rest->Next;
        _ADAPTER_NODE_LIST **place = &sorted;
        while (*place && _DorvComparePciSbdf((*place)->Node, element->Node) != 2)
            place = &(*place)->Next;
        element->Next = *place;
        *place = element;
    }
    *head = sorted;
}

_ADAPTER_NODE *NewTemplate()
{
    return static_cast<_ADAPTER_NODE *>(ZelAllocateMemory(sizeof(_ADAPTER_NODE)));
}

// Appends a copy of the template, which is freed; a template opened for a
// copy that could not be had is released first, so that its adapter is not
// left open with no node to close it. An opened copy becomes its adapter's
// application context in the template's place.
_ADAPTER_NODE_LIST *AppendCopyOf(_ADAPTER_NODE *node, _ADAPTER_NODE_LIST **head)
{
    _ADAPTER_NODE_LIST *element = _DorvAddAdapterToList(node, head);
    if (!element && node->AdapterHandle)
        DorvReleaseAdapter(node);
    if (element && element->Node.AdapterHandle)
        ZelSetAdapterAppContext(element->Node.AdapterHandle, &element->Node);
    ZelFreeMemory(node);
    return element;
}

// The device record of a scanned location; a failure is traced and the
// location skipped.
STATUS_CODE ReadDeviceRecord(const DEVICE_LOCATION &location, ZEL_DEVICE *device)
{
    const STATUS_CODE status = ZelGetDeviceInformation(location, device);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kScanMask, "ZelGetDeviceInformation failed %x!\n", status);
    return status;
}

// A node whose initialisation could not read its header holds no header at
// all (an empty vendor ID, which no function has); a node whose open failed
// holds the header it was filled from.
bool NodeWasRead(const _ADAPTER_NODE &node)
{
    return reinterpret_cast<const PCI_DEVICE *>(node.DeviceInfo)->VendorId != 0;
}

// Initialises a zeroed template from the location and record, appends a copy
// to the list and frees the template. A node whose header cannot be read is
// not appended, whatever the open flag: it would stand as a device of IDs 0
// with no handle. A node filled and not opened is appended without a handle,
// and so is one whose open failed. The status of a node left out goes to
// *status.
enum class Appended { Yes, NoTemplate, NoCopy, Unread };
Appended AppendNode(const DEVICE_LOCATION &location, const ZEL_DEVICE &device, u8 open, _ADAPTER_NODE_LIST **head,
                    STATUS_CODE *status = nullptr)
{
    _ADAPTER_NODE *node = NewTemplate();
    if (!node)
        return Appended::NoTemplate;
    const STATUS_CODE filled = DorvInitializeAdapterNode(location, &device, open, 0, node);
    if (filled != ZEL_SUCCESS && (open != 1 || !NodeWasRead(*node))) {
        ZelFreeMemory(node);
        if (status)
            *status = filled;
        return Appended::Unread;
    }
    return AppendCopyOf(node, head) ? Appended::Yes : Appended::NoCopy;
}

// What a node's blocks were sized for: the family module of the adapter it
// holds and that adapter's receive-queue count.
struct HeldAdapter {
    bool open;
    u32 module;
    u32 rx_queues;
};

HeldAdapter DescribeHeldAdapter(const _ADAPTER_NODE &node)
{
    if (!node.AdapterHandle)
        return {false, 0, 0};
    return {true, ZEL_MAC_TYPE_MODULE(ZelGetMacType(node.AdapterHandle)), ZelGetRxQueueCount(node.AdapterHandle)};
}

// A node opened onto another adapter keeps only the blocks that fit it: the
// statistics record is its family's size, so it stays only within the same
// family module, and the receive-queue table only while it has an entry for
// every queue of the new adapter. A block of unknown origin (the node held
// no adapter) goes as well; the open allocates what it needs anew.
void DropBlocksOfAnotherAdapter(_ADAPTER_NODE *node, const HeldAdapter &held)
{
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    if (node->HardwareStats && !(held.open && ZEL_MAC_TYPE_MODULE(ZelGetMacType(handle)) == held.module)) {
        ZelFreeMemory(node->HardwareStats);
        node->HardwareStats = nullptr;
    }
    if (node->RxQueueTable && !(held.open && ZelGetRxQueueCount(handle) <= held.rx_queues)) {
        ZelFreeMemory(node->RxQueueTable);
        node->RxQueueTable = nullptr;
    }
}

bool HasLocation(const DEVICE_LOCATION &location)
{
    static const u8 zero[8] = {};
    return std::memcmp(&location, zero, sizeof(zero)) != 0;
}

// Appends a node for every function of the bus that the class and the user
// filter take, in scan order (one whose open failed without a handle). A
// function whose record or header cannot be read, or whose node or claim
// check cannot get memory, is left out, and so the list is not the whole bus: a
// list with nodes then answers the first such failure (memory:
// ZEL_NOT_ENOUGH_SPACE), as callers that number the list must not take the
// functions after the hole for the ones they name. A list left with no node
// answers DORV_ADAPTER_LIST_NOT_GENERATED.
STATUS_CODE _DorvScanForAdapters(u32 device_class, u8 open, _ADAPTER_NODE_LIST **head)
{
    const u32 device_count = ZelGetDeviceCount();
    if (device_count == 0)
        return DORV_ADAPTER_LIST_NOT_GENERATED;
    auto *locations = static_cast<DEVICE_LOCATION *>(ZelAllocateMemory(device_count * sizeof(DEVICE_LOCATION)));
    if (!locations) {
        ZelMaskedDebugPrint(kScanMask, "Unable to allocate memory for scanning the bus\n");
        return DORV_ADAPTER_LIST_NOT_GENERATED;
    }
    u32 found = device_count;
    if (ZelScanForDevices(locations, &found) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kScanMask, "Unable to scan the bus\n");
        ZelFreeMemory(locations);
        return DORV_ADAPTER_LIST_NOT_GENERATED;
    }
    if (found > device_count)
        found = device_count;
    STATUS_CODE left_out = ZEL_SUCCESS; // the first function left out
    // A family's claim check that cannot get memory answers that it does
    // not claim the function: a refusal while the functions are taken may
    // have left one out.
    const u64 refused = ZelGetRefusedAllocationCount();
    auto leave_out = [&left_out](STATUS_CODE status) {
        if (left_out == ZEL_SUCCESS)
            left_out = status;
    };
    for (u32 i = 0; i < found; i++) {
        ZEL_DEVICE device = {};
        const STATUS_CODE read = ReadDeviceRecord(locations[i], &device);
        if (read != ZEL_SUCCESS) {
            leave_out(read);
            continue;
        }
        if (!ClassAccepts(device_class, locations[i], device) || !FilterAccepts(device))
            continue;
        STATUS_CODE unread = ZEL_SUCCESS;
        switch (AppendNode(locations[i], device, open, head, &unread)) {
        case Appended::Yes:
            break;
        case Appended::Unread:
            leave_out(unread);
            break;
        case Appended::NoTemplate:
        case Appended::NoCopy:
            leave_out(ZEL_NOT_ENOUGH_SPACE);
            break;
        }
    }
    ZelFreeMemory(locations);
    if (ZelGetRefusedAllocationCount() != refused)
        leave_out(ZEL_NOT_ENOUGH_SPACE);
    return *head ? left_out : DORV_ADAPTER_LIST_NOT_GENERATED;
}

} // namespace

STATUS_CODE DorvGenerateAdapterList(u32 device_class, u8 open, _ADAPTER_NODE_LIST **head)
{
    if (!head)
        return ZEL_INVALID_PARAMETER;
    if (*head)
        DorvFreeAdapterList(head);
    // A list that left a function out still holds the ones it read, sorted.
    const STATUS_CODE status = _DorvScanForAdapters(device_class, open, head);
    _DorvSortAdapterList(head);
    return status;
}

STATUS_CODE DorvGenerateVirtualAdapterList(ADAPTER_HANDLE handle, _ADAPTER_NODE_LIST **head)
{
    if (!head)
        return ZEL_INVALID_PARAMETER;
    if (*head)
        DorvFreeAdapterList(head);
    u32 count = 0;
    const STATUS_CODE counted = dorv::slot_calls::CountEnabledVirtualDevices(handle, &count);
    DEVICE_LOCATION *locations = nullptr;
    if ((counted == ZEL_SUCCESS || counted == ZEL_NOT_ENOUGH_SPACE) && count > 0)
        locations = static_cast<DEVICE_LOCATION *>(ZelAllocateMemory(count * sizeof(DEVICE_LOCATION)));
    // A null array answers the count alone, with success or "not enough space".
    bool failed = counted != ZEL_SUCCESS && counted != ZEL_NOT_ENOUGH_SPACE;
    u32 found = count;
    if (!failed && count > 0 &&
        (!locations || ZelScanForEnabledVirtualDevices(handle, locations, &found) != ZEL_SUCCESS))
        failed = true;
    if (failed) {
        ZelMaskedDebugPrint(kScanMask, "Unable to scan the bus\n");
        found = 0;
    }
    // The array holds what was counted, whatever the second answer says.
    if (found > count)
        found = count;
    for (u32 i = 0; i < found; i++) {
        ZEL_DEVICE device = {};
        if (ReadDeviceRecord(locations[i], &device) != ZEL_SUCCESS)
            continue;
        if (AppendNode(locations[i], device, 1, head) == Appended::NoTemplate)
            break;
    }
    if (locations)
        ZelFreeMemory(locations);
    return *head ? ZEL_SUCCESS : DORV_ADAPTER_LIST_NOT_GENERATED;
}

_ADAPTER_NODE_LIST *DorvFindAndInitVfs(_ADAPTER_NODE *node, u32 maximum)
{
    _ADAPTER_NODE_LIST *list = nullptr;
    if (!node || DorvGenerateVirtualAdapterList(node->AdapterHandle, &list) != ZEL_SUCCESS)
        return list;
    u32 index = 0;
    for (_ADAPTER_NODE_LIST *element = list; element && index < maximum; element = element->Next, index++) {
        const DEVICE_LOCATION &location = element->Node.DeviceLocation;
        ZelMaskedDebugPrint(kListTestMask, " Found VF #%d at %d/%d.%d\n", index, location.Bus,
                            location.DeviceFunction & 0x7F, location.DeviceFunction >> 7);
        const STATUS_CODE status = DorvInitializeAdapter(kVfInitFlags, &element->Node);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kListTestMask, " Couldn't init VF adapter #%d. Failed code 0x%08x, %s", index, status,
                                _DorvLookupStatusCodeString(status, nullptr));
        }
    }
    return list;
}

void DorvFreeAdapterList(_ADAPTER_NODE_LIST **head)
{
    if (!head)
        return;
    _ADAPTER_NODE_LIST *element = *head;
    while (element) {
        _ADAPTER_NODE_LIST *next = element->Next;
        if (element->Node.AdapterHandle)
            DorvReleaseAdapter(&element->Node);
        ZelFreeMemory(element);
        element = next;
    }
    *head = nullptr;
}

_ADAPTER_NODE_LIST *DorvGetNthAdapter(_ADAPTER_NODE_LIST *list, u32 index)
{
    for (; list && index > 0; index--)
        list = list->Next;
    return list;
}

u32 DorvGetNumberOfAdaptersInList(const _ADAPTER_NODE_LIST *list)
{
    u32 count = 0;
    for (; list; list = list->Next)
        count++;
    return count;
}

_ADAPTER_NODE_LIST *DorvGetAdapterNodeFromHandle(ADAPTER_HANDLE handle, _ADAPTER_NODE_LIST *list)
{
    for (; list; list = list->Next) {
        if (list->Node.AdapterHandle == handle)
            return list;
    }
    return nullptr;
}

STATUS_CODE DorvSetUserAdapterFilter(DORV_ADAPTER_FILTER *filter, u32 count)
{
    if (filter == Global_UserAdapterFilter || count == Global_UserAdapterFilterSize)
        return ZEL_INVALID_PARAMETER;
    Global_UserAdapterFilter = filter;
    Global_UserAdapterFilterSize = count;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvFreeUserAdapterFilter(void)
{
    Global_UserAdapterFilter = nullptr;
    Global_UserAdapterFilterSize = 0;
    return ZEL_SUCCESS;
}

_ADAPTER_NODE_LIST *_DorvAddAdapterToList(const _ADAPTER_NODE *node, _ADAPTER_NODE_LIST **head)
{
    if (!node || !head)
        return nullptr;
    auto *element = static_cast<_ADAPTER_NODE_LIST *>(ZelAllocateMemory(sizeof(_ADAPTER_NODE_LIST)));
    if (!element)
        return nullptr;
    std::memcpy(&element->Node, node, sizeof(_ADAPTER_NODE));
    element->Next = nullptr;
    _ADAPTER_NODE_LIST **tail = head;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = element;
    return element;
}

namespace {

// Initialises a template from the record and appends a copy; a node whose
// header cannot be read is not added and the answer is null (a node whose
// open failed is added without a handle).
_ADAPTER_NODE_LIST *AppendInitialized(_ADAPTER_NODE *node, _ADAPTER_NODE_LIST **head, DEVICE_LOCATION location,
                                      const void *record, u8 open, u32 init_flags)
{
    if (DorvInitializeAdapterNode(location, record, open, init_flags, node) != ZEL_SUCCESS &&
        (open != 1 || !NodeWasRead(*node))) {
        ZelFreeMemory(node);
        return nullptr;
    }
    return AppendCopyOf(node, head);
}

} // namespace

// A location whose record cannot be read adds nothing: a node filled from
// it would stand as a device of IDs 0, and a device record never read is no
// device record at all (it would be taken for a header image).
_ADAPTER_NODE_LIST *DorvAddDeviceLocationToList(_ADAPTER_NODE_LIST **head, DEVICE_LOCATION location,
                                                const ZEL_DEVICE *device, u8 open, u32 init_flags)
{
    _ADAPTER_NODE *node = NewTemplate();
    if (!node)
        return nullptr;
    ZEL_DEVICE record = {};
    if (device)
        record = *device;
    else if (ZelGetDeviceInformation(location, &record) != ZEL_SUCCESS) {
        ZelFreeMemory(node);
        return nullptr;
    }
    _ADAPTER_NODE_LIST *element = AppendInitialized(node, head, location, &record, open, init_flags);
    if (!element)
        return nullptr;
    // The header again from the record; one that cannot be had leaves the
    // one the node was filled from.
    PCI_DEVICE header = {};
    if (ZelGetPciDeviceFromZelDevice(&record, &header) == ZEL_SUCCESS)
        std::memcpy(element->Node.DeviceInfo, &header, sizeof(header));
    element->Node.ZelDevice = record;
    return element;
}

_ADAPTER_NODE_LIST *DorvAddPciLocationToList(_ADAPTER_NODE_LIST **head, DEVICE_LOCATION location,
                                             const PCI_DEVICE *device, u8 open, u32 init_flags)
{
    _ADAPTER_NODE *node = NewTemplate();
    if (!node)
        return nullptr;
    u8 image[256] = {};
    if (device)
        std::memcpy(image, device, sizeof(PCI_DEVICE));
    else if (ZelGetPciDeviceInformation(location, image, sizeof(PCI_DEVICE) / 4) != ZEL_SUCCESS) {
        ZelFreeMemory(node);
        return nullptr;
    }
    _ADAPTER_NODE_LIST *element = AppendInitialized(node, head, location, image, open, init_flags);
    if (element)
        std::memcpy(element->Node.DeviceInfo, image, sizeof(image));
    return element;
}

// The node is filled from the record or header read for its location; one
// that cannot be read is the answer, and the node holds its location alone,
// for a node filled from it would stand as a device of IDs 0 (and the family
// code that reads the node's IDs would take it for another device).
STATUS_CODE DorvGenerateAdapterNode(const DEVICE_LOCATION *location, _ADAPTER_NODE *node)
{
    if (!location || !node)
        return ZEL_INVALID_PARAMETER;
    std::memset(node, 0, sizeof(*node));
    auto *device = static_cast<ZEL_DEVICE *>(ZelAllocateMemory(sizeof(ZEL_DEVICE)));
    auto *image = static_cast<u8 *>(ZelAllocateMemory(256));
    STATUS_CODE status = ZEL_INVALID_PARAMETER;
    if (device && image) {
        const void *record = nullptr;
        if (ZelIsDeviceLocationAZelDeviceLocation(location)) {
            status = ZelGetDeviceInformation(*location, device);
            record = device;
        } else {
            status = ZelGetPciDeviceInformation(*location, image, sizeof(PCI_DEVICE) / 4);
            record = image;
        }
        if (status == ZEL_SUCCESS)
            status = DorvInitializeAdapterNode(*location, record, 0, 0, node);
        else if (HasLocation(*location))
            node->DeviceLocation = *location;
    }
    if (device)
        ZelFreeMemory(device);
    if (image)
        ZelFreeMemory(image);
    return status;
}

STATUS_CODE DorvInitializeAdapterNode(DEVICE_LOCATION location, const void *device, u8 open, u32 init_flags,
                                      _ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    node->ZelInitFlags = init_flags;
    if (HasLocation(location))
        node->DeviceLocation = location;
    bool zel_device = false;
    if (device && ZelIsDeviceAZelDevice(device)) {
        std::memcpy(&node->ZelDevice, device, sizeof(ZEL_DEVICE));
        PCI_DEVICE header = {};
        const STATUS_CODE read = ZelGetPciDeviceFromZelDevice(&node->ZelDevice, &header);
        std::memset(node->DeviceInfo, 0, sizeof(node->DeviceInfo));
        // A header that was not read would stand in the node as a device
        // of IDs 0: the node holds none and is neither finished nor opened.
        if (read != ZEL_SUCCESS)
            return read;
        std::memcpy(node->DeviceInfo, &header, sizeof(header));
        zel_device = true;
    } else if (device) {
        std::memcpy(node->DeviceInfo, device, sizeof(node->DeviceInfo));
    } else {
        zel_device = node->DeviceLocation.Tag == ZEL_LOCATION_TAG;
    }
    if (open != 1)
        return ZEL_SUCCESS;

    ZelMaskedDebugPrint(kInitMask, "DORV Initializing adapter\n");
    const HeldAdapter held = DescribeHeldAdapter(*node);
    if (node->AdapterHandle) {
        ZelMaskedDebugPrint(kInitMask, "Adapter needs to be released first\n");
        _DorvFreeInterruptResources(node);
        ZelReleaseAdapter(node->AdapterHandle);
        node->AdapterHandle = nullptr;
    }
    void *record = zel_device ? static_cast<void *>(&node->ZelDevice) : static_cast<void *>(node->DeviceInfo);
    STATUS_CODE status = ZelInitializeAdapter(node->DeviceLocation, record, &node->AdapterHandle, init_flags);
    ZelMaskedDebugPrint(kInitMask, "ZelInitializeAdapter returns %x\n", status);
    if (status != ZEL_SUCCESS) {
        node->AdapterHandle = nullptr;
        return status;
    }
    ZelSetAdapterAppContext(node->AdapterHandle, node);
    DropBlocksOfAnotherAdapter(node, held);
    // A device no family claims stays open with an empty table.
    _DorvInitFuncPointers(node->DeviceLocation, node);
    if (node->TestTable.AllocateHwStats)
        node->TestTable.AllocateHwStats(node);
    else
        AllocateFamilyStatistics(node);
    if (init_flags & (DORV_INIT_TXRX | DORV_INIT_EEPROM)) {
        ZelMaskedDebugPrint(kInitMask, "Reading MAC address\n");
        dorv::slot_calls::ReadAdapterMacAddress(node->AdapterHandle, node->PermanentNetAddress);
    }
    DorvUnregisterTxRxCallback(node);
    std::memset(&node->CorruptedPacket, 0, sizeof(node->CorruptedPacket));
    if (init_flags & DORV_INIT_TXRX) {
        _DorvShuffleRandomTable(node, 1);
        STATUS_CODE prepared = _DorvInitializePacketInfo(node);
        if (node->RxQueueTable)
            ZelFreeMemory(node->RxQueueTable);
        const u32 queues = ZelGetRxQueueCount(node->AdapterHandle);
        node->RxQueueTable = queues ? ZelAllocateMemory(queues * kListRxQueueEntryBytes) : nullptr;
        if (prepared == ZEL_SUCCESS && queues && !node->RxQueueTable)
            prepared = ZEL_NOT_ENOUGH_SPACE;
        // Without its packet record or queue table a node would open and then
        // build no frame: the opening fails as a refused open does, with the
        // node filled and no handle left.
        if (prepared != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInitMask, "Packet tables could not be allocated\n");
            CloseNodeAdapter(node);
            return prepared;
        }
    }
    std::memset(&node->CachedLinkState, 0, sizeof(node->CachedLinkState));
    // The family's own set-up of the node ends the opening and gives its result.
    const DorvAdapterSpecificInitSlot specific = node->TestTable.AdapterSpecificInit;
    return specific ? specific(node, init_flags) : ZEL_SUCCESS;
}

STATUS_CODE DorvInitializeAdapter(u32 init_flags, _ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return DorvInitializeAdapterNode(node->DeviceLocation, nullptr, 1, init_flags, node);
}

STATUS_CODE DorvReleaseAdapter(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CloseNodeAdapter(node);
    _DorvFreeRegisterScriptStructure(node);
    return status == ZEL_SUCCESS ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

STATUS_CODE DorvClearTxRxList(void)
{
    std::memset(Global_AdapterTxrxList, 0, sizeof(Global_AdapterTxrxList));
    Global_TxRxAdapterCount = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE DorvAddAdapterToTxRxList(_ADAPTER_NODE *node, const u8 *mac_address, u32 mode)
{
    if (!node || !mac_address)
        return ZEL_INVALID_PARAMETER;
    if (Global_TxRxAdapterCount >= DORV_TXRX_LIST_SIZE)
        return DORV_TXRX_LIST_FULL;
    DORV_TXRX_LIST_ENTRY &entry = Global_AdapterTxrxList[Global_TxRxAdapterCount++];
    entry.Node = node;
    std::memcpy(entry.MacAddress, mac_address, sizeof(entry.MacAddress));
    entry.Mode = mode;
    entry.NoLink = 0;
    return ZEL_SUCCESS;
}

DORV_TXRX_LIST_ENTRY *DorvGetAdapterMultiTxrxList(void)
{
    return Global_AdapterTxrxList;
}

u32 DorvGetAdapterMultiTxrxListSize(void)
{
    return Global_TxRxAdapterCount;
}
