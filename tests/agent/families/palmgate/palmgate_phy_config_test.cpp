// The system-on-chip family adapter's PHY abilities and configuration on
// simulated boards: the SET-PCS-CONFIG table against an independent python3
// reference, its refusals and flags, the QLLN path, the report modes and
// lists of GET-PHY-ABILITIES, and the QLLN PHY's FEC and PMD handlers.
#include <sstream>
#include <string>
#include <vector>

#include "../../vendor/python_process.h"
#include "palmgate_family_support.h"
#include "zel_firmware_calls.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;

class PalmgatePhyConfig : public PalmgateFamilyTest {
protected:
    void SetUp() override { ThreeBoards({"port-module 0:18:0x1B"}, {"port-module 0:18:0x1B"}, {"port-module 0:18:0x1B"}); }
    // The 24 bytes of board 0's last set-PHY-configuration command.
    std::vector<u8> LastConfig()
    {
        const auto sent = Sent(0, 0x0601);
        return sent.empty() ? std::vector<u8>() : sent.back().buffer_in;
    }
};

u64 Word(const std::vector<u8> &config, int at)
{
    u64 value = 0;
    for (int i = 0; i < 8; i++)
        value |= static_cast<u64>(config[at + i]) << (8 * i);
    return value;
}

// Every speed, PHY-type name and FEC choice against a table written from the
// command's rules, apart from the agent's (the 100-gigabit family's, whose
// rules these share). This family refuses the type name "RESERVED", which
// names no PHY type; the reference takes its first place.
TEST_F(PalmgatePhyConfig, PcsConfigTableAgainstAnIndependentReference)
{
    PythonProcess table;
    ASSERT_TRUE(table.Start("pcs_config_table.py", {}, "tests/agent/adapter/"));
    size_t rows = 0, accepted = 0;
    for (std::string line = table.ReadLine(); !line.empty(); line = table.ReadLine()) {
        std::istringstream fields(line);
        std::string speed, mode, fec, outcome;
        fields >> speed >> mode >> fec >> outcome;
        Model(0).firmware().ClearCommands();
        Words words = {"SPD:" + speed, "MODE:" + mode, "FEC:" + fec};
        std::string out = "untouched";
        const u32 status = plain->SetPhyConfig(words, out);
        EXPECT_EQ(out, "untouched");
        rows++;
        if (outcome == "refused" || mode == "RESERVED") {
            EXPECT_EQ(status, 1u) << line;
            EXPECT_TRUE(Sent(0, 0x0601).empty()) << line;
            continue;
        }
        accepted++;
        unsigned bit = 0, options = 0;
        fields >> bit >> options;
        ASSERT_EQ(status, 0u) << line;
        const std::vector<u8> config = LastConfig();
        ASSERT_EQ(config.size(), 24u) << line;
        const int word = outcome == "1" ? 8 : 0;
        EXPECT_EQ(Word(config, word), 1ull << bit) << line;
        EXPECT_EQ(Word(config, 8 - word), 0u) << line;
        EXPECT_EQ(config[16], 0x28) << line;
        EXPECT_EQ(config[22], options) << line;
    }
    EXPECT_EQ(table.Wait(), 0);
    EXPECT_EQ(rows, 2340u);
    EXPECT_GT(accepted, 60u);
}

TEST_F(PalmgatePhyConfig, PcsConfigCasesFlagsAndTheQuillonPath)
{
    struct Case {
        Words words;
        u32 status;
        u8 caps, fec;
        u64 low, high;
    };
    const Case cases[] = {
        {{"MODE:25GBASE-CR1", "SPD:25G", "FEC:REQUEST-RS-528"}, 0, 0x28, 0x44, 1ull << 22, 0},
        {{"MODE:25GBASE-SR", "SPD:25G", "FEC:REQUEST-RS-528"}, 0, 0x28, 0x04, 1ull << 23, 0},
        {{"MODE:25GBASE-SR", "SPD:25G", "FEC:ADVERTISE-RS-528"}, 1, 0, 0, 0, 0},
        {{"MODE:25GBASE-SR", "SPD:10G", "FEC:NO"}, 1, 0, 0, 0, 0},
        {{"MODE:100GBASE-KR2-PAM4", "SPD:100G", "FEC:NO"}, 0, 0x28, 0, 0, 1},
        {{"MODE:40G-XLAUI", "SPD:50G", "FEC:NO"}, 1, 0, 0, 0, 0}, // a 40-gigabit type is no 50G mode
        {{"MODE:RESERVED", "SPD:50G", "FEC:NO"}, 1, 0, 0, 0, 0},
        {{"MODE:50GBASE-CR2", "SPD:50G", "FEC:REQUEST-RS-544", "LESM:TRUE", "AFEC:TRUE"}, 0, 0xE8, 0x10, 1ull << 36, 0},
        {{"MODE:50GBASE-CR2", "SPD:50G", "FEC:NO", "LESM:YES", "AFEC:FALSE"}, 0, 0x28, 0, 1ull << 36, 0},
        {{"MODE:10GBASE-SR", "SPD:10G", "SPD:25G", "FEC:NO"}, 1, 0, 0, 0, 0}, // the last SPD: counts
        {{"MODE:25GBASE-CR1", "FEC:NO"}, 1, 0, 0, 0, 0},
        {{"MODE:25GBASE-CR1", "SPD:25G", "FEC:MAYBE"}, 1, 0, 0, 0, 0},
        {{"MODE:25GBASE-CR1", "SPD:25G", "FEC:NO", "SIDE:HOST"}, 1, 0, 0, 0, 0},
        {{"MODE:25GBASE-CR1", "SPD:25G", "FEC:NO", "PHY:JASTRO", "OTHER"}, 0, 0x28, 0, 1ull << 22, 0},
    };
    for (const Case &c : cases) {
        Model(0).firmware().ClearCommands();
        Words words = c.words;
        std::string out;
        ASSERT_EQ(plain->SetPhyConfig(words, out), c.status) << c.words.front() << " " << c.words.back();
        const std::vector<u8> config = LastConfig();
        if (c.status != 0) {
            EXPECT_TRUE(config.empty());
            continue;
        }
        ASSERT_EQ(config.size(), 24u);
        EXPECT_EQ(Word(config, 0), c.low);
        EXPECT_EQ(Word(config, 8), c.high);
        EXPECT_EQ(config[16], c.caps);
        EXPECT_EQ(config[22], c.fec);
        EXPECT_EQ(zkt::sim::DescGet16(Sent(0, 0x0601).back().request, 0) & 0x1400, 0x1400) << "BUF and RD";
    }
    // With a QLLN PHY fitted the words go to its link control unchecked:
    // nothing reaches the firmware, whatever the speed.
    Words none = {"MODE:25GBASE-CR1", "FEC:NO"};
    std::string out;
    Model(2).firmware().ClearCommands();
    EXPECT_NE(qlln->SetPhyConfig(none, out), 1u);
    EXPECT_TRUE(Sent(2, 0x0601).empty());
}

// A query the firmware never answered (the admin queue is down) names no
// firmware return code: the access layer's status cut to 16 bits would read
// as one ("I/O error").
TEST_F(PalmgatePhyConfig, AbilitiesOfAnUnansweredQueryNameNoFirmwareError)
{
    ZelShutdownAdminQ(plain->Handle());
    Words none;
    std::string out;
    ASSERT_EQ(plain->GetPhyAbilities(none, out), 0u);
    EXPECT_EQ(ParseJson(out).get<std::string>("ERROR-CODE"), "Unknown error");
}

TEST_F(PalmgatePhyConfig, AbilitiesByReportMode)
{
    auto &port = Model(0).firmware().link.ports[0];
    port.phy_low = 1ull << 22 | 1ull << 23;
    port.phy_high = 1;
    port.caps = 0xF8;
    port.fec_options = 0x45;
    struct Case {
        Words words;
        u32 status;
        int mode; // the report mode sent, -1 for none
    };
    const Case cases[] = {
        {{}, 0, 2},           {{"TYPE:MEDIA"}, 0, 2},    {{"TYPE:NVM"}, 0, 0},  {{"TYPE:NO-MEDIA"}, 0, 0},
        {{"TYPE:SW"}, 0, 4},  {{"TYPE:SOFTWARE"}, 0, 4}, {{"TYPE:ALL"}, 1, -1}, {{"TYPE::SW"}, 0, 4},
        {{"SIDE:HOST"}, 1, -1}, {{"TYPE:SW:X"}, 1, -1},
    };
    for (const Case &c : cases) {
        Model(0).firmware().ClearCommands();
        Words words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(plain->GetPhyAbilities(words, out), c.status) << (c.words.empty() ? "" : c.words.front());
        const auto sent = Sent(0, 0x0600);
        if (c.mode < 0) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(out, "untouched");
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].request[18], c.mode);
        const auto tree = ParseJson(out);
        EXPECT_EQ(TopKeys(tree), (std::vector<std::string>{"ERROR-CODE", "PHY-ABILITIES", "FEC-ABILITIES", "LINK-MODE",
                                                           "AN-MODE", "QUALIFIED-MODULE", "LESM-ENABLED", "AUTO-FEC"}));
        EXPECT_EQ(tree.get<std::string>("ERROR-CODE"), "NO ERROR");
        EXPECT_EQ(Texts(tree.get_child("PHY-ABILITIES")),
                  (std::vector<std::string>{"25GBASE-CR1", "25GBASE-SR", "100GBASE-KR2-PAM4"}));
        EXPECT_EQ(Texts(tree.get_child("FEC-ABILITIES")),
                  (std::vector<std::string>{"10G-BASE-R-FEC-ADVERTISED", "RS-528-FEC-REQUESTED", "RS-528-FEC-ADVERTISED"}));
        EXPECT_EQ(tree.get<std::string>("LINK-MODE"), "true");
        EXPECT_EQ(tree.get<std::string>("AUTO-FEC"), "true");
    }
    // A refusal: its text and a record of zeros, result 0; the LDRV PHY
    // current still asks the internal PHY.
    ASSERT_EQ(ldrv->setCurrentPhy("LDRV"), 0u);
    Model(1).faults().Arm(0x0600, Refused(14));
    Words words;
    std::string out;
    ASSERT_EQ(ldrv->GetPhyAbilities(words, out), 0u);
    const auto tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("ERROR-CODE"), "Invalid argument");
    EXPECT_TRUE(tree.get_child("PHY-ABILITIES").empty());
    EXPECT_EQ(tree.get<std::string>("LINK-MODE"), "false");
    // The valid link modes come from the current PHY's admin queue, which
    // only the internal PHY has.
    EXPECT_EQ(ldrv->GetValidLinkModes(words, out), ZEL_NOT_IMPLEMENTED);
    Words jastro = {"PHY:JASTRO"};
    ASSERT_EQ(ldrv->GetValidLinkModes(jastro, out), 0u);
    EXPECT_FALSE(JsonKeys(out).empty());
}

// The QLLN PHY's FEC request and PMD: the value words, the tag, and what
// reaches the PHY and the firmware.
TEST_F(PalmgatePhyConfig, FecRequestAndPmdWords)
{
    struct Case {
        Adapter_PalmgateNS *adapter;
        Words words;
        u32 status;
    };
    const Case fecCases[] = {
        {qlln, {"PHY:QLLN"}, 1},                  // no value word
        {qlln, {"PHY:JASTRO", "TRUE"}, 1},        // tag refused
        {qlln, {"PHY:QLLN", "X:Y", "TRUE"}, 1},   // another key word
        {qlln, {"PHY:QLLN", "MAYBE"}, 1},
        {qlln, {"PHY:QLLN", ""}, 1},              // an empty value word is no TRUE or FALSE
        {qlln, {"PHY:QLLN", "SIDE:LINE", "TRUE"}, ZEL_NOT_IMPLEMENTED}, // the QLLN link control has none
    };
    for (const Case &c : fecCases) {
        Words words = c.words;
        EXPECT_EQ(c.adapter->SetFecRequested(words), c.status) << c.words.back();
    }
    EXPECT_EQ(qlln->laneArgument, "0") << "the PCI function's low bits";

    // The LDRV PHY made current by an earlier command acts on the value.
    ASSERT_EQ(ldrv->setCurrentPhy("LDRV"), 0u);
    Words on = {"TRUE"}, off = {"FALSE"};
    ASSERT_EQ(ldrv->SetFecRequested(on), 0u);
    const auto written = Model(1).ldrv()->Written();
    ASSERT_FALSE(written.empty());
    const u32 reg = written.back();
    const u16 requested = Model(1).ldrv()->Peek(reg >> 16, reg & 0xFFFF);
    ASSERT_EQ(ldrv->SetFecRequested(off), 0u);
    EXPECT_NE(Model(1).ldrv()->Peek(reg >> 16, reg & 0xFFFF), requested) << "FALSE withdraws the request";

    // PMD: link management off for all ports, then the QLLN link control.
    Model(2).firmware().ClearCommands();
    Words pmd = {"PHY:QLLN", "SIDE:LINE", "P25LR-P25LR"};
    EXPECT_EQ(qlln->SetPMD(pmd), 0u);
    const auto management = Sent(2, 0x0622);
    ASSERT_EQ(management.size(), 1u);
    EXPECT_EQ(management[0].request[19], 0x50);
    Words unknown = {"BOGUS-PMD"}, missing = {"PHY:QLLN"}, tagged = {"PHY:JASTRO", "P25LR-P25LR"};
    EXPECT_EQ(qlln->SetPMD(unknown), 1u);
    Model(2).firmware().ClearCommands();
    EXPECT_EQ(qlln->SetPMD(missing), 1u);
    EXPECT_EQ(qlln->SetPMD(tagged), 1u);
    EXPECT_TRUE(Sent(2, 0x0622).empty()) << "refused words send nothing";
}

} // namespace
