// Configuration space of the upstream bridge (the port above the adapter)
// and of named capabilities of the adapter or that bridge, addressed in
// dwords. Capability lists are walked with bounds, so a list that loops or
// runs off its space ends like a list without the capability.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter.h"
#include "json_writer.h"
#include "pci_capability_walk.h"
#include "zel_pciexp.h"

namespace {

constexpr u32 kNoBridge = 1;
constexpr u32 kCapabilitiesPointerDword = 13;
constexpr u32 kExtendedStartDword = 64;

// Outcome of a capability search.
struct CapabilitySearch {
    STATUS_CODE status = ZEL_SUCCESS;  // a failing read, or 1 for no extended capability space
    bool found = false;
    u32 index = 0;  // the capability's dword index when found
};

// A capability's dword index plus an offset. A sum past 32 bits stays past
// the configuration space, where the access layer refuses it, instead of
// wrapping round to a dword near the start (a header register).
u32 DwordAfter(u32 base, u32 offset)
{
    const u64 index = static_cast<u64>(base) + offset;
    return index > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(index);
}

bool IsNoDevice(const DEVICE_LOCATION &location)
{
    return location.Bus == 0 && location.DeviceFunction == 0;
}

// The upstream bridge: 0 with the location, 1 when there is none, or the
// failing status of the search.
STATUS_CODE FindBridge(const DEVICE_LOCATION &adapter, DEVICE_LOCATION *bridge)
{
    std::memset(bridge, 0, sizeof(*bridge));
    const STATUS_CODE status = ZelGetPciExpParentBridge(&adapter, bridge);
    if (status == ZEL_PCI_INVALID_SLOT)
        return kNoBridge;
    if (status != ZEL_SUCCESS)
        return status;
    return IsNoDevice(*bridge) ? kNoBridge : ZEL_SUCCESS;
}

CapabilitySearch FindStandard(const DEVICE_LOCATION &location, u32 id)
{
    CapabilitySearch search;
    u32 pointer = 0;
    search.status = ZelReadPciExConfig32(location, kCapabilitiesPointerDword, &pointer);
    if (search.status != ZEL_SUCCESS)
        return search;
    zel::pci::CapabilityCursor cursor(static_cast<u8>(pointer & 0xFC));
    u32 offset = 0;
    while (cursor.Next(&offset)) {
        u32 header = 0;
        search.status = ZelReadPciExConfig32(location, offset / 4, &header);
        if (search.status != ZEL_SUCCESS)
            return search;
        if ((header & 0xFF) == id) {
            search.found = true;
            search.index = offset / 4;
            return search;
        }
        cursor.Follow(static_cast<u8>((header >> 8) & 0xFC));
    }
    return search;
}

CapabilitySearch FindExtended(const DEVICE_LOCATION &location, u32 id)
{
    CapabilitySearch search;
    u32 header = 0;
    search.status = ZelReadPciExConfig32(location, kExtendedStartDword, &header);
    if (search.status != ZEL_SUCCESS)
        return search;
    if (header == 0) {
        search.status = kNoBridge;
        return search;
    }
    zel::pci::ExtendedCapabilityCursor cursor;
    u32 offset = zel::pci::ExtendedCapabilityCursor::kFirst;
    while (cursor.Accept(offset, header)) {
        if ((header & 0xFFFF) == id) {
            search.found = true;
            search.index = offset / 4;
            return search;
        }
        offset = cursor.next();
        if (offset == 0)
            break;
        search.status = ZelReadPciExConfig32(location, offset / 4, &header);
        if (search.status != ZEL_SUCCESS)
            return search;
    }
    return search;
}

struct CapabilityName {
    const char *name;
    u32 id;
};

const CapabilityName kStandardCapabilities[] = {
    {"RAW", 0x00},       {"PWR", 0x01},    {"VPD", 0x03},       {"SLOT-ID", 0x04}, {"MSI", 0x05},
    {"COMP-SWAP", 0x06}, {"PCI-X", 0x07},  {"TRANSPORT", 0x08}, {"VENDOR", 0x09},  {"DEBUG", 0x0A},
    {"COMP-CTRL", 0x0B}, {"HOT-PLUG", 0x0C}, {"BRIDGE", 0x0D},  {"AGP", 0x0E},     {"SEC", 0x0F},
    {"PCIE", 0x10},      {"MSI-X", 0x11},  {"SATA-CONFIG", 0x12}, {"ADV", 0x13},   {"ALLOC", 0x14},
};

const CapabilityName kExtendedCapabilities[] = {
    {"AER", 0x01},        {"VIRT", 0x02},      {"DSN", 0x03},         {"BUDGET", 0x04},   {"ROOT-DEC", 0x05},
    {"ROOT-CTRL", 0x06},  {"ROOT-EVENT", 0x07}, {"MULTI-VIRT", 0x08}, {"MFVC-VIRT", 0x09}, {"RCRB", 0x0A},
    {"VENDOR-E", 0x0B},   {"ACCESS", 0x0C},    {"ACS", 0x0D},         {"ARI", 0x0E},      {"ATS", 0x0F},
    {"SR-IOV", 0x10},     {"MR-IOV", 0x11},    {"MC", 0x12},          {"PRI", 0x13},      {"AMD", 0x14},
    {"BAR", 0x15},        {"DPA", 0x16},       {"TPH", 0x17},         {"LTR", 0x18},      {"PCIE2", 0x19},
    {"PMUX", 0x1A},       {"PASID", 0x1B},     {"LNR", 0x1C},         {"DPC", 0x1D},      {"L1-PM", 0x1E},
    {"PTM", 0x1F},        {"M-PCIE", 0x20},    {"FRS", 0x21},         {"READY", 0x22},    {"D-VENDOR", 0x23},
    {"VF-BAR", 0x24},     {"DLINK", 0x25},     {"GEN4", 0x26},        {"GEN4-MARGIN", 0x27}, {"HID", 0x28},
    {"NPEM", 0x29},
};

template <size_t N> const CapabilityName *Lookup(const CapabilityName (&table)[N], const std::string &name)
{
    for (const CapabilityName &entry : table) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

// Resolves the parent operations' target dword. found false with status 0:
// the capability is not there (nothing read or written).
CapabilitySearch ParentTarget(const DEVICE_LOCATION &adapter, u32 capId, u32 offset, DEVICE_LOCATION *bridge)
{
    CapabilitySearch search;
    search.status = FindBridge(adapter, bridge);
    if (search.status != ZEL_SUCCESS)
        return search;
    u32 dword = 0;
    search.status = ZelReadPciExConfig32(*bridge, 0, &dword);
    if (search.status != ZEL_SUCCESS)
        return search;
    if ((dword & 0xFFFF) == 0xFFFF) {
        search.status = kNoBridge;
        return search;
    }
    search.status = ZelReadPciExConfig32(*bridge, 3, &dword);
    if (search.status != ZEL_SUCCESS)
        return search;
    if (((dword >> 16) & 0x7F) != 1) {
        search.status = kNoBridge;
        return search;
    }
    if (capId == 0) {
        search.found = true;
        search.index = offset;
        return search;
    }
    if (capId == 0x10)
        search = FindStandard(*bridge, 0x10);
    else if (capId == 0x19)
        search = FindExtended(*bridge, 0x19);
    else
        return search;
    if (search.found)
        search.index = DwordAfter(search.index, offset);
    return search;
}

} // namespace

u32 CAdapter::ReadPCIeConfigSpaceParent(u32 capId, u32 offset, u32 &value)
{
    value = 0;
    DEVICE_LOCATION bridge;
    const CapabilitySearch target = ParentTarget(adapterNode.DeviceLocation, capId, offset, &bridge);
    if (target.status != ZEL_SUCCESS || !target.found)
        return target.status;
    return ZelReadPciExConfig32(bridge, target.index, &value);
}

u32 CAdapter::WritePCIeConfigSpaceParent(u32 capId, u32 offset, u32 value)
{
    DEVICE_LOCATION bridge;
    const CapabilitySearch target = ParentTarget(adapterNode.DeviceLocation, capId, offset, &bridge);
    if (target.status != ZEL_SUCCESS || !target.found)
        return target.status;
    return ZelWritePciExConfig32(bridge, target.index, value);
}

u32 CAdapter::GetPCIeParentBDF(std::string &text)
{
    DEVICE_LOCATION bridge;
    const STATUS_CODE status = FindBridge(adapterNode.DeviceLocation, &bridge);
    if (status != ZEL_SUCCESS)
        return status;
    text = std::to_string(bridge.Bus) + ":" + std::to_string(ZEL_LOCATION_DEVICE(bridge)) + ":" +
           std::to_string(ZEL_LOCATION_FUNCTION(bridge));
    return 0;
}

u32 CAdapter::AccessPCIeConfigSpace(const std::string &capName, u32 first, u32 last, std::string &io, bool write,
                                    bool downstream)
{
    if (last < first)
        return 1;
    const CapabilityName *standard = Lookup(kStandardCapabilities, capName);
    const CapabilityName *extended = standard ? nullptr : Lookup(kExtendedCapabilities, capName);
    if (!standard && !extended)
        return 1;
    u32 value = 0;
    if (write)
        value = static_cast<u32>(std::strtoul(io.c_str(), nullptr, 16));
    DEVICE_LOCATION device = adapterNode.DeviceLocation;
    if (downstream) {
        const STATUS_CODE status = FindBridge(adapterNode.DeviceLocation, &device);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (IsNoDevice(device))
        return 1;
    u32 dword = 0;
    STATUS_CODE status = ZelReadPciExConfig32(device, 0, &dword);
    if (status != ZEL_SUCCESS)
        return status;
    if ((dword & 0xFFFF) == 0xFFFF)
        return 1;
    u32 base = 0;
    if (!(standard && standard->id == 0)) {
        const CapabilitySearch search = standard ? FindStandard(device, standard->id) : FindExtended(device, extended->id);
        if (search.status != ZEL_SUCCESS)
            return search.status;
        if (!search.found)
            return ZEL_NOT_IMPLEMENTED;
        base = search.index;
    }
    JSONWriter json;
    if (write) {
        status = ZelWritePciExConfig32(device, DwordAfter(base, first), value);
        io = json.GetJsonString();
        return status;
    }
    // Dwords past the configuration space are refused by the access layer
    // one by one; the range stops at its end instead of wrapping.
    for (u64 k = 0; k <= static_cast<u64>(last) - first; k++) {
        const u64 index = static_cast<u64>(base) + first + k;
        u32 read = 0;
        status = index <= 0xFFFFFFFFu ? ZelReadPciExConfig32(device, static_cast<u32>(index), &read) : 1;
        char key[16];
        char text[16];
        std::snprintf(key, sizeof(key), "%X", static_cast<u32>(first + k));
        std::snprintf(text, sizeof(text), "%08X", read);
        json.AddKeyValue(key, std::string(text));
        if (index >= 1024)
            break;
    }
    io = json.GetJsonString();
    return status;
}
