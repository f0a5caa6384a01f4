// The firmware table scans on simulated memory holding tables the tests
// build: what is found with checksums right and wrong, lengths that run past
// what can be read, the RSDP from the UEFI system table, the XSDT of an
// RSDP without an RSDT, the MCFG configuration address by segment and start
// bus (the kernel's own copy preferred), the interrupt routing and SMBIOS
// tables with their size rules, and the iSCSI boot table.
#include <gtest/gtest.h>

#include "../../support/device_location.h"
#include "../zel_test_support.h"
#include "os_settings.h"
#include "sim/core/bios_tables.h"
#include "zel_bios.h"

namespace zkt::test {
namespace {

namespace bios = zkt::sim::bios;

// Lays out a small simulated physical memory for each test, fills it with firmware tables and
// checks what the library's scans make of them. SetUp leaves only three bare regions, so a scan
// can find just what the test itself has put there. Tests build table bytes with the bios helpers,
// store them through Put or AcpiWith, then compare the addresses, sizes and status codes that the
// scans return. The MCFG address cache is global and outlives a host, so it is reset before and
// after each test, and also within a test that needs a fresh search.
class BiosTablesTest : public ::testing::Test {
protected:
    static constexpr u64 kTables = 0x7FFE0000;

    void SetUp() override
    {
        // The host has to exist before firmware() is used, since that goes through the current
        // simulation.
        host_ = std::make_unique<VirtualHost>();
        firmware().Clear();
        firmware().AddRegion(bios::kLowMemory, bios::kLegacyArea - bios::kLowMemory);
        firmware().AddRegion(bios::kLegacyArea, bios::kLegacyAreaSize);
        // This region ends at 0x7FFEFFFF. Tests about tables that run past memory count on nothing
        // being mapped after it.
        firmware().AddRegion(kTables, 0x10000);
        _ZelResetAcpiMcfgCache();
    }
    void TearDown() override
    {
        // Checked while the host still exists, because the count lives in its firmware. It covers
        // the failing scans as well: a scan that gives up on a table must still unmap it.
        EXPECT_EQ(firmware().live_mappings(), 0u) << "every mapping is given back";
        _ZelResetAcpiMcfgCache();
        host_.reset();
    }
    zkt::sim::SimulatedFirmware &firmware() { return zkt::sim::Current()->firmware; }
    // A failed ASSERT_TRUE leaves only this helper. The test is marked as failed but carries on
    // with the table absent.
    void Put(u64 address, const std::vector<u8> &bytes) { ASSERT_TRUE(firmware().Write(address, bytes)); }
    static DEVICE_LOCATION Location(u8 segment, u8 bus, u8 device, u8 function)
    {
        // The segment comes first in this helper but last in DeviceAt.
        return zkt::test::DeviceAt(bus, device, function, segment);
    }
    // An RSDP in the legacy area naming an RSDT of the given tables.
    void AcpiWith(const std::vector<std::vector<u8>> &tables, u64 rsdp_at = bios::kLegacyArea + 0x100)
    {
        std::vector<u32> addresses;
        // The RSDT sits at kTables and the tables follow in steps of 0x100, so two tables land at
        // 0x7FFE0100 and 0x7FFE0200. A table longer than 0x100 bytes would have its tail
        // overwritten by the next one.
        u64 at = kTables + 0x100;
        for (const std::vector<u8> &table : tables) {
            Put(at, table);
            // RSDT entries are 32 bits wide, so tables listed this way must lie below 4 GB.
            addresses.push_back((u32)at);
            at += 0x100;
        }
        Put(kTables, bios::Rsdt(addresses));
        Put(rsdp_at, bios::Rsdp((u32)kTables));
    }

    std::unique_ptr<VirtualHost> host_;
};

TEST_F(BiosTablesTest, TheRsdpIsTakenOnlyWithItsChecksumRight)
{
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), 0u);
    EXPECT_EQ(ZelTestBiosAcpi(), ZEL_RSDP_NOT_FOUND);
    std::vector<u8> bad = bios::Rsdp((u32)kTables);
    // Offset 8 holds the checksum of an RSDP, so the signature still matches and only the sum can
    // rule the candidate out.
    bios::BreakChecksum(bad, 8);
    Put(bios::kLegacyArea + 0x40, bad);
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), 0u);
    // The bad candidate stays at 0x40, so the scan has to go on past it to reach this one.
    Put(bios::kLegacyArea + 0x80, bios::Rsdp((u32)kTables));
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), bios::kLegacyArea + 0x80);
    // Only 16-byte steps are looked at.
    firmware().Write(bios::kLegacyArea + 0x80, std::vector<u8>(20, 0));
    // 0x88 is eight bytes off a 16-byte boundary, so a complete and valid RSDP here is still not
    // seen.
    Put(bios::kLegacyArea + 0x88, bios::Rsdp((u32)kTables));
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), 0u);
    // A candidate at the very end of the area is read only as far as memory goes.
    Put(bios::kLegacyArea + bios::kLegacyAreaSize - 16, std::vector<u8>{'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '});
    // Only 16 bytes are left after this signature, while the checksum of an RSDP covers 20.
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), 0u);
    // This start lies 0x20000 bytes below the top of the 64-bit address space. No memory is there,
    // and an end address worked out from it can wrap round to 0.
    EXPECT_EQ(_ZelFindRsdPtrStructureTable(0xFFFFFFFFFFFE0000ull), 0u);
}

TEST_F(BiosTablesTest, AnAsfTableAmongTwoEntriesIsFoundAndNothingBeyondIsRead)
{
    const std::vector<u8> asf = bios::AcpiTable("ASF!", std::vector<u8>(20, 0x11));
    AcpiWith({bios::AcpiTable("APIC", {1, 2, 3, 4}), asf});
    // The RSDT is 44 bytes: two entries. What follows it must not count.
    Put(kTables + 44, std::vector<u8>{0x00, 0x04, 0xFE, 0x7F});
    u32 length = 0;
    // ASF! is the second table given to AcpiWith, hence 0x200. The four bytes placed after the
    // RSDT read as 0x7FFE0400 in little-endian order, which would pass for a third entry if the
    // length were ignored.
    EXPECT_EQ(_ZelGetAcpiAsfBaseAddress(&length, bios::kLegacyArea), kTables + 0x200);
    EXPECT_EQ(length, asf.size());
    EXPECT_EQ(ZelTestBiosAcpi(), ZEL_SUCCESS);
    // The PCI Express test looks for an MCFG, and this RSDT lists none.
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_ACPI_TABLE_NOT_FOUND);

    // An ASF table with a wrong checksum is not the platform's ASF table.
    std::vector<u8> bad = asf;
    bios::BreakChecksum(bad, 9);
    Put(kTables + 0x200, bad);
    EXPECT_EQ(_ZelGetAcpiAsfBaseAddress(&length, bios::kLegacyArea), 0u);
    // The RSDP is valid now, so the answer is a missing table, not ZEL_RSDP_NOT_FOUND as with
    // empty memory.
    EXPECT_EQ(ZelTestBiosAcpi(), ZEL_ACPI_TABLE_NOT_FOUND);
    // Nor one whose length runs past the memory there is.
    std::vector<u8> long_table = asf;
    // Twice the 0x10000 bytes of the region. Offset 4 of an ACPI header is the table's length.
    const u32 huge = 0x20000;
    memcpy(&long_table[4], &huge, 4);
    Put(kTables + 0x200, long_table);
    EXPECT_EQ(_ZelGetAcpiAsfBaseAddress(nullptr, bios::kLegacyArea), 0u);
}

TEST_F(BiosTablesTest, RootTablesWithBadChecksumsOrLengthsListNothing)
{
    AcpiWith({bios::Mcfg({{0xB0000000, 0, 0, 255}})});
    // Shows that the chain works while intact, so the zeros below come from the damaged RSDT and
    // not from the MCFG, which stays valid throughout.
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(bios::kLegacyArea), 0xB0000000u);
    std::vector<u8> rsdt = bios::Rsdt({(u32)kTables + 0x100});
    bios::BreakChecksum(rsdt, 9);
    Put(kTables, rsdt);
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(bios::kLegacyArea), 0u);
    rsdt = bios::Rsdt({(u32)kTables + 0x100});
    const u32 short_length = 20; // shorter than its own header
    // An ACPI header is 36 bytes. With a length of 20, an entry count worked out as (length - 36)
    // / 4 would be a huge number in unsigned arithmetic, so the length has to be refused before it
    // is used.
    memcpy(&rsdt[4], &short_length, 4);
    Put(kTables, rsdt);
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(bios::kLegacyArea), 0u);
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_ACPI_TABLE_NOT_FOUND);
}

TEST_F(BiosTablesTest, TheUefiSystemTableGivesTheRsdpAndAnXsdtServesWithoutAnRsdt)
{
    // No RSDP in the legacy area; the system table names one elsewhere,
    // revision 2 with only an XSDT holding a 64-bit table address.
    firmware().AddRegion(0x100000000ull, 0x1000);
    // The table lies at 4 GB, out of reach of a 32-bit RSDT entry. Only the XSDT can name it.
    Put(0x100000000ull, bios::Mcfg({{0x4000000000ull, 0, 0, 63}}));
    Put(kTables, bios::Xsdt({0x100000000ull}));
    Put(kTables + 0x800, bios::Rsdp(0, kTables));
    firmware().SetFile("efi/systab", "MPS=0xfc9e0\nACPI20=0x7ffe0800\nACPI=0x7ffe0800\nSMBIOS=0x7f9c2000\n");
    EXPECT_EQ(_ZelFindEfiRsdPtrStructureTable(), kTables + 0x800) << "not only the first line is read";
    // The legacy area holds no RSDP, so this address can only have come by way of the system table
    // file.
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(bios::kLegacyArea), 0x4000000000ull);
    u64 address = 0;
    ASSERT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 3, 0, 1), nullptr, &address), ZEL_SUCCESS);
    // The configuration window gives each bus 1 MB, each device 32 KB and each function 4 KB. Bus
    // 3, function 1 is therefore at offset 0x301000, and the result is 0x4000301000.
    EXPECT_EQ(address, 0x4000000000ull + (3u << 20) + (1u << 12)) << "64 bits kept";
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_SUCCESS);
    // A file that names no ACPI entry gives the same answer as no file at all.
    firmware().SetFile("efi/systab", "SMBIOS=0x7f9c2000\n");
    EXPECT_EQ(_ZelFindEfiRsdPtrStructureTable(), 0u);
    firmware().RemoveFile("efi/systab");
    EXPECT_EQ(_ZelFindEfiRsdPtrStructureTable(), 0u);
}

TEST_F(BiosTablesTest, TheConfigurationAddressTakesSegmentAndStartBusIntoAccount)
{
    // Each entry is base, segment, first bus and last bus. The base belongs to the first bus: bus
    // 130 in the range from 128 is 2 MB into its window, so device 2 there is at 0xC0000000 +
    // 0x200000 + 0x10000 = 0xC0210000.
    AcpiWith({bios::Mcfg({{0xE0000000, 0, 0, 127}, {0xC0000000, 0, 128, 255}, {0x38000000000ull, 1, 16, 31}})});
    struct Case {
        DEVICE_LOCATION location;
        STATUS_CODE status;
        u64 address;
    };
    const Case cases[] = {
        {Location(0, 3, 0, 1), ZEL_SUCCESS, 0xE0000000ull + (3 << 20) + (1 << 12)},
        {Location(0, 0, 31, 7), ZEL_SUCCESS, 0xE0000000ull + (31 << 15) + (7 << 12)},
        {Location(0, 130, 2, 0), ZEL_SUCCESS, 0xC0000000ull + (2ull << 20) + (2 << 15)},
        {Location(1, 17, 0, 0), ZEL_SUCCESS, 0x38000000000ull + (1 << 20)},
        {Location(1, 15, 0, 0), ZEL_ACPI_TABLE_NOT_FOUND, 0},
        {Location(2, 0, 0, 0), ZEL_ACPI_TABLE_NOT_FOUND, 0},
    };
    for (const Case &c : cases) {
        // Set to zero on each turn, so the failing cases also show that no address is left behind
        // with an error.
        u64 address = 0;
        EXPECT_EQ(_ZelGetPciExpressBaseAddress(c.location, nullptr, &address), c.status)
            << (int)c.location.Segment << ":" << (int)c.location.Bus;
        EXPECT_EQ(address, c.address) << (int)c.location.Segment << ":" << (int)c.location.Bus;
    }
    // The cached base is that of the first entry, for segment 0, although the last lookup was for
    // segment 2 and failed.
    EXPECT_EQ(Global_AcpiMcfgBaseAddress, 0xE0000000u);
    EXPECT_EQ(Global_AcpiMcfgBaseAddrValid, 1);
    // Found once: later changes of memory do not matter until the cache is reset.
    firmware().Write(kTables, std::vector<u8>(64, 0));
    u64 address = 0;
    // The zeros wiped out the RSDT, which takes 40 bytes with its single entry. A new search would
    // fail, so success here means the cache answered.
    EXPECT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 1, 0, 0), nullptr, &address), ZEL_SUCCESS);
    _ZelResetAcpiMcfgCache();
    EXPECT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 1, 0, 0), nullptr, &address), ZEL_ACPI_TABLE_NOT_FOUND);
    // The table cannot be found at this point either, so this status shows that the missing output
    // pointer is noticed before any search.
    EXPECT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 1, 0, 0), nullptr, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(BiosTablesTest, TheKernelsCopyOfTheMcfgIsPreferred)
{
    AcpiWith({bios::Mcfg({{0xE0000000, 0, 0, 255}})});
    // The two copies differ only in their base address, which tells the checks below which one was
    // used.
    const std::vector<u8> kernel = bios::Mcfg({{0xD0000000, 0, 0, 255}});
    firmware().SetFile("acpi/tables/MCFG", std::string(kernel.begin(), kernel.end()));
    u64 address = 0;
    ASSERT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 0, 0, 0), nullptr, &address), ZEL_SUCCESS);
    EXPECT_EQ(address, 0xD0000000u);
    EXPECT_EQ(ZelTestBiosAcpi(), ZEL_ACPI_TABLE_NOT_FOUND) << "the kernel shows its tables, ASF! is not among them";
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_SUCCESS);
    // A kernel copy that is not right is not used.
    std::vector<u8> bad = kernel;
    bios::BreakChecksum(bad, 9);
    firmware().SetFile("acpi/tables/MCFG", std::string(bad.begin(), bad.end()));
    // Without this reset the cached 0xD0000000 would be returned and the damaged file never looked
    // at.
    _ZelResetAcpiMcfgCache();
    ASSERT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 0, 0, 0), nullptr, &address), ZEL_SUCCESS);
    EXPECT_EQ(address, 0xE0000000u);
}

TEST_F(BiosTablesTest, TheInterruptRoutingTableSkipsInvalidCandidates)
{
    // With no table present the search result comes first, and the null pointers are not
    // complained about. Once a table exists, a null argument gives ZEL_INVALID_PARAMETER.
    EXPECT_EQ(ZelGetPciIrqRoutingTable(nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    std::vector<u8> too_small = bios::Pir(48);
    // 32 bytes is the header of a routing table alone, with no 16-byte slot entry behind it. The
    // size field is at offset 6.
    const u16 size32 = 32;
    memcpy(&too_small[6], &size32, 2);
    Put(bios::kLegacyArea + 0x1000, too_small);
    std::vector<u8> bad_sum = bios::Pir(64);
    bios::BreakChecksum(bad_sum, 31);
    Put(bios::kLegacyArea + 0x1100, bad_sum);
    std::vector<u8> past_end = bios::Pir(64);
    // Only 48 of the 64 bytes fit before the area ends, so the stated size reaches beyond it.
    Put(bios::kLegacyArea + bios::kLegacyAreaSize - 48, std::vector<u8>(past_end.begin(), past_end.begin() + 48));
    EXPECT_EQ(ZelGetPciIrqRoutingTable(nullptr, nullptr), ZEL_NOT_IMPLEMENTED);

    const std::vector<u8> table = bios::Pir(80);
    Put(bios::kLegacyArea + 0x1200, table);
    // One byte too few. The refused call stores the needed 80 here, and the successful call below
    // relies on that value.
    u32 size = 79;
    std::vector<u8> buffer(80);
    EXPECT_EQ(ZelGetPciIrqRoutingTable(buffer.data(), &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 80u);
    EXPECT_EQ(ZelGetPciIrqRoutingTable(buffer.data(), nullptr), ZEL_INVALID_PARAMETER);
    // A null buffer is an error here and not a way to ask for the size, unlike in
    // ZelGetSmbiosTables.
    EXPECT_EQ(ZelGetPciIrqRoutingTable(nullptr, &size), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelGetPciIrqRoutingTable(buffer.data(), &size), ZEL_SUCCESS);
    EXPECT_EQ(buffer, table);
}

TEST_F(BiosTablesTest, SmbiosEntryPointAndStructureTable)
{
    u8 entry[31] = {};
    EXPECT_EQ(ZelGetSmbiosTables(entry, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    const std::vector<u8> structures = {1, 4, 0, 0, 0, 0, 'x', 0, 0};
    Put(kTables + 0x400, structures);
    std::vector<u8> bad = bios::SmbiosEntryPoint((u32)kTables + 0x400, (u16)structures.size());
    bios::BreakChecksum(bad, 4);
    Put(bios::kLegacyArea + 0x2000, bad);
    EXPECT_EQ(ZelGetSmbiosTables(entry, nullptr, nullptr), ZEL_NOT_IMPLEMENTED);
    const std::vector<u8> good = bios::SmbiosEntryPoint((u32)kTables + 0x400, (u16)structures.size());
    // The next 16-byte step after the bad entry point. An entry point is 31 bytes long, so this
    // one overwrites the bad one's tail but leaves its signature at 0x2000 for the scan to pass
    // over.
    Put(bios::kLegacyArea + 0x2010, good);
    EXPECT_EQ(_ZelFindSmbiosStructureTable(), bios::kLegacyArea + 0x2010);

    ASSERT_EQ(ZelGetSmbiosTables(entry, nullptr, nullptr), ZEL_SUCCESS) << "only the entry point";
    EXPECT_EQ(std::vector<u8>(entry, entry + 31), good);
    u32 size = 0;
    // A null table with a size pointer asks for the size needed, and the answer is 9.
    EXPECT_EQ(ZelGetSmbiosTables(entry, nullptr, &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, structures.size());
    std::vector<u8> table(16, 0xEE);
    size = 4;
    EXPECT_EQ(ZelGetSmbiosTables(entry, table.data(), &size), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(ZelGetSmbiosTables(entry, table.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetSmbiosTables(nullptr, table.data(), &size), ZEL_INVALID_PARAMETER);
    size = 16;
    ASSERT_EQ(ZelGetSmbiosTables(entry, table.data(), &size), ZEL_SUCCESS);
    // On success the size goes down from the 16 offered to the 9 used, and the tenth byte keeps
    // its 0xEE because nothing is written past the table.
    EXPECT_EQ(size, structures.size());
    EXPECT_EQ(std::vector<u8>(table.begin(), table.begin() + 9), structures);
    EXPECT_EQ(table[9], 0xEE);

    // A structure table that runs past the memory there is: the mapping's
    // failure, and nothing copied.
    Put(bios::kLegacyArea + 0x2010, bios::SmbiosEntryPoint((u32)kTables + 0xFFF8, 16));
    // The entry point now places 16 bytes at 0xFFF8 in a region of 0x10000, eight too many.
    // Refilling the buffer makes even a partial copy visible.
    std::fill(table.begin(), table.end(), 0xEE);
    size = 16;
    EXPECT_EQ(ZelGetSmbiosTables(entry, table.data(), &size), ZEL_OS_MAPPING_FAILED);
    EXPECT_EQ(table, std::vector<u8>(16, 0xEE));
}

TEST_F(BiosTablesTest, TheIscsiBootTableNamesTheBootAdapter)
{
    // Taken from the settings so that the table carries the very id the scan compares with.
    const std::string oem = zel::os::Settings().ibft_oem_id;
    EXPECT_EQ(ZelIsAdapterIscsiBoot(nullptr), 0);
    const DEVICE_LOCATION boot = Location(0, 0x3B, 0, 1);
    EXPECT_EQ(ZelIsAdapterIscsiBoot(&boot), 0);
    // Another maker's table is passed over; a bad checksum too.
    Put(0xA1000, bios::Ibft("OTHER", bios::IbftNic(0x3B, 0, 1), 0));
    EXPECT_EQ(_ZelFindIscsiIbftTable(), 0u);
    std::vector<u8> bad = bios::Ibft(oem, bios::IbftNic(0x3B, 0, 1), 0);
    bios::BreakChecksum(bad, 9);
    Put(0xA2000, bad);
    EXPECT_EQ(_ZelFindIscsiIbftTable(), 0u);
    // The two rejected tables stay in memory below this one, so the scan has to pass both. The
    // boot adapter is placed second to show that both NIC entries are compared.
    Put(0xA3000, bios::Ibft(oem, bios::IbftNic(0x10, 2, 0), bios::IbftNic(0x3B, 0, 1)));
    EXPECT_EQ(_ZelFindIscsiIbftTable(), 0xA3000u);
    EXPECT_EQ(ZelIsAdapterIscsiBoot(&boot), 1) << "as NIC 2";
    const DEVICE_LOCATION first = Location(0, 0x10, 2, 0);
    EXPECT_EQ(ZelIsAdapterIscsiBoot(&first), 1) << "as NIC 1";
    // Same bus and device as the boot adapter but function 0 instead of 1, so the function number
    // has to count.
    const DEVICE_LOCATION other = Location(0, 0x3B, 0, 0);
    EXPECT_EQ(ZelIsAdapterIscsiBoot(&other), 0);
    // Without low memory nothing can be looked for.
    firmware().Clear();
    EXPECT_EQ(_ZelFindIscsiIbftTable(), 0u);
    EXPECT_EQ(_ZelScanMemoryForIscsiTable(0xA0000, 470), 0u);
}

TEST_F(BiosTablesTest, TheBuiltInHostHasAnMcfgForItsBuses)
{
    // Drops the regions made by SetUp, so that the checks below see only the default layout.
    zkt::sim::Current()->firmware.Clear();
    bios::InstallDefaultFirmware(zkt::sim::Current()->firmware);
    u64 address = 0;
    ASSERT_EQ(_ZelGetPciExpressBaseAddress(Location(0, 1, 0, 1), nullptr, &address), ZEL_SUCCESS);
    // Bus 1, function 1 gives an offset of 0x100000 + 0x1000 = 0x101000 into the window.
    EXPECT_EQ(address, zkt::sim::kConfigWindowBase + (1 << 20) + (1 << 12));
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_SUCCESS);
    u8 entry[31];
    EXPECT_EQ(ZelGetSmbiosTables(entry, nullptr, nullptr), ZEL_SUCCESS);
    EXPECT_NE(_ZelFindRsdPtrStructureTable(bios::kLegacyArea), 0u);
}

} // namespace
} // namespace zkt::test
