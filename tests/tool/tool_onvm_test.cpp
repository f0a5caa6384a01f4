// The ONVM tests on a simulated flash-less gigabit port whose OTP comes from
// an image: verification against configuration files (the three groups of
// changes, merging in place, withdrawal and appending, the preserved MAC
// words, the version notice, the merge's failures), protection and free
// locations, and the library-test runners of the same group.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "family_tests_standin.h"
#include "tool_test_support.h"
#include "tova_onvm_runners.h"

namespace zkt::test {
namespace {

// Raw OTP records as the controller reads them.
void Word(std::vector<u8> &otp, u32 word, u32 value, u32 reset = 3)
{
    const u32 dword = 1 | reset << 3 | word << 9 | value << 16;
    for (int i = 0; i < 4; i++)
        otp.push_back((u8)(dword >> (8 * i)));
}

void Csr(std::vector<u8> &otp, u32 address, u32 value, u32 reset = 3)
{
    const u32 first = 2 | reset << 3 | (address / 4) << 16;
    for (u32 dword : {first, value}) {
        for (int i = 0; i < 4; i++)
            otp.push_back((u8)(dword >> (8 * i)));
    }
}

class ToolOnvmTest : public ToolFixture {
protected:
    // The port's OTP: the MAC words, the lock word (protected or not), one
    // CSR record, then what the test adds and unprogrammed dwords to 256 bytes.
    void Start(bool locked = true, const std::vector<u8> &more = {}, u32 blank_from = 0,
               const std::string &faults = "")
    {
        std::vector<u8> otp;
        Word(otp, 0, 0x5A02);
        Word(otp, 1, 0x001E);
        Word(otp, 2, 0x0030);
        Word(otp, 0x0A, locked ? 0x8123 : 0x0123, 0);
        Csr(otp, 0x100, 0x0F);
        otp.insert(otp.end(), more.begin(), more.end());
        if (blank_from)
            otp.resize(blank_from, 0);
        otp.resize(256, 0);
        std::ofstream(Path("otp.bin"), std::ios::binary).write((const char *)otp.data(), (std::streamsize)otp.size());
        StartHost(HostWithSlotOne(R"(function 01:00.0
  ids 0x1e5a 0x1320 0x1e5a 0x0001
  class 0x020000
  revision 0x01
  interrupt 1 11
  bar 0 mem32 128K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability pcie endpoint speed 2 width 4
  model gigabit-zv15
  setting nvm otp
  setting otp-image )" + Path("otp.bin") +
                                  R"(
  setting mac-address 02:5a:1e:00:30:00
  setting link-mode copper
  setting phy-id 0x0e5a0db0
  setting firmware present
)" + faults));
    }
    ToolRun Verify(const std::string &config)
    {
        std::ofstream(Path("conf.txt")) << config;
        return Run({"/ONVMVERIFY", "/FILE=" + Path("conf.txt")});
    }
    // The file that asks for exactly what the OTP holds.
    static std::string Same()
    {
        return "WALD 0x0A=0x8123 LPG_RST\nCSRALD 0x100=0x0000000F SW_RST\n";
    }
};

const char kNoChanges[] = "ONVM VERIFY test...\nList of changes:\nRecords changed in place:\nRecords removed:\n"
                          "Records added:\nPASSED\n";

TEST_F(ToolOnvmTest, AFileEqualToTheOtpPassesWithThreeEmptyGroups)
{
    Start();
    const ToolRun run = Verify("; what the adapter holds\n" + Same());
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find(kNoChanges), std::string::npos) << run.output;
    EXPECT_EQ(Count(File("TOVA.LOG"), "ONVM Verification Test PASSED"), 1u);
    EXPECT_EQ(run.output.find("oNVM version"), std::string::npos) << "the same version: no notice";
}

// What the merge would change is listed in its group and fails the test.
TEST_F(ToolOnvmTest, ChangesAreListedInTheirGroups)
{
    Start();
    const struct {
        std::string file;
        std::vector<std::string> shown;
    } cases[] = {
        // Only adds bits: changed in place, old and new data.
        {"WALD 0x0A=0x8123 LPG_RST\nCSRALD 0x100=0x0000001F SW_RST\n",
         {"Records changed in place:\n\n\ttype:\t\tCSR\n\taddress:\t0x00000100\n\treset type:\tSW\n"
          "\t_______________________________\nold:\n\n\tdata:\t\t0x0000000F\n\t_______________________________\n"
          "NEW:\n\n\tdata:\t\t0x0000001F\n\t_______________________________\n\t_______________________________\n"
          "Records removed:\nRecords added:\nFAILED\n"}},
        // Would clear a bit: the old record withdrawn, the new one added.
        {"WALD 0x0A=0x8123 LPG_RST\nCSRALD 0x100=0x00000007 SW_RST\n",
         {"Records removed:\n\n\ttype:\t\tCSR\n\taddress:\t0x00000100\n\treset type:\tSW\n"
          "\t_______________________________\nRecords added:\n\n\ttype:\t\tCSR\n\taddress:\t0x00000100\n"
          "\tdata:\t\t0x00000007\n\treset type:\tSW\n\t_______________________________\nFAILED\n"}},
        // Not in the file: removed; not in the OTP: added.
        {"WALD 0x0A=0x8123 LPG_RST\nWALD 0x10=0x0001 PCIE_RST\n",
         {"Records removed:\n\n\ttype:\t\tCSR\n", "Records added:\n\n\ttype:\t\tWORD\n\taddress:\t0x00000010\n"
                                                  "\tdata:\t\t0x00000001\n\treset type:\tPCIE\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ToolRun run = Verify(c.file);
        EXPECT_EQ(run.code, 31u) << run.output;
        for (const std::string &text : c.shown)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n----\n" << run.output;
    }
    EXPECT_EQ(Count(File("TOVA.LOG"), "ONVM Verification Test FAILED"), 3u);
}

TEST_F(ToolOnvmTest, TheMacAddressWordsNeverChange)
{
    Start();
    const ToolRun run = Verify("WALD 0x00=0xFFFF SW_RST\nWALD 0x01=0x0000 LPG_RST\n" + Same());
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find(kNoChanges), std::string::npos) << run.output;
}

TEST_F(ToolOnvmTest, MergeAndFileFailuresEndTheTestWithTheirCode)
{
    // One empty dword, then a programmed one: a CSR record has no room.
    std::vector<u8> more(4, 0);
    Word(more, 0x20, 0x0001);
    Start(true, more);
    const struct {
        std::string file;
        u32 code;
        const char *text;
    } cases[] = {
        {Same() + "WALD 0x20=0x0001 SW_RST\nCSRALD 0x200=0x00000001 SW_RST\n", 34,
         "configuration file can't be merged !\n"},
        {Same() + "WALD 0x20=0x0001 SW_RST; no blank\n", 33, "configuration file syntax error !\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = Verify(c.file);
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(std::string("FAILED\nTest execution error: ") + c.text), std::string::npos)
            << run.output;
    }
    const ToolRun missing = Run({"/ONVMVERIFY", "/FILE=" + Path("none.txt")});
    EXPECT_EQ(missing.code, 32u);
    EXPECT_NE(missing.output.find("command invalid parameter !\n"), std::string::npos) << missing.output;
}

TEST_F(ToolOnvmTest, ADifferentImageVersionPrintsTheNoticeOnly)
{
    Start();
    const ToolRun run = Verify(Same() + "IMGVER 2.1\nIMGTYPE 3\n");
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_NE(run.output.find("Records added:\n\n_____________________________________________\n\noNVM version "
                              "changeg from 00.0-0 to 02.1-3\n_____________________________________________\n\n"
                              "PASSED\n"),
              std::string::npos)
        << run.output;
}

TEST_F(ToolOnvmTest, ProtectionFollowsBitFifteenOfTheLockWord)
{
    for (bool locked : {true, false}) {
        Start(locked);
        const ToolRun run = Run({"/ONVMISLOCKED"});
        EXPECT_EQ(run.code, locked ? 0u : 31u) << run.output;
        EXPECT_NE(run.output.find(locked ? "ONVM IS LOCKED test...PASSED\n" : "ONVM IS LOCKED test...FAILED\n"),
                  std::string::npos)
            << run.output;
        TearDown();
        SetUp();
    }
}

TEST_F(ToolOnvmTest, FreeLocationsUpToTheFreeBytes)
{
    // 256 bytes, the last 16 never handed out, 24 programmed.
    Start();
    for (const auto &[value, code] : {std::pair<const char *, u32>{"216", 0}, {"217", 31}, {"0", 0}}) {
        const ToolRun run = Run({std::string("/ONVMTEST=") + value});
        EXPECT_EQ(run.code, code) << value << run.output;
        EXPECT_NE(run.output.find(code ? "ONVM FREE test...FAILED\n" : "ONVM FREE test...PASSED\n"), std::string::npos)
            << run.output;
    }
}

// An OTP whose registers cannot be read is no verdict about its records:
// verification fails with 31 and its unknown-error text, protection and free
// locations end with 31 and only the heading, and no test is logged as
// passed.
TEST_F(ToolOnvmTest, AnOtpThatCannotBeReadEndsEveryTestWithThirtyOne)
{
    Start(true, {}, 0, "  setting fault-read 0:0x12120-0x1221F:100000\n");
    const struct {
        std::vector<std::string> words;
        const char *shown;
        const char *absent; // no verdict where the test reports none
    } cases[] = {
        {{"/ONVMVERIFY", "/FILE=" + Path("conf.txt")},
         "ONVM VERIFY test...\nFAILED\nTest execution error: : unknown !\n", "PASSED"},
        {{"/ONVMISLOCKED"}, "ONVM IS LOCKED test...", "ONVM IS LOCKED test...FAILED"},
        {{"/ONVMTEST=8"}, "ONVM FREE test...", "ONVM FREE test...FAILED"},
    };
    std::ofstream(Path("conf.txt")) << Same();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[0]);
        std::filesystem::remove(Path("TOVA.LOG"));
        const ToolRun run = Run(c.words);
        EXPECT_EQ(run.code, 31u) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("PASSED"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
        EXPECT_EQ(Count(File("TOVA.LOG"), "PASSED"), 0u) << File("TOVA.LOG");
    }
}

TEST_F(ToolOnvmTest, AnAdapterWithoutOtpAndLibraryTestsTheFamilyLacks)
{
    StartHost();
    FamilyTestsStandIn family;
    const ToolRun run = Run({"/ONVMISLOCKED", "/NVMSECURITY", "/RDMA"});
    EXPECT_EQ(run.code, 0u) << run.output;
    EXPECT_EQ(Count(run.output, "ONVM memory is not present on this adapter. ONVM test can't be executed.\n"), 3u)
        << run.output;
    EXPECT_EQ(run.output.find("NVM Security Test"), std::string::npos) << "nothing without test 55";
    EXPECT_EQ(run.output.find("RDMA Test"), std::string::npos);

    FamilyTestsStandIn::supported() = {55, 62};
    const ToolRun offered = Run({"/NVMSECURITY", "/RDMA"});
    EXPECT_EQ(Count(offered.output, "NVM Security Test..."), 3u) << offered.output;
    EXPECT_EQ(Count(offered.output, "RDMA Test..."), 3u) << offered.output;
}

} // namespace
} // namespace zkt::test
