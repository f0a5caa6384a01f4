// The retimer behind the second 40-gigabit port over TCP: RCI2C reads its
// identity, WCEEP applies a script of register writes (read back with
// RCI2C, the reload last), and sigrok-cli decodes the frames of a WCI2C on
// the simulated I2C port's VCD trace.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "brenmoor_tcp_support.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

class BrenmoorRetimerEndToEnd : public BrenmoorFamilyEndToEnd {
protected:
    // The retimers answer device 0; I2C port 0's lines go to a trace.
    void LaunchWithTrace()
    {
        trace_ = scratch_.file("i2c.vcd");
        working_directory_ = scratch_.path().string();
        ASSERT_NO_FATAL_FAILURE(
            Launch("  setting i2c-retimer-address 0\n  setting i2c-port-trace " + trace_ + "\n"));
        ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
        // I2C port 0 serves this function's Ethernet port.
        const std::string port = Body(Command("RMAC 0x1C0484"));
        const u32 number = (u32)std::stoul(port, nullptr, 16) & 3;
        char select[64];
        snprintf(select, sizeof select, "WMAC 0x881C0 0x%x", 2u << number);
        ASSERT_EQ(Command(select), "OK\r\n");
        for (const char *other : {"WMAC 0x881C4 0", "WMAC 0x881C8 0", "WMAC 0x881CC 0"})
            ASSERT_EQ(Command(other), "OK\r\n");
    }
    // The read value of an RCI2C answer.
    u32 Read(const std::string &command)
    {
        const std::string body = Body(Command(command));
        return (u32)std::stoul(body, nullptr, 16);
    }
    std::string trace_;
};

// sigrok-cli's I2C decoding of a VCD file: the bytes in order.
std::string Decoded(const std::string &trace, const std::string &output)
{
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        // Idle stretches longer than 100 us are cut short: the trace spans
        // seconds of the host's time between transfers.
        execl("/usr/bin/sigrok-cli", "sigrok-cli", "-I", "vcd:compress=100000", "-i", trace.c_str(), "-P",
              "i2c:scl=scl:sda=sda:address_format=unshifted", "-A",
              "i2c=address-write:data-write:address-read:data-read", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(output);
    std::string line, values;
    while (std::getline(in, line)) {
        const size_t colon = line.rfind(": ");
        if (colon != std::string::npos && colon != line.find(": "))
            values += line.substr(colon + 2) + " ";
    }
    return values;
}

TEST_F(BrenmoorRetimerEndToEnd, IdentityScriptAndTheDecodedFrames)
{
    ASSERT_NO_FATAL_FAILURE(LaunchWithTrace());
    EXPECT_EQ(Read("RCI2C 0 0"), 0x03E5u);

    // The agent reads its lines in upper case: the script's name is, and so
    // are its words (a "WRITE" line is not a write).
    std::ofstream(scratch_.file("RETIMER.TXT"))
        << "write 0x0210 0x1234\nnot a write\nWRITE 0x30 0x1\nwrite 0x0011 0x0001\n";
    EXPECT_EQ(Command("WCEEP 0 RETIMER.TXT"), "OK\r\n");
    EXPECT_EQ(Read("RCI2C 0 0x0210"), 0x1234u);
    EXPECT_EQ(Read("RCI2C 0 0x0011"), 0x0001u);
    EXPECT_EQ(Read("RCI2C 0 0x000D"), 0xDEADu);
    // A script file that cannot be read changes nothing.
    EXPECT_NE(Command("WCEEP 0 MISSING.TXT").find("rror"), std::string::npos);
    EXPECT_EQ(Read("RCI2C 0 0x0030"), 0u);

    // A write of 0x1234 at 0x0102 to device 0xA0 (no retimer answers it,
    // the reply byte reads high).
    const std::string before = Decoded(trace_, scratch_.file("before.txt"));
    ASSERT_EQ(Command("WCI2C 0xA0 0x0102 0x1234"), "OK\r\n");
    const std::string after = Decoded(trace_, scratch_.file("after.txt"));
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.substr(before.size()), "A0 02 02 12 34 B5 A1 FF ") << after;
}

} // namespace
