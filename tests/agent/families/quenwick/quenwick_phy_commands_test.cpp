// The copper family's settings and status handlers: one table of word lists
// with the result and the call the YSKA link control receives (a recording
// one stands in for it), and the status commands' JSON from the simulated
// Halvik PHY.
#include <gtest/gtest.h>

#include <sstream>

#include "base_t_link.h"
#include "json_writer.h"
#include "quenwick_family_support.h"

namespace quenwick_phy_commands_test {

// Feeds word lists to the adapter's setting handlers and checks the status, the calls that reach
// the link control and the PHY left current; the status commands are read from the simulated PHY
// instead. For the settings, the fixture's Record() swaps a RecordingCtrl in for the real control
// once the board is open, and Handle then runs a handler by name. Each recorded call becomes one
// line of text in g_calls, which the whole file shares, so it is emptied before each test and each
// table row. TearDown puts the real control back.
std::vector<std::string> g_calls;

// Writes a call as Name(a,b) and answers 0, so the component always appears to succeed and a
// non-zero result must come from the handler itself. Arguments print by stream rules: a bool
// appears as 1 or 0 and 16-bit values as numbers.
template <typename... Args> u32 Record(const char *name, Args... args)
{
    std::ostringstream text;
    text << name << "(";
    // Empty before the first argument and a comma after it, which gives "Lower(-10,5,1)". With no
    // arguments the fold below expands to nothing and the variable goes unused, hence the
    // attribute.
    [[maybe_unused]] const char *separator = "";
    ((text << separator << args, separator = ","), ...);
    text << ")";
    g_calls.push_back(text.str());
    return 0;
}

class RecordingCtrl : public BaseTLinkCtrl {
public:
    u32 SetANCapabilities(std::string a) override { return Record("SetANCapabilities", a); }
    u32 restartAn() override { return Record("restartAn"); }
    u32 SetPausedFrameMode(bool on) override { return Record("SetPausedFrameMode", on); }
    u32 ReplaceLineFaults(bool on) override { return Record("ReplaceLineFaults", on); }
    u32 SetLimitedReachMode(std::string m, std::string f) override { return Record("SetLimitedReachMode", m, f); }
    u32 Set1588Mode(bool on) override { return Record("Set1588Mode", on); }
    u32 SoftReset() override { return Record("SoftReset"); }
    u32 SetJumboPkt(bool on) override { return Record("SetJumboPkt", on); }
    u32 SetMSConfig(std::string w) override { return Record("SetMSConfig", w); }
    u32 SetMDIX(std::string w) override { return Record("SetMDIX", w); }
    u32 SetPCSLoopback(std::string w) override { return Record("SetPCSLoopback", w); }
    // The two temperature calls are logged under the short names Lower and Upper, and the table's
    // expected strings must use those. Level, margin and switch arrive as three signed numbers, so
    // -999 can stand for a value that was not given.
    u32 SetLowerTemperatureWarning(s16 l, s16 m, s16 e) override { return Record("Lower", l, m, e); }
    u32 SetUpperTemperatureWarning(s16 l, s16 m, s16 e) override { return Record("Upper", l, m, e); }
    u32 SetEeeMode(std::string s, std::string m, u16 t) override { return Record("SetEeeMode", s, m, t); }
    u32 ClearEEEStat() override { return Record("ClearEEEStat"); }
    u32 TriggerFastRetrain() override { return Record("TriggerFastRetrain"); }
    u32 SetFRCapabilities(std::string w) override { return Record("SetFRCapabilities", w); }
    u32 SetSubLfRfStatus(std::string w) override { return Record("SetSubLfRfStatus", w); }
};

using Words = std::list<std::string>;
using Q = Adapter_Quenwick;

class QuenwickPhyCommands : public zkt::test::QuenwickFamilyTest {
protected:
    // Only the log is reset here. Each test opens its own board, because one of them needs it
    // without the Halvik PHY.
    void SetUp() override { g_calls.clear(); }
    void TearDown() override
    {
        // saved_ is null when a test did not call Record(), and then there is nothing to restore.
        // Otherwise this has to come before the base class's TearDown: recorder_ is a member of
        // the fixture, and the PHY must not keep a pointer to it once the fixture is gone.
        if (adapter_ && adapter_->externalPhy && saved_)
            adapter_->externalPhy->setBaseTLinkCtrl(saved_);
        QuenwickFamilyTest::TearDown();
    }
    // Inside the fixture this name hides the free Record template. It goes through
    // adapter_->externalPhy, so the board must already be open with its PHY.
    void Record()
    {
        // The real control is fetched before the swap; afterwards the getter would be expected to
        // give the recorder.
        saved_ = adapter_->externalPhy->getBaseTLinkCtrlObj();
        adapter_->externalPhy->setBaseTLinkCtrl(&recorder_);
    }
    // Runs one handler by name on the words.
    u32 Handle(const std::string &name, Words words)
    {
        // Handlers that take an output string get this one, and it must come back unchanged on
        // success as well as on refusal. The rows for handlers without one simply ignore it.
        std::string out = "kept";
        struct Row {
            const char *name;
            // One common signature for handlers that differ in their parameters. The lambdas
            // capture nothing and receive the adapter on each call, so the static table can
            // outlive a single test's adapter.
            std::function<u32(Q &, Words &, std::string &)> run;
        };
        static const Row kRows[] = {
            {"TriggerFastRetrain", [](Q &a, Words &w, std::string &) { return a.TriggerFastRetrain(w); }},
            {"SoftReset", [](Q &a, Words &w, std::string &) { return a.SoftReset(w); }},
            // Called as the LINK node calls it: through the adapter interface.
            {"ClearEEEStat", [](Q &a, Words &w, std::string &) { return static_cast<CAdapter &>(a).ClearEEEStat(w); }},
            {"ReplaceLineFaults", [](Q &a, Words &w, std::string &o) { return a.ReplaceLineFaults(w, o); }},
            {"SetPausedFrameMode", [](Q &a, Words &w, std::string &o) { return a.SetPausedFrameMode(w, o); }},
            {"Set1588", [](Q &a, Words &w, std::string &) { return a.SystemSet1588Mode(w); }},
            {"SetJumboPkt", [](Q &a, Words &w, std::string &) { return a.SetJumboPkt(w); }},
            {"SetSubLfRf", [](Q &a, Words &w, std::string &) { return a.SetSubLfRfStatus(w); }},
            {"SetMSConfig", [](Q &a, Words &w, std::string &) { return a.SetMSConfig(w); }},
            {"SetMDIX", [](Q &a, Words &w, std::string &) { return a.SetMDIX(w); }},
            {"SetEEEMode", [](Q &a, Words &w, std::string &) { return a.SetEEEMode(w); }},
            {"SetLimitedReach", [](Q &a, Words &w, std::string &o) { return a.SetLimitedReachMode(w, o); }},
            {"SetFRCapabilities", [](Q &a, Words &w, std::string &o) { return a.SetFRCapabilities(w, o); }},
            {"AdvertizedCapability", [](Q &a, Words &w, std::string &o) { return a.AdvertizedCapability(w, o); }},
            {"LowTemp", [](Q &a, Words &w, std::string &) { return a.SystemSetLowTempWarning(w); }},
            {"HighTemp", [](Q &a, Words &w, std::string &) { return a.SystemSetUpperTempWarning(w); }},
            {"SetPCSLoopback", [](Q &a, Words &w, std::string &) { return a.SetPCSLoopback(w); }},
        };
        for (const Row &row : kRows) {
            if (name == row.name) {
                const u32 result = row.run(*adapter_, words, out);
                EXPECT_EQ(out, "kept") << "the output text is never changed";
                return result;
            }
        }
        // A misspelt handler name in the table fails here, and the returned value matches no
        // expected result, so the row cannot pass by accident.
        ADD_FAILURE() << name;
        return 0xFFFFFFFF;
    }
    RecordingCtrl recorder_;
    BaseTLinkCtrl *saved_ = nullptr;
};

TEST_F(QuenwickPhyCommands, SettingsWordTable)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Record();
    struct Case {
        const char *handler;
        Words words;
        u32 result;
        std::string call; // empty: no component call
    };
    // Prefixes and values are case-sensitive, and every accepted list names PHY:YSKA. Numbers must
    // be range-checked before they are narrowed: an EEE threshold of 69475 is 65536 + 3939 and
    // would wrap to the valid 3939 in 16 bits, while a level of 40000 is beyond the signed limit
    // of 32767. Temperature fields that are not given reach the component as -999, so LowTemp with
    // only the PHY word gives Lower(-999,-999,-999).
    const Case cases[] = {
        {"SetMSConfig", {}, 1, ""},
        {"SetMSConfig", {"PHY:YSKA"}, 1, ""},
        {"SetMSConfig", {"PHY:YSKA", "MS:MASTER"}, 0, "SetMSConfig(MASTER)"},
        {"SetMSConfig", {"PHY:YSKA", "MS:master"}, 1, ""},
        {"SetMSConfig", {"MS:MASTER"}, 1, ""},
        {"SetMSConfig", {"phy:YSKA", "MS:MASTER"}, 1, ""},
        {"SetMDIX", {"PHY:YSKA", "SIDE:LINE", "MD:SWAP"}, 0, "SetMDIX(SWAP)"},
        {"SetMDIX", {"PHY:YSKA", "SIDE:HOST", "MD:SWAP"}, 1, ""},
        {"ReplaceLineFaults", {"PHY:YSKA", "SIDE:LINE", "EN:TRUE"}, 0, "ReplaceLineFaults(1)"},
        {"TriggerFastRetrain", {"PHY:YSKA", "SIDE:LINE", "EN:TRUE"}, 1, ""},
        {"TriggerFastRetrain", {"PHY:YSKA", "SIDE:LINE"}, 0, "TriggerFastRetrain()"},
        {"SoftReset", {"PHY:YSKA"}, 0, "SoftReset()"},
        {"ClearEEEStat", {"PHY:YSKA"}, 0, "ClearEEEStat()"},
        {"SetJumboPkt", {"PHY:YSKA", "EN:FALSE", "EN:TRUE"}, 0, "SetJumboPkt(1)"},
        {"SetJumboPkt", {"PHY:YSKA", "EN:FALSE", "EN:TRUE", "EN:FALSE", "SIDE:LINE"}, 1, ""},
        {"SetPausedFrameMode", {"PHY:ONDEL_BNQ", "EN:TRUE"}, 1, ""},
        {"SetPausedFrameMode", {"PHY:YSKA"}, 1, ""},
        {"Set1588", {"PHY:YSKA", "EN:YES"}, 1, ""},
        {"Set1588", {"PHY:YSKA", "EN:FALSE"}, 0, "Set1588Mode(0)"},
        {"SetSubLfRf", {"PHY:YSKA", "EN:FALSE"}, 0, "SetSubLfRfStatus(FALSE)"},
        // Every threshold 0 to 65535 is a value; larger ones are refused.
        {"SetEEEMode", {"PHY:YSKA", "SIDE:LINE", "SPD:10G", "M:IEEE-EEE", "A:100"}, 0, "SetEeeMode(10G,IEEE-EEE,100)"},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:3939"}, 0, "SetEeeMode(10G,IEEE-EEE,3939)"},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:65535"}, 0, "SetEeeMode(10G,IEEE-EEE,65535)"},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:70000"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:69475"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:-1"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:", "M:IEEE-EEE", "A:1"}, 1, ""},
        {"SetLimitedReach", {"PHY:YSKA", "M:ENABLE", "F:FORCED"}, 0, "SetLimitedReachMode(ENABLE,FORCED)"},
        {"SetLimitedReach", {"PHY:YSKA", "M:ENABLE"}, 1, ""},
        {"SetFRCapabilities", {"PHY:YSKA", "SPD:2.5G"}, 0, "SetFRCapabilities(2.5G)"},
        {"AdvertizedCapability", {"PHY:YSKA", "SPD:10G,1G"}, 0, "SetANCapabilities(10G,1G) restartAn()"},
        {"LowTemp", {"PHY:YSKA", "L:-10", "M:5", "EN:TRUE"}, 0, "Lower(-10,5,1)"},
        {"LowTemp", {"PHY:YSKA", "EN:TRUE", "L:90"}, 1, ""},
        // A typed -999 stands for no level: switching on needs a real one.
        {"LowTemp", {"PHY:YSKA", "L:-999", "M:5", "EN:TRUE"}, 1, ""},
        {"LowTemp", {"PHY:YSKA", "EN:FALSE"}, 0, "Lower(-999,-999,0)"},
        {"LowTemp", {"PHY:YSKA"}, 0, "Lower(-999,-999,-999)"},
        {"LowTemp", {"PHY:YSKA", "L:--3"}, 1, ""},
        // Level and margin must fit the PHY's 16-bit words.
        {"LowTemp", {"PHY:YSKA", "L:40000"}, 1, ""},
        {"HighTemp", {"PHY:YSKA", "M:-5"}, 1, ""},
        {"HighTemp", {"PHY:YSKA", "L:105", "M:5", "EN:TRUE"}, 0, "Upper(105,5,1)"},
        {"HighTemp", {"PHY:YSKA", "EN:ON"}, 1, ""},
        {"SetPCSLoopback", {"PHY:YSKA"}, 0, "SetPCSLoopback(0)"},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:5"}, 0, "SetPCSLoopback(5)"},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:+5"}, 0, "SetPCSLoopback(+5)"},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:6"}, 1, ""},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:-1"}, 1, ""},
        // Not a number: refused, the program goes on.
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:abc"}, 1, ""},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:"}, 1, ""},
        // A bad value ends the scan: a later word of its kind does not hide it.
        {"SetJumboPkt", {"PHY:YSKA", "EN:YES", "EN:TRUE"}, 1, ""},
        {"SetMSConfig", {"PHY:YSKA", "MS:BAD", "MS:AUTO"}, 1, ""},
        {"SetEEEMode", {"PHY:YSKA", "SPD:10G", "M:IEEE-EEE", "A:x", "A:5"}, 1, ""},
        {"LowTemp", {"PHY:YSKA", "L:abc", "L:5"}, 1, ""},
        {"HighTemp", {"PHY:YSKA", "M:-5", "M:5", "L:1", "EN:TRUE"}, 1, ""},
        {"SetPCSLoopback", {"PHY:YSKA", "SPD:9", "SPD:1"}, 1, ""},
        // Only the last switch decides whether level and margin are needed.
        {"LowTemp", {"PHY:YSKA", "EN:TRUE", "EN:FALSE"}, 0, "Lower(-999,-999,0)"},
    };
    for (const Case &c : cases) {
        std::string words;
        for (const std::string &w : c.words)
            words += w + " ";
        // Names the handler and its words in any failure below, including those raised inside
        // Handle.
        SCOPED_TRACE(std::string(c.handler) + " " + words);
        // Starting each row from the other PHY makes the switch observable; left alone, YSKA would
        // stay current after the first good row and a refusal that changed it would go unnoticed.
        adapter_->setCurrentPhy("ONDEL_BNQ");
        g_calls.clear();
        EXPECT_EQ(Handle(c.handler, c.words), c.result);
        std::string calls;
        // Calls are joined by a blank in the order made, so AdvertizedCapability has to set the
        // capabilities before it restarts negotiation: "SetANCapabilities(10G,1G) restartAn()".
        for (const std::string &call : g_calls)
            calls += (calls.empty() ? "" : " ") + call;
        // For refused rows the expected text is empty: the whole list must be judged before the
        // first component call, so that no setting is half applied.
        EXPECT_EQ(calls, c.call);
        // A refused list leaves the current PHY; a good one makes YSKA current.
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), c.result == 0 ? "YSKA" : "ONDEL_BNQ");
    }
}

TEST_F(QuenwickPhyCommands, StatusCommandsFromThePhy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // State is placed directly in the simulated PHY and Record() is not called, so the reports
    // below come through the real link control. This jumbo state must read as 9000 and the pause
    // value as true.
    mailbox().state.jumbo = {1, 2};
    mailbox().state.pause = 1;
    std::string first, second;
    // The same list serves three calls in a row, so a handler that used up its words would fail on
    // the next one.
    Words words{"PHY:YSKA"};
    EXPECT_EQ(adapter_->LinkGetAdvancedStatus(words, first), 0u);
    EXPECT_EQ(adapter_->LinkGetAdvancedStatus(words, second), 0u);
    EXPECT_EQ(first, second) << "the writer is cleared before and after";
    for (const char *key : {"\"CURRENT-JUMBO-PKT-SIZE\":9000", "\"PAUSE-FRAME-ENABLED\":true", "\"EEE-STAT-RXDURRAW\":0"})
        EXPECT_NE(first.find(key), std::string::npos) << key << first;
    std::string system;
    EXPECT_EQ(adapter_->SystemGetStatus(words, system), 0u);
    // find must return 0, so the report has to begin with exactly this text, line ends and
    // four-blank indent included. What follows the third field is left open.
    EXPECT_EQ(system.find("{\r\n    \"CURRENT-TEMPERATURE\":\"45\",\r\n    \"IEEE-1588-ENABLED\":false"), 0u) << system;

    std::string snr = "kept";
    Words three{"PHY:YSKA", "SIDE:LINE", "L:0"};
    EXPECT_EQ(adapter_->LinkGetAdvancedStatus(three, snr), 1u);
    // The SNR report is compared in full, so number formatting counts too: 4.8 keeps its decimal
    // and 10 is printed without one.
    Words lane2{"PHY:YSKA", "L:2"};
    EXPECT_EQ(adapter_->RxGetSNRMarginStatus(lane2, snr), 0u);
    EXPECT_EQ(snr, "{\r\n    \"SNR-MIN-OP-MARGIN\":4.8,\r\n    \"SNR-OP-MARGIN\":10\r\n}");
    // Lanes 4 and 12 are out of range, the third list has no lane, and the last shows that a bad
    // lane is not rescued by a good one after it. The loop variable is a copy because the elements
    // of an initializer list are const.
    for (Words refused : {Words{"PHY:YSKA", "L:4"}, Words{"PHY:YSKA", "L:12"}, Words{"PHY:YSKA"},
                          Words{"PHY:YSKA", "L:12", "L:2"}}) {
        std::string out = "kept";
        EXPECT_EQ(adapter_->RxGetSNRMarginStatus(refused, out), 1u);
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(QuenwickPhyCommands, BoardWithoutTheHalvikPhyHasNoYska)
{
    // Record() is not called in this test, so saved_ stays null and TearDown has no control to put
    // back.
    ASSERT_NO_FATAL_FAILURE(Open(false));
    std::string out = "kept";
    // The words are well formed on purpose: the answer must be ZEL_NOT_IMPLEMENTED for the absent
    // PHY, distinct from the 1 that a bad list gets.
    Words words{"PHY:YSKA", "MS:AUTO"};
    EXPECT_EQ(adapter_->SetMSConfig(words), ZEL_NOT_IMPLEMENTED);
    Words status{"PHY:YSKA"};
    EXPECT_EQ(adapter_->SystemGetStatus(status, out), ZEL_NOT_IMPLEMENTED);
    Words lane{"PHY:YSKA", "L:1"};
    EXPECT_EQ(adapter_->RxGetSNRMarginStatus(lane, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(out, "kept");
    // Naming a PHY the board does not have must leave the current one in place.
    EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "ONDEL_BNQ");
}

} // namespace quenwick_phy_commands_test
