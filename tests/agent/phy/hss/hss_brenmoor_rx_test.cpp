// The 40-gigabit HSS object's receive read-outs on the simulated SerDes
// block: state names and the lane selection, the link partner's
// coefficients, the frequency offset (against an independent Python
// computation), VOM with a stuck sample, PCIVOM's median, and the
// GETRXSTATUS report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "json_writer.h"
#include "vtcl.h"

namespace hss_brenmoor_rx_test {

using zkt::test::BrenmoorHssFixture;
using zkt::test::ResultLines;

// Two ports of four lanes: port 1 on physical lanes 4-7; or one lane each.
struct FourLanes : BrenmoorHssFixture {
    // The object is built in the constructor because the tests dereference hss at once. Active
    // ports 0x03 with no lane disabled give four lanes per port, so lane n of port 1 is physical
    // lane n + 4.
    FourLanes() : BrenmoorHssFixture(0x1B1B, 0, 0, 0, 0x03, 1) { Build(); }
    // Takes the physical lane, not the port's own number: lane 2 of the port is passed as 6, and
    // offset 0x3AC then lands at 0x63AC.
    void Lane(u32 physical, u32 offset, u32 value) { adapter.model.Poke(0, physical * 0x1000 + offset, value); }
};
struct OneLane : BrenmoorHssFixture {
    // 0xF switches lanes off and 0x0F makes all four ports active, which leaves port 1 a single
    // lane, physical lane 4. Its registers therefore start at 0x4000.
    OneLane() : BrenmoorHssFixture(0x1B1B, 0, 0, 0xF, 0x0F, 1) { Build(); }
};

TEST(BrenmoorRx, DspAndTrainingStateNames)
{
    FourLanes f;
    HSS_Brenmoor &hss = *f.hss;
    // Samples from both ends of the name table; 17 is the last value with a name, which is why 18
    // serves as the bad state below.
    const std::pair<u32, const char *> dsp[] = {{0, "Idle"}, {7, "WaitForFrameLock"}, {16, "PreLink"}, {17, "LinkUp"}};
    for (const auto &[value, name] : dsp) {
        f.Lane(4, 0x720, value);
        std::string out;
        EXPECT_EQ(hss.GetDSPState(0, out), 0u);
        EXPECT_EQ(out, name);
        CFunctionInfo record;
        hss.GetDSPState(0, &record);
        EXPECT_EQ(ResultLines(record), std::vector<std::string>{std::string("DSPState:") + name});
    }
    // The two overloads treat an unnamed state differently: the string one returns 1 and leaves
    // the caller's text alone, while the record one still adds a BadState result along with an
    // error.
    f.Lane(4, 0x720, 18);
    std::string kept = "kept";
    EXPECT_EQ(hss.GetDSPState(0, kept), 1u);
    EXPECT_EQ(kept, "kept");
    CFunctionInfo bad;
    hss.GetDSPState(0, &bad);
    EXPECT_EQ(ResultLines(bad), std::vector<std::string>{"DSPState:BadState"});
    EXPECT_EQ(bad.errors, std::list<std::string>{"Unknown DSP State\r\n"});

    // A lane beyond the port: every lane, each after its "Lane".
    for (u32 lane = 4; lane < 8; lane++)
        f.Lane(lane, 0x720, lane + 10);
    // The loop above stored physical lane + 10, so lanes 0 to 3 hold 14, 15, 16 and 17 and each
    // result line shows which register it came from.
    CFunctionInfo all;
    hss.GetDSPState(9, &all);
    EXPECT_EQ(ResultLines(all), (std::vector<std::string>{"Lane:0", "DSPState:LocRcvReady", "Lane:1",
                                                          "DSPState:WaitForPcsLock", "Lane:2", "DSPState:PreLink",
                                                          "Lane:3", "DSPState:LinkUp"}));

    // Unlike the DSP state, a training value without a state of its own is no failure: 0x95
    // returns 0 and gives the text INVALID STATE.
    const std::pair<u32, const char *> training[] = {{0x85, "IN_WAIT_200"}, {0x95, "INVALID STATE"}, {0x0F, "TFL_OFF"}};
    for (const auto &[value, name] : training) {
        f.Lane(6, 0x3AC, value);
        std::string out;
        EXPECT_EQ(hss.GetTFLState(2, out), 0u);
        EXPECT_EQ(out, name);
    }
    std::string untouched = "x";
    // The port's lanes are 0 to 3, so 4 is the first one refused. This overload has room for one
    // name and does not fall back to reporting every lane.
    EXPECT_EQ(hss.GetTFLState(4, untouched), 1u);
    // Lane 2 is physical lane 6, hence 0x63AC. The status of a failed read comes back unchanged
    // rather than as the general 1, and the output string stays as it was.
    f.adapter.model.FailReads(0, 0x63AC, 0xC86A2002);
    EXPECT_EQ(hss.GetTFLState(2, untouched), 0xC86A2002u);
    EXPECT_EQ(untouched, "x");
}

TEST(BrenmoorRx, PartnerCoefficients)
{
    FourLanes f;
    HSS_Brenmoor &hss = *f.hss;
    // Each coefficient is a signed byte: C0 in bits 7:0, CM1 in bits 15:8 and C1 in bits 23:16.
    // Here 0x80 reads as -128, 0xFF as -1 and 0x00 as 0.
    f.Lane(5, 0x3E4, 0x00FF80);
    CFunctionInfo record;
    EXPECT_EQ(hss.GetRemoteTXFFE(1, &record), 0u);
    EXPECT_EQ(ResultLines(record), (std::vector<std::string>{"Rem_TXFFE_CM1:-1", "Rem_TXFFE_C0:-128", "Rem_TXFFE_C1:0"}));
    JSONWriter json;
    EXPECT_EQ(hss.GetRemoteTXFFE(std::string("1"), json), 0u);
    EXPECT_EQ(json.GetJsonString(), "{\r\n    \"Rem-TX-CM1\":-1,\r\n    \"Rem-TX-C0\":-128,\r\n    \"Rem-TX-C1\":0\r\n}");
    JSONWriter zeros;
    EXPECT_EQ(hss.GetRemoteTXFFE(std::string("00000000001"), zeros), 0u) << "leading zeros: lane 1";
    EXPECT_EQ(zeros.GetJsonString(), json.GetJsonString());
    // Lane texts at the edges of the parser: 4 is one past the port, also when padded with zeros;
    // 256 would become lane 0 if cut to eight bits; 99999999999 does not fit 32 bits; a sign or a
    // letter is refused. The writer must stay empty for each.
    for (const char *bad : {"4", "", "X1", "256", "99999999999", "000000000004", "+1"}) {
        JSONWriter none;
        EXPECT_EQ(hss.GetRemoteTXFFE(std::string(bad), none), 1u) << bad;
        EXPECT_EQ(none.GetJsonString(), "{\r\n}") << bad;
    }
}

TEST(BrenmoorRx, FrequencyOffsetAgreesWithPython)
{
    FourLanes f;
    HSS_Brenmoor &hss = *f.hss;
    struct Case {
        u32 firstLaneMode;
        const char *clock;
        u32 counter;
    };
    // The lane's mode selects the reference clock, and each clock has its own nominal counter:
    // 1003200 at 322.265625, 1024000 at 312.5 and 1228800 at 125. The rows sit on or near these
    // values.
    const Case cases[] = {
        {0x484, "322.265625", 1003200}, {0x484, "322.265625", 1003201}, {0x2484, "322.265625", 1002000},
        {0x248, "312.5", 1024000},      {0x248, "312.5", 1024100},      {0x40020, "125", 1228800},
        {0x40020, "125", 1228700},
    };
    std::vector<std::string> requests, ours;
    for (const Case &c : cases) {
        f.Lane(4, 0x814, c.firstLaneMode);
        f.Lane(4, 0x8C0, c.counter);
        CFunctionInfo record;
        hss.GetPPM(0, &record);
        const std::vector<std::string> lines = ResultLines(record);
        ASSERT_EQ(lines.size(), 2u);
        std::ostringstream pair;
        // Seventeen digits carry a double through text without loss, so the tolerances below only
        // have to cover the rounding in the result lines themselves.
        pair.precision(17);
        // The first result line is the frequency and the second the offset in ppm; the model
        // prints its pair in the same order.
        pair << std::strtod(lines[0].substr(lines[0].find(':') + 1).c_str(), nullptr) << " "
             << std::strtod(lines[1].substr(lines[1].find(':') + 1).c_str(), nullptr);
        ours.push_back(pair.str());
        requests.push_back("ppm " + std::to_string(c.counter) + " " + c.clock);
        EXPECT_TRUE(record.errors.empty());
    }
    const std::vector<std::string> python = zkt::test::PythonLines("brenmoor_rx_values.py", requests);
    ASSERT_EQ(python.size(), ours.size());
    for (size_t i = 0; i < ours.size(); i++) {
        double mine[2], theirs[2];
        std::istringstream(ours[i]) >> mine[0] >> mine[1];
        std::istringstream(python[i]) >> theirs[0] >> theirs[1];
        // As printed: six significant digits.
        EXPECT_NEAR(mine[0], theirs[0], 1e-3) << requests[i];
        // The ppm tolerance is wider because the values are larger. Counter 1002000 is 1200 below
        // nominal, about -1196.17 ppm, and six digits leave an error of up to 0.005.
        EXPECT_NEAR(mine[1], theirs[1], 1e-2) << requests[i];
    }
    // KR nominal: 0 ppm exactly.
    EXPECT_EQ(ours[0].substr(ours[0].find(' ')), " 0");

    // XFI on the first lane: every lane gets the error and zeros; the reset
    // value of a counter adds its own error beside the values.
    f.Lane(4, 0x814, 0x1484);
    // Only lane 1 (physical lane 5) holds the reset value, so its error is expected once, while
    // the missing clock is reported for all four lanes.
    f.Lane(5, 0x8C0, 0x1FFFFF);
    CFunctionInfo xfi;
    hss.GetPPM(&xfi);
    EXPECT_EQ(std::count(xfi.errors.begin(), xfi.errors.end(), "PPM=0!\r\n"), 4);
    EXPECT_EQ(std::count(xfi.errors.begin(), xfi.errors.end(),
                         "PPM value is the reset value .. clock may be not running\r\n"),
              1);
    EXPECT_EQ(ResultLines(xfi)[1], "PPM_Freq:0");
}

// The text overload takes the mode from the name the adapter reports for the lane, not from the
// lane's registers, and gives the offset rounded to whole ppm.
TEST(BrenmoorRx, FrequencyOffsetByTheReportedModeName)
{
    FourLanes f;
    HSS_Brenmoor &hss = *f.hss;
    struct Case {
        const char *mode;
        u32 counter;
        double delta;
    };
    const Case cases[] = {
        {"KR", 1003200 + 2, 2},     // 1.99 ppm rounds to 2
        {"CR4/KR4", 1003200 - 2, -2},
        {"XAUI", 1024000 + 16, 16}, // 15.625 ppm
        {"KX", 1228800 + 6, 5},     // 4.88 -> 5
        {"SGMII", 1003300, 0},      // no clock for the name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The adapter's table is keyed by the port's lane number as text, whereas the counter
        // below is written to physical lane 6, the same lane on the block.
        f.adapter.laneModes["2"] = c.mode;
        f.Lane(6, 0x8C0, c.counter);
        JSONWriter json;
        EXPECT_EQ(hss.GetPPM(std::string("2"), json), 0u);
        const std::string text = json.GetJsonString();
        // The offset is read as the first value in the JSON object, so this parse depends on the
        // order in which the fields are written.
        const double delta = std::strtod(text.substr(text.find(':') + 1).c_str(), nullptr);
        EXPECT_EQ(delta, c.delta) << text;
    }
    JSONWriter none;
    f.adapter.laneModes.clear();
    EXPECT_EQ(hss.GetPPM(std::string("2"), none), 1u) << "the adapter has no mode for the lane";
    EXPECT_EQ(hss.GetPPM(std::string("7"), none), 1u);
    EXPECT_EQ(none.GetJsonString(), "{\r\n}");
}

// A sample that never finishes is left out of the average (it pulled the
// result down when the sum was divided by the requested count); with no
// sample at all there is no number.
TEST(BrenmoorRx, VomAveragesTheCompletedSamples)
{
    OneLane f;
    // GetVOM also publishes its result as the variable VOM in this global interpreter, which
    // therefore has to exist before the call.
    interp = vtclCreateInterp();
    HSS_Brenmoor &hss = *f.hss;
    f.adapter.model.vom.samples = {40, 44, 48, 52};
    // Starts count from 0, so the second sample, 44, times out. The other three average 46.667,
    // and the factor of 2.5 makes that 116.667. The call still returns 0.
    f.adapter.model.vom.stuckStarts = {1};
    CFunctionInfo record;
    EXPECT_EQ(hss.GetVOM(4, 4, 100, 13, 18, &record), 0u);
    EXPECT_EQ(record.errors, std::list<std::string>{"Timeout Getting VOM Result\r\n"});
    const std::vector<std::string> lines = ResultLines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "VOM:-1");
    const std::vector<std::string> python =
        zkt::test::PythonLines("brenmoor_rx_values.py", {"vom 40 48 52"});
    ASSERT_EQ(python.size(), 1u);
    EXPECT_NEAR(std::strtod(lines[1].substr(4).c_str(), nullptr), std::strtod(python[0].c_str(), nullptr), 1e-3);
    // The two settings passed to GetVOM end up in one lane register, 13 in bits 5:1 and 18 in bits
    // 10:6.
    EXPECT_EQ(f.adapter.model.Peek(0, 0x4660) >> 1 & 0x1F, 13u);
    EXPECT_EQ(f.adapter.model.Peek(0, 0x4660) >> 6 & 0x1F, 18u);
    vtclVarEntry *variable = vtclGetVar2(interp, "VOM", 1);
    ASSERT_NE(variable, nullptr);
    EXPECT_NEAR(std::stod(variable->value), 116.666, 0.01);

    // The odd starting value shows whether the call wrote anything. With every sample stuck the
    // status is still 0, so a caller cannot tell from it that a number was delivered.
    double out = -5;
    f.adapter.model.vom.stuck = true;
    EXPECT_EQ(hss.GetVOM(4, 2, 50, 13, 18, out), 0u);
    EXPECT_EQ(out, -5) << "no sample, no number";
    CFunctionInfo none;
    // A request for zero samples must also give no result, since there is no count to divide by.
    hss.GetVOM(4, 0, 50, 13, 18, &none);
    EXPECT_TRUE(ResultLines(none).empty());
    vtclDeleteInterp(interp);
    // The pointer is global and outlives the test, so it is cleared after the delete to keep later
    // calls from using a freed interpreter.
    interp = nullptr;
}

TEST(BrenmoorRx, PcieMarginMedianAgreesWithPython)
{
    OneLane f;
    std::vector<std::pair<u32, u32>> readings;
    std::string request = "pcivom";
    for (u32 i = 0; i < 16; i++) {
        // The ranges do not overlap, 200 to 212 against 120 to 130, so b is always the larger.
        // Only sample 3 is swapped: (124 << 8, 208 << 8), or 31744 and 53248.
        const u32 b = (200 + i * 7 % 13) << 8, a = (120 + i * 5 % 11) << 8;
        readings.push_back({i == 3 ? a : b, i == 3 ? b : a});  // one sample with p <= q
        request += " " + std::to_string(readings.back().first) + " " + std::to_string(readings.back().second);
    }
    f.adapter.model.pcieReadings = readings;
    const HSS_Brenmoor::PcieVomSample first = f.hss->CalculatePCIVOM(2);
    // The direct call above used up a reading. Rewinding lets GetPCIVOM start at the first one
    // again and see the same 16 samples as the model.
    f.adapter.model.pcieSamples = 0;
    CFunctionInfo record;
    const u64 start = f.clock.Peek();
    EXPECT_EQ(f.hss->GetPCIVOM(2, &record), 0u);
    // The clock counts nanoseconds, so 16 samples at 500 ms apiece take at least 8 simulated
    // seconds.
    EXPECT_GE(f.clock.Peek() - start, 16 * 500000000ull);
    EXPECT_EQ(f.adapter.model.Peek(f.adapter.model.kAnalog, 0x2664), 0x21060Fu);
    const std::vector<std::string> python = zkt::test::PythonLines("brenmoor_rx_values.py", {request});
    ASSERT_EQ(python.size(), 1u);
    std::istringstream fields(python[0]);
    double p, q, r, s, e;
    fields >> p >> q >> r >> s >> e;
    EXPECT_DOUBLE_EQ(first.p, p);
    EXPECT_DOUBLE_EQ(first.q, q);
    EXPECT_DOUBLE_EQ(first.r, r);
    EXPECT_DOUBLE_EQ(first.s, s);
    EXPECT_DOUBLE_EQ(first.e, e);
    // The model prints the five fields of the first sample and then the median over all samples
    // after the word "median", seven characters with its space.
    const double median = std::strtod(python[0].substr(python[0].find("median ") + 7).c_str(), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "EHM12_MEDIAN:%9.6f", median);
    EXPECT_EQ(ResultLines(record), std::vector<std::string>{expected});
}

TEST(BrenmoorRx, ReceiveStatusReport)
{
    // Holds the link down whatever the simulated block says, which makes the report print N/A for
    // VOM instead of measuring.
    struct LinkDown : HSS_Brenmoor {
        using HSS_Brenmoor::HSS_Brenmoor;
        bool AccessLayerLinkUp() override { return up; }
        bool up = false;
    };
    FourLanes f;
    LinkDown hss(&f.adapter);
    _td_RX_STATUS_SETTING vom;
    // Bits 0 and 2 select the port's lanes 0 and 2, physical lanes 4 and 6.
    vom.laneMask = 0x05;
    vom.reportFlags = kRxStatusVom;
    CFunctionInfo record;
    f.output.channel->sends.clear();
    EXPECT_EQ(hss.GetRXStatus(vom, &record), 0u);
    EXPECT_EQ(f.output.channel->All(),
              "Lane: 0\r\nPhysicalLane: 4\r\nVOM:N/A\r\n\r\nLane: 2\r\nPhysicalLane: 6\r\nVOM:N/A\r\n\r\n");

    // Each item is printed before the next starts.
    f.output.channel->sends.clear();
    f.Lane(5, 0x720, 17);
    f.Lane(5, 0x3E4, 0x010203);
    // The report covers lane 1 only, but its PPM takes the clock from the port's first lane, so
    // XFI has to be set on physical lane 4.
    f.Lane(4, 0x814, 0x1484);  // XFI: PPM errors
    _td_RX_STATUS_SETTING items;
    items.laneMask = 0x02;
    // The report has its own order, PPM, DSP state, partner coefficients, whatever the order of
    // the flags. An item's errors are printed ahead of its heading.
    items.reportFlags = kRxStatusDspState | kRxStatusRemoteTxffe | kRxStatusPpm;
    hss.GetRXStatus(items, &record);
    EXPECT_EQ(f.output.channel->All(), "Lane: 1\r\nPhysicalLane: 5\r\n"
                                       "Error: PPM=0!\r\n\r\nRxStatus:PPM\r\nPPM_Freq:0\r\nPPM:0\r\n"
                                       "RxStatus:DSPSTATE\r\nDSPState:LinkUp\r\n"
                                       "RxStatus:REMOTETXFFE\r\nRem_TXFFE_CM1:2\r\nRem_TXFFE_C0:3\r\nRem_TXFFE_C1:1\r\n"
                                       "\r\n");
    EXPECT_TRUE(record.names.empty()) << "emptied after each item";
}

// The samples add up in a 32-bit signed total that wraps like the
// register-width sum it is: two large samples give a negative total, not
// an arithmetic fault that ends the agent.
TEST(BrenmoorRx, VomSumWrapsAtThirtyTwoBits)
{
    OneLane f;
    // Twice 0x7FFFFFF0 is 0xFFFFFFE0, which is -32 as a signed word; over two samples that is -16,
    // and times 2.5 it is -40.
    f.adapter.model.vom.samples = {0x7FFFFFF0u, 0x7FFFFFF0u};
    double out = 0;
    EXPECT_EQ(f.hss->GetVOM(4, 2, 100, 13, 18, out), 0u);
    EXPECT_EQ(out, -32.0 / 2 * 2.5); // 0xFFFFFFE0 as signed, over two samples
}

} // namespace hss_brenmoor_rx_test
