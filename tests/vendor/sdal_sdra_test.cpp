// The remote (SDRA) client against the loopback stand-in: batching with '@'
// and ';', flushes, replies and their parsing, one retry after a dropped
// connection, capabilities from the help text, discovery through the peer,
// and bad replies.
#include "sdal_fixture.h"
#include "sim/serdes/sdra_peer.h"

namespace zkt::test {
namespace {

class SdalSdra : public SdalTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer_.Start());
        sdal_->sdra = 1;
        sdal_->max_sbus_addr[0][0] = 5;
    }
    // Connects over the built-in SDRA functions.
    void Connect()
    {
        sdal_connect(sdal_, "127.0.0.1", peer_.port());
        ASSERT_GE(sdal_->socket, 0) << Log();
        ASSERT_EQ(sdal_->return_code, 0) << Log();
        lines_before_ = peer_.Lines().size();
    }
    std::vector<std::string> NewLines() const
    {
        const std::vector<std::string> all = peer_.Lines();
        return std::vector<std::string>(all.begin() + (long)lines_before_, all.end());
    }

    zkt::sim::SdraPeer peer_{&chip_};
    size_t lines_before_ = 0;
};

TEST_F(SdalSdra, WritesWithoutReplyJoinTheReadInOneLine)
{
    Connect();
    chip_.Poke(2, 7, 0x1234);
    kelvra_sbus_wr(sdal_, 1, 5, 0xA);
    kelvra_sbus_wr(sdal_, 1, 6, 0xB);
    kelvra_sbus_wr(sdal_, 3, 6, 0xC);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 0x1234u);
    EXPECT_EQ(NewLines(), (std::vector<std::string>{
                              "@sbus 0001 05 01 0x0000000a;@sbus 0001 06 01 0x0000000b;@sbus 0003 06 01 0x0000000c;"
                              "sbus 0002 07 02 0x00000000"}));
    EXPECT_EQ(chip_.Peek(3, 6), 0xCu);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalSdra, EmptyFlushSendsNothingAndAFullOneSendsVersion)
{
    Connect();
    EXPECT_STREQ(kelvra_sdra_flush(sdal_), "");
    EXPECT_TRUE(NewLines().empty());
    kelvra_sbus_wr(sdal_, 1, 5, 1);
    kelvra_sdra_flush(sdal_);
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"@sbus 0001 05 01 0x00000001;version"}));
    EXPECT_STREQ(sdal_->data_char, "SDRA stand-in server 2.7.2");
}

TEST_F(SdalSdra, NoBufferingSendsEachCommandAlone)
{
    Connect();
    sdal_->max_cmds_buffered = 0;
    kelvra_sbus_wr(sdal_, 1, 5, 1);
    kelvra_sbus_wr(sdal_, 1, 6, 2);
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"@sbus 0001 05 01 0x00000001", "@sbus 0001 06 01 0x00000002"}));
}

TEST_F(SdalSdra, ReadArrayNeedsOneRoundTrip)
{
    Connect();
    for (unsigned char reg = 0; reg < 3; reg++)
        chip_.Poke(4, reg, 0x10u + reg);
    const unsigned char regs[] = {0, 1, 2};
    uint values[3] = {};
    kelvra_sbus_rd_array(sdal_, 4, 3, regs, values);
    EXPECT_EQ(NewLines().size(), 1u);
    EXPECT_EQ(values[0], 0x10u);
    EXPECT_EQ(values[1], 0x11u);
    EXPECT_EQ(values[2], 0x12u);
}

TEST_F(SdalSdra, RepliesAreParsedOrReportedAsFailures)
{
    Connect();
    struct Case {
        const char *reply;
        uint value;
        bool fails;
    };
    const Case cases[] = {
        {"0101", 5, false},
        {"hello", 0, true},                                   // no digits
        {"111111111111111111111111111111111", 0, true},       // 33 binary digits
        {"ERROR: bad address", 0, true},
        {"WARNING: slow \x01\x01\x01:110", 6, true},         // value after the marker
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        sdal_->return_code = 0;
        peer_.ReplyNextWith(c.reply);
        EXPECT_EQ(kelvra_sbus(sdal_, 2, 7, 2, 0, 1), c.value);
        EXPECT_EQ(sdal_->return_code < 0, c.fails) << Log();
    }
    // A batch whose reply lacks the ';' of its commands.
    sdal_->return_code = 0;
    kelvra_sbus_wr(sdal_, 1, 5, 1);
    peer_.ReplyNextWith("0101");
    kelvra_sbus(sdal_, 2, 7, 2, 0, 1);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_NE(Log().find("Received unexpected returned data for a buffered command"), std::string::npos);
}

TEST_F(SdalSdra, LineBreakBytesBecomeNewlines)
{
    Connect();
    peer_.ReplyNextWith("\x01\x01one\x02two");
    EXPECT_STREQ(kelvra_sdra_send_command(sdal_, "help"), "\x01\x01one\ntwo");
}

TEST_F(SdalSdra, OneDroppedConnectionIsRetriedTwoAreNot)
{
    Connect();
    chip_.Poke(2, 7, 9);
    peer_.DropNext(1);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 9u);
    EXPECT_EQ(peer_.Connections(), 2);
    EXPECT_EQ(sdal_->return_code, 0) << Log();

    peer_.DropNext(2);
    EXPECT_STREQ(kelvra_sdra_send_command(sdal_, "version"), "\n");
    EXPECT_LT(sdal_->socket, 0);
    // The next command reconnects.
    EXPECT_STREQ(kelvra_sdra_send_command(sdal_, "version"), "SDRA stand-in server 2.7.2");
}

TEST_F(SdalSdra, HelpTextSetsCapabilities)
{
    struct Case {
        const char *version, *help;
        uint capabilities;
        int max_buffered;
    };
    const Case cases[] = {
        {"server 1", "sbus status", 0x00, 24000},
        {"server 1", "sbus scpu_int sbus_reset status diag", 0x0E, 24000},
        {"Verilog sim", "sbus", 0x10, 24000},
        {"SDAL SDRA server 1.0", "sbus", 0x00, 0},
        {"SDAL SDRA server 1.0", "sbus batching supported", 0x00, 24000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.help);
        peer_.SetVersion(c.version);
        peer_.SetHelp(c.help);
        Sdal_t *sdal = sdal_construct();
        sdal->max_cmds_buffered = 30000;
        sdal_connect(sdal, "127.0.0.1", peer_.port());
        EXPECT_EQ(sdal->capabilities, c.capabilities);
        EXPECT_EQ(sdal->max_cmds_buffered, c.max_buffered);
        EXPECT_EQ(sdal->prior_connection, 1u);
        sdal_destruct(sdal);
    }
}

TEST_F(SdalSdra, DiscoveryCountsChipsFromStatus)
{
    Set("chips", "2");
    Set("idcode", "0x995957F");
    sdal_->chips = 0;
    Connect();
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->chips, 2u);
    EXPECT_EQ(sdal_->max_sbus_addr[0][0], 5);
    EXPECT_EQ(sdal_->max_sbus_addr[1][0], 5);
    EXPECT_EQ(sdal_->jtag_idcode[1], 0x995957Fu);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

TEST_F(SdalSdra, StatusWithoutAChipRangeAssumesOneChip)
{
    // A status text that names no chip range would leave discovery with no
    // chip at all and nothing to report; one chip is assumed, with a warning,
    // as on the roads that cannot count chips.
    Set("idcode", "0x995957F");
    sdal_->chips = 0;
    Connect();
    peer_.ReplyNextWith("0");                        // "chip"
    peer_.ReplyNextWith("Version: a bare server;"); // "status"
    sdal_get_ip_info(sdal_, 0);
    EXPECT_EQ(sdal_->chips, 1u);
    EXPECT_EQ(sdal_->max_sbus_addr[0][0], 5);
    EXPECT_NE(Log().find("The status command reported no chips. Assuming there is 1 device."), std::string::npos);
}

TEST_F(SdalSdra, RefusedConnectionFailsEveryOperation)
{
    const int port = peer_.port();
    sdal_->disable_reconnect = 0;
    sdal_connect(sdal_, "127.0.0.1", 1); // nothing listens on port 1
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_LT(sdal_->socket, 0);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 0xFFFFFFFFu);
    EXPECT_NE(Log().find("is now returning"), std::string::npos);
    (void)port;
}

// A connection attempt the server resets while it is set up is an error the
// client retries every 10 ms, up to SDAL_MAX_CONNECT_ATTEMPTS: the bound's last
// attempt still connects, and one more failure gives up with its report
// instead of hanging the caller on a server that never lets it through.
TEST_F(SdalSdra, ResetConnectionsAreRetriedUpToTheBound)
{
    struct HookGuard {
        explicit HookGuard(zkt::sim::SdraPeer *peer) { sdal_set_connect_hook(zkt::sim::SdraPeer::Connect, peer); }
        ~HookGuard() { sdal_set_connect_hook(nullptr, nullptr); }
    } hook(&peer_);
    const std::string server = "127.0.0.1:" + std::to_string(peer_.port());

    // As a setting pair: the server takes connection faults only.
    std::string error;
    ASSERT_TRUE(peer_.Configure("fault-connection", std::to_string(SDAL_MAX_CONNECT_ATTEMPTS - 1), &error)) << error;
    EXPECT_FALSE(peer_.Configure("fault-read", "0:0", &error));
    EXPECT_EQ(error, "the remote-access server takes fault-connection only, not fault-read");
    const u64 before = clock_.Peek();
    sdal_connect(sdal_, "127.0.0.1", peer_.port());
    EXPECT_GE(sdal_->socket, 0) << Log();
    EXPECT_EQ(sdal_->return_code, 0) << Log();
    EXPECT_EQ(peer_.RefusedConnections(), SDAL_MAX_CONNECT_ATTEMPTS - 1);
    EXPECT_EQ(peer_.Connections(), 1);
    // Each failed attempt waited its 10 ms on the virtual clock.
    EXPECT_GE(clock_.Peek() - before, (u64)(SDAL_MAX_CONNECT_ATTEMPTS - 1) * 10000000ull);
    // With debug clear the first failures are quiet, the later ones logged.
    EXPECT_EQ(Log().find("Connection attempt 1 failed"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Connection attempt " + std::to_string(SDAL_MAX_CONNECT_ATTEMPTS - 1) +
                         " failed when connecting to the SDRA Server at " + server + " (Connection reset by peer)\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("Gave up"), std::string::npos) << Log();

    sdal_close_connection(sdal_);
    peer_.injected_faults().RefuseConnections(SDAL_MAX_CONNECT_ATTEMPTS);
    sdal_connect(sdal_, "127.0.0.1", peer_.port());
    EXPECT_LT(sdal_->socket, 0);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_EQ(peer_.Connections(), 1);
    EXPECT_NE(Log().find("Gave up connecting to the SDRA Server at " + server + " after " +
                         std::to_string(SDAL_MAX_CONNECT_ATTEMPTS) + " attempts.\n"),
              std::string::npos)
        << Log();
    // The faults are spent: the next command connects again.
    EXPECT_STREQ(kelvra_sdra_send_command(sdal_, "version"), "SDRA stand-in server 2.7.2");
    EXPECT_EQ(peer_.Connections(), 2);
}

TEST_F(SdalSdra, I2cReadStoresAtMostTheRequestedBytes)
{
    Connect();
    unsigned char buffer[8];
    memset(buffer, 0xEE, sizeof buffer);
    peer_.ReplyNextWith("01 02 03 04 05 06");
    EXPECT_EQ(kelvra_sdra_i2c_read_fn(sdal_, 0x40, 2, buffer), 2);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 0xEE);
    EXPECT_EQ(sdal_->return_code, 0);
    peer_.ReplyNextWith("01 02");
    EXPECT_EQ(kelvra_sdra_i2c_read_fn(sdal_, 0x40, 4, buffer), 2);
    EXPECT_LT(sdal_->return_code, 0);
    unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(kelvra_sdra_i2c_write_fn(sdal_, 0x40, 3, bytes), 3);
    EXPECT_EQ(NewLines().back(), "i2c w 40 01 02 03");
}

TEST_F(SdalSdra, MdioCommands)
{
    Connect();
    kelvra_sdra_mdio_fn(sdal_, 0, 1, 8, 0x8010, 0);
    kelvra_sdra_mdio_fn(sdal_, 1, 1, 8, 0, 0x103);
    EXPECT_EQ(kelvra_sdra_mdio_fn(sdal_, 2, 1, 8, 0, 0), 0x1234u);
    EXPECT_EQ(NewLines(), (std::vector<std::string>{"@mdio a 1 8 0x8010;@mdio w 1 8 0x103;mdio r 1 8"}));
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// A peer whose reply never ends its line: the client refuses it at its cap
// rather than growing without bound.
TEST_F(SdalSdra, EndlessReplyLineIsRefused)
{
    Connect();
    peer_.ReplyNextWith(std::string(SDAL_MAX_REPLY_SIZE + 100, '1'));
    kelvra_sbus(sdal_, 2, 7, 2, 0, 1);
    EXPECT_LT(sdal_->return_code, 0);
    EXPECT_LE(sdal_->data_char_size, SDAL_MAX_REPLY_SIZE);
}

} // namespace
} // namespace zkt::test
