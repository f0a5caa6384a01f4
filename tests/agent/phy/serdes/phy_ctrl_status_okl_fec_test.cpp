// The 100-gigabit PHY's FEC, PCS, signal and autonegotiation status: the
// registers each read-out asks the current PHY's register explorer for, the
// FEC accumulators, a read failing part-way, and the autonegotiation
// description checked by jq; then the same read-outs over the admin queue of
// a simulated 100-gigabit function.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "adapter.h"
#include "phy.h"
#include "phy_ctrl_status_okl.h"
#include "register_explorer_test_support.h"
#include "tests/support/program_output.h"

namespace {

// Stands in the block position for registers named by a full address, such as 0x0300020C, instead
// of by a block and a register number.
constexpr u32 kNoBlock = 0xFFFFFFFF;
// The same status that the real explorer gives for a refused admin command in the last test of
// this file, so both kinds of test expect one value.
constexpr u32 kReadFailed = 0xC86A0A02;

// The MAC's registers by (block, address), with the reads asked for.
class MacRegisters : public RegisterExplorer {
public:
    using RegisterExplorer::RegisterExplorer;
    // Records the read before deciding whether it fails, so a failed read also appears in the
    // list. On failure the output value is left alone.
    u32 ReadNeighbourDevice(u32 destination, u32 block, u32 address, u32 &value) override
    {
        reads.emplace_back(block, address);
        EXPECT_EQ(destination, 2u);
        // The read was just appended, so size() - 1 is its own index. With an emptied list and
        // failAt = 2, the third read fails and three reads are recorded.
        if (reads.size() - 1 == failAt)
            return kReadFailed;
        // operator[] inserts zero for an address not set up, so a test sets just the registers it
        // cares about. Reading does not clear a value: it is returned again until the test changes
        // it.
        value = values[{block, address}];
        return 0;
    }
    std::map<std::pair<u32, u32>, u32> values;
    std::vector<std::pair<u32, u32>> reads;
    size_t failAt = SIZE_MAX; // the read (counted from 0) that fails
};

class OklFecTest : public ::testing::Test {
protected:
    OklFecTest()
    {
        // The PHY gets a pointer to registers_, which is already constructed here because members
        // are initialised before the constructor body runs.
        Phy *phy = new Phy("OKL");
        phy->setRegisterExplorer(&registers_);
        adapter_.addPhy(phy);
        Map(0, 0);
    }
    // Selects the quad and lane from which the read-outs derive their block, address or status
    // bit. Tests call it again to move the same object to another port.
    void Map(u16 quad, u16 lane)
    {
        adapter_.ownPortMapping.pcsQuad = quad;
        adapter_.ownPortMapping.pcsPort = lane;
    }
    // Hands over the reads and empties the list in one step. Each comparison then covers what
    // happened since the last call, and failAt counts from zero again.
    std::vector<std::pair<u32, u32>> TakeReads() { return std::exchange(registers_.reads, {}); }

    // Must be declared before the two members below, whose initialisers take its address.
    CAdapter adapter_;
    MacRegisters registers_{&adapter_};
    PhyCtrlStatusOKL okl_{&adapter_};
};

TEST_F(OklFecTest, RsFecCountersAccumulateTheFirstRegisterOfEachPair)
{
    // Registers 2 and 3 are the corrected pair, 4 and 5 the uncorrected pair. The outputs are
    // running totals, not the last reading: 5, then 5 + 7 = 12, and after the clear 7 again.
    registers_.values[{0x33, 2}] = 5;
    registers_.values[{0x33, 3}] = 0x1000; // the pair's second register does not count
    registers_.values[{0x33, 4}] = 1;
    u64 uncorrected = 0, corrected = 0;
    ASSERT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 5u);
    EXPECT_EQ(uncorrected, 1u);
    EXPECT_EQ(TakeReads(), (std::vector<std::pair<u32, u32>>{{0x33, 2}, {0x33, 3}, {0x33, 4}, {0x33, 5}}));
    registers_.values[{0x33, 2}] = 7;
    ASSERT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 12u);
    EXPECT_EQ(uncorrected, 2u);
    EXPECT_EQ(okl_.ClearAllFECCounters(), 0u);
    ASSERT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 7u);
    EXPECT_EQ(uncorrected, 1u);

    // Quad 1 moves the block from 0x33 to 0x34. Its register 2 adds 100 to the 7 already held; its
    // register 4 is unset, reads as zero and adds nothing.
    Map(1, 0);
    registers_.values[{0x34, 2}] = 100;
    TakeReads();
    ASSERT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 107u) << "one accumulator, whichever quad";
    EXPECT_EQ(TakeReads().front(), (std::pair<u32, u32>{0x34, 2}));

    // A quad other than 0 and 1 is refused before the first read; the status is 1 and not a read
    // error.
    Map(2, 0);
    EXPECT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 1u);
    EXPECT_TRUE(TakeReads().empty());
}

TEST_F(OklFecTest, RsFecReadFailingPartWay)
{
    registers_.values[{0x33, 2}] = 5;
    registers_.values[{0x33, 4}] = 9;
    // A total is updated once both registers of its pair have been read. Hence failing at register
    // 3 leaves the corrected output at 77, while failing at register 4 has already delivered 5.
    const struct {
        size_t failAt;
        u64 corrected, uncorrected; // out-parameters after the failure
        size_t reads;
    } cases[] = {
        {0, 77, 88, 1}, // register 2
        {1, 77, 88, 2}, // register 3: nothing added yet
        {2, 5, 88, 3},  // register 4: the corrected count is already out
        {3, 5, 88, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAt);
        // Empties the totals so that one case's partial sum doesn't leak into the next.
        okl_.ClearAllFECCounters();
        registers_.failAt = c.failAt;
        u64 uncorrected = 88, corrected = 77;
        EXPECT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), kReadFailed);
        EXPECT_EQ(corrected, c.corrected);
        EXPECT_EQ(uncorrected, c.uncorrected);
        EXPECT_EQ(TakeReads().size(), c.reads);
    }
    // What a failure after register 2 added stays in the accumulator.
    registers_.failAt = SIZE_MAX;
    // The last case added 5 corrected before it failed, so this full pass reaches 5 + 5 = 10. Its
    // uncorrected 9 was never added, because register 5 failed, and is counted once here.
    u64 uncorrected = 0, corrected = 0;
    ASSERT_EQ(okl_.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 10u);
    EXPECT_EQ(uncorrected, 9u);
}

TEST_F(OklFecTest, BaseRStatisticsWrapAtSixteenBitsWhileTheAccumulatorsCount)
{
    Map(1, 3);
    // The corrected count sits in the six bits from bit 6 and the uncorrected count from bit 12
    // up, with the error flag in bit 0. So 0x30C1 gives 3, 3 and true, and 0x1FC0 gives 63, 1 and
    // false.
    registers_.values[{kNoBlock, 0x0300020C}] = 0x000030C1;
    bool seen = false;
    u16 uncorrected = 0, corrected = 0;
    ASSERT_EQ(okl_.GetBaseRFecStats(seen, uncorrected, corrected), 0u);
    EXPECT_TRUE(seen);
    EXPECT_EQ(corrected, 3);
    EXPECT_EQ(uncorrected, 3);
    EXPECT_EQ(TakeReads(), (std::vector<std::pair<u32, u32>>{{kNoBlock, 0x0300020C}}));

    // 63 corrected and 1 uncorrected per read, no error flag: 1041 reads make
    // 3 + 65583 corrected, past 65536.
    registers_.values[{kNoBlock, 0x0300020C}] = 0x00001FC0;
    for (int i = 0; i < 1041; i++)
        ASSERT_EQ(okl_.GetBaseRFecStats(seen, uncorrected, corrected), 0u);
    EXPECT_FALSE(seen);
    // The total is 3 + 65583 = 65586, which a 16-bit output shows as 50. The uncorrected total,
    // 1044, still fits.
    EXPECT_EQ(corrected, (3 + 1041 * 63) % 65536);
    EXPECT_EQ(uncorrected, 3 + 1041);
    // The RS-FEC accumulators are others; the clear empties all four.
    okl_.ClearAllFECCounters();
    // One read after the clear gives exactly that read's counts, so nothing of the 65586 is left.
    ASSERT_EQ(okl_.GetBaseRFecStats(seen, uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 63);
    EXPECT_EQ(uncorrected, 1);

    // The list has not been emptied since the first read-out, so its current size is the index of
    // the next read, which is the one to fail.
    registers_.failAt = registers_.reads.size();
    seen = true;
    uncorrected = corrected = 0x55;
    EXPECT_EQ(okl_.GetBaseRFecStats(seen, uncorrected, corrected), kReadFailed);
    EXPECT_TRUE(seen);
    EXPECT_EQ(corrected, 0x55);
    EXPECT_EQ(uncorrected, 0x55);
}

TEST_F(OklFecTest, StatusBitsOfTheLaneWithinTheQuad)
{
    enum Which { RsFec, Pcs };
    // The RS-FEC bit is 4 + lane: 0x10 for lane 0, 0x80 for lane 3. The PCS bits depend on the
    // lane: 12 or 13 for lane 0, 17 or 18 for lane 1, 22 for lane 2, 27 for lane 3. The false
    // cases set the other bits around them, so a mask that is too wide fails. The quad selects the
    // address, 0x1xx or 0x2xx.
    const struct {
        Which which;
        u16 quad, lane;
        u32 address, value;
        bool expected;
    } cases[] = {
        {RsFec, 0, 0, 0x03000110, 0x00000010, true},
        {RsFec, 0, 0, 0x03000110, 0xFFFFFFEF, false},
        {RsFec, 1, 3, 0x03000210, 0x00000080, true},
        {RsFec, 0, 255, 0x03000110, 0xFFFFFFFF, false}, // an unmapped lane has no bit
        {Pcs, 0, 0, 0x03000108, 0x00001000, true},
        {Pcs, 0, 0, 0x03000108, 0x00002000, true},
        {Pcs, 0, 0, 0x03000108, 0xFFFFCFFF, false},
        {Pcs, 0, 1, 0x03000108, 0x00040000, true},
        {Pcs, 0, 1, 0x03000108, 0xFFF9FFFF, false},
        {Pcs, 1, 2, 0x03000208, 0x00400000, true},
        {Pcs, 1, 2, 0x03000208, 0xFFBFFFFF, false}, // only bit 22
        {Pcs, 0, 3, 0x03000108, 0x08000000, true},
        {Pcs, 0, 3, 0x03000108, 0xF7FFFFFF, false},
        {Pcs, 0, 7, 0x03000108, 0x80000000, true}, // any of bits 31-12
        {Pcs, 0, 7, 0x03000108, 0x00000FFF, false},
    };
    for (const auto &c : cases) {
        // The index comes from pointer subtraction, which works because the loop variable is a
        // reference into the array.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Map(c.quad, c.lane);
        registers_.values[{kNoBlock, c.address}] = c.value;
        // Starts at the opposite of the expected answer, so a call that succeeds without writing
        // its output fails the check.
        bool status = !c.expected;
        ASSERT_EQ(c.which == RsFec ? okl_.GetRSFecStats(status) : okl_.GetPCSStatusEthW(status), 0u);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(TakeReads(), (std::vector<std::pair<u32, u32>>{{kNoBlock, c.address}}));
    }
    registers_.failAt = 0;
    bool status = true;
    EXPECT_EQ(okl_.GetPCSStatusEthW(status), kReadFailed);
    // Empties the list so that failAt = 0 hits the first read of the next call too.
    TakeReads();
    EXPECT_EQ(okl_.GetRSFecStats(status), kReadFailed);
    EXPECT_TRUE(status);
}

TEST_F(OklFecTest, SignalStatusOfAPhysicalLane)
{
    // The address is 0x03000408 + 0x10 x lane, so lane 5 gives 0x03000458 and lane 15 gives
    // 0x030004F8. Bit 3 is the frame lock and bit 4 the signal. The lane is passed in, and the
    // mapping stays at quad 0, lane 0 throughout.
    const struct {
        u16 lane;
        u32 address, value;
        bool frameLock, signalOk;
    } cases[] = {
        {5, 0x03000458, 0x00000008, true, false},
        {0, 0x03000408, 0x00000010, false, true},
        {15, 0x030004F8, 0xFFFFFFE7, false, false},
    };
    for (const auto &c : cases) {
        registers_.values[{kNoBlock, c.address}] = c.value;
        bool lock = !c.frameLock, signal = !c.signalOk;
        ASSERT_EQ(okl_.GetSignalStatusEthw(c.lane, lock, signal), 0u);
        EXPECT_EQ(lock, c.frameLock) << c.lane;
        EXPECT_EQ(signal, c.signalOk) << c.lane;
        EXPECT_EQ(TakeReads(), (std::vector<std::pair<u32, u32>>{{kNoBlock, c.address}}));
    }
}

TEST_F(OklFecTest, WithoutARegisterExplorerNothingIsRead)
{
    // The PHY itself stays in place; what is missing is its explorer, and the read-outs must
    // answer with a status instead of using a null pointer.
    adapter_.getCurrentPhy()->setRegisterExplorer(nullptr);
    bool status = false;
    EXPECT_EQ(okl_.GetPCSStatusEthW(status), 0xC86A0003u);
    EXPECT_EQ(okl_.GetANAbilitiesMTIP(), 0xC86A0003u);
}

TEST_F(OklFecTest, AutonegotiationBlocksAndReadingOrder)
{
    // The block is 68 + 16 x quad + lane: quad 1, lane 2 gives 68 + 16 + 2 = 86. The unmapped quad
    // 255 falls back to block 0 and is still read, unlike the RS-FEC counters, which refuse an
    // unknown quad.
    const struct {
        u16 quad, lane;
        u32 block;
    } cases[] = {{0, 0, 68}, {0, 3, 71}, {1, 0, 84}, {1, 2, 86}, {255, 0, 0}};
    for (const auto &c : cases) {
        Map(c.quad, c.lane);
        ASSERT_EQ(okl_.GetANAbilitiesMTIP(), 0u);
        std::vector<std::pair<u32, u32>> expected;
        // Registers 10 and 11 are read between 4 and 5, and 12 is not read. The order matters to
        // the failure check below, which picks a read by its position.
        for (u32 r : {1, 2, 3, 4, 10, 11, 5, 6, 7, 13, 14, 15, 16})
            expected.emplace_back(c.block, r);
        EXPECT_EQ(TakeReads(), expected) << c.quad << "/" << c.lane;
    }
    // The first failing read ends it with its status; the description kept
    // is the last complete one.
    const std::string before = okl_.ANAbilitiesReport();
    // Index 4 is the fifth read, register 10, so the failure comes after four good reads and five
    // are recorded.
    registers_.failAt = 4;
    EXPECT_EQ(okl_.GetANAbilitiesMTIP(), kReadFailed);
    EXPECT_EQ(TakeReads().size(), 5u);
    EXPECT_EQ(okl_.ANAbilitiesReport(), before);
}

class OklAnReport : public zkt::test::ExplorerTest {};

// Every read-out through the real explorer and the firmware's side-band
// registers; the autonegotiation description parsed and checked by jq.
TEST_F(OklAnReport, ReadOutsOverTheAdminQueue)
{
    Phy *phy = new Phy("OKL");
    phy->setRegisterExplorer(&explorer_);
    adapter_.addPhy(phy);
    // Quad 1, lane 1 gives autonegotiation block 68 + 16 + 1 = 85, the block used by the an helper
    // below.
    adapter_.ownPortMapping.pcsQuad = 1;
    adapter_.ownPortMapping.pcsPort = 1;
    PhyCtrlStatusOKL okl(&adapter_);
    // The simulated firmware keys its registers by destination in the bits from 48 up and byte
    // address below. Destination 2 is the one the fake explorer above insists on.
    auto set = [&](u32 byteAddress, u32 value) { firmware().sideband_registers[2ull << 48 | byteAddress] = value; };
    // Block and register number become a byte address: the block goes to bit 20 and the register
    // number is multiplied by four, so register 3 of block 85 lies at (85 << 20) + 12.
    auto an = [&](u32 reg, u32 value) { set(85u << 20 | reg * 4, value); };
    an(1, 0x81);
    an(2, 1u << 13);
    // Bits 15 and 5 make 32768 + 32 = 32800, the decimal number jq looks for under
    // MTIP-AN-ABILITIES-1.
    an(3, 1u << 15 | 1u << 5);
    an(4, 1u << 2);
    an(10, 1u << 9 | 1u << 4);
    an(11, 0);
    an(5, 1u << 15);
    an(6, 1u << 12);
    an(7, 0x1234);
    an(13, 0);
    an(14, 1u << 11);
    an(15, 0xAB);
    an(16, 0xCD);
    set(0x34u << 20 | 2 * 4, 5); // RS-FEC register 2 of quad 1
    set(0x0300020C, 0x000030C1);
    set(0x03000208, 1u << 17);
    set(0x03000458, 0x18);

    ASSERT_EQ(okl.GetANAbilitiesMTIP(), 0u);
    const std::string path = scratch_.file("an.json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before jq opens it.
    std::ofstream(path, std::ios::binary) << okl.ANAbilitiesReport();
    // keys_unsorted keeps the written order, where keys would sort and hide a reordering. The raw
    // registers appear in decimal: 0x1234 is 4660, 0xAB is 171 and 0xCD is 205.
    const char *check =
        "keys_unsorted == [\"MTIP-LP-AN-ABILITY\", \"MTIP-EXTENDED-NEXT-PAGE-STATUS\", \"MTIP-AN-ABILITIES-0\","
        " \"MTIP-AN-ABILITIES-1\", \"MTIP-AN-ABILITIES-2\", \"MTIP-AN-NEXT-PAGE-ABILITIES-1\","
        " \"MTIP-AN-NEXT-PAGE-ABILITIES-2\", \"MTIP-LOCAL-AN-ABILITIES\", \"MTIP-REMOTE-AN-ABILITIES-0\","
        " \"MTIP-REMOTE-AN-ABILITIES-1\", \"MTIP-REMOTE-AN-ABILITIES-2\", \"MTIP-REMOTE-AN-NEXT-PAGE-ABILITIES-1\","
        " \"MTIP-REMOTE-AN-NEXT-PAGE-ABILITIES-2\", \"MTIP-REMOTE-AN-ABILITIES\", \"MTIP-BP-ETH-STATUS\","
        " \"MTIP-BP-ETH-STATUS-2\"]"
        " and .\"MTIP-LP-AN-ABILITY\" == true and .\"MTIP-EXTENDED-NEXT-PAGE-STATUS\" == true"
        " and .\"MTIP-AN-ABILITIES-1\" == 32800 and .\"MTIP-REMOTE-AN-ABILITIES-2\" == 4660"
        " and .\"MTIP-LOCAL-AN-ABILITIES\" == [\"REMOTE-FAULT\", \"25GBASE-KR-CR\", \"1GBASE-KX\","
        " \"50GBASE-KR-CR\", \"25GBASE-KR1\", \"50GBASE-CR2\"]"
        " and .\"MTIP-REMOTE-AN-ABILITIES\" == [\"NEXT-PAGE\", \"100GBASE-KR4\", \"25G-RS-FEC-REQUESTED\","
        " \"50GBASE-KR-CR\", \"25G-BASE-R-FEC-REQUESTED-CONSORTIUM\"]"
        " and .\"MTIP-BP-ETH-STATUS\" == 171 and .\"MTIP-BP-ETH-STATUS-2\" == 205";
    // With -e, jq's exit status follows the result, so a false comparison fails the test as a
    // parse error does. The report is printed on failure.
    EXPECT_EQ(zkt::test::RunWithOutputTo("/dev/null", "/usr/bin/jq", {"-e", check, path}), 0)
        << okl.ANAbilitiesReport();

    u64 uncorrected = 0, corrected = 0;
    ASSERT_EQ(okl.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 5u);
    set(0x34u << 20 | 2 * 4, 7);
    ASSERT_EQ(okl.GetRsFecCountersMTIP(uncorrected, corrected), 0u);
    EXPECT_EQ(corrected, 12u);
    // Everything starts false, so each true below has to come from a register: bit 17 for the PCS
    // status of lane 1, bits 3 and 4 of 0x03000458 for lane 5.
    bool seen = false, status = false, lock = false, signal = false;
    u16 baseRUncorrected = 0, baseRCorrected = 0;
    ASSERT_EQ(okl.GetBaseRFecStats(seen, baseRUncorrected, baseRCorrected), 0u);
    EXPECT_TRUE(seen);
    EXPECT_EQ(baseRCorrected, 3);
    ASSERT_EQ(okl.GetPCSStatusEthW(status), 0u);
    EXPECT_TRUE(status);
    ASSERT_EQ(okl.GetSignalStatusEthw(5, lock, signal), 0u);
    EXPECT_TRUE(lock && signal);
    // A refused command is the read's status; the output stays.
    FailNext(0x0C00);
    // Reset, because the PCS check left it true; the refused read must then leave it false.
    status = false;
    EXPECT_EQ(okl.GetRSFecStats(status), 0xC86A0A02u);
    EXPECT_FALSE(status);
}

} // namespace
