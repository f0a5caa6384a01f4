// The SR-IOV tests on the simulated ZV16 physical function with eight VFs:
// the whole IOV test (traffic on both VFs, the mailbox, VF 0 to VF 1
// through the switch), its refusals, and the two-VF test missing its frame.
#include <gtest/gtest.h>

#include "dorv.h"
#include "dorv_queue_tests.h"
#include "dorv_tests.h"
#include "dorv_test_support.h"
#include "function_table.h"
#include "sim/gigabit/gbe_sriov.h"
#include "zel_offload_calls.h"

namespace zkt::test {
namespace {

u32 g_vfs_supported = 0;
u32 g_enable_calls = 0;
ZEL_SLOT_FUNCTION g_enable = nullptr;

class IovTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPf()
    {
        // The physical function with the PHY its traffic opening needs.
        std::string text = zkt::sim::GigabitSriovTopology();
        const std::string model = "  model gigabit-sriov\n";
        text.insert(text.find(model) + model.size(), "  setting phy-id 0x01410cc0\n");
        StartHost(text);
        return OpenNode(Location(1, 0, 0), DORV_INIT_TXRX);
    }
    // The VF count the port reports, replaced (the simulated NVM leaves
    // room for one VF only), and the VF enables counted.
    static void ReportVfs(_ADAPTER_NODE *node, u32 supported)
    {
        g_vfs_supported = supported;
        g_enable_calls = 0;
        g_enable = FunctionsOf(node)->Slot[ZEL_SLOT_EnableVirtualDevices];
        FunctionsOf(node)->Slot[ZEL_SLOT_GetNoOfVfsSupported] =
            reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE) -> u32 { return g_vfs_supported; });
        FunctionsOf(node)->Slot[ZEL_SLOT_EnableVirtualDevices] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
            +[](ADAPTER_HANDLE handle, u32 count, u8 enable) -> STATUS_CODE {
                g_enable_calls++;
                return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u8)>(g_enable)(handle, count, enable);
            });
    }
    static zkt::sim::GbeSriov &Sriov()
    {
        return static_cast<zkt::sim::GigabitSriovModel *>(zkt::sim::Current()->Function("01:00.0")->model())
            ->sriov();
    }
    std::string Run(_ADAPTER_NODE *node, STATUS_CODE *status)
    {
        _DORV_EVENT stop = 0;
        ZelEnableDebugPrint(0x100000);
        const size_t before = DebugText().size();
        *status = _DorvGenericTestIov(node, &stop);
        return DebugText().substr(before);
    }
};

TEST_F(IovTest, BothVfsTheMailboxAndTheSwitch)
{
    // Exactly two VFs supported.
    _ADAPTER_NODE *node = OpenPf();
    ReportVfs(node, 2);
    STATUS_CODE status = 1;
    const std::string log = Run(node, &status);
    EXPECT_EQ(status, ZEL_SUCCESS) << log;
    EXPECT_EQ(Count(log, "Entering _DorvGenericTestTransmitAndReceiveLockStep"), 2u) << log;
    EXPECT_EQ(Count(log, " Mail sent successfully\n"), 1u) << log;
    EXPECT_EQ(Count(log, " _DorvTestIovTwoVfTxRx:Packet validated correctly.\n"), 1u) << log;
    for (const char *line : {" _DorvGenericTestIov: Releasing virtual adapter 0\n",
                             " _DorvGenericTestIov: Releasing virtual adapter 1\n",
                             " _DorvGenericTestIov: Disabling virtual functions in config space\n",
                             "_DorvGenericTestIov: returning code 0x00000000"})
        EXPECT_EQ(Count(log, line), 1u) << line << log;
    // Undone: the VFs are gone from the bus.
    EXPECT_EQ(Sriov().vf_count(), 0u);
    EXPECT_EQ(g_enable_calls, 2u) << "enabled once, disabled once";
}

TEST_F(IovTest, ThePublicEntryReachesTheFamilysTest)
{
    _ADAPTER_NODE *node = OpenPf();
    ASSERT_EQ(node->TestTable.TestIov, _DorvGenericTestIov);
    ReportVfs(node, 2);
    _DORV_EVENT stop = 0;
    EXPECT_EQ(DorvTestIov(node, &stop), ZEL_SUCCESS);
    EXPECT_EQ(g_enable_calls, 2u);
}

TEST_F(IovTest, RefusalsAndAMissingMailbox)
{
    const struct {
        const char *name;
        u32 supported;
        bool no_mailbox; // the family's mailbox entry empty
        STATUS_CODE status;
        u32 enables;     // VF enable and disable calls
        const char *line;
    } rows[] = {
        // One VF: refused before configuration space is touched.
        {"one VF supported", 1, false, 0xC86B8014u, 0, " _DorvGenericTestIov: Error no supported VF's.\n"},
        {"no VF supported", 0, false, 0xC86B8014u, 0, " _DorvGenericTestIov: Error no supported VF's.\n"},
        // Both traffic tests pass, then the empty entry answers.
        {"no mailbox entry", 2, true, 0xC86A0003u, 2,
         " _DorvGenericTestIov: Disabling virtual functions in config space\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPf();
        ReportVfs(node, row.supported);
        if (row.no_mailbox)
            node->TestTable.TestIovMailbox = nullptr;
        STATUS_CODE status = 0;
        const std::string log = Run(node, &status);
        EXPECT_EQ(status, row.status) << log;
        EXPECT_EQ(Count(log, row.line), 1u) << log;
        EXPECT_EQ(g_enable_calls, row.enables);
        if (row.no_mailbox) {
            EXPECT_EQ(Count(log, "Entering _DorvGenericTestTransmitAndReceiveLockStep"), 2u) << log;
            EXPECT_EQ(Sriov().vf_count(), 0u);
        }
        TearDown();
    }
}

TEST_F(IovTest, TwoVfTestWithoutItsFrameAnswersTheLastReceive)
{
    _ADAPTER_NODE *node = OpenPf();
    ASSERT_EQ(_DorvSetPreferredLoopbackMode(node, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(ZelEnableVirtualDevices(node->AdapterHandle, 2, 1), ZEL_SUCCESS);
    _ADAPTER_NODE_LIST *list = DorvFindAndInitVfs(node, 2);
    ASSERT_NE(list, nullptr);
    _ADAPTER_NODE *vf0 = &DorvGetNthAdapter(list, 0)->Node;
    _ADAPTER_NODE *vf1 = &DorvGetNthAdapter(list, 1)->Node;
    _DORV_EVENT stop = 0;
    EXPECT_EQ(_DorvTestIovTwoVfTxRx(vf0, vf1, &stop), ZEL_SUCCESS);
    // An address no VF has: the frame never reaches VF 1.
    vf1->PermanentNetAddress[5] ^= 0x55;
    const STATUS_CODE missed = _DorvTestIovTwoVfTxRx(vf0, vf1, &stop);
    EXPECT_NE(missed, ZEL_SUCCESS);
    EXPECT_EQ(_DorvTestIovTwoVfTxRx(nullptr, vf1, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvTestIovMailbox(node, nullptr, &stop), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_DorvTestIovMailbox(node, vf0, nullptr), ZEL_INVALID_PARAMETER);
    DorvReleaseAdapter(vf0);
    DorvReleaseAdapter(vf1);
    DorvFreeAdapterList(&list);
    ZelEnableVirtualDevices(node->AdapterHandle, 2, 0);
}

} // namespace
} // namespace zkt::test
