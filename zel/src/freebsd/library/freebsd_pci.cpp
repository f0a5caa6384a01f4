// PCI on FreeBSD: the function list with PCIOCGETCONF and configuration
// registers with PCIOCREAD and PCIOCWRITE on /dev/pci, in both modes.
#include <errno.h>
#include <string.h>

#include <vector>

#include "freebsd_host.h"
#include "freebsd_os.h"
#include "freebsd_records.h"
#include "freebsd_state.h"
#include "pci_os_road.h"
#include "zel_debug.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

using zel::freebsd::CurrentHost;
using zel::freebsd::IsOpen;

namespace {

constexpr u32 kMatchRecords = 256;
constexpr u32 kMatchBufferLength = kMatchRecords * sizeof(BSD_PCI_CONF);
constexpr u32 kExtendedSize = 4096;

BSD_PCI_SELECTOR Selector(const DEVICE_LOCATION &location)
{
    BSD_PCI_SELECTOR selector = {};
    selector.pc_domain = location.Segment;
    selector.pc_bus = location.Bus;
    selector.pc_dev = ZEL_LOCATION_DEVICE(location);
    selector.pc_func = ZEL_LOCATION_FUNCTION(location);
    return selector;
}

// One configuration register access of width 1 or 4 at a byte offset.
bool ConfigAccess(unsigned long request, const DEVICE_LOCATION &location, u32 offset, u32 width, u32 *data)
{
    BSD_PCI_IO io = {};
    io.pi_sel = Selector(location);
    io.pi_reg = (s32)offset;
    io.pi_width = (s32)width;
    io.pi_data = *data;
    if (!IsOpen(Global_OsVariables.PciDescriptor) || CurrentHost().Ioctl(Global_OsVariables.PciDescriptor, request, &io) != 0)
        return false;
    *data = io.pi_data;
    return true;
}

STATUS_CODE ReadDword(const DEVICE_LOCATION &location, u32 index, u32 *value)
{
    u32 data = 0;
    if (!ConfigAccess(BSD_PCIOCREAD, location, 4 * index, 4, &data))
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    *value = data;
    return ZEL_SUCCESS;
}

STATUS_CODE WriteDword(const DEVICE_LOCATION &location, u32 index, u32 value)
{
    return ConfigAccess(BSD_PCIOCWRITE, location, 4 * index, 4, &value) ? ZEL_SUCCESS : ZEL_PCI_CONFIG_NOT_AVAILABLE;
}

// The location record of a listed function; the caller's bytes 8-15 stay.
void WriteLocation(DEVICE_LOCATION *record, const BSD_PCI_SELECTOR &selector)
{
    const u32 first = (u32)selector.pc_bus | ((u32)(selector.pc_dev & 0x1F) << 8) |
                      ((u32)(selector.pc_func & 0x7) << 13) | ((selector.pc_domain & 0xFF) << 24);
    const u32 tag = ZEL_LOCATION_TAG;
    memcpy(record, &first, 4);
    memcpy((u8 *)record + 4, &tag, 4);
}

// A byte range of the extended space, one request of width 1 per byte.
STATUS_CODE ByteRange(unsigned long request, const DEVICE_LOCATION &location, u32 start, u32 length, u8 *bytes)
{
    if (!bytes || length == 0 || start > kExtendedSize || length > kExtendedSize - start)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < length; i++) {
        u32 data = bytes[i];
        if (!ConfigAccess(request, location, start + i, 1, &data))
            return ZEL_PCI_CONFIG_NOT_AVAILABLE;
        bytes[i] = (u8)data;
    }
    return ZEL_SUCCESS;
}

} // namespace

u8 _ZelOsPciUsesDriver(void)
{
    return 0;
}

STATUS_CODE _ZelReadPciDevice(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
{
    if (!found)
        return ZEL_INVALID_PARAMETER;
    if (!IsOpen(Global_OsVariables.PciDescriptor))
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    std::vector<BSD_PCI_CONF> matches(kMatchRecords);
    BSD_PCI_CONF_IO request = {};
    u32 written = 0;
    u32 total = 0;
    for (;;) {
        memset(matches.data(), 0, kMatchBufferLength);
        request.match_buf_len = kMatchBufferLength;
        request.matches = matches.data();
        request.num_patterns = 0;
        request.pat_buf_len = 0;
        request.patterns = nullptr;
        if (CurrentHost().Ioctl(Global_OsVariables.PciDescriptor, BSD_PCIOCGETCONF, &request) != 0) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "ioctl error: %s\n", strerror(errno));
            return ZEL_OS_ACCESS_DENIED;
        }
        if (request.status == BSD_PCI_GETCONF_LIST_CHANGED) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "PCI device list changed while scanning\r\n");
            return ZEL_CONFIGURATION_FAILED;
        }
        if (request.status == BSD_PCI_GETCONF_ERROR) {
            ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Error fetching PCI device list from kernel.\r\n");
            return ZEL_CONFIGURATION_FAILED;
        }
        const u32 count = request.num_matches < kMatchRecords ? request.num_matches : kMatchRecords;
        if (locations) {
            for (u32 i = 0; i < count && written < capacity; i++)
                WriteLocation(&locations[written++], matches[i].pc_sel);
        } else {
            total += count;
            if (total > 65535)
                return ZEL_NOT_ENOUGH_SPACE;
        }
        if (request.status != BSD_PCI_GETCONF_MORE_DEVS)
            break;
    }
    *found = locations ? written : total;
    return ZEL_SUCCESS;
}

u32 _ZelReadPciDeviceCount(void)
{
    u32 count = 0;
    return _ZelReadPciDevice(nullptr, 0, &count) == ZEL_SUCCESS ? count : 0;
}

// The first dwords of configuration space; the access layer's caller puts a
// substituted device ID over the first one.
STATUS_CODE _ZelOSReadPciConfigSpace(DEVICE_LOCATION location, u32 *buffer, u32 dword_count)
{
    if (!buffer || dword_count == 0)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < dword_count; i++) {
        if (ReadDword(location, i, &buffer[i]) != ZEL_SUCCESS)
            return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOSReadPciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return ReadDword(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    return WriteDword(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciConfigVariable(DEVICE_LOCATION location, u32 dword_index, u8 byte_mask, u32 value)
{
    u32 merged = 0;
    if (ReadDword(location, dword_index, &merged) != ZEL_SUCCESS)
        return ZEL_PCI_CONFIG_NOT_AVAILABLE;
    if ((byte_mask & 0xF) == 0)
        return ZEL_INVALID_PARAMETER;
    for (u32 byte = 0; byte < 4; byte++) {
        if (byte_mask & (1u << byte)) {
            const u32 lane = 0xFFu << (8 * byte);
            merged = (merged & ~lane) | (value & lane);
        }
    }
    return WriteDword(location, dword_index, merged);
}

STATUS_CODE _ZelOSReadPciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 *value)
{
    if (dword_index > 1023 || !value)
        return ZEL_INVALID_PARAMETER;
    return ReadDword(location, dword_index, value);
}

STATUS_CODE _ZelOSWritePciExConfig32(DEVICE_LOCATION location, u32 dword_index, u32 value)
{
    if (dword_index > 1023)
        return ZEL_INVALID_PARAMETER;
    return WriteDword(location, dword_index, value);
}

STATUS_CODE _ZelOSReadPciConfig8(DEVICE_LOCATION location, u32 offset, u8 *value)
{
    return _ZelOsReadPciExConfigSpace(location, offset, 1, value);
}

STATUS_CODE _ZelOSWritePciConfig8(DEVICE_LOCATION location, u32 offset, u8 value)
{
    return _ZelOsWritePciExConfigSpace(location, offset, 1, &value);
}

STATUS_CODE _ZelOsReadPciExConfigSpace(DEVICE_LOCATION location, u32 start, u32 length, u8 *buffer)
{
    return ByteRange(BSD_PCIOCREAD, location, start, length, buffer);
}

STATUS_CODE _ZelOsWritePciExConfigSpace(DEVICE_LOCATION location, u32 start, u32 length, const u8 *data)
{
    if (!data || length == 0 || start > kExtendedSize || length > kExtendedSize - start)
        return ZEL_INVALID_PARAMETER;
    // The requests write their record back; the caller's data stays untouched.
    std::vector<u8> bytes(data, data + length);
    return ByteRange(BSD_PCIOCWRITE, location, start, length, bytes.data());
}

u32 ZelGetPhysicalSlotNumber(const DEVICE_LOCATION *location)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_BUS_SCAN, " FUNC: ZelGetPhysicalSlotNumber \n");
    if (!location)
        return 0xFFFFFFFFu;
    PCIEXP_CAP_REG_SET registers = {};
    DEVICE_LOCATION bridge = {};
    u32 offset = 0;
    if (ZelGetPciExpCapRegSetOfVBridge(location, 0, &registers, &bridge, &offset) != ZEL_SUCCESS)
        return 0xFFFFFFFFu;
    return registers.SlotCapabilities >> 19;
}
