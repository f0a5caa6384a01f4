// The second PCIe-LTSSM family's copper side on the simulated WQ72 with its
// scripted connection-state sequencer: the time to link over timelines of
// tens of milliseconds (every poll is a simulated MDIO access), the pair
// check of the receive status, the summary's debug-access marker from the
// simulated EEPROM word 0 and flash programming mode, and the measurement's
// raised priority on Windows (the layer's stand-in).
#include <cstdio>
#include <string>
#include <vector>

#include "../adapter/ttl_lines.h"
#include "measurement_priority.h"
#include "tests/vendor/python_process.h"
#include "tirhaven_family_support.h"

namespace {

using zkt::test::TirhavenFamilyTest;
using zkt::test::TtlLines;

// A firmware-version read that fails, for the summary's failure path, and a
// fixed version (the simulated function's own answer depends on the flash
// mode each case sets).
STATUS_CODE NoFirmwareVersion(ADAPTER_HANDLE, char *)
{
    return 0xC86A0003u;
}

STATUS_CODE FirmwareVersion(ADAPTER_HANDLE, char *version)
{
    std::snprintf(version, 16, "1.2.3");
    return ZEL_SUCCESS;
}

class TirhavenTtlTest : public TirhavenFamilyTest {
protected:
    zkt::sim::LdrvConnectionSequencer &sequencer()
    {
        return static_cast<zkt::sim::DulmeModel *>(function().model())->phy().sequencer();
    }
};

TEST_F(TirhavenTtlTest, TimeToLinkFollowsTheConnectionStates)
{
    const struct {
        const char *what, *script;
        u64 timeout, stable;
        double an, train, link;
        int anCount, trainCount;
        bool timedOut, unstable;
    } cases[] = {
        {"time-out 0", "2:5,3:10,4", 0, 10, 0, 0, 0, 0, 0, true, false},
        {"stable 0 takes the first link up", "4", 100, 0, 0, 0, 0, 0, 0, false, false},
        {"up without AN or training", "4", 100, 5, 0, 0, 0, 0, 0, false, false},
        {"AN, then training", "2:5,3:10,4", 100, 5, 5, 10, 15, 1, 1, false, false},
        {"never up", "2:5,3", 30, 5, 5, 0, 0, 1, 1, true, false},
        // The drop at 16 ms restarts the AN time there; the training time runs
        // from its last entry to the new link up.
        {"a drop and return", "2:5,3:10,4:1,0:2,4", 100, 3, 2, 13, 18, 1, 1, false, true},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(std::string("  setting connection-script ") + c.script + "\n"));
        capture_->Clear();
        EXPECT_EQ(adapter_->getTTL(c.timeout, c.stable), 0u) << c.what;
        const std::string out = capture_->Text();
        const TtlLines lines = TtlLines::Parse(out);
        ASSERT_EQ(lines.order.size(), 10u) << c.what << out;
        const double tolerance = 0.05;
        EXPECT_NEAR(lines["AN TTL(ms)"], c.an, tolerance) << c.what << out;
        EXPECT_NEAR(lines["Train TTL(ms)"], c.train, tolerance) << c.what << out;
        // A link that came up has a link time (one poll at least).
        if (c.timedOut)
            EXPECT_EQ(lines["Link TTL(ms)"], 0.0) << c.what << out;
        else
            EXPECT_GT(lines["Link TTL(ms)"], 0.0) << c.what << out;
        EXPECT_NEAR(lines["Link TTL(ms)"], c.link, tolerance) << c.what << out;
        EXPECT_EQ(lines["AN Count"], c.anCount) << c.what;
        EXPECT_EQ(lines["Train Count"], c.trainCount) << c.what;
        EXPECT_EQ(lines["Timeout"], static_cast<double>(c.timeout)) << c.what;
        EXPECT_GT(lines["Cal(ms)"], 0.0) << c.what;
        EXPECT_EQ(out.find("Error: No Link after timeout! Test Aborted!\r\n") != std::string::npos, c.timedOut)
            << c.what;
        EXPECT_EQ(out.find("Link Unstable!\r\n") != std::string::npos, c.unstable) << c.what;
        if (c.timeout == 0) {
            EXPECT_EQ(lines["Cycles"], 0.0) << c.what;
        }
        EXPECT_EQ(Global("TIMEOUT"), std::to_string(c.timeout)) << c.what;
        EXPECT_EQ(Global("ANCOUNT"), std::to_string(c.anCount)) << c.what;
        EXPECT_EQ(sequencer().Restarts(), 1u) << c.what;
        TearDown();
    }
}

// The interpreter variables against an independent Python model of the
// scripted timeline, within the printed resolution and a poll or two.
TEST_F(TirhavenTtlTest, VariablesAgreeWithAModelOfTheTimeline)
{
    const struct {
        const char *script;
        u64 timeout, stable;
    } cases[] = {
        {"2:5,3:10,4", 100, 5},        {"0:3,2:4,3:6,4", 100, 5},
        // Training without autonegotiation: no AN time (not the time since
        // the clock started, which taking the training's start as the end of
        // an AN that never began would give).
        {"3:8,4", 100, 2},
        {"2:5,3", 30, 5},              {"2:5,3:10,4:1,0:2,4", 100, 3},
        // Down into autonegotiation inside the stable time: no new entry is
        // counted, the AN time runs from the drop.
        {"2:4,4:2,2:3,4", 100, 5},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Open(std::string("  setting connection-script ") + c.script + "\n"));
        capture_->Clear();
        ASSERT_EQ(adapter_->getTTL(c.timeout, c.stable), 0u) << c.script;
        zkt::test::PythonProcess python;
        ASSERT_TRUE(python.Start("tirhaven_ttl_model.py",
                                 {c.script, std::to_string(c.timeout), std::to_string(c.stable)},
                                 "tests/agent/families/"));
        const std::string expected = python.ReadAll();
        ASSERT_EQ(python.Wait(), 0) << expected;
        int anCount = -1, trainCount = -1;
        double an = -1, train = -1, link = -1;
        ASSERT_EQ(std::sscanf(expected.c_str(), "%d %d %lf %lf %lf", &anCount, &trainCount, &an, &train, &link), 5)
            << expected;
        EXPECT_EQ(Global("ANCOUNT"), std::to_string(anCount)) << c.script;
        EXPECT_EQ(Global("TRAINCOUNT"), std::to_string(trainCount)) << c.script;
        const double tolerance = std::stod(Global("RESOLUTION")) + 0.05;
        EXPECT_NEAR(std::stod(Global("ANLINKTIME")), an, tolerance) << c.script;
        EXPECT_NEAR(std::stod(Global("TRAINTIME")), train, tolerance) << c.script;
        EXPECT_NEAR(std::stod(Global("LINKTIME")), link, tolerance) << c.script;
        TearDown();
    }
}

// A link down at the start: the message and 0xC86B8007, and no restart.
TEST_F(TirhavenTtlTest, DownAtTheStartAbortsBeforeTheRestart)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting connection-script 4\n  setting connection-initial 2\n"));
    capture_->Clear();
    EXPECT_EQ(adapter_->getTTL(100, 10), 0xC86B8007u);
    EXPECT_EQ(capture_->Text(), "Could not establish initial link! Test Aborted!\r\n");
    EXPECT_EQ(sequencer().Restarts(), 0u);
}

// The component form passes the time-to-link component's status on (a
// refused measurement is no success) and names the lane "L1".
TEST_F(TirhavenTtlTest, ComponentFormPassesTheComponentStatusOn)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    _TTL_PARAMS params;
    params.timeoutMs = 0; // refused by the component
    std::string result = "kept";
    EXPECT_NE(adapter_->getTTL(params, "LINE", result), 0u);
    EXPECT_EQ(params.laneText, "L1");
    EXPECT_EQ(result, "kept");
}

TEST_F(TirhavenTtlTest, ReceiveStatusRefusesPairsOutsideTheFour)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char *pair : {"4", "", "x", "-1", " 1"}) {
        std::string json = "kept";
        EXPECT_EQ(adapter_->RxGetStatus(pair, json), 1u) << pair;
        EXPECT_EQ(json, "kept") << pair;
    }
    // The host side has no copper receive status.
    adapter_->phySide = 1;
    std::string json;
    EXPECT_EQ(adapter_->RxGetStatus("3", json), 0xC86A0003u);
    // Nor has a PHY whose component wrote nothing: no status read, no object.
    adapter_->phySide = 0;
    adapter_->getCurrentPhy()->setBaseTRxStatusPhy(nullptr);
    EXPECT_EQ(adapter_->RxGetStatus("3", json), 0xC86A0003u);
    EXPECT_EQ(json.find("SNR"), std::string::npos) << json;
}

// EEPROM word 0 and the flash programming mode come from the simulated
// function's settings.
TEST_F(TirhavenTtlTest, SummaryShowsTheDebugAccessMarker)
{
    const struct {
        u16 word0;
        u32 flashMode;
        const char *nvm, *debug;
    } cases[] = {
        {Adapter_Tirhaven::kDebugAccessMarker, 1, "Disabled security. Enabled host debug access", "Enabled"},
        {Adapter_Tirhaven::kDebugAccessMarker, 0, "Disabled security. Enabled host debug access", "Disabled"},
        {Adapter_Tirhaven::kDebugAccessMarker, 4, "Disabled security. Enabled host debug access", "Disabled"},
        {0x1234, 1, "Protected NVM", "Disabled"},
    };
    for (const auto &c : cases) {
        char settings[96];
        std::snprintf(settings, sizeof(settings), "  setting eeprom-word0 0x%04X\n  setting flash-mode %u\n", c.word0,
                      c.flashMode);
        ASSERT_NO_FATAL_FAILURE(Open(settings));
        u16 word = 0;
        ASSERT_EQ(adapter_->ReadEEPROM(0, &word), 0u);
        EXPECT_EQ(word, c.word0);
        // A failing firmware version is passed on, with no text.
        SetSlot(adapter_, ZEL_SLOT_GetFirmwareVersion, NoFirmwareVersion);
        std::string failed = "kept";
        EXPECT_EQ(adapter_->GetSummaryStatus(failed), 0xC86A0003u);
        EXPECT_EQ(failed, "kept");
        SetSlot(adapter_, ZEL_SLOT_GetFirmwareVersion, FirmwareVersion);
        std::string json;
        ASSERT_EQ(adapter_->GetSummaryStatus(json), 0u);
        EXPECT_NE(json.find("\"FLASH-MODE\":" + std::to_string(c.flashMode)), std::string::npos) << json;
        EXPECT_NE(json.find(std::string("\"NVM\":\"") + c.nvm + "\""), std::string::npos) << json;
        EXPECT_NE(json.find(std::string("\"DEBUG-MODE\":\"") + c.debug + "\""), std::string::npos) << json;
        const size_t temperature = json.find("\"PHY-TEMPERATURE\""), lanes = json.find("\"LANES-PRIMARY-PHY-LINE\":4");
        EXPECT_LT(json.find("\"ETRACK-ID\""), temperature) << json;
        EXPECT_LT(temperature, json.find("\"FLASH-MODE\"")) << json;
        EXPECT_NE(lanes, std::string::npos) << json;
        EXPECT_NE(json.find("\"LANES-PRIMARY-PHY-HOST\":1"), std::string::npos) << json;
        EXPECT_EQ(json.find("COMPANION"), std::string::npos) << json;
        TearDown();
    }
}

// The measurement runs at the raised priority of the Windows layer (its
// stand-in records the calls) and sets it back on every way out: after a
// full run and after the start-up check's abort.
TEST_F(TirhavenTtlTest, WindowsPriorityIsRaisedForTheMeasurementOnly)
{
    const std::vector<std::string> expected = {
        "SetPriorityClass REALTIME_PRIORITY_CLASS", "SetThreadPriority THREAD_PRIORITY_TIME_CRITICAL",
        "SetPriorityClass NORMAL_PRIORITY_CLASS", "SetThreadPriority THREAD_PRIORITY_NORMAL"};
    for (const char *initial : {"4", "2"}) {
        ASSERT_NO_FATAL_FAILURE(Open(std::string("  setting connection-script 4\n  setting connection-initial ") +
                                     initial + "\n"));
        WindowsMeasurementPriority windows;
        MeasurementPriorityLayer *before = SetMeasurementPriorityLayer(&windows);
        const u32 status = adapter_->getTTL(10, 1);
        SetMeasurementPriorityLayer(before);
        EXPECT_EQ(status, std::string(initial) == "4" ? 0u : 0xC86B8007u) << initial;
        EXPECT_EQ(windows.calls, expected) << initial;
        TearDown();
    }
}

} // namespace
