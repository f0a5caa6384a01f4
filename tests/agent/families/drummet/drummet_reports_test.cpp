// The Drummet family's version reports and summary on the simulated
// chipset, and its help catalogue against an independent Python copy.
#include <string>
#include <vector>

#include "drummet_family_support.h"
#include "help_check_support.h"
#include "json_writer.h"
#include "phy_builder.h"
#include "zel_eeprom_calls.h"

namespace {

using zkt::test::DrummetFamilyTest;

// The minor's two characters are read as hexadecimal and written back in decimal with at least two
// digits: "1a" is 1*16+10, so 26, and "10" becomes 16, while "05" keeps its leading zero. Words
// after the second are dropped when the text has the expected form.
TEST(DrummetNvmText, MinorWrittenInDecimal)
{
    struct Case {
        const char *in, *out;
    } const cases[] = {
        {"6.1a B1.05", "6.26 B1.05"}, {"6.0a B1.05", "6.10 B1.05"}, {"6.05 B1.05", "6.05 B1.05"},
        {"6.10 B1.05", "6.16 B1.05"}, {"6.09 B1.05", "6.09 B1.05"}, {"6.1a B1.05 extra", "6.26 B1.05"},
        // Not of the form: passed through unchanged, nothing read past its parts.
        {"6.1a", "6.1a"}, {"61a B1.05", "61a B1.05"}, {"", ""}, {"6. B1.05", "6. B1.05"},
        {"6.zz B1.05", "6.zz B1.05"}, {". B", ". B"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DrummetNvmText(c.in), c.out) << c.in;
}

TEST_F(DrummetFamilyTest, VersionReports)
{
    // A fatal assertion inside Open() only returns from Open(), so the macro is what ends the test
    // before it uses adapters that were not set up.
    ASSERT_NO_FATAL_FAILURE(Open());
    Adapter_Drummet &adapter = Adapter(0);  // PHY port 2: side-band port 1
    auto &space = Space(0);
    char module[1024] = {};
    ASSERT_EQ(ZelGetEepromVersion(adapter.Handle(), module), 0u);
    std::string nvm;
    EXPECT_EQ(adapter.GetNVMVersion(nvm), 0u);
    // The module's own text goes through the same conversion, so the check holds for whatever
    // version the simulated EEPROM carries.
    EXPECT_EQ(nvm, DrummetNvmText(module));

    // Bits 2..0 are the stepping and the upper 29 bits the revision, in decimal. 0xFFFFFFFF gives
    // stepping 7 and 536870911, written "536.870911": a nine-digit revision gets a dot before its
    // last six digits, the eight-digit one gets none.
    struct NvmCase {
        u32 word;
        const char *revision, *stepping;
    } const nvmCases[] = {
        {12345678u << 3 | 5, "12345678", "5"},
        {123456789u << 3, "123.456789", "0"},
        {0xFFFFFFFFu, "536.870911", "7"},
        {7, "0", "7"},
    };
    for (const NvmCase &c : nvmCases) {
        space.Poke(1, 0x28, c.word);
        std::string revision, stepping;
        EXPECT_EQ(adapter.GetPHYNVMVersion(revision), 0u);
        EXPECT_EQ(adapter.GetPHYNVMSteppingVersion(stepping), 0u);
        EXPECT_EQ(revision, c.revision) << c.word;
        EXPECT_EQ(stepping, c.stepping) << c.word;
    }
    // The word's decimal digits are split, not its bits: the last five are the SVN and those
    // before them the revision, so 123456789 gives "1234" and "56789". 12345 has nothing before
    // its last five digits, and then both texts are "0".
    struct FirmwareCase {
        u32 word;
        const char *revision, *svn;
    } const firmwareCases[] = {
        {12345, "0", "0"}, {0xFFFFFFFFu, "42949", "67295"}, {123456789u, "1234", "56789"}, {0, "0", "0"}};
    for (const FirmwareCase &c : firmwareCases) {
        space.Poke(1, 0x30, c.word);
        std::string revision, svn;
        EXPECT_EQ(adapter.GetPHYFirmwareVersion(revision), 0u);
        EXPECT_EQ(adapter.GetPHYFirmwareSVNVersion(svn), 0u);
        EXPECT_EQ(revision, c.revision) << c.word;
        EXPECT_EQ(svn, c.svn) << c.word;
    }
    // A register that stays 0xDEADBEEF still makes a text (3735928559).
    space.Poke(1, 0x30, 1);
    Platform(0).NotReady(1, 0x30, 5);
    std::string revision;
    EXPECT_EQ(adapter.GetPHYFirmwareVersion(revision), 0u);
    EXPECT_EQ(revision, "37359");

    std::string mac;
    EXPECT_EQ(Adapter(1).GetMACPortNumber(mac), 0u);
    EXPECT_EQ(mac, "1");
    // The number is read from the field at each call, so a change made after Open() shows at once.
    adapter.functionNumber = 3;
    EXPECT_EQ(adapter.GetMACPortNumber(mac), 0u);
    EXPECT_EQ(mac, "3");
}

// The summary's keys in order; the PHY port refreshed from the port word;
// the companion keys after the external PHY's own only with one.
TEST_F(DrummetFamilyTest, Summary)
{
    ASSERT_NO_FATAL_FAILURE(Open("  setting fw-debug-mode yes\n"));
    Adapter_Drummet &adapter = Adapter(0);
    // Function 0 starts on PHY port 2, so a 3 here shows that the summary reads the port word
    // again.
    Model(0).registers().Poke(Adapter_Drummet::kPortWords, 3);
    std::string json;
    ASSERT_EQ(adapter.GetSummaryStatus(json), 0u) << json;
    EXPECT_EQ(adapter.teskPort, 3u);
    const std::vector<std::string> tail = {
        "\"PHY-FIRMWARE-SVN-REVISION\"", "\"DEBUG-MODE\":\"Enabled\"", "\"MAC-PORT-NUMBER\":\"0\"",
        "\"PHY-PORT-NUMBER\":\"1.1\"",   "\"LANES-PRIMARY-PHY-LINE\":1", "\"LANES-PRIMARY-PHY-HOST\":0"};
    // Each search starts where the previous key was found, so a key out of order counts as
    // missing. The opening quote belongs to the pattern: without it "NVM-REVISION" would also
    // match inside "PHY-NVM-REVISION".
    size_t at = json.find("\"ETRACK-ID\"");
    ASSERT_NE(at, std::string::npos) << json;
    for (const char *key : {"\"NVM-REVISION\"", "\"FIRMWARE-REVISION\"", "\"PHY-NVM-REVISION\"",
                            "\"PHY-NVM-STEPPING-REVISION\"", "\"PHY-FIRMWARE-REVISION\""}) {
        const size_t next = json.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << json;
        at = next;
    }
    for (const std::string &key : tail) {
        const size_t next = json.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << json;
        at = next;
    }
    EXPECT_EQ(json.find("LANES-COMPANION"), std::string::npos) << json;

    Adapter_Drummet &withLdrv = Adapter(1);
    withLdrv.externalPhyType = PHY_TYPE_LDRV;
    withLdrv.externalPhy = withLdrv.phyBuilder->createExternalPhy(&withLdrv, PHY_TYPE_LDRV, "LDRV");
    withLdrv.addPhy(withLdrv.externalPhy);
    withLdrv.SetMaxLanes();
    JSONWriter external;
    ASSERT_EQ(withLdrv.GetExternalPhySummary(external), 0u);
    ASSERT_EQ(withLdrv.GetSummaryStatus(json), 0u);
    const size_t host = json.find("\"LANES-PRIMARY-PHY-HOST\"");
    const size_t companion = json.find("\"LANES-COMPANION-PHY-LINE\":1");
    ASSERT_NE(companion, std::string::npos) << json;
    // If the host key were missing, host would be npos, the largest size_t, and this comparison
    // would fail as well.
    EXPECT_LT(host, companion);
    EXPECT_NE(json.find("\"LANES-COMPANION-PHY-HOST\":0", companion), std::string::npos) << json;

    // A summary step that fails ends it with its status, nothing written.
    Model(0).registers().Poke(Adapter_Drummet::kPortWords, 2);
    // The preset text tells an untouched output from one that was emptied.
    std::string kept = "kept";
    adapter.functionNumber = 0x100000;  // the port word beyond the function's registers
    EXPECT_NE(adapter.GetSummaryStatus(kept), 0u);
    EXPECT_EQ(kept, "kept");
}

TEST(DrummetHelp, EveryAnswerMatchesTheIndependentCatalogue)
{
    // The help is answered by an adapter that was never opened, so no simulated device is needed.
    Adapter_Drummet adapter;
    const std::vector<std::string> keys = DrummetHelpKeys();
    // A key added to or removed from the catalogue has to change this count too.
    ASSERT_EQ(keys.size(), 29u);
    zkt::test::CheckHelpWithPython(adapter, keys, "drummet_help_catalogue.py", "drummet_help");
}

// Exact, whole keys; anything else the not-found text and 1, every time.
TEST(DrummetHelp, UnknownKeys)
{
    Adapter_Drummet adapter;
    // "TX NOPE" comes twice so that a first miss cannot alter the next answer, and the one valid
    // key sits between misses.
    for (const char *key : {"tx set-pattern", "TX", "", "TX SET-PATTERN ", "TX  SET-PATTERN", "LINK EMP-RESET",
                            "TX SET-PATTERN", "TX NOPE", "TX NOPE"}) {
        std::string out = "previous";
        const u32 status = adapter.getHelp(key, out);
        // Comparing through std::string compares the characters; == on two const char pointers
        // would compare addresses.
        if (std::string(key) == "TX SET-PATTERN") {
            EXPECT_EQ(status, 0u);
            EXPECT_NE(out.find("\"HIGHFREQ\""), std::string::npos) << "listed, though TxSetPattern refuses it";
            continue;
        }
        EXPECT_EQ(status, 1u) << key;
        EXPECT_EQ(out, "Unknown command. Help not found.") << key;
    }
}

} // namespace
