// The copper family's link commands on the Halvik board: statistics in both
// forms, and the firmware commands that restart, link management and the PCS
// configuration send (read from the 40-gigabit model's queue log), by PHY.
#include <list>
#include <string>
#include <vector>

#include "quenwick_family_support.h"
#include "sim/blocks/descriptor_queue.h"
#include "sim/brenmoor/brenmoor_firmware.h"

namespace {

using zkt::test::QuenwickFamilyTest;

class QuenwickLink : public QuenwickFamilyTest {
protected:
    zkt::sim::DescriptorQueueEngine &queue() { return model().queue(zkt::sim::BrenmoorFirmware::kPfQueue); }
    std::vector<u16> Opcodes()
    {
        std::vector<u16> opcodes;
        for (const auto &entry : queue().log())
            opcodes.push_back(zkt::sim::DescGet16(entry.written, 2));
        return opcodes;
    }
};

TEST_F(QuenwickLink, StatisticsFormats)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    registers().Poke(0x300088, 255); // CRC errors of MAC port 1
    struct Case {
        std::list<std::string> words;
        u32 status;
        bool hex;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"F:HEX"}, 0, true},
        {{"F:HEX", "F:DEC"}, 0, false},
        {{"PHY:ONDEL_BNQ", "", "F::HEX"}, 0, true}, // other words skipped, a run of colons one separator
        {{"F:hex"}, 1, false},
        {{"F:"}, 1, false},
        {{"F:HEX:X"}, 1, false},
    };
    for (const Case &c : cases) {
        std::list<std::string> words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(adapter_->LinkGetStats(words, out), c.status) << out;
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), "YSKA") << "GET-STATS reads no PHY word";
        if (c.status) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        EXPECT_EQ(out.find("\"GOOD-OCTETS-RECEIVED\""), out.find('"')) << out;
        EXPECT_NE(out.find(c.hex ? "\"CRC-ERRORS\":\"ff\"" : "\"CRC-ERRORS\":255"), std::string::npos) << out;
        EXPECT_LT(out.find("\"RECEIVE-LENGTH-ERRORS\""), out.find("\"PACKETS-RECEIVED-64\"")) << out;
        EXPECT_NE(out.find("\"MAC-SHORT-PACKET-DISCARD\""), std::string::npos) << out;
    }
}

// Each command from the copper PHY current: its answer, the firmware
// commands sent and the PHY current afterwards.
TEST_F(QuenwickLink, FirmwareCommandsByPhy)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    enum Op { kRestart, kManage, kPcs };
    struct Case {
        Op op;
        std::list<std::string> words;
        u32 status;
        std::vector<u16> sent;
        const char *currentAfter;
    };
    const Case cases[] = {
        {kRestart, {"PHY:ONDEL_BNQ"}, 0, {0x0605}, "ONDEL_BNQ"},
        {kRestart, {"PHY:ONDEL_BNQ", "SIDE:HOST"}, 1, {}, "ONDEL_BNQ"},
        {kRestart, {"PHY:NOPE"}, 1, {}, "YSKA"},
        {kRestart, {""}, 1, {}, "YSKA"},
        {kManage, {"EN:FALSE"}, 1, {}, "YSKA"},
        {kManage, {"PHY:ONDEL_BNQ", "EN:FALSE"}, 0, {0x0622}, "ONDEL_BNQ"},
        {kManage, {"PHY:ONDEL_BNQ", "EN:NO"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {}, 1, {}, "YSKA"},
        {kPcs, {"MODE:1GBASE-T"}, ZEL_NOT_IMPLEMENTED, {}, "YSKA"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T"}, 0, {0x0601, 0x0605}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:10GBASE-KR", "SPD:5G"}, 0, {0x0601, 0x0605}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T", "FEC:RS"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:40GBASE-KR4"}, 1, {}, "ONDEL_BNQ"},
        {kPcs, {"PHY:ONDEL_BNQ", "MODE:1GBASE-T", "X:1"}, 1, {}, "ONDEL_BNQ"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(adapter_->setCurrentPhy("YSKA"), 0u);
        queue().ClearLog();
        std::list<std::string> words = c.words;
        std::string out;
        const u32 status = c.op == kRestart ? adapter_->RestartLink(words, out)
                           : c.op == kManage ? adapter_->EnableLinkManagement(words)
                                             : adapter_->SetPhyConfig(words, out);
        const std::string label = std::to_string(c.op) + " " + (c.words.empty() ? "" : c.words.back());
        EXPECT_EQ(status, c.status) << label;
        std::vector<u16> sent = Opcodes();
        // The configuration is read before it is set (and the link restarted after).
        std::erase(sent, u16{0x0600});
        EXPECT_EQ(sent, c.sent) << label;
        EXPECT_EQ(adapter_->getCurrentPhy()->getTag(), c.currentAfter) << label;
        EXPECT_TRUE(out.empty()) << label;
    }
}

} // namespace
