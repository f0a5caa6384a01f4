// Finding the platform firmware's tables in physical memory: the legacy BIOS
// area scans ("$PIR", "_SM_", "RSD PTR "), the RSDT or XSDT the RSDP names and
// the ACPI tables they list (ASF!, MCFG), and the iSCSI boot firmware table in
// low memory (the UEFI system table file is the OS layer's). Every candidate
// is read only inside what was mapped for it and taken only when its length
// and checksum are right; the MCFG allocations give the PCI Express
// configuration address of a device by segment and bus.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "zel_bios.h"
#include "zel_debug.h"
#include "zel_os.h"

u64 Global_AcpiMcfgBaseAddress = 0;
u8 Global_AcpiMcfgBaseAddrValid = 0;

namespace {

constexpr u32 kAcpi = ZEL_DEBUG_BUS_SCAN;
constexpr u32 kIbft = ZEL_DEBUG_INIT;
constexpr u32 kStep = 16;
constexpr u32 kHeaderSize = 36;        // ACPI table header
constexpr u32 kMaxTableLength = 1u << 20; // longer lengths are not tables
constexpr u32 kRsdpSize = 20;
constexpr u32 kRsdpExtendedSize = 36;
constexpr u32 kPirHeaderSize = 32;
constexpr u32 kMcfgAllocations = 44;
constexpr u32 kMcfgAllocationSize = 16;
constexpr u64 kLowMemory = 0xA0000;
constexpr u32 kIbftChunk = 0x60000;
constexpr u64 kIbftLastStart = 0xFFE29; // 1 MiB - 471
constexpr u32 kIbftHeaderSize = 48;
constexpr u32 kIbftNicOffsets[2] = {248, 408};

// A mapping of firmware memory, given back when it goes out of scope.
class Mapping {
public:
    Mapping(u64 physical, u64 length)
        : length_(length <= 0xFFFFFFFFu ? (u32)length : 0),
          bytes_(length_ ? static_cast<const u8 *>(_ZelMapFirmwareMemory(physical, length_)) : nullptr)
    {
    }
    ~Mapping() { _ZelUnmapFirmwareMemory(bytes_, length_); }
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    bool ok() const { return bytes_ != nullptr; }
    const u8 *bytes() const { return bytes_; }
    u32 length() const { return length_; }

private:
    u32 length_;
    const u8 *bytes_;
};

u32 Read32(const u8 *at)
{
    u32 value;
    memcpy(&value, at, sizeof(value));
    return value;
}
u64 Read64(const u8 *at)
{
    u64 value;
    memcpy(&value, at, sizeof(value));
    return value;
}
u16 Read16(const u8 *at)
{
    u16 value;
    memcpy(&value, at, sizeof(value));
    return value;
}

bool ChecksumIsZero(const u8 *bytes, u32 length)
{
    u8 sum = 0;
    for (u32 i = 0; i < length; i++)
        sum = (u8)(sum + bytes[i]);
    return sum == 0;
}

// The RSDP at the address: signature and checksums (the extended one for an
// ACPI 2.0 pointer); its bytes in *record.
bool ReadRsdp(u64 address, std::vector<u8> *record)
{
    Mapping first(address, kRsdpSize);
    if (!first.ok() || memcmp(first.bytes(), "RSD PTR ", 8) != 0 || !ChecksumIsZero(first.bytes(), kRsdpSize))
        return false;
    record->assign(first.bytes(), first.bytes() + kRsdpSize);
    if (first.bytes()[15] < 2)
        return true;
    Mapping extended(address, kRsdpExtendedSize);
    if (!extended.ok())
        return false;
    const u32 length = Read32(extended.bytes() + 20);
    if (length < kRsdpExtendedSize || length > 4096)
        return false;
    Mapping whole(address, length);
    if (!whole.ok() || !ChecksumIsZero(whole.bytes(), length))
        return false;
    record->assign(whole.bytes(), whole.bytes() + kRsdpExtendedSize);
    return true;
}

// An ACPI table with the signature at the address, whole and with a right
// checksum; its bytes in *table.
bool ReadAcpiTable(u64 address, const char *signature, std::vector<u8> *table)
{
    u32 length = 0;
    {
        Mapping header(address, 8);
        if (!header.ok() || memcmp(header.bytes(), signature, 4) != 0)
            return false;
        length = Read32(header.bytes() + 4);
    }
    if (length < kHeaderSize || length > kMaxTableLength) {
        ZelMaskedDebugPrint(kAcpi, "%.4s table length %u is not valid.\n", signature, length);
        return false;
    }
    Mapping whole(address, length);
    if (!whole.ok())
        return false;
    if (!ChecksumIsZero(whole.bytes(), length)) {
        ZelMaskedDebugPrint(kAcpi, "%.4s table checksum does not match.\n", signature);
        return false;
    }
    table->assign(whole.bytes(), whole.bytes() + length);
    return true;
}

// The table addresses the RSDT (or, without one, the XSDT) of an RSDP lists.
bool RootEntriesOf(u64 rsdp_address, std::vector<u64> *entries)
{
    std::vector<u8> rsdp;
    if (!ReadRsdp(rsdp_address, &rsdp))
        return false;
    const u32 rsdt = Read32(rsdp.data() + 16);
    ZelMaskedDebugPrint(kAcpi, "the physical addres for RSD table is 0x%x\n", rsdt);
    std::vector<u8> table;
    if (rsdt && ReadAcpiTable(rsdt, "RSDT", &table)) {
        entries->clear();
        for (u32 at = kHeaderSize; at + 4 <= table.size(); at += 4)
            entries->push_back(Read32(&table[at]));
        return true;
    }
    const u64 xsdt = rsdp.size() >= kRsdpExtendedSize ? Read64(rsdp.data() + 24) : 0;
    if (xsdt) {
        ZelMaskedDebugPrint(kAcpi, "the physical address for XSD table is 0x%llx\n", (unsigned long long)xsdt);
        if (ReadAcpiTable(xsdt, "XSDT", &table)) {
            entries->clear();
            for (u32 at = kHeaderSize; at + 8 <= table.size(); at += 8)
                entries->push_back(Read64(&table[at]));
            return true;
        }
    }
    return false;
}

// The root table from the legacy area's RSDP, else from the UEFI system table.
bool FindRootEntries(u64 start, std::vector<u64> *entries)
{
    const u64 rsdp = _ZelFindRsdPtrStructureTable(start);
    if (rsdp) {
        ZelMaskedDebugPrint(kAcpi, "Rsdp entry found in SMBIOS table, address 0x%llx!!\n", (unsigned long long)rsdp);
        if (RootEntriesOf(rsdp, entries))
            return true;
    }
    const u64 efi = _ZelFindEfiRsdPtrStructureTable();
    return efi && RootEntriesOf(efi, entries);
}

// The first table with the signature among the root entries.
bool FindListedTable(const std::vector<u64> &entries, const char *signature, bool asf, u64 *address,
                     std::vector<u8> *table)
{
    for (size_t j = 0; j < entries.size(); j++) {
        ZelMaskedDebugPrint(kAcpi,
                            asf ? "The physical address of Entry no. %d is %08llx\n"
                                : "The physical address of Entry no. %d is 0x%08llx\n",
                            (int)j, (unsigned long long)entries[j]);
        char found[4] = {};
        {
            Mapping header(entries[j], 4);
            if (!header.ok())
                continue;
            memcpy(found, header.bytes(), 4);
        }
        if (found[0] == 0)
            continue;
        ZelMaskedDebugPrint(kAcpi, "Some signature found\n");
        if (memcmp(found, signature, 4) != 0) {
            if (asf)
                ZelMaskedDebugPrint(kAcpi, "ASF signature doesnt match.\n");
            continue;
        }
        if (ReadAcpiTable(entries[j], signature, table)) {
            *address = entries[j];
            return true;
        }
    }
    return false;
}

struct McfgAllocation {
    u64 base;
    u16 segment;
    u8 start_bus;
    u8 end_bus;
};

std::vector<McfgAllocation> AllocationsOf(const std::vector<u8> &mcfg)
{
    std::vector<McfgAllocation> allocations;
    for (size_t at = kMcfgAllocations; at + kMcfgAllocationSize <= mcfg.size(); at += kMcfgAllocationSize)
        allocations.push_back({Read64(&mcfg[at]), Read16(&mcfg[at + 8]), mcfg[at + 10], mcfg[at + 11]});
    return allocations;
}

// The MCFG table: the kernel's own copy when it shows its tables, else the
// one the memory scan finds.
bool FindMcfg(std::vector<u8> *mcfg)
{
    u8 bytes[4096];
    u32 size = sizeof(bytes);
    if (_ZelReadOsFirmwareFile("acpi/tables/MCFG", bytes, &size) == ZEL_SUCCESS && size >= kHeaderSize &&
        memcmp(bytes, "MCFG", 4) == 0 && Read32(bytes + 4) == size && ChecksumIsZero(bytes, size)) {
        mcfg->assign(bytes, bytes + size);
        return true;
    }
    std::vector<u64> entries;
    if (!FindRootEntries(ZEL_BIOS_AREA_START, &entries))
        return false;
    ZelMaskedDebugPrint(kAcpi, "max entries in hex %x\n", (u32)entries.size());
    u64 address = 0;
    return FindListedTable(entries, "MCFG", false, &address, mcfg);
}

std::vector<McfgAllocation> g_mcfg_allocations;

// Whether the platform has the ACPI table: 0, ZEL_ACPI_TABLE_NOT_FOUND, or
// ZEL_RSDP_NOT_FOUND when there are no ACPI tables to look in.
STATUS_CODE HasAcpiTable(const char *signature)
{
    if (_ZelOsShowsAcpiTables()) {
        u32 size = 0;
        const std::string name = std::string("acpi/tables/") + signature;
        return _ZelReadOsFirmwareFile(name.c_str(), nullptr, &size) == ZEL_NO_SUCH_FILE ? ZEL_ACPI_TABLE_NOT_FOUND
                                                                                          : ZEL_SUCCESS;
    }
    if (!_ZelFindRsdPtrStructureTable(ZEL_BIOS_AREA_START) && !_ZelFindEfiRsdPtrStructureTable())
        return ZEL_RSDP_NOT_FOUND;
    const bool asf = memcmp(signature, "ASF!", 4) == 0;
    const u64 address = asf ? _ZelGetAcpiAsfBaseAddress(nullptr, ZEL_BIOS_AREA_START)
                            : _ZelGetAcpiMcfgBaseAddress(ZEL_BIOS_AREA_START);
    return address ? ZEL_SUCCESS : ZEL_ACPI_TABLE_NOT_FOUND;
}

} // namespace

u32 _ZelReadMemoryAddress32(const void *mapped)
{
    if (!mapped)
        return 0;
    u32 value = 0;
    ZelKtoUMemcpy(&value, mapped, sizeof(value));
    return value;
}

u64 _ZelFindRsdPtrStructureTable(u64 start)
{
    if (start >= 0xFFFFFFFFFFFE0000ull)
        return 0;
    Mapping area(start, ZEL_BIOS_AREA_SIZE);
    if (!area.ok())
        return 0;
    std::vector<u8> record;
    for (u32 offset = 0; offset + 8 <= ZEL_BIOS_AREA_SIZE; offset += kStep) {
        if (memcmp(area.bytes() + offset, "RSD PTR ", 8) != 0)
            continue;
        if (ReadRsdp(start + offset, &record))
            return start + offset;
        ZelMaskedDebugPrint(kAcpi, "Rsdp at 0x%llx is not valid.\n", (unsigned long long)(start + offset));
    }
    return 0;
}

u64 _ZelFindSmbiosStructureTable(void)
{
    Mapping area(ZEL_BIOS_AREA_START, ZEL_BIOS_AREA_SIZE);
    if (!area.ok())
        return 0;
    for (u32 offset = 0; offset + ZEL_SMBIOS_ENTRY_POINT_SIZE <= ZEL_BIOS_AREA_SIZE; offset += kStep) {
        const u8 *entry = area.bytes() + offset;
        if (memcmp(entry, "_SM_", 4) != 0)
            continue;
        const u8 length = entry[5];
        if (length >= 0x1E && length <= ZEL_SMBIOS_ENTRY_POINT_SIZE && ChecksumIsZero(entry, length))
            return ZEL_BIOS_AREA_START + offset;
        ZelMaskedDebugPrint(kAcpi, "SMBIOS entry point at 0x%llx is not valid.\n",
                            (unsigned long long)(ZEL_BIOS_AREA_START + offset));
    }
    return 0;
}

const void *_ZelFindIrqRoutingTable(const void *mapped_area)
{
    if (!mapped_area)
        return nullptr;
    const u8 *area = static_cast<const u8 *>(mapped_area);
    for (u32 offset = 0; offset + kPirHeaderSize <= ZEL_BIOS_AREA_SIZE; offset += kStep) {
        if (memcmp(area + offset, "$PIR", 4) != 0)
            continue;
        const u16 size = Read16(area + offset + 6);
        if (size <= kPirHeaderSize || size % 16 != 0 || offset + size > ZEL_BIOS_AREA_SIZE) {
            ZelMaskedDebugPrint(kAcpi, "IRQ table size of %d bytes not valid.\n", size);
            continue;
        }
        if (!ChecksumIsZero(area + offset, size)) {
            ZelMaskedDebugPrint(kAcpi, "IRQ table checksum does not match.\n");
            continue;
        }
        return area + offset;
    }
    return nullptr;
}

STATUS_CODE ZelGetPciIrqRoutingTable(u8 *buffer, u32 *size)
{
    Mapping area(ZEL_BIOS_AREA_START, ZEL_BIOS_AREA_SIZE);
    if (!area.ok())
        return ZEL_OS_MAPPING_FAILED;
    const u8 *table = static_cast<const u8 *>(_ZelFindIrqRoutingTable(area.bytes()));
    if (!table)
        return ZEL_NOT_IMPLEMENTED;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    const u16 table_size = Read16(table + 6);
    const u32 room = *size;
    *size = table_size;
    if (room < table_size)
        return ZEL_NOT_ENOUGH_SPACE;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    memcpy(buffer, table, table_size);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetSmbiosTables(u8 *entry_point, u8 *table, u32 *size)
{
    const u64 address = _ZelFindSmbiosStructureTable();
    if (!address)
        return ZEL_NOT_IMPLEMENTED;
    if (!entry_point)
        return ZEL_INVALID_PARAMETER;
    {
        Mapping entry(address, ZEL_SMBIOS_ENTRY_POINT_SIZE);
        if (!entry.ok())
            return ZEL_OS_MAPPING_FAILED;
        memcpy(entry_point, entry.bytes(), ZEL_SMBIOS_ENTRY_POINT_SIZE);
    }
    const u32 table_address = Read32(entry_point + 24);
    const u16 table_length = Read16(entry_point + 22);
    if (!size && !table)
        return ZEL_SUCCESS; // only the entry point was wanted
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (!table || *size < table_length) {
        *size = table_length;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    if (table_length) {
        Mapping structures(table_address, table_length);
        if (!structures.ok())
            return ZEL_OS_MAPPING_FAILED;
        memcpy(table, structures.bytes(), table_length);
    }
    *size = table_length;
    return ZEL_SUCCESS;
}

u64 _ZelGetAcpiAsfBaseAddress(u32 *length, u64 start)
{
    std::vector<u64> entries;
    if (!FindRootEntries(start, &entries))
        return 0;
    ZelMaskedDebugPrint(kAcpi, "max entries 0x%x\n", (u32)entries.size());
    u64 address = 0;
    std::vector<u8> table;
    if (!FindListedTable(entries, "ASF!", true, &address, &table))
        return 0;
    if (length)
        *length = (u32)table.size();
    return address;
}

#if !defined(_WIN32)
// The Windows layer answers this from the system's firmware tables.
u64 _ZelGetAcpiMcfgBaseAddress(u64 start)
{
    std::vector<u64> entries;
    if (!FindRootEntries(start, &entries))
        return 0;
    ZelMaskedDebugPrint(kAcpi, "max entries in hex %x\n", (u32)entries.size());
    u64 address = 0;
    std::vector<u8> table;
    if (!FindListedTable(entries, "MCFG", false, &address, &table))
        return 0;
    const std::vector<McfgAllocation> allocations = AllocationsOf(table);
    return allocations.empty() ? 0 : allocations.front().base;
}
#endif

void _ZelResetAcpiMcfgCache(void)
{
    g_mcfg_allocations.clear();
    Global_AcpiMcfgBaseAddress = 0;
    Global_AcpiMcfgBaseAddrValid = 0;
}

STATUS_CODE ZelTestBiosAcpi(void)
{
    return HasAcpiTable("ASF!");
}

STATUS_CODE ZelTestBiosPciE(void)
{
    const STATUS_CODE status = HasAcpiTable("MCFG");
    if (status == ZEL_ACPI_TABLE_NOT_FOUND)
        ZelMaskedDebugPrint(kAcpi, "Mcfg table not found\n");
    return status;
}

STATUS_CODE _ZelGetPciExpressBaseAddress(DEVICE_LOCATION location, void *, u64 *address)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    if (Global_AcpiMcfgBaseAddrValid) {
        ZelMaskedDebugPrint(kAcpi, "Mcfg ACPI table Base Address was already found = %llX\n",
                            (unsigned long long)Global_AcpiMcfgBaseAddress);
    } else {
        std::vector<u8> mcfg;
        std::vector<McfgAllocation> allocations;
        if (FindMcfg(&mcfg))
            allocations = AllocationsOf(mcfg);
        if (allocations.empty() || allocations.front().base == 0) {
            ZelMaskedDebugPrint(kAcpi, "Mcfg ACPI table not found\n");
            return ZEL_ACPI_TABLE_NOT_FOUND;
        }
        g_mcfg_allocations = allocations;
        Global_AcpiMcfgBaseAddress = allocations.front().base;
        Global_AcpiMcfgBaseAddrValid = 1;
        ZelMaskedDebugPrint(kAcpi, "Mcfg ACPI table Base Address = %llX\n",
                            (unsigned long long)Global_AcpiMcfgBaseAddress);
    }
    const u8 bus = location.Bus;
    for (const McfgAllocation &allocation : g_mcfg_allocations) {
        if (allocation.segment != location.Segment || bus < allocation.start_bus || bus > allocation.end_bus)
            continue;
        *address = allocation.base + ((u64)(bus - allocation.start_bus) << 20) +
                   ((u64)ZEL_LOCATION_DEVICE(location) << 15) + ((u64)ZEL_LOCATION_FUNCTION(location) << 12);
        ZelMaskedDebugPrint(kAcpi, "PCI-E Base Address for current adapter = %llX\n", (unsigned long long)*address);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kAcpi, "No Mcfg allocation for segment %d bus %d\n", location.Segment, bus);
    return ZEL_ACPI_TABLE_NOT_FOUND;
}

u64 _ZelScanMemoryForIscsiTable(u64 start, u32 size)
{
    if (size <= ZEL_IBFT_READ_SIZE)
        return 0;
    Mapping chunk(start, size);
    if (!chunk.ok())
        return 0;
    char wanted[5] = {};
    const char *setting = _ZelIbftOemId();
    strncpy(wanted, setting ? setting : "", sizeof(wanted));
    for (u32 offset = 0; offset < size - ZEL_IBFT_READ_SIZE; offset += kStep) {
        const u8 *table = chunk.bytes() + offset;
        if (memcmp(table, "iBFT", 4) != 0)
            continue;
        ZelMaskedDebugPrint(kIbft, "Found a match for the table's signature. Checking for CORVANE OEM ID\n");
        if (memcmp(table + 10, wanted, sizeof(wanted)) != 0) {
            ZelMaskedDebugPrint(kIbft, "OEM ID did not match (%.8s)\n", (const char *)table + 16);
            continue;
        }
        const u32 length = Read32(table + 4);
        if (length < kIbftHeaderSize || length > size - offset || !ChecksumIsZero(table, length)) {
            ZelMaskedDebugPrint(kIbft, "iBFT at 0x%llx is not valid.\n", (unsigned long long)(start + offset));
            continue;
        }
        ZelMaskedDebugPrint(kIbft, "OEM ID Matched. Returning address of the table.\n");
        return start + offset;
    }
    return 0;
}

u64 _ZelFindIscsiIbftTable(void)
{
    u32 chunk = kIbftChunk;
    bool mapped = false;
    for (int tries = 0; tries < 10 && !mapped; tries++) {
        Mapping probe(kLowMemory, chunk);
        mapped = probe.ok();
        if (!mapped)
            chunk /= 2;
    }
    ZelMaskedDebugPrint(kIbft, "Scanning low mem for iBFT table in %d byte chunks\n", chunk);
    if (!mapped) {
        ZelMaskedDebugPrint(kIbft, "ZelMmapFailed, cannot look for iSCSI table\n");
        return 0;
    }
    for (u64 start = kLowMemory; start <= kIbftLastStart; start += chunk) {
        const u64 found = _ZelScanMemoryForIscsiTable(start, chunk);
        if (found) {
            ZelMaskedDebugPrint(kIbft, "Found iSCSI table at address 0x%08llx\n", (unsigned long long)found);
            return found;
        }
    }
    return 0;
}

u8 ZelIsAdapterIscsiBoot(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    ZelMaskedDebugPrint(kIbft, "Testing adapter for iSCSI boot\n");
    const u64 address = _ZelFindIscsiIbftTable();
    if (!address)
        return 0;
    ZelMaskedDebugPrint(kIbft, "Table was found. Comparing bus/dev/funcs.\n");
    Mapping table(address, ZEL_IBFT_READ_SIZE);
    if (!table.ok())
        return 0;
    const u32 length = Read32(table.bytes() + 4);
    bool found = false;
    for (int nic = 0; nic < 2 && !found; nic++) {
        const u32 at = kIbftNicOffsets[nic];
        if (at + 2 > length)
            break; // the table has no such entry
        const u16 word = Read16(table.bytes() + at);
        const u8 bus = (u8)(word >> 8), device = (u8)((word >> 3) & 0x1F), function = (u8)(word & 0x7);
        ZelMaskedDebugPrint(kIbft, "Testing against nic %d @ b/d/f = %d/%d/%d\n", nic + 1, bus, device, function);
        found = bus == location->Bus && device == ZEL_LOCATION_DEVICE(*location) &&
                function == ZEL_LOCATION_FUNCTION(*location);
    }
    ZelMaskedDebugPrint(kIbft, "iSCSI table was %s\n", found ? "Found" : "Not Found");
    return found ? 1 : 0;
}
