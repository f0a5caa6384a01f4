// Debug printing: masks, the line format and its time stamp, the cut length,
// the mask stack, the log files and the debug mask from the environment.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../zel_test_support.h"

using zkt::test::ReadFile;
using zkt::test::ScopedEnv;

namespace {

// Sets debug masks, prints through the library and compares the text that reaches the log files,
// the OS log or the console. Most tests call OpenLog first, which notes how long the file is once
// the opening block is written, and then read only their own lines through Printed. The masks, the
// mask stack and the open files are state of the library and not of the fixture, so the order of
// enabling, opening and closing within a test matters.
class DebugPrint : public testing::Test {
protected:
    zkt::test::VirtualHost host_;
    // Has to be declared after host_, because members are initialised in order and this one asks
    // the host for its scratch directory.
    std::string log_ = host_.scratch().file("debug.log");

    // Opens the debug log with the given current mask and returns the lines
    // printed after the opening block.
    void OpenLog(u32 mask)
    {
        // The mask is set before the file is opened because the opening block records it.
        ZelEnableDebugPrint(mask);
        ASSERT_EQ(ZelDebugPrintOpenFile(log_.c_str()), ZEL_SUCCESS);
        opening_size_ = ReadFile(log_).size();
    }
    // Reads the file afresh on each call. Without OpenLog before it the offset is 0 and the whole
    // file comes back.
    std::string Printed() { return ReadFile(log_).substr(opening_size_); }

    size_t opening_size_ = 0;
};

TEST_F(DebugPrint, MessageShownWhenItsMaskSharesABit)
{
    OpenLog(0x200);
    ZelMaskedDebugPrint(0x10200, "open trace\n");
    ZelMaskedDebugPrint(0x2, "register read\n");
    ZelDebugPrint("application %d\n", 1); // bit 0x1 is off
    // One shared bit is enough: 0x10200 and 0x200 meet, 0x2 and 0x200 do not. The prefix shows the
    // whole mask of the message, not just the bit that matched.
    EXPECT_EQ(Printed(), "00010200:00000: open trace\n");
}

TEST_F(DebugPrint, LibraryMaskAloneAlsoEnablesAMessage)
{
    OpenLog(0);
    // The debug mask is 0, so only this mask lets the line through. No library log is open, and
    // the line still lands in the debug log.
    _ZelEnableSdkDebugPrint(0x4);
    ZelMaskedDebugPrint(0x4, "write\n");
    EXPECT_EQ(Printed(), "00000004:00000: write\n");
}

TEST_F(DebugPrint, ElapsedMillisecondsWrapAt65536)
{
    OpenLog(0x1);
    ZelMaskedDebugPrint(0x1, "first\n");
    ZelDelayMilliseconds(70000);
    ZelMaskedDebugPrint(0x1, "later\n");
    // The time field has five digits and counts modulo 65536: 70000 - 65536 = 4464. The exact
    // match needs a clock that moves by the requested delay and by nothing else.
    EXPECT_EQ(Printed(), "00000001:00000: first\n00000001:04464: later\n");
}

TEST_F(DebugPrint, LongMessageIsCutTo500CharactersAfterThePrefix)
{
    OpenLog(0x1);
    ZelMaskedDebugPrint(0x1, "%s", std::string(600, 'm').c_str());
    const std::string line = Printed();
    // The prefix is 8 digits, a colon, 5 digits, a colon and a space, 16 characters in all. It
    // does not count towards the limit of 500.
    EXPECT_EQ(line.size(), 16u + 500u);
    EXPECT_EQ(line.substr(0, 16), "00000001:00000: ");
    EXPECT_EQ(line.find_first_not_of('m', 16), std::string::npos);
}

TEST_F(DebugPrint, UnmaskedPrintNeedsBitOneAndHasNoPrefix)
{
    OpenLog(0x1);
    ZelDebugPrint("plain %s\n", "text");
    EXPECT_EQ(Printed(), "plain text\n");
}

TEST_F(DebugPrint, TrackFunctionPrefixesFunctionAndLine)
{
    OpenLog(0x800000);
    _ZelMaskedDebugPrintWithTrackFunction(0x800000, "ZelReadMacRegister32", 42, "Adapter handle is invalid: %p\n",
                                          (void *)0x1234);
    // The function name and line come after the mask and time, as the start of the message itself.
    EXPECT_EQ(Printed(), "00800000:00000: ZelReadMacRegister32:42: Adapter handle is invalid: 0x1234\n");
}

TEST_F(DebugPrint, SecondOpenFailsAndKeepsTheFirstFile)
{
    OpenLog(0x1);
    const std::string other = host_.scratch().file("other.log");
    EXPECT_EQ(ZelDebugPrintOpenFile(other.c_str()), ZEL_RESOURCE_UNAVAILABLE);
    // Even a null name gets this answer, so the open file is noticed before the name is looked at.
    EXPECT_EQ(ZelDebugPrintOpenFile(nullptr), ZEL_RESOURCE_UNAVAILABLE);
    // The refused calls must leave the first file open and in use.
    ZelMaskedDebugPrint(0x1, "still here\n");
    EXPECT_EQ(Printed(), "00000001:00000: still here\n");
    EXPECT_FALSE(std::filesystem::exists(other));
    ZelDebugPrintCloseFile();
    EXPECT_NE(ReadFile(log_).find("-------------Closing debuglog file-------------\n"), std::string::npos);
    EXPECT_EQ(ZelIsDebugFileOpen(), 0);
}

TEST_F(DebugPrint, OpeningLineAndEnvironmentBlockStartTheLog)
{
    OpenLog(0x200);
    const std::string text = ReadFile(log_);
    // Searching backwards from position 0 can only match at the very start, so this also shows
    // that nothing comes before the opening line.
    EXPECT_EQ(text.rfind("-------------Opening debuglog file-------------\n", 0), 0u);
    // The block is printed with all mask bits set, so it appears although only 0x200 is enabled.
    EXPECT_NE(text.find("ffffffff:00000: =========== ENVIRONMENTAL INFO ===========\n"), std::string::npos);
    EXPECT_NE(text.find("     DBG mask            : 0x00000200"), std::string::npos);
    EXPECT_NE(text.find("     OS Type             : LINUX64E       "), std::string::npos);
}

TEST_F(DebugPrint, LogFilesAreCreatedPrivateAndNeverThroughALink)
{
    OpenLog(0x1);
    struct stat info;
    ASSERT_EQ(stat(log_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The first log has to be closed here. Otherwise the next open would be refused because a file
    // is already open, with the same status, and the link would never be put to the test.
    ZelDebugPrintCloseFile();

    const std::string target = host_.scratch().file("target");
    const std::string link = host_.scratch().file("link.log");
    // The target does not exist yet. An open that followed the link would create it, which the
    // last check would notice.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ZelDebugPrintOpenFile(link.c_str()), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DebugPrint, WithoutALogFileLinesGoToTheOsLog)
{
    ZelEnableDebugPrint(0x4000);
    ZelMaskedDebugPrint(0x4000, "to the os log\n");
    EXPECT_EQ(host_.os_log(), "00004000:00000: to the os log\n");
}

// An OS log that cannot be opened takes nothing, and nothing of it shows on
// the console either: the console is the application's, and a debug line or
// a notice there would mix into its output. The line's answer stays the same.
TEST_F(DebugPrint, UnopenableOsLogDropsLinesAndLeavesTheConsoleAlone)
{
    struct Road {
        const char *name;
        // A plain function pointer, so the lambdas below cannot capture anything and have to set
        // their own masks.
        void (*write)();
    };
    const Road roads[] = {
        {"masked print", [] {
             ZelEnableDebugPrint(0x4000);
             ZelMaskedDebugPrint(0x4000, "one\n");
             ZelMaskedDebugPrint(0x4000, "two\n");
         }},
        {"debugger output", [] {
             char line[] = "a debugger line\n";
             EXPECT_EQ(_ZelDebugPrintToDebugger(line), ZEL_OS_DEBUG_PRINT_FAILED);
             // Asked twice, so the answer has to stay the same after the first failure.
             EXPECT_EQ(_ZelDebugPrintToDebugger(line), ZEL_OS_DEBUG_PRINT_FAILED);
         }},
        {"enable notice", [] {
             ZelEnableDebugPrint(0x20000);
             _ZelEnableDebugPrint();
         }},
    };
    // The directories in this path do not exist, so the log cannot be created there.
    const std::string path = host_.scratch().file("missing/dir/os.log");
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        zel::os::Settings().log_file = path;
        // Comes after the new path is set, so that the next line written has to open the log by
        // that path.
        _ZelResetOsLogFile();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        road.write();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(DebugPrint, MaskStackHoldsTwoHundredFiftyFiveMasks)
{
    ZelEnableDebugPrint(0x1);
    // Each mask equals its depth, so the values read back below tell how deep the stack is.
    for (u32 i = 1; i <= 255; i++)
        ASSERT_EQ(ZelDebugPrintPushMask(i), ZEL_SUCCESS) << i;
    EXPECT_EQ(ZelDebugPrintPushMask(0x999), ZEL_OS_DEBUG_STACK_FULL);
    // The refused push leaves the current mask at 255 and not at 0x999.
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 255u);
    // Pop returns the mask it takes off, and the one beneath becomes current again.
    EXPECT_EQ(ZelDebugPrintPopMask(), 255u);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 254u);
}

TEST_F(DebugPrint, PopAtDepthZeroChangesNothing)
{
    ZelEnableDebugPrint(0x40);
    // With nothing pushed, pop returns the mask in force and leaves it there.
    EXPECT_EQ(ZelDebugPrintPopMask(), 0x40u);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0x40u);
}

TEST_F(DebugPrint, CheckedPushAndPopAroundATracedStretch)
{
    ZelEnableDebugPrint(0x200);
    // A value no push here would store, so an untouched depth can be recognised.
    u32 depth = 77;
    EXPECT_EQ(ZelDebugPrintCheckAndPushMask(0x400, 0x2, &depth, 0), ZEL_SUCCESS);
    EXPECT_EQ(depth, 77u); // 0x400 not enabled: nothing pushed
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0x200u);

    EXPECT_EQ(ZelDebugPrintCheckAndPushMask(0x200, 0x2, &depth, 1), ZEL_SUCCESS);
    EXPECT_EQ(depth, 1u);
    // The extra bits are added to the current mask: 0x200 and 0x2 give 0x202.
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0x202u);
    // Refused without pushing: the pop at depth 1 below still brings back 0x200.
    EXPECT_EQ(ZelDebugPrintCheckAndPushMask(0x200, 0x2, nullptr, 1), ZEL_INVALID_PARAMETER);

    // The stack is at depth 1, so a pop for depth 2 returns 0 and removes nothing.
    EXPECT_EQ(ZelDebugPrintCheckAndPopMask(0x200, 2), 0u); // deeper than the stack
    EXPECT_EQ(ZelDebugPrintCheckAndPopMask(0x200, depth), 0x202u);
    EXPECT_EQ(ZelGetCurrentDebugPrintMask(), 0x200u);
}

TEST_F(DebugPrint, DebugMaskFromTheEnvironment)
{
    // A value needs exactly ten characters, 0x or 0X and eight more, and must not come to zero.
    // The G is accepted and counts as a zero digit in its place, so 0X0000020G gives 0x200 and not
    // 0x20.
    struct Case {
        const char *value;
        u8 valid;
        u32 mask;
    } cases[] = {
        {"0x00000200", 1, 0x200},   {"0X0000020G", 1, 0x200}, {"0xFFFFFFFF", 1, 0xFFFFFFFF},
        {"0xabcdef01", 1, 0xABCDEF01}, {"0x200", 0, 0},       {"200", 0, 0},
        {"0x00000000", 0, 0},       {"1x00000200", 0, 0},     {"0x000002000", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnv env("ZKT_DEBUG_LOG", c.value);
        u32 mask = 0;
        EXPECT_EQ(_ZelCheckSystemVariableForDebugMask(&mask), c.valid);
        // For a refused value only the return code is checked, not what became of the mask.
        if (c.valid) {
            EXPECT_EQ(mask, c.mask);
        }
    }
    EXPECT_NE(host_.os_log().find("Env. variable debug mask incorrect, '0xXXXXXXXX' hexadecimal format should be used!\n"),
              std::string::npos);
}

TEST_F(DebugPrint, AbsentDebugMaskVariableIsSilent)
{
    ScopedEnv env("ZKT_DEBUG_LOG", nullptr);
    // A null output pointer will do here, as there is no value to store. Unlike a malformed value,
    // an absent one brings no notice.
    EXPECT_EQ(_ZelCheckSystemVariableForDebugMask(nullptr), 0);
    EXPECT_EQ(host_.os_log(), "");
}

TEST_F(DebugPrint, SyslogVariableAcceptsOnlyTwoSpellings)
{
    const std::pair<const char *, u8> cases[] = {{"TRUE", 1}, {"true", 1}, {"True", 0}, {"1", 0}, {nullptr, 0}};
    for (const auto &[value, expected] : cases) {
        ScopedEnv env("ZKT_DEBUG_SYSLOG", value);
        // Streaming a null character pointer is not allowed, hence the substitute text for the
        // unset case.
        EXPECT_EQ(_ZelCheckSystemVariableForSysLog(), expected) << (value ? value : "(unset)");
    }
}

TEST_F(DebugPrint, EnvironmentOpensTheLibraryLogUntilADebugLogTakesOver)
{
    const auto cwd = std::filesystem::current_path();
    // The library log is opened in the current directory, so the test moves to the scratch
    // directory, where the file is read back below.
    std::filesystem::current_path(host_.scratch().path());
    // Bit 0x1 lets the library line through, and 0x4000 shows up as the prefix of a line in the
    // library log.
    ScopedEnv mask("ZKT_DEBUG_LOG", "0x00004001");
    // Unset on purpose, so that a value in the environment of the test run cannot change where the
    // lines go.
    ScopedEnv syslog("ZKT_DEBUG_SYSLOG", nullptr);
    _ZelEnableDebugPrintFromEnvironment();
    ZelMaskedDebugPrint(0x1, "library line\n");
    OpenLog(0x1); // the application's debug log closes the library log
    ZelMaskedDebugPrint(0x1, "debug line\n");
    std::filesystem::current_path(cwd);

    const std::string library = ReadFile(host_.scratch().file(ZEL_SDK_LOG_FILE));
    EXPECT_EQ(library.rfind("-------------Opening debuglog file-------------\n", 0), 0u);
    EXPECT_NE(library.find("     SDK mask            : 0x00004001"), std::string::npos);
    EXPECT_NE(library.find("00004000:"), std::string::npos);
    EXPECT_NE(library.find("Debug print enabled by system variable\n"), std::string::npos);
    EXPECT_NE(library.find("library line\n"), std::string::npos);
    EXPECT_EQ(library.find("debug line"), std::string::npos);
    EXPECT_NE(library.find("-------------Closing debuglog file-------------\n"), std::string::npos);
    // Closing the library log also clears its mask, so from then on the debug mask alone decides.
    EXPECT_EQ(Global_SdkDebugPrintMask, 0u);
    EXPECT_NE(Printed().find("debug line\n"), std::string::npos);
}

TEST(DebugPrintNames, OsTypeNamesArePaddedToFifteen)
{
    EXPECT_STREQ(_ZelGetOsTypeName(16), "LINUX64E       ");
    // This name fills all 15 characters, so it gets no padding.
    EXPECT_STREQ(_ZelGetOsTypeName(27), "SOLARIS_SPARC64");
    EXPECT_STREQ(_ZelGetOsTypeName(0), "Unknown        ");
    // 27 still has a name and 28 does not. Numbers outside the table get the padded Unknown.
    EXPECT_STREQ(_ZelGetOsTypeName(28), "Unknown        ");
    EXPECT_EQ(Global_DebugClasses[ZEL_DEBUG_CLASS_COUNT - 1].Mask, 0x80000000u);
}

// The agent starts the OS layer more than once: a library log the first start
// opened is no failure the second time, and nothing says otherwise.
TEST_F(DebugPrint, ASecondStartWithTheLibraryLogOpenSaysNothing)
{
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(host_.scratch().path());
    ScopedEnv mask("ZKT_DEBUG_LOG", "0x00004001");
    ScopedEnv syslog("ZKT_DEBUG_SYSLOG", nullptr);
    testing::internal::CaptureStderr();
    _ZelEnableDebugPrintFromEnvironment();
    // The library log is still open from the first call, which is the case under test.
    _ZelEnableDebugPrintFromEnvironment();
    const std::string said = testing::internal::GetCapturedStderr();
    // The library log is not tied to the fixture, so it is closed here or it would still be open
    // in the next test.
    _ZelSdkDebugPrintCloseFile();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(said.find("Cannot open the library log"), std::string::npos) << said;
}

} // namespace
