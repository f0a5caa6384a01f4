// Builders of the platform firmware's tables for the simulated host and its
// tests: the RSDP, ACPI tables (RSDT, XSDT, MCFG, ASF! and any other), the PCI
// interrupt routing table, the SMBIOS entry point and the iSCSI boot firmware
// table, each with its length and checksum right; and the built-in firmware
// of the simulated host.
#ifndef ZKT_SIM_BIOS_TABLES_H
#define ZKT_SIM_BIOS_TABLES_H

#include <string>
#include <vector>

#include "sim/core/bios_memory.h"
#include "sim/core/machine.h"

namespace zkt::sim::bios {

struct McfgAllocation {
    u64 base;
    u16 segment;
    u8 start_bus;
    u8 end_bus;
};

// The byte that makes [from, from + length) of the bytes sum to zero, stored at `at`.
void FixChecksum(std::vector<u8> &bytes, size_t at, size_t from, size_t length);
// Spoils the checksum (the byte at `at` changes).
void BreakChecksum(std::vector<u8> &bytes, size_t at);

// An RSDP: 20 bytes (revision 0) or, with an XSDT address, 36 bytes (revision 2).
std::vector<u8> Rsdp(u32 rsdt, u64 xsdt = 0);
// An ACPI table: the 36-byte header with the signature, then the body.
std::vector<u8> AcpiTable(const char *signature, const std::vector<u8> &body);
std::vector<u8> Rsdt(const std::vector<u32> &tables);
std::vector<u8> Xsdt(const std::vector<u64> &tables);
std::vector<u8> Mcfg(const std::vector<McfgAllocation> &allocations);
// A PCI interrupt routing table of the given size (a multiple of 16, above 32).
std::vector<u8> Pir(u16 size);
// An SMBIOS 2.x entry point (31 bytes) naming the structure table.
std::vector<u8> SmbiosEntryPoint(u32 table_address, u16 table_length);
// An iSCSI boot firmware table (470 bytes) with the OEM ID and the two NICs'
// bus/device/function words (bus << 8 | device << 3 | function).
std::vector<u8> Ibft(const std::string &oem_id, u16 nic1, u16 nic2);
u16 IbftNic(u8 bus, u8 device, u8 function);

// Where the built-in firmware puts things.
constexpr u64 kLegacyArea = 0xE0000;
constexpr u64 kLegacyAreaSize = 0x20000;
constexpr u64 kLowMemory = 0xA0000;
constexpr u64 kAcpiArea = 0x7FFE0000;
constexpr u64 kAcpiAreaSize = 0x10000;

// The built-in firmware: low memory and the legacy BIOS area, an RSDP in it
// naming an RSDT with an MCFG (segment 0, buses 0-255 at the machine's
// configuration window, kConfigWindowBase), and an SMBIOS entry point; the
// kernel shows the MCFG as its own file too.
void InstallDefaultFirmware(SimulatedFirmware &firmware);

} // namespace zkt::sim::bios

#endif
