// The 100-gigabit family's link-management, loopback, reset, port-option
// and FEC-counter commands on a simulated function: their word rules and
// the firmware commands they end in.
#include <gtest/gtest.h>

#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

class OskalandLinkMgmt : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1);
        ASSERT_NE(adapter_, nullptr);
        ASSERT_EQ(adapter_->lanesPrimaryPhyLine, 4u);
    }
    sim::OzukFirmware &Firmware() { return Model(0).firmware(); }
    Adapter_Oskaland *adapter_ = nullptr;
};

// One handler's words: its status and the byte it leaves in the one
// command it sends (none for a refusal).
struct WordCase {
    Words words;
    u32 status;
    int byte; // -1: nothing sent
};

TEST_F(OskalandLinkMgmt, ManagementAndLoopbackWords)
{
    const struct {
        const char *name;
        u32 (Adapter_Oskaland::*handler)(std::list<std::string> &);
        u16 opcode;
        unsigned at;
        std::vector<WordCase> cases;
    } handlers[] = {
        {"ENABLE-LINK-MANAGEMENT",
         &Adapter_Oskaland::EnableLinkManagement,
         0x0622,
         19,
         {{{}, 0, 0x40},
          {{"EN:FALSE", "ALL:TRUE"}, 0, 0x50},
          {{"", "XYZ", "EN:FALSE"}, 0, 0x48},
          {{"EN:FALSE", "EN:TRUE"}, 0, 0x40},
          {{"EN:MAYBE"}, 1, -1},
          {{"ALL:"}, 1, -1},
          {{"SIDE:HOST"}, 1, -1}}},
        {"SET-MAC-LOOPBACK",
         &Adapter_Oskaland::SetMACLoopback,
         0x0620,
         16,
         {{{"EN:TRUE"}, 0, 1}, {{"", "EN:FALSE"}, 0, 0}, {{}, 1, -1}, {{"X"}, 1, -1}, {{"EN:YES"}, 1, -1}}},
        {"SET-PHY-LOOPBACK",
         &Adapter_Oskaland::SetPhyLoopback,
         0x0619,
         19,
         {{{"MODE:REMOTE-PCS"}, 0, 7},
          {{"MODE:DISABLE", "PHY:OKL"}, 0, 0},
          {{"MODE:local-pcs"}, 1, -1},
          {{}, 1, -1},
          {{"MODE::LOCAL-PMD"}, 1, -1}}},
    };
    for (const auto &h : handlers) {
        for (const WordCase &c : h.cases) {
            Firmware().ClearCommands();
            Words words = c.words;
            EXPECT_EQ((adapter_->*h.handler)(words), c.status) << h.name << " " << words.size();
            const auto sent = Sent(0, h.opcode);
            ASSERT_EQ(sent.size(), c.byte < 0 ? 0u : 1u) << h.name;
            if (c.byte >= 0) {
                EXPECT_EQ(sent[0].request[h.at], c.byte) << h.name;
            }
            if (c.byte < 0) {
                EXPECT_TRUE(Firmware().commands().empty()) << h.name << ": nothing sent";
            }
        }
    }
}

// The receive loopback per lane: lanes below the port's four, every lane in
// order, the only type, all three words needed.
TEST_F(OskalandLinkMgmt, SerdesReceiveLoopbackLanes)
{
    auto &received = Firmware().dfx.received;
    const struct {
        Words words;
        u32 status;
        size_t commands;
    } cases[] = {
        {{"L:2", "EN:TRUE", "T:EXTERNAL"}, 0, 1},  {{"L:ALL", "EN:FALSE", "T:EXTERNAL"}, 0, 4},
        {{"L:4", "EN:TRUE", "T:EXTERNAL"}, 1, 0},  {{"L:1", "EN:TRUE", "T:INTERNAL"}, 1, 0},
        {{"L:1", "T:EXTERNAL"}, 1, 0},             {{}, 1, 0},
        {{"L:-1", "EN:TRUE", "T:EXTERNAL"}, 1, 0}, {{"L:70000", "EN:TRUE", "T:EXTERNAL"}, 1, 0},
    };
    for (const auto &c : cases) {
        received.clear();
        Words words = c.words;
        EXPECT_EQ(adapter_->SetRxLoopback(words), c.status) << words.front();
        EXPECT_EQ(received.size(), c.commands);
    }
    // L:ALL: lanes 0 to 3 in order, each with the loopback off.
    Words all = {"L:ALL", "EN:FALSE", "T:EXTERNAL"};
    received.clear();
    ASSERT_EQ(adapter_->SetRxLoopback(all), 0u);
    ASSERT_EQ(received.size(), 4u);
    std::vector<u32> lanes, data;
    for (const auto &r : received) {
        lanes.push_back(r.word >> 16 & 0xF);
        data.push_back(r.word & 0xFFFF);
    }
    EXPECT_TRUE(std::is_sorted(lanes.begin(), lanes.end()));
    EXPECT_EQ(data, (std::vector<u32>{0, 0, 0, 0}));

    // A port without lanes: "ALL" has nothing to set and is refused.
    adapter_->lanesPrimaryPhyLine = 0;
    received.clear();
    EXPECT_EQ(adapter_->SetRxLoopback(all), 1u);
    EXPECT_TRUE(received.empty());
}

TEST_F(OskalandLinkMgmt, PortOptionWordsResetsAndFec)
{
    const struct {
        Words words;
        u32 status;
        int option; // -1: nothing sent
    } options[] = {{{"CFG:40000"}, 1, -1}, {{"CFG:X"}, 1, -1}, {{}, 1, -1},        {{"PHY:OKL"}, 1, -1},
                   {{"CFG:"}, 1, -1},      {{"CFG:3"}, 1, 3},  {{"", "CFG:2"}, 1, 2}};
    for (const auto &c : options) {
        Firmware().ClearCommands();
        Words words = c.words;
        // Without the EEPROM the checksum cannot follow: 1 once sent.
        EXPECT_EQ(adapter_->SetPortOption(words), c.status);
        const auto sent = Sent(0, 0x06EB);
        ASSERT_EQ(sent.size(), c.option < 0 ? 0u : 1u);
        if (c.option >= 0) {
            EXPECT_EQ(sent[0].request[18], c.option);
        }
    }

    for (const Words &bad : std::vector<Words>{{""}, {"SIDE:LINE"}, {"X"}, {"PHY:NONE"}}) {
        Words words = bad;
        std::string result;
        Firmware().ClearCommands();
        EXPECT_EQ(adapter_->GetPortOptions(words, result), 1u) << bad.front();
        EXPECT_TRUE(Firmware().commands().empty());
    }
    Words phy = {"PHY:OKL"};
    std::string result;
    ASSERT_EQ(adapter_->GetPortOptions(phy, result), 0u);
    EXPECT_EQ(JsonKeys(result).front(), "PORT-OPTION-COUNT");

    Words none;
    EXPECT_EQ(adapter_->SoftReset(none), 0xC86A0003u);
    EXPECT_EQ(adapter_->HardReset(none), 0xC86A0003u);
    Words side = {"SIDE:HOST"};
    EXPECT_EQ(adapter_->SoftReset(side), 1u);
    EXPECT_EQ(adapter_->ClearFecCounters(side), 1u);
    EXPECT_EQ(adapter_->ClearFecCounters(none), 0u);

    // The default configuration is restored whatever the words say.
    Words malformed = {"PHY::X", "SIDE:HOST", ""};
    Firmware().ClearCommands();
    ASSERT_EQ(adapter_->RestoreFWDefault(malformed), 0u);
    EXPECT_EQ(Sent(0, 0x0600).size(), 1u);
    EXPECT_EQ(Sent(0, 0x0601).size(), 1u);
}

} // namespace
} // namespace zkt::test
