// NVM, alternate RAM, OEM and debug commands on the simulated firmware, the
// bandwidth words, the PBA string and the protected NVM blocks.
#include "brenmoor_test_support.h"

namespace zkt::test {
namespace {

// Fixture for commands on a running admin queue. Most tests call Start() first; the two on a
// 65536-word shadow RAM build their own device with other settings.
class NvmCommandsTest : public BrenmoorTest {
protected:
    // Builds a fresh device, so a test may call it again to change generation midway. A failed
    // ASSERT in here ends this helper and not the calling test.
    void Start(u16 device = kSecondGeneration)
    {
        Build(device == kFirstGeneration ? "mac-generation 1" : "", device);
        StartAdminQueue();
        // The firmware refuses NVM updates from a caller without ownership, so write ownership is
        // taken up front.
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
        // Cleared after the acquire so that the log starts with the test's own commands; the check
        // for an empty log depends on it.
        pf_queue().ClearLog();
    }
    // Needs at least one command logged since the last clear, since it takes the back of the log.
    const zkt::sim::QueueDescriptor &LastWritten() { return pf_queue().log().back().written; }
};

TEST_F(NvmCommandsTest, OffsetsBeyondTwentyFourBitsAndNullBuffersAreRefusedUnsent)
{
    Start();
    u8 data[8] = {};
    // 0x1000000 is the first offset that needs a 25th bit; 0xFFFFFF still fits in 24.
    EXPECT_EQ(ulvo_aq_read_nvm(hw_, 0, 0x1000000, 2, data, true, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_erase_nvm(hw_, 0, 0x1000000, 2, true, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x1000000, 2, data, true, 0, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_read_nvm(hw_, 0, 0, 2, nullptr, true, nullptr), ULVO_ERR_PARAM);
    // The buffer is valid here and the length is zero, which is refused just like a null buffer.
    EXPECT_EQ(ulvo_aq_read_nvm(hw_, 0, 0, 0, data, true, nullptr), ULVO_ERR_PARAM);
    // 0x9F has bits 5 and 6 clear. A later test sends 0xE0 and finds 0x60 in the descriptor, so
    // those two bits are what the command carries, and here nothing would be left of them.
    EXPECT_EQ(ulvo_aq_rearrange_nvm(hw_, 0x9F, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_nvm_progress(hw_, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_alternate_read(hw_, 0, nullptr, 1, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_alternate_read_indirect(hw_, 0, 4, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_alternate_write_indirect(hw_, 0, 0, data), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_alternate_write_done(hw_, 0, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_debug_read_register(hw_, 0, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_debug_dump(hw_, 0, 0, 0, 16, nullptr, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_debug_dump(hw_, 0, 0, 0, 0, data, nullptr, nullptr, nullptr, nullptr), ULVO_ERR_PARAM);
    EXPECT_EQ(ulvo_aq_mac_address_read(hw_, nullptr, data, nullptr), ULVO_ERR_PARAM);
    // Shows that the errors above came from the driver's own checks: not one of these calls
    // reached the queue.
    EXPECT_TRUE(pf_queue().log().empty());
}

TEST_F(NvmCommandsTest, UpdatesAndErasesChangeTheImageAndPostCompletionEvents)
{
    Start();
    const u8 data[4] = {0x11, 0x22, 0x33, 0x44};
    // Offsets and lengths are in bytes while the image is in words: byte 0x2000 is word 0x1000,
    // and the bytes 0x11, 0x22 are stored low byte first as 0x2211.
    ASSERT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x2000, 4, (void *)data, true, 0, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(firmware().nvm.words[0x1000], 0x2211);
    EXPECT_EQ(firmware().nvm.words[0x1001], 0x4433);
    // Two bytes are one word, so word 0x1000 goes to 0xFFFF and its neighbour 0x1001 must keep
    // 0x4433.
    ASSERT_EQ(ulvo_aq_erase_nvm(hw_, 0, 0x2000, 2, false, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(firmware().nvm.words[0x1000], 0xFFFF);
    EXPECT_EQ(firmware().nvm.words[0x1001], 0x4433);

    // Completions arrive as receive-queue events in the order of the commands, first the update
    // (0x0703), then the erase (0x0702). Each repeats its length at byte 18, and the update also
    // its offset at byte 20 and its last-command flag in byte 16.
    ulvo_arq_event_info event = {};
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0703);
    EXPECT_EQ(ulvo_desc_get16(&event.desc, 18), 4);
    EXPECT_EQ(ulvo_desc_get32(&event.desc, 20), 0x2000u);
    EXPECT_EQ(ulvo_desc_bytes(&event.desc)[16], 1);
    ASSERT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0702);
    EXPECT_EQ(ulvo_desc_get16(&event.desc, 18), 2);
    // A third call finds the queue empty, so each command posted exactly one event.
    EXPECT_EQ(ulvo_clean_arq_element(hw_, &event, nullptr), ULVO_ERR_ADMIN_QUEUE_NO_WORK);

    // Without ownership the firmware refuses.
    ulvo_release_nvm(hw_);
    EXPECT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x2000, 4, (void *)data, true, 0, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    // The generic queue error hides the reason; the firmware's own code is kept in
    // asq_last_status.
    EXPECT_EQ(hw_->asq_last_status, (u32)ULVO_AQ_RC_EPERM);
}

// Byte 16 carries the last-command flag in bit 0 and the preservation choice in bits 1 and 2.
// Choice 1 sets both (0x06, with the flag 0x07), choice 2 sets bit 1 alone (0x02), and choice 3
// sets neither, leaving the flag's 0x01. On the first generation just the flag remains.
TEST_F(NvmCommandsTest, PreservationBitsAreSentOnTheSecondGenerationOnly)
{
    struct Case {
        u16 device;
        u8 preservation;
        bool last;
        u8 byte16;
    };
    const Case cases[] = {
        {kSecondGeneration, 1, true, 0x07}, {kSecondGeneration, 2, false, 0x02}, {kSecondGeneration, 3, true, 0x01},
        {kFirstGeneration, 1, true, 0x01},  {kFirstGeneration, 2, false, 0x00},
    };
    for (const Case &c : cases) {
        // The device is rebuilt for each case, so the last one leaves a first-generation firmware
        // running for the check after the loop.
        Start(c.device);
        u8 data[2] = {};
        ASSERT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x2000, 2, data, c.last, c.preservation, nullptr), ULVO_SUCCESS);
        EXPECT_EQ(LastWritten()[16], c.byte16) << c.device << " " << (int)c.preservation;
    }
    // A first-generation firmware refuses the bits the module never sends it.
    hw_->mac_type = ULVO_MAC_SECOND;
    u8 data[2] = {};
    // With the MAC type in hw_ overridden, the driver does send the preservation bits. The refusal
    // therefore comes back as a queue error from the firmware, not as the driver's parameter
    // error.
    EXPECT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x2000, 2, data, true, 1, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(ulvo_aq_rearrange_nvm(hw_, 0xE0, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(LastWritten()[16], 0x60);
    // Neither the buffer flag nor the read flag is set, as the command has no data attached.
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 0), ULVO_AQ_FLAG_SI) << "a direct command";
}

TEST_F(NvmCommandsTest, SmallNvmCommandsAndTheOemPostUpdate)
{
    Start();
    u8 progress = 0;
    EXPECT_EQ(ulvo_aq_nvm_progress(hw_, &progress, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(progress, 100);
    u8 config[16];
    u16 elements = 0;
    // The field ID is split over two words: 0x12345678 puts 0x5678 at byte 20 and, as flag 0x2 is
    // given, 0x1234 at byte 22.
    EXPECT_EQ(ulvo_aq_read_nvm_config(hw_, 0x2, 0x12345678, config, sizeof(config), &elements, nullptr),
              ULVO_SUCCESS);
    EXPECT_EQ(elements, 1);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 20), 0x5678);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 0x1234);
    // The element count is optional: a null pointer for it is accepted.
    EXPECT_EQ(ulvo_aq_read_nvm_config(hw_, 0x0, 0x12345678, config, sizeof(config), nullptr, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 22), 0) << "the high half only with flag bit 1";
    EXPECT_EQ(ulvo_aq_write_nvm_config(hw_, 1, config, sizeof(config), 3, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 18), 3);
    EXPECT_EQ(ulvo_aq_min_rollback_rev_update(hw_, 1, 5, 0x42, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet32(LastWritten(), 20), 0x42u);
    EXPECT_EQ(ulvo_aq_oem_post_update(hw_, nullptr), ULVO_SUCCESS);
    // ESRCH is translated to "not implemented", so a caller can tell a firmware lacking this
    // command from one where it failed; EIO below stays the generic queue error.
    firmware().SetReturnCode(ulvo_aqc_opc_oem_post_update, ULVO_AQ_RC_ESRCH);
    EXPECT_EQ(ulvo_aq_oem_post_update(hw_, nullptr), ULVO_ERR_NOT_IMPLEMENTED);
    firmware().SetReturnCode(ulvo_aqc_opc_oem_post_update, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_aq_oem_post_update(hw_, nullptr), ULVO_ERR_ADMIN_QUEUE_ERROR);
    // A loopback the firmware does not take.
    firmware().SetReturnCode(ulvo_aqc_opc_set_loopback_modes, ULVO_AQ_RC_ESRCH);
    // The diagnostic call replaces the queue error with its own status, so the cause has to be
    // read from asq_last_status.
    EXPECT_EQ(ulvo_diag_set_loopback(hw_, 1), ULVO_ERR_DIAG_TEST_FAILED);
    EXPECT_EQ(hw_->asq_last_status, (u32)ULVO_AQ_RC_ESRCH);
}

TEST_F(NvmCommandsTest, AlternateRamIndirectCommandsFlagLargeBuffersByDwordCount)
{
    Start();
    // The two sides of the large-buffer limit: 128 dwords are 512 bytes and go without the flag,
    // 129 are 516 bytes and need it.
    for (u32 count : {128u, 129u}) {
        std::vector<u32> out(count), in(count);
        for (u32 i = 0; i < count; i++)
            out[i] = 0xA0000000u + i;
        // Each dword holds a different value, so the comparison after reading back also catches a
        // shifted or repeated word.
        ASSERT_EQ(ulvo_aq_alternate_write_indirect(hw_, 64, count, out.data()), ULVO_SUCCESS);
        const u16 write_flags = zkt::sim::DescGet16(LastWritten(), 0);
        ASSERT_EQ(ulvo_aq_alternate_read_indirect(hw_, 64, count, in.data()), ULVO_SUCCESS);
        const u16 read_flags = zkt::sim::DescGet16(LastWritten(), 0);
        const u16 large = count > 128 ? ULVO_AQ_FLAG_LB : 0;
        // The write and the read carry the same flags, ULVO_AQ_FLAG_RD included, although the data
        // moves in opposite directions.
        EXPECT_EQ(write_flags, ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD | large) << count;
        EXPECT_EQ(read_flags, ULVO_AQ_FLAG_SI | ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD | large) << count;
        EXPECT_EQ(in, out) << count;
    }
    u32 v0 = 0, v1 = 0;
    // Word 15 is read back below as the maximum bandwidth and word 14 supplies the minimum; bit 31
    // marks a word as valid. 0x80000064 has it set, 0x0000000A does not.
    ASSERT_EQ(ulvo_aq_alternate_write(hw_, 15, 0x80000064, 14, 0x0000000A), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_aq_alternate_read(hw_, 15, &v0, 14, &v1), ULVO_SUCCESS);
    EXPECT_EQ(v0, 0x80000064u);
    EXPECT_EQ(v1, 0x0000000Au);
    u32 max_bw = 0, min_bw = 0;
    // Both flags start at the opposite of the expected answer, so a call that leaves them alone
    // fails the test.
    bool min_valid = true, max_valid = false;
    EXPECT_EQ(ulvo_read_bw_from_alt_ram(hw_, &max_bw, &min_bw, &min_valid, &max_valid), ULVO_SUCCESS);
    // The word is returned raw, valid bit included; a caller wanting the number itself has to mask
    // it off.
    EXPECT_EQ(max_bw, 0x80000064u);
    EXPECT_TRUE(max_valid);
    EXPECT_FALSE(min_valid);
    EXPECT_EQ(ulvo_aq_alternate_write(hw_, 5000, 1, 0, 0), ULVO_ERR_ADMIN_QUEUE_ERROR) << "outside the RAM";

    // Starts true so that the false answer must have been written by the call.
    bool reset_needed = true;
    EXPECT_EQ(ulvo_aq_alternate_write_done(hw_, 1, &reset_needed), ULVO_SUCCESS);
    EXPECT_FALSE(reset_needed);
    firmware().alternate_reset_needed = true;
    EXPECT_EQ(ulvo_aq_alternate_write_done(hw_, 1, &reset_needed), ULVO_SUCCESS);
    EXPECT_TRUE(reset_needed);
    EXPECT_EQ(ulvo_aq_set_oem_mode(hw_, 3), ULVO_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet16(LastWritten(), 16), 3);
    EXPECT_EQ(ulvo_aq_alternate_clear(hw_), ULVO_SUCCESS);
    EXPECT_EQ(firmware().alternate_ram()[15], 0u);
}

TEST_F(NvmCommandsTest, DebugRegisterCommandsReachTheDevicesRegisters)
{
    Start();
    auto &regs = model().registers();
    regs.Poke(0x1000, 0x0000FF0F);
    u64 value = 0;
    ASSERT_EQ(ulvo_aq_debug_read_register(hw_, 0x1000, &value, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(value, 0x0000FF0Full);
    // The register is 32 bits wide: it takes the low half, 0x22222222, while the high half still
    // travels in the descriptor at byte 24.
    ASSERT_EQ(ulvo_aq_debug_write_register(hw_, 0x1004, 0x1111111122222222ull, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(regs.Peek(0x1004), 0x22222222u);
    EXPECT_EQ(zkt::sim::DescGet32(LastWritten(), 24), 0x11111111u);
    u32 old = 0;
    // Bits 0 to 3 are cleared and then 0x5 is set: 0xFF0F becomes 0xFF00 and then 0xFF05. The
    // value handed back is the one from before the change.
    ASSERT_EQ(ulvo_aq_debug_modify_register(hw_, 0x1000, 0x0000000F, 0x00000005, &old, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(old, 0x0000FF0Fu);
    EXPECT_EQ(regs.Peek(0x1000), 0x0000FF05u);
    u8 dump[512] = {};
    u16 returned = 0;
    u8 next_table = 0;
    u32 next_index = 0;
    ASSERT_EQ(ulvo_aq_debug_dump(hw_, 1, 2, 0, sizeof(dump), dump, &returned, &next_table, &next_index, nullptr),
              ULVO_SUCCESS);
    // The length comes from the reply, not from the buffer: 256 bytes were filled of the 512
    // offered, so a caller must not use the rest.
    EXPECT_EQ(returned, 256);
    EXPECT_EQ(next_table, 3);
    EXPECT_EQ(next_index, 0xFFFFFFFFu);
    EXPECT_EQ(dump[1], 2 * 16 + 1);
}

// A part-number block near the top of a 65536-word shadow RAM whose size
// runs past word 0xFFFF: the words beyond are not there and the read fails.
// Cut to 16 bits they were words 0, 1, ..., handed back as characters.
TEST_F(NvmCommandsTest, APbaBlockPastTheLastWordIsNotReadFromTheFirstWords)
{
    Build("sr-size-code 7", kSecondGeneration);
    StartAdminQueue();
    // Guards the premise: in a smaller shadow RAM the pointer 0xFFFE would itself be out of range,
    // and the test would pass without reaching the wrap.
    ASSERT_EQ(hw_->nvm.sr_size, 0x10000u);
    ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
    auto &words = firmware().nvm.words;
    words[0x16] = 0xFFFE;
    // The size word counts itself, so 4 stands for three words of text at 0xFFFF, 0x10000 and
    // 0x10001.
    words[0xFFFE] = 4; // three words: 0xFFFF, then two beyond
    words[0xFFFF] = 0x4142;
    u8 text[32] = {};
    EXPECT_EQ(ulvo_read_pba_string(hw_, text, sizeof(text)), ULVO_ERR_PARAM);
}

// A protected block whose pointer and offset pass word 0xFFFF in a
// 65536-word shadow RAM lies beyond it: it is neither saved nor merged back.
// Cut to 16 bits its words were the first ones, saved as the block's
// contents (and merged into the block's bits on the way back).
TEST_F(NvmCommandsTest, AProtectedBlockPastTheLastWordIsNotTheFirstWords)
{
    Build("sr-size-code 7", kSecondGeneration);
    StartAdminQueue();
    ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
    auto &words = firmware().nvm.words;
    // In the first case 0xFFF0 + 0x20 is 0x10010, which cut to 16 bits would be word 0x10. In the
    // second the block starts inside at 0xFFFE, but its four words end at 0x10001.
    const struct {
        const char *what;
        u16 pointer;
        u32 offset, size;
    } cases[] = {{"starts past the last word", 0xFFF0, 0x20, 2}, {"runs past the last word", 0xFFF0, 0xE, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        words[0x37] = c.pointer;
        // The 0x5555 pattern shows whether the refused read stored anything.
        u16 saved[4] = {0x5555, 0x5555, 0x5555, 0x5555};
        ulvo_protected_block block = {0x37, ULVO_PROTECTED_KIND_SETTINGS, 1, c.offset, c.size, 0xFFFF, saved};
        EXPECT_EQ(ulvo_read_protected_block(hw_, &block, nullptr, 0), ULVO_ERR_PARAM);
        EXPECT_EQ(saved[0], 0x5555) << "nothing saved";
        // Reading gives the ownership back. Without taking it again, the write could fail for lack
        // of ownership and prove nothing about the range.
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
        EXPECT_NE(ulvo_write_protected_block(hw_, &block, nullptr, 0), ULVO_SUCCESS);
        // Taken again for the next case's read.
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
    }
}

TEST_F(NvmCommandsTest, ThePbaStringAndItsBadBlocks)
{
    Start();
    u8 text[32];
    memset(text, 0x55, sizeof(text));
    ASSERT_EQ(ulvo_read_pba_string(hw_, text, sizeof(text)), ULVO_SUCCESS);
    EXPECT_STREQ((const char *)text, "BM4E00-001");
    // The text has ten characters and its terminator makes eleven, so a ten-byte buffer is refused
    // rather than given a cut string.
    EXPECT_EQ(ulvo_read_pba_string(hw_, text, 10), ULVO_ERR_PARAM) << "eleven bytes are needed";

    auto &words = firmware().nvm.words;
    // Saved before word 0x16 is redirected further down.
    const u16 pointer = words[0x16];
    // Size 1 is a block with nothing but its size word; size 0 would go below zero if that word
    // were subtracted. Both must give an empty string, which fits a one-byte buffer.
    for (u16 size : {1, 0}) {
        words[pointer] = size;
        memset(text, 0x55, sizeof(text));
        ASSERT_EQ(ulvo_read_pba_string(hw_, text, 1), ULVO_SUCCESS) << size;
        EXPECT_EQ(text[0], 0) << size;
        EXPECT_EQ(text[1], 0x55) << "nothing read past the block";
    }
    // A block reaching past the shadow RAM is not read past it.
    words[0x16] = 2046;
    words[2046] = 6;
    EXPECT_NE(ulvo_read_pba_string(hw_, text, sizeof(text)), ULVO_SUCCESS);
    // Now the pointer itself lies past the end, so even the block's size word is out of reach.
    words[0x16] = 4000;
    EXPECT_NE(ulvo_read_pba_string(hw_, text, sizeof(text)), ULVO_SUCCESS);
    words[0x15] = 0x1234;
    memset(text, 0x55, sizeof(text));
    // Success does not mean the text was written: without the PBA flags it has no terminator
    // either, so a caller has to initialise its buffer.
    EXPECT_EQ(ulvo_read_pba_string(hw_, text, sizeof(text)), ULVO_SUCCESS);
    EXPECT_EQ(text[0], 0x55) << "no PBA flags: the text is untouched";
}

TEST_F(NvmCommandsTest, ProtectedBlocksAreListedSizedSavedAndMergedBack)
{
    Start();
    auto &words = firmware().nvm.words;
    u32 count = 0;
    EXPECT_EQ(ulvo_get_protected_blocks(hw_, nullptr, nullptr, 0x40, nullptr, 0), ULVO_ERR_PARAM);
    // With no block array the call just counts, which lets a caller size the array before the real
    // listing.
    ASSERT_EQ(ulvo_get_protected_blocks(hw_, nullptr, &count, 0x40, nullptr, 0), ULVO_SUCCESS);
    EXPECT_EQ(count, 2u) << "word 0x31 holds no pointer";
    // 0x7FFF counts as a pointer, unlike 0xFFFF, which is answered with a configuration error at
    // the end of this test.
    words[0x31] = 0x7FFF;
    ASSERT_EQ(ulvo_get_protected_blocks(hw_, nullptr, &count, 0x40, nullptr, 0), ULVO_SUCCESS);
    EXPECT_EQ(count, 3u);
    ulvo_protected_block blocks[5] = {};
    // Three blocks match now, so room for two is refused.
    u32 capacity = 2;
    EXPECT_EQ(ulvo_get_protected_blocks(hw_, blocks, &capacity, 0x40, nullptr, 0), ULVO_ERR_BUF_TOO_SHORT);
    capacity = 5;
    ASSERT_EQ(ulvo_get_protected_blocks(hw_, blocks, &capacity, 0x40 | 0x80 | 0x1000, nullptr, 0), ULVO_SUCCESS);
    EXPECT_EQ(capacity, 5u) << "the count is left as given";
    const u32 sizes[] = {0x98, 4, 0, 1, 2};
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(blocks[i].size, sizes[i]) << i;

    // Saved from the NVM, merged into an image under the masks.
    u16 saved[5][0x98] = {};
    // The caller supplies the storage. Each row has 0x98 words, the size of the largest block, and
    // the third block's size of 0 does not stop the batch read.
    for (u32 i = 0; i < 5; i++)
        blocks[i].data = saved[i];
    ASSERT_EQ(ulvo_read_protected_blocks(hw_, blocks, 5, nullptr, 0), ULVO_SUCCESS);
    ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS); // the buffer read gave it back
    EXPECT_EQ(saved[1][0], 3);
    std::vector<u16> image(words.begin(), words.begin() + 2048);
    image[0x601] = 0xAAAA;
    // Block 1 starts at word 0x600, so saved[1][1] belongs to 0x601. The mask takes 0x34 from the
    // saved 0x1234; the high byte comes from the NVM and not from the image, whose 0xAAAA
    // disappears completely.
    blocks[1].merge_mask = 0x00FF;
    saved[1][1] = 0x1234;
    ASSERT_EQ(ulvo_write_protected_block(hw_, &blocks[1], image.data(), (u32)image.size()), ULVO_SUCCESS);
    EXPECT_EQ(image[0x601], (u16)((words[0x601] & 0xFF00) | 0x34)) << "the NVM's bits outside the mask";
    // An image of 0x600 words ends at 0x5FF, just before the block's first word.
    EXPECT_EQ(ulvo_write_protected_block(hw_, &blocks[1], image.data(), 0x600), ULVO_ERR_PARAM)
        << "a block past the image";

    // Merged into the NVM word by word.
    saved[4][0] = 0x0001;
    saved[4][1] = 0xCAFE;
    ASSERT_EQ(ulvo_write_protected_blocks(hw_, &blocks[4], 1, nullptr, 0), ULVO_SUCCESS);
    EXPECT_EQ(words[0x611], 0xCAFE);
    // With its pointer word at 0xFFFF the block has no place in the NVM, which is a configuration
    // error and not a bad parameter.
    words[0x37] = 0xFFFF;
    EXPECT_EQ(ulvo_write_protected_block(hw_, &blocks[4], nullptr, 0), ULVO_ERR_CONFIG);
    // One missing buffer makes the whole batch fail.
    blocks[0].data = nullptr;
    EXPECT_EQ(ulvo_write_protected_blocks(hw_, blocks, 5, nullptr, 0), ULVO_ERR_PARAM);
    // A count of zero succeeds, even though the first block has no buffer.
    EXPECT_EQ(ulvo_read_protected_blocks(hw_, blocks, 0, nullptr, 0), ULVO_SUCCESS);
}

// An NVM that cannot be read while an image update carries the configuration
// over: every protected-block step answers the read's failure rather than
// working on a word it never got, and an image is left as it was.
TEST_F(NvmCommandsTest, ProtectedBlockStepsAnswerAFailedNvmRead)
{
    Start();
    ulvo_protected_block blocks[5] = {};
    u32 capacity = 5;
    // Listed while the NVM still reads, so the steps below start from valid blocks and can fail on
    // their own reads.
    ASSERT_EQ(ulvo_get_protected_blocks(hw_, blocks, &capacity, 0x40 | 0x80 | 0x1000, nullptr, 0), ULVO_SUCCESS);
    u16 saved[5][0x98] = {};
    for (u32 i = 0; i < 5; i++)
        blocks[i].data = saved[i];
    std::vector<u16> image(firmware().nvm.words.begin(), firmware().nvm.words.begin() + 2048);
    const std::vector<u16> original = image;
    // A copy with its size cleared gives the sizing call something to fill in; it must still be 0
    // after the failure.
    ulvo_protected_block unsized = blocks[1];
    unsized.size = 0;

    // Both NVM read paths fail: the read command and the shadow-RAM control.
    firmware().faults->AnswerCommand("admin", 0x0701, ULVO_AQ_RC_EIO, zkt::sim::Faults::kEvery);
    // Both faults stay in force for every later access, so neither a retry nor a switch to the
    // other path can succeed.
    model().injected_faults().FailRegisters(0, ULVO_GLNVM_SRCTL, ULVO_GLNVM_SRCTL, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    u32 count = 0;
    EXPECT_NE(ulvo_get_protected_blocks(hw_, nullptr, &count, 0x40, nullptr, 0), ULVO_SUCCESS) << "listing";
    EXPECT_EQ(count, 0u) << "no count from a listing that failed";
    EXPECT_NE(ulvo_get_protected_block_size(hw_, &unsized, nullptr, 0), ULVO_SUCCESS) << "sizing";
    EXPECT_EQ(unsized.size, 0u);
    EXPECT_NE(ulvo_read_protected_block(hw_, &blocks[1], nullptr, 0), ULVO_SUCCESS) << "reading";
    // Even a merge into an image reads the NVM, since the bits outside the mask come from there.
    EXPECT_NE(ulvo_write_protected_block(hw_, &blocks[1], image.data(), (u32)image.size()), ULVO_SUCCESS)
        << "merging into an image";
    EXPECT_NE(ulvo_write_protected_blocks(hw_, blocks, 5, image.data(), (u32)image.size()), ULVO_SUCCESS);
    // Compares the whole image after both the single and the batch write, so a partial merge
    // before the failure would show as well.
    EXPECT_EQ(image, original) << "no word merged from an NVM word never read";
}

} // namespace
} // namespace zkt::test
