// The 100-gigabit family's firmware commands on a simulated function: the
// firmware status, LESM states, DNL reset, DNL P-Store words, firmware
// management and the health commands, with their word rules.
#include <gtest/gtest.h>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;
using boost::property_tree::ptree;

class OskalandFirmware : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
        Firmware().ClearCommands();
    }
    sim::OzukFirmware &Firmware() { return Model(0).firmware(); }
    void Refuse(u16 opcode, int times = 1)
    {
        sim::QueueFault refused;
        refused.return_code = 2;
        Model(0).faults().Arm(opcode, refused, times);
    }
    Adapter_Oskaland *adapter_ = nullptr;
};

TEST_F(OskalandFirmware, StatusFlagsDnlAndCage)
{
    auto &bytes = Firmware().link.ports[0].status_bytes;
    bytes[0] = 0xF7;
    bytes[1] = 0x01;
    bytes[3] = 0x80;
    bytes[9] = 0x02;
    Words none;
    std::string json;
    ASSERT_EQ(adapter_->FwGetStatus(none, json), 0u);
    ptree tree = ParseJson(json);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"TOPOLOGY-CONFLICT", "MEDIA-CONFLICT", "NETLIST-CORRUPTED",
                                                        "UNREACHABLE-PORT", "UNDERUTILIZED-PORT", "UNDERUTILIZED-MEDIA",
                                                        "UNSUPPORTED-MEDIA", "LINK-CONFIG-ERROR", "QUALIFIED-MODULE",
                                                        "MODULE-POWER-CLASS", "DNL-STATUS", "MAC-PORT", "LANE-0-PMD",
                                                        "CAGE-TYPE"}));
    // The nine flags, in order, as booleans.
    auto flags = [&tree] {
        std::vector<bool> values;
        auto it = tree.begin();
        for (size_t i = 0; i < 9; i++, it++)
            values.push_back(it->second.get_value<bool>());
        return values;
    };
    EXPECT_EQ(flags(), std::vector<bool>(9, true));
    EXPECT_EQ(tree.get<std::string>("MODULE-POWER-CLASS"), "Class 3");
    EXPECT_EQ(tree.get<std::string>("DNL-STATUS"), "IDLE");
    EXPECT_EQ(tree.get<std::string>("CAGE-TYPE"), "QSFP28");

    // Failed reads: flags false and "Class 1", "FAILED-READ", answer 0; no
    // cage: "Unknown+".
    Refuse(0x0607);
    Refuse(0x0680);
    Firmware().link.ports[0].cage = false;
    Firmware().port_modules.clear();
    ASSERT_EQ(adapter_->FwGetStatus(none, json), 0u);
    tree = ParseJson(json);
    EXPECT_EQ(flags(), std::vector<bool>(9, false));
    EXPECT_EQ(tree.get<std::string>("MODULE-POWER-CLASS"), "Class 1");
    EXPECT_EQ(tree.get<std::string>("DNL-STATUS"), "FAILED-READ");
    EXPECT_EQ(tree.get<std::string>("CAGE-TYPE"), "Unknown+");

    Firmware().ClearCommands();
    for (const Words &bad : std::vector<Words>{{""}, {"X"}, {"SIDE:HOST"}, {"PHY:NONE"}}) {
        Words words = bad;
        EXPECT_EQ(adapter_->FwGetStatus(words, json), 1u) << bad.front();
        EXPECT_EQ(adapter_->DNLEngineReset(words), 1u) << bad.front();
        EXPECT_EQ(adapter_->FwGetLesmStates(words, json), 1u) << bad.front();
    }
    EXPECT_TRUE(Firmware().commands().empty());
    Words side = {"SIDE:LINE", "PHY:OKL"};
    ASSERT_EQ(adapter_->DNLEngineReset(side), 0u);
    const auto reset = Sent(0, 0x0681);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(std::vector<u8>(reset[0].request.begin() + 16, reset[0].request.end()), std::vector<u8>(16, 0));
}

TEST_F(OskalandFirmware, LesmStatesAndShortLists)
{
    auto store = [this](u16 address, u32 value) { Firmware().dnl_pstores[{0, address}] = value; };
    store(22, 0x05000000);
    store(25, 0x00403F7F);
    store(26, 0x3E000022);
    store(27, 0x0001FF00);
    Words none;
    std::string json;
    ASSERT_EQ(adapter_->FwGetLesmStates(none, json), 0u);
    ptree tree = ParseJson(json);
    EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"LESM-STATE-0-TIMEOUT", "LESM-STATE-1",
                                                        "LESM-STATE-1-ENABLED-FECS", "LESM-STATE-2",
                                                        "LESM-STATE-2-ENABLED-FECS", "LESM-STATE-3",
                                                        "LESM-STATE-3-ENABLED-FECS", "LESM-STATE-4",
                                                        "LESM-STATE-4-ENABLED-FECS"}));
    EXPECT_EQ(tree.get<std::string>("LESM-STATE-0-TIMEOUT"), "1000 ms");
    EXPECT_EQ(Texts(tree.get_child("LESM-STATE-1")), (std::vector<std::string>{"UNKNOWN", "0 ms"}));
    EXPECT_EQ(Texts(tree.get_child("LESM-STATE-2")), (std::vector<std::string>{"100GBASE-DR", "51000 ms"}));
    EXPECT_EQ(Texts(tree.get_child("LESM-STATE-1-ENABLED-FECS")), (std::vector<std::string>{"10G-KR-FEC", "DISABLED"}));
    EXPECT_TRUE(tree.get_child("LESM-STATE-2-ENABLED-FECS").empty());

    // The timer, time-out and PHY-type reads fail (in that order): the
    // timer shows "DISABLED", the lists' entries "UNKNOWN"; the FEC read
    // that follows decides the answer.
    Refuse(0x0683, 3);
    ASSERT_EQ(adapter_->FwGetLesmStates(none, json), 0u);
    tree = ParseJson(json);
    EXPECT_EQ(tree.get<std::string>("LESM-STATE-0-TIMEOUT"), "DISABLED");
    EXPECT_EQ(Texts(tree.get_child("LESM-STATE-4")), (std::vector<std::string>{"UNKNOWN", "UNKNOWN"}));
    EXPECT_EQ(Texts(tree.get_child("LESM-STATE-4-ENABLED-FECS")).size(), 5u);
    Refuse(0x0683, 4);
    EXPECT_EQ(adapter_->FwGetLesmStates(none, json), 0xC86A0A02u);
}

TEST_F(OskalandFirmware, DnlStoreRanges)
{
    Firmware().dnl_pstores[{0, 0x05}] = 0xA5;
    Firmware().dnl_pstores[{30, 0x50}] = 0xDEADBEEF;
    const struct {
        Words words;
        u32 status;
        size_t count;
        const char *first, *last;
    } cases[] = {
        {{"C:PORT", "A:0", "E:47"}, 0, 72, "00", "47"},
        {{"C:GLOBAL", "A:ALL"}, 0, 40, "48", "6F"},
        {{"C:PORT", "A:ALL", "E:3"}, 0, 72, "00", "47"},
        {{"C:PORT", "A:5"}, 0, 1, "05", "05"},
        {{"C:GLOBAL", "A:4F", "E:50", "PHY:OKL", "SIDE:LINE"}, 0, 2, "4F", "50"},
        {{"C:PORT", "A:48"}, 1, 0, "", ""},
        {{"C:PORT", "A:10", "E:5"}, 1, 0, "", ""},
        {{"C:PORT", "A:100"}, 1, 0, "", ""},
        {{"C:GLOBAL", "A:70"}, 1, 0, "", ""},
        {{"C:PORT", "A:1", "E:ALL"}, 1, 0, "", ""},
        {{"A:5"}, 1, 0, "", ""},
        {{"C:port", "A:5"}, 1, 0, "", ""},
        {{"C:PORT", "A:5", "X"}, 1, 0, "", ""},
        {{}, 1, 0, "", ""},
    };
    for (const auto &c : cases) {
        Words words = c.words;
        std::string json;
        Firmware().ClearCommands();
        ASSERT_EQ(adapter_->ReadDNLpStore(words, json), c.status) << words.size();
        EXPECT_EQ(Sent(0, 0x0683).size(), c.count);
        if (c.status != 0)
            continue;
        const std::vector<std::string> keys = JsonKeys(json);
        ASSERT_EQ(keys.size(), c.count);
        EXPECT_EQ(keys.front(), c.first);
        EXPECT_EQ(keys.back(), c.last);
    }
    Words one = {"C:PORT", "A:05"};
    std::string json;
    ASSERT_EQ(adapter_->ReadDNLpStore(one, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("05"), "000000A5");
    Words global = {"C:GLOBAL", "A:50"};
    ASSERT_EQ(adapter_->ReadDNLpStore(global, json), 0u);
    EXPECT_EQ(ParseJson(json).get<std::string>("50"), "DEADBEEF");
    // A failed read ends the report with its status and no result.
    Refuse(0x0683);
    json = "kept";
    EXPECT_EQ(adapter_->ReadDNLpStore(global, json), 0xC86A0A02u);
    EXPECT_EQ(json, "kept");
}

// A P-Store address the user leaves empty, or writes past two digits or
// with a prefix or sign, is refused as typed: the command answers invalid
// parameters, sends nothing to the firmware, and the agent goes on.
TEST_F(OskalandFirmware, DnlStoreAddressWordsAsTyped)
{
    for (const char *words : {"C:PORT A:", "C:PORT A:5 E:", "C:GLOBAL A: E:50", "C:PORT A:-1", "C:PORT A:+5",
                              "C:PORT A:0x", "C:PORT A:5G", "C:PORT A:5 E:0005", "C:PORT A:ffffffffffffffffffff"}) {
        SCOPED_TRACE(words);
        Firmware().ClearCommands();
        const std::string answer = Run(std::string("SNIVA REG RDNLPSTORE ") + words);
        EXPECT_NE(answer.find("Invalid input parameters"), std::string::npos) << answer;
        EXPECT_TRUE(Sent(0, 0x0683).empty());
    }
    EXPECT_NE(Run("SNIVA REG RDNLPSTORE C:PORT A:5").find("\"05\""), std::string::npos);
}

TEST_F(OskalandFirmware, ManagementAndHealthWords)
{
    const struct {
        Words words;
        u32 status;
        int byte;
    } management[] = {
        {{}, 0, 0x40},
        {{"LM:FALSE"}, 0, 0x50},
        {{"PM:FALSE", "LM:FALSE", "ALL:FALSE", "X"}, 0, 0x08},
        {{"ALL:YES"}, 1, -1},
        {{"PM:"}, 1, -1},
    };
    for (const auto &c : management) {
        Words words = c.words;
        Firmware().ClearCommands();
        EXPECT_EQ(adapter_->EnableFWManagement(words), c.status);
        const auto sent = Sent(0, 0x0622);
        ASSERT_EQ(sent.size(), c.byte < 0 ? 0u : 1u);
        if (c.byte >= 0) {
            EXPECT_EQ(sent[0].request[19], c.byte);
        }
    }

    const struct {
        Words words;
        u32 status;
        int scope;
    } health[] = {
        {{"CFG:PF"}, 0, 1},   {{"SIDE:HOST", "X", "CFG:GLOBAL"}, 0, 4}, {{"CFG:PF", "CFG:ALLPF"}, 0, 2},
        {{"PHY:OKL"}, 1, -1}, {{}, 1, -1},                             {{"CFG:pf"}, 1, -1},
    };
    for (const auto &c : health) {
        Words words = c.words;
        Firmware().ClearCommands();
        EXPECT_EQ(adapter_->setHealthConfig(words), c.status);
        const auto sent = Sent(0, 0xFF20);
        ASSERT_EQ(sent.size(), c.scope < 0 ? 0u : 1u);
        if (c.scope >= 0) {
            EXPECT_EQ(sent[0].request[16], c.scope);
        }
    }

    Firmware().ClearCommands();
    std::string json = "kept";
    for (const Words &bad : std::vector<Words>{{"CFG:PF"}, {"SIDE:LINE"}, {""}}) {
        Words words = bad;
        EXPECT_EQ(adapter_->getHealthEvents(words, json), 1u);
        EXPECT_EQ(adapter_->clearHealthEvents(words), 1u);
    }
    EXPECT_EQ(json, "kept");
    EXPECT_TRUE(Firmware().commands().empty());
    Model(0).fw_events().PostHealth(1, {{0x21, 0x3}});
    Words phy = {"PHY:OKL"};
    ASSERT_EQ(adapter_->getHealthEvents(phy, json), 0u);
    EXPECT_EQ(ParseJson(json).get<u32>("HEALTH-STATUS-COUNT"), 1u);
    ASSERT_EQ(adapter_->clearHealthEvents(phy), 0u);
    EXPECT_EQ(Sent(0, 0xFF23).size(), 1u);
}

} // namespace
} // namespace zkt::test
