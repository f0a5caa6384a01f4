// The transmit equaliser base and its small variants: the registration
// order, the texts and answers of the 27 defaults, the Jastro refusals, the
// LDRV status object and the MeroPhy fixed writes.
#include <gtest/gtest.h>

#include "../shell/function_info_capture.h"
#include "phy_test_support.h"
#include "tx_eq_ctrl.h"
#include "tx_eq_test_support.h"

namespace txeq_base_test {

using zkt::test::TxEqAdapter;

// Tags come back in the order the writers stand in the adapter's list, so lists taken before and
// after a construction show what was appended and where.
std::vector<std::string> TagsOf(CAdapter &adapter)
{
    std::vector<std::string> tags;
    for (JSONWriter *writer : adapter.jsonObjList)
        tags.push_back(writer->getTag());
    return tags;
}

TEST(TxEqCtrlBase, ConstructionRegistersTheComponentTagThenTheStatusObject)
{
    struct Case {
        const char *name;
        // The factory returns a bare new object; the loop below takes ownership of it.
        std::function<PhyComponentObject *(CAdapter *)> make;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"base", [](CAdapter *a) { return new TxEqCtrl(a); }, {"TXEQCTRL", "TX-STATUS"}},
        {"Jastro", [](CAdapter *a) { return new TxEqCtrlJastro(a); }, {"TXEQCTRL", "TX-STATUS"}},
        {"MeroPhy", [](CAdapter *a) { return new TxEqCtrlMeroPhy(a); }, {"TXEQCTRL", "TX-STATUS"}},
        {"LDRV", [](CAdapter *a) { return new TxEqCtrlLDRV(a); }, {"TXEQCTRL", "TX-STATUS", "TX-STATUS"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TxEqAdapter adapter;
        // Taken before the component exists, so the expectation is whatever the adapter already
        // holds plus the case's tags, and writers the adapter brings itself don't disturb the
        // comparison.
        std::vector<std::string> expected = TagsOf(adapter);
        expected.insert(expected.end(), c.tags.begin(), c.tags.end());
        // Declared after the adapter, so it is destroyed first and the component never outlives
        // the adapter it points to.
        std::unique_ptr<PhyComponentObject> component(c.make(&adapter));
        EXPECT_EQ(TagsOf(adapter), expected);
        EXPECT_EQ(component->getAdapter(), &adapter);
    }
}

TEST(TxEqCtrlBase, EveryDefaultAnswersNotImplementedAndOnlyTheNamedOnesSpeak)
{
    using Iface = TxEqCtrl;
    std::vector<zkt::test::SlotCall<Iface>> slots;
    TX_EQ_CTRL_SLOTS(PHY_TEST_COLLECT_SLOT)
    ASSERT_EQ(slots.size(), 27u);
    // A slot missing from this map must print nothing, so a default that gains a text needs an
    // entry here.
    const std::map<std::string, std::string> texts = {
        {"getTxCoefs", "getTxCoefs() is not implemented\r\n"},
        {"setTxCoefs", "setTxCoefs() is not implemented\r\n"},
        {"print", "print() is not implemented\r\n"},
    };
    TxEqAdapter adapter;
    TxEqCtrl component(&adapter);
    for (auto &slot : slots) {
        SCOPED_TRACE(slot.name);
        // A fresh capture for each slot keeps one slot's text from being counted for the next.
        OutputCapture output;
        // Starts false, so the check below passes only if the slot's call sets it.
        bool kept = false;
        EXPECT_EQ(slot.call(component, kept), ZEL_NOT_IMPLEMENTED);
        EXPECT_TRUE(kept);
        const auto text = texts.find(slot.name);
        EXPECT_EQ(output.channel->All(), text == texts.end() ? "" : text->second);
    }
    // Checked once after the whole loop: no default may have left a value in the status object.
    EXPECT_EQ(adapter.Status(), "{\r\n}");
}

TEST(TxEqCtrlBase, JastroRefusesReadingAndForcingWithoutAText)
{
    TxEqAdapter adapter;
    TxEqCtrlJastro component(&adapter);
    // One capture spans the three calls, so the exact match at the end also proves that the first
    // two print nothing, unlike the base's.
    OutputCapture output;
    EXPECT_EQ(component.getTxCoefs("0"), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(component.setTxCoefs(PHY_PARAM{}), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(component.print(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(output.channel->All(), "print() is not implemented\r\n");
}

TEST(TxEqCtrlBase, MeroPhyWritesItsFixedValuesIntoBankTwoInOrder)
{
    TxEqAdapter adapter;
    TxEqCtrlMeroPhy component(&adapter);
    // Three different values, so a swapped or overwritten tap would show.
    _tdCoefs taps = {1, 2, 3};
    EXPECT_EQ(component.getTxCoefs(taps), 0u);
    EXPECT_EQ(taps.pre, 1);
    EXPECT_EQ(taps.main, 2);
    EXPECT_EQ(taps.post, 3);
    EXPECT_EQ(component.setTxCoefs(_tdCoefs{9, 9, 9}), 0u);  // the taps are not used
    // Reads the log afresh at each call, so it serves again after the log is cleared. It checks
    // that each write covers bits 31:0 of device 2, then keeps only offset and value.
    auto written = [&adapter] {
        std::vector<std::pair<u32, u32>> list;
        for (const auto &write : adapter.ravesk.writes()) {
            EXPECT_EQ(write.device, 2u);
            EXPECT_EQ(write.msb, 31u);
            EXPECT_EQ(write.lsb, 0u);
            list.push_back({write.offset, write.value});
        }
        return list;
    };
    // Two passes over the same four registers: the second value replaces the first, so 0x449C ends
    // as 0x280000.
    const std::vector<std::pair<u32, u32>> expected = {
        {0x4490, 0x28A28A}, {0x4494, 0x28A28A}, {0x4498, 0x28A28A}, {0x449C, 0x28A28A},
        {0x4490, 0x280000}, {0x4494, 0x280000}, {0x4498, 0x280000}, {0x449C, 0x280000}};
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(adapter.ravesk.Peek(2, 0x449C), 0x280000u);
    // A refused write ends the sequence with its status: the fixed set is
    // not reported as made when a register of it was not written.
    adapter.ravesk.ClearLog();
    // The second register of the first pass refuses: 0x4490 is written, 0x4494 fails, and neither
    // 0x4498 nor the second pass is reached, which leaves one logged write.
    adapter.ravesk.FailWrites(2, 0x4494, ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(component.setTxCoefs(_tdCoefs{9, 9, 9}), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(written(), (std::vector<std::pair<u32, u32>>{{0x4490, 0x28A28A}}));
}

} // namespace txeq_base_test
