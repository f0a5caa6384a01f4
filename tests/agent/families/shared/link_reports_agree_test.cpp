// Every link report of a function on the built-in simulated host tells the
// same link: STATUS, the structured LINK GET-STATUS and the admin queue's
// ADMINQ STATUS, where the function's family has them, agree on whether the
// link is up and at what speed, and the link's PHY type is one the port's
// abilities (ADMINQ ABILITY) offer.
#include <regex>
#include <string>
#include <vector>

#include "../family_tcp_support.h"

namespace zkt::test {
namespace {

// One report's reading: link up, and the speed in Mb/s (0: none given).
struct Reading {
    std::string report;
    bool up;
    u32 mbps;
};

// "40G", "40GP", "10GS", "100M", "40Gb", "1000Mb" in Mb/s.
u32 SpeedText(const std::string &text)
{
    std::smatch m;
    if (!std::regex_match(text, m, std::regex(R"((\d+(?:\.\d+)?)\s*(G|M)\w*)")))
        return 0;
    const double number = std::stod(m[1]);
    return static_cast<u32>(m[2] == "G" ? number * 1000 : number);
}

class LinkReportsAgree : public FamilyTcpTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(agent_test::StartTcpAgent(agent_, &port_, "default")) << (agent_ ? agent_->Output() : "");
        ASSERT_TRUE(client_.Connect(port_));
    }
    static bool Find(const std::string &text, const std::string &pattern, std::string *value)
    {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(pattern)))
            return false;
        *value = m[1];
        return true;
    }
    // The readings of the reports the open function answers.
    std::vector<Reading> Readings()
    {
        std::vector<Reading> readings;
        std::string value;
        const std::string status = Command("STATUS");
        if (Find(status, R"(LINK:(UP|DOWN))", &value)) {
            std::string speed;
            Find(status, R"(SPEED:(\d+))", &speed);
            readings.push_back({"STATUS", value == "UP", speed.empty() ? 0u : static_cast<u32>(std::stoul(speed))});
        }
        const std::string sniva = Command("SNIVA LINK GET-STATUS");
        if (sniva.find("Error:") == std::string::npos) {
            for (const char *key : {"LINK-UP", "MAC-LINK-UP"}) {
                if (Find(sniva, std::string("\"") + key + "\":(true|false)", &value))
                    readings.push_back({std::string("SNIVA ") + key, value == "true", 0});
            }
            for (const char *key : {"CURRENT-MAC-LINK-SPEED", "CURRENT-LINK-SPEED", "LINK-SPEED"}) {
                if (Find(sniva, std::string("\"") + key + "\":\"([^\"]*)\"", &value))
                    readings.push_back({std::string("SNIVA ") + key, true, SpeedText(value)});
            }
        }
        const std::string adminq = Command("ADMINQ STATUS");
        if (Find(adminq, R"(Link:(Up|Down))", &value)) {
            std::string speed;
            Find(adminq, R"(Speed:(\S+))", &speed);
            readings.push_back({"ADMINQ STATUS", value == "Up", SpeedText(speed)});
        }
        return readings;
    }
};

TEST_F(LinkReportsAgree, EveryFunctionOfTheBuiltInHost)
{
    const std::string list = Command("LIST");
    struct Function {
        std::string slot, description;
    };
    std::vector<Function> functions;
    const std::regex row(R"((\d+) - (.*) DevID:)");
    for (std::sregex_iterator it(list.begin(), list.end(), row), end; it != end; ++it)
        functions.push_back({(*it)[1], (*it)[2]});
    ASSERT_FALSE(functions.empty()) << list;

    // The families with more than one report must show them.
    struct Expected {
        const char *description;
        size_t reports;
    };
    const Expected expected[] = {{"40-Gigabit Ethernet Adapter A4-Q2", 3}, {"OKL-C 100GbE Dual-Port Adapter", 2}};
    size_t compared = 0;
    for (const Function &function : functions) {
        SCOPED_TRACE(function.slot + " " + function.description);
        if (Command("ADD " + function.slot).find("Added To Active List") == std::string::npos)
            continue;
        const std::vector<Reading> readings = Readings();
        std::string phy_type;
        if (Find(Command("ADMINQ STATUS"), R"(PhyType:(\S+))", &phy_type)) {
            const std::string ability = Command("ADMINQ ABILITY");
            EXPECT_NE(ability.find("PhyAble_Type:" + phy_type + "\r\n"), std::string::npos) << phy_type << "\n"
                                                                                            << ability;
        }
        Command("DEL");
        if (readings.empty() || readings[0].report != "STATUS")
            continue;
        const Reading &status = readings[0];
        std::vector<std::string> reports;
        for (const Reading &r : readings) {
            EXPECT_EQ(r.up, status.up) << r.report;
            if (status.up && r.mbps) {
                EXPECT_EQ(r.mbps, status.mbps) << r.report;
            }
            const std::string name = r.report.substr(0, r.report.find(' '));
            if (reports.empty() || reports.back() != name)
                reports.push_back(name);
        }
        for (const Expected &e : expected) {
            if (function.description.find(e.description) == 0) {
                EXPECT_EQ(reports.size(), e.reports);
                compared++;
            }
        }
    }
    EXPECT_EQ(compared, 4u) << "both 40-gigabit ports and both 100-gigabit ports compared";
}

} // namespace
} // namespace zkt::test
