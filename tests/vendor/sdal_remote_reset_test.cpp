// Remote-adapter paths of SBus access and chip set-up: the second read after
// a WARNING reply, hard resets through the server, the reset select, and the
// adapter modes tried when the controller test fails.
#include <algorithm>

#include "sdal_fixture.h"
#include "sim/serdes/sdra_peer.h"

namespace zkt::test {
namespace {

// Puts a simulated server between the library and the chip and judges the library by the command
// lines that reach this server. SetUp only starts the server; each test calls Connect itself,
// because the help text that announces the server's features differs from test to test.
class SdalRemote : public SdalTest {
protected:
    void SetUp() override { ASSERT_TRUE(peer_.Start()); }
    void Connect(const char *help)
    {
        // The help text must be in place before the connection, since the library takes its
        // capability bits from it: a text with sbus_reset sets bit 0x08.
        peer_.SetHelp(help);
        sdal_register_logging_fn(sdal_, sdal_built_in_logging_fn, nullptr, nullptr);
        sdal_connect(sdal_, "127.0.0.1", peer_.port());
        ASSERT_GE(sdal_->socket, 0) << Log();
        sdal_->max_sbus_addr[0][0] = 5;
        // Whatever the library sent while connecting lies before this index and is left out of
        // Commands().
        first_line_ = peer_.Lines().size();
    }
    // Every command sent since Connect, batches split at ';'.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        const std::vector<std::string> lines = peer_.Lines();
        for (size_t i = first_line_; i < lines.size(); i++) {
            size_t start = 0;
            // Runs once more after the last separator, so "a;b" yields "a" and "b", and a line
            // without one is kept whole.
            for (;;) {
                const size_t semi = lines[i].find(';', start);
                out.push_back(lines[i].substr(start, semi == std::string::npos ? std::string::npos : semi - start));
                if (semi == std::string::npos)
                    break;
                start = semi + 1;
            }
        }
        return out;
    }
    bool Sent(const std::string &command) const
    {
        // The whole command must match: "sbus_mode jtag" does not count as "sbus_mode".
        const std::vector<std::string> all = Commands();
        return std::find(all.begin(), all.end(), command) != all.end();
    }

    zkt::sim::SdraPeer peer_{&chip_};
    size_t first_line_ = 0;
};

TEST_F(SdalRemote, WarningReplyIsReadASecondTime)
{
    Connect("sbus status");
    chip_.Poke(2, 7, 0x21);
    // One reply is replaced by the warning; the repeated read then gets the chip's real value.
    peer_.ReplyNextWith("WARNING: busy");
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 0x21u);
    EXPECT_EQ(sdal_->warnings, 1);
    EXPECT_NE(Log().find("Attempting a second sbus read"), std::string::npos);
    EXPECT_EQ(sdal_->return_code, 0); // the second read answered
}

TEST_F(SdalRemote, HardResetUsesTheServersResetWhenAnnounced)
{
    Connect("sbus sbus_reset status");
    ASSERT_EQ(sdal_->capabilities & 0x08, 0x08u);
    kelvra_sbus_reset(sdal_, 0x05, 1);
    EXPECT_TRUE(Sent("sbus_reset 0xff"));
}

TEST_F(SdalRemote, HardResetOtherwiseTogglesTheResetBitInJtagMode)
{
    Connect("sbus status");
    const int before = sdal_->return_code;
    kelvra_sbus_reset(sdal_, 0x05, 1);
    // Checks that each command was sent, not the order in which they went out.
    for (const char *command : {"sbus_mode", "sbus_mode jtag", "set_sbus 46 1", "set_sbus 46 0", "sbus_mode sbus"})
        EXPECT_TRUE(Sent(command)) << command;
    EXPECT_EQ(sdal_->return_code, before);
    EXPECT_EQ(sdal_->communication_method, 0u);
}

TEST_F(SdalRemote, ResetSelectBitsFollowTheTapGeneration)
{
    Connect("sbus status");
    for (auto [gen, select, companion] : {std::tuple{1u, "set_sbus 47 1", "set_sbus 46 0"},
                                          std::tuple{3u, "set_sbus 49 1", "set_sbus 47 0"},
                                          std::tuple{2u, "set_sbus 48 1", "set_sbus 46 0"}}) {
        sdal_->tap_gen = gen;
        // Moved forward in each round, because generations 1 and 2 share the companion command
        // "set_sbus 46 0" and the earlier one would satisfy the later check.
        first_line_ = peer_.Lines().size();
        sdal_set_sbus_tap_reset_sel(sdal_, 0, 1);
        EXPECT_TRUE(Sent(select)) << gen;
        EXPECT_TRUE(Sent(companion)) << gen;
    }
}

TEST_F(SdalRemote, FailingControllerTriesEveryAdapterModeThenReports)
{
    // Address 0xFE is the SBus controller, so its read/write test fails in each mode the library
    // tries.
    Set("fail-address", "0xFE");
    Connect("sbus status");
    sdal_get_ip_info(sdal_, 0);
    for (const char *command : {"sbus_mode jtag", "sbus_mode slow", "sbus_mode mdio", "set_sbus 48 1", "set_sbus 48 0"})
        EXPECT_TRUE(Sent(command)) << command;
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_NE(Log().find("SBus read/write test failed"), std::string::npos);
}

} // namespace
} // namespace zkt::test
