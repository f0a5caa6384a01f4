// The 100-gigabit family adapter's TX and RX lane commands and its
// temperature and voltage on a simulated function: the word rules (lanes,
// "ALL", booleans, taps, dwell words, PHY and SIDE), what each command sends
// to the firmware's DFX peer, the read-outs' keys, and the eye captured from
// the simulated SerDes through the SerDes library.
#include <gtest/gtest.h>

#include <functional>

#include "oskaland_test_support.h"
#include "phy_ctrl_status.h"
#include "zel_status.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

// A DFX command word: code, physical lane, data.
u32 DfxWord(u32 code, u32 lane, u32 data) { return code << 20 | lane << 16 | data; }

class OskalandSerdes : public OskalandAdapter {
protected:
    void SetUp() override
    {
        OskalandAdapter::SetUp();
        adapter_ = Add(1); // MAC port 0 in a QSFP28 cage: four lanes from SerDes 0
        ASSERT_NE(adapter_, nullptr);
        ASSERT_EQ(adapter_->lanesPrimaryPhyLine, 4u);
        Peer().received.clear();
    }
    sim::OzukDfxPeer &Peer() { return Model(0).firmware().dfx; }
    std::vector<u32> Received() const
    {
        std::vector<u32> words;
        for (const auto &r : const_cast<OskalandSerdes *>(this)->Peer().received)
            words.push_back(r.word);
        return words;
    }
    Adapter_Oskaland *adapter_ = nullptr;

    // The lane commands as calls on the adapter; a result text goes to text_.
    using LaneCommand = std::function<u32(Adapter_Oskaland &, Words &)>;
    std::string text_;
    const LaneCommand txStatus_ = [this](Adapter_Oskaland &a, Words &w) { return a.TxGetStatus(w, text_); };
    const LaneCommand rxStatus_ = [this](Adapter_Oskaland &a, Words &w) { return a.RxGetStatus(w, text_); };
    const LaneCommand pattern_ = [this](Adapter_Oskaland &a, Words &w) { return a.TxSetPattern(w, text_); };
    const LaneCommand eye_ = [this](Adapter_Oskaland &a, Words &w) { return a.RxGetEye(w, text_); };
    const LaneCommand errors_ = [this](Adapter_Oskaland &a, Words &w) { return a.GetRxErrorCount(w, text_); };
    const LaneCommand temperature_ = [this](Adapter_Oskaland &a, Words &w) { return a.GetSystemTemperature(w, text_); };
    const LaneCommand clear_ = [](Adapter_Oskaland &a, Words &w) { return a.RxClearErrorCount(w); };
    const LaneCommand force_ = [](Adapter_Oskaland &a, Words &w) { return a.SetTxffeForce(w); };
    const LaneCommand enable_ = [](Adapter_Oskaland &a, Words &w) { return a.TxEnableSerdes(w); };
    const LaneCommand polarity_ = [](Adapter_Oskaland &a, Words &w) { return a.SetTxInvertPolarity(w); };
    const LaneCommand rxPolarity_ = [](Adapter_Oskaland &a, Words &w) { return a.SetRxInvertPolarity(w); };
    const LaneCommand inject_ = [](Adapter_Oskaland &a, Words &w) { return a.InjectErrorsOnTxPath(w); };
};

TEST_F(OskalandSerdes, TransmitStatusReadsTheMappedSerdesAndShowsAFailedTap)
{
    adapter_->ownPortMapping.pmdSerdesNumber = 4;
    Peer().taps[{4, 0}] = 0xFFFE;
    Peer().taps[{4, 1}] = 20;
    Peer().taps[{4, 3}] = 3;
    Peer().refusedWords.insert(DfxWord(0x10, 4, 8 << 12)); // the C1 read
    Words words = {"L:0"};
    std::string json;
    ASSERT_EQ(adapter_->TxGetStatus(words, json), 0u);
    EXPECT_EQ(JsonKeys(json), (std::vector<std::string>{"INVERT-POLARITY", "CM1", "C0", "C1", "CM2"}));
    EXPECT_NE(json.find("\"CM1\":-2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"C1\":\"ERR\""), std::string::npos) << json;
    EXPECT_EQ(Received(), (std::vector<u32>{DfxWord(0x10, 4, 0), DfxWord(0x10, 4, 4 << 12), DfxWord(0x10, 4, 8 << 12),
                                            DfxWord(0x10, 4, 12 << 12)}));
    // The polarity comes from the SerDes at entry 4 of the address list.
    sim::SbusChipModel &chip = Model(0).serdes().ethernet();
    chip.ClearAccesses();
    ASSERT_EQ(adapter_->TxGetStatus(words, json), 0u);
    bool serdesFour = false;
    for (u32 access : chip.Accesses())
        serdesFour = serdesFour || (access >> 8 & 0xFFFF) == adapter_->ownPortMapping.serdesAddresses[4];
    EXPECT_TRUE(serdesFour);
}

TEST_F(OskalandSerdes, ReceiveStatusLeavesOutAFailedReadOut)
{
    Peer().rxEq[0x2200] = 0xFFFD;
    Peer().refusedWords.insert(DfxWord(0x09, 1, 0x3000));
    Words words = {"SIDE:LINE", "L:1"};
    std::string json;
    ASSERT_EQ(adapter_->RxGetStatus(words, json), 0u);
    EXPECT_EQ(JsonKeys(json), (std::vector<std::string>{"INVERT-POLARITY", "CDR-LOCK", "FRAME-LOCK", "SIGNAL-OK",
                                                    "CTLE-HIGH-FREQ", "CTLE-LOW-FREQ", "CTLE-DC", "CTLE-BANDWIDTH",
                                                    "DFE-GAIN-TAP2-STRENGTH"}));
    EXPECT_NE(json.find("\"CTLE-DC\":-3"), std::string::npos) << json;
}

// The receive status's flag reads answer no status of their own: a flag
// whose read failed is shown as false and the command still succeeds with
// its equaliser read-outs, as the transmit status shows a polarity it could
// not read. A first status read sets the SerDes library up for the Ethernet
// SerDes, so that the read that fails is the frame and signal flags'
// side-band read.
TEST_F(OskalandSerdes, ReceiveStatusShowsAFlagItCouldNotReadAsOff)
{
    Words words = {"L:1"};
    std::string json;
    ASSERT_EQ(adapter_->RxGetStatus(words, json), 0u);
    sim::QueueFault refused;
    refused.kind = sim::QueueFault::Kind::ReturnCode;
    refused.return_code = 5;
    Model(0).faults().Arm(0x0C00, refused, sim::QueueFaults::kAlways); // every side-band read
    words = {"L:1"};
    json.clear();
    ASSERT_EQ(adapter_->RxGetStatus(words, json), 0u);
    EXPECT_NE(json.find("\"FRAME-LOCK\":false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"SIGNAL-OK\":false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"CTLE-DC\""), std::string::npos) << "the read-outs are still made: " << json;
    const std::string console = Run("SNIVA RX GET-STATUS L:1");
    EXPECT_EQ(console.find("Error:"), std::string::npos) << console;
    EXPECT_NE(console.find("\"FRAME-LOCK\":false"), std::string::npos) << console;
    Model(0).faults().Clear();
}

// Refused words end every command with 1 before anything reaches the
// firmware. "L::1" splits into three parts: the family takes a keyword word
// only as two parts, colons never merged, so it is refused rather than read
// as lane 1 (one rule for every keyword word, the same as "L:1:2").
TEST_F(OskalandSerdes, RefusedWordsSendNothing)
{
    std::string &text = text_;
    const LaneCommand &txStatus = txStatus_, &rxStatus = rxStatus_, &pattern = pattern_, &force = force_, &enable = enable_,
              &polarity = polarity_, &inject = inject_, &eye = eye_, &temperature = temperature_;
    const struct {
        const char *name;
        const LaneCommand *run;
        Words words;
    } cases[] = {
        {"no words", &txStatus, {}},
        {"ALL where one lane is asked", &txStatus, {"L:ALL"}},
        {"lane at the lane count", &txStatus, {"L:4"}},
        {"lane past 16 bits", &txStatus, {"L:70000"}},
        {"no lane", &txStatus, {"PHYX", "SIDEWAYS"}},
        {"three parts", &txStatus, {"L:1:2"}},
        {"adjacent colons", &rxStatus, {"L::1"}},
        {"no such PHY", &rxStatus, {"PHY:NONE", "L:0"}},
        {"host side", &rxStatus, {"SIDE:HOST", "L:0"}},
        {"speed not in the table", &pattern, {"L:0", "SPD:40G", "PAT:PRBS7"}},
        {"no speed", &pattern, {"L:0", "PAT:PRBS7"}},
        {"TX not a boolean", &pattern, {"L:0", "SPD:10G", "PAT:PRBS7", "TX:YES"}},
        {"pattern in lower case", &pattern, {"L:0", "SPD:10G", "PAT:prbs7"}},
        {"enable without EN", &enable, {"L:0"}},
        {"polarity without EN", &polarity, {"L:ALL"}},
        {"inject count past 16 bits", &inject, {"L:1", "C:65536"}},
        {"odd C1", &force, {"L:0", "CM1:-2", "C0:10", "C1:7", "CM2:0"}},
        {"negative C0", &force, {"L:0", "CM1:-2", "C0:-1", "C1:8", "CM2:0"}},
        {"CM1 past 10", &force, {"L:0", "CM1:12", "C0:10", "C1:8", "CM2:0"}},
        {"CM2 missing at or below the boundary", &force, {"L:0", "CM1:-2", "C0:10", "C1:8"}},
        {"four-tap sum 34", &force, {"L:0", "CM1:-10", "C0:5", "C1:4", "CM2:-15"}},
        {"minimum dwell above the default maximum", &eye, {"L:0", "MIN-DWELL:1E9"}},
        {"X resolution 128", &eye, {"L:0", "X-RES:128"}},
        {"temperature on the host side", &temperature, {"SIDE:HOST"}},
        {"temperature PHY word of three parts", &temperature, {"PHY:OKL:X"}},
    };
    for (const auto &c : cases) {
        Words words = c.words;
        text = "untouched";
        EXPECT_EQ((*c.run)(*adapter_, words), 1u) << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
        EXPECT_TRUE(Received().empty()) << c.name;
        Peer().received.clear();
    }
}

// A port whose port-number register could not be read at start-up has no
// SerDes lane of its own (its first lane is 255): a lane of it, cut to the
// firmware command's four lane bits, would name lane 15, and its bus address
// would be 0, no lane's. Every lane command answers not implemented and
// nothing reaches the firmware or the SerDes bus; a word error is still 1.
TEST_F(OskalandSerdes, APortWithoutALaneOfItsOwnTouchesNoLane)
{
    using Access = zkt::sim::Faults::Access;
    Model(0).injected_faults().FailRegisters(0, 0x1D2400, 0x1D2403, Access::Read, 1);
    ASSERT_EQ(adapter_->GetPortNumberMappingByPF(0), 0u);
    ASSERT_EQ(adapter_->ownPortMapping.pmdSerdesNumber, 255u);
    ASSERT_GT(adapter_->lanesPrimaryPhyLine, 0u) << "the lane count still follows the cage";
    const struct {
        const char *name;
        const LaneCommand *run;
        Words words;
        u32 status;
    } cases[] = {
        {"TX GET-STATUS", &txStatus_, {"L:0"}, 0xC86A0003},
        {"RX GET-STATUS", &rxStatus_, {"L:0"}, 0xC86A0003},
        {"RX GET-EYE", &eye_, {"L:0"}, 0xC86A0003},
        {"TX SET-PATTERN", &pattern_, {"L:ALL", "SPD:10G", "PAT:PRBS7"}, 0xC86A0003},
        {"RX GET-ERROR-COUNT", &errors_, {"L:0"}, 0xC86A0003},
        {"RX CLEAR-ERROR-COUNT", &clear_, {"L:ALL"}, 0xC86A0003},
        {"SET-TXFFE-FORCE", &force_, {"L:0", "CM1:-2", "C0:10", "C1:8", "CM2:0"}, 0xC86A0003},
        {"TX ENABLE-SERDES", &enable_, {"L:0", "EN:TRUE"}, 0xC86A0003},
        {"RX INVERT-POLARITY", &rxPolarity_, {"L:ALL", "EN:TRUE"}, 0xC86A0003},
        {"TX INJECT-ERRORS", &inject_, {"L:0", "C:3"}, 0xC86A0003},
        {"a lane past the lane count", &txStatus_, {"L:4"}, 1},
    };
    sim::SbusChipModel &chip = Model(0).serdes().ethernet();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Words words = c.words;
        text_.clear();
        Peer().received.clear();
        chip.ClearAccesses();
        EXPECT_EQ((*c.run)(*adapter_, words), c.status);
        EXPECT_TRUE(text_.empty()) << text_;
        EXPECT_TRUE(Received().empty()) << "no firmware command";
        EXPECT_TRUE(chip.Accesses().empty()) << "no SerDes bus access";
    }
}

TEST_F(OskalandSerdes, PatternSpeedCodesAndEveryLaneInOrder)
{
    const struct {
        Words words;
        u32 code;
    } codes[] = {{{"L:0", "SPD:50G-PAM4", "PAT:PRBS13Q", "PRE:TRUE"}, 10},
                 {{"L:0", "SPD:50G-PAM4", "PAT:PRBS13Q", "GE:TRUE", "PRE:TRUE", "TX:TRUE"}, 15},
                 {{"L:0", "SPD:10G", "PAT:PRBS7", "TX:TRUE"}, 2}};
    std::string text;
    for (const auto &c : codes) {
        Words words = c.words;
        Peer().received.clear();
        ASSERT_EQ(adapter_->TxSetPattern(words, text), 0u);
        ASSERT_EQ(Received().size(), 3u);
        EXPECT_EQ(Received()[0], DfxWord(0x02, 0, c.code));
    }
    EXPECT_TRUE(text.empty());
    Words all = {"L:ALL", "SPD:25G", "PAT:PRBS31"};
    Peer().received.clear();
    ASSERT_EQ(adapter_->RxSetPattern(all, text), 0u);
    const std::vector<u32> sent = Received();
    ASSERT_EQ(sent.size(), 12u);
    for (u32 lane = 0; lane < 4; lane++) {
        EXPECT_EQ(sent[lane], DfxWord(0x02, lane, 4)) << "speeds first, lane by lane";
        EXPECT_EQ(sent[4 + lane] >> 16, (0x01u << 4 | lane)) << "then the transmitters";
        EXPECT_EQ(sent[8 + lane] >> 16 & 0xF, lane) << "then the patterns";
    }
}

TEST_F(OskalandSerdes, ForcedTapsByVariantPolarityAndInjection)
{
    // Above the boundary three taps, the sum 2 × (|C0| + |CM1|) + |C1|.
    adapter_->deviceId = 0x159D;
    Words over = {"L:0", "CM1:-4", "C0:20", "C1:6"};
    EXPECT_EQ(adapter_->SetTxffeForce(over), 1u);
    Words exact = {"L:0", "CM1:-2", "C0:10", "C1:8"};
    ASSERT_EQ(adapter_->SetTxffeForce(exact), 0u);
    EXPECT_EQ(Received().size(), 3u);
    // At or below it four taps, the plain sum, CM2 required.
    adapter_->deviceId = 0x1592;
    Peer().received.clear();
    Words four = {"L:1", "CM1:-10", "C0:5", "C1:2", "CM2:-15"};
    ASSERT_EQ(adapter_->SetTxffeForce(four), 0u);
    ASSERT_EQ(Received().size(), 4u);
    EXPECT_EQ(Received()[3], DfxWord(0x04, 1, 3u << 14 | 0xF1)) << "CM2 in the fourth tap";

    Peer().received.clear();
    Words one = {"L:2", "EN:TRUE"};
    ASSERT_EQ(adapter_->SetTxInvertPolarity(one), 0u);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0] >> 16 & 0xF, 2u);
    Peer().received.clear();
    Words every = {"L:ALL", "EN:FALSE"};
    ASSERT_EQ(adapter_->SetRxInvertPolarity(every), 0u);
    EXPECT_EQ(Received().size(), 4u);

    Peer().received.clear();
    Words inject = {"L:1", "C:0"};
    ASSERT_EQ(adapter_->InjectErrorsOnTxPath(inject), 0u);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0] & 0xFFFF, 0u);

    Peer().errorCount = 42;
    Words lane = {"L:3"};
    std::string json;
    ASSERT_EQ(adapter_->GetRxErrorCount(lane, json), 0u);
    EXPECT_EQ(JsonKeys(json), (std::vector<std::string>{"ERROR-COUNT"}));
    EXPECT_NE(json.find("42"), std::string::npos);
    Words clear = {"L:ALL"};
    ASSERT_EQ(adapter_->RxClearErrorCount(clear), 0u);
    EXPECT_EQ(Peer().errorCount, 0u);
}

TEST_F(OskalandSerdes, TemperatureByVariantAndVoltage)
{
    Peer().temperature = 0x105; // the sign bit and magnitude 5
    Words none;
    std::string json;
    ASSERT_EQ(adapter_->GetSystemTemperature(none, json), 0u);
    EXPECT_EQ(JsonKeys(json), (std::vector<std::string>{"TEMPERATURE"}));
    EXPECT_NE(json.find("\"-5 C\""), std::string::npos) << json;
    Words ignored = {"PHYOKL", "SIDEWAYS", "TEMP", "phy:okl", "SIDE:LINE"};
    ASSERT_EQ(adapter_->GetSystemTemperature(ignored, json), 0u);

    // The two-SerDes variant reads the SerDes sensor instead.
    Adapter_Oskaland *two = Add(2);
    ASSERT_NE(two, nullptr);
    std::string error;
    ASSERT_TRUE(Model(1).serdes().ethernet().Configure("sensor-temp", "311", &error)) << error;
    ASSERT_TRUE(Model(1).serdes().ethernet().Configure("sensor-volt", "850", &error)) << error;
    const size_t firmwareReadings = Peer().received.size();
    ASSERT_EQ(two->GetSystemTemperature(none, json), 0u);
    EXPECT_NE(json.find("\"38 C\""), std::string::npos) << json;
    EXPECT_EQ(Model(1).firmware().dfx.received.size(), 0u);
    EXPECT_EQ(Peer().received.size(), firmwareReadings);
    ASSERT_EQ(two->GetSystemVoltage(none, json), 0u);
    EXPECT_EQ(JsonKeys(json), (std::vector<std::string>{"VOLTAGE"}));
    EXPECT_NE(json.find("\"850 mV\""), std::string::npos) << json;
}

// PCIe lanes are 0 to 15 and the eye words are checked before the PCIe
// SerDes are touched; GET-VOM's size scan has no X-RES word of its own.
TEST_F(OskalandSerdes, PcieReceiveWordsRefusedBeforeAnyAccess)
{
    sim::SbusChipModel &chip = Model(0).serdes().pcie();
    std::string text;
    const struct {
        const char *name;
        bool plot;
        Words words;
    } cases[] = {
        {"no words", true, {}},
        {"lane 16", true, {"L:16"}},
        {"no lane", false, {"MIN-DWELL:1E6"}},
        {"minimum above the default maximum", true, {"L:0", "MIN-DWELL:1E7"}},
        {"Y step 3", false, {"L:0", "Y-STEP:3"}},
        {"X resolution 96", true, {"L:0", "X-RES:96"}},
        {"three parts", true, {"L:0:1"}},
    };
    for (const auto &c : cases) {
        Words words = c.words;
        chip.ClearAccesses();
        text = "untouched";
        EXPECT_EQ(c.plot ? adapter_->PCIeRxGetEye(words, text) : adapter_->PCIeRxGetVOM(words, text), 1u) << c.name;
        EXPECT_EQ(text, "untouched") << c.name;
        EXPECT_TRUE(chip.Accesses().empty()) << c.name;
    }
    EXPECT_EQ(adapter_->PCIeRxGetStatus({}, text), 1u);
    EXPECT_EQ(adapter_->PCIeRxGetStatus({"L:99"}, text), 1u);
}

// The simulated SerDes give an open eye: the SerDes library captures it over
// the side band (a PHY word is no word of RX GET-EYE), and the report's middle
// row peaks in its middle column, well above its edges.
TEST_F(OskalandSerdes, ReceiveEyeFromTheSimulatedSerdes)
{
    Words words = {"PHY:NONE", "L:1", "MIN-DWELL:1E6", "MAX-DWELL:1E6", "X-RES:32"};
    std::string json;
    ASSERT_EQ(adapter_->RxGetEye(words, json), 0u);
    boost::property_tree::ptree tree;
    ASSERT_NO_THROW(tree = ParseJson(json)) << json.substr(0, 200);
    std::vector<std::vector<double>> rows;
    for (const auto &child : tree) {
        if (child.first.find_first_not_of("0123456789") != std::string::npos)
            break;
        ASSERT_EQ(child.first, std::to_string(rows.size()));
        rows.emplace_back();
        for (const auto &value : child.second)
            rows.back().push_back(value.second.get_value<double>());
    }
    ASSERT_GT(rows.size(), 10u);
    EXPECT_EQ(tree.get_child("Y-SCALE").size(), rows.size());
    EXPECT_EQ(tree.get_child("X-SCALE").size(), 33u) << "X resolution 32";
    const std::vector<double> &middle = rows[rows.size() / 2];
    ASSERT_EQ(middle.size(), 33u);
    EXPECT_GT(middle[16], middle.front() + 5) << json.substr(0, 400);
    EXPECT_GT(middle[16], middle.back() + 5);
}

} // namespace
} // namespace zkt::test
