// The tool's chipset DMA engine test (/QDMX) end to end on the documented
// host with an engine beside a 10-gigabit adapter: every channel's copy
// passes, an engine fault fails the test, and a host without an engine has
// nothing to test.
#include <filesystem>
#include <string>

#include "faulted_host_run.h"
#include "sim/qdmx/qdmx_model.h"
#include "tests/support/qdmx_host.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolQdmxTest : public ToolFixture {
protected:
    void StartEngineHost(const std::string &engine_settings = "") { StartHost(QdmxHostTopology(engine_settings)); }
    zkt::sim::QdmxModel &engine()
    {
        return *static_cast<zkt::sim::QdmxModel *>(zkt::sim::Current()->Function("00:04.0")->model());
    }
};

TEST_F(ToolQdmxTest, EngineOutcomesGiveTheRunnersLinesAndCodes)
{
    struct Case {
        const char *settings;
        const char *line;
        u32 code;
        const char *logged;
    };
    const Case cases[] = {
        {"", "QDMX Test...PASSED\n", 0, "Chipset DMA Test PASSED"},
        {"  setting channel-fault 3:4\n", "QDMX Test...FAILED\n", 23, "Chipset DMA Test FAILED"},
        {"  setting corrupt 0\n", "QDMX Test...FAILED\n", 23, "Chipset DMA Test FAILED"},
        // Transfers of at most 2 KiB cannot take the runner's 4 KiB block.
        {"  setting transfer-capability 11\n", "QDMX Test...FAILED\n", 23, "Chipset DMA Test FAILED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        StartEngineHost(c.settings);
        std::filesystem::remove(Path("TOVA.LOG"));
        const ToolRun run = Run({"/QDMX", "/CARD=1"});
        EXPECT_EQ(run.code, c.code) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Register Test"), std::string::npos) << "only the named test runs";
        EXPECT_NE(File("TOVA.LOG").find(c.logged), std::string::npos) << File("TOVA.LOG");
        if (c.code == 0) {
            EXPECT_EQ(engine().transfers(), 4u) << "one copy a channel";
        }
        StopHost();
    }
}

TEST_F(ToolQdmxTest, EveryCardRunsItAndAHostWithoutAnEngineHasNothingToTest)
{
    StartEngineHost();
    const ToolRun both = Run({"/QDMX"});
    EXPECT_EQ(both.code, 0u) << both.output;
    EXPECT_EQ(Count(both.output, "QDMX Test...PASSED\n"), 2u) << both.output;
    StopHost();

    StartHost();
    const ToolRun none = Run({"/QDMX", "/CARD=1"});
    EXPECT_EQ(none.code, 25u) << none.output;
    EXPECT_NE(none.output.find("QDMX Test...UNSUPPORTED\n"), std::string::npos) << none.output;
}

// The program itself on the named machine, as a user runs it.
TEST(ToolQdmxProgram, NamedMachinePasses)
{
    ScratchDir scratch;
    std::string output;
    const int status = RunProgram({"/usr/bin/env", "-C", scratch.path().string(),
                                   "ZKT_SIMULATION=qdmx",
                                   std::string(ZKT_BINARY_DIR) + "/bin/tova64e", "/QDMX"},
                                  &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(Count(output, "QDMX Test...PASSED\n"), 2u) << output;
}

// A function the bus scan cannot read (the host bridge's device record) is
// left out of the list the engine is looked for in; the engine, read, is
// still there to test, so the test runs it instead of answering that the
// host has none.
TEST(ToolQdmxProgram, AnUnreadableFunctionElsewhereLeavesTheEngineToTest)
{
    const FaultedHostRun run = RunToolWithSettings("00:00.0", {"fault-read config:0x2c-0x2f:1000000"}, "/QDMX", "qdmx");
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(Count(run.screen, "QDMX Test...PASSED\n"), 2u) << run.screen;
}

} // namespace
} // namespace zkt::test
