// The chipset LAN flash register protocol through an open adapter, on the
// separate 16-bit window (generation 22) and in the MAC space (generation 25):
// reads and their size rules, the refused narrow accesses of the later
// generations, the eleven attempts of an access, the write retries, the
// controller's busy and descriptor states (a stuck one given up after its
// time-outs of waiting), and the bank erase.
#include "chipnvm_test_support.h"

#include <iterator>

#include "../zel_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::GbeChipsetFlash;

TEST_F(ChipsetNvmTest, SetUpReadsTheRegionOrTheStraps)
{
    Boot(kWkhLan);
    ASSERT_EQ(nvm_setup_, TAVO_OK);
    EXPECT_EQ(hw_.nvm.type, tavo_nvm_flash_sw);
    EXPECT_EQ(hw_.nvm.flash_base, 16u * 4096u);
    EXPECT_EQ(hw_.nvm.flash_bank_words, 2048u);
    EXPECT_EQ(hw_.nvm.word_size, 2048u);
    EXPECT_EQ(hw_.nvm.ops.read, tavo_read_nvm_ykh8lan);
    TearDown();

    Boot(kWkhTwq, "  setting flash-bank-words 4096\n");
    ASSERT_EQ(nvm_setup_, TAVO_OK);
    EXPECT_EQ(hw_.nvm.flash_base, 0u);
    EXPECT_EQ(hw_.nvm.flash_bank_words, 4096u) << "from the straps";
    EXPECT_EQ(hw_.flash_address, hw_.register_base + 0xE000);
    EXPECT_EQ(hw_.nvm.ops.read, tavo_read_nvm_twq);
    EXPECT_EQ(hw_.nvm.ops.update, tavo_update_nvm_checksum_twq);
}

TEST_F(ChipsetNvmTest, UnmappedFlashRegistersEndTheSetUp)
{
    Boot(kWkhLan);
    hw_.flash_address = nullptr;
    EXPECT_EQ(tavo_init_nvm_params(&hw_), TAVO_E_CONFIG);
}

TEST_F(ChipsetNvmTest, ReadsAndTheirSizeRulesOnTheSixteenBitWindow)
{
    Boot(kWkhLan);
    const u32 sig = 0x13;
    u16 word = 0;
    u8 byte = 0;
    ASSERT_EQ(tavo_read_flash_word_ykh8lan(&hw_, sig, &word), TAVO_OK);
    EXPECT_EQ(word, flash().Word(0, sig));
    ASSERT_EQ(tavo_read_flash_byte_ykh8lan(&hw_, 0x27, &byte), TAVO_OK);
    EXPECT_EQ(byte, (u8)(flash().Word(0, sig) >> 8));
    // The address sent is the region base plus the offset.
    EXPECT_EQ(flash().cycle_log().back().address, 16u * 4096u + 0x27);

    const u32 before = flash().cycles();
    EXPECT_EQ(tavo_read_flash_data_ykh8lan(&hw_, 0, 3, &word), TAVO_E_NVM) << "size 3";
    EXPECT_EQ(tavo_read_flash_data_ykh8lan(&hw_, 0x1000000, 2, &word), TAVO_E_NVM) << "past 24 bits";
    EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, 0, nullptr), TAVO_E_NVM);
    u32 dword = 0;
    EXPECT_EQ(tavo_read_flash_dword_ykh8lan(&hw_, 0, &dword), TAVO_E_NVM) << "dword reads are for generation 25 on";
    EXPECT_EQ(flash().cycles(), before) << "refused before any cycle";
}

TEST_F(ChipsetNvmTest, GenerationTwentyFiveTakesOnlyDwordAccesses)
{
    Boot(kWkhTwq);
    ASSERT_EQ(nvm_setup_, TAVO_OK);
    u32 dword = 0;
    ASSERT_EQ(tavo_read_flash_dword_ykh8lan(&hw_, 0x12, &dword), TAVO_OK);
    EXPECT_EQ(dword, (u32)flash().Word(0, 0x12) | (u32)flash().Word(0, 0x13) << 16);
    EXPECT_EQ(flash().refused_accesses(), 0u) << "status and control travel in one 32-bit access";

    const u32 before = flash().cycles();
    u8 byte = 0;
    EXPECT_EQ(tavo_read_flash_byte_ykh8lan(&hw_, 0x27, &byte), TAVO_E_NVM);
    EXPECT_EQ(tavo_write_flash_byte_ykh8lan(&hw_, 0x1000, 0), TAVO_E_NVM);
    EXPECT_EQ(tavo_write_flash_word_ykh8lan(&hw_, 0x800, 0), TAVO_E_NVM);
    EXPECT_EQ(tavo_read_flash_data32_ykh8lan(&hw_, 0x1000000, &dword), TAVO_E_NVM);
    EXPECT_EQ(tavo_write_flash_data32_ykh8lan(&hw_, 0x1000000, 0), TAVO_E_NVM);
    EXPECT_EQ(flash().cycles(), before) << "nothing reached the flash registers";

    ASSERT_EQ(tavo_write_flash_data32_ykh8lan(&hw_, 0x1000, 0x12345678), TAVO_OK);
    EXPECT_EQ(flash().Word(1, 0), 0x5678);
    EXPECT_EQ(flash().Word(1, 1), 0x1234);
}

TEST_F(ChipsetNvmTest, AWordOffsetPastTheRangeIsRefusedNotWrapped)
{
    // 0x80000013 doubled in 32 bits is byte 0x26: the signature word. A word
    // offset whose byte offset lies past the flash range names no word there.
    constexpr u32 kWrapsToSignature = 0x80000013u;
    Boot(kWkhLan);
    u16 word = 0;
    u32 before = flash().cycles();
    EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, kWrapsToSignature, &word), TAVO_E_NVM);
    EXPECT_EQ(tavo_write_flash_word_ykh8lan(&hw_, kWrapsToSignature, 0), TAVO_E_NVM);
    EXPECT_EQ(flash().cycles(), before);
    TearDown();

    Boot(kWkhTwq);
    u32 dword = 0;
    before = flash().cycles();
    EXPECT_EQ(tavo_read_flash_dword_ykh8lan(&hw_, kWrapsToSignature - 1, &dword), TAVO_E_NVM);
    EXPECT_EQ(tavo_retry_write_flash_dword_ykh8lan(&hw_, kWrapsToSignature - 1, 0), TAVO_E_NVM);
    EXPECT_EQ(flash().cycles(), before) << "refused before any cycle, and without retries";
}

TEST_F(ChipsetNvmTest, AnAccessMakesElevenAttemptsOnCycleErrors)
{
    Boot(kWkhLan);
    struct Case {
        u32 failures;
        s32 result;
        u32 cycles;
    } cases[] = {{10, TAVO_OK, 11}, {11, TAVO_E_NVM, 11}};
    for (const Case &c : cases) {
        flash().FailNextCycles(c.failures);
        const u32 before = flash().cycles();
        u16 word = 0;
        EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, 0x13, &word), c.result) << c.failures;
        EXPECT_EQ(flash().cycles() - before, c.cycles) << c.failures;
    }
}

// A cycle that completes but whose data register cannot be read is a failed
// read: the register's failed access answers 0, which is no flash content (the
// NVM word would read as 0 with success). Both views: the 16-bit window in
// BAR 1 and the dword registers at 0xE000 of the MAC space.
TEST_F(ChipsetNvmTest, AFlashDataRegisterThatCannotBeReadFailsTheRead)
{
    struct Case {
        u16 device;
        int bar;
        u64 data; // FLASH_DATA0 in its BAR
    } cases[] = {{kWkhLan, 1, 0x10}, {kWkhTwq, 0, 0xE010}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        Boot(c.device);
        ASSERT_EQ(nvm_setup_, TAVO_OK);
        auto &faults = model().injected_faults();
        faults.FailRegisters(c.bar, c.data, c.data, zkt::sim::Faults::Access::Read);
        if (c.bar == 1) {
            u16 word = 0xBEEF;
            EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, 0x13, &word), TAVO_E_NVM);
            EXPECT_EQ(word, 0xBEEF) << "the caller's value is kept";
        } else {
            u32 dword = 0xBEEF;
            EXPECT_EQ(tavo_read_flash_dword_ykh8lan(&hw_, 0x12, &dword), TAVO_E_NVM);
            EXPECT_EQ(dword, 0xBEEFu) << "the caller's value is kept";
        }
        EXPECT_EQ(faults.RegisterFaultsLeft(c.bar, c.data), 0u) << "the fault was not reached";
        // The NVM read over it fails in the same way (the bank's signature,
        // read first, spared), and reads again once the register answers.
        ASSERT_EQ(flash().ValidBank(), 0);
        faults.FailRegisters(c.bar, c.data, c.data, zkt::sim::Faults::Access::Read, 1, 1);
        ReadWords(0x20, 1, TAVO_E_NVM);
        EXPECT_EQ(faults.RegisterFaultsLeft(c.bar, c.data), 0u) << "the fault was not reached";
        EXPECT_EQ(ReadWords(0x20, 1)[0], flash().Word(flash().ValidBank(), 0x20));
        TearDown();
    }
}

// A dword write whose flash register access fails is an NVM error at once:
// the status cleared or marked done, the control read or programmed, the
// address or the data written, the cycle's go or its status poll. Before,
// each was dropped and the write answered success, a lost control leaving a
// read cycle in the write's place and a lost address writing the word where
// the address register last pointed. No attempt follows a lost access, and
// nothing reaches the flash before the go.
TEST_F(ChipsetNvmTest, ADwordWriteWhoseRegisterAccessFailsFails)
{
    using Access = zkt::sim::Faults::Access;
    // Status and control share the dword at 0xE004: the skips count its
    // reads and writes in the write before the failing one.
    const RegisterFaultAfter cases[] = {
        {"status flags cleared", 0xE004, Access::Write, 0},
        {"status marked done", 0xE004, Access::Write, 1},
        {"control read", 0xE004, Access::Read, 1},
        {"control programmed", 0xE004, Access::Write, 2},
        {"address", 0xE008, Access::Write, 0},
        {"data", 0xE010, Access::Write, 0},
        {"control read for the go", 0xE004, Access::Read, 2},
        {"status poll", 0xE004, Access::Read, 3},
    };
    for (const RegisterFaultAfter &c : cases) {
        SCOPED_TRACE(c.what);
        Boot(kWkhTwq);
        ASSERT_EQ(nvm_setup_, TAVO_OK);
        const u16 low = flash().Word(1, 0), high = flash().Word(1, 1);
        const u32 cycles = flash().cycles();
        auto &faults = model().injected_faults();
        faults.FailRegisters(0, c.reg, c.reg, c.access, 1, c.skip);
        EXPECT_EQ(tavo_write_flash_data32_ykh8lan(&hw_, 0x1000, 0x12345678), TAVO_E_NVM);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, c.reg), 0u) << "the fault was not reached";
        const bool after_the_go = &c == &cases[std::size(cases) - 1]; // the poll, last
        if (!after_the_go) {
            EXPECT_EQ(flash().cycles(), cycles) << "no cycle ran";
            EXPECT_EQ(flash().Word(1, 0), low);
            EXPECT_EQ(flash().Word(1, 1), high);
        } else {
            EXPECT_EQ(flash().cycles() - cycles, 1u) << "one attempt, no more";
        }
        ASSERT_EQ(tavo_write_flash_data32_ykh8lan(&hw_, 0x1000, 0x12345678), TAVO_OK);
        EXPECT_EQ(flash().Word(1, 0), 0x5678);
        EXPECT_EQ(flash().Word(1, 1), 0x1234);
        TearDown();
    }
}

TEST_F(ChipsetNvmTest, WriteRetriesStopAfterTheHundredthRetry)
{
    // The byte form on the 16-bit window, the dword form (a word offset) in
    // the MAC space; one write attempt is an access of eleven failing cycles.
    struct Case {
        u16 device;
        bool dword;
    } cases[] = {{kWkhLan, false}, {kWkhTwq, true}};
    for (const Case &c : cases) {
        Boot(c.device);
        const u32 offset = 2 * 2048 + 0x40; // bank 1, erased
        auto write = [&](u32 at) {
            return c.dword ? tavo_retry_write_flash_dword_ykh8lan(&hw_, at / 2, 0x5A5A5A5A)
                           : tavo_retry_write_flash_byte_ykh8lan(&hw_, at, 0x5A);
        };
        flash().FailNextCycles(100 * 11);
        u32 before = flash().cycles();
        EXPECT_EQ(write(offset), TAVO_OK) << "the 100th retry succeeds";
        EXPECT_EQ(flash().cycles() - before, 100u * 11u + 1u);
        EXPECT_EQ(flash().Byte(offset), 0x5A);

        flash().FailNextCycles(101 * 11 + 5);
        before = flash().cycles();
        EXPECT_EQ(write(offset + 4), TAVO_E_NVM);
        EXPECT_EQ(flash().cycles() - before, 101u * 11u) << "101 attempts";
        EXPECT_EQ(flash().Byte(offset + 4), 0xFF);
        TearDown();
    }
}

TEST_F(ChipsetNvmTest, ControllerStates)
{
    Boot(kWkhLan);
    u16 word = 0;
    // Another master's cycle: the access waits for it and then runs.
    flash().SetBusyFor(2000000);
    EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, 0x13, &word), TAVO_OK);
    EXPECT_EQ(word, flash().Word(0, 0x13));

    // A controller that never finishes: the cycle gives up after its polls.
    flash().SetStuck(true);
    ASSERT_EQ(tavo_flash_cycle_init_ykh8lan(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_flash_cycle_ykh8lan(&hw_, 1000), TAVO_E_NVM);
    // With the full time-outs it still gives up after ten seconds of waiting,
    // in the next cycle's set-up (the stuck cycle stays in progress) and in a
    // fresh cycle, and polls the status some thousand times for them, not
    // once a microsecond.
    const u64 per_ms = ZelGetTimeStampsPerMillisecond();
    for (int wait = 0; wait < 2; wait++) {
        if (wait == 1) {
            flash().Reset();
            ASSERT_EQ(tavo_flash_cycle_init_ykh8lan(&hw_), TAVO_OK);
        }
        const u64 reads = flash().status_reads();
        const u64 start = ZelGetTimeStamp();
        EXPECT_EQ(wait == 0 ? tavo_flash_cycle_init_ykh8lan(&hw_)
                            : tavo_flash_cycle_ykh8lan(&hw_, TAVO_YKH_FLASH_CYCLE_TIMEOUT),
                  TAVO_E_NVM)
            << wait;
        const u64 waited_ms = (ZelGetTimeStamp() - start) / per_ms;
        EXPECT_GE(waited_ms, 10000u) << wait;
        EXPECT_LT(waited_ms, 10100u) << wait;
        EXPECT_LT(flash().status_reads() - reads, 20000u) << wait;
    }
    flash().SetStuck(false);
    flash().Reset();

    flash().SetDescriptorValid(false);
    const u32 before = flash().cycles();
    EXPECT_EQ(tavo_read_flash_word_ykh8lan(&hw_, 0x13, &word), TAVO_E_NVM);
    EXPECT_EQ(flash().cycles(), before) << "nothing started without a valid descriptor";
}

TEST_F(ChipsetNvmTest, BankEraseBySectorSize)
{
    struct Case {
        const char *block;
        u32 bank;
        std::vector<u32> erased; // offsets from the region base
    } cases[] = {
        {"256", 1, {}}, // filled below: sixteen 256-byte sectors of bank 1
        {"4k", 0, {0}},
        {"4k", 1, {4096}},
    };
    for (u32 i = 0; i < 16; i++)
        cases[0].erased.push_back(4096 + 256 * i);
    for (const Case &c : cases) {
        Boot(kWkhLan, std::string("  setting flash-erase-block ") + c.block + "\n");
        ASSERT_EQ(tavo_erase_flash_bank_ykh8lan(&hw_, c.bank), TAVO_OK) << c.block;
        std::vector<u32> erased;
        for (u32 address : flash().erases())
            erased.push_back(address - hw_.nvm.flash_base);
        EXPECT_EQ(erased, c.erased) << c.block << " bank " << c.bank;
        TearDown();
    }
}

TEST_F(ChipsetNvmTest, BankEraseNeverReachesTheOtherBank)
{
    // 8 KB and 64 KB erase blocks are larger than a 4 KB bank: erasing
    // either bank would take the other one with it.
    for (const char *block : {"8k", "64k"}) {
        Boot(kWkhLan, std::string("  setting flash-erase-block ") + block + "\n");
        EXPECT_EQ(tavo_erase_flash_bank_ykh8lan(&hw_, 1), TAVO_E_NVM) << block;
        EXPECT_TRUE(flash().erases().empty()) << block;
        EXPECT_EQ(flash().ValidBank(), 0) << block;
        TearDown();
    }
    // A bank larger than the block is erased whole.
    Boot(kWkhTwq, "  setting flash-bank-words 8192\n");
    ASSERT_EQ(tavo_erase_flash_bank_ykh8lan(&hw_, 1), TAVO_OK);
    EXPECT_EQ(flash().erases(), (std::vector<u32>{16384, 20480, 24576, 28672}));
}

TEST_F(ChipsetNvmTest, BankEraseGivesUpAfterTenFailedAttempts)
{
    Boot(kWkhLan, "  setting flash-erase-block 256\n");
    flash().FailNextCycles(9);
    EXPECT_EQ(tavo_erase_flash_bank_ykh8lan(&hw_, 1), TAVO_OK);
    EXPECT_EQ(flash().erases().size(), 16u);
    flash().FailNextCycles(10);
    EXPECT_EQ(tavo_erase_flash_bank_ykh8lan(&hw_, 1), TAVO_E_NVM);
    EXPECT_EQ(flash().erases().size(), 16u) << "the failures are counted over the whole erase";
}

} // namespace
} // namespace zkt::test
