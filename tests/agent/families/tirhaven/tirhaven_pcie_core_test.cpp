// The second PCIe-LTSSM family's LTSSM logger, error latches, device
// counters and exit-arc names on a simulated WQ72 function (and on a
// scripted adapter where an access must fail): the trigger rows, enabling
// and clearing, durations and names of records with local-time stamps, the
// status texts, the counter configuration and LBC with the family's
// registers, and the exit-arc lookups both ways through the adapter.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "../../zel/zel_test_support.h"
#include "json_writer.h"
#include "ltssm_exit_arcs.h"
#include "tests/vendor/python_process.h"
#include "ondel_trigger_cases.h"
#include "tirhaven_family_support.h"

namespace {

using zkt::test::ScriptedTirhaven;
using zkt::test::TirhavenFamilyTest;

class TirhavenPcieCoreTest : public TirhavenFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        core().ClearLog();
    }
    std::vector<u32> WritesTo(u32 address) { return zkt::test::LcbWrites(core(), address); }
};

TEST_F(TirhavenPcieCoreTest, InternalTriggerRows)
{
    zkt::test::ExpectTriggerWrites(
        *adapter_, core(),
        {
            {true, 0, "MAIN-STATE:RECEQUAL", "NONE", "NONE", {0xFC3C0C00, 0xFC3C0C08}},
            {true, 0, "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", "EXIT-ARC:3", {0xFC3C0000, 0xFC000020, 0x0C00C020, 0x0C00C028}},
            // SUB-STATE and MAIN-STATE in either order: one trigger.
            {true, 0, "SUB-STATE:DET_QUIET", "MAIN-STATE:DETECT", "NONE", {0xFC3C0000, 0xFC000020, 0xFC000028}},
            {true, 0, "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", "NONE", {0xFC3C0000, 0xFC000020, 0xFC000028}},
            {true, 0x12345670, "NONE", "NONE", "NONE", {0x12345678}},
            // The stop trigger's main state clears bits 29-31 (the external trigger).
            {false, 0xE0000000, "MAIN-STATE:DETECT", "NONE", "NONE", {0x1F878000, 0x1F878001}},
            {false, 0, "MAIN-STATE:DETECT", "SUB-STATE:DET_QUIET", "EXIT-ARC:3", {0x1F878000, 0x1F800004, 0x01801804, 0x01801805}},
            // A name in no table selects number 0, as the lookups read it.
            {false, 0, "MAIN-STATE:L0", "NONE", "NONE", {0x1F878000, 0x1F878001}},
            {false, 0, "SUB-STATE:UP_L9", "NONE", "NONE", {0x0, 0x1}},
        });
    // Refused before any write: a key without a colon or value, an arc
    // outside 0-15.
    zkt::test::ExpectTriggersRefused(*adapter_, core(), false,
                                     {"MAIN-STATE", "MAIN-STATE:", "EXIT-ARC:16", "EXIT-ARC:x"});
}

TEST_F(TirhavenPcieCoreTest, EnableClearAndStatus)
{
    core().Poke(0, 0x7100, 0xFC3C0C09);
    EXPECT_EQ(adapter_->SetPCIeLTSSMLoggerEnabled(true), 0u);
    EXPECT_EQ(WritesTo(0x7100), std::vector<u32>{1}) << "exactly 1: the start trigger dropped";
    core().Poke(0, 0x7100, 0);
    EXPECT_EQ(adapter_->ClearPCIeLTSSMLogger(), 0u);
    EXPECT_EQ(core().Peek(0, 0x7100) & 1, 1u) << "a cleared log is enabled";

    // Sub-state in force without the main state: "Not-Set" for both names,
    // the arc out of force reads "Not-set".
    core().Poke(0, 0x7100, 0x8 | 1u << 22 | 3u << 4 | 0xFu << 28);
    std::string status;
    ASSERT_EQ(adapter_->LTSSMLoggerGetStatus(status), 0u);
    for (const char *piece : {"\"Main-State-Value\":\"Not-Set\",\r\n                \"Is-Active\":false",
                              "\"Sub-State-Value\":\"Not-Set\",\r\n                \"Is-Active\":true",
                              "\"Exit-Arc-Value\":\"Not-set\""})
        EXPECT_NE(status.find(piece), std::string::npos) << piece << "\n" << status;
}

TEST_F(TirhavenPcieCoreTest, RecordsDurationsNamesAndStamps)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const struct {
        u32 record;
        const char *main, *sub, *duration;
    } cases[] = {
        {499u << 14 | 0x30, "UP", "UP_L0", "998 ns"},
        {500u << 14 | 0x31, "UP", "UP_UNDEF_1", "1 us"},
        {1u << 31 | 1u << 14 | 0x43, "RECOVERY", "REC_IDLE", "512 ns"},
        {1u << 31 | 1953u << 14 | 0x43, "RECOVERY", "REC_IDLE", "999 us"},
        {1u << 31 | 1954u << 14 | 0x43, "RECOVERY", "REC_IDLE", "1 ms"},
        {0x92, "Not-Set", "Not-Set", "0 ns"}, // main state 9 is none
    };
    for (const auto &c : cases) {
        core().slots().assign(32, 0xFFFFFFFFu);
        core().slots()[4] = c.record;
        std::string out;
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
        char stamp[16];
        std::tm parts{};
        gmtime_r(&before, &parts);
        std::strftime(stamp, sizeof(stamp), "%H:%M", &parts);
        const std::string entry = std::string("\"Main-State\":\"") + c.main + "\",\r\n        \"Sub-State\":\"" + c.sub +
                                  "\",\r\n        \"RxL0s-State\":0,\r\n        \"Exit-Arc\":\"0\",\r\n        " +
                                  "\"Duration\":\"" + c.duration + "\",\r\n        \"Time-Stamp\":\"" + stamp + ":";
        EXPECT_NE(out.find(entry), std::string::npos) << entry << "\n" << out;
    }
    core().slots().assign(32, 0xFFFFFFFFu);
    std::string out;
    ASSERT_EQ(adapter_->GetPCIeLTSSMLogRecord(out), 0u);
    EXPECT_EQ(out, "{\r\n}");
    EXPECT_EQ(core().Peek(0, 0x7110) & 0x1F, 0u) << "the index left at 0";
    unsetenv("TZ");
    tzset();
}

TEST(TirhavenScriptedCoreTest, FailedPositionReadReadsInvalid)
{
    ScriptedTirhaven adapter;
    adapter.failures[Adapter_Tirhaven::kLcbData] = -1;
    std::string main = "x", sub = "y";
    EXPECT_EQ(adapter.GetPCIeLTSSMStates(main, sub), ScriptedTirhaven::kFailure);
    EXPECT_EQ(main, "Invalid");
    EXPECT_EQ(sub, "Invalid");
    // LBC answers the first failing access (the counters' control here).
    adapter.failures.clear();
    adapter.failures[0x11800] = 1;
    EXPECT_EQ(adapter.execLBC(static_cast<E_LBCSUBCOMMAND>(0), 0, 0), ScriptedTirhaven::kFailure);
}

// LBC's start, stop, reset, enable and disable rewrite the counters'
// control word; one that could not be read is not rewritten, as the word
// built from nothing would switch off every counter, every LBC enable and
// the 64-bit mode. The failure is answered.
TEST(TirhavenScriptedCoreTest, LbcWritesNoControlItCouldNotRead)
{
    for (int sub = 0; sub <= 4; sub++) {
        ScriptedTirhaven adapter;
        adapter.registers[0x11800] = 0x100000FF;
        adapter.failures[0x11800] = 1;
        EXPECT_EQ(adapter.execLBC(static_cast<E_LBCSUBCOMMAND>(sub), 1, 0), ScriptedTirhaven::kFailure) << sub;
        EXPECT_EQ(adapter.registers[0x11800], 0x100000FFu) << sub;
        EXPECT_EQ(adapter.log, std::vector<std::string>{"R 11800"}) << sub;
    }
}

// The device status reads every value of a counter by its own access, the
// enable and the LBC enable each from a fresh read of the control word, so
// the report follows the registers access by access.
TEST(TirhavenScriptedCoreTest, DeviceStatusReadsEachValueOnItsOwn)
{
    ScriptedTirhaven adapter;
    adapter.registers[0x11800] = 1u << 28 | 1u << 1 | 1u << 5;
    std::string json;
    ASSERT_EQ(adapter.PCIeDeviceGetStatus(json), 0u);
    const std::vector<std::string> counterOne = {"R 11800", "R 11800", "R 11804", "R 11814", "R 11824"};
    ASSERT_EQ(adapter.log.size(), 1u + 4 * counterOne.size());
    EXPECT_EQ(std::vector<std::string>(adapter.log.begin() + 6, adapter.log.begin() + 11), counterOne);
    EXPECT_NE(json.find("\"COUNTER-MODE\":\"64\""), std::string::npos) << json;
}

TEST_F(TirhavenPcieCoreTest, CountersWithTheFamilyRegisters)
{
    const u32 control = 0x11800, types = 0x11804;
    EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters({}), 0xC86A0003u);
    EXPECT_EQ(Mac(control), 0u);
    EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters({{"W", "64"}}), 0u);
    EXPECT_EQ(Mac(control), 1u << 28);
    for (const auto &refused : std::vector<std::map<std::string, std::string>>{
             {{"I", "4"}, {"E", "TRUE"}, {"T", "CYCLES"}}, {{"I", "1"}, {"E", "true"}, {"T", "CYCLES"}}}) {
        EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters(refused), 1u);
        EXPECT_EQ(Mac(control), 1u << 28);
    }
    // THRES 256 is refused after the enable, type and LBC steps.
    EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters(
                  {{"I", "2"}, {"E", "TRUE"}, {"T", "ECRC-CHECK"}, {"LBC", "TRUE"}, {"THRES", "256"}}),
              1u);
    EXPECT_EQ(Mac(control), 1u << 28 | 1u << 2 | 1u << 6);
    EXPECT_EQ(Mac(types), 20u << 16);
    EXPECT_EQ(Mac(0x11818), 0u);
    EXPECT_EQ(adapter_->PCIeDeviceConfigureCounters({{"I", "2"}, {"E", "TRUE"}, {"T", "BAD-REQUEST-TLPS"}}), 0u);
    EXPECT_EQ(Mac(types), 16u << 16);

    SetMac(types, 0x33);
    SetMac(0x11820, 77);
    std::string json;
    ASSERT_EQ(adapter_->PCIeDeviceGetStatus(json), 0u);
    EXPECT_NE(json.find("\"TYPE\":\"INVALID\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"EVENT-COUNTER\":77"), std::string::npos) << json;

    // LBC's threshold keeps the upper half; its status shows all 32 bits.
    SetMac(0x11814, 0xABCD0000);
    EXPECT_EQ(adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(5), 1, 0x12345), 0u);
    EXPECT_EQ(Mac(0x11814), 0xABCD2345u);
    const std::string lbc = Printed([&] { adapter_->execLBC(static_cast<E_LBCSUBCOMMAND>(6), 0, 0); });
    for (const char *piece : {"LBC_0", "LBC_THRESHOLD_0", "LBC_1", "abcd2345", "LBC_2", "Enabled", "LBC_3",
                              "LBC_THRESHOLD_3"})
        EXPECT_NE(lbc.find(piece), std::string::npos) << piece << "\n" << lbc;
}

TEST_F(TirhavenPcieCoreTest, ErrorLatchesWithTheirNames)
{
    core().Poke(0, 0x71EC, 3u << 27 | 1u << 11 | 1u);
    core().Poke(0, 0x7180, 1u << 29 | 1u);
    core().Poke(0, 0x7184, 5u << 27 | 0x80 | 0x30 | 0x08 | 0x2);
    std::string framing, ltssm;
    ASSERT_EQ(adapter_->GetFramingErrors(framing), 0u);
    ASSERT_EQ(adapter_->GetLTSSMErrors(ltssm), 0u);
    EXPECT_NE(framing.find("\"FIRST-FRAMING-ERROR-PTR\":3"), std::string::npos) << framing;
    EXPECT_NE(framing.find("\"FCRC\",\r\n\t\t\"RDOK\""), std::string::npos) << framing;
    for (const char *piece : {"\"G3FAILCTR\":3", "\"G2FAILCTR\":2", "\"FIRST-LTSSM-ERROR-PTR\":5",
                              "\"EQMEVAL_TO\",\r\n\t\t\"SPEEDCHANGEFAIL\",\r\n\t\t\"G3FAILLIMERR\",\r\n\t\t\"G2FAILLIMERR\""})
        EXPECT_NE(ltssm.find(piece), std::string::npos) << piece << "\n" << ltssm;
    EXPECT_EQ(adapter_->ClearFramingErrors(), 0u);
    EXPECT_EQ(WritesTo(0x71EC), std::vector<u32>{0xFFF});
}

TEST(TirhavenExitArcsTest, LookupsBothWaysThroughTheAdapter)
{
    ScriptedTirhaven adapter;
    u32 value = 0;
    EXPECT_EQ(adapter.GetLTSSMExitArcValue("LT_DET_QUIET_ENTER_DEF", value), 0u);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(adapter.exitArcNames.empty()) << "a value lookup parses nothing";

    // Python reads the joined dictionary backwards; every pair round-trips.
    zkt::test::ScratchDir scratch;
    std::vector<std::string> args;
    const std::string *pieces[] = {&DP, &CFG, &URR, &LHD};
    for (int i = 0; i < 4; i++) {
        args.push_back(scratch.file("piece" + std::to_string(i)));
        std::ofstream(args.back()) << *pieces[i];
    }
    args.push_back(scratch.file("inverse.txt"));
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("exit_arc_dictionary.py", args, "tests/agent/families/"));
    EXPECT_EQ(python.ReadLine().substr(0, 6), "42447 ");
    python.Wait();
    std::ifstream pairs(args.back());
    std::string name, number;
    size_t count = 0;
    while (pairs >> name >> number) {
        count++;
        value = 99;
        adapter.GetLTSSMExitArcValue(name, value);
        EXPECT_EQ(std::to_string(value), number) << name;
    }
    EXPECT_EQ(count, 1520u);

    std::string found;
    EXPECT_EQ(adapter.GetLTSSMExitArcNames("RECOVERY.REC_IDLE.15", found), 0u);
    EXPECT_EQ(found, "LT_REC_IDLE_TO_RLK_DB");
    adapter.exitArcNames.put("RECOVERY.REC_IDLE.15", "kept");
    adapter.GetLTSSMExitArcNames("RECOVERY.REC_IDLE.15", found);
    EXPECT_EQ(found, "kept") << "the second lookup does not parse again";
}

} // namespace

namespace {

TEST(TirhavenExitArcsTest, EdgeTables)
{
    ScriptedTirhaven adapter;
    const struct {
        const char *name;
        u32 value;
    } values[] = {
        {"LT_DET_QUIET_RST_0", 0}, {"LT_DET_QUIET_RST_DEF", 1}, {"LT_DET_QUIET_RST_FRCDET", 15},
        {"LT_DIS_EXIT_15", 15},    {"lt_dis_exit_15", 0},       {"LT_DIS_EXIT_16", 0},
        {"DET_QUIET_RST", 0},      {"", 0},
    };
    for (const auto &c : values) {
        u32 value = 99;
        EXPECT_EQ(adapter.GetLTSSMExitArcValue(c.name, value), 0u);
        EXPECT_EQ(value, c.value) << c.name;
    }
    const struct {
        const char *path, *name;
    } paths[] = {
        {"DETECT.DET_QUIET_RST.1", "LT_DET_QUIET_RST_DEF"}, {"HOTRESET.TS1.0", "LT_TS1_0"},
        {"RECEQUAL.REQ_SEVA.15", "LT_REQ_SEVA_15"},         {"DETECT.DET_QUIET_RST.1.", "LT_DET_QUIET_RST_DEF"},
        {"DETECT.DET_QUIET_RST.16", "FAILED"},              {"DETECT.DET_QUIET_RST.01", "FAILED"},
        {"detect.det_quiet_rst.1", "FAILED"},               {"POLLING.DET_QUIET_RST.1", "FAILED"},
        {"DETECT..1", "FAILED"},                            {"UP.UP_UNDEF_1.0", "FAILED"},
        {"DETECT", ""},                                     {"DETECT.DET_QUIET_RST", ""},
        {"", ""},
    };
    for (const auto &c : paths) {
        std::string name = "held before";
        EXPECT_EQ(adapter.GetLTSSMExitArcNames(c.path, name), 0u);
        EXPECT_EQ(name, c.name) << c.path;
    }
    // Every place of the dictionary: the name found there maps back to its arc.
    size_t places = 0;
    for (const auto &[main, subs] : adapter.exitArcNames)
        for (const auto &[sub, arcs] : subs)
            for (const auto &[arc, leaf] : arcs) {
                std::string name;
                adapter.GetLTSSMExitArcNames(main + "." + sub + "." + arc, name);
                u32 value = 99;
                adapter.GetLTSSMExitArcValue(name, value);
                EXPECT_EQ(std::to_string(value), arc) << name;
                places++;
            }
    EXPECT_EQ(places, 1520u);
}

} // namespace
