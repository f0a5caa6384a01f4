// The register matrices and the pattern test on the simulated gigabit port:
// masked rows, rows written but not checked, a row on a read-only register
// failing after the others ran, the PHY matrix putting its register back,
// fifty pattern rounds in their order with the random pattern's scaling, and
// a stuck bit ending the pattern test with its count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/core/device_model.h"
#include "sim/core/faults.h"
#include "zel_phy_calls.h"

namespace {

using zkt::test::SimulatedHostFixture;

constexpr u32 kStatusRegister = 0x0008; // read-only in the register file
constexpr u32 kScratch = 0x5408;        // receive-address entries 1 and up: plain storage here
constexpr u32 kPacketBufferWindow = 0x10000;

class DorvMatrixTest : public SimulatedHostFixture {
protected:
    void Open(const std::string &settings = "")
    {
        StartHost(zkt::test::PortsTopology(settings));
        node_ = OpenNode(Location(1, 0, 2));
        ZelEnableDebugPrint(0x100000);
    }
    u32 Csr(u32 offset)
    {
        u32 value = 0;
        ZelReadMacRegister32(node_->AdapterHandle, offset, &value);
        return value;
    }
    u16 Phy(u32 reg)
    {
        u16 value = 0;
        ZelReadPhyRegister16Ex(node_->AdapterHandle, 0, reg, &value);
        return value;
    }
    // The patterns the pattern test announced, in order.
    std::vector<u32> AnnouncedPatterns()
    {
        std::vector<u32> patterns;
        static const std::regex line("Running pattern test with pattern 0x([0-9a-f]{8})");
        const std::string text = DebugText();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
            patterns.push_back(static_cast<u32>(std::stoul((*it)[1].str(), nullptr, 16)));
        return patterns;
    }
    _ADAPTER_NODE *node_ = nullptr;
};

DORV_REGISTER_MATRIX_ENTRY Row(u32 address, u32 mask, u32 expected, u32 write, u8 write_first, u32 write_mask = 0)
{
    DORV_REGISTER_MATRIX_ENTRY row = {};
    row.Address = address;
    row.Mask = mask;
    row.ExpectedValue = expected;
    row.WriteValue = write;
    row.WriteFirst = write_first;
    row.WriteMask = write_mask;
    row.ReadValue = 0xDEADBEEF;
    return row;
}

TEST_F(DorvMatrixTest, MacMatrixChecksEveryRowAndFailsOnAReadOnlyBit)
{
    Open();
    DORV_REGISTER_MATRIX_ENTRY rows[] = {
        Row(kScratch, 0x0000FFFF, 0x00005678, 0x12345678, 1),        // masked compare
        Row(kStatusRegister, 0x80000000, 0x80000000, 0x80000000, 1), // the register keeps bit 31
        Row(kScratch + 4, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 1, 0xFF), // the write mask narrows the write
        Row(kScratch + 8, 0x0000FF00, 0x0000AB00, 0xFFFFAB55, 1),    // no write mask: Mask is used
    };
    rows[3].Mask = 0x0000FF00;
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(node_, rows, 4, nullptr), 0xC86B8001u);
    const u8 passed[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(rows[i].Passed, passed[i]) << "row " << i;
    EXPECT_EQ(Csr(kScratch + 8), 0x0000AB00u) << "the write took WriteValue AND Mask";
    EXPECT_EQ(rows[0].ReadValue, 0x00005678u) << "without a write mask the write is under Mask";
    char line[160];
    snprintf(line, sizeof(line),
             "Offset 0x%08x not expected value. Expected/Masked = 0x%08x/0x%08x, Register = 0x%08x", kStatusRegister,
             0x80000000u, rows[1].ReadValue & 0x80000000u, rows[1].ReadValue);
    EXPECT_NE(DebugText().find(line), std::string::npos) << DebugText();
}

TEST_F(DorvMatrixTest, MacMatrixRowsSkippedOrNotRun)
{
    Open();
    // A row preset as passed is written and not read.
    DORV_REGISTER_MATRIX_ENTRY preset = Row(kScratch, 0xFFFFFFFF, 0x1, 0xCAFE, 1);
    preset.Passed = 1;
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(node_, &preset, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Csr(kScratch), 0xCAFEu);
    EXPECT_EQ(preset.ReadValue, 0xDEADBEEFu);
    // Count 0, or a stop word already set: no access at all.
    DORV_REGISTER_MATRIX_ENTRY write = Row(kScratch, 0xFFFFFFFF, 0, 0x1111, 1);
    _DORV_EVENT stop = 1;
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(node_, &write, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(node_, &write, 1, &stop), ZEL_SUCCESS);
    EXPECT_EQ(Csr(kScratch), 0xCAFEu);
    EXPECT_EQ(write.ReadValue, 0xDEADBEEFu);
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(nullptr, &write, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(DorvTestAdapterRegistersWithMatrix(node_, nullptr, 1, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DorvMatrixTest, PhyMatrixRestoresTheRegisterAfterAMismatch)
{
    Open();
    ZelWritePhyRegister16Ex(node_->AdapterHandle, 0, 4, 0x0DE1);
    const u16 before = Phy(4);
    DORV_REGISTER_MATRIX_ENTRY rows[] = {
        Row(4, 0x00FF, 0x0012, 0x0012, 1), // written, matches, put back
        Row(4, 0x00FF, 0x0034, 0x0012, 1), // written, does not match, put back all the same
        Row(4, 0x001F, before & 0x1F, 0, 0),
    };
    EXPECT_EQ(_DorvGenericTestPhyRegistersWithMatrix(node_, rows, 3, nullptr), 0xC86B8001u);
    EXPECT_EQ(rows[0].Passed, 1);
    EXPECT_EQ(rows[1].Passed, 0);
    EXPECT_EQ(rows[2].Passed, 1) << "every row is checked, also after a mismatch";
    EXPECT_EQ(rows[1].ReadValue, before);
    EXPECT_EQ(Phy(4), before);
    EXPECT_NE(DebugText().find("Offset 0.0004 not expected value. Expected/Masked = 0x0034/0x0012, Register = 0x"),
              std::string::npos);
}

TEST_F(DorvMatrixTest, PhyMatrixRowWhoseReadBackFailsStillPutsTheRegisterBack)
{
    // The check's read after the test write fails: the row fails at once, and
    // the test value does not stay in the PHY. The fault is moved over the
    // MDIC reads of the row until it catches the check's read.
    Open();
    zkt::sim::Faults &faults = zkt::sim::Current()->Function("01:00.2")->model()->injected_faults();
    bool reached = false;
    for (u32 skip = 0; skip < 40 && !reached; skip++) {
        ZelWritePhyRegister16Ex(node_->AdapterHandle, 0, 4, 0x0DE1);
        const u16 before = Phy(4);
        DORV_REGISTER_MATRIX_ENTRY row = Row(4, 0x00FF, 0x0012, 0x0012, 1);
        const size_t from = DebugText().size();
        faults.FailRegisters(0, 0x20, 0x20, zkt::sim::Faults::Access::Read, 1, skip);
        const STATUS_CODE status = _DorvGenericTestPhyRegistersWithMatrix(node_, &row, 1, nullptr);
        faults.Clear();
        const std::string log = DebugText().substr(from);
        if (log.find("Can't read PHY register 0.0004.\n") == std::string::npos)
            continue;
        reached = true;
        EXPECT_EQ(status, 0xC86B8001u);
        EXPECT_EQ(row.Passed, 0);
        EXPECT_EQ(Phy(4), before) << "skip " << skip;
    }
    EXPECT_TRUE(reached) << "no MDIC read fault reached the check's read";
}

u32 ScaledDraw(int draw)
{
    // The pattern's half: the draw times 65535 in single precision, over 2^31.
    const float product = static_cast<float>(draw) * 65535.0f;
    return static_cast<u32>(static_cast<double>(product) / 2147483648.0);
}

TEST_F(DorvMatrixTest, CleanPatternRunMakesFiftyRoundsInOrder)
{
    Open();
    _DorvSeedRandomNumberGenerator();
    std::srand(38);
    std::vector<u32> expected;
    for (u32 round = 0; round < 50; round++) {
        static const u32 fixed[] = {0x5A5A5A5A, 0xA5A5A5A5, 0, 0, 0xFFFFFFFF};
        if (round % 5 != 2) {
            expected.push_back(fixed[round % 5]);
            continue;
        }
        const u32 high = ScaledDraw(std::rand());
        expected.push_back(high << 16 | ScaledDraw(std::rand()));
    }
    std::srand(38);
    EXPECT_EQ(_DorvPatternTest(node_, kScratch, 0xFFFFFFFF, 0xFFFFFFFF, 4, nullptr), 0u);
    EXPECT_EQ(AnnouncedPatterns(), expected);
    EXPECT_EQ(Csr(kScratch + 12), 0xFFFFFFFFu) << "the last round wrote all ones";
    // Known values of the scaling: the largest draw just under 0xFFFF.
    EXPECT_EQ(ScaledDraw(0x7FFFFFFF), 0xFFFFu);
    EXPECT_EQ(_DorvScaleRandomTo16Bits(0x7FFFFFFF), ScaledDraw(0x7FFFFFFF));
    EXPECT_EQ(_DorvScaleRandomTo16Bits(0x40000000), 0x7FFFu);
    EXPECT_EQ(_DorvScaleRandomTo16Bits(0), 0u);
}

TEST_F(DorvMatrixTest, StuckBitEndsThePatternTestWithItsCount)
{
    Open("  setting fifo-stuck-bit 2:3:0\n");
    // Packet-buffer dword 2 reads bit 3 as 0: 0x5A5A5A5A has it set.
    EXPECT_EQ(_DorvPatternTest(node_, kPacketBufferWindow, 0xFFFFFFFF, 0xFFFFFFFF, 4, nullptr), 1u);
    EXPECT_EQ(AnnouncedPatterns().size(), 1u);
    EXPECT_NE(DebugText().find("Error count at 1, quitting test"), std::string::npos);
    EXPECT_NE(DebugText().find("ReadValue:   5A5A5A52"), std::string::npos);
    // A read mask leaving the bit out passes; a stop word ends it at once.
    EXPECT_EQ(_DorvPatternTest(node_, kPacketBufferWindow + 8, 0xFFFFFFF7, 0xFFFFFFF7, 1, nullptr), 0u);
    _DORV_EVENT stop = 1;
    EXPECT_EQ(_DorvPatternTest(node_, kPacketBufferWindow, 0xFFFFFFFF, 0xFFFFFFFF, 4, &stop), 0u);
}

} // namespace
