// The transmit-lane control base, the status part of the reporting
// variants and the MeroPhy link-mode setting on the Ravesk register space.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "phy_test_support.h"
#include "tx_eq_test_support.h"
#include "tx_link_ctrl.h"

namespace txlink_base_test {

using zkt::test::TxEqAdapter;
using Write = zkt::sim::TeskSpace::Write;

TEST(TxLinkCtrlBase, EveryOperationAnswersNotImplementedSilently)
{
    using Iface = TxLinkCtrl;
    std::vector<zkt::test::SlotCall<Iface>> slots;
    TX_LINK_CTRL_SLOTS(PHY_TEST_COLLECT_SLOT)
    ASSERT_EQ(slots.size(), 11u);
    TxEqAdapter adapter;
    const size_t before = adapter.jsonObjList.size();
    TxLinkCtrl component(&adapter);
    ASSERT_EQ(adapter.jsonObjList.size(), before + 1);
    EXPECT_EQ(adapter.jsonObjList.back()->getTag(), "TXLINKCTRL");
    OutputCapture output;
    for (auto &slot : slots) {
        SCOPED_TRACE(slot.name);
        bool kept = false;
        EXPECT_EQ(slot.call(component, kept), ZEL_NOT_IMPLEMENTED);
        EXPECT_TRUE(kept);
    }
    EXPECT_EQ(output.channel->All(), "");
    for (JSONWriter *writer : adapter.jsonObjList)
        EXPECT_EQ(writer->GetJsonString(), "{\r\n}") << writer->getTag();
}

TEST(TxLinkCtrlBase, ReportingVariantsRegisterTheirStatusObjectAfterTheTag)
{
    TxEqAdapter adapter;
    const size_t before = adapter.jsonObjList.size();
    TxLinkCtrlWithStatus component(&adapter);
    ASSERT_EQ(adapter.jsonObjList.size(), before + 2);
    EXPECT_EQ(adapter.jsonObjList[before]->getTag(), "TXLINKCTRL");
    EXPECT_EQ(adapter.jsonObjList[before + 1]->getTag(), "TX-STATUS");
}

TEST(TxLinkCtrlMeroPhy, KxAndKx4WriteTheModeWordOthersOnlySayNo)
{
    struct Case {
        u32 mode;
        const char *text;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {3, "MODE:KX\r\n", {{2, 0x4C, 31, 0, 0x43030230, 0x43030230}}},
        {4, "MODE:KX4\r\n", {{2, 0x4C, 31, 0, 0x43030330, 0x43030330}}},
        {11, "Error:Mode is not supported\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        TxEqAdapter adapter;
        TxLinkCtrlMeroPhy component(&adapter);
        OutputCapture output;
        EXPECT_EQ(component.setMode(static_cast<_tdHSSMode>(c.mode)), 0u);
        EXPECT_EQ(output.channel->All(), c.text);
        EXPECT_EQ(adapter.ravesk.writes(), c.writes);
    }
    // A mode word that cannot be written is the write's status: answering 0
    // would report a link mode as set that the SerDes never took (the
    // MeroPhy pattern generator passes its failing writes on the same way).
    // The mode's message has gone out before the write.
    TxEqAdapter adapter;
    adapter.ravesk.FailWrites(2, 0x4C, ZEL_HARDWARE_FAILURE);
    TxLinkCtrlMeroPhy component(&adapter);
    OutputCapture output;
    EXPECT_EQ(component.setMode(HSS_MODE_KX4), static_cast<u32>(ZEL_HARDWARE_FAILURE));
    EXPECT_EQ(output.channel->All(), "MODE:KX4\r\n");
    EXPECT_EQ(component.setMode(static_cast<_tdHSSMode>(11)), 0u) << "an unknown mode writes nothing";
}

} // namespace txlink_base_test
