// The Ravesk link statuses on the simulated Ravesk space (port 1): the
// line-side key order of each class, the mode and speed tables, the
// 25-entry histories, failed reads, and the internal variants.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json_writer.h"
#include "link_status_ravesk73.h"
#include "tx_eq_test_support.h"

namespace {

// The tests set registers in port 1's simulated space, run a getter or a whole line-side report,
// and compare the text in the "LINK-STATUS" and "LANE-STATUS" writers. Link and lane state share
// the register at 0x4200, so one value feeds speed, mode, readiness and the autonegotiation state.
// The Ravesk73 classes keep a history of states inside the object, so a test that counts entries
// must keep using one object, while the Ravesk classes report the current state alone. Both write
// through the same adapter, which is why the writers are cleared between calls.
constexpr u32 kLink = 0x4200, kRestartControl = 0x420C, kTraining = 0x4B4C;

using PortOneAdapter = zkt::test::TxEqPortAdapter<1>;

class LinkStatusRaveskTest : public ::testing::Test {
protected:
    // Writes to port 1. A register outside the port's space is poked directly with index 0
    // instead.
    void Set(u32 reg, u32 value) { adapter_.ravesk.Poke(1, reg, value); }
    JSONWriter &Out(const char *tag) { return *adapter_.selectJsonObj(std::string(tag)); }
    std::string Text(const char *tag) { return Out(tag).GetJsonString(); }
    // The keys of a writer's text, in order.
    std::vector<std::string> Keys(const char *tag)
    {
        std::vector<std::string> keys;
        const std::string text = Text(tag);
        // Takes the names that follow a line end and four blanks, which are the top-level keys.
        // Entries of a list are indented with tabs and are passed over.
        for (size_t at = text.find("\r\n    \""); at != std::string::npos; at = text.find("\r\n    \"", at + 1)) {
            const size_t start = at + 7;
            keys.push_back(text.substr(start, text.find('"', start) - start));
        }
        return keys;
    }
    // Empties the text alone. The histories live in the status objects and survive, so cleared
    // writers do not mean a fresh start.
    void Clear()
    {
        Out("LINK-STATUS").clear();
        Out("LANE-STATUS").clear();
    }
    // The text without blanks, tabs and line ends.
    std::string Compact(const char *tag)
    {
        std::string compact;
        for (char ch : Text(tag))
            if (ch != '\r' && ch != '\n' && ch != '\t' && ch != ' ')
                compact += ch;
        return compact;
    }
    // Python's JSON reader takes the text.
    static bool Python(const std::string &text)
    {
        std::string compact;
        // A result of 0 means the text was accepted. The key searches above would not notice a
        // missing comma or bracket.
        return json_check::Parse(text, &compact) == 0;
    }
    PortOneAdapter adapter_;
};

TEST_F(LinkStatusRaveskTest, LineSideKeysInEachClassesOrder)
{
    // Speed field 3 at bit 24 and mode field 2 at bit 22 are read by both classes, but named
    // differently: "10G-S" by Ravesk73 and "KR" by Ravesk.
    Set(kLink, 1u << 29 | 1u << 27 | 1u << 28 | 3u << 24 | 2u << 22);
    Set(kRestartControl, 0x20050000 | 1u << 13);
    Set(0x4294, 1u << 8);
    {
        LinkStatusRavesk73 status(&adapter_);
        EXPECT_EQ(status.LinkGetStatusLineSide(), 0u);
        EXPECT_EQ(Keys("LINK-STATUS"),
                  (std::vector<std::string>{"PCS-READY", "PCS-LINK-UP", "CAPABILITIES", "AUTO-NEG-ENABLED",
                                            "FEC-REQUEST", "FEC-CAPABILITY", "FORCE-LINK-UP", "CURRENT-LINK-SPEED",
                                            "CURRENT-LINK-MODE"}));
        EXPECT_NE(Text("LINK-STATUS").find("\"CURRENT-LINK-SPEED\":\"10G\""), std::string::npos);
        EXPECT_NE(Text("LINK-STATUS").find("\"CURRENT-LINK-MODE\":\"10G-S\""), std::string::npos);
        EXPECT_TRUE(Python(Text("LINK-STATUS"))) << Text("LINK-STATUS");
        // Cleared so that the empty text below proves the two host-side calls wrote nothing to
        // "LINK-STATUS" before answering not implemented.
        Clear();
        EXPECT_EQ(status.LinkGetStatusHostSide(), 0xC86A0003u);
        EXPECT_EQ(status.LaneGetStatusHostSide(), 0xC86A0003u);
        EXPECT_EQ(Text("LINK-STATUS"), "{\r\n}");
    }
    Clear();
    LinkStatusRavesk ravesk(&adapter_);
    EXPECT_EQ(ravesk.LinkGetStatusLineSide(), 0u);
    // Twelve keys against nine for Ravesk73: readiness and link swap places, speed and mode come
    // earlier, and three keys are added at the end.
    EXPECT_EQ(Keys("LINK-STATUS"),
              (std::vector<std::string>{"PCS-LINK-UP", "PCS-READY", "CURRENT-LINK-SPEED", "CURRENT-LINK-MODE",
                                        "CAPABILITIES", "AUTO-NEG-ENABLED", "FEC-REQUEST", "FEC-CAPABILITY",
                                        "FORCE-LINK-UP", "AUTO-NEG-COMPLETE", "FEC-ENABLED", "CLAUSE-37-ENABLED"}));
    EXPECT_NE(Text("LINK-STATUS").find("\"CURRENT-LINK-MODE\":\"KR\""), std::string::npos);
    EXPECT_NE(Text("LINK-STATUS").find("\"CLAUSE-37-ENABLED\":true"), std::string::npos);
}

TEST_F(LinkStatusRaveskTest, SpeedModeAndAbilityTables)
{
    LinkStatusRavesk73 r73(&adapter_);
    LinkStatusRavesk ravesk(&adapter_);
    struct Mode {
        u32 s, m;
        const char *r73Speed, *r73Mode, *raveskMode;
    } const modes[] = {
        {0, 0, "RESERVED", "1G", "10M"},      {1, 1, "100M", "10G-P", "100M"},   {2, 0, "1G", "1G", "KX"},
        {2, 1, "1G", "10G-P", "Invalid"},     {3, 1, "10G", "10G-P", "KX4"},     {3, 2, "10G", "10G-S", "KR"},
        {3, 0, "10G", "1G", "Invalid"},       {4, 0, "40G", "1G", "Invalid"},    {7, 1, "Invalid speed", "10G-P", "2.5G"},
        {5, 3, "Invalid speed", "AN", "AN"},  {6, 2, "Invalid speed", "10G-S", "Invalid"},
    };
    for (const Mode &c : modes) {
        // For speed 3 and mode 2 this writes 0x03800000. The remaining bits are zero, so no other
        // field plays a part.
        Set(kLink, c.s << 24 | c.m << 22);
        Clear();
        r73.GetLinkSpeed();
        r73.GetLinkMode();
        EXPECT_EQ(Text("LINK-STATUS"), std::string("{\r\n    \"CURRENT-LINK-SPEED\":\"") + c.r73Speed +
                                           "\",\r\n    \"CURRENT-LINK-MODE\":\"" + c.r73Mode + "\"\r\n}");
        Clear();
        ravesk.GetLinkMode();
        EXPECT_EQ(Text("LINK-STATUS"), std::string("{\r\n    \"CURRENT-LINK-MODE\":\"") + c.raveskMode + "\"\r\n}")
            << c.s << " " << c.m;
    }
    struct Abilities {
        u32 bits;
        const char *r73, *ravesk;
    } const abilities[] = {
        {0, "", ""},
        {0x05050000, "\"1G-KX\",\"10G-KR\",\"1G-KX-EEE\",\"10G-KR-EEE\"", "\"1G-KX\",\"10G-KR\""},
        {0x04000000, "\"10G-KR-EEE\"", ""},
    };
    for (const Abilities &c : abilities) {
        Set(kRestartControl, c.bits);
        for (auto [status, expected] : {std::pair<LinkStatus *, const char *>{&r73, c.r73}, {&ravesk, c.ravesk}}) {
            Clear();
            EXPECT_EQ(status->GetANCapabilities(), 0u);
            EXPECT_EQ(Compact("LINK-STATUS"), std::string("{\"CAPABILITIES\":[") + expected + "]}");
        }
    }
}

TEST_F(LinkStatusRaveskTest, HistoriesKeepTheLast25NewestFirst)
{
    LinkStatusRavesk73 status(&adapter_);
    // 26 calls are one more than the history holds. The state runs through 0 to 15 and starts
    // again at call 16, and the training value repeats every eight calls.
    for (u32 call = 0; call < 26; ++call) {
        Set(kLink, call % 16);
        Set(kTraining, (call % 8) << 10);
        // Each report writes the whole history, so the text is emptied first and the last pass
        // leaves a single copy to examine.
        Clear();
        EXPECT_EQ(status.LaneGetStatusLineSide(), 0u);
    }
    const std::string text = Text("LANE-STATUS");
    EXPECT_TRUE(Python(text)) << text;
    // Call 25 (state 9) first, call 1 (state 1) last; call 0 is gone.
    const size_t an = text.find("\"AN-STATE\"");
    const size_t trn = text.find("\"TRN-STATE\"");
    ASSERT_NE(an, std::string::npos);
    ASSERT_NE(trn, std::string::npos);
    // Cuts out the autonegotiation list, so entries of the training list that follows are not
    // counted.
    const std::string states = text.substr(an, trn - an);
    // The quoted key takes positions 0 to 9 and the colon 10, so the first quote from 11 on opens
    // the newest entry. Call 25 had state 25 modulo 16, which is 9, or AN_GOOD.
    EXPECT_EQ(states.find("\"AN_GOOD\""), states.find('"', 11)) << states;
    size_t entries = 0;
    for (size_t at = states.find("\t\""); at != std::string::npos; at = states.find("\t\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, 25u);
    EXPECT_NE(states.find("\t\"\""), std::string::npos) << "states 11 to 15 are empty texts";
    EXPECT_LT(states.rfind("CHANGE_SPEED_EXIT"), std::string::npos);
    // State 0 was set by calls 0 and 16. Equal first and last positions mean the name occurs once,
    // so the entry of call 0 was pushed out.
    EXPECT_EQ(states.find("CHANGE_SPEED_ENTRY"), states.rfind("CHANGE_SPEED_ENTRY")) << "only call 16's entry";

    // Ravesk: the current state only; an empty name for 11-15.
    LinkStatusRavesk ravesk(&adapter_);
    Set(kLink, 12);
    Set(kTraining, 5u << 10);
    Clear();
    EXPECT_EQ(ravesk.LaneGetStatusLineSide(), 0u);
    // The training state is a bare number here, taken from 5 at bit 10, whereas Ravesk73 writes a
    // list of quoted texts.
    EXPECT_EQ(Text("LANE-STATUS"), "{\r\n    \"AN-STATE\":\"\",\r\n    \"TRN-STATE\":5\r\n}");
}

TEST_F(LinkStatusRaveskTest, FailedReadsAddNothingAndKeepTheHistory)
{
    LinkStatusRavesk73 status(&adapter_);
    Set(kLink, 9);
    // Puts one good entry into the history, to be found again after the failure.
    status.GetANStates();
    adapter_.ravesk.FailReads(1, kLink, 0xC86A0005);
    Clear();
    EXPECT_EQ(status.GetANStates(), 0xC86A0005u);
    EXPECT_EQ(status.GetPcsLinkState(), 0xC86A0005u);
    // The whole report answers 0 even though its reads of 0x4200 fail, while the single getters
    // above return the failure. Speed, mode and the two PCS keys are simply missing.
    EXPECT_EQ(status.LinkGetStatusLineSide(), 0u);
    EXPECT_EQ(Text("LANE-STATUS"), "{\r\n}");
    EXPECT_EQ(Keys("LINK-STATUS").size(), 5u) << "the 0x420C keys only";
    // A status of 0 lifts the failure, and the register still holds state 9.
    adapter_.ravesk.FailReads(1, kLink, 0);
    Clear();
    EXPECT_EQ(status.GetANStates(), 0u);
    // Two entries: the one from before the failure and the one just read. The failed calls in
    // between left no gap or blank entry.
    EXPECT_EQ(Compact("LANE-STATUS"), "{\"AN-STATE\":[\"AN_GOOD\",\"AN_GOOD\"]}");
}

TEST_F(LinkStatusRaveskTest, InternalVariantsReadFlexInitFsmAndErrorCounts)
{
    // One word carries two states: 3 at bit 10 is the training state and 31 at bit 13 the flex
    // state.
    Set(kTraining, 0x1Fu << 13 | 3u << 10);
    // Index 0 here, not port 1. The value is printed whole as the status, 0xa0c0, and its top
    // digit as the state, 0xa.
    adapter_.ravesk.Poke(0, 0x0508, 0x0000A0C0);
    // The error count starts at bit 10, so this reads back as 0x1a3. The zero in the next register
    // shows that an empty count is still written, as "0x0".
    Set(0x4548, 0x1A3u << 10);
    Set(0x454C, 0);
    {
        LinkStatusRavesk73MLWInt internal(&adapter_);
        EXPECT_EQ(internal.LaneGetStatusLineSide(), 0u);
        EXPECT_EQ(Keys("LANE-STATUS"),
                  (std::vector<std::string>{"AN-STATE", "TRN-STATE", "FLEX-STATE", "INIT-FSM-STATE", "INIT-FSM-STATUS"}));
        // The link register was not set in this test, so its state is 0, CHANGE_SPEED_ENTRY, and
        // the new object's history holds that one entry.
        EXPECT_EQ(Compact("LANE-STATUS"), "{\"AN-STATE\":[\"CHANGE_SPEED_ENTRY\"],\"TRN-STATE\":[\"3\"],"
                                          "\"FLEX-STATE\":[\"31\"],\"INIT-FSM-STATE\":\"0xa\","
                                          "\"INIT-FSM-STATUS\":\"0xa0c0\"}");
    }
    Clear();
    LinkStatusRaveskInt ravesk(&adapter_);
    EXPECT_EQ(ravesk.LaneGetStatusLineSide(), 0u);
    EXPECT_EQ(Text("LANE-STATUS"), "{\r\n    \"AN-STATE\":\"CHANGE_SPEED_ENTRY\",\r\n    \"TRN-STATE\":3,\r\n"
                                   "    \"FLEX-STATE\":31,\r\n    \"ERRP\":\"0x1a3\",\r\n    \"ERRN\":\"0x0\"\r\n}");
    // The variant without the initialisation state machine answers not implemented, and its report
    // above has no such keys.
    EXPECT_EQ(ravesk.GetInitFSMState(), 0xC86A0003u);
}

TEST_F(LinkStatusRaveskTest, EachClassRegistersItsWriters)
{
    struct Case {
        const char *what;
        LinkStatus *(*make)(CAdapter *);
        size_t pairs;  // "LINK-STATUS"/"LANE-STATUS" pairs
    } const cases[] = {
        {"Ravesk73", [](CAdapter *a) -> LinkStatus * { return new LinkStatusRavesk73(a); }, 1},
        {"Ravesk", [](CAdapter *a) -> LinkStatus * { return new LinkStatusRavesk(a); }, 2},
        {"Ravesk73MLW", [](CAdapter *a) -> LinkStatus * { return new LinkStatusRavesk73MLW(a); }, 2},
    };
    for (const Case &c : cases) {
        // Taken anew for each class, so that writers already in the adapter's list are not counted
        // as this constructor's.
        const size_t before = adapter_.jsonObjList.size();
        std::unique_ptr<LinkStatus> status(c.make(&adapter_));
        std::vector<std::string> tags;
        for (size_t i = before; i < adapter_.jsonObjList.size(); ++i)
            tags.push_back(adapter_.jsonObjList[i]->getTag());
        // Three writers come first for each class, followed by the link and lane pairs. Ravesk and
        // Ravesk73MLW add the pair twice, so a tag can occur more than once in the list.
        std::vector<std::string> expected = {"LINKSTATUS", "LINKSTATUS-getANCapabilities", "LINKSTATUS-getForcedSpeed"};
        for (size_t i = 0; i < c.pairs; ++i) {
            expected.push_back("LINK-STATUS");
            expected.push_back("LANE-STATUS");
        }
        EXPECT_EQ(tags, expected) << c.what;
    }
}

} // namespace
