// The simulated cables' entry points on their own: faults on demand, the
// queued sequence's read-back and what an unopened cable answers.
#include <gtest/gtest.h>

#include <fstream>

#include "sim/jtag/jtag_host.h"
#include "tests/support/test_paths.h"

namespace zkt::sim::jtag {
namespace {

u32 Open(JtagHost &host, u32 index = 0)
{
    char name[256] = {}, channel[16] = {};
    u32 location = 0, type = 0, handle = 0;
    EXPECT_EQ(host.DescribeHighSpeed(index, name, sizeof(name), &location, channel, 7, &type), 0u);
    EXPECT_EQ(host.OpenHighSpeed(name, location, channel, &handle), 0u);
    return handle;
}

TEST(JtagHostTest, FaultsCountTheirCallsAndLetTheSkippedPass)
{
    struct Case {
        u32 count, skip;
        std::vector<u32> statuses; // of five calls
    } cases[] = {
        {1, 0, {kFailed, 0, 0, 0, 0}},
        {2, 1, {0, kFailed, kFailed, 0, 0}},
        {0, 3, {0, 0, 0, kFailed, kFailed}},
    };
    for (const Case &c : cases) {
        JtagHost host;
        ASSERT_NE(host.AddCable(true, "", nullptr), nullptr);
        const u32 handle = Open(host);
        host.FailOrdinal(22, c.count, c.skip);
        std::vector<u32> statuses;
        for (int i = 0; i < 5; i++)
            statuses.push_back(host.ClearSequence(handle));
        EXPECT_EQ(statuses, c.statuses) << c.count << ":" << c.skip;
        EXPECT_EQ(host.CallsOf(22).size(), 5u);
    }
}

// The call log is what a program outside sees of the calls: each line as
// the call ends, with its status and the bytes it carried, failed or not.
TEST(JtagHostTest, TheCallLogHoldsEachCallAsItEnds)
{
    JtagHost host;
    std::string error;
    ASSERT_TRUE(host.Line({"jtag-cable", "high", "brenmoor"}, &error)) << error;
    const u32 handle = Open(host);
    // A path of this process's own: another build tree may run the same test at the same time.
    const std::string path = zkt::test::UniqueTempPath("jtag_call_log.txt");
    ASSERT_TRUE(host.Line({"jtag-setting", "call-log", path}, &error)) << error;
    const u8 tap[2] = {0x00, 0x02};
    host.WriteRegister(handle, 1, 10, tap, 2, 0);
    host.FailOrdinal(22, 1);
    host.ClearSequence(handle);
    host.ClockPulses(handle, 4);
    std::ifstream log(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"c a10 1 a 0 00 02", "16 a10 0 0 1", "1a a10 0 4 0"}));
    EXPECT_FALSE(host.Line({"jtag-setting", "call-log", testing::TempDir() + "no/such/folder/log"}, &error));
    EXPECT_NE(error.find("call log"), std::string::npos);
    std::remove(path.c_str());
}

TEST(JtagHostTest, ASequenceAnswersItsReadsInTheOrderAppended)
{
    JtagHost host;
    std::string error;
    ASSERT_NE(host.AddCable(true, "wendrak", &error), nullptr) << error;
    const u32 handle = Open(host);
    u8 id[1] = {0x25};
    ASSERT_EQ(host.ClearSequence(handle), 0u);
    ASSERT_EQ(host.AppendWrite(handle, 1, 6, id, 1, 2), 0u);
    ASSERT_EQ(host.AppendRead(handle, 0, 4, 2), 0u);
    ASSERT_EQ(host.AppendRead(handle, 0, 12, 2), 0u);
    u8 buffer[8] = {};
    u32 bytes = 0;
    ASSERT_EQ(host.RunSequence(handle, buffer, &bytes), 0u);
    // 4 bits, then 12 bits of the ID register, packed from bit 0 of byte 0:
    // the second read captures the ID afresh.
    EXPECT_EQ(bytes, 2u);
    const u32 first = kWendrakId & 0xF, second = kWendrakId & 0xFFF;
    EXPECT_EQ(buffer[0] | buffer[1] << 8, (int)(first | second << 4));
    // A run empties the sequence.
    ASSERT_EQ(host.RunSequence(handle, buffer, &bytes), 0u);
    EXPECT_EQ(bytes, 0u);
}

TEST(JtagHostTest, CablesAnswerOnlyTheirOwnHandles)
{
    JtagHost host;
    ASSERT_NE(host.AddCable(true, "brenmoor", nullptr), nullptr);
    ASSERT_NE(host.AddCable(false, "", nullptr), nullptr);
    u8 byte[1] = {0};
    EXPECT_EQ(host.WriteRegister(kFirstHandle, 1, 6, byte, 1, 2), kFailed); // not opened yet
    const u32 handle = Open(host);
    EXPECT_EQ(handle, kFirstHandle);
    EXPECT_EQ(host.WriteRegister(handle, 1, 6, byte, 1, 2), 0u);
    EXPECT_EQ(host.WriteRegister(handle, 1, 9, byte, 1, 2), kFailed); // fewer bytes than bits
    char name[256] = {};
    u32 location = 0, low = 0;
    ASSERT_EQ(host.DescribeLowSpeed(0, name, sizeof(name), &location), 0u);
    EXPECT_EQ(host.DescribeLowSpeed(1, name, sizeof(name), &location), kFailed);
    ASSERT_EQ(host.OpenLowSpeed(name, location, &low), 0u);
    EXPECT_EQ(host.OpenLowSpeed(name, location + 1, &low), kFailed);
    EXPECT_EQ(host.TurnOffAdaptiveClocking(low), kFailed);
    EXPECT_EQ(host.InitDevice(low, 480), 0u);
    EXPECT_EQ(host.ByHandle(low)->divisor, 480u);
}

} // namespace
} // namespace zkt::sim::jtag
