// Tests of the host information snapshot and the HOSTINFO command over
// fixture trees of /proc and /sys/class/dmi files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_info_capture.h"
#include "host_info.h"
#include "json_writer_check.h"
#include "tests/support/test_paths.h"

namespace {

const std::string kFixtures = std::string(ZKT_SOURCE_DIR) + "/tests/agent/shell/fixtures/hostinfo/";

class HostInfoTest : public ::testing::Test {
protected:
    void UseRoot(const std::string &root) { HostInfoConfiguration().root_directory = root; }
    void TearDown() override { HostInfoConfiguration().root_directory = "/"; }

    int RunHostInfo(std::vector<std::string> words)
    {
        std::vector<char *> argv;
        for (std::string &word : words) {
            argv.push_back(word.data());
        }
        return vexaCommandHostInfo(nullptr, static_cast<int>(argv.size()), argv.data(), nullptr);
    }

    OutputCapture output;
};

const char kOperatingSystem[] = "{\r\n    \"OPERATING SYSTEM\":{"
                                "\r\n        \"Linux Version\":\"Linux version 6.1.0-test (builder@host) #1 SMP\","
                                "\r\n        \"OS Version\":\"Distro 6.1.0-1.1-generic 6.1.0\""
                                "\r\n}\r\n}";

// Two processors: each key once, holding both processors' values in order.
const char kProcessor[] = "{\r\n    \"PROCESSOR\":{"
                          "\r\n        \"processor\":[\" 0\",\" 1\"],"
                          "\r\n        \"vendor_id\":[\" TestVendor\",\" TestVendor\"],"
                          "\r\n        \"model name\":[\" Test CPU @ 2.00GHz\",\" Test CPU @ 2.00GHz\"],"
                          "\r\n        \"cpu MHz\":[\" 2000.000\",\" 1999.500\"],"
                          "\r\n        \"power management\":[\"\",\"\"],"
                          "\r\n        \"flags\":[\" fpu vme de\",\" fpu vme de\"]"
                          "\r\n}\r\n}";

const char kMemory[] = "{\r\n    \"MEMORY\":{"
                       "\r\n        \"MemTotal\":\"16318436kB\","
                       "\r\n        \"MemFree\":\"1234kB\","
                       "\r\n        \"HugePages_Total\":\"0\""
                       "\r\n}\r\n}";

TEST_F(HostInfoTest, SectionsHaveTheirExactLayout)
{
    UseRoot(kFixtures + "two_cpus");
    struct Case {
        int (CSnapshot::*section)(std::string &);
        const char *text;
    };
    const Case cases[] = {
        {&CSnapshot::GetOperatingSystemInformation, kOperatingSystem},
        {&CSnapshot::GetProcessorInformation, kProcessor},
        {&CSnapshot::GetMemoryInformation, kMemory},
        {&CSnapshot::GetSystemInformation, "{\r\n}"},
        {&CSnapshot::GetMotherboardInformation, "{\r\n}"},
    };
    for (const Case &c : cases) {
        CSnapshot snapshot;
        std::string untouched = "unchanged";
        EXPECT_EQ((snapshot.*c.section)(untouched), 0);
        EXPECT_EQ(untouched, "unchanged");
        EXPECT_EQ(snapshot.GetJsonString(), c.text);
        EXPECT_EQ(json_check::Parse(snapshot.GetJsonString(), nullptr), 0) << c.text;
    }
    EXPECT_EQ(output.Text(), "");
}

TEST_F(HostInfoTest, BiosEntriesSkipPowerSubsystemAndFolders)
{
    UseRoot(kFixtures + "two_cpus");
    CSnapshot snapshot;
    std::string text;
    snapshot.GetBiosInformation(text);
    snapshot.GetBiosInformation(text); // a second run keeps both readings under the one key
    std::string parsed;
    ASSERT_EQ(json_check::Parse(snapshot.GetJsonString(), &parsed, true), 0) << snapshot.GetJsonString();
    const std::string reading = "{\"bios_vendor\":\"Test Firmware Inc.\",\"bios_version\":\"1.2.3\","
                                "\"uevent\":\"MODALIAS=dmi:bvnTest:DMI=1\"}";
    EXPECT_EQ(parsed, "{\"BIOS\":[" + reading + "," + reading + "]}");
    EXPECT_NE(snapshot.GetJsonString().find("\r\n        \"uevent\":\"MODALIAS=dmi:bvnTest:DMI=1\""),
              std::string::npos);
}

TEST_F(HostInfoTest, WholeSnapshotInOrder)
{
    UseRoot(kFixtures + "two_cpus");
    CSnapshot snapshot;
    std::string text = "old";
    EXPECT_EQ(snapshot.GetSystemSnapshot(text), 0);
    EXPECT_EQ(text, snapshot.GetJsonString());
    size_t os = text.find("\r\n    \"OPERATING SYSTEM\":{");
    size_t bios = text.find(",\r\n    \"BIOS\":{");
    size_t processor = text.find(",\r\n    \"PROCESSOR\":{");
    size_t memory = text.find(",\r\n    \"MEMORY\":{");
    EXPECT_EQ(os, 1u);
    EXPECT_LT(os, bios);
    EXPECT_LT(bios, processor);
    EXPECT_LT(processor, memory);
    EXPECT_EQ(text.substr(memory + 1), std::string(kMemory).substr(1));
    std::string parsed;
    ASSERT_EQ(json_check::Parse(text, &parsed), 0) << text;
}

TEST_F(HostInfoTest, MissingFilesGiveEmptyValues)
{
    struct Case {
        const char *root;
        const char *parsed;
    };
    const Case cases[] = {
        {"minimal", "{\"OPERATING SYSTEM\":{\"Linux Version\":\"Linux version 5.0.0-min\",\"OS Version\":\"\"},"
                    "\"BIOS\":{},\"PROCESSOR\":{},\"MEMORY\":{}}"},
        {"no-such-root", "{\"OPERATING SYSTEM\":{\"Linux Version\":\"\",\"OS Version\":\"\"},"
                         "\"BIOS\":{},\"PROCESSOR\":{},\"MEMORY\":{}}"},
    };
    for (const Case &c : cases) {
        UseRoot(kFixtures + c.root);
        CSnapshot snapshot;
        std::string text;
        snapshot.GetSystemSnapshot(text);
        std::string parsed;
        ASSERT_EQ(json_check::Parse(text, &parsed), 0) << text;
        EXPECT_EQ(parsed, c.parsed);
    }
    UseRoot(kFixtures + "minimal");
    CSnapshot snapshot;
    std::string text;
    snapshot.GetOperatingSystemInformation(text);
    snapshot.GetBiosInformation(text);
    EXPECT_EQ(snapshot.GetJsonString(), "{\r\n    \"OPERATING SYSTEM\":{"
                                        "\r\n        \"Linux Version\":\"Linux version 5.0.0-min\","
                                        "\r\n        \"OS Version\":\"\""
                                        "\r\n},\r\n    \"BIOS\":{\r\n}\r\n}");
    EXPECT_EQ(output.Text(), "");
}

TEST_F(HostInfoTest, CommandPrintsTheChosenSection)
{
    UseRoot(kFixtures + "two_cpus");
    CSnapshot whole;
    std::string all;
    whole.GetSystemSnapshot(all);

    struct Case {
        std::vector<std::string> words;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {{"HOSTINFO"}, all + "\r\n"},
        {{"HOSTINFO", "A", "B"}, all + "\r\n"},
        {{"HOSTINFO", "operatingsystem"}, std::string(kOperatingSystem) + "\r\n"},
        {{"HOSTINFO", "PROCESSORS"}, std::string(kProcessor) + "\r\n"},
        {{"HOSTINFO", "MEMORY"}, std::string(kMemory) + "\r\n"},
        {{"HOSTINFO", "MOTHERBOARD"}, "{\r\n}\r\n"},
        {{"HOSTINFO", "SYSTEM"}, "{\r\n}\r\n"},
        {{"HOSTINFO", "SYSTEMS"}, "\r\n"},
        {{"HOSTINFO", "MEM"}, "\r\n"},
    };
    for (const Case &c : cases) {
        output.Clear();
        output.channel->flushes = 0;
        EXPECT_EQ(RunHostInfo(c.words), 0);
        ASSERT_EQ(output.channel->sends.size(), 1u) << c.words.back();
        EXPECT_EQ(output.channel->sends[0], c.printed) << c.words.back();
        EXPECT_EQ(output.channel->flushes, 1) << c.words.back();
    }
}

} // namespace
