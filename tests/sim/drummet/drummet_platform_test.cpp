// The Drummet chipset personality on its own register file: the side-band
// window's protocol (busy, response error, reads and writes into both
// side-band ports' TESK spaces, the second PHY port's copy at +0x4000),
// registers answering 0xDEADBEEF, the PHY-port word, the EMP-reset
// request, the injected admin return codes, the settings, and the link and
// execution tracker of each block-layout port moving on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/brenmoor/brenmoor_firmware.h"
#include "sim/core/virtual_clock.h"
#include "sim/drummet/drummet_platform.h"

namespace {

using zkt::sim::DrummetPlatform;

class DrummetPlatformTest : public ::testing::Test {
protected:
    void Install(const std::vector<std::pair<std::string, std::string>> &settings = {})
    {
        std::string error;
        bool handled = false;
        ASSERT_TRUE(platform_.Configure("platform", "drummet", &error, &handled)) << error;
        for (const auto &setting : settings)
            ASSERT_TRUE(platform_.Configure(setting.first, setting.second, &error, &handled)) << error;
        platform_.Install(&registers_, &clock_, 1, 3, &firmware_, [this](const std::string &line) { log_.push_back(line); });
    }
    // One access as the module makes it: wait, command, data for a write,
    // wait; the command word after it and the data read for a read.
    u32 Access(u32 target, u32 reg, const u32 *write, u32 *read, u32 *busyReads = nullptr)
    {
        registers_.Write32(DrummetPlatform::kSideBandCommand, target << 28 | 1u << 16 | reg);
        if (write)
            registers_.Write32(DrummetPlatform::kSideBandData, *write);
        u32 command = 0, busy = 0;
        while ((command = registers_.Read32(DrummetPlatform::kSideBandCommand)) & DrummetPlatform::kBusy)
            busy++;
        if (busyReads)
            *busyReads = busy;
        if (read)
            *read = registers_.Read32(DrummetPlatform::kSideBandData);
        return command;
    }

    zkt::sim::RegisterFile registers_{0x400000};
    zkt::sim::VirtualClock clock_;
    zkt::sim::BrenmoorFirmware firmware_;
    DrummetPlatform platform_;
    std::vector<std::string> log_;
};

TEST_F(DrummetPlatformTest, WindowReadsAndWritesBothSideBandPorts)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    auto &space = platform_.space();
    space.Poke(1, 0x4100, 0xCAFEF00Du);
    u32 value = 0, busy = 0;
    u32 command = Access(1, 0x4100, nullptr, &value, &busy);
    EXPECT_EQ(value, 0xCAFEF00Du);
    EXPECT_EQ(busy, 1u);
    EXPECT_EQ(command & DrummetPlatform::kResponseError, 0u);
    const u32 word = 0x00C0FFEEu;
    command = Access(0, 0x0100, &word, nullptr);
    EXPECT_EQ(command & DrummetPlatform::kResponseError, 0u);
    EXPECT_EQ(space.Peek(0, 0x0100), word);
    EXPECT_EQ(space.Peek(1, 0x0100), 0u);
    EXPECT_EQ(platform_.accesses(), (std::vector<std::string>{"R 1 4100 cafef00d", "W 0 100 c0ffee"}));

    platform_.SetBusyReads(3);
    Access(1, 0x4100, nullptr, &value, &busy);
    EXPECT_EQ(busy, 3u);
}

TEST_F(DrummetPlatformTest, ResponseErrors)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    auto &space = platform_.space();
    space.FailReads(1, 0x0200, 0xC86A4012u);
    space.FailWrites(0, 0x0300, 0xC86A4012u);
    const u32 word = 5;
    struct Case {
        u32 target, reg;
        bool write, error;
    } const cases[] = {
        {2, 0x0100, false, true},  // no side-band port 2
        {7, 0x0100, true, true},
        {1, 0x0200, false, true},  // read fault
        {1, 0x0200, true, false},  // a write is not refused by the read fault
        {0, 0x0300, true, true},   // write fault
        {0, 0x0300, false, false}, // and the error does not stay
    };
    for (const Case &c : cases) {
        u32 value = 0;
        const u32 command = Access(c.target, c.reg, c.write ? &word : nullptr, c.write ? nullptr : &value);
        EXPECT_EQ((command & DrummetPlatform::kResponseError) != 0, c.error) << c.target << " " << c.reg;
    }
    EXPECT_EQ(space.Peek(0, 0x0300), 0u);
}

TEST_F(DrummetPlatformTest, NotReadyRegisters)
{
    ASSERT_NO_FATAL_FAILURE(Install({{"side-band-not-ready", "1:0x28:2"}}));
    platform_.space().Poke(1, 0x28, 0x1234);
    std::vector<u32> seen;
    for (int i = 0; i < 3; i++) {
        u32 value = 0;
        Access(1, 0x28, nullptr, &value);
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<u32>{0xDEADBEEFu, 0xDEADBEEFu, 0x1234u}));
    u32 other = 7;
    Access(0, 0x28, nullptr, &other);
    EXPECT_EQ(other, 0u) << "only the named register";
}

// The injected return codes are the firmware's, so they answer on a plain
// 40-gigabit function too; nothing of the chipset is installed there.
TEST_F(DrummetPlatformTest, AdminCodesWithoutThePlatform)
{
    std::string error;
    bool handled = false;
    ASSERT_TRUE(platform_.Configure("admin-return-code", "0xFF03:5", &error, &handled)) << error;
    platform_.Install(&registers_, &clock_, 1, 3, &firmware_, [this](const std::string &line) { log_.push_back(line); });
    EXPECT_FALSE(platform_.active());
    zkt::sim::QueueDescriptor desc{};
    zkt::sim::DescPut16(desc, 2, 0xFF03);
    std::vector<u8> buffer;
    firmware_.Answer(zkt::sim::BrenmoorFirmware::kPfQueue, desc, buffer);
    EXPECT_EQ(zkt::sim::DescGet16(desc, 6), 5u);
    EXPECT_EQ(registers_.Peek(DrummetPlatform::kPortWords + 4), 0u) << "no port word";
}

TEST_F(DrummetPlatformTest, PortWordEmpRequestAndAdminCodes)
{
    ASSERT_NO_FATAL_FAILURE(Install({{"admin-return-code", "0x0622:5"}}));
    EXPECT_EQ(registers_.Peek(DrummetPlatform::kPortWords + 4), 3u) << "the port, in the pf's word";
    registers_.Write32(DrummetPlatform::kEmpResetRequest, 0);
    registers_.Write32(DrummetPlatform::kEmpResetRequest, 1);
    EXPECT_EQ(platform_.emp_requests(), 1u);
    EXPECT_EQ(log_, std::vector<std::string>{"emp-reset-request"});
    for (int i = 0; i < 2; i++) {
        zkt::sim::QueueDescriptor desc{};
        zkt::sim::DescPut16(desc, 2, 0x0622);
        std::vector<u8> buffer;
        firmware_.Answer(zkt::sim::BrenmoorFirmware::kPfQueue, desc, buffer);
        EXPECT_EQ(zkt::sim::DescGet16(desc, 6), 5u) << "every time";
    }
}

TEST_F(DrummetPlatformTest, Settings)
{
    struct Case {
        const char *key, *value;
        bool accepted;
    } const cases[] = {
        {"platform", "none", true},          {"platform", "other", false},
        {"phy-port-word", "6", true},        {"phy-port-word", "0x100000000", false},
        {"side-band-not-ready", "0:0x4200:3", true}, {"side-band-not-ready", "2:0x4200:3", false},
        {"side-band-not-ready", "1:0x4200", false},  {"side-band-not-ready", "1:0x10000:1", false},
        {"admin-return-code", "0x622:1", true},      {"admin-return-code", "0x622", false},
        {"admin-return-code", "0x622:1:2", false},   {"side-band-trace", "/tmp/x", true},
    };
    for (const Case &c : cases) {
        std::string error;
        bool handled = false;
        EXPECT_EQ(platform_.Configure(c.key, c.value, &error, &handled), c.accepted) << c.key << " " << c.value;
        EXPECT_TRUE(handled);
        EXPECT_EQ(error.empty(), c.accepted) << c.key;
    }
    bool handled = true;
    std::string error;
    EXPECT_FALSE(platform_.Configure("port", "1", &error, &handled));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(platform_.Configure("phy-port-word", "6", &error, &handled));
    EXPECT_TRUE(platform_.Configure("platform", "drummet", &error, &handled));
    platform_.Install(&registers_, &clock_, 0, 2, &firmware_, {});
    EXPECT_EQ(registers_.Peek(DrummetPlatform::kPortWords), 6u);
}

TEST_F(DrummetPlatformTest, InactiveInstallsNothing)
{
    platform_.Install(&registers_, &clock_, 0, 2, &firmware_, {});
    registers_.Write32(DrummetPlatform::kSideBandCommand, 1u << 28 | 0x4200);
    EXPECT_EQ(registers_.Read32(DrummetPlatform::kSideBandCommand), 1u << 28 | 0x4200);
    EXPECT_TRUE(platform_.accesses().empty());
}

// The second PHY port of side-band port 1 (+0x4000): a restart through the
// window walks its link and fills its tracker ring; the first keeps its own.
TEST_F(DrummetPlatformTest, LinkAndTrackerOfTheSecondCopy)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    auto &space = platform_.space();
    auto &link = platform_.link(1);
    ASSERT_TRUE(link.Up(1));
    const u32 enable = space.Peek(1, 0x9054) | 2, restart = space.Peek(1, 0x820C) | 1u << 31;
    Access(1, 0x9054, &enable, nullptr);
    Access(1, 0x820C, &restart, nullptr);
    EXPECT_FALSE(link.Up(1));
    EXPECT_TRUE(link.Up(0));
    EXPECT_TRUE(platform_.link(0).Up(1));
    clock_.Advance(link.step_ns * (link.steps + 2));
    EXPECT_TRUE(link.Up(1));
    const u32 pointer = space.Peek(1, 0x8EBC) >> 24 & 0x1F;
    EXPECT_GE(pointer, link.steps);
    EXPECT_EQ(space.Peek(1, 0x8EBC) & 0xF, 0u) << "lane init first";
    EXPECT_EQ(space.Peek(1, 0x4EBC) >> 24 & 0x1F, 0u) << "the first copy recorded nothing";
}

// The MAC's link status (PF 1's word) follows the PHY port of the port word.
TEST_F(DrummetPlatformTest, MacLinkFollowsThePhyPort)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const u32 reg = DrummetPlatform::kMacLinkStatus + 4;
    EXPECT_NE(registers_.Read32(reg) & DrummetPlatform::kMacLinkUp, 0u);
    platform_.link(1).LinkDown(1);  // PHY port 3
    EXPECT_EQ(registers_.Read32(reg) & DrummetPlatform::kMacLinkUp, 0u);
    registers_.Poke(DrummetPlatform::kPortWords + 4, 2);
    EXPECT_NE(registers_.Read32(reg) & DrummetPlatform::kMacLinkUp, 0u);
}

} // namespace
