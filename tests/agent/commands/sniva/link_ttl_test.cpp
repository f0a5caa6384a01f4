// SNIVA LINK GET-TTL and the time-to-link component on a simulated gigabit
// port: a scripted adapter of system type 1 and MAC type 0x50001 whose test
// PHY "ONDEL_BNQ" reads the MAC link from the STATUS register and restarts
// autonegotiation through PHY register 0, so the simulated PHY drops the
// link and brings it back after its 2 s of autonegotiation. Also the OSML
// and QLLN paths against scripted link components, the key words and their
// bounds, and the hand-over to the TTL command.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "../../adapter/gigabit_port_support.h"
#include "base_t_link.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "mac_link_status.h"
#include "node_words.h"
#include "../../shell/json_writer_check.h"
#include "os_process.h"
#include "ttl_ctrl.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zkt::test;

constexpr u32 kStatusRegister = 0x00008;
constexpr u32 kLinkUpBit = 0x2;

// The MAC link bit of the port's STATUS register.
class StatusRegisterLink : public MacLinkStatus {
public:
    explicit StatusRegisterLink(CAdapter *adapter) : MacLinkStatus(adapter), adapter_(adapter) {}
    bool getMacLinkUpStatus() override
    {
        reads++;
        u32 value = 0;
        adapter_->ReadMac(kStatusRegister, &value);
        return (value & kLinkUpBit) != 0;
    }
    int reads = 0;

private:
    CAdapter *adapter_;
};

// Restarts autonegotiation through PHY register 0 bit 9.
class PhyRegisterRestart : public LinkCtrl {
public:
    explicit PhyRegisterRestart(CAdapter *adapter) : adapter_(adapter) {}
    u32 restartAn() override
    {
        restarts++;
        u16 control = 0;
        adapter_->ReadPhy(0, 0, &control);
        return adapter_->WritePhy(0, 0, static_cast<u16>(control | 0x0200));
    }
    int restarts = 0;

private:
    CAdapter *adapter_;
};

// A link that answers from a script of samples, the last repeated, and can
// count restarts: the OSML and QLLN components of the tests.
struct ScriptedLink {
    std::vector<u32> samples;
    size_t next = 0;
    u32 Sample()
    {
        const u32 value = samples.empty() ? 1 : samples[std::min(next, samples.size() - 1)];
        next++;
        return value;
    }
};
class ScriptedLinkStatus : public LinkStatus {
public:
    explicit ScriptedLinkStatus(ScriptedLink &link) : link_(link) {}
    u32 getPhyLinkUpStatus() override { return link_.Sample(); }

private:
    ScriptedLink &link_;
};
class ScriptedMacLink : public MacLinkStatus {
public:
    explicit ScriptedMacLink(ScriptedLink &link) : MacLinkStatus(nullptr), link_(link) {}
    bool getMacLinkUpStatus() override { return link_.Sample() != 0; }

private:
    ScriptedLink &link_;
};

// The report printed by a run: the first JSON object in the output.
std::string Report(const std::string &direct)
{
    const size_t open = direct.find('{');
    const size_t close = direct.find('}', open);
    return open == std::string::npos || close == std::string::npos ? "" : direct.substr(open, close - open + 1);
}

class LinkTtlTest : public SnivaTest {
protected:
    void SetUp() override {}
    void StartPort()
    {
        StartAgent(GigabitPortHost());
        adapter_ = AddScripted(1, 1);
        adapter_->macType = 0x50001;
        Run("SLEEP 3000");
        auto *phy = new Phy("ONDEL_BNQ");
        adapter_->addPhy(phy);
        mac_ = phy->own(new StatusRegisterLink(adapter_));
        restart_ = phy->own(new PhyRegisterRestart(adapter_));
        phy->setMacLinkStatus(mac_);
        phy->setLinkCtrl(restart_);
        ttl_ = phy->own(new TtlCtrlGeneric(adapter_));
        phy->setTtlCtrl(ttl_);
        ASSERT_TRUE(ttl_->isMacLinkUp());
        // Pause-less polls still see time pass.
        Clock().SetReadStep(20000);
    }
    // The value of one key as the report writes it, without quotation marks.
    static std::string Key(const std::string &report, const std::string &key)
    {
        const std::string opening = "\"" + key + "\":";
        const size_t at = report.find(opening);
        if (at == std::string::npos)
            return "<missing>";
        std::string value = report.substr(at + opening.size(), report.find("\r\n", at) - at - opening.size());
        if (!value.empty() && value.back() == ',')
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }

    ScriptedAdapter *adapter_ = nullptr;
    StatusRegisterLink *mac_ = nullptr;
    PhyRegisterRestart *restart_ = nullptr;
    TtlCtrlGeneric *ttl_ = nullptr;
};

} // namespace

namespace {

// Runs a Python check on the report: exit status 0 when its assertions hold.
int CheckReport(const std::string &report, const std::string &script, const std::vector<std::string> &arguments)
{
    const std::string path = json_check::TempPath("ttl_report_");
    std::ofstream(path, std::ios::binary) << report;
    std::vector<std::string> argv = {"-c", "import json,sys\nr=json.load(open(sys.argv[1]))\n" + script, path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int status = zel::os::RunProgram(json_check::kPython, argv);
    std::remove(path.c_str());
    return status;
}

const char *const kReportKeys[] = {"START-TIME",      "STOP-TIME", "DELTA-TIME",      "TIME-STEP(per ms)",
                                   "TIME-OUT(ms)",    "LINK-DOWN-METHOD", "MAC-TTL(ms)", "EXT-PHY-TTL(ms)",
                                   "EXT-PHY",         "GD-DURATION(ms)",  "GD-SAMPLING-INTERVAL(ms)",
                                   "GD-STATUS",       "ERROR"};

// The keys of the report in their order.
std::vector<std::string> KeysOf(const std::string &report)
{
    std::vector<std::string> keys;
    for (size_t at = report.find("\r\n    \""); at != std::string::npos; at = report.find("\r\n    \"", at + 1)) {
        const size_t start = at + 7;
        keys.push_back(report.substr(start, report.find('"', start) - start));
    }
    return keys;
}

TEST_F(LinkTtlTest, MeasuresTheAutonegotiationOfTheSimulatedPhy)
{
    StartPort();
    const u64 started = Clock().Peek();
    const std::string out = Run("SNIVA LINK GET-TTL T:3000 PS:10");
    const std::string report = Report(out);
    ASSERT_FALSE(report.empty()) << out;
    EXPECT_EQ(KeysOf(report), std::vector<std::string>(std::begin(kReportKeys), std::end(kReportKeys)));
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(restart_->restarts, 1);
    // The model's autonegotiation lasts 350 ms; the watch sees it within one
    // 10 ms poll. The stamps are whole counts and their difference the delta.
    EXPECT_EQ(CheckReport(report,
                          "p=float(sys.argv[2])\n"
                          "assert 350-p <= r['MAC-TTL(ms)'] <= 350+p, r\n"
                          "assert r['EXT-PHY']=='None' and r['EXT-PHY-TTL(ms)']=='N/A', r\n"
                          "assert r['GD-STATUS']=='N/A' and r['ERROR']=='None', r\n"
                          "assert r['TIME-OUT(ms)']==3000 and r['LINK-DOWN-METHOD']=='AN-RESTART', r\n"
                          "s,e,d=int(r['START-TIME']),int(r['STOP-TIME']),int(r['DELTA-TIME'])\n"
                          "assert e-s==d and r['START-TIME'].isdigit(), r\n"
                          "assert abs(d/float(r['TIME-STEP(per ms)'])-r['MAC-TTL(ms)'])<0.01, r\n",
                          {"10"}),
              0)
        << report;
    EXPECT_GE(MsSince(started), 350u);
    EXPECT_LT(MsSince(started), 450u);
    // The report stays in the adapter's "TTL" object.
    JSONWriter *stored = adapter_->selectJsonObj("TTL");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetJsonString(), report);
}

// With a glitch duration of 1000 ms sampled every 100 ms, ten samples are
// taken after the measurement; a steady link shows no glitch.
TEST_F(LinkTtlTest, GlitchCheckSamplesTheLinkAfterwards)
{
    StartPort();
    mac_->reads = 0;
    _TTL_PARAMS params;
    params.timeoutMs = 3000;
    params.pollIntervalMs = 10;
    params.glitchDurationMs = 1000;
    params.glitchSampleIntervalMs = 100;
    capture_->Clear();
    EXPECT_EQ(ttl_->runTtl(params), 0u);
    const std::string report = Report(capture_->Text());
    EXPECT_EQ(Key(report, "GD-STATUS"), "Glitch is NOT detected");
    EXPECT_EQ(Key(report, "GD-DURATION(ms)"), "1000");
    EXPECT_EQ(Key(report, "GD-SAMPLING-INTERVAL(ms)"), "100");
    // Counted on their own: one sample every 100 ms for 1000 ms.
    mac_->reads = 0;
    ttl_->isGlitchDetected();
    EXPECT_EQ(mac_->reads, 10);
}

// Failed runs report why with their own parameters, and answer a failure
// instead of 0 so that LINK GET-TTL says it failed.
TEST_F(LinkTtlTest, FailuresAreReportedAndAnswered)
{
    StartPort();
    struct Case {
        const char *line;
        const char *error;
        const char *method;
        const char *timeout;
        int restarts;
    };
    const Case cases[] = {
        {"SNIVA LINK GET-TTL T:0", "Timeout is 0.", "AN-RESTART", "0", 0},
        // Methods 1 to 3 take no action, so the link never drops.
        {"SNIVA LINK GET-TTL LD:MAC-RESET T:50", "Link did not go down", "MAC-RESET", "50", 0},
        {"SNIVA LINK GET-TTL LD:PHY-RESET T:50 GDI:500", "Link did not go down", "PHY-RESET", "50", 0},
        // The link drops but 300 ms are too short for autonegotiation.
        {"SNIVA LINK GET-TTL T:300", "Link did not toggle", "AN-RESTART", "300", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        restart_->restarts = 0;
        Run("SLEEP 3000");
        ASSERT_TRUE(ttl_->isMacLinkUp());
        const std::string out = Run(c.line);
        const std::string report = Report(out);
        EXPECT_EQ(Key(report, "ERROR"), c.error);
        EXPECT_EQ(Key(report, "LINK-DOWN-METHOD"), c.method);
        EXPECT_EQ(Key(report, "TIME-OUT(ms)"), c.timeout);
        EXPECT_EQ(Key(report, "START-TIME"), "0");
        EXPECT_EQ(Key(report, "MAC-TTL(ms)"), "N/A");
        // No glitch check after a failure.
        EXPECT_EQ(Key(report, "GD-STATUS"), "N/A");
        EXPECT_NE(out.find("Error: LINK GET-TTL failed.\r\n"), std::string::npos) << out;
        EXPECT_EQ(restart_->restarts, c.restarts);
    }
    // A link that is down before the run: nothing is taken down.
    Run("SLEEP 10");
    restart_->restartAn();
    Run("SLEEP 10");
    restart_->restarts = 0;
    const std::string report = Report(Run("SNIVA LINK GET-TTL T:3000"));
    EXPECT_EQ(Key(report, "ERROR"), "Link is not up.");
    EXPECT_EQ(restart_->restarts, 0);
}

// Method 7 restarts through the current PHY's link control and reads as
// AN-RESTART.
TEST_F(LinkTtlTest, OtherMethodValuesRestartTheCurrentPhy)
{
    StartPort();
    _TTL_PARAMS params;
    params.timeoutMs = 3000;
    params.pollIntervalMs = 10;
    params.linkDownMethod = static_cast<LINKDOWN_METHOD>(7);
    capture_->Clear();
    EXPECT_EQ(ttl_->runTtl(params), 0u);
    const std::string report = Report(capture_->Text());
    EXPECT_EQ(Key(report, "LINK-DOWN-METHOD"), "AN-RESTART");
    EXPECT_EQ(Key(report, "ERROR"), "None");
    EXPECT_EQ(restart_->restarts, 1);
}

// The words reach getTTL as numbers: T, LD and PS with the other defaults;
// a later word wins; keys only count at the start of a word; a word without
// a key is reported on standard output and skipped.
TEST_F(LinkTtlTest, KeyWordsReachTheAdapter)
{
    StartAgent();
    ScriptedAdapter *adapter = AddScripted(1);
    adapter->macType = 0x50003;  // 0x50001 with bit 1 set
    struct Case {
        Words words;
        Words numbers;  // timeout, initial wait, method, glitch duration, interval, poll
        bool invalidParam;
    };
    const Case cases[] = {
        {{"T:3000", "LD:MAC-RESET", "PS:10"}, {"3000", "50", "2", "0", "1000", "10"}, false},
        {{"GDI:1000", "GDS:100", "TS:20", "LD:PHY-RESET"}, {"15000", "20", "3", "1000", "100", "0"}, false},
        {{"T:100", "T:200", "LD:AQ-RESET", "LD:OTHER"}, {"200", "50", "0", "0", "1000", "0"}, false},
        {{"T:600000", "PS:0"}, {"600000", "50", "0", "0", "1000", "0"}, false},
        // "XT:5" used to set the time-out to 0.
        {{"XT:5"}, {"15000", "50", "0", "0", "1000", "0"}, true},
        {{"BOGUS", "T:7"}, {"7", "50", "0", "0", "1000", "0"}, true},
    };
    for (const Case &c : cases) {
        Words line = {"LINK", "GET-TTL"};
        line.insert(line.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(line[2]);
        adapter->calls.clear();
        adapter->Script("getTTL", 0, "");
        ::testing::internal::CaptureStdout();
        const TreeAnswer answer = RunTree(line);
        const std::string stdoutText = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(adapter->calls, (std::vector<ScriptedCall>{{"getTTL", c.numbers}}));
        EXPECT_EQ(answer.results, Words{""});
        EXPECT_TRUE(answer.errors.empty());
        EXPECT_EQ(stdoutText.find("invalid param\r\n") != std::string::npos, c.invalidParam) << stdoutText;
    }
    // Negative, oversized and 32-bit-wrapping numbers would block the agent:
    // refused, nothing runs.
    for (const char *word : {"T:-1", "PS:600001", "GDI:4294967296", "TS:99999999999999999999"}) {
        SCOPED_TRACE(word);
        adapter->calls.clear();
        const TreeAnswer answer = RunTree({"LINK", "GET-TTL", word});
        EXPECT_TRUE(adapter->calls.empty());
        EXPECT_EQ(answer.errors, Words{"LINK GET-TTL failed. Missing or invalid LANE input."});
    }
    // The adapter's statuses.
    const std::map<u32, std::string> texts = {
        {1, "LINK GET-TTL failed. Missing or invalid LANE input."},
        {ZEL_NOT_IMPLEMENTED, "LINK GET-TTL command not implemented."},
        {kTtlMeasurementFailed, "LINK GET-TTL failed."},
    };
    for (const auto &[status, text] : texts) {
        adapter->Script("getTTL", status, "{}");
        const TreeAnswer answer = RunTree({"LINK", "GET-TTL"});
        EXPECT_EQ(answer.errors, Words{text});
        EXPECT_TRUE(answer.results.empty());
    }
}

// Outside the measurement's MAC types the TTL command runs with its own
// defaults and the words are ignored; without an adapter it reports that.
TEST_F(LinkTtlTest, OtherMacTypesHandOverToTheTtlCommand)
{
    StartPort();
    adapter_->macType = 0x10001;
    adapter_->calls.clear();
    const std::string out = Run("SNIVA LINK GET-TTL T:5000");
    EXPECT_NE(out.find("TTL(4)\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Timeout: 5000\r\n"), std::string::npos) << out;
    EXPECT_EQ(adapter_->Count("getTTL"), 0u);
    EXPECT_EQ(Run("SNIVA LINK GET-TTL T:100").find("Timeout: 100\r\n"), std::string::npos);

    const TreeAnswer answer = RunHandler<LinkCommand>(&LinkCommand::OperationGetTTL, {}, "9");
    EXPECT_EQ(answer.errors, (Words{"Unsupported Adapter.", "LINK GET-TTL failed."}));
}

// The measurement's paths on an adapter with an external PHY, against
// scripted link components.
class TtlPathTest : public SnivaTest {
protected:
    void SetUp() override
    {
        SnivaTest::SetUp();
        adapter_ = AddScripted(0);
        Clock().SetReadStep(20000);
    }
    // A PHY tagged tag made current, whose link status (or MAC link status)
    // follows the scripts.
    Phy *AddPhy(const std::string &tag, ScriptedLink *phyLink, ScriptedLink *macLink)
    {
        auto *phy = new Phy(tag);
        adapter_->addPhy(phy);
        if (phyLink)
            phy->setLinkStatus(phy->own(new ScriptedLinkStatus(*phyLink)));
        if (macLink)
            phy->setMacLinkStatus(phy->own(new ScriptedMacLink(*macLink)));
        return phy;
    }
    ScriptedAdapter *adapter_ = nullptr;
};

// The QLLN PHY's link register: device 7, register (function << 9) | 1, or
// | 0x1001 on the host side; bit 2 is the link.
using PhyRead = STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32, u16 *);
u32 g_qllnRegister = 0;
u16 g_qllnValue = 0;
STATUS_CODE QllnRegisterRead(ADAPTER_HANDLE, u32 page, u32 reg, u16 *value)
{
    if (page != 7)
        return ZEL_NOT_IMPLEMENTED;
    g_qllnRegister = reg;
    *value = g_qllnValue;
    return ZEL_SUCCESS;
}

TEST_F(TtlPathTest, QllnPathWatchesTheExternalPhy)
{
    adapter_->externalPhyType = 10;
    ScriptedLink mac{{1}};
    ScriptedLink qlln{{1, 1, 0, 0, 0, 1}};
    AddPhy("FIRST", nullptr, &mac);
    AddPhy("QLLN", &qlln, nullptr);
    adapter_->setCurrentPhy(1);
    adapter_->aqLinkFwManaged = true;
    SetSlot(adapter_, ZEL_SLOT_ReadPhyRegister16Ex, QllnRegisterRead);
    g_qllnValue = 0x0004;
    TtlCtrlGeneric ttl(adapter_);
    _TTL_PARAMS params;
    params.timeoutMs = 100;
    params.pollIntervalMs = 1;
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), 0u);
    EXPECT_EQ(g_qllnRegister, (adapter_->functionNumber << 9) | 0x0001u);
    EXPECT_FALSE(adapter_->aqLinkFwManaged);
    const std::string report = Report(capture_->Text());
    // Up twice, down on the third read; then down, down, up after two 1 ms
    // polls. Stop and delta times come from a MAC stamp this path never takes.
    EXPECT_EQ(CheckReport(report,
                          "assert 2 <= r['EXT-PHY-TTL(ms)'] < 2.5, r\n"
                          "assert r['MAC-TTL(ms)']=='N/A' and r['EXT-PHY']=='QLLN', r\n"
                          "assert r['STOP-TIME']=='N/A' and r['DELTA-TIME']=='N/A', r\n",
                          {}),
              0)
        << report;

    // The host side's register; its link bit clear.
    adapter_->phySide = 1;
    g_qllnValue = 0;
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), kTtlMeasurementFailed);
    EXPECT_EQ(g_qllnRegister, (adapter_->functionNumber << 9) | 0x1001u);
    EXPECT_NE(capture_->Text().find("\"ERROR\":\"Link is not up\""), std::string::npos) << capture_->Text();

    // A PHY link that goes down and stays down.
    g_qllnValue = 0x0004;
    qlln = ScriptedLink{{1, 0}};
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), kTtlMeasurementFailed);
    EXPECT_NE(capture_->Text().find("\"ERROR\":\"Phy Link did not toggle.\""), std::string::npos)
        << capture_->Text();

    // A PHY link that never goes down: no time to link is measured.
    qlln = ScriptedLink{{1}};
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), kTtlMeasurementFailed);
    EXPECT_NE(capture_->Text().find("\"ERROR\":\"Link did not go down"), std::string::npos) << capture_->Text();
    EXPECT_EQ(capture_->Text().find("EXT-PHY-TTL(ms)\":2"), std::string::npos) << capture_->Text();
}

TEST_F(TtlPathTest, OsmlPathAddsTheInitialWait)
{
    adapter_->externalPhyType = 6;
    ScriptedLink mac{{1, 0, 0, 0, 1}};
    ScriptedLink osml{{0, 0, 1}};
    AddPhy("FIRST", nullptr, &mac);
    AddPhy("OSML", &osml, nullptr);
    adapter_->setCurrentPhy(1);
    TtlCtrlGeneric ttl(adapter_);
    _TTL_PARAMS params;
    params.timeoutMs = 1000;
    params.initialWaitMs = 150;
    params.pollIntervalMs = 5;
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), 0u);
    const std::string report = Report(capture_->Text());
    // MAC: down, down, up on the third pass (two 5 ms polls); the OSML PHY:
    // down, down, up on the third.
    EXPECT_EQ(CheckReport(report,
                          "assert 160 <= r['MAC-TTL(ms)'] < 161, r\n"
                          "assert 160 <= r['EXT-PHY-TTL(ms)'] < 161, r\n"
                          "assert r['EXT-PHY']=='OSML' and r['ERROR']=='None', r\n",
                          {}),
              0)
        << report;

    // A link still up after the initial wait.
    ScriptedLink steady{{1}};
    mac = steady;
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), kTtlMeasurementFailed);
    EXPECT_NE(capture_->Text().find("Link did not go down at all or link up achieved in <=150ms"), std::string::npos);

    // An external PHY whose link never comes back.
    mac = ScriptedLink{{1, 0, 0, 1}};
    osml = ScriptedLink{{0}};
    capture_->Clear();
    EXPECT_EQ(ttl.runTtl(params), kTtlMeasurementFailed);
    EXPECT_NE(capture_->Text().find("\"ERROR\":\"Phy Link did not toggle\""), std::string::npos) << capture_->Text();
}

// The base component only warns.
TEST_F(TtlPathTest, BaseComponentIsNotImplemented)
{
    TtlCtrl base(adapter_);
    capture_->Clear();
    EXPECT_EQ(base.runTtl(_TTL_PARAMS{}), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(capture_->Text(), "Warning: runTtl() is not implemented\r\n");
    EXPECT_NE(adapter_->selectJsonObj("TTL"), nullptr);
}

} // namespace
