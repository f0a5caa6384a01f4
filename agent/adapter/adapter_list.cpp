// The device list built at start-up, its printed views and the list of open
// adapters with the active adapter.
#include "adapter_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device_roles.h"
#include "io_controller.h"
#include "jtag_cables.h"
#include "zel_branding.h"
#include "zel_os.h"
#include "zel_pci.h"
#include "zkt_adapter.h"

AdapterList *adapterList = nullptr;

namespace {

constexpr u32 kSwitchPorts = 72;
constexpr const char *kSwitchPortName = "Corvane HN3500 (Vesk) Switch Port";

void SendListText(const char *text, u32 priority = PRI_SILENT)
{
    vexasend(text, priority);
}

bool IsEmptyName(const std::string &name)
{
    return name == "Empty" || name.empty();
}

bool Contains(const std::vector<u32> &slots, u32 slot)
{
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

} // namespace

AdapterList::AdapterList()
{
#ifndef _WIN32
    // The Windows start-up scans the cables and lists their boards itself;
    // elsewhere the device list does it when it is built.
    InitJTAGDevicesOnce();
#endif
    // The raw scan: only to find the switch devices.
    std::vector<ZEL_DEVICE> scanned;
    const u32 count = ZelGetDeviceCount();
    if (count > 0) {
        auto *locations = static_cast<DEVICE_LOCATION *>(ZelAllocateMemory(count * sizeof(DEVICE_LOCATION)));
        u32 found = count;
        if (locations && ZelScanForDevices(locations, &found) == ZEL_SUCCESS) {
            found = std::min(found, count);
            for (u32 i = 0; i < found; i++) {
                ZEL_DEVICE device = {};
                if (ZelGetDeviceInformation(locations[i], &device) != ZEL_SUCCESS) {
                    SendListText("Failed to enumerate device list.\r\n");
                    continue;
                }
                if (IsDeviceRole(device.DeviceId, DeviceRole::SwitchChip))
                    switchCount++;
                scanned.push_back(device);
            }
        }
        if (locations)
            ZelFreeMemory(locations);
    }

    if (switchCount == 0) {
        if (DorvGenerateAdapterList(DORV_CLASS_NETWORK, 0, &adapterNodeList) != ZEL_SUCCESS)
            SendListText("Failed to generate adapter list.\r\n");
        const u32 n = DorvGetNumberOfAdaptersInList(adapterNodeList);
        deviceCount = n;
        pciCount = n;
        devices.assign(n + 1, ZEL_DEVICE{});
        for (u32 k = 0; k < n; k++)
            devices[k + 1] = DorvGetNthAdapter(adapterNodeList, k)->Node.ZelDevice;
    } else {
        // With a switch the device list is the raw scan, numbered from 0.
        devices = scanned;
        deviceCount = static_cast<u32>(scanned.size());
        for (u32 i = 0; i < deviceCount; i++) {
            if (devices[i].BaseClass == 2)
                pciCount++;
        }
        switchPortCount = kSwitchPorts * switchCount;
        NumberSwitchPorts();
    }
    // ListAdapters records the same numbers again when it prints the list.
    if (!RawScan()) {
        pciSlots.resize(pciCount);
        for (u32 j = 1; j <= pciCount; j++)
            pciSlots[j - 1] = j;
    } else {
        for (u32 i = 0; i < deviceCount; i++) {
            if (devices[i].BaseClass == 2 && !IsSwitchRecord(i))
                pciSlots.push_back(i);
        }
    }
}

bool AdapterList::IsSwitchRecord(u32 index) const
{
    return RawScan() && index < devices.size() && IsDeviceRole(devices[index].DeviceId, DeviceRole::SwitchChip);
}

void AdapterList::NumberSwitchPorts()
{
    switchSlots.clear();
    switchPorts.clear();
    u32 first = deviceCount;
    for (u32 i = 0; i < deviceCount; i++) {
        if (!IsSwitchRecord(i))
            continue;
        switchSlots.push_back(i);
        const ZEL_DEVICE &sw = devices[i];
        for (u32 port = 1; port <= kSwitchPorts; port++) {
            SwitchPortRecord record;
            record.switchIndex = static_cast<u16>(i);
            record.slot = static_cast<u16>(first + port - 1);
            record.port = static_cast<u16>(port);
            record.portCount = static_cast<u16>(kSwitchPorts);
            record.description = kSwitchPortName;
            record.texts[0] = "Vesk";
            record.texts[1] = SearchSiliconCodeName(i);
            record.texts[2] = SearchAdapterCodeName(i);
            record.deviceId = sw.DeviceId;
            record.revisionId = sw.RevisionId;
            record.bus = sw.Location.Bus;
            record.device = ZEL_LOCATION_DEVICE(sw.Location);
            record.function = ZEL_LOCATION_FUNCTION(sw.Location);
            switchPorts.push_back(record);
        }
        first += kSwitchPorts;
    }
}

const AdapterList::SwitchPortRecord *AdapterList::FindSwitchPort(u32 slot) const
{
    for (const SwitchPortRecord &record : switchPorts) {
        if (record.slot == slot)
            return &record;
    }
    return nullptr;
}

std::vector<u32> AdapterList::ListedSlots() const
{
    if (!RawScan())
        return pciSlots;
    std::vector<u32> slots;
    for (u32 i = 0; i < deviceCount; i++) {
        if (IsSwitchRecord(i)) {
            slots.push_back(i);
            for (const SwitchPortRecord &record : switchPorts) {
                if (record.switchIndex == i)
                    slots.push_back(record.slot);
            }
        } else if (devices[i].BaseClass == 2) {
            slots.push_back(i);
        }
    }
    return slots;
}

AdapterList::~AdapterList()
{
    DorvFreeAdapterList(&adapterNodeList);
}

void AdapterList::RemoveAll()
{
    while (openList) {
        ActiveAdapterNode *node = openList;
        openList = node->next;
        // A running transmit worker is stopped and joined before the adapter
        // goes, as DEL does: a family's destructor runs before the common
        // adapter's, which would join it, and takes down what the worker
        // still uses (the 40-gigabit admin queue).
        node->adapter->KillTxThread();
        node->adapter->txThreadRunning = false;
        delete node->adapter;
        ZelFreeMemory(node);
    }
    openCount = 0;
    activeNode = nullptr;
}

ZEL_DEVICE *AdapterList::GetDevice(u32 slot)
{
    return slot < devices.size() ? &devices[slot] : nullptr;
}

std::string AdapterList::SearchSiliconCodeName(u32 slot)
{
    const ZEL_DEVICE *device = GetDevice(slot);
    u32 count = 0;
    const BrandingRow *rows = BrandingRows(&count);
    for (u32 i = 0; device && i < count; i++) {
        if (rows[i].deviceId == device->DeviceId)
            return rows[i].siliconCodename;
    }
    return "NOTFOUND";
}

std::string AdapterList::SearchAdapterLOMCodeName(u32 slot)
{
    const ZEL_DEVICE *device = GetDevice(slot);
    u32 count = 0;
    const BrandingRow *rows = BrandingRows(&count);
    for (u32 i = 0; device && i < count; i++) {
        if (rows[i].deviceId == device->DeviceId)
            return rows[i].adapterCodename;
    }
    return "NOTFOUND";
}

std::string AdapterList::SearchAdapterCodeName(u32 slot)
{
    const ZEL_DEVICE *device = GetDevice(slot);
    u32 count = 0;
    const BrandingRow *rows = BrandingRows(&count);
    for (u32 i = 0; device && i < count; i++) {
        const BrandingRow &row = rows[i];
        if (row.deviceId == device->DeviceId && row.vendorId == device->VendorId &&
            row.subsystemVendorId == device->SubsystemVendorId && row.subsystemId == device->SubsystemId)
            return IsEmptyName(row.adapterCodename) ? "N/A" : row.adapterCodename;
    }
    return "N/A";
}

void AdapterList::SendDeviceLine(u32 slot, const ZEL_DEVICE &device)
{
    std::string marketing = "Unknown Adapter";
    std::string silicon = "Unknown Adapter";
    std::string adapter = "Unknown Adapter";
    if (ZelIsSupportedDeviceLocation(&device.Location)) {
        char name[49] = {};
        u32 size = sizeof(name);
        ZelGetDeviceBrandingString(&device.Location, name, &size);
        name[sizeof(name) - 1] = '\0';
        marketing = name;
        silicon = SearchSiliconCodeName(slot);
        adapter = SearchAdapterLOMCodeName(slot);
    }
    std::string shown = silicon;
    if (silicon == "NOTFOUND")
        shown = marketing;
    else if (silicon == "Empty" && !IsEmptyName(adapter))
        shown = adapter;
    char line[256];
    std::snprintf(line, sizeof(line), "%d - %s DevID:%04X RevID:%X\r\n", slot, shown.c_str(), device.DeviceId,
                  device.RevisionId);
    SendListText(line);
}

void AdapterList::ListAdapters()
{
    jtagCount = 0;
    SendListText("********** Device List ************************\r\n", PRI_VERBOSE);
    char line[256];
    if (!RawScan()) {
        pciSlots.assign(pciCount, 0);
        for (u32 j = 1; j <= pciCount; j++) {
            // A slot without a record is left out; the slots after it are listed.
            const ZEL_DEVICE *device = GetDevice(j);
            if (!device)
                continue;
            pciSlots[j - 1] = j;
            SendDeviceLine(j, *device);
        }
    } else {
        // The raw scan in its order: each switch device with its ports.
        NumberSwitchPorts();
        pciSlots.clear();
        for (u32 i = 0; i < deviceCount; i++) {
            const ZEL_DEVICE &device = devices[i];
            if (IsSwitchRecord(i)) {
                std::snprintf(line, sizeof(line), "%d - Corvane HN3500 (Vesk) Switch DevID:%04X RevID:%X\r\n", i,
                              device.DeviceId, device.RevisionId);
                SendListText(line);
                for (const SwitchPortRecord &port : switchPorts) {
                    if (port.switchIndex != i)
                        continue;
                    std::snprintf(line, sizeof(line), "%d - P(%d) %s DevID:%04X RevID:%X\r\n", port.slot, port.port,
                                  kSwitchPortName, port.deviceId, port.revisionId);
                    SendListText(line);
                }
            } else if (device.BaseClass == 2) {
                pciSlots.push_back(i);
                SendDeviceLine(i, device);
            }
        }
    }
    ListJTAGDevices();
    SendListText("***********************************************\r\n", PRI_VERBOSE);
}

u32 AdapterList::ShowNetworkPCI()
{
#ifndef _WIN32
    // The start-up's first listing: the boards on the cables come first, as
    // the Windows start-up lists them once its channels are up.
    if (!jtagListed_) {
        jtagListed_ = true;
        ShowJTAGDevices();
    }
#endif
    auto pieces = [](u32 deviceId, u32 slot, u32 bus, u32 dev, u32 function, const char *description,
                     const char *end) {
        char piece[80];
        std::snprintf(piece, sizeof(piece), "Device Id: %04X  ", deviceId);
        SendListText(piece);
        std::snprintf(piece, sizeof(piece), "Slot %d ", slot);
        SendListText(piece);
        std::snprintf(piece, sizeof(piece), "Bus:Dev.Func %3d:%02d.%01d ", bus, dev, function);
        SendListText(piece);
        std::snprintf(piece, sizeof(piece), "%s%s", description, end);
        SendListText(piece);
    };
    const u32 first = RawScan() ? 0 : 1;
    const u32 last = RawScan() ? deviceCount : pciCount + 1;
    for (u32 j = first; j < last; j++) {
        const ZEL_DEVICE *device = GetDevice(j);
        if (!device || (device->BaseClass != 2 && !IsSwitchRecord(j)))
            continue;
        pieces(device->DeviceId, j, device->Location.Bus, ZEL_LOCATION_DEVICE(device->Location),
               ZEL_LOCATION_FUNCTION(device->Location),
               GetPCIDescription(static_cast<u8>(device->BaseClass), device->SubClass), "\r\n");
        if (!IsSwitchRecord(j))
            continue;
        for (const SwitchPortRecord &port : switchPorts) {
            if (port.switchIndex == j)
                pieces(port.deviceId, port.slot, port.bus, port.device, port.function, port.description.c_str(),
                       " \r\n");
        }
    }
    return 0;
}

const char *AdapterList::GetPCIDescription(u8 baseClass, u8 subClass)
{
    struct SubText {
        u8 code;
        const char *text;
    };
    struct ClassText {
        const char *text;
        std::vector<SubText> subs;
    };
    static const ClassText kClasses[] = {
        {"Legacy Device: ", {{0, "Non-VGA"}, {1, "VGA"}}},
        {"Mass Storage Controller: ", {{0, "SCSI"}, {1, "IDE"}, {2, "Floppy"}, {3, "IPI"}, {4, "RAID"}, {0x80, "Unknown"}}},
        {"Network Controller: ",
         {{0, "Ethernet"}, {1, "Token Ring"}, {2, "FDDI"}, {3, "ATM"}, {4, "ISDN"}, {0x80, "Unknown"}}},
        {"Display Adapter: ", {{0, "VGA"}, {1, "XGA"}, {2, "3D"}, {0x80, "Unknown"}}},
        {"Multimedia Device: ", {{0, "Video"}, {1, "Audio"}, {2, "Telephony"}, {0x80, "Unknown"}}},
        {"Memory Controller: ", {{0, "RAM"}, {1, "Flash"}, {0x80, "Unknown"}}},
        {"Bridge Device: ",
         {{0, "Host-PCI"}, {1, "PCI/ISA"}, {2, "PCI/EISA"}, {3, "PCI/Microchannel"}, {4, "PCI/PCI"}, {5, "PCI/PCMCIA"},
          {6, "PCI/NuBus"}, {7, "PCI/CardBus"}, {8, "RACEway"}, {0x80, "Unknown"}}},
        {"Simple Communication: ",
         {{0, "Serial Port Controller"}, {1, "Parallel Port Controller"}, {2, "Multi-serial Port"}, {3, "Modem"},
          {0x80, "Unknown"}}},
        {"System: ",
         {{0, "Programmable Interrupt Controller"}, {1, "DMA Controller"}, {2, "System Timer"}, {3, "RTC Controller"},
          {4, "PCI Hot-Plug Controller"}, {0x80, "Unknown"}}},
        {"Input: ",
         {{0, "Keyboard Controller"}, {1, "Digitizer (PEN)"}, {2, "Mouse"}, {3, "Scanner"}, {4, "Gameport"},
          {0x80, "Unknown"}}},
        {"Docking Station ", {}},
        {"Processor: ",
         {{0, "386"}, {1, "486"}, {2, "Pentium Class"}, {0x10, "Alpha"}, {0x20, "PowerPC"}, {0x30, "MIPS"},
          {0x40, "Coprocessor"}, {0x80, "Unknown"}}},
        {"Serial Bus: ",
         {{0, "1394 Firewire"}, {1, "ACCESSbus"}, {2, "SSA"}, {3, "USB"}, {4, "Fibre Channel"}, {5, "SMBus"},
          {0x80, "Unknown"}}},
        {"Wireless: ", {{0, "iRDA Controller"}, {1, "IR Controller"}, {0x10, "RF Controller"}, {0x80, "Unknown"}}},
        {"Intelligent I/O Controller", {}},
        {"Satellite Controller: ", {{1, "TV"}, {2, "Audio"}, {3, "Voice"}, {4, "Data"}, {0x80, "Unknown"}}},
        {"Encryption/Decription Device: ", {{0, "Network"}, {0x10, "Entertainment"}, {0x80, "Unknown"}}},
        {"DPIO Module", {}},
    };
    std::memset(description, 0, sizeof(description));
    if (baseClass >= std::size(kClasses)) {
        std::snprintf(description, sizeof(description), "Unknown Device");
        return description;
    }
    const ClassText &entry = kClasses[baseClass];
    std::string text = entry.text;
    for (const SubText &sub : entry.subs) {
        if (sub.code == subClass) {
            text += sub.text;
            break;
        }
    }
    std::snprintf(description, sizeof(description), "%s", text.c_str());
    return description;
}

u32 AdapterList::AddAdapter(CAdapter *adapter)
{
    const u32 slot = adapter->slotNumber;
    adapter->isJtag = Contains(jtagSlots, slot);
    adapter->isSwitch = Contains(switchSlots, slot);
    adapter->isSwitchPort = FindSwitchPort(slot) != nullptr;
    auto *node = static_cast<ActiveAdapterNode *>(ZelAllocateMemory(sizeof(ActiveAdapterNode)));
    if (!node) {
        // Without a node the list cannot own the adapter: it is not added.
        SendListText("Error: Not enough memory to add the adapter.\r\n");
        delete adapter;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    node->adapter = adapter;
    node->slot = slot;
    node->next = openList;
    openList = node;
    std::snprintf(message, sizeof(message), "Adapter Slot: %d Added To Active List\r\n", slot);
    SendListText(message);
    std::snprintf(message, sizeof(message), "Adapter Description: %s \r\n", adapter->brandingString);
    SendListText(message);
    openCount++;
    activeNode = node;
    return 0;
}

ActiveAdapterNode *AdapterList::FindAdapter(u32 slot)
{
    for (ActiveAdapterNode *node = openList; node; node = node->next) {
        if (node->slot == slot)
            return node;
    }
    return nullptr;
}

u32 AdapterList::RemoveAdapter(u32 slot)
{
    if (openCount == 0 || !openList) {
        SendListText("Error: No valid adapter in the list! Please use ADD for adding adapter.\r\n");
        return 0;
    }
    ActiveAdapterNode **link = &openList;
    while (*link && (*link)->slot != slot)
        link = &(*link)->next;
    if (!*link) {
        SendListText("Node not found in the list\r\n");
        return 0;
    }
    ActiveAdapterNode *node = *link;
    const bool only = openList == node && !node->next;
    const bool head = openList == node;
    *link = node->next;
    if (only) {
        delete node->adapter;
        ZelFreeMemory(node);
        activeNode = nullptr;
        std::snprintf(message, sizeof(message), "Adapter Slot: %d Removed from list\r\n", slot);
        SendListText(message);
        SendListText("Current Adapter is now NULL\r\n");
    } else {
        if (head)
            SendListText("Head Node is deleted from the list\r\n");
        delete node->adapter;
        ZelFreeMemory(node);
        activeNode = openList;
        std::snprintf(message, sizeof(message), "Current Adapter is now %d\r\n", openList->slot);
        SendListText(message);
    }
    openCount--;
    return 0;
}

u32 AdapterList::SetActiveAdapter(u32 slot)
{
    if (ActiveAdapterNode *node = FindAdapter(slot))
        activeNode = node;
    return 0;
}

bool AdapterList::IsPCIAdapter(u32 slot)
{
    return slot != 0 && Contains(pciSlots, slot);
}

bool AdapterList::IsJTAGAdapter(u32 slot)
{
    return Contains(jtagSlots, slot);
}

bool AdapterList::IsSwitch(u32 slot)
{
    return Contains(switchSlots, slot);
}

bool AdapterList::IsSwitchPort(u32 slot)
{
    return FindSwitchPort(slot) != nullptr;
}

void AdapterList::PrintInfoList(u32 slot, const std::string &mode, const std::list<std::string> &items)
{
    if (mode == "DETAIL" || (mode == "ITEMIZE" && slot != 0)) {
        PrintDeviceInfo(slot, mode, "", items);
    } else if (mode == "DEFAULT" || mode == "ALL" || mode == "ITEMIZE") {
        for (u32 each : ListedSlots())
            PrintDeviceInfo(each, mode, "", items);
    }
}

void AdapterList::PrintDeviceInfo(u32 slot, const std::string &mode, const std::string &,
                                  const std::list<std::string> &items)
{
    info = CustomAdapterInfo{};
    // A switch port is described by its switch device.
    const SwitchPortRecord *port = FindSwitchPort(slot);
    const u32 record = port ? port->switchIndex : slot;
    const ZEL_DEVICE *device = GetDevice(record);
    ZEL_DEVICE empty = {};
    if (!device)
        device = &empty;
    PCI_DEVICE header = {};
    ZelGetPciDeviceFromZelDevice(device, &header);
    char name[80] = {};
    u32 size = sizeof(name);
    ZelGetDeviceBrandingString(&device->Location, name, &size);
    name[sizeof(name) - 1] = '\0';
    if (port)
        std::snprintf(name, sizeof(name), "Vesk");
    info.slot = slot;
    info.connectionClass = IsPCIAdapter(slot)      ? "ZKTAdapter"
                           : IsJTAGAdapter(slot)   ? "USB-JTAG"
                           : IsSwitch(slot)        ? "SWITCH"
                           : IsSwitchPort(slot)    ? "SWITCH-PORT"
                                                   : "Unknown";
    ActiveAdapterNode *open = FindAdapter(slot);
    info.initialized = open ? "True" : "False";
    info.initType = open ? open->adapter->initTypeName : "NONE";
    info.brandingString = name;
    info.codename = SearchSiliconCodeName(record);
    if (info.codename == "NOTFOUND") {
        info.codename = name;
    } else if (info.codename == "Empty") {
        const std::string adapter = SearchAdapterLOMCodeName(record);
        if (!IsEmptyName(adapter))
            info.codename = adapter;
    }
    info.adapterCodename = SearchAdapterCodeName(record);
    info.vendorId = header.VendorId;
    info.deviceId = header.DeviceId;
    info.revisionId = header.RevisionId;
    info.subsystemVendorId = header.SubsystemVendorId;
    info.subsystemId = header.SubsystemId;
    info.bus = device->Location.Bus;
    info.device = ZEL_LOCATION_DEVICE(device->Location);
    info.function = ZEL_LOCATION_FUNCTION(device->Location);
    const std::string text = GetPCIDescription(header.BaseClass, header.SubClass);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        info.pciSubclass = text;
    } else {
        info.pciClass = text.substr(0, colon);
        info.pciSubclass = colon + 2 <= text.size() ? text.substr(colon + 2) : "";
    }
    info.eTrackId = open ? open->adapter->eTrackId : 0;
    info.mediaType = open ? open->adapter->mediaType : 0xFFFF;
    info.phyId = open ? open->adapter->phyId : 0;

    auto line = [](const char *format, auto value) {
        char buffer[80];
        std::snprintf(buffer, sizeof(buffer), format, value);
        SendListText(buffer);
    };
    const char *deviceFormat = info.connectionClass == "USB-JTAG" ? "DEVICE_ID: 0x%08X\r\n" : "DEVICE_ID: 0x%04X\r\n";
    auto item = [&](const std::string &name) {
        if (name == "BRANDING_STRING") line("BRANDING_STRING: %s\r\n", info.brandingString.c_str());
        else if (name == "CODENAME") line("CODENAME: %s\r\n", info.codename.c_str());
        else if (name == "ADAPTER_CODENAME") line("ADAPTER_CODENAME: %s\r\n", info.adapterCodename.c_str());
        else if (name == "VENDOR_ID") line("VENDOR_ID: 0x%04X\r\n", info.vendorId);
        else if (name == "DEVICE_ID") line(deviceFormat, info.deviceId);
        else if (name == "REVISION_ID") line("REVISION_ID: 0x%04X\r\n", info.revisionId);
        else if (name == "SUBSYSTEM_ID") line("SUBSYSTEM_ID: 0x%04X\r\n", info.subsystemId);
        else if (name == "SUBSYSTEM_VENDOR_ID") line("SUBSYSTEM_VENDOR_ID: 0x%04X\r\n", info.subsystemVendorId);
        else if (name == "BUS") line("BUS: %d\r\n", info.bus);
        else if (name == "DEVICE") line("DEVICE: %d\r\n", info.device);
        else if (name == "FUNCTION") line("FUNCTION: %d\r\n", info.function);
        else if (name == "INITIALIZED") line("INITIALIZED: %s\r\n", info.initialized.c_str());
        else if (name == "INIT_TYPE") line("INIT_TYPE: %s\r\n", info.initType.c_str());
        else if (name == "PCI_CLASS") line("PCI_CLASS: %s\r\n", info.pciClass.c_str());
        else if (name == "PCI_SUBCLASS") line("PCI_SUBCLASS: %s\r\n", info.pciSubclass.c_str());
        else if (name == "CONNECTION_CLASS") line("CONNECTION_CLASS: %s\r\n", info.connectionClass.c_str());
    };
    static const char *const kAllItems[] = {"BRANDING_STRING", "CODENAME", "ADAPTER_CODENAME", "VENDOR_ID",
                                            "DEVICE_ID", "REVISION_ID", "SUBSYSTEM_ID", "SUBSYSTEM_VENDOR_ID",
                                            "BUS", "DEVICE", "FUNCTION", "INITIALIZED", "INIT_TYPE", "PCI_CLASS",
                                            "PCI_SUBCLASS", "CONNECTION_CLASS"};
    if (mode == "DEFAULT") {
        line("SLOT: %d\r\n", slot);
        item("CODENAME");
        item("DEVICE_ID");
    } else if (mode == "ITEMIZE") {
        line("SLOT: %d\r\n", slot);
        for (const std::string &name : items)
            item(name);
    } else if (mode == "DETAIL" || mode == "ALL") {
        line("SLOT: %d\r\n", slot);
        for (const char *name : kAllItems)
            item(name);
        line("ETRACK_ID: 0x%04X\r\n", info.eTrackId);
        line("MEDIA_TYPE: 0x%04X\r\n", info.mediaType);
        line("PHY_TYPE: %s\r\n", info.phyType.c_str());
        line("PHY_ID: 0x%04X\r\n", info.phyId);
    }
}

u32 AdapterList::CountFunctionsOnBus(u32 bus)
{
    u32 count = 0;
    for (u32 slot = 0; slot <= pciCount && slot < devices.size(); slot++)
        count += devices[slot].Location.Bus == bus ? 1 : 0;
    return count;
}

u32 AdapterList::ShowSwitchPort()
{
    SendListText("ShowSwitch Port Corvane HN3500 (Vesk) Switch\r\n");
    return 0;
}

u32 AdapterList::ShowAllPCI()
{
    return 0;
}
