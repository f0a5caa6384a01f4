// The 100-gigabit adapter's PCIe link report behind a simulated root port:
// key order and decoding of the root port's capability and link status, the
// adapter's LCB registers and AER status, the words it takes, the capability
// tables, the replay timer's scaling and a failing read in the middle.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "json_writer.h"
#include "oskaland_pcie_support.h"

namespace zkt::test {
namespace {

// Runs the adapter's PCIe link report against prepared registers and compares the JSON with fixed
// expectations. Root() writes the root port's capability and status words, Lcb() the adapter's own
// registers, and function_->config() the AER words, so these must be in place before Report() or
// Tree() triggers the reads. Report() hands back the raw status and leaves the caller's string as
// it was passed, which lets a test preload a marker. Tree() is for runs that must succeed and
// parses the JSON.
class OskalandPcieLinkTest : public OskalandRootedTest {
protected:
    u32 Report(std::list<std::string> words, std::string &result)
    {
        return adapter_->PCIeLinkGetStatus(words, result);
    }
    boost::property_tree::ptree Tree()
    {
        std::string json;
        EXPECT_EQ(Report({}, json), 0u);
        return ParseJson(json);
    }
};

TEST_F(OskalandPcieLinkTest, ReportsEveryKeyInOrderDecoded)
{
    // Capability word becomes 0x100D04 and link status and control 0x830002: bit 20 of the first
    // is the data link layer flag, and speed code 3, width 8 and ASPM control 2 sit in the second.
    Root(4, 16, 3, 3, 8, 2);
    Lcb(0x988, 31);
    Lcb(0x940, 5u << 11);
    // Own link capabilities: L1 exit latency code 5 (16us to 32us), L0s code 3 (256ns to 512ns),
    // ASPM support 2 (L1 alone), width 16 and speed code 4.
    Lcb(0x4C, 5u << 15 | 3u << 12 | 2u << 10 | 16u << 4 | 4u);
    // Bits 17 and 19 are Gen3 equalisation phases 0 and 2; bit 18, phase 1, stays clear and must
    // be absent from the list. Bit 22 alone counts as one retimer.
    Lcb(0x70, 1u << 17 | 1u << 19 | 1u << 22);
    // 0xB sets bits 0, 1 and 3, which the report lists as Gen4 phases 0, 1 and 3.
    Lcb(0x41C, 0xB);
    // One register feeds two keys: link number 5 from bit 6 upwards and lane reversal from bit 2.
    Lcb(0xA68, 5u << 6 | 1u << 2);
    Lcb(0x658, 0x00F0);
    Lcb(0x620, 7);
    Lcb(0x624, 3u << 16);
    // 0x110 and 0x104 are the AER correctable and uncorrectable status words of a capability that
    // starts at 0x100.
    function_->config().Set(0x110, 4, 1u << 0 | 1u << 12);
    function_->config().Set(0x104, 4, 1u << 4 | 1u << 20);

    std::string json;
    ASSERT_EQ(Report({}, json), 0u);
    const auto tree = ParseJson(json);
    // The keys are compared as an ordered vector, so a moved, added or dropped key fails here even
    // if its value is right.
    EXPECT_EQ(TopKeys(tree),
              (std::vector<std::string>{"ROOT-DATA-LINK-LAYER", "ROOT-SUPPORTED-LINK-SPEEDS",
                                        "ROOT-SUPPORTED-LINK-WIDTHS", "ROOT-SUPPORTED-ASPM-STATES", "SPEED",
                                        "LINK-WIDTH", "CURRENT-ASPM-STATE", "REPLAY-TIMER", "ACK-TIMER",
                                        "SUPPORTED-LINK-SPEEDS", "SUPPORTED-LINK-WIDTHS", "SUPPORTED-ASPM-STATES",
                                        "L0S-EXIT-LATENCY", "L1-EXIT-LATENCY", "EQ-PHASES-GEN3", "EQ-PHASES-GEN4",
                                        "LINK-NUMBER", "LANE-REVERSAL", "RECEIVERS-DETECTED", "RETIMERS-DETECTED",
                                        "CRC-ERRORS", "RECOVERY-COUNTER", "AER-CORRECTABLE-ERRORS",
                                        "AER-UNCORRECTABLE-ERRORS"}));
    EXPECT_EQ(tree.get<std::string>("ROOT-DATA-LINK-LAYER"), "true");
    EXPECT_EQ(Texts(tree.get_child("ROOT-SUPPORTED-LINK-SPEEDS")), (std::vector<std::string>{"2.5", "5", "8", "16"}));
    EXPECT_EQ(Texts(tree.get_child("ROOT-SUPPORTED-LINK-WIDTHS")),
              (std::vector<std::string>{"1", "2", "4", "8", "12", "16"}));
    EXPECT_EQ(Texts(tree.get_child("ROOT-SUPPORTED-ASPM-STATES")),
              (std::vector<std::string>{"L0S-AND-L1", "NO-SUPPORT"}));
    // Speed, width and ASPM state come from the root port's current status, not from the maximum
    // of either end: code 3 gives 8 GT/s although both could do 16.
    EXPECT_EQ(tree.get<std::string>("SPEED"), "8 GT/s");
    EXPECT_EQ(tree.get<std::string>("LINK-WIDTH"), "8");
    EXPECT_EQ(tree.get<std::string>("CURRENT-ASPM-STATE"), "L1");
    EXPECT_EQ(tree.get<std::string>("REPLAY-TIMER"), "31 us");
    EXPECT_EQ(tree.get<std::string>("ACK-TIMER"), "5 cycles");
    EXPECT_EQ(Texts(tree.get_child("SUPPORTED-LINK-SPEEDS")), (std::vector<std::string>{"2.5", "5", "8", "16"}));
    // The same width code 16 expands differently for the two ends: the root port's list holds 2
    // and 12, the adapter's does not.
    EXPECT_EQ(Texts(tree.get_child("SUPPORTED-LINK-WIDTHS")), (std::vector<std::string>{"1", "4", "8", "16"}));
    EXPECT_EQ(Texts(tree.get_child("SUPPORTED-ASPM-STATES")), (std::vector<std::string>{"L1", "NO-SUPPORT"}));
    EXPECT_EQ(tree.get<std::string>("L0S-EXIT-LATENCY"), "256ns to 512ns");
    EXPECT_EQ(tree.get<std::string>("L1-EXIT-LATENCY"), "16us to 32us");
    EXPECT_EQ(Texts(tree.get_child("EQ-PHASES-GEN3")), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(Texts(tree.get_child("EQ-PHASES-GEN4")), (std::vector<std::string>{"0", "1", "3"}));
    EXPECT_EQ(tree.get<std::string>("LINK-NUMBER"), "5");
    EXPECT_EQ(tree.get<std::string>("LANE-REVERSAL"), "true");
    EXPECT_EQ(Texts(tree.get_child("RECEIVERS-DETECTED")), (std::vector<std::string>{"4", "5", "6", "7"}));
    EXPECT_EQ(tree.get<std::string>("RETIMERS-DETECTED"), "1");
    EXPECT_EQ(tree.get<std::string>("CRC-ERRORS"), "7");
    EXPECT_EQ(tree.get<std::string>("RECOVERY-COUNTER"), "3");
    EXPECT_EQ(Texts(tree.get_child("AER-CORRECTABLE-ERRORS")),
              (std::vector<std::string>{"RECEIVER-ERROR", "REPLAY-TIMER-TIMEOUT"}));
    EXPECT_EQ(Texts(tree.get_child("AER-UNCORRECTABLE-ERRORS")),
              (std::vector<std::string>{"DATA-LINK-PROTOCOL-ERROR", "UNSUPPORTED-REQUEST-ERROR"}));

    // Both retimer bits give two; no AER bit gives empty lists.
    Lcb(0x70, 3u << 22);
    // Set() stores the zero itself, so the status bits vanish; a device's write-one-to-clear rule
    // plays no part here.
    function_->config().Set(0x110, 4, 0);
    function_->config().Set(0x104, 4, 0);
    const auto quiet = Tree();
    EXPECT_EQ(quiet.get<std::string>("RETIMERS-DETECTED"), "2");
    EXPECT_TRUE(Texts(quiet.get_child("AER-CORRECTABLE-ERRORS")).empty());
    EXPECT_TRUE(Texts(quiet.get_child("AER-UNCORRECTABLE-ERRORS")).empty());
}

TEST_F(OskalandPcieLinkTest, TakesOnlyHostWords)
{
    Root(4, 16, 2, 3, 8, 0);
    std::string plain;
    ASSERT_EQ(Report({}, plain), 0u);
    const struct {
        std::list<std::string> words;
        u32 status;
    } kCases[] = {
        {{"A:HOST"}, 0},      {{"A:HOST", "A:HOST"}, 0}, {{"A:JTAG"}, kNotImplemented},
        {{"A:HOSTX"}, 1},     {{"A:"}, 1},               {{"B:HOST"}, 1},
        {{""}, 1},            {{"A:HOST", "X"}, 1},
    };
    // The command tree reaches the same report.
    const std::string console = Run("SNIVA PCIE-LINK GET-STATUS A:HOST");
    EXPECT_NE(console.find("\"SPEED\":\"8 GT/s\""), std::string::npos) << console;
    // The marker proves that a refused word leaves the caller's string alone, while success
    // replaces it entirely. A valid first word does not excuse a later bad one: A:HOST followed by
    // X still returns 1.
    for (const auto &c : kCases) {
        std::string result = "untouched";
        EXPECT_EQ(Report(c.words, result), c.status) << c.words.size();
        EXPECT_EQ(result, c.status == 0 ? plain : "untouched");
    }
}

TEST_F(OskalandPcieLinkTest, CapabilityCodesDecodeByTheirOwnTables)
{
    const struct {
        u32 rootWidth, rootAspm, ownWidth;
        std::vector<std::string> rootWidths, rootAspmStates, ownWidths;
    } kCases[] = {
        {2, 0, 2, {"1", "2"}, {"NO-SUPPORT"}, {}},
        {12, 1, 12, {"1", "2", "4", "8", "12"}, {"L0S", "NO-SUPPORT"}, {}},
        {3, 3, 1, {"0"}, {"L0S-AND-L1", "NO-SUPPORT"}, {"1"}},
    };
    // Codes 2 and 12 are root port widths but not the adapter's, so its list is empty. Root code 3
    // matches no width and yields the single entry 0.
    for (const auto &c : kCases) {
        Root(4, c.rootWidth, c.rootAspm, 3, 8, 0);
        Lcb(0x4C, c.ownWidth << 4 | 7u);
        const auto tree = Tree();
        EXPECT_EQ(Texts(tree.get_child("ROOT-SUPPORTED-LINK-WIDTHS")), c.rootWidths) << c.rootWidth;
        EXPECT_EQ(Texts(tree.get_child("ROOT-SUPPORTED-ASPM-STATES")), c.rootAspmStates) << c.rootAspm;
        EXPECT_EQ(Texts(tree.get_child("SUPPORTED-LINK-WIDTHS")), c.ownWidths) << c.ownWidth;
        // Own speed code 7 is no speed at all.
        EXPECT_TRUE(Texts(tree.get_child("SUPPORTED-LINK-SPEEDS")).empty());
    }
}

TEST_F(OskalandPcieLinkTest, ReplayTimerScalesWithTheCurrentSpeed)
{
    const struct {
        u32 speedCode;
        const char *speed, *replay;
    } kCases[] = {
        {1, "2.5 GT/s", "124 us"}, {2, "5 GT/s", "62 us"}, {3, "8 GT/s", "31 us"},
        {4, "16 GT/s", "15.5 us"}, {0, "0 GT/s", "-1 us"},
    };
    // The value is 0xDF, or 223; without masking, the 8 GT/s row would read 223 us instead of 31
    // us.
    Lcb(0x988, 0xC0 | 31); // bits above the field are not the timer
    // The field counts microseconds at 8 GT/s and scales inversely with speed: 31 * 8 / 2.5 is
    // about 99, yet the table expects 124, so each step between codes is a factor of two. Code 0
    // has no scale and gives -1.
    for (const auto &c : kCases) {
        Root(4, 16, 2, c.speedCode, 8, 0);
        const auto tree = Tree();
        EXPECT_EQ(tree.get<std::string>("SPEED"), c.speed);
        EXPECT_EQ(tree.get<std::string>("REPLAY-TIMER"), c.replay) << c.speed;
    }
}

TEST_F(OskalandPcieLinkTest, FailingReadEndsTheReportWithItsStatus)
{
    Root(4, 16, 2, 3, 8, 0);
    // The link number's read of 0xA68 leaves the window stuck, so the lane
    // reversal read after it (same register) times out.
    Window().SetStuckAddress(0xA68);
    std::string result = "untouched";
    const u32 status = Report({}, result);
    // Keys gathered before the timeout must not leak out: the caller's string is written only when
    // the whole report succeeded.
    EXPECT_NE(status, 0u);
    EXPECT_EQ(result, "untouched");
    // The capability table alone fails the same way and adds nothing.
    JSONWriter w;
    // The window is still stuck from the report above, so this call depends on running after it.
    // The writer then prints as an empty object.
    EXPECT_NE(adapter_->GetPCIeLinkCapabilities(w), 0u);
    EXPECT_EQ(w.GetJsonString(), "{\r\n}");
}

} // namespace
} // namespace zkt::test
