// The tool's log file: the full log and the error log, their names and
// headers, logging switched off, and log files that cannot be written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "scripted_runners.h"
#include "tool_test_support.h"
#include "tova_callbacks.h"
#include "tova_log.h"

namespace zkt::test {
namespace {

class ToolLogTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
    ScriptedRunners runners_;
};

TEST_F(ToolLogTest, ErrorLogGetsItsHeaderOnceThenOnlyFailuresAndTheExitLine)
{
    ScriptedRunners::Answer("register", 2, 3);
    EXPECT_EQ(Run({"/ERRORLOG"}).code, 3u);
    EXPECT_FALSE(Exists("TOVA.LOG"));
    const std::regex first("------------------------------ TOVA ERROR LOG -------------------------\n"
                           "Pass 1 on Card 2 at [0-9]{2}:[0-9]{2} TOVA : Device Register Pattern Test FAILED \n"
                           "TOVA exit status = 3\n");
    EXPECT_TRUE(std::regex_match(File("ERROR.LOG"), first)) << File("ERROR.LOG");

    // An existing error log gets no second header; a clean run adds only
    // its exit line.
    EXPECT_EQ(Run({"/ERRORLOG"}).code, 0u);
    EXPECT_EQ(Count(File("ERROR.LOG"), "TOVA ERROR LOG"), 1u);
    EXPECT_EQ(Count(File("ERROR.LOG"), "PASSED"), 0u);
    EXPECT_EQ(File("ERROR.LOG").substr(File("ERROR.LOG").size() - 21), "TOVA exit status = 0\n");
}

TEST_F(ToolLogTest, LogNamesAndSwitches)
{
    struct LogCase {
        std::vector<std::string> words;
        std::vector<std::string> written;
        std::vector<std::string> not_written;
    };
    const std::vector<LogCase> cases = {
        {{"/LOGFILE=OFF"}, {}, {"TOVA.LOG", "ERROR.LOG", "OFF"}},
        {{"/LOGFILE=off"}, {}, {"TOVA.LOG", "ERROR.LOG", "off"}},
        {{"/LOGFILE=Off"}, {"Off"}, {"TOVA.LOG"}},
        {{"/ERRORLOG=e.log", "/LOGFILE=f.log"}, {"e.log"}, {"f.log", "TOVA.LOG", "ERROR.LOG"}},
        {{"/LOGFILE=f.log", "/ERRORLOG"}, {"f.log"}, {"TOVA.LOG", "ERROR.LOG"}},
        {{"/LOGFILE="}, {"TOVA.LOG"}, {}},
    };
    for (const LogCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        for (const auto &entry : std::filesystem::directory_iterator(scratch_.path())) {
            if (entry.path().filename() != "os.log")
                std::filesystem::remove(entry.path());
        }
        EXPECT_EQ(Run(c.words).code, 0u);
        for (const std::string &name : c.written)
            EXPECT_NE(File(name).find("TOVA exit status = 0\n"), std::string::npos) << name;
        for (const std::string &name : c.not_written)
            EXPECT_FALSE(Exists(name)) << name;
    }
}

// A log file that is a planted link is not followed: the run goes on, the
// link's target stays untouched and the closing warning tells of the lost
// log. A log that is a directory is refused the same way.
TEST_F(ToolLogTest, UnwritableLogEndsWithTheClosingWarning)
{
    const std::string target = Path("target");
    std::ofstream(target) << "keep\n";
    ASSERT_EQ(symlink(target.c_str(), Path("TOVA.LOG").c_str()), 0);
    std::filesystem::create_directory(Path("dir.log"));
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{}, {"/ERRORLOG=TOVA.LOG"}, {"/LOGFILE=dir.log"}}) {
        const ToolRun run = Run(words);
        EXPECT_EQ(run.code, 0u);
        EXPECT_TRUE(run.output.size() >= 62 &&
                    run.output.substr(run.output.size() - 62) ==
                        "\nWarning: All or some of the logfiles may not have been saved\n")
            << run.output;
        EXPECT_EQ(Global_LogfileError, 1u);
    }
    EXPECT_EQ(File("target"), "keep\n");
}

// A log name holding a control character (an escape sequence, a line end)
// is refused as a bad option: no file of any name is made, no test runs,
// and the message shows the character escaped rather than sending it.
TEST_F(ToolLogTest, LogNamesWithControlCharactersAreRefused)
{
    const struct {
        std::string word;
        std::string shown;
    } cases[] = {
        {"/LOGFILE=a\x01" "b.log", "/LOGFILE=a\\x01b.log"},
        {"/LOGFILE=run\n.log", "/LOGFILE=run\\x0A.log"},
        {"/ERRORLOG=e\x1b[31m.log", "/ERRORLOG=e\\x1B[31m.log"},
        {"/LOGFILE=x\x7f", "/LOGFILE=x\\x7F"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const ToolRun run = Run({c.word, "/REGS"});
        EXPECT_EQ(run.code, 18u);
        EXPECT_NE(run.output.find("\nERROR: Bad command line parameter = " + c.shown +
                                  " (a control character in the file name)\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("Testing adapter"), std::string::npos);
        EXPECT_EQ(run.output.find_first_of("\x01\x1b\x7f"), std::string::npos);
        for (const auto &entry : std::filesystem::directory_iterator(scratch_.path()))
            EXPECT_EQ(entry.path().filename(), "os.log") << "made " << entry.path();
    }
}

TEST_F(ToolLogTest, NewLogFilesAreNotWorldReadable)
{
    const mode_t previous = umask(0);
    Run({});
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat(Path("TOVA.LOG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The time-out counts 250 ms a callback call, whatever the real interval.
TEST_F(ToolLogTest, TimeoutOfOneSecondExpiresAfterFourCallbackCalls)
{
    TovaResetRunState();
    TovaResetAndEnableTimeOut(1);
    EXPECT_EQ(Global_TimeoutStructure.Enabled, 0u) << "without TIMEOUT arming does nothing";
    Global_TimeoutCmdLineValue = 1;
    Global_TestEvent = 1;
    TovaResetAndEnableTimeOut(1);
    EXPECT_EQ(Global_TestEvent, 0u);
    for (int call = 1; call <= 3; call++) {
        TovaTestCallBack(nullptr);
        EXPECT_EQ(Global_TestEvent, 0u) << call;
    }
    TovaTestCallBack(nullptr);
    EXPECT_EQ(Global_TestEvent, 1u);
    EXPECT_EQ(Global_TimeoutStructure.Expired, 1u);
    EXPECT_EQ(Global_TimeoutStructure.Enabled, 0u);
}

TEST_F(ToolLogTest, ResultLinesFollowTheModeAndTheTestTexts)
{
    TovaResetRunState();
    TovaLoadErrorCodes(nullptr);
    Global_LogFile = fopen(Path("lines.log").c_str(), "w");
    ASSERT_NE(Global_LogFile, nullptr);
    Global_Pass = 2;
    Global_ErrorFileFlag = 1;
    TovaLogError(3, 1, 1); // error-log mode: a pass writes nothing
    TovaLogError(74, 1, 0);
    snprintf(Global_ErrorMessage, sizeof(Global_ErrorMessage), "cable open at 3 m");
    TovaLogError(13, 2, 0);
    TovaLogError(99, 3, 0);
    Global_LogFileFlag = 1;
    TovaLogError(69, 4, 0);
    TovaLogError(72, 5, 1);
    fclose(Global_LogFile);
    Global_LogFile = nullptr;
    const std::regex lines("Pass 2 on Card 1 at ..:.. Fan test FAILED \n"
                           "Pass 2 on Card 2 at ..:.. cable open at 3 m \n"
                           "Pass 2 on Card 3 at ..:.. Unknown test FAILED \n"
                           "Pass 2 on Card 4 at ..:.. Peer Sender/Responder test FAILED at \n"
                           "TOVA : Peer Sender/Responder test FAILED \n"
                           "Pass 2 on Card 5 at ..:.. FLASH test PASSED \n");
    EXPECT_TRUE(std::regex_match(File("lines.log"), lines)) << File("lines.log");
}

// A log line that cannot be written marks the log as not saved; the run
// goes on and the closing warning reports it.
TEST_F(ToolLogTest, AFailedLogWriteMarksTheLogAsNotSaved)
{
    TovaResetRunState();
    TovaLoadErrorCodes(nullptr);
    std::ofstream(Path("read-only.log")) << "";
    Global_LogFile = fopen(Path("read-only.log").c_str(), "r");
    ASSERT_NE(Global_LogFile, nullptr);
    Global_LogFileFlag = 1;
    TovaLogError(3, 1, 1);
    EXPECT_EQ(Global_LogfileError, 1u);
    fclose(Global_LogFile);
    Global_LogFile = nullptr;
}

TEST_F(ToolLogTest, FailureTextsLoadLineByLineFromAFile)
{
    TovaResetRunState();
    std::ofstream(Path("texts.txt")) << "first\nsecond" << std::string(600, 'x') << "\nthird";
    TovaLoadErrorCodes(nullptr);
    TovaLoadErrorCodes(Path("texts.txt").c_str());
    EXPECT_STREQ(Global_ErrorCodeStrings[0], "first");
    EXPECT_EQ(strlen(Global_ErrorCodeStrings[1]), 559u);
    EXPECT_EQ(std::string(Global_ErrorCodeStrings[2]), std::string(606 - 559, 'x'));
    EXPECT_STREQ(Global_ErrorCodeStrings[3], "third");
    EXPECT_STREQ(Global_ErrorCodeStrings[4], TovaDefaultErrorCode(4)) << "later entries keep their texts";
    TovaLoadErrorCodes(Path("missing.txt").c_str());
    EXPECT_STREQ(Global_ErrorCodeStrings[0], "TOVA : Diagnostics aborted, <ESC> key was hit.");
}

} // namespace
} // namespace zkt::test
