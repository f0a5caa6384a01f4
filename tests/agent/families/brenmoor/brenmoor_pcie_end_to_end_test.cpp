// The 40-gigabit adapter's PCIe link over TCP: RLCB shows the LTSSM
// position, PCIE-LINK reports and changes speed and width (the function's
// PCI Express capability follows), the LTSSM logger armed on RECOVERY
// records a retrain's recovery passage with its durations; Python reads the
// report's key order.
#include <cstdlib>
#include <string>

#include "brenmoor_tcp_support.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

// Runs the agent as a process and drives it with the operator's command lines, checking the
// answers as text. Each test launches the agent, adds adapter 2, sends its commands and ends with
// sq and exit code 0. Body and KeyOrder prepare a report so that its key sequence can be compared
// as one string, while single values are searched for in the text. State carries over from one
// command to the next within a test, so the order of the commands is part of what is checked.
TEST_F(BrenmoorFamilyEndToEnd, PcieLinkStatusSpeedAndWidth)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    EXPECT_EQ(Command("RLCB 0x7068"), "30000301\r\nOK\r\n") << "UP_L0, link 24, up";

    const std::string status = Body(Command("SNIVA PCIE-LINK GET-STATUS"));
    // Comparing the whole sequence makes an added, missing or moved key fail, which the searches
    // for single pieces below would not notice.
    EXPECT_EQ(KeyOrder(status),
              "CurrentLinkSpeed,AdvertizedCapabilities,LinkUp,LinkTrainingInProgress,Current-LTSSM-State,"
              "Current-LTSSM-Sub-State,Is-Link-Reversed,Link-Width,ASPM-Capability,Current-ASPM-State,"
              "CURRENT-DE-EMPHASIS-LEVEL,EQUALIZATION-COMPLETE,EQUALIZATION-PHASE-1-SUCCESSFUL,"
              "EQUALIZATION-PHASE-2-SUCCESSFUL,EQUALIZATION-PHASE-3-SUCCESSFUL,LINK-EQUALIZATION-REQUEST")
        << status;
    for (const char *piece : {"\"CurrentLinkSpeed\":\"8.0\"", "\"Current-LTSSM-State\":\"UP\"",
                              "\"Current-LTSSM-Sub-State\":\"UP_L0\"", "\"Link-Width\":4"})
        EXPECT_NE(status.find(piece), std::string::npos) << piece << "\n" << status;

    // Speed and width both move away from the values just reported, 8.0 to 5.0 and 4 to 8, and one
    // later status must show both, so the second command may not undo the first.
    EXPECT_EQ(Command("SNIVA PCIE-LINK SET-CURRENT-SPEED 5.0"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA PCIE-LINK SET-LINK-WIDTH 8"), "OK\r\n");
    const std::string changed = Body(Command("SNIVA PCIE-LINK GET-STATUS"));
    EXPECT_NE(changed.find("\"CurrentLinkSpeed\":\"5.0\""), std::string::npos) << changed;
    EXPECT_NE(changed.find("\"Link-Width\":8"), std::string::npos) << changed;
    EXPECT_NE(Command("SNIVA PCIE-LINK SET-CURRENT-SPEED 4.0").find("Error"), std::string::npos);
    EXPECT_NE(Command("SNIVA PCIE-LINK SET-LINK-WIDTH 2").find("Error"), std::string::npos);

    const std::string subs = Body(Command("SNIVA PCIE-LINK GET-ALL-SUB-STATES UP"));
    EXPECT_NE(subs.find("\"UP_L2_IDLE\""), std::string::npos) << subs;
    // Sub-state values without a real name must not show up in the list as UNDEF entries.
    EXPECT_EQ(subs.find("UNDEF"), std::string::npos) << subs;
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, LtssmLoggerRecordsARetrain)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    // The logger is enabled and its trigger set before the retrain, because the passage it should
    // record happens during that command.
    EXPECT_EQ(Command("SNIVA LTSSM-LOGGER SET-ENABLED"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA LTSSM-LOGGER SET-INTERNAL-START-TRIGGER MAIN-STATE:RECOVERY"), "OK\r\n");
    const std::string armed = Body(Command("SNIVA LTSSM-LOGGER GET-STATUS"));
    // Braces in the expected string mark nested objects, so this also pins which trigger each
    // Is-Active belongs to.
    EXPECT_EQ(KeyOrder(armed),
              "LOGGER-STATUS,START-TRIGGER{Is-Internal,Is-Active,Main-State{Main-State-Value,Is-Active},"
              "Sub-State{Sub-State-Value,Is-Active},Exit-Arc{Exit-Arc-Value,Is-Active}},"
              "STOP-TRIGGER{Is-Internal,Is-Active,Main-State{Main-State-Value,Is-Active},"
              "Sub-State{Sub-State-Value,Is-Active},Exit-Arc{Exit-Arc-Value,Is-Active}}")
        << armed;
    EXPECT_NE(armed.find("\"Main-State-Value\":\"RECOVERY\""), std::string::npos) << armed;
    EXPECT_EQ(Body(Command("SNIVA LTSSM-LOGGER GET-LOG-RECORD")), "{\r\n}\r\n") << "nothing before the retrain";

    EXPECT_EQ(Command("SNIVA PCIE-LINK RETRAIN"), "OK\r\n");
    const std::string log = Body(Command("SNIVA LTSSM-LOGGER GET-LOG-RECORD"));
    // The report begins with entry 2, and the search further down finds no entry 3. That fits
    // three entries numbered from 0, one for each recovery sub-state: REC_RCVRLOCK, REC_RCVRCFG
    // and REC_IDLE.
    EXPECT_EQ(KeyOrder(log).substr(0, 6), "2{Main") << log;
    for (const char *piece : {"\"Sub-State\":\"REC_RCVRLOCK\"", "\"Sub-State\":\"REC_RCVRCFG\"",
                              "\"Sub-State\":\"REC_IDLE\"", "\"Duration\":\"998 ns\"", "\"Duration\":\"1 us\""})
        EXPECT_NE(log.find(piece), std::string::npos) << piece << "\n" << log;
    EXPECT_EQ(log.find("\"3\":"), std::string::npos) << log;
    EXPECT_NE(Command("SNIVA LTSSM-LOGGER SET-INTERNAL-START-TRIGGER EXIT-ARC:16").find("Error"), std::string::npos);
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

TEST_F(BrenmoorFamilyEndToEnd, DeviceCountersAndLbc)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
    // Counter 2 is configured before counter 0, and the status below must still show it enabled
    // with its type, so configuring one counter has to keep the bits of the others in the shared
    // registers.
    EXPECT_EQ(Command("SNIVA PCIE-DEVICE CONFIGURE-COUNTERS I:2 E:TRUE T:ECRC-CHECK"), "OK\r\n");
    EXPECT_EQ(Command("SNIVA PCIE-DEVICE CONFIGURE-COUNTERS I:0 E:TRUE T:CYCLES W:64"), "OK\r\n");
    // Counters are numbered 0 to 3, so 4 is the first index refused.
    EXPECT_NE(Command("SNIVA PCIE-DEVICE CONFIGURE-COUNTERS I:4 E:TRUE T:CYCLES").find("Error"), std::string::npos);
    EXPECT_EQ(Command("SNIVA PCIE-DEVICE START-COUNTERS"), "OK\r\n");
    const std::string status = Body(Command("SNIVA PCIE-DEVICE GET-STATUS"));
    EXPECT_EQ(KeyOrder(status),
              "COUNTER-MODE,0{COUNTER-ENABLE,LBC-ENABLE,TYPE,THRESHOLD,EVENT-COUNTER},"
              "1{COUNTER-ENABLE,LBC-ENABLE,TYPE,THRESHOLD,EVENT-COUNTER},"
              "2{COUNTER-ENABLE,LBC-ENABLE,TYPE,THRESHOLD,EVENT-COUNTER},"
              "3{COUNTER-ENABLE,LBC-ENABLE,TYPE,THRESHOLD,EVENT-COUNTER}")
        << status;
    EXPECT_NE(status.find("\"COUNTER-MODE\":\"64\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"2\":{\r\n        \"COUNTER-ENABLE\":true,\r\n        \"LBC-ENABLE\":false,\r\n"
                          "        \"TYPE\":\"ECRC-CHECK\""),
              std::string::npos)
        << status;
    // Counter 0 counts cycles of the virtual time since the start.
    const size_t cycles = status.find("\"EVENT-COUNTER\":", status.find("\"0\":{"));
    // The inner search starts at counter 0's object, so the first EVENT-COUNTER after it is that
    // counter's own. If the object is missing, the outer search starts at npos and fails too, and
    // this check stops the test before the offset is used.
    ASSERT_NE(cycles, std::string::npos) << status;
    // The quoted key and its colon take 16 characters, so parsing starts right at the number, and
    // strtoull stops at the first character that is not a digit.
    EXPECT_GT(std::strtoull(status.c_str() + cycles + 16, nullptr, 10), 0u) << status;

    // The command set's LBC: enable counter 2's feature, a threshold, status.
    EXPECT_EQ(Command("LBC ENABLE 2"), "OK\r\n");
    // The threshold is read as hexadecimal and cut to 16 bits: 1ABCD becomes abcd, which the
    // status prints in lower case.
    EXPECT_EQ(Command("LBC THRESHOLD 2 1ABCD"), "OK\r\n");
    const std::string lbc = Command("LBC STATUS");
    for (const char *piece : {"LBC_2", "Enabled", "LBC_THRESHOLD_2", "abcd"})
        EXPECT_NE(lbc.find(piece), std::string::npos) << piece << "\n" << lbc;
    // The agent answers sq before it ends, so the exit code is awaited separately.
    EXPECT_EQ(Command("sq"), "OK\r\n");
    EXPECT_EQ(agent_->WaitForExit(), 0);
}

} // namespace
