// The chipset LAN NVM through an open adapter: reads from the valid bank
// (found by signature, or reported by the hardware on the first
// generations), writes into the shadow RAM, the commit that writes the other
// bank and flips the valid one, commits that fail part-way (power loss,
// erase refused, unreadable signatures) and keep a valid bank, the dword
// reads of generation 25 on, bounds, and the checksum validation with its
// fix-up bit.
#include "chipnvm_test_support.h"

namespace zkt::test {
namespace {

// Both flash layouts: the 16-bit window and the dword registers.
class ChipsetNvmByView : public ChipsetNvmTest, public ::testing::WithParamInterface<u16> {};

TEST_P(ChipsetNvmByView, ReadsComeFromTheValidBank)
{
    Boot(GetParam());
    flash().SetNvmImage(Image(0x100), 1);
    ASSERT_EQ(flash().ValidBank(), 1);
    u32 bank = 9;
    ASSERT_EQ(tavo_valid_nvm_bank_detect_ykh8lan(&hw_, &bank), TAVO_OK);
    EXPECT_EQ(bank, 1u);
    const std::vector<u16> words = ReadWords(0x20, 5);
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(words[i], 0x120 + i) << i;
    EXPECT_EQ(ReadWords(2047, 1)[0], (u16)(2047 + 0x100)) << "the last word";
}

TEST_P(ChipsetNvmByView, WriteThenCommitFlipsTheBankAndSurvivesAReset)
{
    Boot(GetParam());
    flash().SetNvmImage(Image(0), 0);
    u16 value = 0xC0DE;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
    EXPECT_EQ(ReadWords(5, 1)[0], 0xC0DE) << "the shadow answers before the commit";
    EXPECT_EQ(flash().Word(0, 5), 5) << "nothing reached the flash";
    EXPECT_EQ(flash().write_cycles(), 0u);

    ASSERT_EQ(hw_.nvm.ops.update(&hw_), TAVO_OK);
    EXPECT_EQ(flash().ValidBank(), 1);
    EXPECT_EQ(flash().Word(1, 5), 0xC0DE);
    EXPECT_EQ(flash().Word(0, 0x13) >> 8, 0) << "the old bank's signature byte is 0";
    EXPECT_EQ(flash().Word(1, 0x13) & 0xC000, 0x8000);
    EXPECT_FALSE(hw_.family_data.ykh8lan.shadow_ram[5].modified) << "the shadow is cleared";
    EXPECT_EQ(tavo_validate_nvm_checksum_generic(&hw_), TAVO_OK) << "the commit wrote a new checksum";

    ResetAndReopen();
    EXPECT_EQ(ReadWords(5, 1)[0], 0xC0DE);
    EXPECT_EQ(ReadWords(6, 1)[0], 6);

    // The next commit goes back to bank 0 and leaves bank 1's signature byte 0.
    value = 0xBEEF;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 6, 1, &value), TAVO_OK);
    ASSERT_EQ(hw_.nvm.ops.update(&hw_), TAVO_OK);
    EXPECT_EQ(flash().ValidBank(), 0);
    EXPECT_EQ(flash().Word(1, 0x13) >> 8, 0);
    ResetAndReopen();
    EXPECT_EQ(ReadWords(5, 2), (std::vector<u16>{0xC0DE, 0xBEEF}));
}

TEST_P(ChipsetNvmByView, PowerLossDuringTheCommitKeepsTheOldBank)
{
    // A commit that goes through, to find its erase and its last cycle.
    Boot(GetParam());
    flash().SetNvmImage(Image(0), 0);
    u16 value = 0xC0DE;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
    flash().ClearCycleLog();
    ASSERT_EQ(hw_.nvm.ops.update(&hw_), TAVO_OK);
    const std::vector<zkt::sim::GbeChipsetFlash::CycleRecord> log = flash().cycle_log();
    ASSERT_LT(log.size(), 8192u);
    u32 erase = 0;
    while (erase < log.size() && log[erase].kind != 3)
        erase++;
    ASSERT_LT(erase, log.size());
    TearDown();

    // The power fails at the erase, in the middle of the copy, and at each
    // of the last cycles that swap the signatures (the 16-bit window reads the
    // new bank's signature word, writes its byte, then clears the old byte;
    // the dword registers read and write the new dword, then the old one):
    // with the new bank not yet validated, or validated while the old one is
    // not yet invalidated, the old bank is the one found first.
    const u32 full = (u32)log.size();
    for (u32 after : {erase, (erase + full) / 2, full - 4, full - 3, full - 2, full - 1}) {
        Boot(GetParam());
        flash().SetNvmImage(Image(0), 0);
        ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
        flash().SetPowerLossAfter(after);
        EXPECT_EQ(hw_.nvm.ops.update(&hw_), TAVO_E_NVM) << after;
        EXPECT_TRUE(flash().power_lost());
        EXPECT_EQ(flash().ValidBank(), 0) << "power lost after " << after << " of " << full << " cycles";
        EXPECT_EQ(flash().Word(0, 5), 5);
        EXPECT_TRUE(hw_.family_data.ykh8lan.shadow_ram[5].modified) << "the change is kept for another try";

        ResetAndReopen();
        EXPECT_EQ(ReadWords(5, 1)[0], 5) << "the old content";
        EXPECT_EQ(tavo_validate_nvm_checksum_generic(&hw_), TAVO_OK);
        // With the power back, the commit goes through.
        ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
        ASSERT_EQ(hw_.nvm.ops.update(&hw_), TAVO_OK) << after;
        EXPECT_EQ(flash().ValidBank(), 1);
        EXPECT_EQ(ReadWords(5, 1)[0], 0xC0DE);
        TearDown();
    }
}

TEST_P(ChipsetNvmByView, OutOfBoundsArgumentsReadAndChangeNothing)
{
    Boot(GetParam());
    struct Case {
        u16 offset;
        u16 words;
    } cases[] = {{2048, 1}, {0, 0}, {2047, 2}, {0, 2049}, {0xFFFF, 1}};
    for (const Case &c : cases) {
        const u32 before = flash().cycles();
        std::vector<u16> data(4, 0xAAAA);
        EXPECT_EQ(hw_.nvm.ops.read(&hw_, c.offset, c.words, data.data()), TAVO_E_NVM) << c.offset << "+" << c.words;
        EXPECT_EQ(hw_.nvm.ops.write(&hw_, c.offset, c.words, data.data()), TAVO_E_NVM) << c.offset << "+" << c.words;
        EXPECT_EQ(flash().cycles(), before);
        EXPECT_EQ(data, std::vector<u16>(4, 0xAAAA));
    }
    for (const tavo_shadow_ram &entry : hw_.family_data.ykh8lan.shadow_ram)
        ASSERT_FALSE(entry.modified);
}

TEST_P(ChipsetNvmByView, NoValidBank)
{
    Boot(GetParam(), "  setting flash-valid-bank none\n");
    ASSERT_EQ(flash().ValidBank(), -1);
    u32 bank = 9;
    EXPECT_EQ(tavo_valid_nvm_bank_detect_ykh8lan(&hw_, &bank), TAVO_E_NVM);
    // Reads go on with bank 0; a commit makes bank 1 valid.
    EXPECT_EQ(ReadWords(0, 3)[0], flash().Word(0, 0));
    ASSERT_EQ(hw_.nvm.ops.update(&hw_), TAVO_OK);
    EXPECT_EQ(flash().ValidBank(), 1);
    EXPECT_EQ(tavo_valid_nvm_bank_detect_ykh8lan(&hw_, &bank), TAVO_OK);
    EXPECT_EQ(bank, 1u);
}

TEST_P(ChipsetNvmByView, CommitWithUnreadableSignaturesTouchesNeitherBank)
{
    // Bank 1 holds the only valid image and its signature cannot be read:
    // erasing it to write bank 0's blank content over it would lose both.
    Boot(GetParam());
    flash().SetNvmImage(Image(0x100), 1);
    u16 value = 0xC0DE;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
    flash().FailAddress(hw_.nvm.flash_base + 2 * hw_.nvm.flash_bank_words + 0x27, 0xFFFFFFFFu);
    flash().ClearCycleLog();
    EXPECT_EQ(hw_.nvm.ops.update(&hw_), TAVO_E_NVM);
    ASSERT_FALSE(flash().cycle_log().empty());
    for (const auto &cycle : flash().cycle_log())
        EXPECT_EQ(cycle.kind, 0u) << "only reads, no erase or write at " << cycle.address;
    EXPECT_EQ(flash().ValidBank(), 1);
    EXPECT_EQ(flash().Word(1, 0x20), 0x120);
}

TEST_P(ChipsetNvmByView, ValidationSetsTheFixUpBitAndCommits)
{
    Boot(GetParam());
    std::vector<u16> image = Image(0);
    const bool late = GetParam() >= kWkhGwq;
    const u16 fixup_word = late ? 0x03 : 0x19, fixup_bit = late ? 0x0001 : 0x0040;
    image[fixup_word] &= (u16)~fixup_bit;
    image[0x3F] = 0x1234; // a checksum that does not hold
    flash().SetNvmImage(image, 0);
    EXPECT_EQ(hw_.nvm.ops.validate(&hw_), TAVO_OK);
    EXPECT_EQ(flash().ValidBank(), 1) << "committed";
    EXPECT_EQ(flash().Word(1, fixup_word) & fixup_bit, fixup_bit);
    TearDown();

    // With the bit set nothing is committed and a bad checksum is reported.
    Boot(GetParam());
    image = Image(0);
    image[0x3F] ^= 1;
    flash().SetNvmImage(image, 0);
    EXPECT_EQ(hw_.nvm.ops.validate(&hw_), TAVO_E_NVM);
    EXPECT_EQ(flash().ValidBank(), 0);
    EXPECT_EQ(flash().write_cycles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Views, ChipsetNvmByView, ::testing::Values(kWkhLan, kWkhTwq),
                         [](const ::testing::TestParamInfo<u16> &info) {
                             return info.param == kWkhLan ? std::string("Window16") : std::string("Dword");
                         });

TEST_F(ChipsetNvmTest, FirstGenerationsTakeTheBankTheHardwareReports)
{
    Boot(kYkh8Lan);
    flash().SetNvmImage(Image(0x100), 1);
    flash().ClearCycleLog();
    u32 bank = 9;
    ASSERT_EQ(tavo_valid_nvm_bank_detect_ykh8lan(&hw_, &bank), TAVO_OK);
    EXPECT_EQ(bank, 1u);
    EXPECT_TRUE(flash().cycle_log().empty()) << "no signature read";
    TearDown();

    // Generation 21 reads the signatures.
    Boot(kYkh10Lan);
    flash().SetNvmImage(Image(0x100), 1);
    flash().ClearCycleLog();
    ASSERT_EQ(tavo_valid_nvm_bank_detect_ykh8lan(&hw_, &bank), TAVO_OK);
    EXPECT_EQ(bank, 1u);
    ASSERT_EQ(flash().cycle_log().size(), 2u);
    EXPECT_EQ(flash().cycle_log()[0].address, hw_.nvm.flash_base + 0x27);
    EXPECT_EQ(flash().cycle_log()[1].address, hw_.nvm.flash_base + 4096 + 0x27);
}

TEST_F(ChipsetNvmTest, DwordReadsRoundDownAndTakeTheShadowPerHalf)
{
    Boot(kWkhTwq);
    flash().SetNvmImage(Image(0x100), 0);
    struct Case {
        u16 offset;
        u16 words;
        std::vector<u32> dwords; // flash byte addresses of the dword reads
    } cases[] = {
        {7, 1, {12}}, // an odd word: the dword of words 6 and 7
        {6, 1, {12}},
        {0x20, 3, {0x40, 0x44}}, // words 0x20-0x21, then word 0x22 alone
        {0x21, 3, {0x42, 0x44}}, // an odd start: the pairs follow the offset
    };
    for (const Case &c : cases) {
        flash().ClearCycleLog();
        const std::vector<u16> words = ReadWords(c.offset, c.words);
        for (u32 i = 0; i < c.words; i++)
            EXPECT_EQ(words[i], (u16)(c.offset + i + 0x100)) << c.offset << "+" << i;
        std::vector<u32> dwords;
        for (const auto &cycle : flash().cycle_log()) {
            if (cycle.bytes == 4 && cycle.address != 0x26 && cycle.address != 0x26 + 4096)
                dwords.push_back(cycle.address);
        }
        EXPECT_EQ(dwords, c.dwords) << c.offset << "+" << c.words;
    }

    // A modified word replaces its half of the dword; two modified words need
    // no flash read.
    u16 values[2] = {0xAAAA, 0xBBBB};
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 0x31, 1, values), TAVO_OK);
    EXPECT_EQ(ReadWords(0x30, 2), (std::vector<u16>{0x130, 0xAAAA}));
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 0x40, 2, values), TAVO_OK);
    flash().ClearCycleLog();
    EXPECT_EQ(ReadWords(0x40, 2), (std::vector<u16>{0xAAAA, 0xBBBB}));
    for (const auto &cycle : flash().cycle_log())
        EXPECT_TRUE(cycle.address == 0x26 || cycle.address == 0x26 + 4096) << "only the bank detection";
}

TEST_F(ChipsetNvmTest, CommitErrorsLeaveTheOldBankValid)
{
    // The erase refused (a block larger than the bank), and a write that
    // never takes: neither ends with two invalid banks.
    Boot(kWkhLan, "  setting flash-erase-block 64k\n");
    u16 value = 0xC0DE;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
    EXPECT_EQ(hw_.nvm.ops.update(&hw_), TAVO_E_NVM);
    EXPECT_EQ(flash().ValidBank(), 0);
    EXPECT_TRUE(flash().erases().empty());
    EXPECT_EQ(flash().write_cycles(), 0u);
    TearDown();

    Boot(kWkhLan);
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 5, 1, &value), TAVO_OK);
    flash().FailAddress(hw_.nvm.flash_base + 4096 + 2 * 0x13 + 1, 0xFFFFFFFFu); // the new bank's signature byte
    EXPECT_EQ(hw_.nvm.ops.update(&hw_), TAVO_E_NVM);
    EXPECT_EQ(flash().ValidBank(), 0);
    EXPECT_EQ(flash().Word(0, 0x13) & 0xC000, 0x8000);
}

} // namespace
} // namespace zkt::test
