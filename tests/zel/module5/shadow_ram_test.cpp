// The 40-gigabit shadow RAM through the access layer's EEPROM calls: words
// and buffers through the firmware (with ownership, completion events and
// read-only words), the checksum and its skipped windows, the version words,
// ETrack ID and pointer words, and the same words through the OS network
// driver in driverless mode with its transactions and protected pages.
#include <gtest/gtest.h>

#include <errno.h>

#include <numeric>

#include "brenmoor_test_support.h"
#include "ethtool_records.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_eeprom.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;
using zkt::sim::BrenmoorModel;
using zkt::sim::BrenmoorNvm;

constexpr INIT_FLAGS kEeprom = 0x20000000;

class ShadowRamTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    // The lengths of the NVM updates the tools queue carried.
    std::vector<u16> UpdateLengths()
    {
        std::vector<u16> lengths;
        for (const auto &entry : tools().log())
            if (zkt::sim::DescGet16(entry.written, 2) == 0x0703)
                lengths.push_back(zkt::sim::DescGet16(entry.written, 18));
        return lengths;
    }
};

TEST_F(ShadowRamTest, WordsUpToTheLastAndNoFurther)
{
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 2048u);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->EepromInfo.eeprom_type, ZEL_EEPROM_TYPE_FLASH);
    u16 value = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x18, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, words()[0x18]);
    words()[size - 1] = 0x1234;
    ASSERT_EQ(ZelReadEeprom16(handle_, size - 1, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234);
    tools().ClearLog();
    EXPECT_EQ(ZelReadEeprom16(handle_, size, &value), ZEL_INVALID_PARAMETER);
    u16 buffer[4];
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, size - 3, 4, buffer), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 0, buffer), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 4, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteEeprom16(handle_, size, 1), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(tools().log().empty()) << "range checks come before any access";
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, size - 4, 4, buffer), ZEL_SUCCESS);
    EXPECT_EQ(buffer[3], 0x1234);

    // Without the EEPROM flag the size is 0 (the slot is not even there).
    ASSERT_EQ(Reopen(0), ZEL_SUCCESS);
    size = 99;
    EXPECT_EQ(_ZelUlvoGetShadowRamSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0u);
}

TEST_F(ShadowRamTest, WritesWaitForTheFirmwareAndSkipItsReadOnlyWords)
{
    Build("read-only-word 0x30", kSecondGeneration);
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, 0xBEEF), ZEL_SUCCESS);
    EXPECT_EQ(words()[0x20], 0xBEEF);
    u16 value = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x20, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x30, 0x1111), 0xC86A203Eu);
    // A buffer over the read-only word goes word by word and passes it over.
    const u16 values[4] = {1, 2, 3, 4};
    const u16 kept = words()[0x30];
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x2E, 4, values), ZEL_SUCCESS);
    EXPECT_EQ(words()[0x2E], 1);
    EXPECT_EQ(words()[0x2F], 2);
    EXPECT_EQ(words()[0x30], kept);
    EXPECT_EQ(words()[0x31], 4);
    // A missing completion event fails the write after its 80 s, said with
    // the status's own text.
    firmware().SetNvmEventsDropped(true);
    const u64 start = clock().Peek();
    const std::string said = DebugOutput(0x80000, [&] { EXPECT_EQ(ZelWriteEeprom16(handle_, 0x21, 1), 0xC86A0A04u); });
    EXPECT_GE(clock().Peek() - start, 80000000000ull);
    EXPECT_NE(said.find(std::string("Function _ZelUlvoWaitForNvmUpdateCompletion returned error 0xC86A0A04 - ") +
                        ZelGetStatusCodeDescription(0xC86A0A04u) + "\n"),
              std::string::npos)
        << said;
}

TEST_F(ShadowRamTest, LongBufferGoesInChunksOf2048Words)
{
    Build("sr-size-code 4", kSecondGeneration);
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    std::vector<u16> values(4097);
    std::iota(values.begin(), values.end(), 0x100);
    tools().ClearLog();
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x800, 4097, values.data()), ZEL_SUCCESS);
    EXPECT_EQ(UpdateLengths(), (std::vector<u16>{4096, 4096, 2}));
    EXPECT_EQ(words()[0x800], 0x100);
    EXPECT_EQ(words()[0x800 + 4096], 0x100 + 4096);
    std::vector<u16> back(4097);
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0x800, 4097, back.data()), ZEL_SUCCESS);
    EXPECT_EQ(back, values);
    EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 8190, 4, values.data()), 0xC86A200Au);
    std::vector<u16> huge(8193);
    EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 0, 8193, huge.data()), ZEL_INVALID_PARAMETER);
}

// The completion event of a chunk is taken off the receive ring and its
// slot handed back to the firmware with a tail write; a tail write that did
// not reach the device once left the write answered as done while the ring
// lost that slot. The event carries the awaited update, so its wait and the
// write fail as a receive-queue failure does.
TEST_F(ShadowRamTest, ACompletionWhoseReceiveSlotIsNotHandedBackFailsTheWrite)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Reopen(0x60000000), ZEL_SUCCESS);
    // Held around the write, the tools queue is not re-armed under it: the
    // completion's is the only receive tail write of the write.
    ASSERT_EQ(_ZelUlvoAquireToolsAq(handle_, 1), ZEL_SUCCESS);
    const u16 values[2] = {0x1357, 0x2468};
    model().injected_faults().FailRegisters(0, hw_->arq.tail, hw_->arq.tail + 3, Access::Write);
    EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 0x40, 2, values), 0xC86A0A02u);
    model().injected_faults().Clear();
    EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x40, 2, values), ZEL_SUCCESS);
    EXPECT_EQ(words()[0x41], 0x2468);
    EXPECT_EQ(_ZelUlvoReleaseToolsAq(handle_), ZEL_SUCCESS);
}

TEST_F(ShadowRamTest, ChecksumLeavesOutItsWordAndBothWindows)
{
    Build("sr-size-code 1", kSecondGeneration);
    words()[47] = 0x100;
    words()[62] = 0x300;
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    u16 first = 0;
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &first), ZEL_SUCCESS);
    EXPECT_EQ(first, BrenmoorNvm::Checksum(words(), 1024));
    for (u32 word : {0x100u, 0x2FFu, 0x300u, 0x3FFu, 63u}) {
        words()[word] ^= 0x5A5A;
        u16 again = 0;
        ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &again), ZEL_SUCCESS);
        EXPECT_EQ(again, first) << std::hex << word;
    }
    words()[0xFF] ^= 1;
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), 0xC86A202Au);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(words()[63], BrenmoorNvm::Checksum(words(), 1024));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// A checksum update the firmware does not carry out is reported, never as
// success: the caller repairs the checksum after an image write and must
// hear that word 63 still holds the old value. Ownership is given back on
// every path.
TEST_F(ShadowRamTest, ChecksumUpdateFailuresReachTheCaller)
{
    struct Case {
        const char *what;
        u16 opcode, code;
        int times;
        bool events_dropped;
        STATUS_CODE expected;
    };
    const Case cases[] = {
        {"NVM ownership refused", 0x0008, ULVO_AQ_RC_EACCES, BrenmoorFirmware::kAlwaysAnswer, false, 0xC86A0A02u},
        {"shadow RAM not readable for the sum", 0x0701, ULVO_AQ_RC_EIO, BrenmoorFirmware::kAlwaysAnswer, false,
         0xC86A200Cu},
        {"update of word 63 refused", 0x0703, ULVO_AQ_RC_EIO, BrenmoorFirmware::kAlwaysAnswer, false, 0xC86A200Cu},
        {"no completion event", 0, 0, 0, true, 0xC86A0A04u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Build("sr-size-code 1", kSecondGeneration);
        ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
        words()[0x80] ^= 0x1111; // the stored checksum no longer fits
        const u16 stored = words()[63];
        if (c.opcode)
            firmware().SetReturnCode(c.opcode, c.code, c.times);
        firmware().SetNvmEventsDropped(c.events_dropped);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), c.expected);
        if (!c.events_dropped) {
            EXPECT_EQ(words()[63], stored) << "nothing written";
        }
        EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";
        if (c.opcode)
            firmware().SetReturnCode(c.opcode, ULVO_AQ_RC_OK, 0);
        firmware().SetNvmEventsDropped(false);
    }
    // The calculation and the check fail the same way on an unreadable word.
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    // The calculation without the NVM ownership: the refusal, no word read.
    firmware().SetReturnCode(0x0008, ULVO_AQ_RC_EIO);
    tools().ClearLog();
    u16 untouched = 0x1234;
    EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &untouched), 0xC86A0A02u);
    EXPECT_EQ(untouched, 0x1234);
    for (const auto &entry : tools().log())
        EXPECT_NE(zkt::sim::DescGet16(entry.written, 2), 0x0701) << "no shadow RAM read";
    firmware().SetReturnCode(0x0701, ULVO_AQ_RC_EIO);
    u16 sum = 0;
    EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &sum), 0xC86A202Au);
    firmware().SetReturnCode(0x0701, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), 0xC86A202Au);
}

TEST_F(ShadowRamTest, VersionsETrackAndPointerWords)
{
    struct Case {
        u16 w41, w33, w34;
        STATUS_CODE status;
        u16 map;
    } cases[] = {{0xFAFA, 0x1234, 0x0002, ZEL_SUCCESS, 0x2034},
                 {0x2011, 0, 0, ZEL_SUCCESS, 0x2011},
                 {0xFFFF, 0, 0, 0xC86A200Fu, 0}};
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    for (const Case &c : cases) {
        std::vector<u16> image(64, 0);
        image[41] = c.w41;
        image[33] = c.w33;
        image[34] = c.w34;
        image[43] = 0xFFFF;
        u16 map = 0, second = 7;
        EXPECT_EQ(_ZelUlvoGetNvmMapVersion(handle_, &map, &second, image.data(), 64), c.status) << std::hex << c.w41;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(map, c.map);
        }
        EXPECT_EQ(second, 0) << "0xFFFF reads as 0";
        // The device answers the same from its own words.
        words()[41] = c.w41;
        words()[33] = c.w33;
        words()[34] = c.w34;
        EXPECT_EQ(_ZelUlvoGetNvmMapVersion(handle_, &map, nullptr, nullptr, 0), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(map, c.map);
        }
    }
    EXPECT_EQ(_ZelUlvoGetNvmMapVersion(handle_, nullptr, nullptr, nullptr, 0), ZEL_INVALID_PARAMETER);
    std::vector<u16> image(64, 0);
    u16 map = 0;
    EXPECT_EQ(_ZelUlvoGetNvmMapVersion(handle_, &map, nullptr, image.data(), 40), 0xC86A200Au) << "past the image";

    words()[24] = 0x6012;
    words()[41] = 0x2011;
    char text[64] = {};
    ASSERT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "6.12 MAP2.11");
    // A version word or map word the image does not hold, or the device does
    // not give: the read's failure, and the caller's text untouched.
    struct Unread {
        const char *what;
        u32 image_words; // 0: the device's own words
        STATUS_CODE status;
    } unread[] = {{"image without the version word", 20, 0xC86A200Au},
                  {"image without the map word", 30, 0xC86A200Au},
                  {"device word refused", 0, 0xC86A2029u}};
    for (const Unread &c : unread) {
        SCOPED_TRACE(c.what);
        std::vector<u16> short_image(c.image_words, 0x1111);
        if (!c.image_words)
            firmware().SetReturnCode(0x0701, ULVO_AQ_RC_EIO);
        char kept[64] = "kept";
        EXPECT_EQ(ZelGetEepromVersionEx(handle_, c.image_words ? short_image.data() : nullptr, c.image_words, kept),
                  c.status);
        EXPECT_STREQ(kept, "kept");
    }

    ASSERT_EQ(ZelWriteETrackId(handle_, 0x8000ABCD), ZEL_SUCCESS);
    EXPECT_EQ(words()[45], 0xABCD);
    EXPECT_EQ(words()[46], 0x8000);
    u32 etrack = 0;
    ASSERT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x8000ABCDu);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS) << "the checksum follows the ETrack ID";
    u32 original = 0;
    EXPECT_EQ(_ZelGetOriginalETrackIdOffset(handle_, &original), ZEL_SUCCESS) << "through the second table";
    EXPECT_EQ(original, 52u);

    // Word 3 holds a pointer only on the first MAC type.
    EXPECT_FALSE(ZelIsEepromWordPointer(handle_, 3));
    EXPECT_TRUE(ZelIsEepromWordPointer(handle_, 78));
    EXPECT_FALSE(ZelIsEepromWordPointer(handle_, 79));
    Build("mac-generation 1", kFirstGeneration);
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    EXPECT_TRUE(ZelIsEepromWordPointer(handle_, 3));
    EXPECT_TRUE(ZelIsEepromWordPointer(handle_, 4));
}

TEST_F(ShadowRamTest, OwnershipRefusalsAndFailedReads)
{
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    // Another user holds the NVM: the request is refused and nothing is read.
    firmware().SetReturnCode(0x0008, ULVO_AQ_RC_EACCES, -1);
    u16 value = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x18, &value), 0xC86A0A02u);
    // A debug firmware lets the access run all the same.
    model().registers().Poke(0x78E8C, 1);
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x18, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, words()[0x18]);
    firmware().SetReturnCode(0x0008, ULVO_AQ_RC_OK, 0);
    model().registers().Poke(0x78E8C, 0);
    // A failed buffer read is reported, not hidden behind the release's success.
    ASSERT_EQ(Reopen(kEeprom), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0701, ULVO_AQ_RC_EIO);
    u16 buffer[8];
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 8, buffer), 0xC86A2029u);
    firmware().SetReturnCode(0x0701, ULVO_AQ_RC_EIO);
    EXPECT_EQ(ZelReadEeprom16(handle_, 0, &value), 0xC86A2029u);
}

// Through the OS network driver.
class ShadowRamDriverTest : public ShadowRamTest {
protected:
    void SetUp() override
    {
        ShadowRamTest::SetUp();
        Build("sr-size-code 4\nread-only-word 0x1010", kSecondGeneration);
        ASSERT_EQ(Reopen(kEeprom | 0x2000), ZEL_SUCCESS);
        driver_nvm().log.clear();
    }
    // The writes the driver saw: transaction code and length.
    std::vector<std::pair<u32, u32>> Writes()
    {
        std::vector<std::pair<u32, u32>> writes;
        for (const zkt::sim::SimNvmRequest &request : driver_nvm().log)
            if (request.command == ZEL_ETHTOOL_SET_EEPROM && ZEL_NVM_TRANSACTION(request.magic) != ZEL_NVM_COMMAND)
                writes.emplace_back(ZEL_NVM_TRANSACTION(request.magic), request.length);
        return writes;
    }
};

TEST_F(ShadowRamDriverTest, WordsAndBuffersByTransaction)
{
    u16 value = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x18, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, words()[0x18]);
    EXPECT_EQ(ZelReadEeprom16(handle_, 8192, &value), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, 0xCAFE), ZEL_SUCCESS);
    EXPECT_EQ(words()[0x20], 0xCAFE);
    EXPECT_EQ(Writes(), (std::vector<std::pair<u32, u32>>{{ZEL_NVM_SINGLE, 2}}));

    std::vector<u16> values(2049);
    std::iota(values.begin(), values.end(), 1);
    driver_nvm().log.clear();
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x40, 2048, values.data()), ZEL_SUCCESS);
    EXPECT_EQ(Writes(), (std::vector<std::pair<u32, u32>>{{ZEL_NVM_SINGLE, 4096}})) << "4096 bytes: one request";
    driver_nvm().log.clear();
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x40, 2049, values.data()), ZEL_SUCCESS);
    EXPECT_EQ(Writes(), (std::vector<std::pair<u32, u32>>{{ZEL_NVM_FIRST, 4096}, {ZEL_NVM_LAST, 2}}));
    std::vector<u16> back(2049);
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0x40, 2049, back.data()), ZEL_SUCCESS);
    EXPECT_EQ(back, values);
    // A busy driver is asked again.
    driver_nvm().busy_answers = 3;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x41, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 2);
}

TEST_F(ShadowRamDriverTest, ProtectedPageIsWrittenWordByWord)
{
    // Words 0x800-0xFFF are one 4 KiB page, 0x1000-0x17FF the next, which
    // holds the read-only word 0x1010.
    std::vector<u16> values(0x1000);
    std::iota(values.begin(), values.end(), 0x4000);
    const u16 kept = words()[0x1010];
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x800, 0x1000, values.data()), ZEL_SUCCESS);
    const auto writes = Writes();
    // The first page whole; the second refused, then 2048 word writes (the
    // read-only one refused as well) and no page request after them.
    ASSERT_EQ(writes.size(), 2u + 2048u);
    EXPECT_EQ(writes[0], (std::pair<u32, u32>{ZEL_NVM_FIRST, 4096}));
    EXPECT_EQ(writes[1].second, 4096u);
    EXPECT_EQ(writes[2].second, 2u);
    EXPECT_EQ(writes.back(), (std::pair<u32, u32>{ZEL_NVM_LAST, 2}));
    EXPECT_EQ(words()[0x800], 0x4000);
    EXPECT_EQ(words()[0x100F], 0x4000 + 0x80F);
    EXPECT_EQ(words()[0x1010], kept);
    EXPECT_EQ(words()[0x1011], 0x4000 + 0x811);
    EXPECT_EQ(words()[0x17FF], 0x4000 + 0xFFF);
}

TEST_F(ShadowRamDriverTest, ResumesPagesAfterTheProtectedOne)
{
    std::vector<u16> values(0x1000);
    std::iota(values.begin(), values.end(), 0x2000);
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x1000, 0x1000, values.data()), ZEL_SUCCESS);
    const auto writes = Writes();
    // Refused page, its 2048 words, then the next page whole again.
    ASSERT_EQ(writes.size(), 1u + 2048u + 1u);
    EXPECT_EQ(writes[1].second, 2u);
    EXPECT_EQ(writes[2], (std::pair<u32, u32>{ZEL_NVM_CONTINUE, 2}));
    EXPECT_EQ(writes.back(), (std::pair<u32, u32>{ZEL_NVM_LAST, 4096}));
    EXPECT_EQ(words()[0x1800], 0x2000 + 0x800);
    EXPECT_EQ(words()[0x1FFF], 0x2000 + 0xFFF);
}

// A failed buffer write or checksum update stops the transaction it has
// open with the driver: left open, the process's next single word write was
// refused as a request inside it. A failure with none open (a refused first
// or last page, a driver not back after the last page, a refused checksum
// word that was to start one) sends nothing more: the stop would go out as a
// single write of a zero byte at the shadow RAM's start.
TEST_F(ShadowRamDriverTest, FailuresLeaveNoTransactionOpen)
{
    // Three pages from byte 0x3000 of a shadow RAM without read-only words.
    Build("sr-size-code 5", kSecondGeneration);
    ASSERT_EQ(Reopen(kEeprom | 0x2000), ZEL_SUCCESS);
    constexpr u32 kFirst = 0x1800, kCount = 3 * 2048;
    std::vector<u16> values(kCount);
    std::iota(values.begin(), values.end(), 0x3000);
    enum Operation { kBuffer, kChecksum };
    enum Fault { kRefused, kNotReady };
    struct Case {
        const char *name;
        Operation operation;
        Fault fault;
        u32 request; // the write request (counted from 0) the fault follows or refuses
        bool stopped;
    };
    const Case cases[] = {
        {"first page refused", kBuffer, kRefused, 0, false},
        {"second page refused", kBuffer, kRefused, 1, true},
        {"last page refused", kBuffer, kRefused, 2, false},
        {"driver not ready after the first page", kBuffer, kNotReady, 0, true},
        {"driver not ready after the last page", kBuffer, kNotReady, 2, false},
        {"checksum word refused", kChecksum, kRefused, 0, false},
        {"driver not ready after the checksum word", kChecksum, kNotReady, 0, true},
    };
    auto run = [&](Operation operation) {
        return operation == kBuffer ? ZelWriteEepromBuffer16(handle_, kFirst, kCount, values.data())
                                    : ZelUpdateEepromChecksum(handle_);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Where the write requests of the same operation that succeeds stand.
        driver_nvm().log.clear();
        ASSERT_EQ(run(c.operation), ZEL_SUCCESS);
        std::vector<u32> requests;
        for (u32 i = 0; i < driver_nvm().log.size(); i++)
            if (driver_nvm().log[i].command == ZEL_ETHTOOL_SET_EEPROM &&
                ZEL_NVM_TRANSACTION(driver_nvm().log[i].magic) != ZEL_NVM_COMMAND)
                requests.push_back(i);
        ASSERT_GT(requests.size(), c.request);
        driver_nvm().errors = {EIO};
        driver_nvm().errors_spared = requests[c.request] + (c.fault == kNotReady ? 1 : 0);
        const u16 word0 = words()[0];
        driver_nvm().log.clear();
        EXPECT_NE(run(c.operation), ZEL_SUCCESS);
        driver_nvm().errors.clear();
        ASSERT_FALSE(driver_nvm().log.empty());
        const zkt::sim::SimNvmRequest &last = driver_nvm().log.back();
        if (c.stopped) {
            EXPECT_EQ(last.command, (u32)ZEL_ETHTOOL_SET_EEPROM);
            EXPECT_EQ(ZEL_NVM_TRANSACTION(last.magic), ZEL_NVM_LAST) << "the transaction stopped";
            EXPECT_EQ(last.offset, 0u);
            EXPECT_EQ(last.length, 1u);
        } else {
            EXPECT_EQ(last.error, EIO) << "nothing after the failure";
            EXPECT_EQ(words()[0], word0);
        }
        // Nothing is left open: a single word write goes through.
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, 0xCAFE), ZEL_SUCCESS);
        EXPECT_EQ(words()[0x20], 0xCAFE);
    }
}

TEST_F(ShadowRamDriverTest, ChecksumComputedByTheDriver)
{
    words()[0x100] ^= 0x1111;
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), 0xC86A202Au);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(words()[63], BrenmoorNvm::Checksum(words(), 8192));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
