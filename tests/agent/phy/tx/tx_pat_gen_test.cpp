// The pattern generator base and the Ondel generator: the registration, the
// texts and answers of the six operations, and no result keys.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "phy_test_support.h"
#include "tx_eq_test_support.h"
#include "tx_pat_gen.h"

// Sentinels of the test-mode record (found by argument lookup).
inline void Fill(TEST_MODE_PARAM &v) { v = {2.5f, 0x5A, 0x5A}; }
inline bool operator==(const TEST_MODE_PARAM &a, const TEST_MODE_PARAM &b)
{
    return a.speedGbps == b.speedGbps && a.testMode == b.testMode && a.dualTone == b.dualTone;
}

namespace txpat_base_test {

using zkt::test::TxEqAdapter;

TEST(TxPatGenBase, BaseAndOndelAnswerEveryFormNotImplemented)
{
    using Iface = TxPatGen;
    std::vector<zkt::test::SlotCall<Iface>> slots;
    TX_PAT_GEN_SLOTS(PHY_TEST_COLLECT_SLOT)
    ASSERT_EQ(slots.size(), 6u);
    struct Expected {
        u64 answer;
        const char *text;
    };
    const Expected expected[6] = {
        {ZEL_NOT_IMPLEMENTED, "setTxPattern(1) is not implemented\r\n"},
        {ZEL_NOT_IMPLEMENTED, "setTxPattern(2) is not implemented\r\n"},
        {ZEL_NOT_IMPLEMENTED, "setTxPattern(3) is not implemented\r\n"},
        {ZEL_NOT_IMPLEMENTED, "setTxPattern(4) is not implemented\r\n"},
        {ZEL_NOT_IMPLEMENTED, ""},
        {0, ""},  // print: nothing at all
    };
    for (bool ondel : {false, true}) {
        SCOPED_TRACE(ondel ? "Ondel" : "base");
        TxEqAdapter adapter;
        const size_t before = adapter.jsonObjList.size();
        std::unique_ptr<TxPatGen> component(ondel ? new TxPatGenOndel(&adapter) : new TxPatGen(&adapter));
        ASSERT_EQ(adapter.jsonObjList.size(), before + 1);
        EXPECT_EQ(adapter.jsonObjList.back()->getTag(), "TXPATGEN");
        for (size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i + 1);
            OutputCapture output;
            bool kept = false;
            EXPECT_EQ(slots[i].call(*component, kept), expected[i].answer);
            EXPECT_TRUE(kept);
            EXPECT_EQ(output.channel->All(), expected[i].text);
        }
        for (JSONWriter *writer : adapter.jsonObjList)
            EXPECT_EQ(writer->GetJsonString(), "{\r\n}");
        EXPECT_TRUE(adapter.ravesk.writes().empty());
    }
}

} // namespace txpat_base_test
