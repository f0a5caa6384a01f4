// The agent's TX command on a simulated 100-gigabit function over TCP: the
// transmit worker sends through the family's test table into a loopback
// plug, the data path writes the frames to a pcap file that tshark reads,
// and DEL stops and joins the worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

// TX-MBPS from what the TX command sends: a counted run of the transmit
// worker into the loopback plug; the status bar's transmitted frames and
// rate, and the link statistics' transmitted counters, against the frames
// in the capture. The port's transmit counters count what it sends (a
// simulated port that counted its sends as received would show the plug's
// receive drops as transmits missing).
TEST_F(OskalandEndToEnd, TxMbpsFollowsTheFramesTheWorkerSent)
{
    constexpr u32 kFrames = 2000, kWire = 1512 + 4; // the worker's size with the check sequence
    const std::string pcap = scratch.file("sent.pcap");
    Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
          "  model ozuk\n  setting cable loopback\n  setting pcap " +
          pcap + "\n");
    ASSERT_NE(client.Command("ADD 1 TXRX\r\n").find("Oskaland identified"), std::string::npos);
    const auto bar = [&](const char *name) {
        return Members(client.Command("SNIVA LINK GET-STATUS-BAR\r\n"), scratch.file(name));
    };
    std::vector<std::string> before = bar("before.json");
    ASSERT_EQ(before.size(), 14u);
    EXPECT_EQ(before[8], "GOOD-TRANSMITS=0");
    EXPECT_EQ(before[12], "TX-MBPS=0");

    ASSERT_EQ(client.Command("T1 COUNT:" + std::to_string(kFrames) + "\r\n"), "OK\r\n");
    client.Command("TX\r\n");
    // QT's first number is the transmitted count, in hexadecimal: round
    // trips until it shows all frames (a bound on their count, not on time).
    char done[32];
    std::snprintf(done, sizeof(done), "%016XX", kFrames);
    std::string counters;
    for (int i = 0; i < 5000 && counters.find(done) != 0; i++)
        counters = client.Command("QT\r\n");
    ASSERT_EQ(counters.find(done), 0u) << counters;

    const std::vector<std::string> sent = bar("sent.json");
    ASSERT_EQ(sent.size(), 14u);
    EXPECT_EQ(sent[8], "GOOD-TRANSMITS=" + std::to_string(kFrames));
    const unsigned long rate = std::stoul(sent[12].substr(sent[12].find('=') + 1));
    EXPECT_GT(rate, 0u) << sent[12];
    EXPECT_LT(rate, 100000u * 1000000 / (1u << 20)) << "within the link's 100 Gb/s";
    // Nothing sent since: no rate.
    EXPECT_EQ(bar("idle.json")[12], "TX-MBPS=0");

    const std::vector<std::string> stats =
        Members(client.Command("SNIVA LINK GET-STATS\r\n"), scratch.file("stats.json"));
    ASSERT_EQ(stats.size(), 38u);
    EXPECT_EQ(stats[6], "GOOD-OCTETS-TRANSMITTED=" + std::to_string(kFrames * kWire));
    EXPECT_EQ(stats[9], "BROADCAST-PACKETS-TRANSMITTED=" + std::to_string(kFrames));
    EXPECT_EQ(stats[35], "PACKETS-TRANSMITTED-1522=" + std::to_string(kFrames));
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);

    const std::string frames = Fields(pcap, scratch.file("frames.txt"));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), kFrames);
}

} // namespace
