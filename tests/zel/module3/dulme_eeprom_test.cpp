// Generic EEPROM access of the shared 10-gigabit code on an open ZV59 against
// the model's EEC-driven SPI EEPROM and its read register and EEWR: the
// parameters, bit-banged reads and page bursts, the page-size detection, the
// register paths, the checksum and the protected blocks.
#include <functional>
#include <vector>

#include "dulme_test_support.h"

namespace zkt::test {
namespace {

class DulmeEepromTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        DulmeHostTest::SetUp();
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        nvm_ = &Model(0).nvm();
    }
    // Re-reads the parameters after the model changed.
    void Reconfigure(const char *key, const char *value)
    {
        std::string error;
        bool handled = false;
        ASSERT_TRUE(nvm_->Configure(key, value, &error, &handled)) << error;
        hw().eeprom.type = dulme_eeprom_uninitialized;
        hw().eeprom.word_size = 0;
    }
    void Fill(std::vector<u16> words) { nvm_->eeprom().SetImage(words); }
    // A 1024-word default image whose word 0x10 is 0x1234.
    void FillWithWord10()
    {
        std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
        image[0x10] = 0x1234;
        Fill(image);
    }
    static constexpr u32 kEec = 0x10010;
    zkt::sim::DulmeNvm *nvm_ = nullptr;
};

TEST_F(DulmeEepromTest, ParametersFromEec)
{
    struct Case {
        const char *words;
        bool present;
        u32 type, word_size;
        s32 last_read, beyond_read;
    } cases[] = {
        {"1024", true, dulme_eeprom_spi, 1024, DULME_OK, DULME_ERR_EEPROM_ACCESS},
        {"256", true, dulme_eeprom_spi, 256, DULME_OK, DULME_ERR_EEPROM_ACCESS},
        {"1024", false, dulme_eeprom_none, 0, DULME_ERR_EEPROM_ACCESS, DULME_ERR_EEPROM_ACCESS},
    };
    for (const Case &c : cases) {
        Reconfigure("eeprom-words", c.words);
        nvm_->SetPresent(c.present);
        u16 word = 0;
        ASSERT_EQ(dulme_init_eeprom_params_generic(&hw()), DULME_OK);
        EXPECT_EQ(hw().eeprom.type, c.type) << c.words;
        EXPECT_EQ(hw().eeprom.word_size, c.word_size) << c.words;
        EXPECT_EQ(hw().eeprom.address_bits, 16);
        const u16 last = (u16)(c.word_size ? c.word_size - 1 : 0);
        EXPECT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), last, &word), c.last_read) << c.words;
        EXPECT_EQ(dulme_read_eerd_generic(&hw(), last, &word), c.last_read) << c.words;
        EXPECT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), (u16)c.word_size, &word), c.beyond_read);
        EXPECT_EQ(dulme_read_eerd_generic(&hw(), (u16)c.word_size, &word), c.beyond_read);
    }
}

// The parameters come from EEC at the first access: an EEC the OS layer
// could not read fails that access and leaves them unset for the next one,
// where taking them as "no EEPROM" would refuse every access until the
// adapter is opened again.
TEST_F(DulmeEepromTest, AnEecThatCouldNotBeReadLeavesTheParametersUnset)
{
    using Access = zkt::sim::Faults::Access;
    FillWithWord10();
    const struct {
        const char *name;
        s32 (*read)(dulme_hw *, u16, u16 *);
    } roads[] = {{"read register", dulme_read_eerd_generic}, {"bit-banged", dulme_read_eeprom_bit_bang_generic}};
    for (const auto &road : roads) {
        hw().eeprom.type = dulme_eeprom_uninitialized;
        hw().eeprom.word_size = 0;
        Model(0).injected_faults().FailRegisters(0, kEec, kEec, Access::Read);
        u16 word = 0;
        EXPECT_EQ(road.read(&hw(), 0x10, &word), (s32)ZEL_OS_IO_FAILURE) << road.name;
        EXPECT_EQ(hw().eeprom.type, (u32)dulme_eeprom_uninitialized) << road.name;
        ASSERT_EQ(road.read(&hw(), 0x10, &word), DULME_OK) << road.name << ": the next access reads EEC";
        EXPECT_EQ(word, 0x1234) << road.name;
        EXPECT_EQ(hw().eeprom.word_size, 1024u) << road.name;
    }
}

// The grant request is set in the EEC as read: an EEC that could not be
// read is not written over (its other bits would be lost), the failure is
// the answer and the EEPROM semaphore is given back for the next access.
TEST_F(DulmeEepromTest, AGrantRequestOverAnUnreadEecWritesNothing)
{
    using Access = zkt::sim::Faults::Access;
    FillWithWord10();
    u16 word = 0;
    ASSERT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), 0x10, &word), DULME_OK) << "parameters read";
    zkt::sim::RegisterFile &regs = Model(0).registers();
    const u32 before = regs.Peek(kEec);
    Model(0).injected_faults().FailRegisters(0, kEec, kEec + 3, Access::Read, zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), 0x10, &word), (s32)ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(regs.Peek(kEec), before);
    word = 0;
    ASSERT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), 0x10, &word), DULME_OK) << "the semaphore was given back";
    EXPECT_EQ(word, 0x1234);
}

// Every bit of a bit-banged access is clocked through EEC as read. A shift
// or standby whose EEC read failed would write the register from 0 (the
// request and grant dropped in the middle of the transaction) and make
// bits of reads that were never made: the access ends with the read's
// failure, the caller's word and the EEPROM's left as they were.
TEST_F(DulmeEepromTest, ABitBangedAccessOverAnUnreadEecEndsWithTheFailure)
{
    using zkt::sim::Faults;
    FillWithWord10();
    u16 word = 0;
    ASSERT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), 0x10, &word), DULME_OK) << "parameters read";
    // The EEC reads an access makes: the first skip whose fault is not
    // reached.
    auto reads_of = [&](const std::function<void()> &access) {
        for (u32 skip = 0;; skip++) {
            Model(0).injected_faults().FailRegisters(0, kEec, kEec + 3, Faults::Access::Read, 1, skip);
            access();
            const u32 left = Model(0).injected_faults().RegisterFaultsLeft(0, kEec);
            Model(0).injected_faults().Clear();
            if (left)
                return skip;
        }
    };
    const auto read = [&] { return dulme_read_eeprom_bit_bang_generic(&hw(), 0x10, &word); };
    const auto write = [&] { return dulme_write_eeprom_generic(&hw(), 0x10, 0x5678); };
    const u32 read_reads = reads_of([&] { (void)read(); });
    const u32 write_reads = reads_of([&] { (void)write(); });
    FillWithWord10();
    // Counted from the end: the release's read is the last; a read's word
    // is 16 bit reads after the one its shift starts from, which follows
    // the address and opcode shifts and a standby; the status the ready
    // test shifts in comes before them. A write shifts its word out after
    // the address and ends with a standby.
    const struct {
        const char *what;
        bool writes;
        u32 from_end;
    } cases[] = {
        {"read: the word's last bit", false, 2},   {"read: the word's shift", false, 18},
        {"read: the address shift", false, 19},    {"read: the standby before the word", false, 21},
        {"read: the ready status's bit", false, 22}, {"write: the word's shift", true, 3},
        {"write: the write enable's shift", true, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const u32 skip = (c.writes ? write_reads : read_reads) - c.from_end;
        Model(0).injected_faults().FailRegisters(0, kEec, kEec + 3, Faults::Access::Read, 1, skip);
        word = 0xAAAA;
        EXPECT_EQ(c.writes ? write() : read(), (s32)ZEL_OS_IO_FAILURE);
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kEec), 0u);
        Model(0).injected_faults().Clear();
        EXPECT_EQ(word, 0xAAAA);
        EXPECT_EQ(nvm_->eeprom().Word(0x10), 0x1234);
    }
    ASSERT_EQ(read(), DULME_OK) << "the grant and semaphore were given back";
    EXPECT_EQ(word, 0x1234);
}

TEST_F(DulmeEepromTest, BitBangedReadsAndWritesBothAddressSizes)
{
    for (const char *kind : {"spi16", "spi8"}) {
        Reconfigure("eeprom", kind);
        Reconfigure("eeprom-words", "256");
        std::vector<u16> image(256);
        for (u32 i = 0; i < 256; i++)
            image[i] = (u16)(0x1234 + 0x101 * i);
        Fill(image);
        nvm_->eeprom().ClearHistory();
        u16 word = 0;
        ASSERT_EQ(dulme_read_eeprom_bit_bang_generic(&hw(), 128, &word), DULME_OK) << kind;
        EXPECT_EQ(word, image[128]) << kind;
        const bool eight = std::string(kind) == "spi8";
        // Word 128 on 8-bit addressing: opcode 0x0B, address byte 0x00.
        const std::vector<u8> opcodes = nvm_->eeprom().opcodes();
        ASSERT_GE(opcodes.size(), 2u);
        EXPECT_EQ(opcodes.back(), eight ? 0x0B : 0x03) << kind;
        EXPECT_EQ(nvm_->eeprom().addresses().back(), eight ? 0x00u : 0x100u) << kind;

        std::vector<u16> read(40);
        ASSERT_EQ(dulme_read_eeprom_buffer_bit_bang_generic(&hw(), 120, 40, read.data()), DULME_OK);
        EXPECT_EQ(read, std::vector<u16>(image.begin() + 120, image.begin() + 160)) << kind;

        std::vector<u16> data = {0xBEEF, 0x0102, 0xA5A5};
        ASSERT_EQ(dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 127, 3, data.data()), DULME_OK);
        for (u32 i = 0; i < 3; i++)
            EXPECT_EQ(nvm_->eeprom().Word(127 + i), data[i]) << kind;
        ASSERT_EQ(dulme_write_eeprom_generic(&hw(), 200, 0x4321), DULME_OK);
        EXPECT_EQ(nvm_->eeprom().Word(200), 0x4321);
    }
}

TEST_F(DulmeEepromTest, BufferArgumentsAreChecked)
{
    u16 words[4] = {};
    struct Case {
        const char *name;
        s32 status;
    } cases[] = {
        {"bit-bang read of 0", dulme_read_eeprom_buffer_bit_bang_generic(&hw(), 0, 0, words)},
        {"bit-bang read past the end", dulme_read_eeprom_buffer_bit_bang_generic(&hw(), 1022, 4, words)},
        {"bit-bang read, null buffer", dulme_read_eeprom_buffer_bit_bang_generic(&hw(), 0, 4, nullptr)},
        {"bit-bang write of 0", dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 0, 0, words)},
        {"bit-bang write past the end", dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 1022, 4, words)},
        {"bit-bang write, null buffer", dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 0, 4, nullptr)},
        {"read register, 0 words", dulme_read_eerd_buffer_generic(&hw(), 0, 0, words)},
        {"read register, offset past the end", dulme_read_eerd_buffer_generic(&hw(), 1024, 1, words)},
        {"EEWR, 0 words", dulme_write_eewr_buffer_generic(&hw(), 0, 0, words)},
        {"EEWR, offset past the end", dulme_write_eewr_buffer_generic(&hw(), 1024, 1, words)},
    };
    const s32 expected[] = {-32, -1, -32, -32, -1, -32, -32, -1, -32, -1};
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(cases[i].status, expected[i]) << cases[i].name;
    EXPECT_EQ(nvm_->eeprom().programmed_words(), 0u);
}

int sync_calls = 0;
int fail_call = 0;
s32 FailingSync(dulme_hw *hw, u32 mask)
{
    if (++sync_calls == fail_call)
        return DULME_ERR_SWFW_SYNC;
    return dulme_acquire_swfw_sync(hw, mask);
}

TEST_F(DulmeEepromTest, PageSizeDetectionAndItsRestore)
{
    Reconfigure("eeprom-page", "64"); // 32 words
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    Fill(image);
    std::vector<u16> data(129);
    for (u32 i = 0; i < data.size(); i++)
        data[i] = (u16)(0x5000 + i);
    ASSERT_EQ(dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 0x200, 129, data.data()), DULME_OK);
    EXPECT_EQ(hw().eeprom.word_page_size, 32);
    for (u32 i = 0; i < data.size(); i++)
        ASSERT_EQ(nvm_->eeprom().Word(0x200 + i), data[i]) << i;

    // The caller's write fails after the detection: the 128 words the
    // detection overwrote are put back instead of keeping the test pattern.
    hw().eeprom.word_page_size = 0;
    hw().mac.ops.acquire_swfw_sync = FailingSync;
    sync_calls = 0;
    fail_call = 4; // keep, detect (write, read), then the caller's write
    std::vector<u16> before(nvm_->eeprom().image().begin() + 0x100, nvm_->eeprom().image().begin() + 0x180);
    EXPECT_EQ(dulme_write_eeprom_buffer_bit_bang_generic(&hw(), 0x100, 129, data.data()), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(std::vector<u16>(nvm_->eeprom().image().begin() + 0x100, nvm_->eeprom().image().begin() + 0x180),
              before);
}

TEST_F(DulmeEepromTest, RegisterPathsWaitForDone)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    Fill(image);
    nvm_->SetReadsUntilDone(3);
    u16 words[8] = {};
    ASSERT_EQ(dulme_read_eerd_buffer_generic(&hw(), 0x10, 8, words), DULME_OK);
    EXPECT_EQ(std::vector<u16>(words, words + 8), std::vector<u16>(image.begin() + 0x10, image.begin() + 0x18));
    u16 values[2] = {0x1111, 0x2222};
    ASSERT_EQ(dulme_write_eewr_buffer_generic(&hw(), 0x300, 2, values), DULME_OK);
    EXPECT_EQ(nvm_->eeprom().Word(0x300), 0x1111);
    EXPECT_EQ(nvm_->eeprom().Word(0x301), 0x2222);

    nvm_->SetDoneStuck(true);
    const u64 start = Now();
    words[0] = 0xAAAA;
    EXPECT_EQ(dulme_read_eerd_buffer_generic(&hw(), 0x10, 2, words), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(words[0], 0xAAAA) << "the failed word and those after it are left alone";
    EXPECT_GE(Now() - start, 500000000ull); // 100000 polls of 5 us
    EXPECT_EQ(dulme_write_eewr_generic(&hw(), 0x300, 0), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(nvm_->eeprom().Word(0x300), 0x1111);
}

// The read register holds the last word read with its done bit: a read
// command the OS layer could not write would be answered with that word, and
// a data read it could not make with 0. Both give the OS layer's failure and
// leave the caller's word alone.
TEST_F(DulmeEepromTest, ARegisterReadTheOsLayerCouldNotMakeIsNoWord)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kEerd = 0x10014;
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x10] = 0x1111;
    image[0x20] = 0x2222;
    Fill(image);
    const struct {
        const char *name;
        Access access;
        u32 skip; // the poll reads the register once before the data
    } cases[] = {{"command not written", Access::Write, 0}, {"data not read", Access::Read, 1}};
    for (const auto &c : cases) {
        u16 word = 0;
        ASSERT_EQ(dulme_read_eerd_generic(&hw(), 0x10, &word), DULME_OK) << c.name;
        ASSERT_EQ(word, 0x1111) << c.name;
        Model(0).injected_faults().FailRegisters(0, kEerd, kEerd, c.access, 1, c.skip);
        word = 0xAAAA;
        EXPECT_EQ(dulme_read_eerd_generic(&hw(), 0x20, &word), (s32)ZEL_OS_IO_FAILURE) << c.name;
        EXPECT_EQ(word, 0xAAAA) << c.name;
        EXPECT_EQ(Model(0).injected_faults().RegisterFaultsLeft(0, kEerd), 0u) << c.name;
        ASSERT_EQ(dulme_read_eerd_generic(&hw(), 0x20, &word), DULME_OK) << c.name << ": the fault is spent";
        EXPECT_EQ(word, 0x2222) << c.name;
    }
}

TEST_F(DulmeEepromTest, ChecksumCalculateValidateUpdate)
{
    // The default image validates.
    u16 computed = 0;
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), &computed), DULME_OK);
    EXPECT_EQ(computed, nvm_->eeprom().Word(0x3F));

    // Words 0x00-0x3E summing to 0xBABA with every pointer 0xFFFF: checksum 0.
    std::vector<u16> image(1024, 0xFFFF);
    u16 sum = 0;
    for (u16 i = 0; i < 0x3F; i++) {
        if (i < 3 || i > 0x0E)
            image[i] = (u16)(i * 7);
        sum = (u16)(sum + image[i]);
    }
    image[0x10] = (u16)(image[0x10] + (0xBABA - sum));
    Fill(image);
    EXPECT_EQ(dulme_calc_eeprom_checksum_generic(&hw()), 0);

    // A pointer block counts its length's words; lengths 0 and 0xFFFF are skipped.
    image[0x04] = 0x200;
    image[0x200] = 2;
    image[0x201] = 5;
    image[0x202] = 6;
    image[0x05] = 0x300;
    image[0x300] = 0;
    Fill(image);
    const u16 pointers = (u16)(0x200 + 0x300 - 0xFFFF - 0xFFFF);
    EXPECT_EQ(dulme_calc_eeprom_checksum_generic(&hw()), (u16)(0 - pointers - 11));
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_ERR_BAD_CHECKSUM);
    ASSERT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_OK);
}

TEST_F(DulmeEepromTest, ProtectedBlocksSizeSelectReadMerge)
{
    std::vector<u16> image(1024, 0xFFFF);
    image[0x20] = 0x100; // signed block
    image[0x100] = 0x4C56;
    image[0x101] = 6 << 9;
    image[0x21] = 0x180; // signed block with a bad signature
    image[0x180] = 0x1234;
    image[0x22] = 0x200; // length-word block
    image[0x200] = 3;
    image[0x23] = 0xFFFF;
    image[0x24] = 0x280; // half-size block
    image[0x281] = 8;
    Fill(image);

    const dulme_nvm_protected_block table[] = {
        {0x20, 0x1000, true, 0, 0, 0xFFFF, nullptr}, {0x21, 0x1000, true, 0, 0, 0xFFFF, nullptr},
        {0x22, 0x200, true, 0, 0, 0xFFFF, nullptr},  {0x23, 0x200, true, 0, 0, 0xFFFF, nullptr},
        {0x24, 0x80, true, 0, 0, 0xFFFF, nullptr},   {0x30, 0x2, false, 0, 4, 0x00FF, nullptr},
    };
    dulme_nvm_protected_block out[6] = {};
    u16 count = 6;
    ASSERT_EQ(dulme_get_protected_blocks_from_table(&hw(), table, 6, out, &count, 0xFFFF, nullptr, 0), DULME_OK);
    ASSERT_EQ(count, 4) << "the bad signature and the 0xFFFF pointer are left out";
    EXPECT_EQ(out[0].length, 6u);
    EXPECT_EQ(out[1].length, 4u);
    EXPECT_EQ(out[2].length, 4u);
    EXPECT_EQ(out[3].length, 4u);
    EXPECT_EQ(table[0].length, 0u) << "the table itself is not changed";
    count = 0;
    ASSERT_EQ(dulme_get_protected_blocks_from_table(&hw(), table, 6, nullptr, &count, 0x200, nullptr, 0), DULME_OK);
    EXPECT_EQ(count, 1);
    count = 2;
    EXPECT_EQ(dulme_get_protected_blocks_from_table(&hw(), table, 6, out, &count, 0xFFFF, nullptr, 0),
              DULME_ERR_NO_ROOM);

    // Size errors: no record, unknown kind, image index outside.
    dulme_nvm_protected_block odd = {0x22, 0x4, true, 0, 0, 0xFFFF, nullptr};
    EXPECT_EQ(dulme_get_protected_block_size_generic(&hw(), nullptr, nullptr, 0), DULME_ERR_BAD_ARGUMENT);
    EXPECT_EQ(dulme_get_protected_block_size_generic(&hw(), &odd, nullptr, 0), DULME_ERR_BAD_ARGUMENT);
    odd.kind = 0x200;
    EXPECT_EQ(dulme_get_protected_block_size_generic(&hw(), &odd, image.data(), 0x10), DULME_ERR_BAD_ARGUMENT);

    // Reading the fixed block, then merging a changed copy through the mask
    // into an image and onto the device.
    u16 saved[4] = {};
    dulme_nvm_protected_block fixed = table[5];
    fixed.buffer = saved;
    ASSERT_EQ(dulme_read_protected_blocks_generic(&hw(), &fixed, 1, nullptr, 0), DULME_OK);
    EXPECT_EQ(saved[0], 0xFFFF);
    for (u16 &w : saved)
        w = 0x1234;
    std::vector<u16> target(1024, 0);
    ASSERT_EQ(dulme_write_protected_blocks_generic(&hw(), &fixed, 1, target.data(), 1024), DULME_OK);
    EXPECT_EQ(target[0x30], 0xFF34);
    EXPECT_EQ(nvm_->eeprom().Word(0x30), 0xFFFF) << "an image target leaves the device alone";
    ASSERT_EQ(dulme_write_protected_blocks_generic(&hw(), &fixed, 1, nullptr, 0), DULME_OK);
    EXPECT_EQ(nvm_->eeprom().Word(0x33), 0xFF34);
    // A record without a buffer: -32 before anything is written.
    dulme_nvm_protected_block pair[2] = {fixed, table[2]};
    EXPECT_EQ(dulme_write_protected_blocks_generic(&hw(), pair, 2, target.data(), 1024), DULME_ERR_BAD_ARGUMENT);
}

// A word the EEPROM read register never reads: the checksum cannot be had, so
// the update writes no checksum word and the validation gives the read's
// failure (word 0, a word summed, a pointer, a block's length or one of its
// words, the checksum word itself).
TEST_F(DulmeEepromTest, AnUnreadableWordGivesNoChecksum)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x04] = 0x200;
    image[0x200] = 2;
    image[0x201] = 0x1111;
    image[0x202] = 0x2222;
    Fill(image);
    ASSERT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_OK);
    const u16 checksum = nvm_->eeprom().Word(0x3F);
    nvm_->eeprom().SetWord(0x201, 0x1112); // the stored checksum no longer holds
    struct Case {
        const char *name;
        u32 failing;
        bool updates;
    } cases[] = {
        {"word 0", 0x00, false},          {"a summed word", 0x10, false}, {"a pointer", 0x04, false},
        {"a block's length", 0x200, false}, {"a block's word", 0x202, false}, {"the checksum word", 0x3F, true},
    };
    for (const Case &c : cases) {
        nvm_->SetFailingRead(c.failing, true);
        EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_ERR_EEPROM_ACCESS) << c.name;
        EXPECT_EQ(dulme_update_eeprom_checksum(&hw()), c.updates ? DULME_OK : DULME_ERR_EEPROM_ACCESS) << c.name;
        nvm_->SetFailingRead(c.failing, false);
        EXPECT_EQ(nvm_->eeprom().Word(0x3F), c.updates ? (u16)(checksum - 1) : checksum) << c.name;
        nvm_->eeprom().SetWord(0x3F, checksum);
    }
}

// A protected block whose pointer, signature or current words cannot be read
// fails the selection, the read and the merge with the read's status; the
// merge writes none of the block's words from the failed one on.
TEST_F(DulmeEepromTest, AnUnreadableProtectedBlockFailsWithTheReadsStatus)
{
    std::vector<u16> image(1024, 0xFFFF);
    image[0x20] = 0x100; // signed block, signature at 0x100, length 6 words
    image[0x100] = 0x4C56;
    image[0x101] = 6 << 9;
    Fill(image);
    const dulme_nvm_protected_block table[] = {{0x20, 0x1000, true, 0, 0, 0xFFFF, nullptr}};
    struct Case {
        const char *name;
        u32 failing;
    } cases[] = {{"the pointer", 0x20}, {"the signature", 0x100}, {"the length word", 0x101}};
    for (const Case &c : cases) {
        nvm_->SetFailingRead(c.failing, true);
        dulme_nvm_protected_block out[1] = {};
        u16 count = 1;
        EXPECT_EQ(dulme_get_protected_blocks_from_table(&hw(), table, 1, out, &count, 0xFFFF, nullptr, 0),
                  DULME_ERR_EEPROM_ACCESS)
            << c.name;
        nvm_->SetFailingRead(c.failing, false);
    }

    u16 words[4] = {0x0A0A, 0x0B0B, 0x0C0C, 0x0D0D};
    dulme_nvm_protected_block block = {0x20, 0x1000, true, 2, 4, 0xFFFF, words};
    nvm_->SetFailingRead(0x20, true);
    EXPECT_EQ(dulme_read_protected_blocks_generic(&hw(), &block, 1, nullptr, 0), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(dulme_write_protected_blocks_generic(&hw(), &block, 1, nullptr, 0), DULME_ERR_EEPROM_ACCESS);
    nvm_->SetFailingRead(0x20, false);
    nvm_->SetFailingRead(0x104, true);
    EXPECT_EQ(dulme_write_protected_blocks_generic(&hw(), &block, 1, nullptr, 0), DULME_ERR_EEPROM_ACCESS);
    nvm_->SetFailingRead(0x104, false);
    EXPECT_EQ(nvm_->eeprom().Word(0x104), 0xFFFF);
    EXPECT_EQ(nvm_->eeprom().Word(0x105), 0xFFFF);
}

} // namespace
} // namespace zkt::test
