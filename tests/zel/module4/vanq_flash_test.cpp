// The iWARP cluster flash on the simulated board: the fixed part, reads of
// every width against the part's bytes, image writes in steps with their
// progress, sector erase, and the controller's faults.
#include <string.h>

#include <functional>
#include <vector>

#include "sim/core/operation_faults.h"
#include "sim/vanq/vanq_board.h"
#include "vanq_test_support.h"
#include "zel_flash_calls.h"

namespace {

using zkt::test::VanqHostTest;

constexpr INIT_FLAGS kFixedFlash = 0x40000000u;

// What the progress callback saw: the percentages, and the program commands
// the part had taken at each.
struct Progress {
    std::vector<u32> percents;
    std::vector<size_t> programs;
    zkt::sim::VanqFlash *flash = nullptr;
} g_progress;

void RecordProgress(u32 percent)
{
    g_progress.percents.push_back(percent);
    size_t programs = 0;
    for (u32 opcode : g_progress.flash->commands())
        programs += opcode == 0x02;
    g_progress.programs.push_back(programs);
}

class VanqFlash : public VanqHostTest {
protected:
    void SetUp() override
    {
        VanqHostTest::SetUp();
        ASSERT_EQ(Open(0, kFixedFlash), ZEL_SUCCESS);
        g_progress = {};
        g_progress.flash = &part();
    }
    zkt::sim::VanqFlash &part() { return Model(0).board().flash; }
};

TEST_F(VanqFlash, TheFixedPart)
{
    const FLASH_CHIP_INFORMATION &chip = adapter().Flash.ChipInformation;
    EXPECT_EQ(adapter().Flash.FlashId, 0x2020);
    EXPECT_EQ(adapter().Flash.FlashChipSize, 0x100000u);
    EXPECT_EQ(chip.BlockSize, 0x10000u);
    EXPECT_EQ(chip.BlockEraseCommand, 0xD8);
    EXPECT_EQ(adapter().Flash.FlashInformationValid, 1);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle(), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle(), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0x2020);
    char name[32] = {};
    u32 length = 10;
    EXPECT_EQ(_ZelVanqGetFlashChipIdString(handle(), name, &length, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(length, 15u);
    length = sizeof(name);
    EXPECT_EQ(_ZelVanqGetFlashChipIdString(handle(), name, &length, nullptr), ZEL_SUCCESS);
    EXPECT_STREQ(name, "Numonyx M25P080");
    // Another MAC type gets nothing recorded.
    ADAPTER_STRUCTURE other = {};
    other.MacType = 0x20001;
    EXPECT_EQ(_ZelVanqMapAndIdFlash(&other), ZEL_SUCCESS);
    EXPECT_EQ(other.Flash.FlashSize, 0u);
}

// The narrow reads pick their bytes from the aligned word, so every width
// shows what the part holds.
TEST_F(VanqFlash, ReadsOfEveryWidthAgreeWithThePartsBytes)
{
    std::vector<u8> &bytes = part().bytes();
    for (u32 i = 0; i < 16; i++)
        bytes[0x400 + i] = (u8)(0x10 + 0x11 * i);
    for (u32 offset = 0x400; offset < 0x40C; offset++) {
        SCOPED_TRACE(offset);
        u8 byte = 0;
        u16 half = 0;
        EXPECT_EQ(ZelReadFlash8(handle(), offset, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, bytes[offset]);
        EXPECT_EQ(ZelReadFlash16(handle(), offset, &half), ZEL_SUCCESS);
        EXPECT_EQ(half, bytes[offset] | bytes[offset + 1] << 8);
        if (offset % 4 == 0) {
            u32 word = 0;
            EXPECT_EQ(ZelReadFlash32(handle(), offset, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, (u32)bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                (u32)bytes[offset + 3] << 24);
        }
    }
    u32 words[3] = {};
    EXPECT_EQ(_ZelVanqReadFlashData(handle(), 0x402, 3, words), ZEL_SUCCESS) << "from the aligned offset";
    EXPECT_EQ(words[2], 0xCBBAA998u);
}

TEST_F(VanqFlash, ImageOfAThousandBytesIn100Steps)
{
    std::vector<u8> image(1000);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 7);
    part().ClearLog();
    EXPECT_EQ(ZelWriteFlashImage(handle(), image.data(), 1000, RecordProgress), ZEL_SUCCESS);
    ASSERT_EQ(g_progress.percents.size(), 100u);
    for (u32 i = 0; i < 100; i++) {
        EXPECT_EQ(g_progress.percents[i], i);
        // 99 steps of two words (8 bytes), the last of 52 words (208 bytes).
        EXPECT_EQ(g_progress.programs[i], i < 99 ? 2 * (i + 1) : 250u) << i;
    }
    EXPECT_EQ(part().erased_sectors(), std::vector<u32>{0});
    EXPECT_EQ(memcmp(part().bytes().data(), image.data(), image.size()), 0);
    EXPECT_EQ(part().bytes()[1000], 0xFF);
    EXPECT_EQ(part().lost_commands(), 0u) << "every command waited for the controller";
}

// A slow controller: each command waits until the last one is taken.
TEST_F(VanqFlash, SlowControllerLosesNoCommand)
{
    part().SetCommandNs(40000);
    const u8 image[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(ZelWriteFlashImage(handle(), const_cast<u8 *>(image), 8, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(part().bytes().data(), image, 8), 0);
    u32 word = 0;
    EXPECT_EQ(ZelReadFlash32(handle(), 4, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(part().lost_commands(), 0u);
}

// Words are programmed or the write fails. A controller register the OS
// layer could not read (the busy bit, the FIFO, the write in progress) is
// read again, not taken for a free controller or a finished program: a
// failed busy read once let the next command reach a busy controller, which
// lost it, and the write answered success with a word never programmed. A
// data word that could not be written is the answer.
TEST_F(VanqFlash, AWordWriteWhoseRegisterAccessFailsProgramsTheWordsOrFails)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    constexpr u32 kAt = 0x40;
    const u8 words[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // A program that outlasts the first status reads; a run starts with the
    // part idle and the words erased.
    part().SetProgramNs(50000);
    const auto erased = [&] {
        sim_->clock.Advance(100000);
        memset(part().bytes().data() + kAt, 0xFF, sizeof(words));
    };
    // Each operation of the kind fails once: a run that answers success has
    // the words programmed.
    const auto each = [&](OperationKind kind, u64 at_least) {
        erased();
        OperationFaults::Count();
        ASSERT_EQ(_ZelVanqWriteFlashData(handle(), words, kAt, 2), ZEL_SUCCESS);
        OperationFaults::Stop();
        const u64 made = OperationFaults::Counted(kind);
        ASSERT_GE(made, at_least);
        for (u64 k = 1; k <= made; k++) {
            SCOPED_TRACE(k);
            erased();
            OperationFaults::FailNth(k, kind);
            const STATUS_CODE status = _ZelVanqWriteFlashData(handle(), words, kAt, 2);
            OperationFaults::Stop();
            ASSERT_TRUE(OperationFaults::Failed());
            if (status == ZEL_SUCCESS) {
                EXPECT_EQ(memcmp(part().bytes().data() + kAt, words, sizeof(words)), 0) << "success with the words";
            }
        }
    };
    each(OperationKind::RegisterRead, 8);
    // Every write too: a program command the OS layer could not write never
    // reached the part, and the status poll after it found the part idle,
    // so the write answered success over a word left erased.
    each(OperationKind::RegisterWrite, 6);
    // The first write is the first data word.
    erased();
    OperationFaults::FailNth(1, OperationKind::RegisterWrite);
    EXPECT_EQ(_ZelVanqWriteFlashData(handle(), words, kAt, 2), ZEL_OS_IO_FAILURE);
    OperationFaults::Stop();
    EXPECT_EQ(part().bytes()[kAt], 0xFF) << "nothing programmed";
}

// An image that is not a whole number of words keeps its tail: the last
// partial word is programmed, padded with the erased value.
TEST_F(VanqFlash, PartialLastWordIsProgrammed)
{
    const u8 image[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ZelWriteFlashImage(handle(), const_cast<u8 *>(image), 10, RecordProgress), ZEL_SUCCESS);
    EXPECT_EQ(g_progress.percents, (std::vector<u32>{98, 99}));
    EXPECT_EQ(memcmp(part().bytes().data(), image, 10), 0);
    EXPECT_EQ(part().bytes()[10], 0xFF);
    EXPECT_EQ(part().bytes()[11], 0xFF);
}

TEST_F(VanqFlash, LengthsAndSectors)
{
    std::vector<u8> image(0x100001, 0x5A);
    part().ClearLog();
    EXPECT_EQ(ZelWriteFlashImage(handle(), image.data(), 0x100001, nullptr), 0xC86A2010u);
    EXPECT_TRUE(part().commands().empty()) << "refused before any erase";
    EXPECT_EQ(_ZelVanqWriteFlashImage(handle(), nullptr, 16, nullptr), 0xC86A2010u);

    EXPECT_EQ(_ZelVanqEraseFlashSectors(&adapter(), 0x100000, 0xD8, 0x10000), ZEL_SUCCESS);
    EXPECT_EQ(part().erased_sectors().size(), 16u);

    part().ClearLog();
    EXPECT_EQ(ZelWriteFlashImage(handle(), image.data(), 0x10001, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(part().erased_sectors(), (std::vector<u32>{0, 0x10000}));
    EXPECT_EQ(part().bytes()[0x10000], 0x5A);
    EXPECT_EQ(part().bytes()[0x10001], 0xFF);

    part().ClearLog();
    EXPECT_EQ(_ZelVanqEraseFlashSectors(&adapter(), 0, 0xD8, 0x10000), ZEL_SUCCESS);
    EXPECT_TRUE(part().erased_sectors().empty()) << "nothing to erase";

    // An unknown part without a large-sector erase is not written.
    adapter().Flash.FlashInformationValid = 0;
    adapter().Flash.ChipInformation.BlockEraseCommand = 0;
    EXPECT_EQ(ZelWriteFlashImage(handle(), image.data(), 16, nullptr), 0x086A200Eu);
}

TEST_F(VanqFlash, EraseTheWholeChip)
{
    part().bytes()[0x54321] = 0;
    part().ClearLog();
    EXPECT_EQ(ZelEraseFlashImage(handle()), ZEL_SUCCESS);
    EXPECT_EQ(part().bytes()[0x54321], 0xFF);
    ASSERT_GE(part().commands().size(), 2u);
    EXPECT_EQ(part().commands()[0], 0x06u);
    EXPECT_EQ(part().commands()[1], 0xC7u);
}

TEST_F(VanqFlash, ReadingTheImage)
{
    u32 size = 100;
    std::vector<u8> buffer(0x100000);
    EXPECT_EQ(ZelReadFlashImage(handle(), buffer.data(), &size, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 0x100000u);
    size = 0x100000;
    EXPECT_EQ(ZelReadFlashImage(handle(), buffer.data(), &size, RecordProgress), ZEL_SUCCESS);
    EXPECT_EQ(g_progress.percents.size(), 100u);
    EXPECT_EQ(buffer, part().bytes());
}

TEST_F(VanqFlash, UnknownOpcodeIsRefused)
{
    part().ClearLog();
    EXPECT_EQ(_ZelVanqWriteFlashCommand(handle(), 0x03, 0), 0xFFFFFFE8u);
    EXPECT_TRUE(part().commands().empty());
}

class VanqFlashFaults : public VanqFlash {
protected:
    void SetUp() override
    {
        VanqFlash::SetUp();
        saved_ = _ZelVanqSetFlashPollLimit(2000);
    }
    void TearDown() override
    {
        _ZelVanqSetFlashPollLimit(saved_);
        VanqFlash::TearDown();
    }
    u32 saved_ = 0;
};

TEST_F(VanqFlashFaults, FifoNeverReadyGivesUpAfterEightRecoveries)
{
    part().SetFault(zkt::sim::VanqFlash::Fault::FifoNeverReady);
    const u8 word[4] = {1, 2, 3, 4};
    EXPECT_EQ(_ZelVanqWriteFlashData(handle(), word, 0, 1), 0xFFFFFFE7u);
    EXPECT_EQ(part().status_writes(), 8u);
    EXPECT_EQ(part().bytes()[0], 0x55) << "nothing programmed";
}

TEST_F(VanqFlashFaults, FifoReadyAfterARecovery)
{
    part().SetFifoRecoveries(1);
    part().SetProgramNs(0); // one status read finds the word done
    part().bytes()[0x20] = 0xFF;
    const u8 word[4] = {0x11, 0x22, 0x33, 0x44};
    part().ClearLog();
    EXPECT_EQ(_ZelVanqWriteFlashData(handle(), word, 0x20, 1), ZEL_SUCCESS);
    // One recovery (write enable, status write); once ready: work done,
    // write enable and status write again; then the word.
    const std::vector<u32> expected = {0x06, 0x01, 0x05, 0x06, 0x01, 0x06, 0x02, 0x05};
    EXPECT_EQ(part().commands(), expected);
    EXPECT_EQ(part().bytes()[0x20], 0x11);
}

// A part that never finishes its erase: the work-done wait gives up with a
// time-out, the image write answers it before any word is programmed, and
// the progress callback never runs.
TEST_F(VanqFlashFaults, EraseThatNeverFinishesStopsTheImageWrite)
{
    part().SetEraseNs(1ull << 50);
    part().bytes()[0x10] = 0x42;
    std::vector<u8> image(1000, 0x5A);
    part().ClearLog();
    EXPECT_EQ(ZelWriteFlashImage(handle(), image.data(), 1000, RecordProgress), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(g_progress.percents.empty());
    for (u32 command : part().commands())
        EXPECT_NE(command, 0x02u) << "no word programmed";
    EXPECT_EQ(ZelEraseFlashImage(handle()), ZEL_TIMEOUT_ERROR);
}

TEST_F(VanqFlashFaults, BusyControllerTimesOut)
{
    part().SetFault(zkt::sim::VanqFlash::Fault::BusyForever);
    EXPECT_EQ(_ZelVanqWriteFlashCommand(handle(), 0x06, 0), ZEL_TIMEOUT_ERROR);
    u32 value = 0;
    EXPECT_EQ(ZelReadFlash32(handle(), 0, &value), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelEraseFlashImage(handle()), ZEL_TIMEOUT_ERROR);
}

} // namespace

namespace {

// A controller that stops part-way through a sequence: the command it never
// finishes is the answer of the operation, which goes no further (no word
// programmed after a failed erase or FIFO recovery, no progress reported).
class VanqFlashStuck : public VanqFlashFaults {
protected:
    void SetUp() override
    {
        VanqFlashFaults::SetUp();
        _ZelVanqSetFlashPollLimit(50); // every poll of a stuck controller runs out
        part().SetProgramNs(0);
    }
};

TEST_F(VanqFlashStuck, TheCommandNeverFinishedIsTheAnswer)
{
    const u8 word[4] = {0x11, 0x22, 0x33, 0x44};
    u8 image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u16 half = 0;
    struct Case {
        const char *what;
        zkt::sim::VanqFlash::Fault fault;
        u32 recoveries; // status writes the FIFO needs from now on
        u32 stuck_after;
        std::function<STATUS_CODE()> run;
        std::vector<u32> commands;
    } cases[] = {
        {"recovery's write enable", zkt::sim::VanqFlash::Fault::FifoNeverReady, 0, 1,
         [&] { return _ZelVanqWriteFlashData(handle(), word, 0x20, 1); }, {0x06}},
        {"recovery's status write", zkt::sim::VanqFlash::Fault::FifoNeverReady, 0, 2,
         [&] { return _ZelVanqWriteFlashData(handle(), word, 0x20, 1); }, {0x06, 0x01}},
        {"work done once ready", zkt::sim::VanqFlash::Fault::None, 1, 3,
         [&] { return _ZelVanqWriteFlashData(handle(), word, 0x20, 1); }, {0x06, 0x01, 0x05}},
        {"write enable once ready", zkt::sim::VanqFlash::Fault::None, 1, 4,
         [&] { return _ZelVanqWriteFlashData(handle(), word, 0x20, 1); }, {0x06, 0x01, 0x05, 0x06}},
        {"status write once ready", zkt::sim::VanqFlash::Fault::None, 1, 5,
         [&] { return _ZelVanqWriteFlashData(handle(), word, 0x20, 1); }, {0x06, 0x01, 0x05, 0x06, 0x01}},
        {"sector erase", zkt::sim::VanqFlash::Fault::None, 0, 2,
         [&] { return ZelWriteFlashImage(handle(), image, 8, RecordProgress); }, {0x06, 0xD8}},
        {"chip erase", zkt::sim::VanqFlash::Fault::None, 0, 2, [&] { return ZelEraseFlashImage(handle()); },
         {0x06, 0xC7}},
        {"16-bit read", zkt::sim::VanqFlash::Fault::None, 0, 1,
         [&] { return ZelReadFlash16(handle(), 0x21, &half); }, {0x0B}},
        {"read of words", zkt::sim::VanqFlash::Fault::None, 0, 3,
         [&] {
             u32 words[4] = {};
             return _ZelVanqReadFlashData(handle(), 0x20, 4, words);
         },
         {0x0B, 0x0B, 0x0B}},
        {"image read", zkt::sim::VanqFlash::Fault::None, 0, 1000,
         [&] {
             std::vector<u8> buffer(0x100000);
             u32 size = 0x100000;
             return ZelReadFlashImage(handle(), buffer.data(), &size, RecordProgress);
         },
         std::vector<u32>(1000, 0x0B)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        part().bytes()[0x20] = 0xFF;
        part().SetFault(c.fault);
        part().SetFifoRecoveries(c.recoveries ? part().status_writes() + c.recoveries : 0);
        part().SetStuckAfter(c.stuck_after);
        part().ClearLog();
        g_progress.percents.clear();
        EXPECT_EQ(c.run(), ZEL_TIMEOUT_ERROR);
        EXPECT_EQ(part().commands(), c.commands);
        EXPECT_EQ(part().bytes()[0x20], 0xFF) << "nothing programmed";
        EXPECT_TRUE(g_progress.percents.empty());
        part().SetStuckAfter(0);
        part().SetFault(zkt::sim::VanqFlash::Fault::None);
    }
}

// The bytes past an image's last whole word go in one word of their own;
// a controller that stops there makes the write (or the read) fail after the
// last step's progress, not pass with the tail missing.
TEST_F(VanqFlashStuck, AFailedTailWordIsTheAnswer)
{
    u8 image[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    part().ClearLog();
    ASSERT_EQ(ZelWriteFlashImage(handle(), image, 10, nullptr), ZEL_SUCCESS);
    // The tail's write enable is the last one the whole write sent.
    const std::vector<u32> all = part().commands();
    u32 tail_enable = 0;
    for (u32 i = 0; i < all.size(); i++)
        tail_enable = all[i] == 0x06 ? i : tail_enable;
    image[9] = 0x7E;
    part().SetStuckAfter(tail_enable + 1);
    part().ClearLog();
    EXPECT_EQ(ZelWriteFlashImage(handle(), image, 10, RecordProgress), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(g_progress.percents, (std::vector<u32>{98, 99}));
    EXPECT_EQ(part().commands().size(), tail_enable + 1);
    EXPECT_EQ(part().bytes()[9], 0xFF) << "the tail is not programmed";

    // A read past the part's last whole word the same way: every step read,
    // then the tail's read is the answer, the buffer's tail as it was.
    std::vector<u8> buffer(0x100002, 0xA5);
    u32 size = 0x100002;
    part().SetStuckAfter(0x100000 / 4 + 1);
    g_progress.percents.clear();
    EXPECT_EQ(ZelReadFlashImage(handle(), buffer.data(), &size, RecordProgress), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(g_progress.percents.size(), 100u);
    EXPECT_EQ(buffer[0x100000], 0xA5);
    EXPECT_EQ(buffer[0x100001], 0xA5);
}

} // namespace
