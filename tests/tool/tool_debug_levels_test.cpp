// The tool's two logs at every debug level: the result log (full or errors
// only) and the debug log TOVADBG.LOG, each line once in the log it belongs
// to and in no other, and result lines with failure texts up to and past
// their buffer.
#include <filesystem>
#include <string>

#include "scripted_runners.h"
#include "tool_test_support.h"
#include "tova_log.h"
#include "tova_state.h"

namespace zkt::test {
namespace {

class ToolDebugLevels : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        StartHost();
    }
    void Clean()
    {
        for (const auto &entry : std::filesystem::directory_iterator(scratch_.path())) {
            if (entry.path().filename() != "os.log")
                std::filesystem::remove(entry.path());
        }
    }
    ScriptedRunners runners_;
};

TEST_F(ToolDebugLevels, EveryLevelKeepsEachLogToItsOwnLines)
{
    const std::string failure = "TOVA : Device Register Pattern Test FAILED \n";
    struct Mode {
        const char *word;
        const char *log;
        const char *other;
    };
    const Mode modes[] = {{"/LOGFILE", "TOVA.LOG", "ERROR.LOG"}, {"/ERRORLOG", "ERROR.LOG", "TOVA.LOG"}};
    std::vector<std::string> levels;
    for (int level = 0; level <= 11; level++)
        levels.push_back(std::to_string(level));
    levels.push_back("0xFFFFFFF"); // nine characters: the field holds no more
    for (const Mode &mode : modes) {
        for (const std::string &level : levels) {
            SCOPED_TRACE(std::string(mode.word) + " /DEBUGLOG=" + level);
            Clean();
            ScriptedRunners::Answer("register", 1, 3);
            const ToolRun run = Run({mode.word, "/DEBUGLOG=" + level});
            EXPECT_EQ(run.code, 3u);
            const std::string log = File(mode.log);
            EXPECT_EQ(Count(log, failure), 1u) << log;
            EXPECT_EQ(Count(log, "TOVA exit status = 3\n"), 1u) << log;
            EXPECT_FALSE(Exists(mode.other));
            const std::string debug = File("TOVADBG.LOG");
            EXPECT_EQ(Count(debug, "-------------Opening debuglog file-------------\n"), 1u) << debug;
            EXPECT_EQ(Count(debug, "-------------Closing debuglog file-------------\n"), 1u) << debug;
            // The environment block follows the opening line when a mask is
            // already on as the file opens (the level is applied after it).
            EXPECT_LE(Count(debug, "ENVIRONMENTAL INFO"), 1u) << debug;
            EXPECT_EQ(Count(debug, "Pattern Test FAILED"), 0u) << debug;
            EXPECT_EQ(Count(debug, "Selected Debug Level: 0FFFFFFF\n"), level[1] == 'x' ? 1u : 0u) << debug;
            EXPECT_EQ(Count(log, "debuglog file"), 0u) << log;
        }
    }
}

TEST_F(ToolDebugLevels, ResultLinesCarryFailureTextsUpToTheirBuffer)
{
    TovaResetRunState();
    TovaLoadErrorCodes(nullptr);
    Global_Pass = 1;
    for (const size_t size : {size_t(1), size_t(300), size_t(TOVA_ERROR_TEXT_SIZE - 2), size_t(TOVA_ERROR_TEXT_SIZE - 1)}) {
        for (const u8 full : {0, 1}) {
            SCOPED_TRACE(std::to_string(size) + (full ? " full" : " errors"));
            const std::string path = Path("lines.log");
            std::filesystem::remove(path);
            Global_LogFile = fopen(path.c_str(), "w");
            ASSERT_NE(Global_LogFile, nullptr);
            Global_LogFileFlag = full;
            Global_ErrorFileFlag = 1;
            std::string text;
            for (int word = 0; text.size() < size; word++)
                text += std::to_string(word) + ".";
            text.resize(size);
            snprintf(Global_ErrorMessage, sizeof(Global_ErrorMessage), "%s", text.c_str());
            TovaLogError(13, 7, 0); // the test's own failure text
            TovaLogError(13, 8, 1); // a pass: only in the full log
            fclose(Global_LogFile);
            Global_LogFile = nullptr;
            const std::string log = File("lines.log");
            EXPECT_EQ(Count(log, " " + text + " \n"), 1u) << log;
            EXPECT_EQ(Count(log, "on Card 7 at "), 1u) << log;
            EXPECT_EQ(Count(log, "on Card 8 at "), full ? 1u : 0u) << log;
        }
    }
}

} // namespace
} // namespace zkt::test
