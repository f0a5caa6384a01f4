// The agent's TX command on a simulated 100-gigabit function over TCP: the
// transmit worker sends through the family's test table into a loopback
// plug, the data path writes the frames to a pcap file that tshark reads,
// and DEL stops and joins the worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "oskaland_tcp_support.h"

namespace {

using oskaland_tcp::OskalandEndToEnd;

// What tshark prints for the capture: one line of fields per frame.
std::string Fields(const std::string &pcap, const std::string &output)
{
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(quiet, 2);
        execl("/usr/bin/tshark", "tshark", "-r", pcap.c_str(), "-T", "fields", "-e", "frame.len", (char *)nullptr);
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0) << "tshark";
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    return text.str();
}

TEST_F(OskalandEndToEnd, TxWorkerFramesReachThePcapAndDelJoinsIt)
{
    const std::string pcap = scratch.file("sent.pcap");
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting cable loopback\n  setting pcap " +
          pcap + "\n");
    // Opened for transmit and receive.
    ASSERT_NE(client.Command("ADD 1 TXRX\r\n").find("Oskaland identified"), std::string::npos);
    client.Command("TX\r\n");
    // Round trips until frames are in the capture (a bound on their count,
    // not on time).
    const auto captured = [&] {
        std::error_code error;
        return std::filesystem::file_size(pcap, error) > 24 + 16 + 1512 && !error;
    };
    for (int i = 0; i < 5000 && !captured(); i++)
        client.Command("QT\r\n");
    ASSERT_TRUE(captured()) << agent->Output();
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);

    const std::string frames = Fields(pcap, scratch.file("frames.txt"));
    std::istringstream lines(frames);
    size_t count = 0;
    for (std::string line; std::getline(lines, line); count++)
        EXPECT_EQ(line, "1512") << "the worker's default packet size";
    EXPECT_GT(count, 0u);
    EXPECT_EQ(client.Command("sq\r\n"), "OK\r\n");
    EXPECT_EQ(agent->WaitForExit(), 0) << agent->Output();
}

} // namespace
