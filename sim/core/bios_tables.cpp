// Firmware table builders and the simulated host's built-in firmware.
#include "sim/core/bios_tables.h"

#include <string.h>

#include <algorithm>

namespace zkt::sim::bios {

namespace {

// Builds firmware tables as byte vectors and places a default set in simulated memory. The Put
// helpers copy a value in host byte order to any offset, aligned or not, and need the vector to be
// large enough already. Each builder fills its fields first and calls FixChecksum last, since a
// later change would spoil the sum. Rsdt, Xsdt and Mcfg build only a body and leave header, length
// and checksum to AcpiTable. InstallDefaultFirmware adds the regions, then writes tables that
// point to each other by physical address.
void Put16(std::vector<u8> &bytes, size_t at, u16 value)
{
    memcpy(&bytes[at], &value, sizeof(value));
}
void Put32(std::vector<u8> &bytes, size_t at, u32 value)
{
    memcpy(&bytes[at], &value, sizeof(value));
}
void Put64(std::vector<u8> &bytes, size_t at, u64 value)
{
    memcpy(&bytes[at], &value, sizeof(value));
}

} // namespace

void FixChecksum(std::vector<u8> &bytes, size_t at, size_t from, size_t length)
{
    // Cleared first so that the old checksum does not count; `at` must lie inside the summed range
    // for the total to come out as zero.
    bytes[at] = 0;
    u8 sum = 0;
    for (size_t i = from; i < from + length; i++)
        sum = (u8)(sum + bytes[i]);
    // If the other bytes sum to 0xF0, this stores 0x10; a sum of 0 gives 0x100, which the cast
    // turns into 0.
    bytes[at] = (u8)(0x100 - sum);
}

void BreakChecksum(std::vector<u8> &bytes, size_t at)
{
    // Adding one, with 0xFF wrapping to 0, always leaves the sum off by one.
    bytes[at] = (u8)(bytes[at] + 1);
}

std::vector<u8> Rsdp(u32 rsdt, u64 xsdt)
{
    std::vector<u8> bytes(xsdt ? 36 : 20, 0);
    memcpy(&bytes[0], "RSD PTR ", 8);
    memcpy(&bytes[9], "SIMOEM", 6);
    bytes[15] = xsdt ? 2 : 0;
    Put32(bytes, 16, rsdt);
    // Covers only the first 20 bytes, so the longer form's fields below do not disturb it.
    FixChecksum(bytes, 8, 0, 20);
    if (xsdt) {
        Put32(bytes, 20, 36);
        Put64(bytes, 24, xsdt);
        // The second checksum spans all 36 bytes, including the first checksum, and so has to come
        // after it.
        FixChecksum(bytes, 32, 0, 36);
    }
    return bytes;
}

std::vector<u8> AcpiTable(const char *signature, const std::vector<u8> &body)
{
    std::vector<u8> bytes(36, 0);
    memcpy(&bytes[0], signature, 4);
    bytes[8] = 1; // revision
    memcpy(&bytes[10], "SIMOEM", 6);
    memcpy(&bytes[16], "SIMTABLE", 8);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The length counts header and body, so it is set after the insert: an RSDT with one entry is
    // 36 + 4 = 40 bytes.
    Put32(bytes, 4, (u32)bytes.size());
    FixChecksum(bytes, 9, 0, bytes.size());
    return bytes;
}

std::vector<u8> Rsdt(const std::vector<u32> &tables)
{
    std::vector<u8> body(tables.size() * 4);
    for (size_t i = 0; i < tables.size(); i++)
        Put32(body, i * 4, tables[i]);
    return AcpiTable("RSDT", body);
}

std::vector<u8> Xsdt(const std::vector<u64> &tables)
{
    std::vector<u8> body(tables.size() * 8);
    for (size_t i = 0; i < tables.size(); i++)
        Put64(body, i * 8, tables[i]);
    return AcpiTable("XSDT", body);
}

std::vector<u8> Mcfg(const std::vector<McfgAllocation> &allocations)
{
    std::vector<u8> body(8 + allocations.size() * 16, 0); // 8 reserved bytes, then the allocations
    for (size_t i = 0; i < allocations.size(); i++) {
        // Allocation 1 starts at body offset 24, which is offset 60 in the finished table. The
        // last 4 bytes of each 16 stay zero.
        const size_t at = 8 + i * 16;
        Put64(body, at, allocations[i].base);
        Put16(body, at + 8, allocations[i].segment);
        body[at + 10] = allocations[i].start_bus;
        body[at + 11] = allocations[i].end_bus;
    }
    return AcpiTable("MCFG", body);
}

std::vector<u8> Pir(u16 size)
{
    std::vector<u8> bytes(size, 0);
    memcpy(&bytes[0], "$PIR", 4);
    Put16(bytes, 4, 0x0100); // version 1.0
    Put16(bytes, 6, size);
    // Filler that depends only on the position, so it is the same on every run: byte 32 is 224 and
    // byte 33 is 231.
    for (size_t i = 32; i < size; i++)
        bytes[i] = (u8)(i * 7); // slot entries
    FixChecksum(bytes, 31, 0, size);
    return bytes;
}

std::vector<u8> SmbiosEntryPoint(u32 table_address, u16 table_length)
{
    std::vector<u8> bytes(31, 0);
    memcpy(&bytes[0], "_SM_", 4);
    bytes[5] = 0x1F; // entry point length
    bytes[6] = 2;    // version 2.8
    bytes[7] = 8;
    memcpy(&bytes[16], "_DMI_", 5);
    Put16(bytes, 22, table_length);
    Put32(bytes, 24, table_address);
    Put16(bytes, 28, 1); // structure count
    bytes[30] = 0x28;
    // The inner checksum covers bytes 16 to 30 and is itself part of the outer sum over all 31, so
    // it must be set first.
    FixChecksum(bytes, 21, 16, 15);
    FixChecksum(bytes, 4, 0, 31);
    return bytes;
}

u16 IbftNic(u8 bus, u8 device, u8 function)
{
    // Bus 1, device 2, function 1 gives 0x0100 | 0x10 | 1 = 0x0111; device and function bits
    // beyond their fields are cut off.
    return (u16)(bus << 8 | (device & 0x1F) << 3 | (function & 0x7));
}

std::vector<u8> Ibft(const std::string &oem_id, u16 nic1, u16 nic2)
{
    std::vector<u8> bytes(470, 0);
    memcpy(&bytes[0], "iBFT", 4);
    Put32(bytes, 4, (u32)bytes.size());
    bytes[8] = 1;
    // A longer ID is cut to 6 bytes and a shorter one is padded with zeros.
    memcpy(&bytes[10], oem_id.data(), std::min<size_t>(oem_id.size(), 6));
    memcpy(&bytes[16], "SIMIBFT1", 8);
    Put16(bytes, 248, nic1);
    Put16(bytes, 408, nic2);
    FixChecksum(bytes, 9, 0, bytes.size());
    return bytes;
}

void InstallDefaultFirmware(SimulatedFirmware &firmware)
{
    // Regions come before any write, because Write refuses addresses outside them. This one ends
    // exactly where the next begins, so neither replaces the other.
    firmware.AddRegion(kLowMemory, kLegacyArea - kLowMemory);
    firmware.AddRegion(kLegacyArea, kLegacyAreaSize);
    firmware.AddRegion(kAcpiArea, kAcpiAreaSize);
    const u64 rsdt_address = kAcpiArea;
    const u64 mcfg_address = kAcpiArea + 0x100;
    // Each bus takes 1 MiB of configuration window, so a 256 MiB window ends at bus 255.
    const std::vector<u8> mcfg = Mcfg({{kConfigWindowBase, 0, 0, (u8)((kConfigWindowSize >> 20) - 1)}});
    firmware.Write(kLegacyArea + 0xF5A0, Rsdp((u32)rsdt_address));
    firmware.Write(rsdt_address, Rsdt({(u32)mcfg_address}));
    firmware.Write(mcfg_address, mcfg);
    const u64 smbios_table = kAcpiArea + 0x1000;
    const std::vector<u8> structures = {0, 0x18, 0, 0, 1, 2, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0,    0, 0, 0, 0, 0, 0,    's', 'i', 'm', 0, 0};
    firmware.Write(smbios_table, structures);
    firmware.Write(kLegacyArea + 0xF800, SmbiosEntryPoint((u32)smbios_table, (u16)structures.size()));
    // The file carries the same bytes as the table in memory, so both sources agree.
    firmware.SetFile("acpi/tables/MCFG", std::string(mcfg.begin(), mcfg.end()));
}

} // namespace zkt::sim::bios
