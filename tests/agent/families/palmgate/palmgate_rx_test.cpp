// The system-on-chip family adapter's time to link and receive side on
// simulated boards: the time-to-link words and each PHY's fixed values, the
// Jastro firmware path of PHY-RESET; RX GET-STATUS by PHY, the eye score,
// EHM and VOM with their word rules.
#include <algorithm>
#include <string>
#include <vector>

#include "json_writer.h"
#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;

class PalmgateRx : public PalmgateFamilyTest {
protected:
    // Board 0 on a QSFP cage of four lanes, the LDRV board on an SFP cage of
    // one, the QLLN board on a QSFP cage.
    void SetUp() override { ThreeBoards({"port-module 0:20:0x1A"}, {"port-module 0:18:0x1B"}, {"port-module 0:20:0x1A"}); }
    // The time-to-link component's printed object, and the handler's answer.
    u32 Ttl(Adapter_PalmgateNS *adapter, Words words, std::string &printed, std::string &out)
    {
        capture_->Clear();
        const u32 status = adapter->LinkGetTTL(words, out);
        printed = capture_->Text();
        return status;
    }
    std::vector<u8> ManagementBytes(unsigned board)
    {
        std::vector<u8> bytes;
        for (const auto &command : Sent(board, 0x0622))
            bytes.push_back(command.request[19]);
        return bytes;
    }
};

// The number after a key of the printed object.
std::string Printed(const std::string &text, const std::string &key)
{
    const size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos)
        return "(missing)";
    size_t from = text.find(':', at) + 1;
    while (from < text.size() && (text[from] == ' ' || text[from] == '"'))
        from++;
    return text.substr(from, text.find_first_of(",\"\r\n}", from) - from);
}

// The links are down: each measurement reports that at once, which is
// enough to see the values it was given (waiting for a link that does not
// go down would take the time-out in real time).
TEST_F(PalmgateRx, TimeToLinkWordsAndEachPhysValues)
{
    for (unsigned board = 0; board < 3; board++) {
        Model(board).firmware().link.ports[0].link_allowed = false;
        Model(board).firmware().link.Settle(0);
        Model(board).registers().Poke(zkt::sim::OzukModel::kLinkRegister, 0);
    }
    struct Case {
        Adapter_PalmgateNS *adapter;
        Words words;
        const char *timeout, *sampling, *duration;
    };
    const Case cases[] = {
        {plain, {}, "15000", "1000", "0"},
        {plain, {"T:3000", "GDS:20", "GDI:abc", "SIDE:LINE"}, "3000", "20", "0"},
        {plain, {"T:0"}, "0", "1000", "0"},
        {ldrv, {"PHY:LDRV", "T:500", "GDS:5", "ST:20"}, "15000", "1000", "0"},
        {qlln, {"PHY:QLLN", "T:500", "GDI:40"}, "5000", "1", "0"},
    };
    for (const Case &c : cases) {
        std::string printed, out = "untouched";
        // The component's own answer (a measurement problem is its status
        // and its printed "ERROR") is passed up.
        Ttl(c.adapter, c.words, printed, out);
        EXPECT_EQ(out, "untouched") << "the component prints its own result";
        EXPECT_EQ(Printed(printed, "TIME-OUT(ms)"), c.timeout) << printed;
        EXPECT_EQ(Printed(printed, "GD-SAMPLING-INTERVAL(ms)"), c.sampling) << printed;
        EXPECT_EQ(Printed(printed, "GD-DURATION(ms)"), c.duration) << printed;
    }
    // Refused words measure nothing; a negative number is refused rather
    // than read as a nearly endless wait.
    for (Words words : {Words{"LD:MAC-RESET"}, Words{"SIDE:HOST"}, Words{""}, Words{"FOO"}, Words{"T:-1"},
                        Words{"PHY:QLLN"}, Words{"T:5:5"}}) {
        std::string printed, out;
        EXPECT_EQ(Ttl(plain, words, printed, out), 1u) << words.front();
        EXPECT_EQ(printed, "") << words.front();
    }
}

// PHY-RESET on the internal PHY: link management off, the firmware's
// restart and time to link, link management on again on every path.
TEST_F(PalmgateRx, PhyResetThroughTheFirmware)
{
    ASSERT_TRUE(Model(0).jastro().Configure("ttl", "777", nullptr));
    std::string printed, out;
    ASSERT_EQ(Ttl(plain, {"LD:PHY-RESET"}, printed, out), 0u);
    EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{"TTL"}));
    EXPECT_EQ(ParseJson(out).get<std::string>("TTL"), "777");
    EXPECT_EQ(ManagementBytes(0), (std::vector<u8>{0x50, 0x40}));

    struct Failure {
        const char *name;
        std::function<void()> arm;
        u32 status;
    };
    const Failure failures[] = {
        {"the restart refused",
         [&] { Model(0).jastro().failing.insert(zkt::sim::JastroFirmwareModel::kCommand); }, 0},
        {"no completion", [&] { ASSERT_TRUE(Model(0).jastro().Configure("program-never-completes", "1", nullptr)); },
         0xC86B8008u},
        {"the time to link unreadable",
         [&] { Model(0).jastro().failing.insert(zkt::sim::JastroFirmwareModel::kData); }, 0},
    };
    for (const Failure &f : failures) {
        Model(0).jastro().failing.clear();
        ASSERT_TRUE(Model(0).jastro().Configure("program-never-completes", "0", nullptr));
        f.arm();
        Model(0).firmware().ClearCommands();
        out = "untouched";
        const u32 status = Ttl(plain, {"LD:PHY-RESET"}, printed, out);
        if (f.status)
            EXPECT_EQ(status, f.status) << f.name;
        else
            EXPECT_NE(status, 0u) << f.name;
        EXPECT_EQ(out, "untouched") << f.name;
        EXPECT_EQ(ManagementBytes(0), (std::vector<u8>{0x50, 0x40})) << f.name << ": management on again";
    }
}

TEST_F(PalmgateRx, ReceiveStatusByPhy)
{
    std::string out = "untouched";
    // JASTRO: the equaliser pairs of the lane, any side, the number word
    // without a lane-count check; L:9 is refused.
    Words jastro = {"SIDE:ANY", "9"};
    ASSERT_EQ(plain->RxGetStatus(jastro, out), 0u);
    const std::vector<std::string> keys = JsonKeys(out);
    ASSERT_GE(keys.size(), 30u) << out;
    EXPECT_EQ(keys[0], "DFE-EVEN-0");
    for (const char *key : {"DFE-ODD-5", "TDFE-ODD-7", "TDFE-EVEN-7", "TDFE-DLY-1", "TDFE-DLY-2"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    // A side-band read that fails is the answer, the text untouched: the
    // pairs read before it would otherwise pass for the lane's read-out.
    Model(0).faults().Arm(0x0C00, Refused(5));
    Words failing = {"0"};
    out = "untouched";
    EXPECT_NE(plain->RxGetStatus(failing, out), 0u);
    EXPECT_EQ(out, "untouched");
    for (Words words : {Words{"L:9"}, Words{"SIDE:LINE"}, Words{"70000"}, Words{"L:1:2"}}) {
        out = "untouched";
        EXPECT_EQ(plain->RxGetStatus(words, out), 1u) << words.front();
        EXPECT_EQ(out, "untouched");
    }

    // LDRV: the host side passes the component's answer up; the line side
    // gives the lane's keys and empties the object.
    Words host = {"PHY:LDRV", "SIDE:HOST", "2"};
    EXPECT_EQ(ldrv->RxGetStatus(host, out), ZEL_NOT_IMPLEMENTED);
    Words line = {"SIDE:LINE", "L:0"};
    ASSERT_EQ(ldrv->RxGetStatus(line, out), 0u) << out;
    EXPECT_EQ(ldrv->selectJsonObj(std::string("RX-STATUS"))->GetJsonString(), "{\r\n}");
    Words side = {"SIDE:BOTH", "0"};
    EXPECT_EQ(ldrv->RxGetStatus(side, out), 1u);

    // QLLN: the side sets the flag, the lane is the PCI function's.
    Words quillon = {"PHY:QLLN", "SIDE:HOST", "2"};
    ASSERT_EQ(qlln->RxGetStatus(quillon, out), 0u);
    EXPECT_EQ(qlln->phySide, 1);
    Words none = {"SIDE:LINE"};
    EXPECT_EQ(qlln->RxGetStatus(none, out), 1u) << "a lane word is required";
}

// A register of the LDRV PHY the firmware cannot read: the MDIO read with
// status goes the road of the adapter's own MDIO reads and answers the
// firmware's code, reading 0, and the eye score answers that code with no
// score, where it answered 0xC86A0003.
TEST_F(PalmgateRx, EyeScoreReadFailureIsTheReadsStatus)
{
    ASSERT_EQ(ldrv->setCurrentPhy("LDRV"), 0u);
    zkt::sim::LdrvPhyModel &phy = *Model(1).ldrv();
    std::string error;
    ASSERT_TRUE(phy.Configure("model-id", std::to_string(zkt::sim::LdrvPhyModel::kModelIds[0]), &error));
    ASSERT_TRUE(phy.Configure("eye-score", "4660", &error));
    const std::string score = "{\r\n    \"EYE-SCORE\":4660\r\n}";
    std::string out;
    ASSERT_EQ(ldrv->RxGetEyeScore("0", out), 0u);
    EXPECT_EQ(out, score);
    u16 value = 0;
    ASSERT_EQ(ldrv->AQ_API_MDIO_ReadStatus(ldrv->phyPort, 30, 0x2D55, &value), 0u);
    EXPECT_EQ(value, 4660);

    for (const u16 reg : {0x0003, 0x2D55}) {
        SCOPED_TRACE(reg);
        phy.failing_reads = {30u << 16 | reg};
        value = 0x5A5A;
        const u32 read = ldrv->AQ_API_MDIO_ReadStatus(ldrv->phyPort, 30, reg, &value);
        EXPECT_NE(read, 0u);
        EXPECT_NE(read, ZEL_NOT_IMPLEMENTED);
        EXPECT_EQ(value, 0u) << "nothing of a refused read";
        u16 other = 0;
        EXPECT_EQ(read, ldrv->ReadPhy(30, reg, &other)) << "the road and code of the adapter's own PHY read";
        out = "untouched";
        EXPECT_EQ(ldrv->RxGetEyeScore("0", out), read);
        EXPECT_EQ(out, "{\r\n}");
        // The lane the component refuses is still a lane without a score.
        EXPECT_EQ(ldrv->RxGetEyeScore("1", out), ZEL_NOT_IMPLEMENTED);
    }
    phy.failing_reads.clear();
    ASSERT_EQ(ldrv->RxGetEyeScore("0", out), 0u);
    EXPECT_EQ(out, score) << "nothing left behind by the failed reads";
}

TEST_F(PalmgateRx, EyeScoreEhmAndVom)
{
    std::string out = "untouched";
    // Eye score: the LDRV PHY current; lane texts above 255 are refused
    // (taken as 8 bits 259 would be lane 3).
    EXPECT_EQ(ldrv->RxGetEyeScore("0", out), 1u) << "JASTRO current: no lanes of its own to score";
    ASSERT_EQ(ldrv->setCurrentPhy("LDRV"), 0u);
    ASSERT_EQ(ldrv->RxGetEyeScore("0", out), 0u) << out;
    EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{"EYE-SCORE"}));
    EXPECT_EQ(ldrv->RxGetEyeScore("0000", out), 0u) << "leading zeros: lane 0";
    for (const char *lane : {"259", "X", "", "4", "0004", "00000000000000000000259"})
        EXPECT_EQ(ldrv->RxGetEyeScore(lane, out), 1u) << lane;
    for (const char *lane : {"1", "0001"}) {
        out = "untouched";
        EXPECT_EQ(ldrv->RxGetEyeScore(lane, out), ZEL_NOT_IMPLEMENTED) << lane << ": the component added nothing";
    }

    // EHM: the first "PHY:" word, wherever it stands.
    Words noPhy = {"SIDE:LINE", "L:3"};
    EXPECT_EQ(plain->RxGetEHM(noPhy, out), 0xC86B8012u);
    Words late = {"SIDE:LINE", "L:3", "PHY:JASTRO", "PHY:QLLN"};
    ASSERT_EQ(plain->RxGetEHM(late, out), 0u) << out;
    EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{"PHY-DFX-EHM-TEST-PASS", "PHY-DFX-EHM"}));
    Words malformed = {"PHY:JASTRO:X"};
    EXPECT_EQ(plain->RxGetEHM(malformed, out), 1u);
    Words copper = {"PHY:LDRV"};
    EXPECT_EQ(ldrv->RxGetEHM(copper, out), ZEL_NOT_IMPLEMENTED);

    // VOM: the QLLN PHY only; a lane is checked before it is kept.
    Words jastro = {"PHY:JASTRO"};
    EXPECT_EQ(qlln->RxGetVOM(jastro, out), 1u);
    EXPECT_EQ(qlln->getCurrentPhy()->getTag(), "JASTRO");
    Words vom = {"PHY:QLLN", "SIDE:HOST", "L:1"};
    ASSERT_EQ(qlln->RxGetVOM(vom, out), 0u) << out;
    EXPECT_EQ(qlln->phySide, 1);
    EXPECT_EQ(qlln->laneArgument, "1");
    EXPECT_EQ(ParseJson(out).get<std::string>("EYE-WIDTH"), "NA");
    Words other = {"SIDE:OTHER"};
    ASSERT_EQ(qlln->RxGetVOM(other, out), 0u);
    EXPECT_EQ(qlln->phySide, 0);
    Words tooHigh = {"L:7"};
    EXPECT_EQ(qlln->RxGetVOM(tooHigh, out), 1u);
    EXPECT_EQ(qlln->laneArgument, "1") << "the refused lane is not kept";
    Words none;
    EXPECT_EQ(plain->RxGetVOM(none, out), ZEL_NOT_IMPLEMENTED) << "no VOM object without a QLLN PHY";
}

} // namespace
