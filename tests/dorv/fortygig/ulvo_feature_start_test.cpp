// The 40-gigabit function's feature tests when a step that puts the port
// into the state they test does not come through: the TSO test's switch to
// segmentation and its put-back of the offload mode it found, the RSS test's
// offload mode, the VMDq test's reset, and the loopback set-up of the
// checksum, VLAN and VMDq tests.
// Each fails with the step's status instead of passing over a port left as
// it was.
#include <gtest/gtest.h>

#include "dorv_internal.h"
#include "sim/core/heap_shortage.h"
#include "ulvo_port_support.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kSetMacConfig = 0x0603, kGetVsi = 0x0212;
constexpr u32 kRss = 0x1000000u;
constexpr u32 kMacConfigFailed = 0xC86A2026u;

class UlvoFeatureStartTest : public UlvoPortFixture {
protected:
    static u32 RunTest(_ADAPTER_NODE *node, u32 id)
    {
        _DORV_EVENT stop = 0;
        return DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr);
    }
    static size_t Commands(u16 opcode) { return UlvoCommands(Model(), opcode).size(); }
};

// Segmentation is switched on with a MAC configuration command (the
// adapter's own start sends that command too, so the one refused is the
// first after a reset's). Refused, the loop would have sent unsegmented
// frames and passed. The put-back is armed with RSS on before the test: the
// mode found comes back with RSS, whose set-up reads the VSI's parameters
// (the test's last such command); refused, it leaves the port without RSS,
// which the test must not call a pass.
TEST_F(UlvoFeatureStartTest, TsoTestFailsWhenItsOffloadModeDoesNotComeThrough)
{
    const struct {
        const char *name;
        u32 found; // the offload mode before the test
        u16 opcode;
    } rows[] = {{"switched on", 0, kSetMacConfig}, {"put back", kRss, kGetVsi}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(kPlainDevice);
        ADAPTER_HANDLE handle = node->AdapterHandle;
        ASSERT_EQ(ZelSetOffloadMode(handle, row.found), ZEL_SUCCESS);
        size_t before = Commands(row.opcode);
        ASSERT_EQ(RunTest(node, 19), ZEL_SUCCESS) << "healthy";
        ASSERT_EQ(ZelGetOffloadMode(handle), row.found);
        const size_t in_test = Commands(row.opcode) - before;
        before = Commands(row.opcode);
        ASSERT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
        const size_t in_reset = Commands(row.opcode) - before;
        // The switch-on is the first command after the reset's; the put-back
        // the test's last.
        const u32 spared = (u32)(row.found ? in_test - 1 : in_reset);
        ASSERT_GT(in_test, spared);
        Model().injected_faults().AnswerCommand("admin", row.opcode, 5, 1, spared);
        const STATUS_CODE status = RunTest(node, 19);
        EXPECT_NE(status, ZEL_SUCCESS);
        if (!row.found) {
            EXPECT_EQ(status, kMacConfigFailed);
            EXPECT_EQ(ZelGetOffloadMode(handle), row.found) << "the mode found is put back";
        }
        TearDown();
    }
}

// Segmentation comes with CRC stripping, whose bit the port sets over what
// its MAC register holds (the link-control register 0x1E2000 or the MAC
// configuration 0x1E3560, by the port's link): a read or write of it that
// fails is the switch's answer, and the test fails with it instead of
// looping frames over a MAC never set for them.
TEST_F(UlvoFeatureStartTest, TsoTestFailsWhenCrcStrippingDoesNotComeThrough)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kRegisters[] = {0x1E2000, 0x1E3560};
    for (const Access access : {Access::Read, Access::Write}) {
        SCOPED_TRACE(access == Access::Read ? "read" : "write");
        _ADAPTER_NODE *node = OpenPort(kPlainDevice);
        ASSERT_EQ(RunTest(node, 19), ZEL_SUCCESS) << "healthy";
        for (const u32 reg : kRegisters)
            Model().injected_faults().FailRegisters(0, reg, reg + 3, access);
        ZelEnableDebugPrint(ZEL_DEBUG_INIT);
        const size_t logged = DebugText().size();
        EXPECT_NE(RunTest(node, 19), ZEL_SUCCESS);
        EXPECT_NE(DebugText().find("failed to set CRC stripping", logged), std::string::npos);
        EXPECT_EQ(ZelGetOffloadMode(node->AdapterHandle), 0u) << "the mode found is put back";
        TearDown();
    }
}

// The RSS test's start-up switches RSS on, whose set-up reads the VSI's
// parameters (the first such command after the start-up's reset). Refused,
// the test ends with that status (0xC86A0A02); it used to try the switch a
// second time, which went through, and passed over the failure.
TEST_F(UlvoFeatureStartTest, RssTestEndsWithItsOffloadModeFailure)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ASSERT_EQ(RunTest(node, 41), ZEL_SUCCESS) << "healthy";
    const size_t before = Commands(kGetVsi);
    ASSERT_EQ(ZelResetAdapter(handle), ZEL_SUCCESS);
    const u32 in_reset = (u32)(Commands(kGetVsi) - before);
    Model().injected_faults().AnswerCommand("admin", kGetVsi, 5, 1, in_reset);
    ZelEnableDebugPrint(0x800000);
    const size_t logged = DebugText().size();
    EXPECT_EQ(RunTest(node, 41), 0xC86A0A02u);
    EXPECT_NE(DebugText().find("Can't start adapter for test", logged), std::string::npos);
}

// A PF reset that never finishes fails the reset (0xC86A2005): the VMDq test
// that went on from there tested pools on a port never reset.
TEST_F(UlvoFeatureStartTest, VmdqTestFailsWhenItsResetFails)
{
    _ADAPTER_NODE *node = OpenPort(kPlainDevice);
    ASSERT_EQ(RunTest(node, 23), ZEL_SUCCESS) << "healthy";
    Model().SetPfResetNeverEnds(true);
    EXPECT_EQ(RunTest(node, 23), 0xC86A2005u);
    Model().SetPfResetNeverEnds(false);
}

// The loopback a test sets up before its packets: the link reset that puts
// the port into its preferred loopback cannot take its working copy of the
// settings. Each of these tests resets the link once more afterwards, to
// the family's defaults, and that reset is its last: the one before it,
// counted in a healthy run, is the set-up. Without it the VLAN test's
// disabled VIDs go nowhere, and a test that only looks for packets that must
// not come back passed on the silence; the others failed as if a packet had
// been lost or corrupted, naming the wrong cause.
TEST_F(UlvoFeatureStartTest, TestsFailWhenTheirLoopbackCannotBeSetUp)
{
    constexpr const char *kChecksumLine = "Can't bring the adapter up for the checksum test";
    const struct {
        const char *name;
        u32 id;
        const char *line;
    } rows[] = {
        {"TX checksum", 20, kChecksumLine},
        {"RX checksum", 21, kChecksumLine},
        {"VLAN disabled VIDs", 22, "Can't set the loopback up for the disabled VIDs"},
        {"VMDq", 23, "Can't set the loopback up for the VMDq test"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort(kPlainDevice);
        ZelEnableDebugPrint(ZEL_DEBUG_LINK_RESET | 0x800000);
        size_t before = DebugText().size();
        ASSERT_EQ(RunTest(node, row.id), ZEL_SUCCESS) << "healthy";
        u32 resets = 0;
        const std::string healthy = DebugText().substr(before);
        for (size_t at = healthy.find("Entering _ZelUlvoResetLink"); at != std::string::npos;
             at = healthy.find("Entering _ZelUlvoResetLink", at + 1))
            resets++;
        ASSERT_GE(resets, 2u);
        before = DebugText().size();
        {
            zkt::sim::HeapShortage shortage(sizeof(LINK_SETTINGS), resets - 2);
            EXPECT_EQ(RunTest(node, row.id), ZEL_NOT_ENOUGH_SPACE);
        }
        const std::string failed = DebugText().substr(before);
        EXPECT_NE(failed.find(row.line), std::string::npos) << failed;
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
