// The wrong-queue fault the gigabit, switch host interface and 40-gigabit
// models share: which frames land on the armed queue, counted from the
// moment each setting is made, and the values refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/blocks/misroute_fault.h"

namespace misroute_fault_test {

using zkt::sim::MisrouteFault;

// The queues frames 1..count land on, each classified to queue 7, with the
// settings `early` made before the first and `later` after `before` frames.
std::vector<u32> Queues(const std::vector<std::string> &early, const std::vector<std::string> &later, int before,
                        int count)
{
    MisrouteFault fault;
    std::vector<u32> queues;
    std::string error;
    for (const std::string &value : early)
        EXPECT_TRUE(fault.Configure(value, 16, &error)) << value << ": " << error;
    for (int n = 1; n <= count; n++) {
        if (n == before + 1) {
            for (const std::string &value : later)
                EXPECT_TRUE(fault.Configure(value, 16, &error)) << value << ": " << error;
        }
        queues.push_back(fault.Steer(7));
    }
    return queues;
}

TEST(MisrouteFault, ArmedFramesLandOnTheirQueueCountedFromTheSetting)
{
    struct Case {
        const char *name;
        std::vector<std::string> early, later;
        int before;
        std::vector<u32> queues;
    };
    const Case cases[] = {
        {"none armed", {}, {}, 0, {7, 7, 7, 7}},
        {"the second frame", {"2:3"}, {}, 0, {7, 3, 7, 7}},
        {"two frames, each once", {"1:0", "3:15"}, {}, 0, {0, 7, 15, 7}},
        // Armed after two frames: its first frame is the third.
        {"counted from the setting", {}, {"1:5"}, 2, {7, 7, 5, 7}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Queues(c.early, c.later, c.before, 4), c.queues) << c.name;
}

TEST(MisrouteFault, RefusesValuesOutsideTheFrameAndQueueRanges)
{
    for (const char *value : {"0:1", "1", "1:16", ":3", "x:1", "1:-1", "2:3:4"}) {
        MisrouteFault fault;
        std::string error;
        EXPECT_FALSE(fault.Configure(value, 16, &error)) << value;
        EXPECT_EQ(error, "misroute-frame takes N:QUEUE (N from 1, QUEUE below 16)") << value;
        EXPECT_EQ(fault.Steer(7), 7u) << value << ": nothing armed";
    }
}

} // namespace misroute_fault_test
