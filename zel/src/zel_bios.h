/* The platform firmware's tables: the PCI interrupt routing table ("$PIR"),
 * the SMBIOS entry point and structure table, the ACPI tables reached from
 * the RSDP (RSDT or XSDT, ASF!, MCFG) with the memory-mapped PCI Express
 * configuration address of a device, and the iSCSI boot firmware table.
 * Addresses are physical and 64-bit. Every table found is checked: its
 * signature, a length that stays inside what was mapped, and its checksum. */
#ifndef ZEL_BIOS_H
#define ZEL_BIOS_H

#include "zel_device.h"
#include "zel_status.h"

#define ZEL_RSDP_NOT_FOUND 0xC86A1001u
#define ZEL_ACPI_TABLE_NOT_FOUND 0xC86A1002u

#define ZEL_BIOS_AREA_START 0xE0000ull
#define ZEL_BIOS_AREA_SIZE 0x20000u
#define ZEL_SMBIOS_ENTRY_POINT_SIZE 31u
#define ZEL_IBFT_READ_SIZE 470u

/* The MCFG allocations found once per process. */
extern u64 Global_AcpiMcfgBaseAddress;
extern u8 Global_AcpiMcfgBaseAddrValid;

ZEL_API STATUS_CODE ZelGetPciIrqRoutingTable(u8 *buffer, u32 *size);
ZEL_API STATUS_CODE ZelGetSmbiosTables(u8 *entry_point, u8 *table, u32 *size);
ZEL_API STATUS_CODE ZelTestBiosAcpi(void);
ZEL_API STATUS_CODE ZelTestBiosPciE(void);
/* The memory-mapped configuration address of the device: the MCFG allocation
 * of its segment whose bus range holds its bus, plus (bus - start bus) << 20,
 * device << 15 and function << 12. */
ZEL_API STATUS_CODE _ZelGetPciExpressBaseAddress(DEVICE_LOCATION location, void *ignored, u64 *address);
ZEL_API u8 ZelIsAdapterIscsiBoot(const DEVICE_LOCATION *location);

/* The searches; 0 (or null) when nothing is found. */
ZEL_API u64 _ZelFindEfiRsdPtrStructureTable(void);
ZEL_API u64 _ZelFindRsdPtrStructureTable(u64 start);
ZEL_API u64 _ZelFindSmbiosStructureTable(void);
/* The first valid "$PIR" table inside the mapped legacy BIOS area. */
ZEL_API const void *_ZelFindIrqRoutingTable(const void *mapped_area);
ZEL_API u32 _ZelReadMemoryAddress32(const void *mapped);
ZEL_API u64 _ZelGetAcpiAsfBaseAddress(u32 *length, u64 start);
/* The base address of the MCFG table's first allocation. */
ZEL_API u64 _ZelGetAcpiMcfgBaseAddress(u64 start);
ZEL_API u64 _ZelFindIscsiIbftTable(void);
ZEL_API u64 _ZelScanMemoryForIscsiTable(u64 start, u32 size);
/* Forgets the MCFG allocations found (a restarted access layer, tests). */
ZEL_API void _ZelResetAcpiMcfgCache(void);

/* What the OS layer gives the searches: the physical memory, mapped for
 * reading only, and the tables the kernel shows itself. */
ZEL_API const void *_ZelMapFirmwareMemory(u64 physical, u32 length);
ZEL_API void _ZelUnmapFirmwareMemory(const void *address, u32 length);
/* A file of the kernel's firmware directory ("efi/systab",
 * "acpi/tables/MCFG"): *size is the buffer's size on entry and the file's on
 * return. 0xC86A0002 when the buffer is too small, 0xC86A8025 when the file
 * is not there. */
ZEL_API STATUS_CODE _ZelReadOsFirmwareFile(const char *name, u8 *buffer, u32 *size);
/* 1 when the kernel shows the ACPI tables it found (then a table missing
 * there is missing from the platform). */
ZEL_API u8 _ZelOsShowsAcpiTables(void);
/* The maker's OEM ID looked for in the iSCSI boot firmware table (5 characters, a setting). */
ZEL_API const char *_ZelIbftOemId(void);

#endif
