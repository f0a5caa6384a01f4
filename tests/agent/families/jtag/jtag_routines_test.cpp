// The JTAG register access routines over the simulated cables: what they pack
// into the library's buffers, how they decode what comes back, where they
// stop on a failed step, and the boards answering them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "../../../support/program_output.h"
#include "../../../zel/zel_test_support.h"
#include "jtag_test_support.h"
#include "sim/jtag/jtag_boards.h"

namespace zkt::test {
namespace {

using Bytes = std::vector<u8>;
using sim::jtag::BrenmoorBoard;

class JtagRoutinesTest : public JtagHostTest {
protected:
    void OnBrenmoor(const std::string &settings = "")
    {
        Install("jtag-cable high brenmoor\n" + settings);
        JtagSetCable(handle());
        cable().clocks = 0; // the probe's selection gave its own
        host().ClearCalls();
    }
    // Faults armed after the scan, so that the probes do not spend them.
    void Fail(u32 ordinal, u32 count = 0, u32 skip = 0) { host().FailOrdinal(ordinal, count, skip); }
    // The DR writes the sequences appended, in order.
    std::vector<Bytes> QueuedDr(u32 bits)
    {
        std::vector<Bytes> found;
        for (const auto &call : host().CallsOf(23))
            if (call.selector == 0 && call.bits == bits)
                found.push_back(call.bytes);
        return found;
    }
};

TEST_F(JtagRoutinesTest, BitReversalsMirrorTheWord)
{
    EXPECT_EQ(BitReverse32(1), 0x80000000u);
    EXPECT_EQ(BitReverse64(1), 1ull << 63);
    EXPECT_EQ(BitReverse32(0x12345678), 0x1E6A2C48u);
    EXPECT_EQ(BitReverse64(0x00000000000000F1ull), 0x8F00000000000000ull);
}

// The 40-bit command word goes out most significant bit first: the start
// bit is the first bit of byte 0, the direction bit the last of byte 4.
TEST_F(JtagRoutinesTest, CommandWordsPackMostSignificantBitFirst)
{
    struct Case {
        u32 address;
        bool read;
        Bytes packed;
    } cases[] = {
        {0, true, {0x01, 0x00, 0x00, 0x00, 0xC0}},
        {0xA4038, true, {0xA1, 0x04, 0x38, 0x00, 0xC0}},
        {0, false, {0x01, 0x00, 0x00, 0x00, 0x40}},
    };
    for (const Case &c : cases) {
        OnBrenmoor();
        JtagSelectTap(1);
        u32 value = 0;
        if (c.read)
            JtagCommandRead(c.address, 0, 0, 0, 1, &value);
        else
            JtagCommandWrite(c.address, 0, 0, 0, 1, 0);
        const auto words = QueuedDr(40);
        ASSERT_EQ(words.size(), 1u) << c.address;
        EXPECT_EQ(words[0], c.packed) << std::hex << c.address << " read " << c.read;
        TearDown();
    }
}

TEST_F(JtagRoutinesTest, TapSelectionAndDataWordsPack)
{
    struct Case {
        u32 tap;
        Bytes packed;
    } cases[] = {{1, {0x00, 0x02}}, {128, {0x04, 0x00}}};
    for (const Case &c : cases) {
        OnBrenmoor();
        JtagSelectTap(c.tap);
        EXPECT_EQ(QueuedDr(10), std::vector<Bytes>{c.packed}) << c.tap;
        EXPECT_EQ(board<BrenmoorBoard>().tap(), c.tap);
        EXPECT_EQ(cable().clocks, 4u);
        TearDown();
    }
    OnBrenmoor();
    JtagSelectTap(1);
    JtagCommandWrite(0x40, 0, 0, 0, 1, 1);
    EXPECT_EQ(QueuedDr(32), std::vector<Bytes>{Bytes({0x00, 0x00, 0x00, 0x80})});
}

TEST_F(JtagRoutinesTest, CommandWritesAndReadsReachTheBoardRegisters)
{
    OnBrenmoor();
    JtagSelectTap(1);
    JtagCommandWrite(0x1C0480, 0, 0, 0, 1, 0x89ABCDEF);
    EXPECT_EQ(board<BrenmoorBoard>().mac().Peek(0x1C0480), 0x89ABCDEFu);
    board<BrenmoorBoard>().mac().Poke(0x20, 0x00C0FFEE);
    u32 value = 0;
    EXPECT_EQ(JtagCommandRead(0x20, 0, 0, 0, 1, &value), 0u);
    EXPECT_EQ(value, 0x00C0FFEEu);
    // On the analog TAP the command register is not there.
    JtagSelectTap(128);
    JtagCommandRead(0x20, 0, 0, 0, 1, &value);
    EXPECT_EQ(value, 0u);
}

// The read-modify-write keeps the bits outside the field; its write address
// carries 0xF in the top four bits, the read before it does not.
TEST_F(JtagRoutinesTest, ReadModifyWriteMergesTheField)
{
    struct Case {
        u32 high, low, value, old, expected;
    } cases[] = {
        {31, 0, 0x12345678, 0xFFFF00F0, 0x12345678},
        {5, 5, 1, 0x0F0F0F00, 0x0F0F0F20},
        {5, 5, 0, 0xFFFFFFFF, 0xFFFFFFDF},
        {15, 8, 0x1AB, 0, 0x0000AB00},
    };
    for (const Case &c : cases) {
        OnBrenmoor();
        JtagSelectTap(128);
        board<BrenmoorBoard>().mac().Poke(0x640, c.old);
        host().ClearCalls();
        JtagReadModifyWrite32(0x640, c.high, c.low, c.value, 2);
        EXPECT_EQ(board<BrenmoorBoard>().mac().Peek(0x640), c.expected) << c.high << ":" << c.low;
        const auto words = QueuedDr(32);
        ASSERT_EQ(words.size(), 3u); // read address, write address, data
        EXPECT_EQ(BitReverse32(words[0][0] | words[0][1] << 8 | words[0][2] << 16 | (u32)words[0][3] << 24),
                  0x00020640u);
        EXPECT_EQ(BitReverse32(words[1][0] | words[1][1] << 8 | words[1][2] << 16 | (u32)words[1][3] << 24),
                  0xF0020640u);
        EXPECT_EQ(JtagRead32(0x640, 31, 0, 2), c.expected);
        TearDown();
    }
}

TEST_F(JtagRoutinesTest, FailingCableReadsTheBadValueAndACommandReadOfZero)
{
    OnBrenmoor();
    Fail(21);
    board<BrenmoorBoard>().mac().Poke(0x640, 0x1234);
    EXPECT_EQ(JtagRead32(0x640, 31, 0, 2), kJtagBadRead);
    u32 value = 0xFFFF;
    EXPECT_EQ(JtagCommandRead(0x640, 0, 0, 0, 1, &value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_NE(brenmoorJtag.lastStatus, 0u);
}

// A failed clear ends the selection at once, but the clocks still follow.
// An address word one of whose steps was lost leaves the register of the
// access before addressed, even when the run after it succeeds: the read
// answers the bad value rather than that register's word, and a write sends
// no data word into it.
TEST_F(JtagRoutinesTest, LostAddressStepsFailTheRegisterAccess)
{
    using sim::BrenmoorHssModel;
    struct Case {
        const char *name;
        u32 skip; // appends of the address write before the lost one
    } cases[] = {{"instruction", 0}, {"address word", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnBrenmoor();
        auto &hss = board<BrenmoorBoard>().hss();
        hss.Poke(BrenmoorHssModel::kAnalog, 0x10, 0xAAAA);
        hss.Poke(BrenmoorHssModel::kAnalog, 0x20, 0xBBBB);
        JtagSelectTap(128);
        ASSERT_EQ(JtagRead32(0x10, 31, 0, 1), 0xAAAAu);
        Fail(23, 1, c.skip);
        EXPECT_EQ(JtagRead32(0x20, 31, 0, 1), kJtagBadRead);
        Fail(23, 1, c.skip);
        host().ClearCalls();
        JtagWriteRegister(0xF0010020, 0x1234);
        size_t dataInstructions = 0; // instruction-register appends of the data word
        for (const auto &call : host().CallsOf(23))
            dataInstructions += call.selector == 1 && call.bytes == Bytes{0x2C};
        EXPECT_EQ(dataInstructions, 0u);
        EXPECT_EQ(hss.Peek(BrenmoorHssModel::kAnalog, 0x10), 0xAAAAu);
        EXPECT_EQ(hss.Peek(BrenmoorHssModel::kAnalog, 0x20), 0xBBBBu);
        TearDown();
    }
}

TEST_F(JtagRoutinesTest, FourClocksFollowAFailedClear)
{
    OnBrenmoor();
    Fail(22, 1);
    JtagSelectTap(128);
    EXPECT_TRUE(host().CallsOf(23).empty());
    EXPECT_TRUE(host().CallsOf(21).empty());
    ASSERT_EQ(host().CallsOf(26).size(), 1u);
    EXPECT_EQ(host().CallsOf(26)[0].bits, 4u);
    EXPECT_EQ(brenmoorJtag.lastStatus, 0u);
    EXPECT_EQ(board<BrenmoorBoard>().tap(), 1u); // the probe's selection stays
}

// A tested step that fails stops the command read before the run.
TEST_F(JtagRoutinesTest, CommandReadStopsAtAFailedStep)
{
    struct Case {
        u32 ordinal, skip;
        size_t appends;
    } cases[] = {{22, 0, 0}, {23, 0, 1}, {23, 1, 2}, {23, 2, 3}, {24, 0, 3}};
    for (const Case &c : cases) {
        OnBrenmoor();
        Fail(c.ordinal, 1, c.skip);
        const std::string fault = std::to_string(c.ordinal) + ":" + std::to_string(c.skip);
        u32 value = 5;
        JtagCommandRead(0, 0, 0, 0, 1, &value);
        EXPECT_EQ(host().CallsOf(23).size(), c.appends) << fault;
        EXPECT_TRUE(host().CallsOf(21).empty()) << fault;
        EXPECT_EQ(value, 0u);
        TearDown();
    }
}

// The ID and data reads answer a failed step (the instruction shift or the
// data shift of the ID; the clear, the read's append or the run of the data
// read) as a failure, and the data read stops where its step failed.
TEST_F(JtagRoutinesTest, IdAndDataReadsAnswerTheStepThatFailed)
{
    struct Case {
        bool id;       // JtagReadId, else JtagReadData
        u32 ordinal;   // 0: no fault
        bool failed;
        size_t runs;
    } cases[] = {{true, 0, false, 0},  {true, 12, true, 0},  {true, 13, true, 0},  {false, 0, false, 1},
                 {false, 22, true, 0}, {false, 24, true, 0}, {false, 21, true, 1}};
    for (const Case &c : cases) {
        OnBrenmoor();
        if (c.ordinal)
            Fail(c.ordinal, 1);
        const std::string fault = std::string(c.id ? "id " : "data ") + std::to_string(c.ordinal);
        u32 value = 0;
        const bool failed = c.id ? JtagReadId(&value) != 0 : JtagReadData(&value) != 0;
        EXPECT_EQ(failed, c.failed) << fault;
        EXPECT_EQ(host().CallsOf(21).size(), c.runs) << fault;
        if (c.ordinal == 22) {
            EXPECT_TRUE(host().CallsOf(23).empty()) << fault;
        }
        TearDown();
    }
}

TEST_F(JtagRoutinesTest, WendrakAddressWordAndCoreSpaceWrite)
{
    Install("jtag-cable high wendrak\n");
    host().ClearCalls();
    u32 value = 0;
    EXPECT_EQ(WendrakJtagRead(handle(), 0, 1, 0x10014, &value), 0u);
    std::vector<Bytes> dr22, dr33;
    for (const auto &call : host().CallsOf(12)) {
        if (call.selector == 0 && call.bits == 22)
            dr22.push_back(call.bytes);
        if (call.selector == 0 && call.bits == 33)
            dr33.push_back(call.bytes);
    }
    ASSERT_EQ(dr22.size(), 1u);
    EXPECT_EQ(dr22[0], Bytes({0x14, 0x00, 0x03}));
    EXPECT_TRUE(dr33.empty()); // space 0 writes nothing before the read
    host().ClearCalls();
    value = 0x4200;
    EXPECT_EQ(WendrakJtagRead(handle(), 1, 0, 0, &value), 0u);
    ASSERT_EQ(host().CallsOf(12).size(), 11u);
    const auto first = host().CallsOf(12)[3];
    ASSERT_EQ(first.bits, 33u);
    EXPECT_EQ(first.bytes, Bytes({0x00, 0x42, 0x01, 0x00, 0x00})); // bit 16 set first
}

TEST_F(JtagRoutinesTest, WendrakAccessesReachEachPortAndStopAtAFailedShift)
{
    Install("jtag-cable high wendrak\n");
    auto &wendrak = board<sim::jtag::WendrakBoard>();
    EXPECT_EQ(WendrakJtagWrite(handle(), 0, 1, 0x4260, 0xA5A5F00F), 0u);
    EXPECT_EQ(wendrak.csr(1).Peek(0x4260), 0xA5A5F00Fu);
    EXPECT_EQ(wendrak.csr(0).Peek(0x4260), 0u);
    u32 value = 0;
    EXPECT_EQ(WendrakJtagRead(handle(), 0, 1, 0x4260, &value), 0u);
    EXPECT_EQ(value, 0xA5A5F00Fu);
    host().FailOrdinal(12, 1, 2);
    host().ClearCalls();
    EXPECT_EQ(WendrakJtagWrite(handle(), 0, 0, 0x4260, 1), 1u);
    EXPECT_EQ(host().CallsOf(12).size(), 3u);
}

TEST_F(JtagRoutinesTest, CalderwynWordsCarryCommandAddressAndData)
{
    Install("jtag-cable high calderwyn\n");
    host().ClearCalls();
    EXPECT_TRUE(CalderwynJtagWrite(handle(), 0x1234, 0xCAFEF00D));
    const auto writes = host().CallsOf(12);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[2].bytes, Bytes({0x0D, 0xF0, 0xFE, 0xCA, 0x34, 0x12, 0x10}));
    u32 value = 0;
    EXPECT_TRUE(CalderwynJtagRead(handle(), 0x1234, &value));
    EXPECT_EQ(value, 0xCAFEF00Du);
    host().FailOrdinal(13, 1);
    value = 7;
    EXPECT_FALSE(CalderwynJtagRead(handle(), 0x1234, &value));
    EXPECT_EQ(value, 0u);
}

TEST_F(JtagRoutinesTest, OndelSelectionChoosesTheSpaces)
{
    Install("jtag-cable high ondel\n");
    OndelJtagSetCable(handle());
    auto &ondel = board<sim::jtag::OndelBoard>();
    OndelJtagSelect(0);
    OndelJtagReadModifyWrite32Space2(0x8, 31, 0, 0x11112222);
    EXPECT_EQ(ondel.mac().Peek(0x8), 0x11112222u);
    EXPECT_EQ(OndelJtagRead32Space2(0x8, 31, 0), 0x11112222u);
    OndelJtagSelect(1);
    EXPECT_TRUE(ondel.serdes_selected());
    OndelJtagReadModifyWrite32Space0(0x834, 7, 4, 0xA);
    EXPECT_EQ(ondel.serdes().Peek(sim::OndelSerdesModel::kSide, 0x834), 0xA0u);
    u32 id = 0;
    EXPECT_EQ(OndelJtagReadId(&id), 0);
    EXPECT_EQ(id, sim::jtag::kOndelId);
}

// The trace of a command read and a register read decodes, with a logic
// analyser's JTAG decoder, to the instructions and data words shifted.
TEST_F(JtagRoutinesTest, TraceDecodesToTheShiftedRegisters)
{
    const std::string sigrok = "/usr/bin/sigrok-cli";
    if (access(sigrok.c_str(), X_OK) != 0)
        GTEST_SKIP() << "sigrok-cli is not installed";
    ScratchDir scratch;
    const std::string vcd = scratch.file("shifts.vcd"), out = scratch.file("decoded.txt");
    OnBrenmoor("jtag-setting register 0x20:0x8badf00d\n");
    ASSERT_TRUE(cable().trace.Start(vcd));
    JtagSelectTap(1);
    u32 value = 0;
    JtagCommandRead(0x20, 0, 0, 0, 1, &value);
    EXPECT_EQ(value, 0x8BADF00Du);
    cable().trace.Stop();
    ASSERT_EQ(RunWithOutputTo(out, sigrok,
                              {"-i", vcd, "-I", "vcd", "-P", "jtag:tdi=TDI:tdo=TDO:tck=TCK:tms=TMS", "-A",
                               "jtag=bitstring-tdi:bitstring-tdo"}),
              0);
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    // Each annotation line: the register and its bits, the last shifted first
    // ("jtag-1: IR TDI: 100101 (0x25), 6 bits").
    std::vector<std::string> irs, drTdi, drTdo;
    std::regex line("jtag-1: (IR|DR) (TDI|TDO): ([01]+) ");
    const std::string all = text.str();
    for (std::sregex_iterator it(all.begin(), all.end(), line), end; it != end; ++it) {
        const std::string kind = (*it)[1].str() + (*it)[2].str();
        if (kind == "IRTDI")
            irs.push_back((*it)[3].str());
        else if (kind == "DRTDI")
            drTdi.push_back((*it)[3].str());
        else if (kind == "DRTDO")
            drTdo.push_back((*it)[3].str());
    }
    ASSERT_EQ(irs.size(), 3u) << all;
    EXPECT_EQ(irs[0], "1111111111111110");
    EXPECT_EQ(irs[1], "1111111111101001");
    EXPECT_EQ(irs[2], "1111111111101010");
    ASSERT_EQ(drTdi.size(), 3u) << all;
    EXPECT_EQ(drTdi[0], "1000000000"); // TAP 1, most significant first: the 1 shifted last
    // The command word shifted most significant bit first reads back reversed.
    EXPECT_EQ(drTdi[1].size(), 40u);
    EXPECT_EQ(drTdi[1].substr(38, 2), "01"); // the start bit shifted first
    ASSERT_EQ(drTdo.size(), 3u) << all;
    // The read-back: two bits, then the value most significant first.
    std::string expect;
    for (int b = 0; b < 32; b++)
        expect += (0x8BADF00Du >> b & 1) ? '1' : '0';
    EXPECT_EQ(drTdo[2], expect + "00");
}

} // namespace
} // namespace zkt::test
