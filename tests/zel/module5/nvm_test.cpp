// The NVM layer on the simulated function: shadow-RAM size, word reads
// through the registers and through NVM read commands (chunks, ranges), NVM
// ownership with its polling and deadline, the checksum against an
// independent computation, module data and the NVM and register self-tests.
#include "brenmoor_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

class NvmTest : public BrenmoorTest {
protected:
    // The second generation reads through the admin queue: started, with the
    // NVM owned.
    void StartOwned(const std::string &settings = "")
    {
        Build(settings, kSecondGeneration);
        StartAdminQueue();
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS);
        pf_queue().ClearLog();
    }
    u16 Image(u32 word) { return firmware().nvm.words[word]; }
    struct Read {
        u32 offset, length;
        u8 last;
    };
    std::vector<Read> NvmReads()
    {
        std::vector<Read> reads;
        for (const auto &entry : pf_queue().log()) {
            if (zkt::sim::DescGet16(entry.written, 2) == 0x0701)
                reads.push_back({zkt::sim::DescGet32(entry.written, 20), zkt::sim::DescGet16(entry.written, 18),
                                 entry.written[16]});
        }
        return reads;
    }
};

// Size code 7 is held as 65536 words: in 16 bits it would wrap to 0 and
// leave no word of the shadow RAM reachable.
TEST_F(NvmTest, TheShadowRamSizeFollowsTheSizeCode)
{
    for (u32 code : {0u, 1u, 3u, 7u}) {
        Build("sr-size-code " + std::to_string(code), kFirstGeneration);
        ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
        EXPECT_EQ(hw_->nvm.sr_size, 512u << code);
        EXPECT_EQ(hw_->nvm.timeout, ULVO_NVM_TIMEOUT);
        EXPECT_FALSE(hw_->nvm.blank_nvm_mode);
    }
}

TEST_F(NvmTest, TheFirstGenerationReadsThroughTheShadowRamRegisters)
{
    Build("", kFirstGeneration);
    StartAdminQueue();
    pf_queue().ClearLog();
    u16 word = 0;
    ASSERT_EQ(ulvo_read_nvm_word(hw_, 0x18, &word), ULVO_SUCCESS);
    EXPECT_EQ(word, 0x0640);
    u16 words[8] = {};
    u16 count = 8;
    ASSERT_EQ(ulvo_read_nvm_buffer(hw_, 0x100, &count, words), ULVO_SUCCESS);
    EXPECT_EQ(count, 8);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(words[i], Image(0x100 + i));
    count = 4;
    EXPECT_EQ(ulvo_read_nvm_buffer(hw_, 2046, &count, words), ULVO_ERR_PARAM);
    EXPECT_EQ(count, 2) << "the words read before the limit";
    EXPECT_TRUE(pf_queue().log().empty()) << "no admin command";
    const std::string text =
        DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { EXPECT_EQ(ulvo_read_nvm_word(hw_, 2048, &word), ULVO_ERR_PARAM); });
    EXPECT_NE(text.find("NVM read error: Offset 2048 beyond Shadow RAM limit 2048\n"), std::string::npos);
}

// A shadow-RAM word read whose registers could not be reached answered a
// word all the same: a start never written left the done bit of the word
// before, and the data register's old word came back as the one asked for;
// a data register that could not be read gave 0. Either failure is the
// answer, and no word is handed back.
TEST_F(NvmTest, AWordReadWhoseRegistersCannotBeReachedFails)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *what;
        u32 reg;
        Access access;
    } cases[] = {
        {"the start is not written", ULVO_GLNVM_SRCTL, Access::Write},
        {"the data register is not read", ULVO_GLNVM_SRDATA, Access::Read},
    };
    Build("", kFirstGeneration);
    StartAdminQueue();
    ASSERT_NE(Image(0x100), Image(0x18));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        u16 word = 0;
        ASSERT_EQ(ulvo_read_nvm_word(hw_, 0x100, &word), ULVO_SUCCESS);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1);
        word = 0x1234;
        EXPECT_NE(ulvo_read_nvm_word(hw_, 0x18, &word), ULVO_SUCCESS);
        EXPECT_EQ(word, 0x1234) << "no word handed back";
        model().injected_faults().Clear();
        ASSERT_EQ(ulvo_read_nvm_word(hw_, 0x18, &word), ULVO_SUCCESS);
        EXPECT_EQ(word, Image(0x18));
    }
}

TEST_F(NvmTest, AShadowRamThatNeverFinishesTimesOut)
{
    Build("", kFirstGeneration);
    ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
    model().SetShadowRamStuck(true);
    u16 word = 0x1234;
    const u64 start = clock().Peek();
    const std::string text =
        DebugOutput(ZEL_DEBUG_SHARED_CODE, [&] { EXPECT_EQ(ulvo_read_nvm_word(hw_, 0x18, &word), ULVO_ERR_TIMEOUT); });
    EXPECT_GE(clock().Peek() - start, 500000000ull) << "100000 polls 5 us apart";
    EXPECT_EQ(word, 0x1234);
    EXPECT_NE(text.find("Done bit in GLNVM_SRCTL not set"), std::string::npos);
    EXPECT_NE(text.find("NVM read error: Couldn't access Shadow RAM address: 0x18\n"), std::string::npos);
}

TEST_F(NvmTest, AFullSectorReadFromMidSectorIsSplitWithTheLastFlagOnTheSecond)
{
    StartOwned("sr-size-code 3");
    std::vector<u16> words(2048);
    u16 count = 2048;
    ASSERT_EQ(ulvo_read_nvm_buffer_aq(hw_, 1000, &count, words.data()), ULVO_SUCCESS);
    EXPECT_EQ(count, 2048);
    const std::vector<Read> reads = NvmReads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].offset, 2000u);
    EXPECT_EQ(reads[0].length, 2 * 1048u);
    EXPECT_EQ(reads[0].last, 0);
    EXPECT_EQ(reads[1].offset, 4096u);
    EXPECT_EQ(reads[1].length, 2 * 1000u);
    EXPECT_EQ(reads[1].last, 1);
    for (u32 i = 0; i < 2048; i++)
        ASSERT_EQ(words[i], Image(1000 + i)) << i;
}

TEST_F(NvmTest, ReadAndWriteRangesAreCheckedBeforeSending)
{
    StartOwned();
    u16 words[2049] = {};
    struct Case {
        u32 offset;
        u16 count;
        s32 status;
    };
    const Case cases[] = {
        {2047, 1, ULVO_SUCCESS},  // ends exactly at the shadow RAM's size
        {2047, 2, ULVO_ERR_NVM},  // one word more
        {0, 2048, ULVO_SUCCESS},  // a whole sector
        {0, 2049, ULVO_ERR_NVM},  // more than 4 KB
        {1, 2048, ULVO_ERR_NVM},  // beyond the shadow RAM
        {2040, 0, ULVO_SUCCESS},  // nothing, inside a sector
        {0, 0, ULVO_ERR_NVM},     // nothing at a sector boundary spans back
    };
    for (const Case &c : cases) {
        pf_queue().ClearLog();
        const s32 status = ulvo_read_nvm_aq(hw_, 0, c.offset, c.count, words, true);
        if (c.count == 0 && c.status == ULVO_SUCCESS) {
            EXPECT_EQ(status, ULVO_ERR_PARAM) << "a zero-length command is refused by the command itself";
            continue;
        }
        EXPECT_EQ(status, c.status) << c.offset << "+" << c.count;
        EXPECT_EQ(ulvo_write_nvm_aq(hw_, 0, c.offset, c.count, words, false) == ULVO_ERR_NVM,
                  c.status == ULVO_ERR_NVM)
            << c.offset << "+" << c.count;
        if (c.status != ULVO_SUCCESS) {
            EXPECT_TRUE(pf_queue().log().empty());
        }
    }
    // The write-back of an NVM command lands in the record.
    ASSERT_EQ(ulvo_read_nvm_aq(hw_, 0, 0x18, 1, words, true), ULVO_SUCCESS);
    EXPECT_EQ(hw_->nvm_wb_desc.opcode, 0x0701);
    EXPECT_EQ(ulvo_desc_get32(&hw_->nvm_wb_desc, 20), 0x30u);
}

TEST_F(NvmTest, OwnershipIsPolledWhileTheFirmwareReportsTimeLeft)
{
    StartAdminQueue();
    ulvo_release_nvm(hw_);
    pf_queue().ClearLog();

    // Held elsewhere for 300 ms: polled every 10 ms until granted.
    firmware().HoldNvm(BrenmoorFirmware::kToolsQueue, 300);
    u64 start = clock().Peek();
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS);
    EXPECT_NEAR((double)(clock().Peek() - start) / 1e6, 300, 30);
    const u32 timer = model().registers().Read32(zkt::sim::BrenmoorModel::kTimer);
    EXPECT_NEAR((double)hw_->nvm.hw_semaphore_timeout, (double)timer + firmware().semaphore_granted_ms * 1000.0, 20000);
    ulvo_release_nvm(hw_);

    // A firmware that answers without time left is not polled.
    pf_queue().ClearLog();
    firmware().SetReturnCode(ulvo_aqc_opc_request_resource, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(Opcodes(), (std::vector<u16>{0x0008}));

    // Refused once: released, 10 ms, asked again.
    pf_queue().ClearLog();
    firmware().SetReturnCode(ulvo_aqc_opc_request_resource, ULVO_AQ_RC_EACCES);
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS);
    EXPECT_EQ(Opcodes(), (std::vector<u16>{0x0008, 0x0009, 0x0008}));
    ulvo_release_nvm(hw_);

    // Held beyond 18 s: given up with the deadline cleared.
    firmware().HoldNvm(BrenmoorFirmware::kToolsQueue, 60000);
    start = clock().Peek();
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_ERR_NOT_READY);
    EXPECT_NEAR((double)(clock().Peek() - start) / 1e9, 18, 0.2);
    EXPECT_EQ(hw_->nvm.hw_semaphore_timeout, 0u);
}

// The firmware keeps its grant's end on its own clock: an update within the
// granted time is carried out, one after it is refused as from a host that
// no longer owns the NVM, wherever the device's timer stands.
TEST_F(NvmTest, TheFirmwareRefusesAnUpdateOnceItsGrantHasLapsed)
{
    constexpr u64 kMs = 1000000ull;
    for (const char *start : {"", "us32-wrap-1s"}) {
        ScopedClockStart clock_start(start);
        Build("", kSecondGeneration);
        StartAdminQueue();
        firmware().semaphore_granted_ms = 2000;
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS) << start;
        u8 data[2] = {0x12, 0x34};
        clock().Advance(1900 * kMs);
        EXPECT_EQ(ulvo_aq_update_nvm(hw_, 0, 0x30, 2, data, true, 0, nullptr), ULVO_SUCCESS) << start;
        clock().Advance(200 * kMs);
        EXPECT_NE(ulvo_aq_update_nvm(hw_, 0, 0x30, 2, data, true, 0, nullptr), ULVO_SUCCESS) << start;
        EXPECT_EQ(hw_->asq_last_status, ULVO_AQ_RC_EPERM) << start;
        EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_WRITE), ULVO_SUCCESS) << "granted anew";
        ulvo_release_nvm(hw_);
    }
}

TEST_F(NvmTest, ReleaseIsRepeatedWhileItTimesOut)
{
    StartAdminQueue();
    pf_queue().ClearLog();
    firmware().SwallowCommands(2);
    ulvo_release_nvm(hw_);
    int answered = 0;
    for (const auto &entry : pf_queue().log())
        answered += entry.answered && zkt::sim::DescGet16(entry.written, 2) == 0x0009;
    EXPECT_EQ(answered, 3) << "two timed out, the third went through";
    EXPECT_EQ(firmware().nvm_owner(), -1);
    Build("nvm-blank yes", kSecondGeneration);
    hw_->nvm.blank_nvm_mode = true;
    EXPECT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS) << "nothing to own in blank mode";
    ulvo_release_nvm(hw_);
}

TEST_F(NvmTest, TheChecksumAgreesWithAnIndependentComputation)
{
    for (u32 code : {0u, 1u, 2u, 7u}) {
        // 512- and 1024-word shadow RAMs are read in one short chunk; the
        // 65536-word one to its last word.
        StartOwned("sr-size-code " + std::to_string(code));
        const u32 size = 512u << code;
        firmware().nvm.words[0x3A] ^= 0x1111; // the stored checksum no longer holds
        firmware().nvm.words[firmware().nvm.words[0x2F] + 5] ^= 0x2222; // inside a skipped window
        firmware().nvm.words[size - 1] ^= 0x4444; // the last word counts
        u16 checksum = 0;
        ASSERT_EQ(ulvo_calc_nvm_checksum(hw_, &checksum), ULVO_SUCCESS) << size;
        const std::string image = scratch_.file("image.bin");
        FILE *file = fopen(image.c_str(), "wb");
        fwrite(firmware().nvm.words.data(), 2, size, file);
        fclose(file);
        int status = 0;
        char expected[16];
        snprintf(expected, sizeof(expected), "0x%04X\n", checksum);
        EXPECT_EQ(Python("checksum.py", {image, std::to_string(size)}, &status), expected) << size;
        EXPECT_EQ(ulvo_validate_nvm_checksum(hw_, nullptr), ULVO_ERR_NVM_CHECKSUM);
        ASSERT_EQ(ulvo_update_nvm_checksum(hw_), ULVO_SUCCESS);
        EXPECT_EQ(firmware().nvm.words[0x3F], checksum);
        u16 reported = 0;
        EXPECT_EQ(ulvo_validate_nvm_checksum(hw_, &reported), ULVO_SUCCESS);
        EXPECT_EQ(reported, checksum);
    }
}

TEST_F(NvmTest, ModuleDataFollowsTheModulesPointers)
{
    StartOwned();
    const u16 module = zkt::sim::BrenmoorNvm::kPortModule;
    firmware().nvm.words[module] = 4; // the module's inner pointer
    firmware().nvm.words[module + 4 + 2] = 0xBEEF;
    u16 value = 0;
    EXPECT_EQ(ulvo_read_nvm_module_data(hw_, 0x48, 0, 2, 1, &value), ULVO_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    struct Case {
        u16 pointer;
        s32 status;
    };
    for (const Case &c : {Case{0xFFFF, ULVO_ERR_BAD_PTR}, Case{0x7FFF, ULVO_ERR_BAD_PTR}, Case{0x8001, ULVO_ERR_PARAM}}) {
        firmware().nvm.words[0x48] = c.pointer;
        ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS); // the buffer read gave it back
        EXPECT_EQ(ulvo_read_nvm_module_data(hw_, 0x48, 0, 0, 1, &value), c.status) << std::hex << c.pointer;
    }
}

// Word numbers are summed past 16 bits in a shadow RAM of 65536 words (a
// module's inner pointer near the top, a register read running off the
// end): such a word lies beyond the shadow RAM and is refused. Cut to 16
// bits it was the first words, handed back as the module's data or the
// buffer's tail.
TEST_F(NvmTest, WordNumbersPastSixteenBitsAreNotTheFirstWords)
{
    struct Case {
        const char *what;
        u32 generation;
    } const cases[] = {{"register reads", kFirstGeneration}, {"read commands", kSecondGeneration}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Build("sr-size-code 7", c.generation);
        StartAdminQueue();
        ASSERT_EQ(hw_->nvm.sr_size, 0x10000u);
        auto &words = firmware().nvm.words;
        ASSERT_GE(words.size(), 0x10000u);
        words[0] = 0x1111;
        words[1] = 0x2222;
        words[2] = 0x3333;
        const u16 module = zkt::sim::BrenmoorNvm::kPortModule;
        words[zkt::sim::BrenmoorNvm::kPortModulePointerWord] = module;
        words[module] = (u16)(0x10000 - module); // inner pointer: the data at word 0x10000 + 2
        if (c.generation == kSecondGeneration) {
            ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS);
        }
        u16 value = 0;
        EXPECT_EQ(ulvo_read_nvm_module_data(hw_, 0x48, 0, 2, 1, &value), ULVO_ERR_PARAM);
        EXPECT_EQ(value, 0u) << "no word handed back";

        u16 buffer[4] = {};
        u16 count = 4;
        if (c.generation == kSecondGeneration) {
            ASSERT_EQ(ulvo_acquire_nvm(hw_, ULVO_RESOURCE_READ), ULVO_SUCCESS);
        }
        EXPECT_NE(ulvo_read_nvm_buffer(hw_, 0xFFFE, &count, buffer), ULVO_SUCCESS);
        EXPECT_NE(buffer[2], 0x1111) << "the first word read as word 0x10000";
        EXPECT_NE(buffer[3], 0x2222);
    }
}

TEST_F(NvmTest, SelfTests)
{
    StartOwned();
    EXPECT_EQ(ulvo_diag_fw_alive_test(), ULVO_SUCCESS);
    EXPECT_EQ(ulvo_diag_eeprom_test(hw_), ULVO_SUCCESS);
    firmware().nvm.words[0] = 0x00C0;
    EXPECT_EQ(ulvo_diag_eeprom_test(hw_), ULVO_ERR_DIAG_TEST_FAILED);
    firmware().nvm.words[0] = 0x0040;
    firmware().nvm.words[0x40] ^= 1;
    EXPECT_EQ(ulvo_diag_eeprom_test(hw_), ULVO_ERR_NVM_CHECKSUM);

    hw_->func_caps.num_tx_qp = 4;
    hw_->func_caps.num_msix_vectors = 3;
    model().registers().Poke(0x104008, 0x1234);
    EXPECT_EQ(ulvo_diag_reg_test(hw_), ULVO_SUCCESS);
    EXPECT_EQ(model().registers().Peek(0x104008), 0x1234u) << "the saved value is restored";
    EXPECT_EQ(ulvo_diag_reg_test_list()[0].elements, 4u);
    EXPECT_EQ(ulvo_diag_reg_test_list()[2].elements, 2u);
    // A register whose value cannot be saved is left as it is and fails
    // the test with the read's failure, instead of being restored to zeros.
    model().injected_faults().FailRegisters(0, 0x104008, 0x104008, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ulvo_diag_reg_test(hw_), (s32)ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(model().registers().Peek(0x104008), 0x1234u);
    zkt::sim::RegisterSpec stuck;
    stuck.offset = 0x38400;
    stuck.write_mask = 0;
    model().registers().Define(stuck, nullptr);
    EXPECT_EQ(ulvo_diag_reg_test(hw_), ULVO_ERR_DIAG_TEST_FAILED);
}

} // namespace
} // namespace zkt::test
