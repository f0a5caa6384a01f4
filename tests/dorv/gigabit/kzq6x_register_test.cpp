// The gigabit family's register tests on simulated ports: the pattern tables
// of the older parts, the reset-value matrix of ZV15 and later by MAC type,
// and the PHY register test.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "dorv_test_support.h"
#include "kzq6x_port_support.h"
#include "kzq6x_d.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel_debug.h"

namespace {

using zkt::test::RunTest;

class Kzq6xRegisterTest : public zkt::test::Kzq6xPortFixture {};

TEST_F(Kzq6xRegisterTest, DefaultPortsPassTheirDeviceTests)
{
    StartHost();
    const struct {
        DEVICE_LOCATION location;
        const char *name;
        bool msix;
    } ports[] = {
        {Location(1, 0, 2), "ZV15 port", true},
        {Location(2, 0, 0), "JQ80 fibre", true},
        {Location(2, 0, 1), "JQ40 copper", true},
        {Location(0, 0x19, 0, 1), "chipset LAN", false},
    };
    for (const auto &port : ports) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = OpenNode(port.location, DORV_INIT_TXRX | DORV_INIT_EEPROM);
        for (u32 id : {3u, 1u, 4u})
            EXPECT_EQ(RunTest(node, id), ZEL_SUCCESS) << id;
        if (port.msix) {
            EXPECT_EQ(RunTest(node, 44), ZEL_SUCCESS);
        }
        EXPECT_TRUE(DorvIsTestSupported(node, 3) && DorvIsTestSupported(node, 4));
    }
}

// The reset-value matrix as each MAC type checks it: the registers the
// port's read log shows between the reset and the end of the matrix.
TEST_F(Kzq6xRegisterTest, ResetMatrixRowsByMacType)
{
    const std::vector<u32> kBase = {0x0, 0x18, 0x28, 0x2C, 0x30, 0x38, 0x170, 0x178};
    const struct {
        const char *name;
        const char *device_id;
        bool flash;
        u32 management; // 0x5B78 before the test
        std::vector<u32> read;
    } cases[] = {
        {"JQ84: rows 4 and 11 skipped", "0x1310", true, 0, {0x0, 0x18, 0x10, 0x14, 0x28, 0x2C, 0x30, 0x38, 0x170, 0x178}},
        // The simulated JQ40's flash reports no identity: row 3 goes too.
        {"JQ40 B: the management rows", "0x1321", true, 0,
         {0x0, 0x18, 0x28, 0x2C, 0x30, 0x38, 0x170, 0x178, 0x5800, 0x5B00, 0x4200}},
        {"JQ41", "0x1330", true, 0, kBase},
        {"JQ40 A without flash, management off", "0x1320", false, 0, kBase},
        {"JQ40 A without flash, management on", "0x1320", false, 0x80,
         {0x0, 0x18, 0x28, 0x2C, 0x30, 0x38, 0x170, 0x178, 0x5800, 0x5B00, 0x4200}},
        {"JQ63", "0x1340", true, 0, {0x0, 0x18, 0x14, 0x28, 0x2C, 0x30, 0x38, 0x170, 0x178, 0x100, 0x400, 0x5CB0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string topology = zkt::test::Jq40PortAs(c.device_id);
        if (!c.flash)
            topology.replace(topology.find("  setting flash yes\n"), 20, "");
        StartHost(topology);
        zkt::sim::GigabitModel &model = PortModel("02:00.1");
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 1), DORV_INIT_TXRX);
        model.registers().Poke(0x5B78, c.management);
        DORV_REGISTER_MATRIX_ENTRY rows[19];
        _DorvKZV15BuildRegisterMatrix(node, rows);
        model.registers().Write32(0, model.registers().Peek(0) | 0x4000000);
        model.layout().LogReads(true);
        EXPECT_EQ(_DorvGenericTestAdapterRegistersWithMatrix(node, rows, 19, nullptr), ZEL_SUCCESS);
        const std::vector<u32> log = model.layout().read_log();
        model.layout().LogReads(false);
        EXPECT_EQ(log, c.read);
        TearDown();
    }
}

// A bit that does not hold fails the register test: the pattern tables give
// the failing row's offset and reset the adapter (the bad value is gone),
// the reset-value matrix fails on the row that reads wrong.
TEST_F(Kzq6xRegisterTest, StuckBitFailsTheResetValueRow)
{
    StartHost(zkt::test::PortsTopology("  setting register-stuck-bit 0x38:8:0\n"));
    _ADAPTER_NODE *zv15 = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    u32 last = 0;
    EXPECT_EQ(DorvTestAdapterRegisters(zv15, &last, nullptr), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(last, 0u) << "the reset-value test leaves the last offset alone";
}

// The test's closing reset reads the station address again; a read that
// fails there fails the test with its status, for the reset-value matrix
// and the pattern tables alike, where the rows themselves passed.
TEST_F(Kzq6xRegisterTest, AFailedReadInTheClosingResetFailsTheTest)
{
    StartHost();
    const struct {
        DEVICE_LOCATION location;
        const char *function;
        const char *name;
        STATUS_CODE (*test)(_ADAPTER_NODE *, u32 *, _DORV_EVENT *);
    } ports[] = {
        {Location(1, 0, 2), "01:00.2", "ZV15 reset-value matrix", _DorvKZV15TestAdapterRegisters},
        {Location(0, 0x19, 0, 1), "0001:00:19.0", "chipset LAN pattern table", _DorvKzq6xTestAdapterRegisters},
    };
    for (const auto &port : ports) {
        SCOPED_TRACE(port.name);
        _ADAPTER_NODE *node = OpenNode(port.location, DORV_INIT_TXRX);
        u32 last = 0;
        PortModel(port.function)
            .injected_faults()
            .FailRegisters(0, 0x5404, 0x5404, zkt::sim::Faults::Access::Read, 1000);
        EXPECT_EQ(port.test(node, &last, nullptr), ZEL_OS_IO_FAILURE);
        PortModel(port.function).injected_faults().Clear();
        EXPECT_EQ(port.test(node, &last, nullptr), ZEL_SUCCESS) << "the healthy port passes";
    }
}

// The reset-value matrix judges what the control register's reset bit gave:
// a control word that cannot be read, or a reset write that is lost, leaves
// the register set unreset (and on an opened port it still reads as reset
// values), so the test answers that access's failure instead of judging it.
TEST_F(Kzq6xRegisterTest, AResetThatIsNotIssuedFailsTheResetValueTest)
{
    StartHost();
    const struct {
        DEVICE_LOCATION location;
        const char *function;
    } ports[] = {{Location(1, 0, 2), "01:00.2"}, {Location(2, 0, 1), "02:00.1"}};
    for (const auto &port : ports) {
        _ADAPTER_NODE *node = OpenNode(port.location, DORV_INIT_TXRX);
        for (const auto access : {zkt::sim::Faults::Access::Read, zkt::sim::Faults::Access::Write}) {
            SCOPED_TRACE(std::string(port.function) + (access == zkt::sim::Faults::Access::Read ? " read" : " write"));
            PortModel(port.function).injected_faults().FailRegisters(0, 0, 0, access, 1);
            EXPECT_EQ(_DorvKZV15TestAdapterRegisters(node, nullptr, nullptr), ZEL_OS_IO_FAILURE);
            PortModel(port.function).injected_faults().Clear();
        }
        EXPECT_EQ(_DorvKZV15TestAdapterRegisters(node, nullptr, nullptr), ZEL_SUCCESS) << "the healthy port passes";
    }
}

TEST_F(Kzq6xRegisterTest, StuckBitInAPatternRowNamesItAndResets)
{
    StartHost();
    _ADAPTER_NODE *lan = OpenNode(Location(0, 0x19, 0, 1), DORV_INIT_TXRX);
    zkt::sim::GigabitModel &model = PortModel("0001:00:19.0");
    model.layout().SetStuckBit(0x2810, 3, 0);
    u32 last = 0;
    EXPECT_EQ(DorvTestAdapterRegisters(lan, &last, nullptr), DORV_REGISTER_TEST_FAILED);
    EXPECT_EQ(last, 0x2810u);
    EXPECT_EQ(model.registers().Peek(0x2810), 0u) << "the adapter was reset after the failure";
    model.layout().ClearStuckBit();
    EXPECT_EQ(DorvTestAdapterRegisters(lan, &last, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(last, 0xFFFFFFFFu);
}

// The WKH LANs (MAC types 53 and 54) have no pattern table: the control
// register answering is enough, and no table register is touched.
TEST_F(Kzq6xRegisterTest, WkhLansPassWithoutATable)
{
    for (u16 device_id : {0x1260, 0x1270}) {
        SCOPED_TRACE(device_id);
        StartHost(zkt::sim::ChipsetLanTopology(device_id, "0x0e5a0d90"));
        _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0), DORV_INIT_TXRX);
        zkt::sim::GigabitModel &model = PortModel("00:19.0");
        model.layout().LogReads(true);
        u32 last = 0;
        EXPECT_EQ(DorvTestAdapterRegisters(node, &last, nullptr), ZEL_SUCCESS);
        EXPECT_EQ(last, 0xFFFFFFFFu);
        for (u32 offset : model.layout().read_log())
            EXPECT_TRUE(offset < 0x5200 || offset >= 0x5400) << "a multicast-table row: " << std::hex << offset;
        // A control register that never answers (three failed reads) is a
        // failed register test, not a pass: it is the one register these
        // LANs' test looks at.
        model.injected_faults().FailRegisters(0, 0, 3, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        Global_DebugPrintMask = 0x900000;
        const size_t mark = DebugText().size();
        EXPECT_EQ(DorvTestAdapterRegisters(node, &last, nullptr), DORV_REGISTER_TEST_FAILED);
        EXPECT_EQ(last, 0u) << "the control register's offset";
        size_t lines = 0;
        for (size_t at = DebugText().find("CTRL Reg read: ", mark); at != std::string::npos;
             at = DebugText().find("CTRL Reg read: ", at + 1))
            lines++;
        EXPECT_EQ(lines, 3u);
        TearDown();
    }
}

// A PHY that does not keep the advertisement written fails after three
// attempts with the write failure.
TEST_F(Kzq6xRegisterTest, PhyThatDoesNotKeepAWriteFails)
{
    StartHost(zkt::test::PortsTopology("  setting phy-stuck-bits 4:0x0100\n"));
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    const u64 start = Clock().Peek();
    EXPECT_EQ(_DorvKzq6xTestPhyRegisters(node), DORV_PHY_WRITE_FAILED);
    EXPECT_GE(MsSince(start), 3000u) << "three attempts, each after a reset and 1000 ms";
}

// The soft reset sets bit 15 in the PHY control word as it stands. A read
// of the word that failed (its MDI command lost) had 0x8000 alone written,
// autonegotiation and speed wiped; that attempt now fails without a write,
// and the next one resets the PHY from the word it reads.
TEST_F(Kzq6xRegisterTest, PhySoftResetWritesNothingOverAControlWordItCannotRead)
{
    StartHost(zkt::sim::ChipsetLanTopology(0x1230, "0x01410d50")); // the Yorskman PHY
    _ADAPTER_NODE *node = OpenNode(Location(0, 0x19, 0), DORV_INIT_TXRX);
    zkt::sim::GigabitModel &model = PortModel("00:19.0");
    u16 control = 0;
    ASSERT_EQ(ZelReadPhyRegister16(node->AdapterHandle, 0, &control), ZEL_SUCCESS);
    ASSERT_NE(control, 0u);
    model.phy().ClearWriteLog();
    model.injected_faults().FailRegisters(0, 0x20, 0x20, zkt::sim::Faults::Access::Write, 1); // MDIC
    EXPECT_EQ(_DorvKzq6xTestPhyRegisters(node), ZEL_SUCCESS);
    EXPECT_EQ(model.injected_faults().RegisterFaultsLeft(0, 0x20), 0u) << "the fault was not reached";
    size_t resets = 0;
    for (const auto &write : model.phy().write_log()) {
        if (write.reg != 0)
            continue;
        EXPECT_EQ(write.value, control | 0x8000) << "the control word written";
        resets++;
    }
    EXPECT_EQ(resets, 1u) << "the second attempt's reset";
}

} // namespace
