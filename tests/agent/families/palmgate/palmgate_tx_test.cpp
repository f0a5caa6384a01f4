// The system-on-chip family adapter's transmit side and bit-error tests on
// simulated boards: TX GET-STATUS, the test patterns of each PHY (copper
// test modes over MDIO, the Jastro firmware's command port and lane
// registers), the transmit enable, the forced FFE coefficients and the
// firmware's BER test and counters.
#include <algorithm>
#include <string>
#include <vector>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;
using Words = std::list<std::string>;
using zkt::sim::JastroFirmwareModel;

constexpr u32 kTake = 0xA06D0030, kGiveBack = 0xA06E0030;
constexpr u32 kTxEnableProgram = 0x86, kBerExtProgram = 0x181, kBerAllProgram = 0x184, kBerSingleProgram = 0x182,
              kCounterStartProgram = 0x124;

class PalmgateTx : public PalmgateFamilyTest {
protected:
    // Board 0 on a QSFP cage of four lanes (MAC port 1: SerDes lane 7), the
    // LDRV board on an SFP cage, the QLLN board on a QSFP cage.
    void SetUp() override
    {
        ThreeBoards({"mac-port 1", "port-module 1:20:0x1A"}, {"port-module 0:18:0x1B"}, {"port-module 0:20:0x1A"});
        ASSERT_EQ(plain->ownPortMapping.pmdSerdesNumber, 7);
        ASSERT_EQ(plain->lanesPrimaryPhyLine, 4u);
    }
    // The command-port words a board's Jastro firmware saw, from now on.
    void Mark(unsigned board) { Model(board).jastro().ClearLog(); }
    std::vector<u32> PortWords(unsigned board) { return Model(board).jastro().WritesTo(JastroFirmwareModel::kControl); }
    std::vector<u32> Programs(unsigned board)
    {
        std::vector<u32> codes;
        for (u32 word : Model(board).jastro().Programs())
            codes.push_back(word >> 21 & 0x3FF);
        return codes;
    }
};

// The four command-port words for lane or port n and a speed code.
std::vector<u32> Steps(u32 n, u32 code)
{
    return {0xA0030000 | n << 24 | code, 0xA00F0001 | n << 24, 0xA00F0003 | n << 24, 0xA00F0001 | n << 24};
}

TEST_F(PalmgateTx, TransmitStatusWords)
{
    struct Case {
        Words words;
        u32 status;
    };
    const Case cases[] = {
        {{"2"}, 1},                       // no SIDE:LINE on the internal PHY
        {{"SIDE:LINE", "2"}, 0},          // a number word: no lane-count check
        {{"SIDE:LINE", "70000"}, 1},
        {{"SIDE:LINE", "L:4"}, 1},        // four lanes: 0 to 3
        {{"SIDE:LINE", "L:3"}, 0},
        {{"SIDE:LINE"}, 1},               // no lane
        {{"SIDE:LINE", "L:3", "FOO"}, 1}, // a word of no accepted form
        {{"SIDE:LINE", "L:3", ""}, 1},
    };
    Model(0).jastro().Poke(0x88B34 + 0, 0);
    for (const Case &c : cases) {
        Words words = c.words;
        std::string out = "untouched";
        ASSERT_EQ(plain->TxGetStatus(words, out), c.status) << c.words.back();
        if (c.status == 0) {
            EXPECT_EQ(JsonKeys(out), (std::vector<std::string>{"CM1", "C0", "C1"}));
        } else {
            EXPECT_EQ(out, "untouched");
        }
    }
    std::string out;
    Words copper = {"PHY:LDRV", "SIDE:LINE", "0"};
    EXPECT_EQ(ldrv->TxGetStatus(copper, out), ZEL_NOT_IMPLEMENTED);
    Words quillon = {"PHY:QLLN", "SIDE:HOST", "3"};
    const u32 status = qlln->TxGetStatus(quillon, out);
    EXPECT_EQ(qlln->phySide, 1);
    EXPECT_TRUE(status == 0 || status == ZEL_NOT_IMPLEMENTED) << status;
    Words side = {"SIDE:BOTH", "3"};
    EXPECT_EQ(qlln->TxGetStatus(side, out), 1u);
}

TEST_F(PalmgateTx, CopperTestModes)
{
    zkt::sim::LdrvPhyModel &phy = *Model(1).ldrv();
    struct Case {
        Words words;
        u32 status;
        u16 gigabit, tenGig; // 0x1D.0xC501 and 1.0x84 afterwards
    };
    const Case cases[] = {
        {{"PHY:LDRV", "PAT:XG4DT3"}, 0, 0, 0x9000},
        {{"PAT:G2"}, 0, 0x4000, 0}, // without a "PHY:" word too
        {{"PAT:XG8"}, 0, 0, 0},     // outside the table: both cleared only
        {{"PAT:G4"}, 0, 0x8000, 0},
        {{"SPD:10G"}, 1, 0x8000, 0}, // no pattern: nothing written
        {{"PAT:G1", "TX:YES"}, 1, 0x8000, 0},
    };
    for (const Case &c : cases) {
        phy.Poke(0x1D, 0xC501, 0x0123);
        if (c.status == 0)
            phy.Poke(1, 0x84, 0x0456);
        Words words = c.words;
        std::string out = "untouched";
        testing::internal::CaptureStdout();
        EXPECT_EQ(ldrv->TxSetPattern(words, out), c.status) << c.words.front();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "untouched");
        if (c.status != 0) {
            EXPECT_EQ(phy.Peek(0x1D, 0xC501), 0x0123) << c.words.front();
            continue;
        }
        EXPECT_EQ(phy.Peek(0x1D, 0xC501), c.gigabit) << c.words.front();
        EXPECT_EQ(phy.Peek(1, 0x84), c.tenGig) << c.words.front();
        EXPECT_NE(printed.find("Set pattern."), std::string::npos) << c.words.front();
    }

    // A refused MDIO access is the answer, without "Set pattern.": a
    // refused clear sets no mode, and a refused read does not write its 0
    // back with the mode's bits.
    struct Refusal {
        u32 opcode;
        const char *pattern;
        u16 gigabit;
    };
    for (const Refusal &f : {Refusal{0x06E5, "PAT:G2", 0x0123}, Refusal{0x06E4, "PAT:G2", 0}}) {
        phy.Poke(0x1D, 0xC501, 0x0123);
        Model(1).faults().Arm(f.opcode, Refused(5));
        Words words = {f.pattern};
        std::string out;
        testing::internal::CaptureStdout();
        EXPECT_NE(ldrv->TxSetPattern(words, out), 0u) << std::hex << f.opcode;
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("Set pattern."), std::string::npos)
            << std::hex << f.opcode;
        EXPECT_EQ(phy.Peek(0x1D, 0xC501), f.gigabit) << std::hex << f.opcode;
    }
}

TEST_F(PalmgateTx, JastroPatternsThroughTheCommandPort)
{
    struct Case {
        const char *speed;
        u32 code;
    };
    for (const Case &c : {Case{"1G", 0x06}, Case{"10G", 0x0C}, Case{"25GS", 0x15}, Case{"1G-BOOST", 0x06},
                          Case{"100G", 0}}) {
        Mark(0);
        Words words = {"SPD:" + std::string(c.speed), "L:0", "PAT:PRBS31"};
        std::string out;
        ASSERT_EQ(plain->TxSetPattern(words, out), 0u) << c.speed;
        std::vector<u32> expected = {kTake};
        const std::vector<u32> steps = Steps(7, c.code);
        expected.insert(expected.end(), steps.begin(), steps.end());
        const std::vector<u32> seen = PortWords(0);
        ASSERT_GE(seen.size(), expected.size() + 1) << c.speed;
        EXPECT_EQ(std::vector<u32>(seen.begin(), seen.begin() + expected.size()), expected) << c.speed;
        EXPECT_EQ(seen.back(), kGiveBack) << c.speed;
        EXPECT_FALSE(Model(0).jastro().Held());
    }
    // Every pattern word went out while the port was held.
    const auto &control = Model(0).jastro().ControlWords();
    ASSERT_GE(control.size(), 6u);
    for (size_t i = control.size() - 6; i + 1 < control.size(); i++)
        EXPECT_TRUE(control[i].held) << std::hex << control[i].word;
    EXPECT_FALSE(control.back().held);
    // The own lane's register (lane 7 at 0x100008) gets bits 31 and 30.
    EXPECT_EQ(Model(0).jastro().Peek(0x100008) & 0xC0000000, 0xC0000000u);
    EXPECT_EQ(Sent(0, 0x0622).back().request[19], 0x50) << "link management off for all ports";

    // All four lanes, then a failure stops the run; the port is given back.
    const size_t before = Model(0).jastro().Programs().size();
    Words all = {"SPD:10G", "L:ALL", "PAT:PRBS7"};
    std::string out;
    ASSERT_EQ(plain->TxSetPattern(all, out), 0u);
    EXPECT_EQ(Model(0).jastro().Programs().size() - before, 8u) << "two settings per lane";
    ASSERT_TRUE(Model(0).jastro().Configure("program-never-completes", "1", nullptr));
    Mark(0);
    EXPECT_NE(plain->TxSetPattern(all, out), 0u);
    EXPECT_EQ(PortWords(0).back(), kGiveBack) << "given back after the failing lane";
    EXPECT_FALSE(Model(0).jastro().Held());

    // A lane register that cannot be read stops the run before any pattern
    // is set; the port is given back.
    Model(0).jastro().Configure("program-never-completes", "0", nullptr);
    const size_t programs = Model(0).jastro().Programs().size();
    Model(0).jastro().failing.insert(0x100008); // the own lane 7's register
    Mark(0);
    Words one = {"SPD:10G", "L:0", "PAT:PRBS7"};
    EXPECT_NE(plain->TxSetPattern(one, out), 0u);
    EXPECT_EQ(Model(0).jastro().Programs().size(), programs);
    EXPECT_EQ(PortWords(0).back(), kGiveBack);
    EXPECT_FALSE(Model(0).jastro().Held());
    Model(0).jastro().failing.clear();

    // Without SPD: or L: the JASTRO path answers not implemented.
    for (Words words : {Words{"L:0", "PAT:PRBS7"}, Words{"SPD:10G", "PAT:PRBS7"}})
        EXPECT_EQ(plain->TxSetPattern(words, out), ZEL_NOT_IMPLEMENTED);
}

TEST_F(PalmgateTx, QuillonPatternsGiveThePortBack)
{
    struct Case {
        Words words;
        u32 code;
    };
    const Case cases[] = {{{"PHY:QLLN", "SPD:10GS", "PAT:PRBS31"}, 0x0C},
                          {{"SPD:100G", "PAT:PRBS31"}, 0},
                          {{"PAT:PRBS31"}, 0}};
    for (const Case &c : cases) {
        Mark(2);
        Words words = c.words;
        std::string out;
        qlln->TxSetPattern(words, out);
        const std::vector<u32> seen = PortWords(2);
        ASSERT_GE(seen.size(), 6u) << c.words.back();
        const std::vector<u32> steps = Steps(0, c.code);
        EXPECT_EQ(std::vector<u32>(seen.begin() + 1, seen.begin() + 5), steps) << c.words.front();
        EXPECT_EQ(seen.back(), kGiveBack) << "the port is given back after the QLLN path too";
        EXPECT_EQ(Model(2).jastro().Peek(0x80008), 0xC0000140u);
        EXPECT_EQ(qlln->laneArgument, "0");
    }

}

// A port without a mapping: own lane 255, the four words, then not
// implemented, the port given back; the lane registers are not reached.
class PalmgateTxUnmapped : public PalmgateFamilyTest {};

TEST_F(PalmgateTxUnmapped, FourWordsThenNotImplemented)
{
    Boards(PalmgateBoard(0, {"mac-port-fail yes", "port-module 0:20:0x1A"}));
    Adapter_PalmgateNS *unmapped = Add(1);
    ASSERT_NE(unmapped, nullptr);
    Model(0).jastro().ClearLog();
    Words words = {"SPD:25G", "L:0", "PAT:PRBS31"};
    std::string out;
    EXPECT_EQ(unmapped->TxSetPattern(words, out), ZEL_NOT_IMPLEMENTED);
    std::vector<u32> expected = {kTake};
    const std::vector<u32> steps = Steps(255, 0x15);
    expected.insert(expected.end(), steps.begin(), steps.end());
    expected.push_back(kGiveBack);
    EXPECT_EQ(Model(0).jastro().WritesTo(JastroFirmwareModel::kControl), expected);

    // No lane registers either: the forced taps and the read-outs touch no
    // register and answer the same.
    Model(0).jastro().ClearLog();
    Words force = {"SIDE:LINE", "L:0", "CM1:1", "C0:30", "C1:2"}, status = {"SIDE:LINE", "L:0"}, rx = {"0"};
    EXPECT_EQ(unmapped->SetTxffeForce(force), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(unmapped->TxGetStatus(status, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(unmapped->RxGetStatus(rx, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(Model(0).jastro().Log().empty());
    // Nor a counter block of its own: no counts are read for it.
    Words counters = {"PHY:JASTRO", "V:GETCOUNTERS"};
    EXPECT_EQ(unmapped->DFXMeasureBER(counters, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(out.find("SYMBOL-COUNT"), std::string::npos) << out;
}

// The firmware programs of the link commands name the port's lane too: the
// time to link after a PHY reset and the restart with its time to link have
// no lane to name either and answer the same, not a word error, and no
// program is started.
TEST_F(PalmgateTxUnmapped, LinkProgramsOnTheLaneAnswerNotImplemented)
{
    Boards(PalmgateBoard(0, {"mac-port-fail yes", "port-module 0:20:0x1A"}));
    Adapter_PalmgateNS *unmapped = Add(1);
    ASSERT_NE(unmapped, nullptr);
    Words ttl = {"LD:PHY-RESET"}, restart = {"TTL:TRUE"};
    std::string out;
    EXPECT_EQ(unmapped->LinkGetTTL(ttl, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(unmapped->RestartLink(restart, out), ZEL_NOT_IMPLEMENTED);
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_TRUE(Model(0).jastro().Programs().empty());
}

TEST_F(PalmgateTx, TransmitEnable)
{
    struct Case {
        Words words;
        u32 status;
        size_t programs;
        const char *lane; // laneArgument afterwards
    };
    const Case cases[] = {
        {{"EN:YES"}, 0, 1, "0"},
        {{"L:ALL", "EN:TRUE"}, 0, 1, "ALL"},
        {{"L:2", "EN:TRUE", "SIDE:LINE"}, 0, 1, "2"},
        {{"L:9", "EN:TRUE"}, 1, 0, "2"}, // refused and not kept
        {{"SIDE:HOST", "EN:TRUE"}, 1, 0, "2"},
    };
    plain->laneArgument = "0";
    for (const Case &c : cases) {
        const size_t before = Programs(0).size();
        Words words = c.words;
        EXPECT_EQ(plain->TxEnableSerdes(words), c.status) << c.words.front();
        const std::vector<u32> all = Programs(0);
        ASSERT_EQ(all.size() - before, c.programs) << c.words.front();
        if (c.programs) {
            EXPECT_EQ(all.back(), kTxEnableProgram);
        }
        EXPECT_EQ(plain->laneArgument, c.lane) << c.words.front();
    }
    Words external = {"PHY:QLLN", "EN:TRUE"};
    EXPECT_EQ(qlln->TxEnableSerdes(external), ZEL_NOT_IMPLEMENTED) << "no SerDes control on the QLLN PHY";
}

TEST_F(PalmgateTx, EqualiserForce)
{
    struct Case {
        Words words;
        u32 status;
    };
    const Case cases[] = {
        {{"SIDE:LINE", "L:0", "CM1:1", "C0:22", "C1:2"}, 0},  {{"SIDE:LINE", "L:0", "CM1:1", "C0:41", "C1:2"}, 0},
        {{"SIDE:LINE", "L:0", "CM1:1", "C0:21", "C1:2"}, 1},  {{"SIDE:LINE", "L:0", "CM1:1", "C0:42", "C1:2"}, 1},
        {{"SIDE:LINE", "L:0", "CM1:7", "C0:30", "C1:2"}, 0},  {{"SIDE:LINE", "L:0", "CM1:8", "C0:30", "C1:2"}, 1},
        {{"SIDE:LINE", "L:0", "CM1:-1", "C0:30", "C1:2"}, 1}, {{"SIDE:LINE", "L:0", "CM1:1", "C0:30", "C1:15"}, 0},
        {{"SIDE:LINE", "L:0", "CM1:1", "C0:30", "C1:16"}, 1}, {{"SIDE:LINE", "L:0", "CM1:+5", "C0:30", "C1:2"}, 0},
        {{"SIDE:LINE", "L:0", "CM1:40000", "C0:30", "C1:2"}, 1}, {{"SIDE:LINE", "L:0", "CM1:5X", "C0:30", "C1:2"}, 1},
        {{"SIDE:LINE", "L:0", "CM1:", "C0:30", "C1:2"}, 1},   {{"SIDE:LINE", "CM1:1", "C0:30", "C1:2"}, 1},
        {{"L:0", "CM1:1", "C0:30", "C1:2"}, 1},               {{"SIDE:LINE", "L:0", "C0:30", "C1:2"}, 1},
        {{"SIDE:LINE", "L:4", "CM1:1", "C0:30", "C1:2"}, 1},
    };
    for (const Case &c : cases) {
        Model(0).jastro().ClearLog();
        Words words = c.words;
        EXPECT_EQ(plain->SetTxffeForce(words), c.status) << c.words.back() << " " << *std::next(c.words.begin(), 2);
        size_t writes = 0;
        for (const auto &access : Model(0).jastro().Log())
            writes += access.write ? 1 : 0;
        EXPECT_EQ(writes > 0, c.status == 0) << "a refused force writes nothing";
    }
    // CM1:+5 C0:30 C1:2 as the component packs them: force bit, then 3, 6
    // and 4 bits; the upper bits kept.
    Model(0).jastro().ClearLog();
    Words force = {"SIDE:LINE", "L:0", "CM1:+5", "C0:30", "C1:2"};
    ASSERT_EQ(plain->SetTxffeForce(force), 0u);
    u32 written = 0;
    for (const auto &access : Model(0).jastro().Log()) {
        if (access.write)
            written = access.value;
    }
    EXPECT_EQ(written & 0x3FFF, 1u | 5u << 1 | 30u << 4 | 2u << 10);

    // All lanes: four writes; with no lanes the PHY selection's status.
    Model(0).jastro().ClearLog();
    Words all = {"SIDE:LINE", "L:ALL", "CM1:1", "C0:30", "C1:2"};
    ASSERT_EQ(plain->SetTxffeForce(all), 0u);
    size_t writes = 0;
    for (const auto &access : Model(0).jastro().Log())
        writes += access.write ? 1 : 0;
    EXPECT_EQ(writes, 4u);
    plain->lanesPrimaryPhyLine = 0;
    EXPECT_EQ(plain->SetTxffeForce(all), ZEL_NOT_IMPLEMENTED);
    Words selected = {"PHY:JASTRO", "SIDE:LINE", "L:ALL", "CM1:1", "C0:30", "C1:2"};
    EXPECT_EQ(plain->SetTxffeForce(selected), 0u);

    // QLLN: no limits; CM1:-1 reaches the component as the byte 255.
    Words quillon = {"PHY:QLLN", "SIDE:LINE", "L:0", "CM1:-1", "C0:30", "C1:2"};
    Model(2).quillon()->ClearLog();
    const u32 status = qlln->SetTxffeForce(quillon);
    EXPECT_NE(status, 1u);
    bool sawByte = false;
    for (const auto &access : Model(2).quillon()->Log())
        sawByte = sawByte || (access.write && ((access.value & 0xFF) == 0xFF || (access.value >> 8) == 0xFF));
    EXPECT_TRUE(sawByte || status != 0) << "the byte 255 written, or the component's own answer";
    Words copper = {"PHY:LDRV", "SIDE:LINE", "L:0", "CM1:1", "C0:30", "C1:2"};
    EXPECT_EQ(ldrv->SetTxffeForce(copper), ZEL_NOT_IMPLEMENTED);
}

TEST_F(PalmgateTx, BitErrorTestsAndCounters)
{
    // A fresh adapter: the object is still empty.
    Words only = {"PHY:JASTRO"};
    std::string out = "untouched";
    ASSERT_EQ(plain->DFXTestBitErrorRate(only, out), 0u);
    EXPECT_EQ(out, "{\r\n}");
    EXPECT_EQ(Programs(0).back(), kBerExtProgram) << "an EXT test with the defaults";
    // The configuration step's refusal does not stop the test: without a
    // "MODE:" word it is always refused, and the test then runs on the link
    // as it stands.
    EXPECT_TRUE(Sent(0, 0x0601).empty()) << "an empty mode: the configuration step refused";

    Words quillon = {"PHY:QLLN", "TEST:INT"};
    EXPECT_EQ(qlln->DFXTestBitErrorRate(quillon, out), 1u);
    EXPECT_EQ(qlln->getCurrentPhy()->getTag(), "JASTRO");
    Words malformed = {"PHY:JASTRO", "TEST:EXT:X"};
    EXPECT_EQ(plain->DFXTestBitErrorRate(malformed, out), 1u);

    // ALLLANES:FALSE after TRUE keeps all lanes (seen on a manual test).
    Words manual = {"PHY:JASTRO", "TEST:MANUAL", "ALLLANES:TRUE", "ALLLANES:FALSE", "MODE:25GBASE-CR1", "SPEED:25G"};
    ASSERT_EQ(plain->DFXTestBitErrorRate(manual, out), 0u);
    EXPECT_EQ(Programs(0).back(), kBerAllProgram);
    EXPECT_EQ(Sent(0, 0x0601).size(), 1u) << "the configuration step with the mode and speed";
    Words single = {"PHY:JASTRO", "TEST:MANUAL"};
    ASSERT_EQ(plain->DFXTestBitErrorRate(single, out), 0u);
    EXPECT_EQ(Programs(0).back(), kBerSingleProgram);

    // Counters: PHY:LDRV starts JASTRO's counters and stays current.
    Words start = {"PHY:LDRV", "V:START"};
    ASSERT_EQ(ldrv->DFXMeasureBER(start, out), 0u);
    EXPECT_EQ(Programs(1).back(), kCounterStartProgram);
    EXPECT_EQ(ldrv->getCurrentPhy()->getTag(), "LDRV");
    const size_t before = Programs(1).size();
    Words pause = {"PHY:LDRV", "V:PAUSE"};
    EXPECT_EQ(ldrv->DFXMeasureBER(pause, out), 1u);
    EXPECT_EQ(Programs(1).size(), before);
    Words startThenPause = {"PHY:LDRV", "V:START", "V:PAUSE"};
    ASSERT_EQ(ldrv->DFXMeasureBER(startThenPause, out), 0u);
    EXPECT_EQ(Programs(1).back(), kCounterStartProgram);
    Words noPhy = {"V:START"};
    EXPECT_EQ(ldrv->DFXMeasureBER(noPhy, out), 1u);

    ASSERT_TRUE(Model(0).jastro().Configure("ber-errors", "3", nullptr));
    ASSERT_TRUE(Model(0).jastro().Configure("ber-symbols", "1000000", nullptr));
    Words stop = {"PHY:JASTRO", "V:STOP"};
    ASSERT_EQ(plain->DFXMeasureBER(stop, out), 0u) << out;
    const auto tree = ParseJson(out);
    EXPECT_EQ(tree.get<std::string>("ERROR-COUNT"), "3");
    EXPECT_EQ(tree.get<std::string>("SYMBOL-COUNT"), "1000000");
    Words live = {"PHY:JASTRO", "V:GETCOUNTERS"};
    ASSERT_EQ(plain->DFXMeasureBER(live, out), 0u);
    const std::vector<std::string> keys = JsonKeys(out);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "ERROR-COUNT"), keys.end()) << out;

    // Counters that do not stop are the answer, and no result is read from
    // them: it would pass for the finished test's.
    Model(0).jastro().failing.insert(JastroFirmwareModel::kCommand);
    out = "untouched";
    EXPECT_NE(plain->DFXMeasureBER(stop, out), 0u);
    EXPECT_NE(out, "untouched") << "the object's text, whatever the answer";
    Model(0).jastro().failing.clear();
}

} // namespace
