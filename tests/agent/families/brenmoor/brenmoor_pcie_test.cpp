// Adapter_Brenmoor's PCIe link and LTSSM operations on a simulated
// 40-gigabit function: speed requests under each speed limit, widths, the
// Link Status fields, the link number, the decoding table and valid-name
// lists, the logger's status, records and durations, the name lookups and
// the internal trigger setters' register writes.
#include <string>
#include <tuple>
#include <vector>

#include "brenmoor_family_support.h"
#include "ondel_trigger_cases.h"
#include "json_writer.h"
#include "sim/core/machine.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

// Fixture that ties the adapter under test to its simulated PCIe core. A test pokes registers or
// clears the write log, calls adapter_, then compares the registers, the logged writes and the
// returned values. Register contents stay between the cases of one test, so a case that needs a
// known start has to poke it.
class BrenmoorPcieTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside Open returns from Open alone; the macro is what stops SetUp as
        // well, before core() reaches for a model that may not have been set up. The log is
        // cleared afterwards so that writes made while opening do not count in a test.
        ASSERT_NO_FATAL_FAILURE(Open());
        core().ClearLog();
    }
    zkt::sim::OndelPcieCore &core() { return model().windows().lcb(); }
    // Gives the value the register holds now, that is, the end state. WritesTo is the one to use
    // when the number or order of the writes matters.
    u32 Reg(u32 address) { return core().Peek(0, address); }
    std::vector<u32> WritesTo(u32 address) { return zkt::test::LcbWrites(core(), address); }
    // The function's Link Status register (PCI Express capability at 0xA0).
    void SetLinkStatus(u16 value)
    {
        // 0xB2 is the capability's base 0xA0 plus 0x12, the offset of Link Status within it. The
        // field is two bytes wide, and the address names function 1 on segment 5.
        zkt::sim::Current()->Function("0005:01:00.1")->config().Set(0xB2, 2, value);
    }
};

TEST_F(BrenmoorPcieTest, SpeedRequestsUnderEachLimit)
{
    struct Case {
        u32 limit;
        const char *request;
        u32 code; // 0: refused, nothing written
    };
    // The limit is a code and not a rising scale: 0 passes the request as it is, 2 cuts it to code
    // 2, and both 1 and 3 cut it to code 1. So 8.0 under limit 2 becomes 2, while 5.0 stays at 2.
    // The last three requests show that the text has to match exactly, down to a trailing space.
    const Case cases[] = {
        {0, "8.0", 3}, {0, "5.0", 2}, {0, "2.5", 1}, {2, "8.0", 2}, {2, "5.0", 2}, {3, "8.0", 1},
        {3, "5.0", 1}, {1, "8.0", 1}, {1, "5.0", 1}, {0, "8", 0},   {0, "8.0 ", 0}, {0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.request) + " limit " + std::to_string(c.limit));
        // Bits 16 to 19, the speed field, start as ones, so a setter that merely ORs the new code
        // in would leave 0xF there and fail the comparison below.
        core().Poke(0, 0x7160, c.limit << 28 | 0xF0000);
        core().ClearLog();
        EXPECT_EQ(adapter_->SetCurrentPCIeLinkSpeed(c.request), c.code ? 0u : 1u);
        const std::vector<u32> written = WritesTo(0x7160);
        if (c.code == 0) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        ASSERT_EQ(written.size(), 1u);
        // For limit 2 and request 8.0 the register goes from 0x200F0000 to 0x20120000 in a single
        // write: the limit is kept, the speed field becomes 2 and bit 20 is set.
        EXPECT_EQ(written[0], c.limit << 28 | c.code << 16 | 1u << 20);
    }
    // The allowed speeds by limit; limit 1 allows none.
    const std::vector<std::vector<std::string>> allowed = {
        {"2.5", "5.0", "8.0"}, {}, {"2.5", "5.0"}, {"2.5"}};
    for (u32 limit = 0; limit < 4; limit++) {
        core().Poke(0, 0x7160, limit << 28);
        // The seeded entry shows that the call appends to the caller's vector and does not clear
        // it. Under limit 1 it succeeds and adds nothing, although a speed request under the same
        // limit is carried out with code 1.
        std::vector<std::string> speeds = {"kept"};
        EXPECT_EQ(adapter_->GetPCIeAdvertizedCapabilities(speeds), 0u);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), allowed[limit].begin(), allowed[limit].end());
        EXPECT_EQ(speeds, expected) << limit;
    }
}

TEST_F(BrenmoorPcieTest, AdvertizedCapabilityRetrainsAtTheCurrentSpeed)
{
    struct Case {
        const char *speed;
        bool enable;
        u32 limit;
    };
    // Enabling a speed makes it the highest one allowed: 8.0 gives limit 0, 5.0 gives 2 and 2.5
    // gives 3. Disabling it drops the limit to the next lower speed, so 8.0 off gives 2 and 5.0
    // off gives 3. Nothing lies below 2.5, so turning it off gives 3 just as turning it on does.
    for (const Case &c : {Case{"2.5", true, 3}, Case{"2.5", false, 3}, Case{"5.0", true, 2}, Case{"5.0", false, 3},
                          Case{"8.0", true, 0}, Case{"8.0", false, 2}}) {
        SCOPED_TRACE(std::string(c.speed) + (c.enable ? " on" : " off"));
        // Sets speed code 3 with limit 0, so that a case does not start from the limit the
        // previous one left behind.
        core().Poke(0, 0x7160, 3u << 16);
        EXPECT_EQ(adapter_->SetAdvertizedCapability(c.speed, c.enable), 0u);
        EXPECT_EQ(Reg(0x7160) >> 28 & 3, c.limit);
    }
    core().ClearLog();
    // A speed outside the known names is refused before the core is written at all; the check
    // below covers the whole log, not just 0x7160.
    EXPECT_EQ(adapter_->SetAdvertizedCapability("4.0", true), 1u);
    EXPECT_TRUE(core().writes().empty());
}

TEST_F(BrenmoorPcieTest, WidthSequenceAndRefusedWidths)
{
    // A refused width is checked first: the override bit is not touched.
    for (u32 width : {0u, 2u, 16u}) {
        core().ClearLog();
        EXPECT_EQ(adapter_->SetPCIeLinkWidth(width), 1u) << width;
        EXPECT_TRUE(core().writes().empty()) << width;
    }
    core().Poke(0, 0x70B8, 0x08);
    EXPECT_EQ(adapter_->SetPCIeLinkWidth(8), 0u);
    // From 0x08 the first write turns on bit 7 (0x88). The value 0x08 is then replaced by 0x10
    // while bit 7 is held (0x90), bit 0 is set (0x91), and the last write clears bits 7 and 0
    // together, leaving 0x10. The vectors are compared position by position, so a changed order
    // fails.
    EXPECT_EQ(WritesTo(0x70B8), (std::vector<u32>{0x88, 0x90, 0x91, 0x10}));
    EXPECT_EQ(core().width(), 8u) << "the link retrained to eight lanes";
    u32 width = 0;
    EXPECT_EQ(adapter_->GetPCIeLinkWidth(width), 0u);
    EXPECT_EQ(width, 8u) << "the capability's Link Status follows";
}

TEST_F(BrenmoorPcieTest, LinkStatusFieldsAndLinkNumber)
{
    struct Case {
        u16 status;
        u32 width;
        const char *speed;
        bool training;
    };
    // Bits 0 to 3 hold the speed code, bits 4 to 9 the width and bit 11 the training flag. 0x0843
    // therefore reads as code 3 (8.0), four lanes, training. 0x0010 has speed code 0, for which
    // the getter still succeeds but adds no text.
    for (const Case &c : {Case{0x0043, 4, "8.0", false}, Case{0x0843, 4, "8.0", true}, Case{0x0081, 8, "2.5", false},
                          Case{0x0010, 1, "", false}}) {
        SetLinkStatus(c.status);
        // The outputs start with values that differ from the expected ones, so a getter that
        // returns 0 without storing a result is caught.
        u32 width = 99;
        bool training = !c.training;
        std::string speed = "x";
        EXPECT_EQ(adapter_->GetPCIeLinkWidth(width), 0u);
        EXPECT_EQ(adapter_->IsPCIeLinkTrainingInProgress(training), 0u);
        EXPECT_EQ(adapter_->GetCurrentPCIeLinkSpeed(speed), 0u);
        EXPECT_EQ(width, c.width) << std::hex << c.status;
        EXPECT_EQ(training, c.training) << std::hex << c.status;
        EXPECT_EQ(speed, std::string("x") + c.speed) << "appended";
    }
    // Unlike the speed getter, this one replaces the caller's text, so "old" has to be gone. 0 and
    // 255 are the two ends of an eight-bit number.
    for (u32 number : {255u, 0u, 24u}) {
        core().SetLinkNumber(number);
        std::string text = "old";
        EXPECT_EQ(adapter_->GetPCIeLinkNumber(text), 0u);
        EXPECT_EQ(text, std::to_string(number));
    }
    bool reversed = true;
    EXPECT_EQ(adapter_->IsPCIeLinkReversed(reversed), 0u);
    EXPECT_FALSE(reversed);
}

// The equalisation results come from Link Status 2 of function 0 of the
// adapter's own device. The adapter sits on segment 5: function 0 is looked
// for on that segment (a location of segment 0 would name a device that is
// not there), and this function's own Link Status 2 is not the one read.
TEST_F(BrenmoorPcieTest, EqualisationResultsOfFunctionZero)
{
    zkt::sim::SimFunction *zero = zkt::sim::Current()->Function("0005:01:00.0");
    ASSERT_NE(zero, nullptr);
    // 0xD2 is 0xA0 plus 0x32, the offset of Link Status 2. Bits 1 to 5 are on here, so if this
    // register were read instead of function 0's, the first case, which expects the five flags to
    // be false, would fail.
    zkt::sim::Current()->Function("0005:01:00.1")->config().Set(0xD2, 2, 0x003F);
    struct Case {
        u16 status2;
        const char *emphasis;
        bool complete, phase1, phase2, phase3, request;
    };
    // Bit 0 selects the level, set for 3.5 dB and clear for 6 dB. Bit 1 is completion, bits 2 to 4
    // are phases 1 to 3 and bit 5 is the request. So 0x0022, bits 1 and 5, reads as complete and
    // requested with no phase successful.
    const Case cases[] = {
        {0x0001, "3.5 dB", false, false, false, false, false},
        {0x001E, "6 dB", true, true, true, true, false},
        {0x0022, "6 dB", true, false, false, false, true},
        {0x0004, "6 dB", false, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status2);
        zero->config().Set(0xD2, 2, c.status2);
        JSONWriter json;
        ASSERT_EQ(adapter_->GetEqExitStatus(json), 0u);
        const std::string text = json.GetJsonString();
        // Key and value are joined into one piece of text, so a "true" that belongs to another key
        // cannot satisfy the search.
        auto flag = [](const char *key, bool on) { return std::string("\"") + key + "\":" + (on ? "true" : "false"); };
        for (const std::string &piece :
             {std::string("\"CURRENT-DE-EMPHASIS-LEVEL\":\"") + c.emphasis + "\"",
              flag("EQUALIZATION-COMPLETE", c.complete), flag("EQUALIZATION-PHASE-1-SUCCESSFUL", c.phase1),
              flag("EQUALIZATION-PHASE-2-SUCCESSFUL", c.phase2), flag("EQUALIZATION-PHASE-3-SUCCESSFUL", c.phase3),
              flag("LINK-EQUALIZATION-REQUEST", c.request)})
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    }
}

TEST_F(BrenmoorPcieTest, AspmNamesExactly)
{
    // The upper bits start as ones to show that the setter changes the low field alone: 0xFFFFFFF0
    // becomes 0xFFFFFFF2.
    core().Poke(0, 0x3050, 0xFFFFFFF0u);
    EXPECT_EQ(adapter_->SetASPMState("L1"), 0u);
    EXPECT_EQ(Reg(0x3050), 0xFFFFFFF2u);
    for (const char *refused : {"l1", "L0s", "", "L1 "})
        EXPECT_EQ(adapter_->SetASPMState(refused), 1u) << refused;
    EXPECT_EQ(Reg(0x3050), 0xFFFFFFF2u);
    // The capability is read from the field at bit 10 of 0x304C. The current state comes from the
    // value 2 that is still in 0x3050 after the refused names, so this step depends on the ones
    // before it.
    core().Poke(0, 0x304C, 1u << 10);
    std::string current, capability;
    EXPECT_EQ(adapter_->GetASPMState(current, capability), 0u);
    EXPECT_EQ(current + "/" + capability, "L1/L0S");
}

TEST_F(BrenmoorPcieTest, DecodingTable)
{
    struct Case {
        int main, sub;
        const char *mainName, *subName;
    };
    // There are two kinds of miss. A main number without a name gives "Not-Set" for both parts, as
    // with {11, 2}. A known main state with an unnamed sub number keeps its main name, as with {1,
    // 3}. The numbers have gaps: POLLING has no name for 14 but has one for 15.
    const Case cases[] = {
        {3, 0, "UP", "UP_L0"},          {12, 0, "RECEQUAL", "REQ_PH0"},     {8, 0, "Not-Set", "Not-Set"},
        {11, 2, "Not-Set", "Not-Set"},  {15, 0, "Not-Set", "Not-Set"},      {-1, 0, "Not-Set", "Not-Set"},
        {1, 3, "POLLING", "Not-Set"},   {1, 14, "POLLING", "Not-Set"},      {1, 15, "POLLING", "POL_PDP_TS"},
        {4, 8, "RECOVERY", "Not-Set"},  {4, 15, "RECOVERY", "Not-Set"},     {4, 10, "RECOVERY", "REC_SPEED_IDLE"},
        {5, 7, "LOOPBACK", "Not-Set"},  {6, 3, "HOTRESET", "Not-Set"},      {12, 3, "RECEQUAL", "Not-Set"},
        {0, 13, "DETECT", "Not-Set"},   {0, 8, "DETECT", "DET_ACTIVE"},     {2, 12, "CONFIG", "Not-Set"},
        {3, 15, "UP", "UP_UNDEF_15"},   {7, 5, "DISABLED", "DIS_EXIT"},     {3, -1, "UP", "Not-Set"},
    };
    for (const Case &c : cases) {
        std::string main, sub;
        // The call answers 0 for unknown numbers too, so a caller learns of a miss from the text
        // "Not-Set" and not from the return value.
        EXPECT_EQ(adapter_->GetLTSSMMainAndSubStateInternal(c.main, c.sub, main, sub), 0u);
        EXPECT_EQ(main + "/" + sub, std::string(c.mainName) + "/" + c.subName) << c.main << " " << c.sub;
    }
    std::string main, sub;
    EXPECT_EQ(adapter_->GetPCIeLTSSMStates(main, sub), 0u);
    EXPECT_EQ(main + "/" + sub, "UP/UP_L0");
}

TEST_F(BrenmoorPcieTest, ValidNameLists)
{
    std::vector<std::string> names;
    EXPECT_EQ(adapter_->GetPCIeLTSSMAllMainStates(names), 0u);
    EXPECT_EQ(names, (std::vector<std::string>{"DETECT", "POLLING", "CONFIG", "UP", "RECOVERY", "RECEQUAL", "LOOPBACK",
                                               "HOTRESET", "DISABLED"}));
    // Every main state's list, and the 95 sub-states together, all distinct.
    std::vector<std::string> all;
    // These follow the order of the name list above, not the state numbers: RECEQUAL, number 12,
    // stands sixth and has 8 sub-states.
    const size_t counts[] = {13, 14, 12, 12, 13, 8, 11, 6, 6};
    for (size_t i = 0; i < names.size(); i++) {
        std::vector<std::string> subs;
        EXPECT_EQ(adapter_->GetPCIeLTSSMAllSubStates(names[i], subs), 0u);
        EXPECT_EQ(subs.size(), counts[i]) << names[i];
        all.insert(all.end(), subs.begin(), subs.end());
    }
    EXPECT_EQ(all.size(), 95u);
    std::vector<std::string> sorted = all;
    // std::unique removes equal neighbours, so duplicates have to be brought together first.
    // Getting the end iterator back means that nothing was removed.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::vector<std::string> detect;
    adapter_->GetPCIeLTSSMAllSubStates("DETECT", detect);
    // A position in this list is not the sub-state's number: DET_ACTIVE stands at index 5 but
    // decodes from number 8.
    EXPECT_EQ(detect[5], "DET_ACTIVE") << "the list's own order";
    std::vector<std::string> kept = {"x"};
    // A lower-case name is refused here and the vector left as it was, whereas the value lookups
    // accept such a name and answer 0.
    EXPECT_EQ(adapter_->GetPCIeLTSSMAllSubStates("detect", kept), 1u);
    EXPECT_EQ(kept, std::vector<std::string>{"x"});

    std::vector<std::string> arcs;
    EXPECT_EQ(adapter_->GetPCIeLTSSMAllExitArcs("UP_UNDEF_1", arcs), 1u);
    EXPECT_EQ(adapter_->GetPCIeLTSSMAllExitArcs("TS1", arcs), 0u);
    EXPECT_EQ(adapter_->GetPCIeLTSSMAllExitArcs("TS1", arcs), 0u);
    ASSERT_EQ(arcs.size(), 32u) << "appended twice";
    EXPECT_EQ(arcs.front(), "0");
    EXPECT_EQ(arcs[15], "15");
}

TEST_F(BrenmoorPcieTest, RecordsInDescendingSlotOrderWithDurations)
{
    auto &slots = core().slots();
    // Slot 5: UP/UP_L0 for 499 counts of 2 ns; slot 0: RECOVERY/REC_IDLE,
    // exit arc 3, RxL0s 2, 1954 counts of 512 ns.
    slots[5] = 499u << 14 | 0x3 << 4 | 0;
    // A record holds the sub-state in bits 0 to 3, the main state in 4 to 7, RxL0s in 8 and 9, the
    // exit arc in 10 to 13 and the count in 14 to 30. Bit 31 picks the unit, 2 ns when clear and
    // 512 ns when set. Here 1954 times 512 is 1,000,448 ns, which is shown as "1 ms".
    slots[0] = 1u << 31 | 1954u << 14 | 3u << 10 | 2u << 8 | 0x4 << 4 | 3;
    std::string out = "old";
    EXPECT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
    const size_t five = out.find("\"5\":{"), zero = out.find("\"0\":{");
    ASSERT_NE(five, std::string::npos) << out;
    ASSERT_NE(zero, std::string::npos) << out;
    EXPECT_LT(five, zero);
    EXPECT_NE(out.find("\"Duration\":\"998 ns\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Main-State\":\"RECOVERY\",\r\n        \"Sub-State\":\"REC_IDLE\",\r\n        "
                       "\"RxL0s-State\":2,\r\n        \"Exit-Arc\":\"3\",\r\n        \"Duration\":\"1 ms\""),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\"1\":"), std::string::npos);

    struct Case {
        u32 record;
        const char *text;
    };
    // 500 counts of 2 ns reach 1000 ns and move the text to microseconds. The largest count,
    // 131071 of 512 ns, is 67,108,352 ns and shows as 67 ms. A word of 0 is a real record lasting
    // 0 ns, not an empty slot.
    for (const Case &c : {Case{500u << 14, "1 us"}, Case{0, "0 ns"}, Case{1u << 31 | 0x1FFFFu << 14, "67 ms"},
                          Case{1u << 31 | 1u << 14, "512 ns"}}) {
        // A word of all ones marks an empty slot, which the report skips, so slot 7 is left as the
        // sole record.
        slots.assign(32, 0xFFFFFFFFu);
        slots[7] = c.record;
        EXPECT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
        EXPECT_NE(out.find(std::string("\"Duration\":\"") + c.text + "\""), std::string::npos) << out;
    }
    slots.assign(32, 0xFFFFFFFFu);
    EXPECT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
    EXPECT_EQ(out, "{\r\n}");
    EXPECT_EQ(Reg(0x7110), 0u) << "the index left at 0";
}

TEST_F(BrenmoorPcieTest, LoggerStatusFieldsCountOnlyWithTheInternalBit)
{
    struct Case {
        u32 start;
        const char *main, *sub, *arc;
        bool mainActive, subActive;
    };
    // Bit 3 is the internal bit; the sub-state sits at bit 4 and the main state at bit 8. Mask
    // bits 22 to 25 switch off the main state and bits 28 to 31 the exit arc. In the first case
    // sub-state 2 is active yet has no name, because a sub-state number means nothing without its
    // main state. In the last case no mask is set, so arc 0 counts as a value.
    const Case cases[] = {
        // Sub-state set, main masked: both names "Not-Set", the sub-state active.
        {0x8 | 0x1 | 0xFu << 22 | 0xFu << 28 | 2u << 4, "Not-Set", "Not-Set", "Not-set", false, true},
        // Internal bit clear: nothing counts.
        {0x1 | 3u << 8, "Not-Set", "Not-Set", "Not-set", false, false},
        // Main, sub and arc 0 set.
        {0x8 | 3u << 8 | 0u << 4, "UP", "UP_L0", "0", true, true},
    };
    for (const Case &c : cases) {
        core().Poke(0, 0x7100, c.start);
        std::string out;
        EXPECT_EQ(adapter_->LTSSMLoggerGetStatus(out), 0u);
        // The text is cut before the stop trigger, so a match in that part cannot satisfy the
        // checks on the start trigger.
        const std::string start = out.substr(0, out.find("\"STOP-TRIGGER\""));
        EXPECT_NE(start.find(std::string("\"Main-State-Value\":\"") + c.main + "\",\r\n                \"Is-Active\":" +
                             (c.mainActive ? "true" : "false")),
                  std::string::npos)
            << out;
        EXPECT_NE(start.find(std::string("\"Sub-State-Value\":\"") + c.sub + "\",\r\n                \"Is-Active\":" +
                             (c.subActive ? "true" : "false")),
                  std::string::npos)
            << out;
        EXPECT_NE(start.find(std::string("\"Exit-Arc-Value\":\"") + c.arc + "\""), std::string::npos) << out;
    }
}

TEST_F(BrenmoorPcieTest, NameLookups)
{
    struct Case {
        bool main;
        const char *name;
        u32 value;
    };
    // A name in no table is answered with 0 and success, and 0 is also DETECT's number, so the
    // value alone does not tell the two apart. Sub-state names are matched whole: "TS1" is 4 but
    // "DIS_TS1" is 0.
    const Case cases[] = {{true, "RECEQUAL", 12}, {true, "LOOPBACK", 5}, {true, "detect", 0},  {true, "L0", 0},
                          {true, "", 0},          {false, "TS1", 4},     {false, "DIS_TS1", 0}, {false, "EIOS", 6},
                          {false, "DIS_EIOS", 1}, {false, "UP_UNDEF_15", 15}, {false, "POL_PDP_TS", 15},
                          {false, "REC_SPEED_IDLE", 10}, {false, "DET_QUIET", 2}, {false, "nope", 0}};
    for (const Case &c : cases) {
        u32 value = 99;
        EXPECT_EQ(c.main ? adapter_->GetLTSSMMainStateValue(c.name, value)
                         : adapter_->GetLTSSMSubStateValue(c.name, value),
                  0u);
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST_F(BrenmoorPcieTest, InternalTriggerWriteSequences)
{
    // A row holds start or stop, the register's initial value, three filters and the expected
    // writes. For start, DETECT sets the masks of the other fields (0xFC3C0000). DET_QUIET puts 2
    // at bit 4 and clears mask bits 18 to 21 (0xFC000020). Arc 3 goes to bit 14 and clears mask
    // bits 28 to 31 (0x0C00C020). A last write adds bit 3. The stop values are these shifted right
    // by three, ending with bit 0. The order of the arguments makes no difference.
    zkt::test::ExpectTriggerWrites(
        *adapter_, core(),
        {
            {true, 0, "MAIN-STATE:RECEQUAL", "NONE", "NONE", {0xFC3C0C00, 0xFC3C0C08}},
            {true, 0, "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", "EXIT-ARC:3", {0xFC3C0000, 0xFC000020, 0x0C00C020, 0x0C00C028}},
            {true, 0, "EXIT-ARC:3", "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", {0xFC3C0000, 0xFC000020, 0x0C00C020, 0x0C00C028}},
            {false, 0, "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", "EXIT-ARC:3", {0x1F878000, 0x1F800004, 0x01801804, 0x01801805}},
            {false, 0x12345678, "NONE", "NONE", "NONE", {0x12345679}},
            {true, 0, "SUB-STATE:CFG_LNKWID_START_UPCFG_PREP_EXIT_MASTER", "NONE", "NONE", {0xA0, 0xA8}},
            {true, 0, "::SUB-STATE::TS2:x", "none", "", {0x50, 0x58}},
            {true, 0, "EXIT-ARC: 7", "NONE", "NONE", {0x1C000, 0x1C008}},
            // A state name in no table (or in lower case) is number 0, as the
            // lookups answer it: not refused.
            {true, 0, "MAIN-STATE:L0", "NONE", "NONE", {0xFC3C0000, 0xFC3C0008}},
            {true, 0, "SUB-STATE:NOPE", "NONE", "NONE", {0x0, 0x8}},
            {true, 0, "SUB-STATE:up_l0", "NONE", "NONE", {0x0, 0x8}},
        });
    // Refused before anything is written: arcs outside 0-15 or with
    // characters after the number (rather than cut at the first one, so a
    // mistyped arc does not become another), a key without a value.
    zkt::test::ExpectTriggersRefused(*adapter_, core(), true,
                                     {"EXIT-ARC:16", "EXIT-ARC:-1", "EXIT-ARC:3x", "EXIT-ARC:", "SUB-STATE:"});
}

TEST_F(BrenmoorPcieTest, LoggerRecordsTheRecoveryPassage)
{
    // The logger is enabled and both triggers are set before the retrain, because the retrain is
    // what takes the link through RECOVERY and back to UP_L0.
    EXPECT_EQ(adapter_->SetPCIeLTSSMLoggerEnabled(true), 0u);
    EXPECT_EQ(adapter_->SetPCIeLTSSMInternalTrigger("MAIN-STATE:RECOVERY", "NONE", "NONE"), 0u);
    EXPECT_EQ(adapter_->StopPCIeLTSSMInternalTrigger("MAIN-STATE:UP", "SUB-STATE:UP_L0", "NONE"), 0u);
    EXPECT_EQ(adapter_->RetrainPCIELink(), 0u);
    std::string out;
    EXPECT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
    EXPECT_NE(out.find("\"0\":{\r\n        \"Main-State\":\"RECOVERY\",\r\n        \"Sub-State\":\"REC_RCVRLOCK\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"2\":{\r\n        \"Main-State\":\"RECOVERY\",\r\n        \"Sub-State\":\"REC_IDLE\""),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\"3\":"), std::string::npos) << "stopped at UP_L0";
    std::string status;
    EXPECT_EQ(adapter_->LTSSMLoggerGetStatus(status), 0u);
    EXPECT_NE(status.find("\"STOP-TRIGGER\":{\r\n        \"Is-Internal\":true,\r\n        \"Is-Active\":true"),
              std::string::npos)
        << status;
    // Clearing turns the enable bit off and on: the slots are empty.
    EXPECT_EQ(adapter_->ClearPCIeLTSSMLogger(), 0u);
    EXPECT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
    EXPECT_EQ(out, "{\r\n}");
    // The mask 0x9 takes bit 0, the logger's enable, together with bit 3, the internal start
    // trigger.
    EXPECT_EQ(Reg(0x7100) & 0x9, 0x9u) << "enabled, the trigger kept";
}

} // namespace
