// The WQ70's checksum update over a register access that does not come
// through: the checksum word's EEWR command and the flash commit's EEC read.
// A lost command left the checksum word unwritten, and a lost read had the
// commit write EEC with its other bits cleared, while the update answered
// success. A lost read of the size in EEC is read again at the next access.
#include "dulme_test_support.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

constexpr u8 kCommitWq70Device = 1;
constexpr INIT_FLAGS kCommitFull = 0x40000000;
constexpr u32 kCommitEec = 0x10010, kCommitEewr = 0x10018;
constexpr u32 kCommitUpdateBit = 0x00800000;

class DulmeWq70CommitFaultsTest : public DulmeHostTest {};

TEST_F(DulmeWq70CommitFaultsTest, AnUpdateWhoseWriteOrCommitIsLostFails)
{
    struct Case {
        const char *name;
        u32 reg;
        zkt::sim::Faults::Access access;
        u32 skip; // accesses of that register let through first
    } const cases[] = {
        {"the checksum word's EEWR command", kCommitEewr, zkt::sim::Faults::Access::Write, 0},
        // The wait for an earlier commit reads EEC first.
        {"the commit's EEC read", kCommitEec, zkt::sim::Faults::Access::Read, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(kCommitWq70Device, kCommitFull), ZEL_SUCCESS);
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x30, 0x4321), ZEL_SUCCESS);
        zkt::sim::RegisterFile &r = Model(kCommitWq70Device).registers();
        const u32 eec = r.Read32(kCommitEec);
        auto &faults = Model(kCommitWq70Device).injected_faults();
        faults.FailRegisters(0, c.reg, c.reg, c.access, 1, c.skip);
        EXPECT_NE(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.reg), 0u) << "the fault was not reached";
        EXPECT_EQ(r.Read32(kCommitEec) & ~kCommitUpdateBit, eec & ~kCommitUpdateBit)
            << "EEC's other bits are as they were";
        Release();
    }
}

// The shadow RAM's size is read from EEC when the parameters are first needed:
// a read that failed there once gave a size of 64 words, and every word above
// them was refused until the next reset.
TEST_F(DulmeWq70CommitFaultsTest, ASizeThatCannotBeReadIsReadAgainAtTheNextAccess)
{
    ASSERT_EQ(Open(kCommitWq70Device, kCommitFull), ZEL_SUCCESS);
    constexpr u32 kHighWord = 0x100;
    const u16 expected = Model(kCommitWq70Device).nvm().eeprom().Word(kHighWord);
    hw().eeprom.type = dulme_eeprom_uninitialized;
    auto &faults = Model(kCommitWq70Device).injected_faults();
    faults.FailRegisters(0, kCommitEec, kCommitEec, zkt::sim::Faults::Access::Read);
    u16 word = 0;
    EXPECT_NE(ZelReadEeprom16(handle_, kHighWord, &word), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kCommitEec), 0u) << "the fault was not reached";
    ASSERT_EQ(ZelReadEeprom16(handle_, kHighWord, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, expected);
    Release();
}

} // namespace
} // namespace zkt::test
