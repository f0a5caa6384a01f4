// The remote client's batches against a second peer, a small python3 server
// written from the protocol's texts rather than from the simulated one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sdal_fixture.h"
#include "tests/support/test_paths.h"

extern char **environ;

namespace zkt::test {
namespace {

class SdalPythonPeer : public SdalTest {
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/vendor/sdra_peer.py";
        char *argv[] = {const_cast<char *>("python3"), const_cast<char *>(script.c_str()), nullptr};
        const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            close(ends[0]);
            GTEST_SKIP() << "python3 is not available";
        }
        std::string first;
        char c;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            first += c;
        close(ends[0]);
        port_ = atoi(first.c_str());
        ASSERT_GT(port_, 0);
        sdal_->max_sbus_addr[0][0] = 5;
        sdal_connect(sdal_, "127.0.0.1", port_);
        ASSERT_GE(sdal_->socket, 0) << Log();
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            sdal_close_connection(sdal_); // the peer stops when its client leaves
            int status = 0;
            waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    pid_t pid_ = -1;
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
