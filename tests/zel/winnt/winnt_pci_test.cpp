// Registers and configuration space through the Windows road: the records
// the layer sends, the byte-range loops, the MCFG base, and configuration
// space dumped for the PCI lister.
#include <gtest/gtest.h>

#include <stdio.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "pci_os_road.h"
#include "sim/core/bios_tables.h"
#include "sim/core/config_dump.h"
#include "sim/core/heap_shortage.h"
#include "tests/zel/winnt/winnt_support.h"
#include "zel_bios.h"

namespace zkt::test {
namespace {

// The gigabit function's BAR 0 mapped through the driver.
class WinntMappedBarTest : public WinntTest {
protected:
    void SetUp() override
    {
        WinntTest::SetUp();
        gigabit = Gigabit();
        ASSERT_NE(gigabit, nullptr);
        bar = gigabit->BarAddress(0);
        ASSERT_EQ(ZelMmapAddress(&mapped, bar, &length), ZEL_SUCCESS);
        ASSERT_NE(mapped, nullptr);
    }
    void TearDown() override
    {
        if (mapped) {
            EXPECT_EQ(ZelUnmapAddress(mapped, bar, length), ZEL_SUCCESS);
        }
        WinntTest::TearDown();
    }

    zkt::sim::SimFunction *gigabit = nullptr;
    u64 bar = 0;
    void *mapped = nullptr;
    u32 length = 0x20000;
};

TEST_F(WinntMappedBarTest, RegisterReadThroughMappingEqualsTheModel)
{
    ASSERT_EQ(port->Of(ZEL_GROUP_OS, 25).size(), 1u);
    for (u32 offset : {0x0u, 0x8u, 0x5400u}) {
        SCOPED_TRACE(offset);
        const u32 read = ZelReadRegister32((u8 *)mapped + offset);
        EXPECT_EQ(read, (u32)sim().machine.ReadMemory(bar + offset, 4));
        const std::vector<SentRecord> reads = port->Of(ZEL_GROUP_OS, 15);
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(FieldOf<u64>(reads.back(), 8), (u64)(uintptr_t)mapped + offset);
    }
}

// The checked reads tell a register the driver failed to read (a read fault
// of the function) from one that reads 0, at every width.
TEST_F(WinntMappedBarTest, CheckedRegisterReadsTellAFailedRequest)
{
    u8 *status = (u8 *)mapped + 0x8;
    u32 word = 0;
    u16 half = 0;
    u8 byte = 0;
    EXPECT_EQ(ZelReadRegister32Checked(status, &word), 1);
    EXPECT_EQ(word, (u32)sim().machine.ReadMemory(bar + 0x8, 4));
    gigabit->model()->injected_faults().FailRegisters(0, 0x8, 0x8, zkt::sim::Faults::Access::Read, 3);
    EXPECT_EQ(ZelReadRegister32Checked(status, &word), 0);
    EXPECT_EQ(ZelReadRegister16Checked(status, &half), 0);
    EXPECT_EQ(ZelReadRegister8Checked(status, &byte), 0);
    EXPECT_EQ(word | half | byte, 0u);
    EXPECT_EQ(ZelReadRegister16Checked(status, &half), 1) << "the fault spent";
}

// The dword requests of a range operation: index and byte mask.
struct RangeCase {
    const char *name;
    bool write;
    u32 offset, length;
    std::vector<std::pair<u32, u8>> requests; // index, mask (reads: 0)
};

TEST_F(WinntTest, RangeOperationsSendTheirDwords)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    const DEVICE_LOCATION location = LocationOf(*gigabit);
    const RangeCase cases[] = {
        {"read 6 at 0x102", false, 0x102, 6, {{0x40, 0}, {0x41, 0}}},
        {"write 3 at 0x41", true, 0x41, 3, {{0x10, 0xE}}},
        {"write 5 at 3", true, 3, 5, {{0, 0x8}, {1, 0xF}}},
        {"read nothing", false, 0x10, 0, {}},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        port->records.clear();
        u8 bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        const STATUS_CODE status = c.write ? _ZelOsWritePciExConfigSpace(location, c.offset, c.length, bytes)
                                           : _ZelOsReadPciExConfigSpace(location, c.offset, c.length, bytes);
        EXPECT_EQ(status, ZEL_SUCCESS);
        const std::vector<SentRecord> sent = port->Of(ZEL_GROUP_PCI, c.write ? 6 : 4);
        ASSERT_EQ(sent.size(), c.requests.size());
        for (size_t i = 0; i < sent.size(); i++) {
            EXPECT_EQ(FieldOf<u32>(sent[i], 272), c.requests[i].first);
            if (c.write) {
                EXPECT_EQ(FieldOf<u8>(sent[i], 276), c.requests[i].second);
            }
        }
    }
    // The read took bytes 2 and 3 of dword 0x40 and all of 0x41.
    u8 read[6];
    ASSERT_EQ(_ZelOsReadPciExConfigSpace(location, 0x102, 6, read), ZEL_SUCCESS);
    for (u32 i = 0; i < 6; i++)
        EXPECT_EQ(read[i], (u8)gigabit->ConfigRead(0x102 + i, 1)) << i;
    // The write of 3 bytes at 0x41 lands in bytes 1 to 3 of dword 0x10.
    const u8 data[3] = {0xA1, 0xB2, 0xC3};
    const u32 before = gigabit->ConfigRead(0x40, 4);
    ASSERT_EQ(_ZelOsWritePciExConfigSpace(location, 0x41, 3, data), ZEL_SUCCESS);
    EXPECT_EQ(gigabit->ConfigRead(0x40, 1), before & 0xFF) << "byte 0 is not enabled";
}

TEST_F(WinntTest, FailingDwordEndsTheRangeRead)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    sim().driver.InjectFailure(ZEL_GROUP_PCI, 4, zkt::sim::SimulatedDriver::Failure::Status, 0xC86A1234u, 1);
    u8 bytes[8] = {};
    EXPECT_EQ(_ZelOsReadPciExConfigSpace(LocationOf(*gigabit), 0, 8, bytes), 0xC86A1234u);
    EXPECT_EQ(port->Of(ZEL_GROUP_PCI, 4).size(), 1u) << "later dwords are not read";
}

TEST_F(WinntTest, RefusedConfigurationReadStoresAllOnes)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    const DEVICE_LOCATION location = LocationOf(*gigabit);
    u32 value = 0;
    sim().driver.InjectFailure(ZEL_GROUP_PCI, 4, zkt::sim::SimulatedDriver::Failure::Status, 0xC86A2017u, 1);
    EXPECT_EQ(_ZelOSReadPciConfig32(location, 0, &value), 0xC86A2017u);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // A failed control call or an unsent request is no success with 0: the
    // record's presets would answer status 0 and value 0.
    port->refuse = true;
    value = 0;
    EXPECT_EQ(_ZelOSReadPciConfig32(location, 0, &value), ZEL_IOCTL_FAILED);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(_ZelOSWritePciConfig32(location, 1, 0), ZEL_IOCTL_FAILED);
    port->refuse = false;
    ZelExitOs();
    value = 0;
    EXPECT_EQ(_ZelOSReadPciConfig32(location, 0, &value), ZEL_IOCTL_FAILED);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(_ZelPermitPciDevice(location), ZEL_IOCTL_FAILED);
    // The driver's own answer stays.
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOSReadPciConfig32(location, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, gigabit->ConfigRead(0, 4));
}

// A driver that refuses a request may still complete the control call with
// an error after writing its status into the record: the status is what
// tells the caller why (a device it does not serve, its own failure), so it
// is kept; a failed call that left the record saying success is no answer.
TEST_F(WinntTest, AFailedControlCallKeepsTheStatusTheDriverWrote)
{
    using Failure = zkt::sim::SimulatedDriver::Failure;
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    const DEVICE_LOCATION location = LocationOf(*gigabit);
    static u32 value;
    static u32 version;
    struct {
        const char *name;
        u32 group;
        u64 id;
        u32 written; // the status in the record; 0: the driver says success
        std::function<STATUS_CODE()> call;
        STATUS_CODE status;
    } cases[] = {
        {"permit of a device the driver does not serve", ZEL_GROUP_PCI, 7, 0xC86A8029u,
         [&] { return _ZelPermitPciDevice(location); }, 0xC86A8029u},
        {"permit the driver fails", ZEL_GROUP_PCI, 7, ZEL_PCI_IO_DRIVER_CALL_FAILED,
         [&] { return _ZelPermitPciDevice(location); }, ZEL_PCI_IO_DRIVER_CALL_FAILED},
        {"configuration read", ZEL_GROUP_PCI, 4, ZEL_PCI_IO_DRIVER_CALL_FAILED,
         [&] { return _ZelOSReadPciConfig32(location, 0, &value); }, ZEL_PCI_IO_DRIVER_CALL_FAILED},
        {"configuration write", ZEL_GROUP_PCI, 5, 0xC86A1234u,
         [&] { return _ZelOSWritePciConfig32(location, 1, 0); }, 0xC86A1234u},
        {"driver version", ZEL_GROUP_OS, 0, 0xC86A1234u, [] { return _ZelGetDriverVersion(&version); },
         0xC86A1234u},
        {"configuration read saying success", ZEL_GROUP_PCI, 4, 0,
         [&] { return _ZelOSReadPciConfig32(location, 0, &value); }, ZEL_IOCTL_FAILED},
        {"permit saying success", ZEL_GROUP_PCI, 7, 0, [&] { return _ZelPermitPciDevice(location); },
         ZEL_IOCTL_FAILED},
    };
    port->fail_answered = [](u32, u64) { return true; };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim().driver.InjectFailure(c.group, c.id, Failure::Status, c.written, 1);
        value = 0;
        EXPECT_EQ(c.call(), c.status);
        if (c.id == 4 && c.group == ZEL_GROUP_PCI) {
            EXPECT_EQ(value, 0xFFFFFFFFu) << "a failed read stores all ones";
        }
        sim().driver.ClearFailures();
    }
    port->fail_answered = nullptr;
}

TEST_F(WinntTest, McfgBase)
{
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(0), zkt::sim::kConfigWindowBase & 0xFFFFFFFFull);

    struct {
        const char *name;
        std::vector<u8> table;
        u64 base;
    } cases[] = {
        {"above 4 GiB: the low 32 bits", zkt::sim::bios::Mcfg({{0x1234500000ull << 4, 0, 0, 255}}),
         (0x1234500000ull << 4) & 0xFFFFFFFFull},
        // A table too short for its first entry: no base, nothing read past it.
        {"51 bytes", std::vector<u8>(51, 0xAB), 0},
        {"52 bytes", [] {
             std::vector<u8> t(52, 0);
             t[44] = 0x78, t[45] = 0x56, t[46] = 0x34, t[47] = 0x12;
             return t;
         }(),
         0x12345678},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host->mcfg_override = c.table;
        EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(0), c.base);
    }
    host->mcfg_override.clear();
    host->mcfg_present = false;
    EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(0), 0u);
    host->mcfg_present = true;
    {
        constexpr u32 kMcfg = 'M' | 'C' << 8 | 'F' << 16 | (u32)'G' << 24;
        zkt::sim::HeapShortage shortage(host->AcpiTable(kMcfg, nullptr, 0));
        EXPECT_EQ(_ZelGetAcpiMcfgBaseAddress(0), 0u) << "the table's block cannot be allocated";
    }
}

TEST_F(WinntTest, ConfigurationSpaceDumpedForTheLister)
{
    // Written here, decoded by the PCI lister in the native test that follows.
    std::ofstream out("winnt_config_dump.txt");
    for (zkt::sim::SimFunction *function : sim().machine.Present()) {
        u8 bytes[256];
        ASSERT_EQ(_ZelOsReadPciExConfigSpace(LocationOf(*function), 0, sizeof(bytes), bytes), ZEL_SUCCESS);
        out << zkt::sim::FormatConfigDump(function->address(), "device", bytes, sizeof(bytes));
    }
    std::ofstream ids("winnt_config_ids.txt");
    for (zkt::sim::SimFunction *function : sim().machine.Present()) {
        char line[64];
        snprintf(line, sizeof(line), "%04x:%04x\n", function->ConfigRead(0, 2), function->ConfigRead(2, 2));
        ids << line;
    }
}

TEST_F(WinntTest, RegisterReadsBesideModelReads)
{
    zkt::sim::SimFunction *gigabit = Gigabit();
    ASSERT_NE(gigabit, nullptr);
    const u64 bar = gigabit->BarAddress(0);
    void *mapped = nullptr;
    u32 length = 0x20000;
    ASSERT_EQ(ZelMmapAddress(&mapped, bar, &length), ZEL_SUCCESS);
    constexpr int kReads = 2000;
    zel::winnt::SetDriverPort(host); // the stand-in alone, no recording
    const auto a = std::chrono::steady_clock::now();
    u32 sum_road = 0;
    for (int i = 0; i < kReads; i++)
        sum_road += ZelReadRegister32((u8 *)mapped + 8);
    const auto b = std::chrono::steady_clock::now();
    u32 sum_model = 0;
    for (int i = 0; i < kReads; i++)
        sum_model += (u32)sim().machine.ReadMemory(bar + 8, 4);
    const auto c = std::chrono::steady_clock::now();
    EXPECT_EQ(sum_road, sum_model);
    const double road_us = std::chrono::duration<double, std::micro>(b - a).count() / kReads;
    const double model_us = std::chrono::duration<double, std::micro>(c - b).count() / kReads;
    printf("register read: Windows road %.2f us, model %.2f us\n", road_us, model_us);
}

} // namespace
} // namespace zkt::test
