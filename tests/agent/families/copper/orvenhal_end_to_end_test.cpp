// The 10-gigabit copper family in the agent program over TCP on a simulated
// WQ70 function whose PHY walks a scripted connection timeline: TTL prints
// "TTL(4)" and the ten lines, the interpreter variables read back the same
// values, and the autonegotiation, training and link times match a Python
// model of the timeline within one poll.
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "../adapter/ttl_lines.h"
#include "family_tcp_support.h"

namespace {

using zkt::test::TtlLines;

constexpr const char *kScript = "2:30,3:40,4";

class OrvenhalEndToEnd : public zkt::test::FamilyTcpTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOn(std::string("function 0005:00:00.0\n  ids 0x1e5a 0x2a40 0x1e5a 0x0001\n"
                                                    "  class 0x020000\n  revision 0x01\n  bar 0 mem64 128K\n"
                                                    "  bar 2 io 32\n  bar 3 mem32 16K\n  capability pm\n"
                                                    "  capability msix 64 3 0x0 3 0x2000\n  model dulme\n"
                                                    "  setting connection-script ") +
                                        kScript + "\n"));
        ASSERT_NE(Command("ADD 1").find("Added To Active List"), std::string::npos);
    }
    // The model's (low, high) ranges for the script.
    std::map<std::string, std::pair<double, double>> Model(double calMs)
    {
        const std::string out = scratch_.file("model.txt");
        const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/families/connection_ttl_model.py";
        std::map<std::string, std::pair<double, double>> ranges;
        if (zel::os::RunProgram("/usr/bin/python3", {script, out, kScript, std::to_string(calMs)}) != 0)
            return ranges;
        std::ifstream in(out);
        std::string name;
        double low = 0, high = 0;
        while (in >> name >> low >> high)
            ranges[name] = {low, high};
        return ranges;
    }
};

TEST_F(OrvenhalEndToEnd, TimeToLinkAgainstTheModel)
{
    const std::string reply = Command("TTL TIMEOUT:200 STABLE:50");
    ASSERT_EQ(reply.find("TTL(4)\r\n"), 0u) << reply;
    const TtlLines lines = TtlLines::Parse(reply);
    ASSERT_EQ(lines.order.size(), 10u) << reply;
    for (const auto &pair : zkt::test::kTtlVariables) {
        const std::string value = Command(std::string("puts $") + pair.variable);
        ASSERT_NE(value.find("\r\nOK\r\n"), std::string::npos) << pair.variable << value;
        EXPECT_NEAR(std::stod(value), lines[pair.line], 1e-4 + 1e-6 * lines[pair.line]) << pair.variable << value;
    }
    const auto model = Model(lines["Cal(ms)"]);
    ASSERT_EQ(model.size(), 5u);
    const struct {
        const char *line, *name;
    } checks[] = {{"AN TTL(ms)", "AN"},   {"Train TTL(ms)", "TRAIN"},    {"Link TTL(ms)", "LINK"},
                  {"AN Count", "ANCOUNT"}, {"Train Count", "TRAINCOUNT"}};
    for (const auto &check : checks) {
        EXPECT_GE(lines[check.line], model.at(check.name).first) << check.line << reply;
        EXPECT_LE(lines[check.line], model.at(check.name).second) << check.line << reply;
    }
    EXPECT_EQ(lines["Timeout"], 200.0);
    EXPECT_EQ(Command("sq"), "OK\r\n");
}

} // namespace
