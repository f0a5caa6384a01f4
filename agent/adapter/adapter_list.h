// AdapterList: the device list (the network functions found at start-up,
// numbered by slot from 1) and the list of open adapters with the active one.
#ifndef AGENT_ADAPTER_ADAPTER_LIST_H
#define AGENT_ADAPTER_ADAPTER_LIST_H

#include <list>
#include <string>
#include <vector>

#include "adapter.h"
#include "dorv.h"

// One node of the open-adapter list.
struct ActiveAdapterNode {
    ActiveAdapterNode *next;
    CAdapter *adapter;  // owned through the list
    u32 slot;
};

class AdapterList {
public:
    // One port of a switch device. Its slot numbers follow the device records:
    // the first switch's ports take deviceCount to deviceCount + 71, the next
    // switch's the 72 after them.
    struct SwitchPortRecord {
        u16 switchIndex = 0;  // the switch device's record
        u16 slot = 0;
        u16 port = 0;  // 1 to 72
        u16 unused[2] = {};
        u16 portCount = 0;
        std::string description;
        std::string texts[3];
        u32 deviceId = 0;
        u8 revisionId = 0;
        u16 bus = 0, device = 0, function = 0;
        std::string fifth;
    };

    // The device information PrintDeviceInfo fills.
    struct CustomAdapterInfo {
        u32 slot = 0;
        std::string brandingString, codename, adapterCodename;
        u16 vendorId = 0;
        u32 deviceId = 0;
        u8 revisionId = 0;
        u16 subsystemId = 0, subsystemVendorId = 0, bus = 0, device = 0, function = 0;
        std::string initialized, initType, pciClass, pciSubclass, connectionClass;
        u32 eTrackId = 0, mediaType = 0;
        std::string phyType;
        u32 phyId = 0;
    };

    AdapterList();
    ~AdapterList();
    AdapterList(const AdapterList &) = delete;
    AdapterList &operator=(const AdapterList &) = delete;

    void ListAdapters();
    u32 ShowNetworkPCI();
    const char *GetPCIDescription(u8 baseClass, u8 subClass);
    ZEL_DEVICE *GetDevice(u32 slot);
    std::string SearchSiliconCodeName(u32 slot);
    std::string SearchAdapterLOMCodeName(u32 slot);
    std::string SearchAdapterCodeName(u32 slot);
    u32 AddAdapter(CAdapter *adapter);
    ActiveAdapterNode *FindAdapter(u32 slot);
    u32 RemoveAdapter(u32 slot);
    u32 SetActiveAdapter(u32 slot);
    bool IsPCIAdapter(u32 slot);
    bool IsJTAGAdapter(u32 slot);
    bool IsSwitch(u32 slot);
    bool IsSwitchPort(u32 slot);
    void PrintDeviceInfo(u32 slot, const std::string &mode, const std::string &ignored, const std::list<std::string> &items);
    void PrintInfoList(u32 slot, const std::string &mode, const std::list<std::string> &items);
    u32 CountFunctionsOnBus(u32 bus);
    u32 ShowSwitchPort();
    u32 ShowAllPCI();
    // The boards on USB-JTAG cables (adapter_list_jtag.cpp): the start-up
    // listing and DEVLIST's, both numbering the chain devices' slots after
    // the PCI slots, and the add of a JTAG slot.
    void ShowJTAGDevices();
    void ShowNetworkJTAG();
    u32 AddJTAGAdapter(u32 slot);
    // Removes and deletes every open adapter (shut-down).
    void RemoveAll();

    ActiveAdapterNode *openList = nullptr;
    std::vector<ZEL_DEVICE> devices;  // index = slot; record 0 names no device
    _ADAPTER_NODE_LIST *adapterNodeList = nullptr;
    u32 deviceCount = 0;
    char description[256] = {};
    u32 openCount = 0;
    ActiveAdapterNode *activeNode = nullptr;
    u32 pciCount = 0;
    u32 jtagCount = 0;
    u32 switchCount = 0;
    u32 switchPortCount = 0;
    std::vector<u32> pciSlots;
    std::vector<u32> jtagSlots;
    std::vector<u32> switchSlots;
    std::vector<SwitchPortRecord> switchPorts;
    CustomAdapterInfo info;
    char message[150] = {};

private:
    // The device list is the raw PCI scan (a switch device was found).
    bool RawScan() const { return switchCount != 0; }
    bool IsSwitchRecord(u32 index) const;
    // Fills switchSlots and the port records from the device records.
    void NumberSwitchPorts();
    const SwitchPortRecord *FindSwitchPort(u32 slot) const;
    // The slots INFOLIST walks, in listing order: network functions, each
    // switch device followed by its ports.
    std::vector<u32> ListedSlots() const;
    void SendDeviceLine(u32 slot, const ZEL_DEVICE &device);
    // LIST's lines of the chain devices; rebuilds the JTAG slot list.
    void ListJTAGDevices();
    bool jtagListed_ = false; // the start-up listing of the boards was printed
};

// The agent's one device list, created at start-up.
extern AdapterList *adapterList;

#endif
