// The diagnostic test runners in whole runs of the tool on the simulated
// gigabit ports, over a stand-in of the family's test table: verdict lines,
// log lines and codes, the unsupported line, faults of the simulated port,
// a user abort in the middle of a test, the loopback variants with their
// statistics, and the device-status and MAC address runners.
#include <regex>
#include <string>
#include <vector>

#include "family_tests_standin.h"
#include "sim/dulme/dulme_model.h"
#include "sim/gigabit/gbe_faults.h"
#include "tool_test_support.h"
#include "tova_diag_runners.h"

namespace zkt::test {
namespace {

class ToolRunnersTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
    static zkt::sim::GbeFaults &Faults(const char *function)
    {
        return static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(function)->model())->faults();
    }
    FamilyTestsStandIn family_;
};

TEST_F(ToolRunnersTest, DefaultTestsPassWithOneLineEachAndALogLine)
{
    const ToolRun run = Run({});
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_EQ(Count(run.output, "\nTesting adapter...hit <ESC> to abort.\nDevice Registers...PASSED\nEEPROM "
                                "Test...PASSED\nFIFO Test...PASSED\nInternal (Extended) Loopback Test...PASSED\n"),
              3u)
        << run.output;
    const std::string log = File("TOVA.LOG");
    EXPECT_TRUE(std::regex_search(log, std::regex("\nPass 1 on Card 1 at [0-9]{2}:[0-9]{2} Register test PASSED \n")))
        << log;
    for (const char *line : {" EEPROM test PASSED \n", " FIFO test PASSED \n", " Internal Loopback test PASSED \n"})
        EXPECT_EQ(Count(log, line), 3u) << line << log;
}

// A port whose reset stops completing after it was opened fails the
// register test (the library resets first) with 3; the run goes on over the
// other adapters, and the error log holds the failure line only.
TEST_F(ToolRunnersTest, RegisterFaultFailsWithThreeAndTheErrorLogHoldsOnlyFailures)
{
    FamilyTestsStandIn::before_test() = [](const std::string &test, u32 card) {
        if (card == 2)
            Faults("01:00.1").SetResetStuck(test == "register");
    };
    const ToolRun run = Run({"/REGS", "/EEPROM", "/ERRORLOG"});
    EXPECT_EQ(run.code, 3u) << run.output;
    EXPECT_EQ(Count(run.output, "Device Registers...FAILED\nEEPROM Test...PASSED\n"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "Device Registers...PASSED\n"), 2u) << run.output;
    const std::string log = File("ERROR.LOG");
    EXPECT_EQ(Count(log, "PASSED"), 0u) << log;
    EXPECT_EQ(Count(log, "Pass 1 on Card 2 at "), 1u) << log;
    EXPECT_EQ(Count(log, "Card 1"), 0u) << log;
}

// A packet-buffer bit stuck at 1 fails the FIFO test with 4.
TEST_F(ToolRunnersTest, FifoFaultFailsWithFour)
{
    std::string error;
    bool mine = false;
    ASSERT_TRUE(Faults("01:00.1").Configure("fifo-stuck-bit", "16:3:1", &error, &mine)) << error;
    const ToolRun run = Run({"/FIFOS"});
    EXPECT_EQ(run.code, 4u) << run.output;
    EXPECT_EQ(Count(run.output, "FIFO Test...FAILED\n"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "FIFO Test...PASSED\n"), 2u) << run.output;
}

TEST_F(ToolRunnersTest, TestTheFamilyLacksIsUnsupportedWithoutALogLine)
{
    FamilyTestsStandIn::supported() = {1, 2, 18};
    const ToolRun run = Run({"/REGS", "/EEPROM"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(Count(run.output, "\nTesting adapter...hit <ESC> to abort.\nRegister Test...UNSUPPORTED\nEEPROM "
                                "Test...PASSED\n"),
              3u)
        << run.output;
    const std::string log = File("TOVA.LOG");
    EXPECT_EQ(Count(log, "Register test"), 0u) << log;
    EXPECT_EQ(Count(log, "EEPROM test PASSED"), 3u) << log;
}

TEST_F(ToolRunnersTest, EscapeDuringTheFifoTestGivesNoVerdictAndEndsTheRun)
{
    FamilyTestsStandIn::slow_fifo_ms() = 2000;
    // ESC is typed half a second (virtual) into the test.
    FamilyTestsStandIn::during_fifo() = [](u32 waited) {
        if (waited == 500)
            ScriptedKeys::Press(27);
    };
    const ToolRun run = Run({"/FIFOS", "/REGS"});
    EXPECT_EQ(run.code, 1u) << run.output;
    EXPECT_NE(run.output.find("Device Registers...PASSED\nFIFO Test...\nAttempting abort at user request...\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Count(run.output, "FIFO Test...PASSED"), 0u) << run.output;
    EXPECT_EQ(Count(run.output, "FIFO Test...FAILED"), 0u) << run.output;
    EXPECT_EQ(run.output.find("Card 2:"), std::string::npos) << "no further adapter\n" << run.output;
    EXPECT_EQ(Count(File("TOVA.LOG"), "FIFO test"), 0u);
}

TEST_F(ToolRunnersTest, LoopbackTakesTheExtendedTestElseThePlainOne)
{
    const struct {
        std::vector<u32> supported;
        STATUS_CODE status;
        const char *shown;
        u32 code;
    } cases[] = {
        {{5, 18, 17}, 0, "\nInternal (Extended) Loopback Test...PASSED\n", 0},
        {{5, 18}, 0xC86B7015, "\nInternal (Extended) Loopback Test...FAILED\n Data Verification failures:  3\n", 19},
        {{}, 0, "\nExtended Loopback Test...UNSUPPORTED\nLoopback Test...UNSUPPORTED\nTesting completed.", 0},
    };
    for (const auto &c : cases) {
        FamilyTestsStandIn::supported() = c.supported;
        FamilyTestsStandIn::loopback_status() = c.status;
        const ToolRun run = Run({"/LB"});
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_EQ(Count(run.output, c.shown), 3u) << run.output;
    }
}

TEST_F(ToolRunnersTest, StatisticsFollowTheLoopbackTestWhenAsked)
{
    const ToolRun run = Run({"/LB", "/PRINT_STATS"});
    EXPECT_EQ(run.code, 0u);
    EXPECT_EQ(Count(run.output, "Internal (Extended) Loopback Test...PASSED\n\nTest traffic statistics:\n"
                                "===================================\n\nMegabits transmitted per second:  "),
              3u)
        << run.output;
    EXPECT_EQ(Count(run.output, "Total packets transmitted:  70\nTotal packets received:  60\nDropped Rx packets:  1\n"
                                "Good packets transmitted:  40\nGood packets received:  50\nError Byte count:  3\n"
                                "CRC errors:  2\n\n"),
              3u)
        << run.output;
    EXPECT_EQ(PrintDiagStats(nullptr), 1u);
}

TEST_F(ToolRunnersTest, DeviceStatusRunnersByTheLibraryAnswer)
{
    const struct {
        const char *option;
        const char *shown;
        u32 code;
        const char *logged; // null: no log line
    } cases[] = {
        // The gigabit ports are no circuit-breaker devices: the family's
        // test answers that they are not configured for it.
        {"/BREAKER", "Circuit Breaker Packet Filter Test...Not Configured for Circuit Breaker Testability\n", 28,
         "Circuit Breaker Packet Filter Test FAILED"},
        {"/FAN", "Fan Test...Unsupported\n", 0, nullptr},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(Path("TOVA.LOG"));
        const ToolRun run = Run({c.option});
        EXPECT_EQ(run.code, c.code) << c.option << run.output;
        EXPECT_EQ(Count(run.output, c.shown), 3u) << run.output;
        const std::string log = File("TOVA.LOG");
        if (c.logged)
            EXPECT_EQ(Count(log, c.logged), 3u) << log;
        else
            EXPECT_EQ(Count(log, " test "), 0u) << log;
    }
}

// The fan runner on the fan-equipped 10-gigabit adapter (card 4): a failed
// fan, and a pin register that cannot be read, are FAILED with 29 and a
// failure line in the log, never a pass.
TEST_F(ToolRunnersTest, FanRunnerFailsOnAFailedFanAndOnAnUnreadablePin)
{
    const struct {
        const char *lines; // of the fan adapter's function
        const char *shown;
        u32 code;
        const char *logged;
    } cases[] = {
        {"  setting fan-failed off\n", "Fan Test...PASSED\n", 0, "Fan test PASSED"},
        {"  setting fan-failed on\n", "Fan Test...FAILED\n", 29, "Fan test FAILED"},
        {"  setting fan-failed off\n  setting fault-read 0:0x20:100000\n", "Fan Test...FAILED\n", 29,
         "Fan test FAILED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        TearDown();
        ToolFixture::SetUp();
        std::string tengig = zkt::sim::DulmeDefaultTopology();
        const size_t ids = tengig.find("  ids 0x1e5a 0x");
        tengig.replace(ids + 15, 4, "2a0a"); // the first port becomes the ZV58 with the fan
        tengig.insert(tengig.find("  model dulme\n") + 14, std::string("  setting phy tn\n") + c.lines);
        StartHost(ThreeGigabitTopology() + tengig);
        std::filesystem::remove(Path("TOVA.LOG"));
        const ToolRun run = Run({"/FAN", "/CARD=4"});
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        EXPECT_EQ(Count(File("TOVA.LOG"), c.logged), 1u) << File("TOVA.LOG");
    }
}

// The flash runner: a failed flash test is FAILED with code 24 whatever
// status the family's test failed with (an access failure is no pass), the
// unsupported answer prints UNSUPPORTED without a log line.
TEST_F(ToolRunnersTest, FlashRunnerFailsOnEveryFailureStatus)
{
    const struct {
        STATUS_CODE family;
        const char *shown;
        u32 code;
        const char *logged; // null: no log line
    } cases[] = {
        {ZEL_SUCCESS, "Flash Test...PASSED\n", 0, "FLASH test PASSED"},
        {0xC86B8015u, "Flash Test...FAILED\n", 24, "FLASH test FAILED"},
        {0xC86A2029u, "Flash Test...FAILED\n", 24, "FLASH test FAILED"},
        {0xC86B8014u, "Flash Test...UNSUPPORTED\n", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        FamilyTestsStandIn::flash_status() = c.family;
        std::filesystem::remove(Path("TOVA.LOG"));
        const ToolRun run = Run({"/FLASH", "/CARD=1"});
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_EQ(Count(run.output, c.shown), 1u) << run.output;
        const std::string log = File("TOVA.LOG");
        if (c.logged)
            EXPECT_EQ(Count(log, c.logged), 1u) << log;
        else
            EXPECT_EQ(Count(log, "FLASH test"), 0u) << log;
    }
    FamilyTestsStandIn::flash_status() = ZEL_SUCCESS;
}

TEST_F(ToolRunnersTest, MacAddressPrefixesTheLastWordExaminedDecides)
{
    // Every port's permanent address begins 02 5A 1E.
    const struct {
        std::vector<std::string> words;
        u32 code;
        std::vector<std::string> shown;
    } cases[] = {
        {{"/MACADDR", "111111", "025a1e"}, 0, {"\nFAILED MAC Address: 111111", "\nPASSED MAC Address: 025A1E\n"}},
        {{"/MACADDR", "025A1E", "111111"}, 16, {"\nPASSED MAC Address: 025A1E", "\nFAILED MAC Address: 111111\n"}},
        {{"/MACADDR", "12345"},
         18,
         {"MAC Address Test...\nParameter '12345' is not a valid MAC address and will be ignored.\nA valid MAC "
          "address prefix was not entered.\n"}},
        {{"/MACADDR", "025A1E", "/REGS"}, 0, {"MAC Address Test...\nPASSED MAC Address: 025A1E\n"}},
        // Six characters that read as a hexadecimal number are a prefix,
        // "0x" and all.
        {{"/MACADDR", "0x5A1E", "025A1E"}, 0, {"\nFAILED MAC Address: 0X5A1E\nPASSED MAC Address: 025A1E\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[1]);
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, c.code) << run.output;
        for (const std::string &text : c.shown)
            EXPECT_EQ(Count(run.output, text), 3u) << text << "\n" << run.output;
    }
    char text[] = "a1b2-Zz";
    TovaStringToUppercase(text);
    EXPECT_STREQ(text, "A1B2-ZZ");
}

// The register and EEPROM tests over the gigabit family's own test table
// (no stand-in): every simulated gigabit adapter passes both and logs them.
class ToolRealTableTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
};

TEST_F(ToolRealTableTest, RegisterAndEepromTestsPassOnEveryGigabitAdapter)
{
    const ToolRun run = Run({"/REGS", "/EEPROM"});
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_EQ(Count(run.output, "\nTesting adapter...hit <ESC> to abort.\nDevice Registers...PASSED\nEEPROM "
                                "Test...PASSED\n"),
              3u)
        << run.output;
    const std::string log = File("TOVA.LOG");
    EXPECT_EQ(Count(log, " Register test PASSED \n"), 3u) << log;
    EXPECT_EQ(Count(log, " EEPROM test PASSED \n"), 3u) << log;
}

} // namespace
} // namespace zkt::test
