// The WQ72 shadow RAM through the firmware against the model's peer: reads
// split into commands of at most 512 words, an odd count taking only the low
// half of the last register, writes one command a word, the checksum over
// the fixed-size pointer blocks, its update committing the bank, image
// checks, and the receive disable with its register fallback.
#include <vector>

#include "dulme_test_support.h"
#include "zel/adapters/module3/shared/dulme_wq72_api.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_flash.h"

namespace zkt::test {
namespace {

constexpr u8 kWq72Nvm = 3;

class DulmeWq72NvmTest : public DulmeHostTest {
protected:
    void OpenWq72(u8 device = kWq72Nvm)
    {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        firmware_ = &Model(device).firmware();
        nvm_ = &Model(device).nvm();
    }
    // The byte counts of the shadow-RAM commands sent since `from`.
    std::vector<u32> Commands(u8 code, size_t from)
    {
        std::vector<u32> counts;
        const auto log = firmware_->log();
        for (size_t i = from; i < log.size(); i++) {
            if (log[i].bytes[0] == code)
                counts.push_back((u32)log[i].bytes[8] << 8 | log[i].bytes[9]);
        }
        return counts;
    }
    zkt::sim::DulmeFirmware *firmware_ = nullptr;
    zkt::sim::DulmeNvm *nvm_ = nullptr;
};

TEST_F(DulmeWq72NvmTest, BufferedReadsSplitAndFillFromLowHalves)
{
    std::string error;
    ASSERT_TRUE(Model(kWq72Nvm).Configure("eeprom-words", "2048", &error)) << error;
    OpenWq72();
    for (u32 i = 0; i < 2048; i++)
        nvm_->eeprom().SetWord(i, (u16)(0x5000 + i * 7));
    struct Case {
        const char *name;
        u16 offset, words;
        std::vector<u32> byte_counts;
    } cases[] = {
        {"1300 words: 512, 512, 276", 3, 1300, {1024, 1024, 552}},
        {"odd count", 7, 3, {6}},
        {"one word", 0x40, 1, {2}},
    };
    for (const Case &c : cases) {
        std::vector<u16> data(c.words + 1, 0xDEAD);
        const size_t before = firmware_->log().size();
        ASSERT_EQ(dulme_read_eeprom_buffer(&hw(), c.offset, c.words, data.data()), DULME_OK) << c.name;
        EXPECT_EQ(Commands(0x31, before), c.byte_counts) << c.name;
        for (u32 i = 0; i < c.words; i++)
            ASSERT_EQ(data[i], (u16)(0x5000 + (c.offset + i) * 7)) << c.name << " word " << i;
        // The high half of the last register belongs to no requested word.
        EXPECT_EQ(data[c.words], 0xDEAD) << c.name;
    }
    // The shadow RAM's semaphores (EEPROM and manageability) are given back.
    EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u);

    // A command the firmware leaves without status: its failure, the semaphores released.
    firmware_->SetStatusValid(false);
    u16 word = 0x1111;
    EXPECT_EQ(dulme_read_eeprom(&hw(), 5, &word), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(word, 0x1111);
    u16 words[600];
    const size_t before = firmware_->log().size();
    EXPECT_EQ(dulme_read_eeprom_buffer(&hw(), 0, 600, words), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(firmware_->log().size(), before + 1) << "the loop ends at the first failure";
    EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u);
}

TEST_F(DulmeWq72NvmTest, WritesChecksumAndCommit)
{
    OpenWq72();
    // The default image carries a valid checksum by the family's rule.
    u16 computed = 0;
    ASSERT_EQ(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_OK);
    EXPECT_EQ(computed, nvm_->eeprom().Word(0x3F));

    // Pointer 0x06 covers a fixed 0x24 words: a word past its block's own
    // length (4) still counts; a block behind pointer 0x04 does not.
    nvm_->eeprom().SetWord(0x80 + 0x20, 0x1234);
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_ERR_BAD_CHECKSUM);
    EXPECT_NE(computed, nvm_->eeprom().Word(0x3F)) << "the computed value is reported on a mismatch";
    const u16 before_pointer4 = (u16)dulme_calc_eeprom_checksum_WQ72(&hw());
    nvm_->eeprom().SetWord(0x04, 0x200); // was 0xFFFF
    nvm_->eeprom().SetWord(0x200, 2);
    nvm_->eeprom().SetWord(0x201, 0x7777);
    const u16 with_pointer4 = (u16)dulme_calc_eeprom_checksum_WQ72(&hw());
    EXPECT_EQ((u16)(before_pointer4 - with_pointer4), (u16)0x201) << "only word 0x04 itself is summed";
    nvm_->eeprom().SetWord(0x04, 0xFFFF);

    // A write is one 0x33 command; the update writes word 0x3F and commits with 0x36.
    size_t before = firmware_->log().size();
    const u32 commits = nvm_->commits();
    ASSERT_EQ(dulme_write_eeprom(&hw(), 0x30, 0x4321), DULME_OK);
    ASSERT_EQ(firmware_->log().size(), before + 1);
    EXPECT_EQ(firmware_->log().back().bytes[0], 0x33);
    EXPECT_EQ(nvm_->eeprom().Word(0x30), 0x4321);
    ASSERT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    EXPECT_EQ(firmware_->log().back().bytes[0], 0x36);
    EXPECT_EQ(nvm_->commits(), commits + 1);
    EXPECT_EQ(nvm_->BankWord(0x30), 0x4321);
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_OK);

    // Buffered writes: one command a word; the first failure ends them.
    u16 words[3] = {1, 2, 3};
    before = firmware_->log().size();
    ASSERT_EQ(dulme_write_eeprom_buffer(&hw(), 0x100, 3, words), DULME_OK);
    EXPECT_EQ(Commands(0x33, before).size(), 3u);
    EXPECT_EQ(nvm_->eeprom().Word(0x102), 3);
    firmware_->SetStatusValid(false);
    before = firmware_->log().size();
    EXPECT_EQ(dulme_write_eeprom_buffer(&hw(), 0x100, 3, words), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(firmware_->log().size(), before + 1);
    EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u);
}

// A shadow-RAM word the firmware does not write: the checksum update answers
// the failure without committing a bank with the old checksum, and a buffered
// write stops at the word, the words after it left as they were.
TEST_F(DulmeWq72NvmTest, AWordTheFirmwareDoesNotWriteIsTheWritesAnswer)
{
    OpenWq72();
    nvm_->eeprom().SetWord(0x30, 0x4321);
    nvm_->SetFailingWrite(0x3F, true);
    const u32 commits = nvm_->commits();
    EXPECT_NE(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_EEPROM_WRITE_FAILURE);
    EXPECT_EQ(nvm_->commits(), commits) << "no bank committed with the old checksum";
    nvm_->SetFailingWrite(0x3F, false);

    nvm_->SetFailingWrite(0x101, true);
    u16 words[3] = {1, 2, 3};
    EXPECT_NE(dulme_write_eeprom_buffer(&hw(), 0x100, 3, words), DULME_OK);
    EXPECT_EQ(nvm_->eeprom().Word(0x100), 1);
    EXPECT_NE(nvm_->eeprom().Word(0x102), 3) << "the write stops at the failed word";
    EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u) << "the semaphore is given back";
}

// A shadow-RAM word the firmware cannot read: the checksum's read of the
// words, of a pointed block's first chunk and of a later chunk of a long
// block each fail the validation and the update with the read's status
// (nothing committed), and the public checksum calls answer the failure.
// Without the semaphore the shadow-RAM reads and writes fail unsent.
TEST_F(DulmeWq72NvmTest, AnUnreadableWordOrAHeldSemaphoreFailsTheShadowRamCalls)
{
    OpenWq72();
    // Pointer 0x09 names a 300-word block: its words past 256 come in a
    // second read.
    nvm_->eeprom().SetWord(0x09, 0x200);
    nvm_->eeprom().SetWord(0x200, 300);
    ASSERT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    ASSERT_GT(hw().eeprom.word_size, 0x200u + 300u) << "the block is summed";
    for (u16 failing : {0x0000, 0x0010, 0x0080, 0x0200 + 270}) {
        nvm_->SetFailingRead(failing, true);
        const u32 commits = nvm_->commits();
        u16 computed = 0;
        EXPECT_NE(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_OK) << failing;
        EXPECT_NE(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_ERR_BAD_CHECKSUM) << failing;
        EXPECT_NE(dulme_update_eeprom_checksum(&hw()), DULME_OK) << failing;
        EXPECT_EQ(nvm_->commits(), commits) << failing << ": nothing committed";
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_EEPROM_READ_FAILED) << failing;
        u16 checksum = 0;
        EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_EEPROM_IMAGE_BAD) << failing;
        nvm_->SetFailingRead(failing, false);
        EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u) << failing << ": the semaphore is given back";
    }
    ASSERT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_OK);

    // Without the semaphore no command is sent: reads and writes fail, the
    // one-word write with -16.
    firmware_->SetSmbiHeld(true);
    const size_t sent = firmware_->log().size();
    u16 word = 0, words[2] = {};
    EXPECT_NE(dulme_read_eeprom(&hw(), 0x10, &word), DULME_OK);
    EXPECT_NE(dulme_read_eeprom_buffer(&hw(), 0x10, 2, words), DULME_OK);
    EXPECT_EQ(dulme_write_eeprom(&hw(), 0x10, 0x5555), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(firmware_->log().size(), sent);
    firmware_->SetSmbiHeld(false);
    EXPECT_NE(nvm_->eeprom().Word(0x10), 0x5555);
}

// The firmware leaves the words read in the reply registers: one that could
// not be read is no word (it would be summed and written back as 0), so the
// reads answer its failure and the checksum is neither validated nor
// rewritten.
TEST_F(DulmeWq72NvmTest, AReplyRegisterThatCouldNotBeReadIsNoWord)
{
    OpenWq72();
    nvm_->eeprom().SetWord(5, 0x1234);
    nvm_->eeprom().SetWord(6, 0x5678);
    constexpr u32 kReply = 0x1580C;
    Model(kWq72Nvm).injected_faults().FailRegisters(0, kReply, kReply + 3, zkt::sim::Faults::Access::Read,
                                                    zkt::sim::Faults::kEvery);
    const u32 commits = nvm_->commits();
    u16 word = 0xBEEF, words[2] = {0xBEEF, 0xBEEF};
    EXPECT_EQ(dulme_read_eeprom(&hw(), 5, &word), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(dulme_read_eeprom_buffer(&hw(), 5, 2, words), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(words[0], 0xBEEF);
    u16 computed = 0;
    EXPECT_NE(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_OK);
    EXPECT_NE(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    EXPECT_EQ(nvm_->commits(), commits);
    Model(kWq72Nvm).injected_faults().Clear();
    EXPECT_EQ(firmware_->sync_value() & 0x401u, 0u) << "the semaphore is given back";
    ASSERT_EQ(dulme_read_eeprom_buffer(&hw(), 5, 2, words), DULME_OK);
    EXPECT_EQ(words[1], 0x5678);
}

TEST_F(DulmeWq72NvmTest, ChecksumOfAnImage)
{
    OpenWq72();
    std::vector<u16> image(0x200, 0);
    // Words 0 to 0x41 must all be inside the image.
    for (u32 size : {0x20u, 0x41u})
        EXPECT_EQ(dulme_calc_checksum_WQ72(&hw(), image.data(), size), DULME_ERR_RANGE) << size;
    image[0x10] = 0x100;
    image[0x40] = 0x23; // past the checksum word, still summed
    EXPECT_EQ(dulme_calc_checksum_WQ72(&hw(), image.data(), 0x42), (s32)(u16)(0xBABA - 0x123));
    // A length-word block (pointer 0x0B) and the fixed 8 words of pointer 0x07.
    image[0x0B] = 0x100;
    image[0x100] = 2;
    image[0x101] = 5;
    image[0x102] = 6;
    image[0x07] = 0x180;
    image[0x187] = 9;
    image[0x188] = 0x4000; // the ninth word: outside
    const u16 sum = (u16)(0x100 + 0x23 + 0x100 + 5 + 6 + 0x180 + 9);
    EXPECT_EQ(dulme_calc_checksum_WQ72(&hw(), image.data(), 0x200), (s32)(u16)(0xBABA - sum));
    // A block that passes the image's end.
    EXPECT_EQ(dulme_calc_checksum_WQ72(&hw(), image.data(), 0x185), DULME_ERR_RANGE);
    image[0x07] = 0;
    EXPECT_EQ(dulme_calc_checksum_WQ72(&hw(), image.data(), 0x101), DULME_ERR_RANGE);
}

TEST_F(DulmeWq72NvmTest, ReceiveDisableThroughTheFirmware)
{
    OpenWq72();
    zkt::sim::RegisterFile &regs = Model(kWq72Nvm).registers();
    struct Case {
        const char *name;
        u32 rxctrl, switch_ctrl;
        bool firmware_up;
        u32 commands, rxctrl_after, switch_after;
        u8 set_lben;
    } cases[] = {
        {"receive off: nothing", 0x10, 0x1, true, 0, 0x10, 0x1, 7},
        {"loopback switched off and remembered", 0x11, 0x3, true, 1, 0x10, 0x2, 1},
        {"without loopback", 0x11, 0x0, true, 1, 0x10, 0x0, 0},
        {"the firmware refuses: the register path", 0x11, 0x0, false, 1, 0x10, 0x0, 0},
    };
    for (const Case &c : cases) {
        regs.Poke(0x3000, c.rxctrl);
        regs.Poke(0x8220, c.switch_ctrl);
        hw().mac.set_lben = 7;
        firmware_->SetStatusValid(c.firmware_up);
        const size_t before = firmware_->log().size();
        dulme_disable_rx(&hw());
        ASSERT_EQ(firmware_->log().size(), before + c.commands) << c.name;
        if (c.commands) {
            const auto sent = firmware_->log().back().bytes;
            EXPECT_EQ(sent[0], 0xDE) << c.name;
            EXPECT_EQ(sent[4], hw().bus.lan_id) << c.name;
        }
        EXPECT_EQ(regs.Peek(0x3000), c.rxctrl_after) << c.name;
        EXPECT_EQ(regs.Peek(0x8220), c.switch_after) << c.name;
        EXPECT_EQ(hw().mac.set_lben, c.set_lben) << c.name;
    }
}

TEST_F(DulmeWq72NvmTest, ProtectedBlocksOfTheFamily)
{
    OpenWq72();
    nvm_->eeprom().SetWord(0x07, 0x100);
    nvm_->eeprom().SetWord(0x08, 0x120);
    dulme_nvm_protected_block blocks[8] = {};
    u16 count = 8;
    ASSERT_EQ(dulme_get_protected_blocks(&hw(), blocks, &count, 0x8000, nullptr, 0), DULME_OK);
    struct Row {
        u32 word, offset, length;
        u16 mask;
    } expected[] = {{0x07, 2, 1, 0x0008}, {0x08, 2, 1, 0x0008}, {0x07, 0, 2, 0xFFFF}, {0x08, 0, 2, 0xFFFF}};
    ASSERT_EQ(count, 4u);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(blocks[i].word, expected[i].word) << i;
        EXPECT_EQ(blocks[i].offset, expected[i].offset) << i;
        EXPECT_EQ(blocks[i].length, expected[i].length) << i;
        EXPECT_EQ(blocks[i].mask, expected[i].mask) << i;
    }
    // A pointer of 0xFFFF drops its rows.
    nvm_->eeprom().SetWord(0x08, 0xFFFF);
    count = 8;
    ASSERT_EQ(dulme_get_protected_blocks(&hw(), blocks, &count, 0x8000, nullptr, 0), DULME_OK);
    EXPECT_EQ(count, 2u);
}

} // namespace
} // namespace zkt::test
