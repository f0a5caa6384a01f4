// Adapter_Tirhaven's construction and register windows: ADD on a WQ72
// function builds it with its TRVQ PHY and system type 14; the LCB window
// writes the address with bits 20-26 set, leaves a written value as it
// was, writes only the address in another mode and gives up on a failing
// address register after a bounded number of tries; the analog window
// stops at a failed address write and keeps a failed read's status.
#include <string>
#include <vector>

#include "phy.h"
#include "tirhaven_family_support.h"
#include "../../zel/adapter/test_module.h"

namespace {

using zkt::test::AgentAdapterTest;
using zkt::test::ScriptedTirhaven;
using zkt::test::TirhavenFamilyTest;
using zkt::test::TestModule;

// A MAC type ADD does not know (the test module's) leaves the choice to the
// PHY identifier: the family's PHY builds the family adapter, another
// identifier the common one with its warning.
class AddByPhyTest : public AgentAdapterTest {};

TEST_F(AddByPhyTest, UnknownMacTypeChoosesByPhyIdentifier)
{
    const struct {
        u32 phyId;
        const char *className;
        bool phyWarning;
    } cases[] = {
        {0x03A1B640, "Adapter_Tirhaven", false},
        {0x01234560, "CZKTAdapter", true},
    };
    for (const auto &c : cases) {
        StartAgent();
        TestModule::phy_id = c.phyId;
        const std::string printed = Run("ADD 1");
        TestModule::phy_id = 0;
        EXPECT_NE(printed.find("Warning: Failed to identify MAC. Attempting to identify PHY.\r\n"), std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("Warning: Failed to identify PHY.") != std::string::npos, c.phyWarning) << printed;
        auto *adapter = dynamic_cast<CZKTAdapter *>(Open(1));
        ASSERT_NE(adapter, nullptr) << printed;
        EXPECT_EQ(adapter->GetClassName(), c.className);
        TearDown();
    }
}

TEST_F(TirhavenFamilyTest, AddBuildsTheFamilyAdapter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(adapter_->GetClassName(), "Adapter_Tirhaven");
    ASSERT_EQ(adapter_->phyList.size(), 1u);
    ASSERT_NE(adapter_->getCurrentPhy(), nullptr);
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "TRVQ");
    EXPECT_EQ(adapter_->lastAddedPhy, adapter_->getCurrentPhy());
    EXPECT_EQ(adapter_->getSystemType(), 14u);
    EXPECT_EQ(adapter_->phyPort, 0u);
    EXPECT_TRUE(adapter_->exitArcNames.empty());
    // The LCB window reaches the simulated core: UP_L0, link 24, up.
    u32 value = 0;
    EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7068, value, PCIE_LCB_READ), 0u);
    EXPECT_EQ(value, 0x30000301u);
    EXPECT_EQ(Mac(Adapter_Tirhaven::kLcbAddress), 0x7F07068u);
}

TEST(TirhavenWindowsTest, LcbAccesses)
{
    const struct {
        const char *what;
        u32 address, value;
        u32 mode;
        int addressFailures;
        u32 status, valueAfter;
        std::vector<std::string> log;
    } cases[] = {
        {"read", 0x07068, 0, PCIE_LCB_READ, 0, 0, 0x55, {"R 11788", "W 11788 7F07068", "R 11734"}},
        {"write keeps the value", 0x7160, 0x100000, PCIE_LCB_WRITE, 0, 0, 0x100000,
         {"R 11788", "W 11788 7F07160", "W 11734 100000"}},
        {"bits 20-26 always set", 0x8012345, 0, PCIE_LCB_READ, 0, 0, 0x55, {"R 11788", "W 11788 FF12345", "R 11734"}},
        {"another mode writes the address only", 0x7100, 7, 2, 0, 0, 7, {"R 11788", "W 11788 7F07100"}},
        {"two failures, then through", 0x7068, 0, PCIE_LCB_READ, 2, 0, 0x55,
         {"R 11788", "R 11788", "R 11788", "W 11788 7F07068", "R 11734"}},
        // A register that never answers: five tries, then its status.
        {"always failing", 0x7068, 9, PCIE_LCB_READ, -1, ScriptedTirhaven::kFailure, 9,
         {"R 11788", "R 11788", "R 11788", "R 11788", "R 11788"}},
    };
    for (const auto &c : cases) {
        ScriptedTirhaven adapter;
        adapter.registers[Adapter_Tirhaven::kLcbData] = 0x55;
        if (c.addressFailures)
            adapter.failures[Adapter_Tirhaven::kLcbAddress] = c.addressFailures;
        u32 value = c.value;
        EXPECT_EQ(adapter.ExecutePCIeLCB(c.address, value, static_cast<E_EXECUTION_MODE_PCIE_LCB>(c.mode)), c.status)
            << c.what;
        EXPECT_EQ(value, c.valueAfter) << c.what;
        EXPECT_EQ(adapter.log, c.log) << c.what;
    }
}

TEST(TirhavenWindowsTest, AnalogAccesses)
{
    ScriptedTirhaven adapter;
    adapter.registers[Adapter_Tirhaven::kAnalogData] = 0x1234;
    u32 value = 0;
    EXPECT_EQ(adapter.ReadAnalogPCIe(0x2114, &value), 0u);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_EQ(adapter.log, (std::vector<std::string>{"W 3F000 2114", "R 3F004"}));

    // A failed data read: its status, also in the last status.
    adapter.log.clear();
    adapter.failures[Adapter_Tirhaven::kAnalogData] = 1;
    EXPECT_EQ(adapter.ReadAnalogPCIe(0x2114, &value), ScriptedTirhaven::kFailure);
    EXPECT_EQ(adapter.lastStatus, ScriptedTirhaven::kFailure);

    // A failed address write ends the access before the data register.
    for (bool write : {false, true}) {
        adapter.log.clear();
        adapter.lastStatus = 0;
        adapter.failures[Adapter_Tirhaven::kAnalogAddress] = 1;
        const u32 status = write ? adapter.WriteAnalogPCIe(0x114, 5) : adapter.ReadAnalogPCIe(0x114, &value);
        EXPECT_EQ(status, ScriptedTirhaven::kFailure);
        EXPECT_EQ(adapter.lastStatus, ScriptedTirhaven::kFailure);
        EXPECT_EQ(adapter.log, (std::vector<std::string>{"W 3F000 114"})) << write;
    }
}

} // namespace

namespace {

// The simulated function's LCB address register failing N times, seen by
// the adapter through the access layer (the driver refuses the register
// request, the module reports it): four failures are tried through, five
// exhaust the tries and answer the access's status with nothing written to
// the data register; more than five leave the rest unused.
TEST_F(TirhavenFamilyTest, FailingLcbAddressRegisterThroughTheAccessLayer)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const struct {
        u32 failures;
        u32 status, used;
    } cases[] = {
        {0, 0, 0},
        {4, 0, 4},
        {5, ZEL_OS_IO_FAILURE, 5},
        {9, ZEL_OS_IO_FAILURE, 5},
    };
    zkt::sim::Faults &faults = function().model()->injected_faults();
    const auto arm = [&faults](u32 count) {
        faults.Clear();
        faults.FailRegisters(0, Adapter_Tirhaven::kLcbAddress, Adapter_Tirhaven::kLcbAddress,
                             zkt::sim::Faults::Access::Any, count);
    };
    const auto left = [&faults] { return faults.RegisterFaultsLeft(0, Adapter_Tirhaven::kLcbAddress); };
    for (const auto &c : cases) {
        // The address register points at a harmless register before.
        SetMac(Adapter_Tirhaven::kLcbAddress, 0x7F07184);
        core().WriteRegister(0x7184, 0);
        arm(c.failures);
        u32 value = 0x1234;
        EXPECT_EQ(adapter_->ExecutePCIeLCB(0x7188, value, PCIE_LCB_WRITE), c.status) << c.failures;
        EXPECT_EQ(left(), c.failures - c.used) << c.failures;
        EXPECT_EQ(core().ReadRegister(0x7184), 0u) << "the data write did not land behind the old address";
        EXPECT_EQ(core().ReadRegister(0x7188), c.status ? 0u : 0x1234u) << c.failures;
        EXPECT_EQ(Mac(Adapter_Tirhaven::kLcbAddress), c.status ? 0x7F07184u : 0x7F07188u) << c.failures;
        core().WriteRegister(0x7188, 0);
    }
    // The register command shows the status the adapter answered.
    arm(5);
    const std::string answer = Run("RLCB 0x7068");
    EXPECT_NE(answer.find("0xc86a8002"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("30000301"), std::string::npos) << answer;
    EXPECT_EQ(left(), 0u);
}

} // namespace
