// The 100-gigabit family's PCIe commands over TCP on a function behind an
// x16 Gen4 root port, its link trained at 8 GT/s x8: the link report against
// an independent decoding of the raw words and against lspci, the link
// control commands as lspci and the LCB registers then show them, the
// configuration dwords against lspci's hexadecimal dump, the LTSSM logger
// along the width change's training against a model of the records, and the
// lane reports parsed by jq; and the ASPM writes' order with refused
// writes, and CLEAR on a link with raised error counters.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lspci_decode.h"
#include "oskaland_tcp_support.h"
#include "tests/support/program_output.h"

namespace {

using oskaland_tcp::Jq;
using oskaland_tcp::Members;

class OskalandPcieEndToEnd : public oskaland_tcp::OskalandEndToEnd {
protected:
    void SetUp() override { StartWith(""); }
    // The host with more lines on the function (settings, faults).
    void StartWith(const std::string &lines)
    {
        dump_ = scratch.file("config.lspci");
        ASSERT_NO_FATAL_FAILURE(
            Start("config-dump " + dump_ +
                  "\nfunction 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c 0x1e5a 0x0001\n  class 0x060400\n"
                  "  buses 0 1 1\n  capability pcie root-port speed 4 width 16\n  extended secondary\n"
                  "function 01:00.0\n  ids 0x1e5a 0x1592 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem64 32M\n"
                  "  capability pcie endpoint speed 3 width 8\n  extended aer\n  model ozuk\n"
                  "  setting pcie-retimers 2\n" + lines));
        ASSERT_NE(client.Command("ADD 1 UNLOAD\r\n").find("Oskaland identified"), std::string::npos);
    }
    std::string Sniva(const std::string &command) { return client.Command("SNIVA " + command + "\r\n"); }
    std::vector<std::string> Json(const std::string &command) { return Members(Sniva(command), scratch.file("a.json")); }
    // What lspci decodes of the root port (DOWN) or the function after the key.
    std::string Lspci(bool root, const std::string &key)
    {
        return zkt::test::LspciDecodeFile(dump_, scratch.file("lspci.txt"), key, root ? "00:1c.0" : "01:00.0");
    }
    // The function's configuration bytes as lspci dumps them in hexadecimal.
    std::vector<u8> LspciBytes()
    {
        const std::string out = scratch.file("hex.txt");
        EXPECT_EQ(
            zkt::test::RunWithOutputTo(out, "/usr/bin/lspci", {"-xxxx", "-F", dump_, "-s", "01:00.0"}, "/dev/null"), 0);
        std::vector<u8> bytes;
        std::ifstream text(out);
        for (std::string line; std::getline(text, line);) {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos || colon > 3 || line.find_first_not_of("0123456789abcdef") != colon)
                continue;
            std::istringstream hex(line.substr(colon + 2));
            for (unsigned byte; hex >> std::hex >> byte;)
                bytes.push_back(static_cast<u8>(byte));
        }
        return bytes;
    }
    // A raw LCB register as 8 hexadecimal digits.
    std::string Lcb(u32 address)
    {
        std::ostringstream command;
        command << "RLCB 0x" << std::hex << address << "\r\n";
        const std::string answer = client.Command(command.str());
        return answer.substr(0, answer.find('\r'));
    }
    // The dword members ("N=\"XXXXXXXX\"") of a REG RPCIE answer, in order.
    std::vector<std::string> Dwords(const std::string &words)
    {
        std::vector<std::string> values;
        for (const std::string &member : Json("REG RPCIE " + words))
            values.push_back(member.substr(member.find('"') + 1, 8));
        return values;
    }
    std::vector<std::string> Decode(const std::vector<std::string> &args)
    {
        zkt::test::PythonProcess decoder;
        std::vector<std::string> lines;
        if (!decoder.Start("pcie_lcb_decode.py", args, "tests/agent/adapter/"))
            return lines;
        for (std::string line = decoder.ReadLine(); !line.empty(); line = decoder.ReadLine())
            lines.push_back(line);
        EXPECT_EQ(decoder.Wait(), 0);
        return lines;
    }
    std::string dump_;
};

TEST_F(OskalandPcieEndToEnd, LinkReportAgreesWithTheRawWordsAndLspci)
{
    const std::vector<std::string> report = Json("PCIE-LINK GET-STATUS");
    ASSERT_EQ(report.size(), 24u);
    std::vector<std::string> args = {"status"};
    for (const std::string &dword : Dwords("C:PCIE O:3 E:4 S:DOWN"))
        args.push_back(dword);
    for (u32 address : {0x4C, 0x988, 0x940, 0x70, 0x41C, 0xA68, 0x658, 0x620, 0x624})
        args.push_back(Lcb(address));
    const std::vector<std::string> aer = Dwords("C:AER O:1 E:4 S:UP");
    ASSERT_EQ(aer.size(), 4u);
    args.push_back(aer[3]); // 0x110, correctable
    args.push_back(aer[0]); // 0x104, uncorrectable
    ASSERT_EQ(args.size(), 14u);
    EXPECT_EQ(report, Decode(args));

    EXPECT_EQ(report[4], "SPEED=\"8 GT/s\"");
    EXPECT_EQ(report[5], "LINK-WIDTH=8");
    EXPECT_EQ(report[19], "RETIMERS-DETECTED=2");
    EXPECT_NE(Lspci(true, "LnkSta:").find("Speed 8GT/s"), std::string::npos) << Lspci(true, "LnkSta:");
    EXPECT_NE(Lspci(true, "LnkSta:").find("Width x8"), std::string::npos);
    EXPECT_NE(Lspci(false, "LnkSta:").find("Width x8"), std::string::npos) << "both ends trained alike";
    EXPECT_NE(Lspci(true, "LnkCap:").find("Speed 16GT/s, Width x16"), std::string::npos) << Lspci(true, "LnkCap:");
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM Disabled"), std::string::npos) << Lspci(true, "LnkCtl:");
    EXPECT_EQ(report[6], "CURRENT-ASPM-STATE=\"DISABLED\"");
    // No AER status bit: lspci shows none set, the lists are empty.
    EXPECT_EQ(Lspci(false, "UESta:").find('+'), std::string::npos) << Lspci(false, "UESta:");
    EXPECT_EQ(report[22], "AER-CORRECTABLE-ERRORS=[]");
    EXPECT_EQ(report[23], "AER-UNCORRECTABLE-ERRORS=[]");

    // Configuration dwords by capability equal lspci's dump of them.
    const std::vector<u8> bytes = LspciBytes();
    ASSERT_GE(bytes.size(), 0x200u);
    auto dword = [&](u32 at) {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
        return std::string(text);
    };
    u32 pcie = bytes[0x34];
    while (pcie && bytes[pcie] != 0x10)
        pcie = bytes[pcie + 1];
    ASSERT_NE(pcie, 0u);
    EXPECT_EQ(Dwords("C:PCIE O:4 E:5 S:UP"), (std::vector<std::string>{dword(pcie + 16), dword(pcie + 20)}));
    EXPECT_EQ(Dwords("C:AER O:0 S:UP"), (std::vector<std::string>{dword(0x100)}));
    EXPECT_EQ(dword(0x100).substr(4), "0001") << "AER at 0x100";
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

TEST_F(OskalandPcieEndToEnd, LinkControlAndTheLoggerAlongTheTraining)
{
    EXPECT_EQ(Sniva("LTSSM-LOGGER SET-TRIGGER MANUAL:FALSE T:START MAIN:DETECT"), "OK\r\n");
    const std::vector<std::string> status = Json("LTSSM-LOGGER GET-STATUS");
    ASSERT_EQ(status.size(), 11u);
    EXPECT_EQ(status[0], "LOG-ENABLED=true");
    EXPECT_EQ(status[3], "START-TRIGGER-MAIN-STATE=\"DETECT\"");

    EXPECT_EQ(Sniva("PCIE-LINK SET-LINK-SPEED A:HOST SPD:16"), "OK\r\n");
    EXPECT_NE(Lspci(true, "LnkCtl2:").find("Target Link Speed: 16GT/s"), std::string::npos) << Lspci(true, "LnkCtl2:");
    EXPECT_EQ(Sniva("PCIE-LINK SET-LINK-WIDTH A:HOST W:4"), "OK\r\n");
    EXPECT_EQ(Sniva("PCIE-LINK SET-ASPM-STATE A:HOST S:L1"), "OK\r\n");
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM L1 Enabled"), std::string::npos) << Lspci(true, "LnkCtl:");
    EXPECT_EQ(Lcb(0x50), "00000002");
    // Equalisation at Gen4 waits 100 virtual ms: the width change has
    // trained by then.
    EXPECT_EQ(Sniva("PCIE-LINK PERFORM-EQ EN:GEN4"), "OK\r\n");
    EXPECT_NE(Lspci(true, "LnkCtl3:").find("PerformEqu+"), std::string::npos) << Lspci(true, "LnkCtl3:");
    EXPECT_EQ(Lcb(0xAB8).substr(6), "88") << "the width change is done";
    EXPECT_NE(Lspci(true, "LnkSta:").find("Width x4"), std::string::npos) << Lspci(true, "LnkSta:");
    EXPECT_NE(Lspci(false, "LnkSta:").find("Width x4"), std::string::npos) << Lspci(false, "LnkSta:");
    EXPECT_EQ(Json("PCIE-LINK GET-STATUS").at(18), "RECEIVERS-DETECTED=[0,1,2,3]");
    EXPECT_EQ(Sniva("PCIE-LINK CLEAR T:CRC,AER"), "OK\r\n");
    EXPECT_EQ(Lcb(0x620), "00000000");

    // The records by their raw words, oldest (63) first, against a model.
    std::vector<std::string> args = {"log"};
    for (int n = 63; n >= 0; n--) {
        std::ostringstream select;
        select << "WLCB 0xB40 0x" << std::hex << n << "\r\n";
        EXPECT_EQ(client.Command(select.str()).find("failed"), std::string::npos);
        args.push_back(std::to_string(n) + ":" + Lcb(0xB44));
    }
    const std::vector<std::string> expected = Decode(args);
    ASSERT_GT(expected.size(), 15u);
    EXPECT_NE(expected.front().find("=[\"DETECT\",\"DET_QUIET\""), std::string::npos) << expected.front();
    EXPECT_EQ(Json("LTSSM-LOGGER GET-LOG INC:MAN"), expected);
    EXPECT_EQ(Sniva("LTSSM-LOGGER CLEAR-LOG"), "OK\r\n");
    EXPECT_TRUE(Json("LTSSM-LOGGER GET-LOG").empty());
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

TEST_F(OskalandPcieEndToEnd, LaneReportsParseWithJq)
{
    EXPECT_EQ(Sniva("PCIE-LINK SET-ASPM-STATE S:L1"), "OK\r\n");
    // Lane 9 is past the x8 link: no scan and ASPM untouched.
    const std::string narrow = Sniva("PCIE-RX GET-VOM L:9");
    EXPECT_TRUE(Jq(scratch.file("n.json"), narrow, ".[\"EYE-HEIGHT\"] == \"NA\" and .[\"EYE-WIDTH\"] == \"NA\""))
        << narrow;
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM L1 Enabled"), std::string::npos);
    const std::string rx = Sniva("PCIE-RX GET-STATUS L:0");
    EXPECT_TRUE(Jq(scratch.file("r.json"), rx, ".[\"CDR-LOCK\"] | type == \"number\"")) << rx;
    const std::string eye = Sniva("PCIE-RX GET-EYE L:0 X-RES:32");
    EXPECT_TRUE(Jq(scratch.file("e.json"), eye, "has(\"X-SCALE\") and has(\"0\")")) << eye.substr(0, 300);
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM Disabled"), std::string::npos) << "the scan switched ASPM off";
    const std::string tx = Sniva("PCIE-TX GET-STATUS L:0");
    EXPECT_TRUE(Jq(scratch.file("t.json"), tx,
                   "(keys | length) == 27 and .[\"GEN4-PARTNER-FULL-SWING\"] == 62 and .[\"OBSERVED-C0\"] != 32767"))
        << tx;
    EXPECT_NE(Sniva("PCIE-TX GET-STATUS L:0 GEN:3").find("Invalid input parameters"), std::string::npos);
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// The same host with errors the link has counted and refused writes.
class OskalandPcieFaultsEndToEnd : public OskalandPcieEndToEnd {
protected:
    void SetUp() override {}
};

// SET-ASPM-STATE changes the two ends in a fixed order: L1 the root port
// before the function, DISABLED the function before the root port. With the
// function's LCB window busy for its first two accesses (five busy reads
// each), L1 leaves the root port changed and the function not; DISABLED
// then fails on the function and leaves the root port at L1; with the
// window answering both ends follow.
TEST_F(OskalandPcieFaultsEndToEnd, AspmWritesTheEndsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartWith("  setting lcb-busy-reads 10\n"));
    EXPECT_NE(Sniva("PCIE-LINK SET-ASPM-STATE S:L1").find("Timeout"), std::string::npos);
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM L1 Enabled"), std::string::npos) << Lspci(true, "LnkCtl:");
    EXPECT_NE(Sniva("PCIE-LINK SET-ASPM-STATE S:DISABLED").find("Timeout"), std::string::npos);
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM L1 Enabled"), std::string::npos) << "the root port is not reached";
    EXPECT_EQ(Lcb(0x50), "00000000") << "the function was never changed";
    EXPECT_EQ(Sniva("PCIE-LINK SET-ASPM-STATE S:L1"), "OK\r\n");
    EXPECT_EQ(Lcb(0x50), "00000002");
    EXPECT_EQ(Sniva("PCIE-LINK SET-ASPM-STATE S:DISABLED"), "OK\r\n");
    EXPECT_EQ(Lcb(0x50), "00000000");
    EXPECT_NE(Lspci(true, "LnkCtl:").find("ASPM Disabled"), std::string::npos) << Lspci(true, "LnkCtl:");
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

// CLEAR T:CRC,AER on a link that has counted errors: the CRC count and both
// AER status words go to 0 (lspci shows no AER status bit left), the
// recovery count, not named, stays.
TEST_F(OskalandPcieFaultsEndToEnd, ClearOfRaisedCrcAndAerCounters)
{
    ASSERT_NO_FATAL_FAILURE(StartWith("  setting pcie-errors 5:3:0x41:0x1000\n"));
    // The first line lspci decodes after a key.
    auto line = [&](const std::string &key) {
        const std::string text = Lspci(false, key);
        return text.substr(0, text.find('\n'));
    };
    auto status = [&](const std::string &key) {
        for (const std::string &member : Json("PCIE-LINK GET-STATUS"))
            if (member.rfind(key + "=", 0) == 0)
                return member.substr(key.size() + 1);
        return std::string("missing");
    };
    EXPECT_EQ(status("CRC-ERRORS"), "5");
    EXPECT_EQ(status("RECOVERY-COUNTER"), "3");
    EXPECT_NE(status("AER-CORRECTABLE-ERRORS"), "[]");
    EXPECT_NE(status("AER-UNCORRECTABLE-ERRORS"), "[]");
    EXPECT_NE(line("CESta:").find("RxErr+"), std::string::npos) << line("CESta:");
    EXPECT_NE(line("UESta:").find('+'), std::string::npos) << line("UESta:");
    EXPECT_EQ(Sniva("PCIE-LINK CLEAR T:CRC,AER"), "OK\r\n");
    EXPECT_EQ(status("CRC-ERRORS"), "0");
    EXPECT_EQ(status("AER-CORRECTABLE-ERRORS"), "[]");
    EXPECT_EQ(status("AER-UNCORRECTABLE-ERRORS"), "[]");
    EXPECT_EQ(status("RECOVERY-COUNTER"), "3") << "not named";
    EXPECT_EQ(line("CESta:").find('+'), std::string::npos) << line("CESta:");
    EXPECT_EQ(line("UESta:").find('+'), std::string::npos) << line("UESta:");
    EXPECT_EQ(client.Command("DEL\r\n").find("Error"), std::string::npos);
}

} // namespace
