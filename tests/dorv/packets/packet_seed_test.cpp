// The seed of the random sizes and contents of test packets: taken once per
// process from the access layer's clock, the clock every delay of a test
// runs on. On the simulated host that clock is virtual, so a process that
// does the same draws the same packets (and a run comes to the same verdict
// each time), while one seeded at another moment draws others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "dorv_packet.h"
#include "dorv_test_support.h"
#include "sim/core/simulation.h"
#include "zel_os.h"

namespace {

// In a fresh process (the seeding happens once a process) on the simulated
// host, whose clock is virtual: seed after `delay_ms` of virtual time and
// write the first draws to `name` in the folder the first process chose.
void SeedAndRecord(u32 delay_ms, const char *name)
{
    zkt::sim::InstallPlaceholderHost();
    if (delay_ms)
        ZelDelayMilliseconds(delay_ms);
    _DorvSeedRandomGeneratorOnce();
    std::ofstream out(std::string(std::getenv("ZKT_SEED_TEST_DIR")) + "/" + name);
    for (int i = 0; i < 4; i++)
        out << std::rand() << ' ';
    out.close();
    std::exit(0);
}

std::string Read(const std::string &path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(PacketSeedTest, SeedFollowsTheVirtualClock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // each child a new process
    zkt::test::ScratchDir scratch;
    // The children run this test anew: they keep the first process's folder.
    setenv("ZKT_SEED_TEST_DIR", scratch.path().c_str(), 0);
    const std::string dir = std::getenv("ZKT_SEED_TEST_DIR");
    EXPECT_EXIT(SeedAndRecord(0, "first"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SeedAndRecord(0, "again"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SeedAndRecord(3600000, "later"), ::testing::ExitedWithCode(0), "");
    unsetenv("ZKT_SEED_TEST_DIR");
    const std::string first = Read(dir + "/first");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(Read(dir + "/again"), first) << "the same virtual moment, the same draws";
    EXPECT_NE(Read(dir + "/later"), first) << "an hour of virtual time later, others";
}

} // namespace
