// The SerDes and link measurement commands with a recording SerDes object:
// what HSS, TXFFE, SNR, PCIVOM, GETRXSTATUS, TTL and EHM parse and hand
// over, the texts of bad words, and an adapter without a SerDes object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_roles.h"
#include "gigabit_port_support.h"
#include "serdes_test_objects.h"

namespace {

using zkt::test::GigabitPortTest;
using zkt::test::PhyWithEye;
using zkt::test::RecordingHss;

constexpr const char *kSerdesRefusal = "Error: HSS Command Not Supported\r\n";

class SerdesCommandTest : public GigabitPortTest {
protected:
    void AddWithSerdes()
    {
        AddPort();
        adapter_->currentHss = &hss_;
    }
    void TearDown() override
    {
        if (adapter_) {
            adapter_->currentHss = nullptr;
            adapter_->phyList.clear();
        }
        GigabitPortTest::TearDown();
    }
    RecordingHss hss_;
};

TEST_F(SerdesCommandTest, HssModeAndPatternReachSetHss)
{
    AddWithSerdes();
    struct Case {
        const char *words;
        u32 linkMode, hssMode, testSetting, pattern, mask;
        const char *output;
    };
    const Case cases[] = {
        {"MODE:XAUI PATTERN:PRBS31", 6, 1, 62, 15, 0x03, ""},
        {"PATTERN:SQUARE128", 0, 0, 73, 20, 0x02, ""},  // tried before SQUARE1
        {"PATTERN:8180", 0, 0, 57, 18, 0x02, ""},
        {"PATTERN:SQUARE1", 0, 0, 0, 17, 0x02, ""},
        {"MODE:CR1", 0, 27, 0, 0, 0x01, ""},              // no link mode made
        {"MODE:KX4_KX_KR", 19, 0, 0, 0, 0, "Incorrect HSS Mode setting\r\n"},
        {"MODE:NOPE", 0, 0, 0, 0, 0, "Incorrect HSS Mode setting\r\n"},
        {"PATTERN:NOPE", 0, 0, 0, 0, 0, "Pattern not recognized\r\n"},
        {"PATTERN:RESET", 0, 0, 0, 22, 0x02, ""},
        {"", 0, 0, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        hss_.calls.clear();
        EXPECT_EQ(Run(std::string("HSS ") + c.words), c.output);
        ASSERT_EQ(hss_.calls, std::vector<std::string>{"SetHSS"});
        EXPECT_EQ(hss_.lastSetting.linkMode, c.linkMode);
        EXPECT_EQ(hss_.lastSetting.hssMode, c.hssMode);
        EXPECT_EQ(hss_.lastSetting.ieeeTest, c.testSetting);
        EXPECT_EQ(hss_.lastSetting.pattern, c.pattern);
        EXPECT_EQ(hss_.lastMask, c.mask);
    }
}

TEST_F(SerdesCommandTest, HssLanesCoefficientsCapacitorAndFifo)
{
    AddWithSerdes();
    EXPECT_EQ(Run("HSS LANE:2 LANE:3"), "");
    EXPECT_EQ(hss_.lastSetting.laneMask, 0x0C);
    EXPECT_EQ(hss_.lastMask, 0x20u);
    const u8 flags[4] = {0, 0, 1, 1};
    for (int lane = 0; lane < 4; lane++)
        EXPECT_EQ(hss_.lastSetting.laneOn[lane], flags[lane]);

    EXPECT_EQ(Run("HSS LANE:5"), "Error Lane must be 0,1,2,3 or ALL\r\n");
    EXPECT_EQ(hss_.lastSetting.laneMask, 0);
    EXPECT_EQ(hss_.lastMask, 0u);
    EXPECT_EQ(Run("HSS LANE:8"), "");
    EXPECT_EQ(hss_.lastSetting.laneMask, 0x0F);

    EXPECT_EQ(Run("HSS CAP:OFF"), "");
    EXPECT_EQ(hss_.lastSetting.cap, 0xFF);
    EXPECT_EQ(hss_.lastMask, 0x80u);

    EXPECT_EQ(Run("HSS CM1:3 C0:300 C1:5"), "");
    EXPECT_EQ(hss_.lastSetting.cm1, 3);
    EXPECT_EQ(hss_.lastSetting.c0, 300 & 0xFF);
    EXPECT_EQ(hss_.lastSetting.c1, 5);
    EXPECT_EQ(hss_.lastMask, 0x1Cu);

    EXPECT_EQ(Run("HSS PATTERN:FIFO:1F:0"), "");
    EXPECT_EQ(hss_.lastSetting.ieeeTest, 68u);
    EXPECT_EQ(hss_.lastSetting.pattern, 6u);
    EXPECT_EQ(hss_.lastSetting.userPattern, (std::list<u32>{0x1F, 0}));
    // A word past 32 bits is no other word cut to its low bits.
    EXPECT_EQ(Run("HSS PATTERN:FIFO:100000001:1F"), "");
    EXPECT_EQ(hss_.lastSetting.userPattern, (std::list<u32>{0xFFFFFFFF, 0x1F}));
}

// Bad words print their texts and the command goes on with the next word;
// an operator's word is an argument of the message, never its format.
TEST_F(SerdesCommandTest, BadHssWordsAreReportedAndSkipped)
{
    AddWithSerdes();
    EXPECT_EQ(Run("HSS %S%N MODE:XAUI PHY:SIDEWAYS LANE:9 CAP:4"),
              "Warning! Unknown HSS argument %S%N\r\n"
              "Warning! Bad argument to PHY parameter\r\n"
              "Error Lane must be 0,1,2,3 or ALL\r\n");
    EXPECT_EQ(hss_.lastMask, 0x81u);
    EXPECT_EQ(hss_.lastSetting.hssMode, 1u);
    EXPECT_EQ(hss_.lastSetting.cap, 4);
}

// The Wendrak family takes the mode and the pattern by their own calls, in
// that order, on the SerDes object current when the command started.
TEST_F(SerdesCommandTest, WendrakFamilySetsLinkModeThenPattern)
{
    AddWithSerdes();
    adapter_->macType = 0x30002;
    EXPECT_EQ(Run("HSS MODE:XAUI PATTERN:PRBS31 LANE:1"), "");
    EXPECT_EQ(hss_.calls, (std::vector<std::string>{"SetLinkMode(6)", "SetPattern(62)"}));
    hss_.calls.clear();
    EXPECT_EQ(Run("HSS"), "");
    EXPECT_TRUE(hss_.calls.empty());
}

TEST_F(SerdesCommandTest, HssPhyWordSwitchesTheSerdesObject)
{
    AddWithSerdes();
    RecordingHss internal;
    adapter_->internalHss = &internal;
    EXPECT_EQ(Run("HSS PHY:INTERNAL MODE:KR"), "");
    EXPECT_TRUE(hss_.calls.empty());
    EXPECT_EQ(internal.calls, std::vector<std::string>{"SetHSS"});
    EXPECT_EQ(internal.lastSetting.hssMode, 11u);
    // External has no object here: the refusal.
    EXPECT_EQ(Run("HSS PHY:EXTERNAL"), kSerdesRefusal);
    adapter_->internalHss = nullptr;
}

TEST_F(SerdesCommandTest, TxffeSnrAndPcivom)
{
    AddWithSerdes();
    EXPECT_EQ(Run("TXFFE"), "TXFFE_ALL:1,2,3\r\n");
    EXPECT_EQ(Run("TXFFE 1 2"), "Not Enough Args to TXFFE\r\n");
    EXPECT_EQ(Run("TXFFE 1 2 3"), "Setting TXFFE\r\n");
    EXPECT_EQ(hss_.calls.back(), "SetTXFFE(1,2,3)");
    EXPECT_EQ(Run("SNR IGNORED"), "SNR:27\r\n");
    EXPECT_EQ(Run("PCIVOM LANE:1 LANE:3"), "LANE:3\r\nVOM:103\r\n");
    EXPECT_EQ(hss_.calls.back(), "GetPCIVOM(3)");
}

TEST_F(SerdesCommandTest, BaseSerdesObjectRefuses)
{
    AddPort();
    HSS_Base base;
    adapter_->currentHss = &base;
    EXPECT_EQ(Run("HSS MODE:XAUI"), kSerdesRefusal);
    EXPECT_EQ(Run("SNR"), "Error: HSS Command Not Supported\r\n\r\nSNR:NA\r\n");
    EXPECT_EQ(Run("TXFFE"), "Error: HSS Command Not Supported\r\n\r\n");
    // The receive-status refusal prints its error, then its eight placeholder
    // results.
    EXPECT_EQ(Run("GETRXSTATUS"), "Error: HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n"
                                  "Lane:0\r\nSAMPLECOUNT:0\r\nBER_ESTIMATE:1\r\nEHM12:1\r\nEHM12_PE:1\r\n"
                                  "EHM12_PO:1\r\nEHM12_NE:1\r\nEHM12_NO:1\r\n");
    EXPECT_EQ(Run("PCIVOM LANE:2"), std::string("LANE:2\r\n") + kSerdesRefusal);
    EXPECT_EQ(Run("TXFFE 1 2 3"), std::string("Setting TXFFE\r\n") + kSerdesRefusal);
    adapter_->useHss = 1;
    EXPECT_EQ(Run("TTL"), kSerdesRefusal);
    // In the long report the base's measurements add their refusal as an
    // error, printed before the results.
    adapter_->macType = 0x30002;
    adapter_->phyId = 0;
    EXPECT_EQ(Run("STATUS TYPE XTX"), "TYPE:DISCRETE\r\nError: HSS Command Not Supported\r\n\r\nXTX:NA\r\n");
}

// The common adapter keeps one plain object in all three references, none
// chosen; PHY: switches between the family's and the plain object.
TEST_F(SerdesCommandTest, TheAdapterKeepsAPlainSerdesObject)
{
    AddPort();
    HSS_Base *plain = adapter_->currentHss;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(adapter_->internalHss, plain);
    EXPECT_EQ(adapter_->externalHss, plain);
    EXPECT_EQ(adapter_->hssPhyType, HSS_PHY_NONE);
    EXPECT_EQ(adapter_->useHss, 0);
    EXPECT_EQ(plain->linkModeSelect, 9u);

    RecordingHss family;
    adapter_->internalHss = &family;
    EXPECT_EQ(Run("HSS PHY:EXTERNAL MODE:KR"), kSerdesRefusal);
    EXPECT_TRUE(family.calls.empty());
    EXPECT_EQ(adapter_->useHss, 0);
    EXPECT_EQ(Run("HSS PHY:INTERNAL MODE:KR"), "");
    EXPECT_EQ(family.calls, std::vector<std::string>{"SetHSS"});
    EXPECT_EQ(adapter_->useHss, 1);
    EXPECT_EQ(Run("HSS PHY:EXTERNAL"), kSerdesRefusal);
    EXPECT_EQ(adapter_->currentHss, plain);
    adapter_->internalHss = plain;
}

TEST_F(SerdesCommandTest, GetRxStatusLanesAndFlags)
{
    AddWithSerdes();
    struct Case {
        const char *words;
        u8 laneMask;
        u32 flags;
        u32 vomValue;
    };
    const Case cases[] = {
        {"", 0xFF, 0, 20},
        {"LANE:1", 0x02, 0, 20},
        {"LANE:1 LANE:3", 0x0A, 0, 20},
        {"EHM", 0xFF, 0, 20},  // ignored; the mask stays empty and becomes all
        {"LANE:ALL VOM:30 PPM", 0xFF, 0x4010, 30},
        {"VOM DSPSTATE REMOTETXFFE", 0xFF, 0x6040, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(Run(std::string("GETRXSTATUS ") + c.words), "RXSTATUS:GOOD\r\n");
        EXPECT_EQ(hss_.rxStatus.laneMask, c.laneMask);
        EXPECT_EQ(hss_.rxStatus.reportFlags, c.flags);
        EXPECT_EQ(hss_.rxStatus.vomValue, c.vomValue);
        EXPECT_EQ(hss_.rxStatus.vomTime, 2000u);
        EXPECT_EQ(hss_.rxStatus.sampleCount, 5000u);
    }
    EXPECT_EQ(Global("RXSTATUS"), "GOOD\r\n");
    EXPECT_EQ(Run("GETRXSTATUS LANE:4"), "Error Lane must be 0,1,2,3 or ALL\r\nRXSTATUS:GOOD\r\n");
    EXPECT_EQ(Run("GETRXSTATUS VOMSYM1:300 VOMSYM2:7 VOMTIME:9"), "RXSTATUS:GOOD\r\n");
    EXPECT_EQ(hss_.rxStatus.vomSymbol1, 300 & 0xFF);
    EXPECT_EQ(hss_.rxStatus.vomSymbol2, 7);
    EXPECT_EQ(hss_.rxStatus.vomTime, 9u);
}

TEST_F(SerdesCommandTest, TtlTakesTheSerdesPathWhenTheAdapterUsesIt)
{
    AddWithSerdes();
    adapter_->useHss = 1;
    EXPECT_EQ(Run("TTL TIMEOUT:250 STABLE:40 OTHER"), "");
    EXPECT_EQ(hss_.calls.back(), "GetTTL(250,40)");
    adapter_->useHss = 0;
    adapter_->macType = 0x50001;
    EXPECT_EQ(Run("TTL"), "");
    EXPECT_EQ(hss_.calls.back(), "GetTTL(5000,1000)");
}

// Without a SerDes object every SerDes command refuses as HSS does, and
// calls nothing.
TEST_F(SerdesCommandTest, NoSerdesObjectRefusesEverywhere)
{
    AddPort();
    adapter_->currentHss = nullptr;
    for (const char *command : {"HSS MODE:XAUI", "TXFFE", "SNR", "PCIVOM", "GETRXSTATUS"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Run(command), kSerdesRefusal);
    }
    adapter_->useHss = 1;
    EXPECT_EQ(Run("TTL"), kSerdesRefusal);
}

TEST_F(SerdesCommandTest, EhmParsesItsWordsForTheEyeComponent)
{
    AddPort();
    PhyWithEye phy;
    adapter_->phyList.push_back(&phy);
    const std::vector<u32> devices = DeviceRoleIds(DeviceRole::EyeMarginingController);
    ASSERT_EQ(devices.size(), 6u);
    char warning[128];
    std::snprintf(warning, sizeof(warning), "Warning: EHM can only run on device ID 0x%04X/0x%04X/0x%04X\r\n",
                  devices[0], devices[1], devices[2]);
    EXPECT_EQ(Run("EHM"), warning);
    EXPECT_TRUE(phy.eye.runs.empty());

    adapter_->deviceId = devices[4];
    EXPECT_EQ(Run("EHM"), "");
    ASSERT_EQ(phy.eye.runs.size(), 1u);
    const _EHM_PARAMS &defaults = phy.eye.runs[0];
    EXPECT_EQ(defaults.mode, "NONE");
    EXPECT_EQ(defaults.results, "NONE");
    EXPECT_EQ(defaults.format, "JSON");
    EXPECT_EQ(defaults.polls, 7u);
    EXPECT_FALSE(defaults.verbose);
    EXPECT_EQ(defaults.start, 50u);
    EXPECT_EQ(defaults.end, 150u);
    EXPECT_EQ(defaults.min, 13u);
    EXPECT_EQ(defaults.max, 20u);
    EXPECT_EQ(defaults.error, 100u);

    struct Case {
        const char *words;
        const char *results;
    };
    const Case cases[] = {{"RESULTS:NEG-CF", "NEG-CF"}, {"RESULTS:NEG-CFX", "NEG"}, {"RESULTS:POS-CFX", "POS-CF"},
                          {"RESULTS:NEG-E", "NEG-E"},   {"RESULTS:OTHER", "NONE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        Run(std::string("EHM ") + c.words);
        EXPECT_EQ(phy.eye.runs.back().results, c.results);
    }
    Run("EHM RESET:MONCAL INTERVAL:3 START:1 END:2 MIN:3 MAX:4 ERR:5 FORMAT:HUMAN DEBUG:ON");
    const _EHM_PARAMS &set = phy.eye.runs.back();
    EXPECT_EQ(set.mode, "MONCAL");
    EXPECT_EQ(set.polls, 3u);
    EXPECT_EQ(set.start + set.end + set.min + set.max + set.error, 15u);
    EXPECT_EQ(set.format, "HUMAN");
    EXPECT_TRUE(set.verbose);
    Run("EHM DEBUG:OFF");
    EXPECT_FALSE(phy.eye.runs.back().verbose);

    // More than 16 words: refused before anything runs.
    const size_t runs = phy.eye.runs.size();
    std::string words;
    for (int i = 0; i < 17; i++)
        words += " DEBUG:ON";
    EXPECT_EQ(Run("EHM" + words).find("Error: "), 0u);
    EXPECT_EQ(phy.eye.runs.size(), runs);
}

// PHY 0 without an eye component, or no PHY at all: an error, nothing called.
TEST_F(SerdesCommandTest, EhmWithoutEyeComponentCallsNothing)
{
    AddPort();
    adapter_->deviceId = DeviceRoleIds(DeviceRole::EyeMarginingController)[0];
    EXPECT_EQ(Run("EHM").find("Error: "), 0u);
    Phy bare("BARE");
    adapter_->phyList.push_back(&bare);
    EXPECT_EQ(Run("EHM").find("Error: "), 0u);
}

} // namespace
