// The Jastro eye and receive-lane components over the simulated firmware:
// the eye run with its falling waits and result keys, the bit-error tests
// and counters, the DRAM counter report and its ratio, time to link, the
// execution and error texts, and the result objects each one registers and
// takes back.
#include <gtest/gtest.h>

#include <cstdio>

#include "jastro_bit_prog.h"
#include "jastro_cpi.h"
#include "jastro_test_support.h"
#include "json_writer.h"
#include "phy.h"
#include "rx_eye_ctrl_jastro.h"
#include "rx_link_ctrl_jastro.h"

namespace {

using zkt::test::Set;

class RxJastroTest : public ::testing::Test, protected zkt::test::VirtualClockTest {
protected:
    RxJastroTest()
    {
        adapter_.lane = 3;
        auto *phy = new Phy("JASTRO");
        phy->setBitProgInterface(&prog_);
        adapter_.addPhy(phy);
        adapter_.setCurrentPhy("JASTRO");
        link_.setBitProgObj(&prog_);
    }
    std::string Text(const char *tag) { return adapter_.selectJsonObj(std::string(tag))->GetJsonString(); }
    zkt::test::JastroAdapter adapter_{&clock};
    JastroCPI cpi_{&adapter_};
    JastroBitProg prog_{&adapter_, &cpi_};
    RxEyeCtrlJastro eye_{&adapter_};
    RxLinkCtrlJastro link_{&adapter_};
};

TEST_F(RxJastroTest, EyeRunReportsPassAndSignedMargin)
{
    const struct {
        const char *pass, *margin;
        bool expectedPass;
        s32 expectedMargin;
    } cases[] = {{"1", "12", true, 12}, {"0", "255", false, -1}, {"1", "128", true, -128}};
    for (const auto &c : cases) {
        Set(adapter_.firmware, "ehm-pass", c.pass);
        Set(adapter_.firmware, "ehm-margin", c.margin);
        ASSERT_EQ(eye_.runEhm(nullptr), 0u) << c.margin;
        JSONWriter expected;
        expected.AddKeyValue("PHY-DFX-EHM-TEST-PASS", c.expectedPass);
        expected.AddKeyValue("PHY-DFX-EHM", c.expectedMargin);
        EXPECT_EQ(Text("RX-EYE-CTRL-EHM"), expected.GetJsonString()) << c.margin;
        EXPECT_EQ(adapter_.firmware.Programs().back(), 0x80000000u | 0x282u << 21 | 3u << 8);
    }
}

TEST_F(RxJastroTest, EyeRunWaitsAndFailures)
{
    // Done just before the fifth check: four checks of 750 ms and the waits
    // 250, 200, 150 and 100 ms run first, then the result is still read.
    Set(adapter_.firmware, "program-ms", "3650");
    u64 start = clock.Peek();
    ASSERT_EQ(eye_.runEhm(nullptr), 0u);
    EXPECT_GE(ElapsedMs(start), 3700u);
    EXPECT_NE(Text("RX-EYE-CTRL-EHM").find("PHY-DFX-EHM"), std::string::npos);

    // A summary word that cannot be read after a completed test is its
    // read's status, not a failed eye of margin 0.
    adapter_.firmware.failingReads = {JastroBitProg::kSummary};
    EXPECT_EQ(eye_.runEhm(nullptr), 1u);
    EXPECT_EQ(Text("RX-EYE-CTRL-EHM"), JSONWriter().GetJsonString());
    adapter_.firmware.failingReads.clear();

    Set(adapter_.firmware, "program-never-completes", "1");
    start = clock.Peek();
    EXPECT_EQ(eye_.runEhm(nullptr), 0xC86B8001u);
    EXPECT_EQ(ElapsedMs(start), 5 * 750u + 750u);
    EXPECT_EQ(Text("RX-EYE-CTRL-EHM"), JSONWriter().GetJsonString());

    // A refused start answers its status, empty object: lane 8, past the
    // last, is that of a port without a lane of its own.
    adapter_.lane = 8;
    EXPECT_EQ(eye_.runEhm(nullptr), 0xC86A0003u);
    EXPECT_EQ(Text("RX-EYE-CTRL-EHM"), JSONWriter().GetJsonString());

    // The current PHY without test programs.
    adapter_.addPhy(new Phy("OTHER"));
    adapter_.setCurrentPhy("OTHER");
    EXPECT_EQ(eye_.runEhm(nullptr), 0x486B7001u);
}

TEST_F(RxJastroTest, WithoutTestProgramsEveryOperationIsNotImplemented)
{
    RxLinkCtrlJastro bare(&adapter_);
    EXPECT_EQ(bare.BERCounterStart(), 0xC86A0003u);
    EXPECT_EQ(bare.BERCounterStop(), 0xC86A0003u);
    EXPECT_EQ(bare.BERCounterClear(), 0xC86A0003u);
    EXPECT_EQ(bare.ReadDramData(), 0xC86A0003u);
    EXPECT_EQ(bare.GetBERCountersRealTime(), 0xC86A0003u);
    EXPECT_EQ(bare.GetTTL(true), 0xC86A0003u);
    EXPECT_EQ(bare.SetPmdTxLoopback(0, true), 0xC86A0003u);
    EXPECT_EQ(bare.SetPmdRxLoopback(0, true, ""), 0xC86A0003u);
    EXPECT_EQ(bare.BitErrorRate("EXT", "0", "2POWER20", "NONE", "PRBS7", "1G", false), 0xC86A0003u);
    EXPECT_TRUE(adapter_.firmware.Log().empty());
}

TEST_F(RxJastroTest, BitErrorTestsAndLoopbacks)
{
    // "MANUAL": clear, checker, counter start, then the single-lane test.
    ASSERT_EQ(link_.BitErrorRate("MANUAL", "", "", "", "PRBS31", "", false), 0u);
    const u32 s = 0x80000000u;
    EXPECT_EQ(adapter_.firmware.Programs(),
              (std::vector<u32>{s | 0x122u << 21 | 3u << 8, s | 0x127u << 21 | 3u << 14 | 3u << 8 | 1u,
                                s | 0x124u << 21 | 3u << 14, s | 0x182u << 21 | 3u << 14}));
    ASSERT_EQ(link_.BitErrorRate("MANUAL", "", "", "", "PRBS31", "", true), 0u);
    EXPECT_EQ(adapter_.firmware.Programs().back(), s | 0x184u << 21);
    // A pattern without a firmware code ends the manual test after the
    // counter clear: no checker, no counter start, no test reported as run.
    size_t before = adapter_.firmware.Programs().size();
    EXPECT_EQ(link_.BitErrorRate("MANUAL", "", "", "", "PRBS99", "", false), 1u);
    EXPECT_EQ(adapter_.firmware.Programs().size(), before + 1);
    EXPECT_EQ(adapter_.firmware.Programs().back(), s | 0x122u << 21 | 3u << 8);
    // A counter clear that cannot be issued ends it before anything else.
    adapter_.firmware.failing = {JastroBitProg::kCommand};
    EXPECT_EQ(link_.BitErrorRate("MANUAL", "", "", "", "PRBS31", "", false), 1u);
    adapter_.firmware.failing.clear();
    EXPECT_EQ(adapter_.firmware.Programs().size(), before + 1);
    // Lower case goes to the test programs, which do not know it.
    before = adapter_.firmware.Programs().size();
    EXPECT_EQ(link_.BitErrorRate("manual", "", "", "", "PRBS31", "", false), 1u);
    EXPECT_EQ(adapter_.firmware.Programs().size(), before);

    clock.Advance(1000000000ull);
    ASSERT_EQ(link_.SetPmdTxLoopback(6, true), 0u);
    EXPECT_EQ(adapter_.firmware.Programs().back(), s | 0x194u << 21 | 3u << 11 | 1u);
    ASSERT_EQ(link_.SetPmdRxLoopback(6, false, "text"), 0u);
    EXPECT_EQ(adapter_.firmware.Programs().back(), s | 0x191u << 21 | 3u << 8);
}

TEST_F(RxJastroTest, DramCountersAndTheirRatio)
{
    Set(adapter_.firmware, "ber-errors", "100");
    Set(adapter_.firmware, "ber-symbols", "1000000000");
    ASSERT_EQ(link_.BERCounterStop(), 0u);
    clock.Advance(1000000000ull);
    ASSERT_EQ(link_.ReadDramData(), 0u);
    ASSERT_EQ(link_.ReadDramData(), 0u); // appends every key again
    JSONWriter once;
    auto addOnce = [](JSONWriter &w) {
        w.AddKeyValue("BER-TEST-STATUS", "FAIL");
        w.AddKeyValue("DFX-TEST-STATUS", "PASS");
        w.AddKeyValue("ERROR-COUNT", u64{100});
        w.AddKeyValue("SYMBOL-COUNT", u64{1000000000});
        w.AddKeyValue("CALCULATED-BER", "2.50e-09"); // 100 / (10^9 symbols x 40 bits)
    };
    addOnce(once);
    addOnce(once);
    EXPECT_EQ(Text("RX-LINK-CTRL"), once.GetJsonString());

    // A count of zero gives the zero ratio; a large ratio is no whole number.
    const struct {
        u64 errors, symbols;
        const char *ratio;
    } cases[] = {{0, 5, "0.00e+00"}, {7, 0, "0.00e+00"}, {3, 1, "7.50e-02"}, {1, 3, "8.33e-03"}};
    for (const auto &c : cases) {
        adapter_.selectJsonObj(std::string("RX-LINK-CTRL"))->clear();
        link_.AddDramDataToJson(0x80000000u, c.errors, c.symbols);
        EXPECT_NE(Text("RX-LINK-CTRL").find(std::string("\"") + c.ratio + "\""), std::string::npos) << c.ratio;
        EXPECT_NE(Text("RX-LINK-CTRL").find("\"PASS\""), std::string::npos);
    }

    // Real-time counters on an adapter without execution status: the
    // object is emptied and the DRAM report follows.
    ASSERT_EQ(link_.GetBERCountersRealTime(), 0u);
    JSONWriter after;
    addOnce(after);
    EXPECT_EQ(Text("RX-LINK-CTRL"), after.GetJsonString());

    // A failing summary read ends with its status and adds nothing.
    adapter_.firmware.failing = {JastroBitProg::kSummary};
    adapter_.selectJsonObj(std::string("RX-LINK-CTRL"))->clear();
    EXPECT_EQ(link_.ReadDramData(), 1u);
    EXPECT_EQ(Text("RX-LINK-CTRL"), JSONWriter().GetJsonString());

    // Counters the command port cannot read are no count of zero: the
    // report ends with the port's status and adds nothing.
    adapter_.firmware.failing.clear();
    Set(adapter_.firmware, "cpi-mute-code", "0xF4");
    EXPECT_EQ(link_.ReadDramData(), 0xC86B8001u);
    EXPECT_EQ(Text("RX-LINK-CTRL"), JSONWriter().GetJsonString());
}

TEST_F(RxJastroTest, TimeToLink)
{
    Set(adapter_.firmware, "ttl", "4321");
    link_.GetErrorString(0);
    ASSERT_EQ(link_.GetTTL(false), 0u);
    EXPECT_EQ(Text("RX-LINK-CTRL"), JSONWriter().GetJsonString());
    ASSERT_EQ(link_.GetTTL(true), 0u);
    JSONWriter expected;
    expected.AddKeyValue("TTL", u32{4321});
    EXPECT_EQ(Text("RX-LINK-CTRL"), expected.GetJsonString());
    EXPECT_EQ(adapter_.firmware.Programs().back(), 0x80000000u | 0x111u << 21 | 3u << 11);

    // A firmware that never completes is a failure, not a time of 0.
    Set(adapter_.firmware, "program-never-completes", "1");
    const u64 start = clock.Peek();
    EXPECT_EQ(link_.GetTTL(true), 0xC86B8008u);
    EXPECT_EQ(ElapsedMs(start), 10 * 750u);
    EXPECT_EQ(Text("RX-LINK-CTRL"), JSONWriter().GetJsonString());
}

TEST_F(RxJastroTest, ExecutionAndErrorTexts)
{
    const struct {
        u32 status;
        const char *text;
    } states[] = {{0, "IDLE"}, {1, "IN PROGRESS"}, {2, "FAILED"}, {3, "SUCCESS"}, {5, nullptr}};
    for (const auto &c : states) {
        adapter_.selectJsonObj(std::string("RX-LINK-CTRL"))->clear();
        link_.GetBitProgExecutionStatus(c.status);
        JSONWriter expected;
        if (c.text)
            expected.AddKeyValue("DFX-STATUS", c.text);
        EXPECT_EQ(Text("RX-LINK-CTRL"), expected.GetJsonString()) << c.status;
    }
    const struct {
        u32 code;
        const char *text;
    } errors[] = {{0, "NONE"},
                  {2, "NO RX LOCK"},
                  {14, "BER DONE TIMOUT"},
                  {29, "INVALID PCS LOOPBACK MODE"},
                  {30, "UNKNOWN ERROR OCCURED"},
                  {0xFFFFFFFFu, "UNKNOWN ERROR OCCURED"}};
    for (const auto &c : errors) {
        adapter_.selectJsonObj(std::string("RX-LINK-CTRL"))->clear();
        link_.GetErrorString(c.code);
        JSONWriter expected;
        expected.AddKeyValue("DFX-ERROR", c.text);
        EXPECT_EQ(Text("RX-LINK-CTRL"), expected.GetJsonString()) << c.code;
    }
}

TEST_F(RxJastroTest, EachTakesBackItsOwnObjectOnly)
{
    zkt::test::JastroAdapter adapter(&clock);
    auto *link = new RxLinkCtrlJastro(&adapter);
    auto *eye = new RxEyeCtrlJastro(&adapter);
    std::vector<std::string> tags;
    for (JSONWriter *w : adapter.getJsonObjectList())
        tags.push_back(w->getTag());
    EXPECT_EQ(tags, (std::vector<std::string>{"DEFAULT", "RXLINKCTRL", "RX-LINK-CTRL", "RXEYECTRL", "RX-EYE-CTRL-EHM"}));
    delete link;
    delete eye;
    tags.clear();
    for (JSONWriter *w : adapter.getJsonObjectList())
        tags.push_back(w->getTag());
    EXPECT_EQ(tags, (std::vector<std::string>{"DEFAULT", "RXLINKCTRL", "RXEYECTRL"}));
}

} // namespace
