// The software-sequenced flash engine on the simulated flash port: the same
// flash read through the engine, the mapped window and the serial lines;
// burst geometry of bulk reads and writes, sector grouping of the region
// erase, and the engine's failures (rejected command, never done, ownership
// not granted) reported and leaving the flash alone.
#include <gtest/gtest.h>

#include <string.h>

#include "flash_nvm_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kChip = 0x10000;
const std::string kChipSettings = "  setting jedec 0xef4010\n  setting size 64K\n";

FlashFamilyOptions WholeWindow()
{
    FlashFamilyOptions options;
    options.window_size = kChip;
    return options;
}

class FlashSwseqTest : public ::testing::Test {
protected:
    FlashSwseqTest() : host_(kChipSettings, WholeWindow())
    {
        content_ = Pattern(kChip, 11);
        Fill(store(), content_);
        if (host_.handle())
            InstallSwseqSlots(host_.handle());
    }
    ADAPTER_HANDLE h() { return host_.handle(); }
    zkt::sim::FlashStore &store() { return host_.chip().store(); }
    zkt::sim::SoftwareSequencedFlash &engine() { return host_.port().flsw(); }

    FlashHost host_;
    std::vector<u8> content_;
};

// A region written through the engine reads back the same through the
// engine, through the mapped window and over the bit-banged lines.
TEST_F(FlashSwseqTest, EngineWindowAndSerialLinesReadTheSameFlash)
{
    ASSERT_NE(h(), nullptr);
    std::vector<u8> region = Pattern(0x3002, 12); // neither sector- nor word-sized
    const u32 offset = 0x1800;
    ASSERT_EQ(ZelWriteFlashRegion(h(), region.data(), (u32)region.size(), offset, nullptr), ZEL_SUCCESS);
    std::vector<u8> expected = content_;
    // The sectors the region touches were erased; their bytes outside it stay erased.
    std::fill(expected.begin() + 0x1000, expected.begin() + 0x5000, 0xFF);
    std::copy(region.begin(), region.end(), expected.begin() + offset);
    ASSERT_EQ(store().bytes(), expected);

    std::vector<u32> words(kChip / 4);
    u32 length = kChip;
    ProgressLog progress;
    ASSERT_EQ(ZelReadFlashImage(h(), reinterpret_cast<u8 *>(words.data()), &length, ProgressLog::Record),
              ZEL_SUCCESS);
    EXPECT_EQ(length, kChip);
    EXPECT_TRUE(ProgressLog::Rising());
    EXPECT_EQ(ProgressLog::values().back(), 100u);
    std::vector<u8> through_engine(kChip);
    memcpy(through_engine.data(), words.data(), kChip);

    std::vector<u8> through_window(kChip);
    ASSERT_EQ(ZelMemReadFlashData(h(), 0, kChip, through_window.data(), nullptr), ZEL_SUCCESS);
    std::vector<u8> through_lines(kChip);
    ASSERT_EQ(ZelSerialReadFlashImageFromOffset(h(), kChip, through_lines.data(), 0, nullptr, 0), ZEL_SUCCESS);

    EXPECT_EQ(through_engine, expected);
    EXPECT_EQ(through_window, expected);
    EXPECT_EQ(through_lines, expected);
    // Reads came in bursts of at most 1023 words: 65536 bytes need 17 commands.
    EXPECT_EQ(RegisterOf(h(), FlashPortModel::kFlswCount), (u32)(kChip - 16 * 4092));
}

// The image read takes a byte buffer: one that does not start on a word
// boundary gets the same bytes as an aligned one, and nothing past its end.
TEST_F(FlashSwseqTest, AnImageReadIntoAnUnalignedBufferGetsTheSameBytes)
{
    ASSERT_NE(h(), nullptr);
    std::vector<u32> words(kChip / 4);
    u32 length = kChip;
    ASSERT_EQ(ZelReadFlashImage(h(), reinterpret_cast<u8 *>(words.data()), &length, nullptr), ZEL_SUCCESS);
    std::vector<u8> aligned(kChip);
    memcpy(aligned.data(), words.data(), kChip);
    ASSERT_EQ(aligned, content_);

    for (u32 shift : {1u, 2u, 3u}) {
        std::vector<u8> bytes(kChip + 8, 0xA5);
        length = kChip;
        ASSERT_EQ(ZelReadFlashImage(h(), bytes.data() + shift, &length, nullptr), ZEL_SUCCESS) << shift;
        EXPECT_EQ(length, kChip);
        EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), bytes.begin() + shift)) << shift;
        EXPECT_EQ(bytes[shift - 1], 0xA5) << shift;
        EXPECT_EQ(bytes[shift + kChip], 0xA5) << shift;
    }
}

TEST_F(FlashSwseqTest, SmallReadsAndWritesOfOneToFourBytes)
{
    ASSERT_NE(h(), nullptr);
    store().Erase(0x2000, 0x10);
    EXPECT_EQ(ZelWriteFlash32(h(), 0x2000, 0x11223344), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash16(h(), 0x2004, 0x5566), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash8(h(), 0x2006, 0x77), ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(store(), 0x2000, 8), (std::vector<u8>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77, 0xFF}));
    u32 dword = 0;
    u16 word = 0;
    u8 byte = 0;
    EXPECT_EQ(ZelFlswReadFlash32(h(), 0x2000, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, 0x11223344u);
    EXPECT_EQ(ZelFlswReadFlash16(h(), 0x2004, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x5566);
    EXPECT_EQ(ZelFlswReadFlash8(h(), 0x2006, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x77);
    // Nothing beyond the window, nothing without a handle.
    EXPECT_EQ(ZelFlswReadFlash32(h(), kChip - 2, &dword), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelFlswWriteFlash16(h(), kChip - 1, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelFlswReadFlash8(nullptr, 0, &byte), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(engine().dropped_words(), 0u);
}

TEST_F(FlashSwseqTest, BurstCounterAndCommandChecks)
{
    ASSERT_NE(h(), nullptr);
    ASSERT_EQ(_ZelSetFlswFlashBurstCounter(h(), 12), ZEL_SUCCESS);
    EXPECT_EQ(_ZelSetFlswFlashBurstCounter(h(), 4096), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(engine().count(), 12u);
    const u32 commands = engine().commands();
    EXPECT_EQ(_ZelWriteFlswFlashCommand(h(), ZEL_FLSW_OPCODE_READ, 0x1000000), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelWriteFlswFlashCommand(h(), 0x10000000, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(engine().commands(), commands);

    engine().SetRejects(true);
    const std::string log = host_.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelWriteFlswFlashCommand(h(), ZEL_FLSW_OPCODE_READ, 0x100), ZEL_INVALID_PARAMETER);
    });
    EXPECT_NE(log.find("Hardware rejected opcode=0, addr=100\n"), std::string::npos);
    std::vector<u32> words(4);
    EXPECT_EQ(_ZelFlswReadFlashData(h(), 0, 16, words.data(), nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(FlashSwseqTest, BulkWriteSendsWordBurstsThenTrailingBytes)
{
    ASSERT_NE(h(), nullptr);
    store().Erase(0x3000, 0x1000);
    const std::vector<u8> ten = Pattern(10, 3);
    ASSERT_EQ(_ZelFlswWriteFlashData(h(), 0x3010, 10, reinterpret_cast<const u32 *>(ten.data()), nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(store(), 0x3010, 10), ten);
    using Burst = std::pair<u32, u32>;
    EXPECT_EQ(engine().write_bursts(), (std::vector<Burst>{{0x3010, 8}, {0x3018, 1}, {0x3019, 1}}));

    // 130 words: bursts of 64, 64 and 2, from an unaligned source.
    std::vector<u8> source(521);
    const std::vector<u8> data = Pattern(520, 4);
    std::copy(data.begin(), data.end(), source.begin() + 1);
    const size_t before = engine().write_bursts().size();
    ASSERT_EQ(_ZelFlswWriteFlashData(h(), 0x3100, 520, reinterpret_cast<const u32 *>(source.data() + 1), nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(StoreBytes(store(), 0x3100, 520), data);
    const std::vector<Burst> bursts(engine().write_bursts().begin() + (long)before, engine().write_bursts().end());
    EXPECT_EQ(bursts, (std::vector<Burst>{{0x3100, 256}, {0x3200, 256}, {0x3300, 8}}));

    // Length zero and ranges past the window write nothing.
    EXPECT_EQ(_ZelFlswWriteFlashData(h(), 0x3000, 0, reinterpret_cast<const u32 *>(ten.data()), nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(_ZelFlswWriteFlashData(h(), kChip - 4, 8, reinterpret_cast<const u32 *>(ten.data()), nullptr),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteFlashRegion(h(), source.data(), 0, 0, nullptr), ZEL_FLASH_IMAGE_BAD);
    EXPECT_EQ(engine().write_bursts().size(), before + 3);
}

TEST_F(FlashSwseqTest, BulkReadChecksLengthAndRange)
{
    ASSERT_NE(h(), nullptr);
    std::vector<u32> words(8, 0xEEEEEEEE);
    const u32 commands = engine().commands();
    EXPECT_EQ(_ZelFlswReadFlashData(h(), 0, 6, words.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFlswReadFlashData(h(), kChip - 8, 16, words.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFlswReadFlashData(h(), 0xFFFFFFF0u, 32, words.data(), nullptr), ZEL_INVALID_PARAMETER);
    ProgressLog progress;
    EXPECT_EQ(_ZelFlswReadFlashData(h(), 0x40, 0, words.data(), ProgressLog::Record), ZEL_SUCCESS);
    EXPECT_EQ(engine().commands(), commands);
    EXPECT_EQ(words, std::vector<u32>(8, 0xEEEEEEEE));

    u32 length = 0x100;
    EXPECT_EQ(_ZelFlswReadFlashImage(h(), words.data(), &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, kChip);
    // A buffer larger than the window gets the window.
    std::vector<u32> image(kChip / 4 + 4);
    length = kChip + 16;
    ASSERT_EQ(_ZelFlswReadFlashImage(h(), image.data(), &length, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(length, kChip);
    EXPECT_EQ(memcmp(image.data(), content_.data(), kChip), 0);
}

TEST_F(FlashSwseqTest, RegionEraseCoversEverySectorTheRegionTouches)
{
    ASSERT_NE(h(), nullptr);
    struct Case {
        u32 offset;
        u32 size;
        STATUS_CODE status;
        std::vector<u32> sectors;
    } cases[] = {
        {0x1FFF, 1, ZEL_SUCCESS, {0x1000}},
        {0x1FFF, 2, ZEL_SUCCESS, {0x1000, 0x2000}},
        {0, 20 * 1024, ZEL_SUCCESS, {0, 0x1000, 0x2000, 0x3000, 0x4000}},
        {0x3000, 0, ZEL_SUCCESS, {}},
        {kChip - 0x1000, 0x1001, ZEL_INVALID_PARAMETER, {}},
        {0xFFFFF000u, 0x2000, ZEL_INVALID_PARAMETER, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "offset 0x" << c.offset << " size 0x" << c.size);
        Fill(store(), content_);
        const size_t before = engine().erased_sectors().size();
        const u64 start = host_.clock().Peek();
        EXPECT_EQ(ZelEraseFlashRegion(h(), c.offset, c.size), c.status);
        const std::vector<u32> erased(engine().erased_sectors().begin() + (long)before,
                                      engine().erased_sectors().end());
        EXPECT_EQ(erased, c.sectors);
        std::vector<u8> expected = content_;
        for (u32 sector : c.sectors)
            std::fill(expected.begin() + sector, expected.begin() + sector + 0x1000, 0xFF);
        EXPECT_EQ(store().bytes(), expected);
        if (c.sectors.size() > 4) { // a 10 ms pause after the first group of four
            EXPECT_GE(host_.clock().Peek() - start, 10000000ull);
        }
        EXPECT_EQ(host_.flash().WriteOwnershipHeld, 0);
    }
}

TEST_F(FlashSwseqTest, OwnershipNotGrantedWritesAndErasesNothing)
{
    ASSERT_NE(h(), nullptr);
    host_.port().SetFirmwareHoldsFlash(true);
    const std::vector<u8> data = Pattern(64, 5);
    EXPECT_EQ(ZelWriteFlash32(h(), 0x100, 0), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(_ZelFlswWriteFlashData(h(), 0x100, 64, reinterpret_cast<const u32 *>(data.data()), nullptr),
              ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelEraseFlashRegion(h(), 0, 0x2000), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(store().bytes(), content_);
    EXPECT_EQ(engine().dropped_words(), 0u);
    EXPECT_TRUE(engine().erased_sectors().empty());
    // Reads take no ownership.
    u32 value = 0;
    EXPECT_EQ(ZelFlswReadFlash32(h(), 0x100, &value), ZEL_SUCCESS);
}

// The engine's done bit never comes: the wait gives up after its 10,000,000
// reads (at least 10 s) and every operation reports the time-out without
// touching the flash.
TEST_F(FlashSwseqTest, AnEngineThatNeverFinishesTimesOut)
{
    ASSERT_NE(h(), nullptr);
    engine().SetNeverDone(true);
    const u64 start = host_.clock().Peek();
    bool overall = true;
    EXPECT_EQ(_ZelGetFlswFlashOperationDone(h(), &overall), ZEL_TIMEOUT_ERROR);
    EXPECT_FALSE(overall);
    EXPECT_GE(host_.clock().Peek() - start, 9999999000ull);

    struct Shorter {
        Shorter() { zel::flash::SetFlswDonePolls(1000); }
        ~Shorter() { zel::flash::SetFlswDonePolls(0); }
    } shorter;
    u32 value = 0xABCD;
    EXPECT_EQ(ZelFlswReadFlash32(h(), 0x100, &value), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(value, 0xABCDu);
    std::vector<u32> words(4, 0xEEEEEEEE);
    const std::string log = host_.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelFlswReadFlashData(h(), 0, 16, words.data(), nullptr), ZEL_TIMEOUT_ERROR);
    });
    EXPECT_NE(log.find("Flash not ready!\n"), std::string::npos);
    EXPECT_EQ(words, std::vector<u32>(4, 0xEEEEEEEE));
    const std::vector<u8> data = Pattern(16, 6);
    EXPECT_EQ(ZelWriteFlash32(h(), 0x100, 0), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelWriteFlashRegion(h(), const_cast<u8 *>(data.data()), 16, 0x200, nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelEraseFlashRegion(h(), 0, 0x1000), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(store().bytes(), content_);
    EXPECT_EQ(host_.flash().WriteOwnershipHeld, 0);
}

// The engine goes quiet part way through a burst: the read ends with the
// time-out at once rather than going on with the next burst.
TEST_F(FlashSwseqTest, AWordThatTimesOutEndsTheBulkRead)
{
    ASSERT_NE(h(), nullptr);
    struct Shorter {
        Shorter() { zel::flash::SetFlswDonePolls(1000); }
        ~Shorter() { zel::flash::SetFlswDonePolls(0); }
    } shorter;
    std::vector<u32> words(2048, 0);
    // Done goes away as soon as virtual time moves, which is after the first
    // burst was commanded (the first wait succeeds at its first read).
    host_.clock().ScheduleAfter(1, [this] { engine().SetNeverDone(true); });
    const u32 commands = engine().commands();
    EXPECT_EQ(_ZelFlswReadFlashData(h(), 0, 8192, words.data(), nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(engine().commands(), commands + 1);
}

// The engine failing part way through a region erase or write: a rejected
// erase command, a sector erase or a word program that never finishes end
// the call with their status and message, and the flash past the failure
// is left alone.
TEST_F(FlashSwseqTest, AFailurePartWayEndsTheRegionEraseOrWrite)
{
    ASSERT_NE(h(), nullptr);
    struct Shorter {
        Shorter() { zel::flash::SetFlswDonePolls(1000); }
        ~Shorter() { zel::flash::SetFlswDonePolls(0); }
    } shorter;
    engine().SetTimes(100000, 1000000); // 100 us a word, 1 ms a sector
    const std::vector<u8> data = Pattern(16, 12);
    struct Case {
        const char *name;
        bool rejects;
        u64 quiet_after_ns; // the engine stops finishing this long after the call starts (0: never)
        bool write;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"rejected erase", true, 0, false, ZEL_INVALID_PARAMETER, "Cannot erase sector 00000000\n"},
        {"erase never done", false, 500000, false, ZEL_TIMEOUT_ERROR, "Sector erase timed out for sector 00000000\n"},
        {"word never done", false, 1050000, true, ZEL_TIMEOUT_ERROR, "Flash region cannot be written\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine().SetRejects(c.rejects);
        engine().SetNeverDone(false);
        if (c.quiet_after_ns)
            host_.clock().ScheduleAfter(c.quiet_after_ns, [this] { engine().SetNeverDone(true); });
        STATUS_CODE status = 0;
        const std::string log = host_.Logged(ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES, [&] {
            status = c.write ? ZelWriteFlashRegion(h(), const_cast<u8 *>(data.data()), 16, 0x200, nullptr)
                             : ZelEraseFlashRegion(h(), 0, 0x2000);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(store().Byte(0x1000), content_[0x1000]) << "the second sector stays";
        EXPECT_EQ(host_.flash().WriteOwnershipHeld, 0);
    }
    engine().SetRejects(false);
    engine().SetNeverDone(false);
}

} // namespace
} // namespace zkt::test
