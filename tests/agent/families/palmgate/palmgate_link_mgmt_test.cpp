// The system-on-chip family adapter's link actions on simulated boards:
// RESTART-AUTO-NEG by PHY type (the firmware's command, the Jastro
// firmware's restart with the time to link, the external PHYs' link
// controls), link and firmware management, the firmware's defaults and PMD
// loopbacks.
#include <string>
#include <vector>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;

constexpr u32 kRestartAnProgram = 0x111, kTxToRxProgram = 0x194, kRxToTxProgram = 0x191;

class PalmgateLinkMgmt : public PalmgateFamilyTest {
protected:
    // Board 0 on a QSFP cage of four lanes, the others on SFP cages.
    void SetUp() override { ThreeBoards({"port-module 0:20:0x1A"}, {"port-module 0:18:0x1B"}, {"port-module 0:18:0x1B"}); }
    // The program codes the Jastro firmware of a board started, in order.
    std::vector<u32> Programs(unsigned board)
    {
        std::vector<u32> codes;
        for (u32 word : Model(board).jastro().Programs())
            codes.push_back(word >> 21 & 0x3FF);
        return codes;
    }
    std::vector<u8> ManagementBytes(unsigned board)
    {
        std::vector<u8> bytes;
        for (const auto &command : Sent(board, 0x0622))
            bytes.push_back(command.request[19]);
        return bytes;
    }
};

TEST_F(PalmgateLinkMgmt, RestartByPhyType)
{
    std::string out = "untouched";
    Words none;
    ASSERT_EQ(plain->RestartLink(none, out), 0u);
    EXPECT_EQ(Sent(0, 0x0605).size(), 1u) << "the firmware's restart";
    EXPECT_TRUE(Programs(0).empty());
    EXPECT_EQ(out, "untouched");

    // A "TTL:" word restarts through the Jastro firmware; only TRUE reads
    // the time to link, from the firmware's memory.
    ASSERT_EQ(Model(0).jastro().Configure("ttl", "1234", nullptr), true);
    Words noTtl = {"TTL:FALSE"};
    ASSERT_EQ(plain->RestartLink(noTtl, out), 0u);
    EXPECT_EQ(Programs(0), (std::vector<u32>{kRestartAnProgram}));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(Sent(0, 0x0605).size(), 1u);
    Words ttl = {"TTL:TRUE"};
    ASSERT_EQ(plain->RestartLink(ttl, out), 0u);
    EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{"TTL"}));
    EXPECT_EQ(ParseJson(out).get<std::string>("TTL"), "1234");
    // A failed read of the time to link is reported, not shown as 0.
    Model(0).jastro().failing.insert(zkt::sim::JastroFirmwareModel::kData);
    out = "untouched";
    EXPECT_NE(plain->RestartLink(ttl, out), 0u);
    EXPECT_EQ(out, "untouched");
    Model(0).jastro().failing.clear();
    // A failing restart program is answered as it is.
    Model(0).jastro().failing.insert(zkt::sim::JastroFirmwareModel::kCommand);
    EXPECT_NE(plain->RestartLink(noTtl, out), 0u);

    // "PHY:LDRV" ends the words: the rest (a malformed one among them) are
    // not read. The host side restarts over MDIO.
    Words copper = {"SIDE:HOST", "PHY:LDRV", "SIDE:X:Y", "TTL:TRUE"};
    const unsigned before = Model(1).ldrv()->Restarts();
    ASSERT_EQ(ldrv->RestartLink(copper, out), 0u);
    EXPECT_EQ(Model(1).ldrv()->Restarts(), before + 1);
    EXPECT_TRUE(Sent(1, 0x0605).empty());
    EXPECT_TRUE(Programs(1).empty());

    // The QLLN PHY: the side picks the flag; any other side is accepted.
    Words quillon = {"PHY:QLLN", "SIDE:HOST"};
    ASSERT_EQ(qlln->RestartLink(quillon, out), 0u);
    EXPECT_EQ(qlln->phySide, 1);
    Words other = {"SIDE:BOTH"};
    ASSERT_EQ(qlln->RestartLink(other, out), 0u);
    EXPECT_EQ(qlln->phySide, 1);
    EXPECT_TRUE(Sent(2, 0x0605).empty());
    Words refused = {"PHY:LDRV"};
    EXPECT_EQ(qlln->RestartLink(refused, out), 1u);
}

TEST_F(PalmgateLinkMgmt, LinkAndFirmwareManagementBytes)
{
    struct Case {
        u32 (Adapter_PalmgateNS::*handler)(Words &);
        Words words;
        u32 status;
        int byte; // descriptor byte 19 sent, -1 for nothing sent
    };
    const Case cases[] = {
        {&Adapter_PalmgateNS::EnableLinkManagement, {}, 0, 0x40},
        {&Adapter_PalmgateNS::EnableLinkManagement, {"EN:FALSE", "ALL:TRUE"}, 0, 0x50},
        {&Adapter_PalmgateNS::EnableLinkManagement, {"EN:FALSE"}, 0, 0x48},
        {&Adapter_PalmgateNS::EnableLinkManagement, {"EN:MAYBE"}, 1, -1},
        {&Adapter_PalmgateNS::EnableLinkManagement, {"SIDE:HOST"}, 1, -1},
        {&Adapter_PalmgateNS::EnableLinkManagement, {"PHY:LDRV", "EN:TRUE"}, 0, 0x40},
        {&Adapter_PalmgateNS::EnableFWManagement, {}, 0, 0x40},
        {&Adapter_PalmgateNS::EnableFWManagement, {"PM:FALSE", "LM:FALSE", "ALL:FALSE"}, 0, 0x08},
        {&Adapter_PalmgateNS::EnableFWManagement, {"LM:FALSE"}, 0, 0x50},
        {&Adapter_PalmgateNS::EnableFWManagement, {"PM:FALSE"}, 0, 0x00},
        {&Adapter_PalmgateNS::EnableFWManagement, {"ALL:YES"}, 1, -1},
    };
    for (const Case &c : cases) {
        Model(1).firmware().ClearCommands();
        Words words = c.words;
        EXPECT_EQ((ldrv->*c.handler)(words), c.status) << (c.words.empty() ? "" : c.words.front());
        EXPECT_EQ(ManagementBytes(1), c.byte < 0 ? std::vector<u8>{} : std::vector<u8>{(u8)c.byte})
            << (c.words.empty() ? "" : c.words.front());
    }
    // The firmware's defaults: the reported configuration written back.
    Model(0).firmware().ClearCommands();
    Words ignored = {"ANY", "WORDS"};
    ASSERT_EQ(plain->RestoreFWDefault(ignored), 0u);
    EXPECT_EQ(Model(0).firmware().Opcodes(), (std::vector<u16>{0x0600, 0x0601}));
}

TEST_F(PalmgateLinkMgmt, PmdLoopbacks)
{
    struct Case {
        Adapter_PalmgateNS *adapter;
        Words words;
        u32 status;
        std::vector<u32> programs;
    };
    const Case cases[] = {
        {ldrv, {"L:1", "EN:TRUE", "VAL:TX2RX"}, 1, {}}, // one line lane
        {ldrv, {"L:0", "EN:TRUE", "VAL:TX2RX"}, 0, {kTxToRxProgram}},
        {ldrv, {"L:0", "EN:FALSE", "VAL:RX2TX"}, 0, {kRxToTxProgram}},
        {ldrv, {"L:0", "VAL:RX2TX", "VAL:TX2RX", "EN:TRUE"}, 0, {kTxToRxProgram}}, // transmit-to-receive wins
        {ldrv, {"L:0", "VAL:TX2RX"}, 1, {}},
        {ldrv, {"EN:TRUE", "VAL:TX2RX"}, 1, {}},
        {ldrv, {"L:0", "EN:TRUE"}, 1, {}},
        {ldrv, {"L:0", "EN:TRUE", "VAL:BOTH"}, 1, {}},
        {ldrv, {"L:X", "EN:TRUE", "VAL:TX2RX"}, 1, {}},
        {ldrv, {"L:70000", "EN:TRUE", "VAL:TX2RX"}, 1, {}},
        {plain, {"L:ALL", "EN:TRUE", "VAL:TX2RX"}, 0, {kTxToRxProgram, kTxToRxProgram, kTxToRxProgram, kTxToRxProgram}},
    };
    for (const Case &c : cases) {
        const unsigned board = c.adapter == plain ? 0 : 1;
        const size_t before = Programs(board).size();
        Words words = c.words;
        EXPECT_EQ(c.adapter->SetPhyLoopback(words), c.status) << c.words.front() << " " << c.words.back();
        const std::vector<u32> all = Programs(board);
        EXPECT_EQ(std::vector<u32>(all.begin() + before, all.end()), c.programs) << c.words.front();
    }
    // "ALL" stops at the first lane that fails.
    ASSERT_TRUE(Model(0).jastro().Configure("program-never-completes", "1", nullptr));
    Words all = {"L:ALL", "EN:TRUE", "VAL:RX2TX"};
    const size_t before = Programs(0).size();
    EXPECT_EQ(plain->SetPhyLoopback(all), 0xC86B8008u);
    EXPECT_EQ(Programs(0).size(), before + 1);
    // No line lanes: nothing to loop, refused.
    plain->lanesPrimaryPhyLine = 0;
    EXPECT_EQ(plain->SetPhyLoopback(all), 1u);
    // An external PHY's receive-lane control has no PMD loopback.
    Words external = {"PHY:QLLN", "L:0", "EN:TRUE", "VAL:TX2RX"};
    EXPECT_EQ(qlln->SetPhyLoopback(external), ZEL_NOT_IMPLEMENTED);
}

} // namespace
