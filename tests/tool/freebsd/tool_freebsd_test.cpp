// The diagnostics tool built over the FreeBSD OS layer, run whole on the
// FreeBSD stand-in: the device list read through /dev/pci, a run without
// words that opens, tests and releases each adapter through /dev/mem, and a
// start on the wrong machine type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zel/freebsd/freebsd_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "tova_main.h"

namespace zkt::test {
namespace {

class ToolOnFreeBsd : public FreeBsdTest {
protected:
    // Runs the tool with its words; the exit code, what it printed to *said.
    u32 Run(std::vector<std::string> words, std::string *said)
    {
        words.insert(words.begin(), "tova64e");
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        const u32 code = TovaProgramMain((int)words.size(), argv.data());
        *said = ::testing::internal::GetCapturedStdout();
        return code;
    }

    bool Opened(const std::string &file)
    {
        for (const std::string &name : host().opened) {
            if (name == file)
                return true;
        }
        return false;
    }

    static size_t Count(const std::string &text, const std::string &needle)
    {
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            count++;
        return count;
    }
};

TEST_F(ToolOnFreeBsd, DeviceListComesThroughTheBusDevice)
{
    std::string said;
    EXPECT_EQ(Run({"/DEVICES"}, &said), 0u);
    EXPECT_TRUE(Opened("/dev/pci"));
    EXPECT_NE(said.find("1:00.0"), std::string::npos) << said;
    EXPECT_NE(said.find("2:00.1"), std::string::npos) << said;
}

TEST_F(ToolOnFreeBsd, RunWithoutWordsTestsEachGigabitAdapter)
{
    // A machine with the three gigabit ports of slot 1 only: the built-in
    // one also holds families whose adapters the tool cannot test yet.
    Reinstall(R"(
function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pm
  capability pcie root-port speed 4 width 8 slot 1
)" + zkt::sim::GigabitDefaultTopology(0));
    std::string said;
    // The extended loopback test posts its frames through the DMA memory the
    // library maps from /dev/mem: the copies into that memory go through the
    // driver with the mapped address, which must reach the same memory.
    EXPECT_EQ(Run({}, &said), 0u) << said;
    EXPECT_EQ(Count(said, "Internal (Extended) Loopback Test...PASSED"), Count(said, "Testing adapter...")) << said;
    EXPECT_EQ(Count(said, "FIFO Test...PASSED"), Count(said, "Testing adapter...")) << said;
    EXPECT_TRUE(Opened("/dev/mem"));
    EXPECT_EQ(Count(said, "Testing completed."), Count(said, "Testing adapter...")) << said;
    EXPECT_GE(Count(said, "Testing completed."), 3u) << said;
}

TEST_F(ToolOnFreeBsd, WrongMachineTypeEndsWithOne)
{
    host().machine_type = "i386";
    std::string said;
    EXPECT_EQ(Run({}, &said), 1u);
    EXPECT_NE(said.find("Attempt to Load on Incorrect OS"), std::string::npos) << said;
}

} // namespace
} // namespace zkt::test
