// The Marlowen family adapter on a simulated WQ72EM_a device with four
// functions: construction and the function swap, TESK access by side-band
// port and by the PHY port's window, the version reports and the summary,
// the lane operations and the help catalogue.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "marlowen_family_support.h"
#include "phy.h"

namespace {

using zkt::test::MarlowenFamilyTest;

class MarlowenSwapTest : public MarlowenFamilyTest,
                         public ::testing::WithParamInterface<std::pair<u32, std::vector<u32>>> {};

// The swap word of 0x15FEC, and the PHY ports of MAC ports 0 to 3 it gives.
TEST_P(MarlowenSwapTest, ConstructionAndFunctionSwap)
{
    const u32 swapWord = GetParam().first;
    ASSERT_NO_FATAL_FAILURE(Open("", [&] {
        for (u32 f = 0; f < 4; f++)
            Model(f).registers().Poke(Adapter_Marlowen::kFunctionSwap, swapWord);
    }));
    for (u32 f = 0; f < 4; f++) {
        Adapter_Marlowen &adapter = Adapter(f);
        EXPECT_EQ(adapter.GetClassName(), "Adapter_Marlowen");
        EXPECT_EQ(adapter.teskPort, GetParam().second[f]) << f;
        EXPECT_EQ(adapter.phyPort, f);
        EXPECT_EQ(adapter.internalPhyType, 8u);
        EXPECT_EQ(adapter.externalPhyType, 0u);
        EXPECT_EQ(adapter.externalPhy, nullptr);
        EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "RAVESK73_MLW");
        EXPECT_EQ(adapter.useHss, 1);
        EXPECT_EQ(adapter.lanesPrimaryPhyLine, 1u);
        EXPECT_EQ(adapter.lanesPrimaryPhyHost, 0u);
        std::string text;
        EXPECT_EQ(adapter.IsFunctionSwapped(text), 0u);
        EXPECT_EQ(text, (swapWord & Adapter_Marlowen::kFunctionSwapBit) ? "TRUE" : "FALSE");
        EXPECT_EQ(adapter.SetTXFFEInitial("", "", "", ""), ZEL_NOT_IMPLEMENTED);
    }
}

INSTANTIATE_TEST_SUITE_P(SwapWords, MarlowenSwapTest,
                         ::testing::Values(std::make_pair(0u, std::vector<u32>{0, 1, 2, 3}),
                                           std::make_pair(Adapter_Marlowen::kFunctionSwapBit, std::vector<u32>{1, 0, 0, 0}),
                                           std::make_pair(~Adapter_Marlowen::kFunctionSwapBit,
                                                          std::vector<u32>{0, 1, 2, 3})));

// The platform's swap setting, and a swap register the OS layer cannot read
// (one warning per function, the PHY port is the MAC port).
TEST_F(MarlowenFamilyTest, SwapFromThePlatform)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting function-swap on\n"));
    const u32 swapped[] = {1, 0, 0, 0};
    for (u32 f = 0; f < 4; f++)
        EXPECT_EQ(Adapter(f).teskPort, swapped[f]) << f;
    std::string text;
    EXPECT_EQ(Adapter(2).IsFunctionSwapped(text), 0u);
    EXPECT_EQ(text, "TRUE");
}

TEST_F(MarlowenFamilyTest, FailedSwapRead)
{
    // On each function, opening it reads the swap register ten times before
    // the adapter is built (the open's reset puts the default link settings
    // back in force); those pass. The eleventh read, the adapter's at
    // construction, and the twelfth, the call below, fail.
    const auto left = [&](u32 f) {
        return Model(f).injected_faults().RegisterFaultsLeft(0, zkt::sim::MarlowenPlatform::kFunctionSwap);
    };
    ASSERT_NO_FATAL_FAILURE(Open("  setting function-swap on\n", [&] {
        for (u32 f = 0; f < 4; f++)
            Model(f).injected_faults().FailRegisters(0, zkt::sim::MarlowenPlatform::kFunctionSwap,
                                                     zkt::sim::MarlowenPlatform::kFunctionSwap,
                                                     zkt::sim::Faults::Access::Read, 2, 10);
    }));
    const std::string warning = "WARNING: Failed to determine if functions are swapped.\r\n";
    for (u32 f = 0; f < 4; f++) {
        EXPECT_EQ(left(f), 1u) << "the construction's read alone failed on " << f;
        EXPECT_EQ(Adapter(f).teskPort, f) << f;
        const size_t first = added_[f].find(warning);
        EXPECT_NE(first, std::string::npos) << added_[f];
        EXPECT_EQ(added_[f].find(warning, first + 1), std::string::npos) << added_[f];
        std::string kept = "kept";
        EXPECT_NE(Adapter(f).IsFunctionSwapped(kept), 0u);
        EXPECT_EQ(kept, "kept");
        EXPECT_EQ(left(f), 0u);
    }
}

TEST_F(MarlowenFamilyTest, ByPortWindows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // PHY port p: side-band port 1 for 2 and 3, +0x4000 for 1 and 3.
    struct Case {
        u32 target, offset;
    } const cases[] = {{0, 0x0100}, {0, 0x4100}, {1, 0x0100}, {1, 0x4100}};
    for (u32 f = 0; f < 4; f++) {
        auto &space = Space(f);
        space.Poke(cases[f].target, cases[f].offset, 0xA5000000u | f);
        u32 value = 0;
        EXPECT_EQ(Adapter(f).ReadTeskByPort(7, 0x0100, 31, 0, &value), 0u) << f;
        EXPECT_EQ(value, 0xA5000000u | f) << f;
        space.ClearLog();
        EXPECT_EQ(Adapter(f).WriteTeskByPort(7, 0x0100, 31, 0, 0x1234), 0u);
        EXPECT_EQ(space.Peek(cases[f].target, cases[f].offset), 0x1234u) << f;
    }
    // The window pushes 0xC000 past the module's offsets on PHY port 1.
    u32 value = 0;
    EXPECT_EQ(Adapter(1).ReadTeskByPort(0, 0xC000, 31, 0, &value), 1u);
    EXPECT_EQ(Adapter(1).WriteTeskByPort(0, 0xC000, 31, 0, 1), 1u);
}

TEST_F(MarlowenFamilyTest, TeskFieldsAndFailedRead)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(0);
    auto &space = Space(0);
    space.Poke(1, 0x3000, 0xFFFFFFFFu);
    EXPECT_EQ(adapter.WriteTesk(1, 0x3000, 6, 4, 5), 0u);
    EXPECT_EQ(space.Peek(1, 0x3000), 0xFFFFFFDFu);
    u32 value = 0;
    EXPECT_EQ(adapter.ReadTesk(1, 0x3000, 2, 0, &value), 0u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(adapter.ReadTesk(1, 0x3000, 32, 0, &value), 0u);
    EXPECT_EQ(value, 0xFFFFFFDFu);
    // msb 32: the whole register, no read first.
    EXPECT_EQ(adapter.WriteTesk(1, 0x3000, 32, 0, 0x12345678u), 0u);
    EXPECT_EQ(space.Peek(1, 0x3000), 0x12345678u);

    // A field write after a failed read answers the read and writes nothing
    // (the field would land on a word the read did not fill).
    space.FailReads(1, 0x3000, 0xC86A4012u);
    space.ClearLog();
    EXPECT_NE(adapter.WriteTesk(1, 0x3000, 7, 4, 1), 0u);
    EXPECT_TRUE(space.writes().empty());
}

TEST_F(MarlowenFamilyTest, PhyVersionDigits)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(2);  // side-band port 1, no window
    auto &space = Space(2);
    struct NvmCase {
        u32 word;
        const char *revision, *stepping;
    } const nvm[] = {
        {(20000000u << 3) | 5, "20.000000", "5"},
        {0x3F, "7", "7"},
        {0xFFFFFFFFu, "53.687091", "7"},
    };
    for (const NvmCase &c : nvm) {
        space.Poke(1, 0x28, c.word);
        std::string revision, stepping;
        EXPECT_EQ(adapter.GetPHYNVMVersion(revision), 0u);
        EXPECT_EQ(adapter.GetPHYNVMSteppingVersion(stepping), 0u);
        EXPECT_EQ(revision, c.revision) << c.word;
        EXPECT_EQ(stepping, c.stepping) << c.word;
    }
    struct FirmwareCase {
        u32 word;
        const char *revision, *svn;
    } const firmware[] = {
        {1234567890u, "12345", "67890"}, {123456789u, "1234", "56789"}, {12345678u, "0", "0"}, {0, "0", "0"}};
    for (const FirmwareCase &c : firmware) {
        space.Poke(1, 0x30, c.word);
        std::string revision, svn;
        EXPECT_EQ(adapter.GetPHYFirmwareVersion(revision), 0u);
        EXPECT_EQ(adapter.GetPHYFirmwareSVNVersion(svn), 0u);
        EXPECT_EQ(revision, c.revision) << c.word;
        EXPECT_EQ(svn, c.svn) << c.word;
    }
    // A failing read makes no text.
    space.FailReads(1, 0x30, 0xC86A4012u);
    std::string kept = "kept";
    EXPECT_NE(adapter.GetPHYFirmwareVersion(kept), 0u);
    EXPECT_EQ(kept, "kept");
}

// The summary from the platform's version registers: the access layer's
// texts, the PHY's digits, the swap, the lane counts last (no external PHY).
TEST_F(MarlowenFamilyTest, SummaryFromThePlatformVersions)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting nvm-version 0x9896805\n  setting firmware-version 1234567890\n"));
    std::string json;
    ASSERT_EQ(Adapter(3).GetSummaryStatus(json), 0u);
    std::vector<std::string> order;
    for (const char *key : {"\"ETRACK-ID\"", "\"NVM-REVISION\"", "\"FIRMWARE-REVISION\":\"REV:",
                            "\"PHY-NVM-REVISION\":\"20.000000\"", "\"PHY-NVM-STEPPING-REVISION\":\"5\"",
                            "\"PHY-FIRMWARE-REVISION\":\"12345\"", "\"PHY-FIRMWARE-SVN-REVISION\":\"67890\"",
                            "\"FUNCTION-SWAP\":\"FALSE\"", "\"LANES-PRIMARY-PHY-LINE\":1",
                            "\"LANES-PRIMARY-PHY-HOST\":0"}) {
        const size_t at = json.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << json;
        order.push_back(std::to_string(at + 1000000).substr(1));
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << json;
    EXPECT_EQ(json.find("COMPANION"), std::string::npos) << json;
}

// Without a flash the firmware version fails: no summary at all.
TEST_F(MarlowenFamilyTest, SummaryStopsAtAFailingFirmwareVersion)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting flash-mode 2\n"));
    Adapter_Marlowen &adapter = Adapter(0);
    std::string firmware, kept = "kept";
    const u32 missing = adapter.GetFirmwareVersion(firmware);
    ASSERT_NE(missing, 0u);
    EXPECT_EQ(adapter.GetSummaryStatus(kept), missing);
    EXPECT_EQ(kept, "kept");
}

TEST_F(MarlowenFamilyTest, LaneChecksAndPatterns)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(0);
    auto &space = Space(0);
    struct Case {
        const char *lane, *pattern;
        u32 status;
        bool writes;
        const char *printed;
    } const cases[] = {
        {"0", "PRBS31", 0, true, nullptr},
        {"256", "PRBS9", 0, true, nullptr},  // low 8 bits: lane 0
        {"1", "PRBS9", 1, false, nullptr},
        {"x", "PRBS9", 1, false, nullptr},
        {"", "PRBS9", 1, false, nullptr},
        {"0", "prbs31", 0, false, "Error: Pattern is not supported\r\n"},
    };
    for (const Case &c : cases) {
        space.ClearLog();
        const std::string out = Printed([&] { EXPECT_EQ(adapter.TxSetPattern(c.lane, c.pattern), c.status); });
        EXPECT_EQ(!space.writes().empty(), c.writes) << c.lane << " " << c.pattern;
        if (c.printed) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        }
    }
    std::string json = "kept";
    EXPECT_EQ(adapter.GetTrainingCoeffLogs("256", json), 1u) << "the full value is compared";
    EXPECT_EQ(json, "kept");
    EXPECT_EQ(adapter.RxGetStatus("1", json), 1u);
    EXPECT_EQ(adapter.TxGetStatus("2", json), 1u);
    EXPECT_EQ(json, "kept");
}

TEST_F(MarlowenFamilyTest, ResultObjectsEmptiedAfterEachCall)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(0);
    std::string first, second;
    EXPECT_EQ(adapter.TxGetStatus("0", first), 0u);
    EXPECT_EQ(adapter.TxGetStatus("0", second), 0u);
    EXPECT_NE(first, "{\r\n}");
    EXPECT_EQ(first, second) << "each answer holds only its own call's members";
    std::string rx;
    EXPECT_EQ(adapter.RxGetStatus("0", rx), 0u);
    EXPECT_NE(rx.find('{'), std::string::npos);
    // No external PHY: no eye-score object, out untouched.
    std::string eye = "kept";
    EXPECT_EQ(adapter.RxGetEyeScore("0", eye), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(eye, "kept");
}

TEST_F(MarlowenFamilyTest, LoopbackPolarityMarginingAndTtl)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(0);
    EXPECT_EQ(adapter.SetLoopback("PCS", true), ZEL_NOT_IMPLEMENTED);
    auto &space = Space(0);
    space.ClearLog();
    EXPECT_EQ(adapter.SetTxRxPolarity("XX", true, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(space.writes().empty()) << "no component is called";
    EXPECT_EQ(adapter.SetTxRxPolarity("TX", true, 1), 1u);

    _EHM_PARAMS ehm;
    ehm.polls = 5;
    std::string unused;
    EXPECT_EQ(adapter.RxGetEHM(ehm, "1", unused), 1u);
    EXPECT_EQ(ehm.polls, 5u);
    adapter.RxGetEHM(ehm, "0", unused);
    EXPECT_EQ(ehm.polls, 20u);

    _TTL_PARAMS ttl;
    ttl.laneText = "L3";
    adapter.getTTL(ttl, "", unused);
    EXPECT_EQ(ttl.laneText, "L1");
    EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "RAVESK73_MLW");
}

TEST_F(MarlowenFamilyTest, HelpCatalogue)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Marlowen &adapter = Adapter(0);
    EXPECT_EQ(MarlowenHelpKeys().size(), 28u);
    struct Case {
        const char *key;
        u32 status;
        std::vector<const char *> pieces;  // in order
    } const cases[] = {
        {"RX GET-EYE-SCORE", 0, {"\"Usage\":\"RX GET-EYE-SCORE PHY:x SIDE:y a\"", "\"x\":\"LDRV\"", "\"a\""}},
        {"LINK GET-TTL", 0, {"\"Usage\":\"LINK GET-TTL PHY:x SIDE:y\"", "\"x\":\"RAVESK73_MLW\"", "\"y\""}},
        {"TX SET-TXFFE-FORCE",
         0,
         {"L:a CM1:b C0:c C1:d T:e BLC:f BLS:g", "\"x\"", "\"y\"", "\"a\"", "\"b\":\"-63 to 0\"", "\"c\":\"0 to 63\"",
          "\"d\"", "\"e\"", "\"2.5G-KX\"", "\"f\":\"0 to 100\"", "\"g\""}},
        {"SUMMARY GET-STATUS", 0, {"\"x\":\" Use command LISTPHY to get valid PHYs.\""}},
        {"", 1, {"Unknown command. Help not found."}},
        {"tx set-pattern", 1, {"Unknown command. Help not found."}},
        {"LINK", 1, {"Unknown command. Help not found."}},
        {"LINK GET-SPEED", 1, {"Unknown command. Help not found."}},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(adapter.getHelp(c.key, out), c.status) << c.key;
        size_t at = 0;
        for (const char *piece : c.pieces) {
            const size_t found = out.find(piece, at);
            ASSERT_NE(found, std::string::npos) << c.key << ": " << piece << "\n" << out;
            at = found;
        }
    }
    std::string txffe;
    adapter.getHelp("TX SET-TXFFE-FORCE", txffe);
    EXPECT_EQ(txffe.find("\"h\""), std::string::npos);
}

} // namespace

namespace {

// With an external LDRV PHY detected: both PHYs registered, the internal one
// current; a time to link asked while the external PHY is current runs with
// the fixed parameters and leaves the external one current.
TEST_F(MarlowenFamilyTest, ExternalLdrvPhyAndTimeToLink)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting phy ldrv\n"));
    Adapter_Marlowen &adapter = Adapter(0);
    EXPECT_EQ(adapter.externalPhyType, 7u);
    ASSERT_NE(adapter.externalPhy, nullptr);
    EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "RAVESK73_MLW");
    ASSERT_EQ(adapter.setCurrentPhy("LDRV"), 0u);
    _TTL_PARAMS ttl;
    ttl.laneText = "L3";
    std::string unused;
    adapter.getTTL(ttl, "", unused);
    EXPECT_EQ(ttl.laneText, "L1");
    EXPECT_EQ(adapter.getCurrentPhy()->getTag(), "LDRV");
}

} // namespace

namespace {

// The external LDRV PHY's eye score when the PHY's model or score register
// cannot be read (its MDIO data cycle never finishes): the read's status is
// the answer with nothing written, where it was 0xC86A0003 whatever the
// component answered; a lane the component refuses stays 0xC86A0003, and
// once the register reads again the score is answered as before.
TEST_F(MarlowenFamilyTest, EyeScoreReadFailureIsTheReadsStatus)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting phy ldrv\n"));
    Adapter_Marlowen &adapter = Adapter(0);
    ASSERT_EQ(adapter.setCurrentPhy("LDRV"), 0u);
    zkt::sim::DulmePhy &phy = Model(0).phy();
    phy.Poke(30, 0x0003, 0xA1B0);
    phy.Poke(30, 0x2D55, 4660);
    const std::string score = "{\r\n    \"EYE-SCORE\":4660\r\n}";
    std::string out;
    ASSERT_EQ(adapter.RxGetEyeScore("0", out), 0u);
    EXPECT_EQ(out, score);

    for (const u32 reg : {0x0003u, 0x2D55u}) {
        SCOPED_TRACE(reg);
        phy.SetRegisterStuck(30, reg, true);
        u16 value = 0;
        const u32 read = adapter.AQ_API_MDIO_ReadStatus(adapter.phyPort, 30, reg, &value);
        ASSERT_NE(read, 0u);
        ASSERT_NE(read, ZEL_NOT_IMPLEMENTED);
        out = "kept";
        EXPECT_EQ(adapter.RxGetEyeScore("0", out), read);
        EXPECT_EQ(out, "{\r\n}");
        // A lane the adapter takes and the component refuses.
        EXPECT_EQ(adapter.RxGetEyeScore("1", out), ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(out, "{\r\n}");
        phy.SetRegisterStuck(30, reg, false);
    }
    ASSERT_EQ(adapter.RxGetEyeScore("0", out), 0u);
    EXPECT_EQ(out, score) << "nothing left behind by the failed reads";
}

} // namespace
