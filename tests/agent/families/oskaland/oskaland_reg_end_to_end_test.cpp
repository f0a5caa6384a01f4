// The 100-gigabit family's REG commands over TCP: a wrapper register range
// with the values the topology gives the side band, a PCIe SerDes block's
// register, and the module's 256 I2C bytes equal to its image file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "oskaland_tcp_support.h"

namespace {

using oskaland_tcp::Members;

// Drives the agent through its TCP client from adding the adapter to deleting it, checking REG
// answers against values planted beforehand. The module image and the topology text must exist
// before Start(), because the topology names the image's path and the register values. Members()
// turns an answer into name="value" strings, which are compared in order.
class OskalandRegEndToEnd : public oskaland_tcp::OskalandEndToEnd {};

TEST_F(OskalandRegEndToEnd, RegistersAndModuleBytesOverTcp)
{
    const std::string image = scratch.file("module.bin");
    std::string bytes(256, '\0');
    // Neighbouring bytes lie 7 apart modulo 256, so a read shifted by one shows up. Index 36 gives
    // 255, and index 37 wraps to 6.
    for (unsigned i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i == 0 ? 0x11 : (i * 7 + 3) & 0xFF);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // agent starts.
    std::ofstream(image, std::ios::binary) << bytes;
    ASSERT_NO_FATAL_FAILURE(Start("function 0004:00:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n"
                                  "  bar 0 mem64 32M\n  model ozuk\n  setting topology-ports 1\n"
                                  "  setting port-module 0:20:0x1A:" +
                                  image +
                                  "\n  setting neighbour-register 2:0x1004:0x12345678\n"
                                  "  setting neighbour-register 2:0x100C:0xFFFF\n"));
    ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);

    // Addresses are hexadecimal, the end is included and the step is 4, giving four registers. The
    // two without a planted value read as zero.
    EXPECT_EQ(Members(client.Command("SNIVA REG RETHW A:1000 E:100C\r\n"), scratch.file("r.json")),
              (std::vector<std::string>{"00001000=\"00000000\"", "00001004=\"12345678\"", "00001008=\"00000000\"",
                                        "0000100C=\"0000FFFF\""}));
    EXPECT_NE(client.Command("SNIVA REG RETHW A:0 E:FFFFFFFF\r\n").find("Invalid input parameters"),
              std::string::npos)
        << "a range of more than 65,536 registers";
    // Block words are hexadecimal: block 15 is F, and 15 (21) is no block.
    EXPECT_EQ(Members(client.Command("SNIVA REG RPCIEW-SERDES B:F A:10\r\n"), scratch.file("p.json")).size(), 1u);
    EXPECT_NE(client.Command("SNIVA REG RPCIEW-SERDES B:15 A:10\r\n").find("Invalid input parameters"),
              std::string::npos);
    // The Ethernet SerDes command has a smaller block range: 8 is refused here, though the PCIe
    // one takes F.
    EXPECT_NE(client.Command("SNIVA REG RETHW-SERDES B:8 A:10\r\n").find("Invalid input parameters"),
              std::string::npos);

    const std::vector<std::string> all = Members(client.Command("SNIVA REG RI2C O:ALL\r\n"), scratch.file("i.json"));
    // Must stop the test on a mismatch, since the loop below indexes all 256 entries.
    ASSERT_EQ(all.size(), 256u);
    for (unsigned i = 0; i < 256; i++) {
        char member[16];
        // The cast to u8 matters where char is signed: 0xFF would otherwise widen and print as
        // FFFFFFFF. Index 36 gives 24="FF".
        std::snprintf(member, sizeof member, "%02X=\"%02X\"", i, static_cast<u8>(bytes[i]));
        EXPECT_EQ(all[i], member);
    }
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

} // namespace
