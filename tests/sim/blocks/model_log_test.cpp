// The models' logs keep the most recent entries: a program that runs for
// days on the simulated host must not grow with every command it sends.
#include <gtest/gtest.h>

#include <vector>

#include "sim/blocks/model_log.h"

namespace {

using zkt::sim::AppendToLog;
using zkt::sim::kModelLogEntries;

TEST(ModelLog, KeepsTheMostRecentEntries)
{
    std::vector<int> log;
    const int total = (int)(3 * kModelLogEntries) + 7;
    for (int i = 0; i < total; i++)
        AppendToLog(log, i);
    EXPECT_LE(log.size(), kModelLogEntries);
    EXPECT_GE(log.size(), kModelLogEntries / 2);
    EXPECT_EQ(log.back(), total - 1);
    // In order, with no entry lost among those kept.
    for (size_t k = 1; k < log.size(); k++)
        ASSERT_EQ(log[k], log[k - 1] + 1);
    // A short log keeps everything, from the first entry.
    std::vector<int> few;
    for (int i = 0; i < 100; i++)
        AppendToLog(few, i);
    EXPECT_EQ(few.size(), 100u);
    EXPECT_EQ(few.front(), 0);
}

} // namespace
