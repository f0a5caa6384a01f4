// The remote client's batches against a second peer, a small python3 server
// written from the protocol's texts rather than from the simulated one.
#include <string>

#include "python_process.h"
#include "sdal_fixture.h"

namespace zkt::test {
namespace {

class SdalPythonPeer : public SdalTest {
protected:
    void SetUp() override
    {
        if (!peer_.Start("sdra_peer.py", {}))
            GTEST_SKIP() << "python3 is not available";
        port_ = atoi(peer_.ReadLine().c_str());
        ASSERT_GT(port_, 0);
        sdal_->max_sbus_addr[0][0] = 5;
        sdal_connect(sdal_, "127.0.0.1", port_);
        ASSERT_GE(sdal_->socket, 0) << Log();
    }
    void TearDown() override
    {
        if (peer_.pid > 0) {
            sdal_close_connection(sdal_); // the peer stops when its client leaves
            EXPECT_EQ(peer_.Wait(), 0);
        }
    }

    PythonProcess peer_;
    int port_ = 0;
};

TEST_F(SdalPythonPeer, BatchesFlushesAndUnbufferedCommands)
{
    // The peer's buffer of 4000 allows 3000, more than the default 1000.
    EXPECT_EQ(sdal_->max_cmds_buffered, 1000);
    kelvra_sbus_wr(sdal_, 1, 5, 0xA);
    kelvra_sbus_wr(sdal_, 1, 6, 0xB);
    kelvra_sbus_wr(sdal_, 2, 7, 0x5);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 2, 7), 5u);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 1, 6), 0xBu);
    EXPECT_STREQ(kelvra_sdra_flush(sdal_), "");
    sdal_->max_cmds_buffered = 0;
    kelvra_sbus_wr(sdal_, 3, 1, 0x77);
    EXPECT_EQ(kelvra_sbus_rd(sdal_, 3, 1), 0x77u);
    const unsigned char regs[] = {5, 6};
    uint values[2] = {};
    sdal_->max_cmds_buffered = 100;
    kelvra_sbus_rd_array(sdal_, 1, 2, regs, values);
    EXPECT_EQ(values[0], 0xAu);
    EXPECT_EQ(values[1], 0xBu);
    EXPECT_EQ(sdal_->return_code, 0) << Log();
}

} // namespace
} // namespace zkt::test
