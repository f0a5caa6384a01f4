// Serial flash access over the bit-banged lines of the simulated flash port:
// identification (JEDEC, the older commands, refinements, sizes, unknown
// chips, unprotection), reads, page and auto-increment programming, erases
// and their time-outs, and power lost part way through an operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "flash_nvm_support.h"
#include "sim/core/operation_faults.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::SpiFlashChip;

std::vector<SpiFlashChip::Operation> OperationsOf(SpiFlashChip &chip, SpiFlashChip::Operation::Kind kind)
{
    std::vector<SpiFlashChip::Operation> found;
    for (const auto &operation : chip.operations()) {
        if (operation.kind == kind)
            found.push_back(operation);
    }
    return found;
}

std::vector<u8> ChipBytes(FlashHost &host, u64 offset, u64 length)
{
    const std::vector<u8> &bytes = host.port().store().bytes();
    return std::vector<u8>(bytes.begin() + offset, bytes.begin() + offset + length);
}

// Runs a call once counting its register writes, then once per write from
// the first-th to the last but `spared_at_end` with that one failing: each
// run must answer the OS layer's failure.
void ExpectEachLineWriteFails(const std::function<STATUS_CODE()> &call, u64 first, u64 spared_at_end)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    OperationFaults::Count();
    ASSERT_EQ(call(), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 writes = OperationFaults::Counted(OperationKind::RegisterWrite);
    ASSERT_GT(writes, 8u);
    for (u64 k = first; k + spared_at_end <= writes; k++) {
        SCOPED_TRACE(k);
        OperationFaults::FailNth(k, OperationKind::RegisterWrite);
        const STATUS_CODE status = call();
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
    }
}

TEST(SerialFlashIdentify, KnownChipsByJedecWithRefinementsAndSizes)
{
    struct Case {
        const char *jedec;
        u16 id;
        const char *name;
        u32 size;
    } cases[] = {
        {"0xef4012", 0xEF40, "Winbond W25Q Family", 0x40000},
        {"0x202011", 0x20FD, "Numonyx M25P10", 0x20000},  // refined by the capacity byte
        {"0x208015", 0x20FB, "Numonyx M25PE16", 0x200000}, // the family row refined
        {"0x1f6602", 0x1F66, "Atmel 25FS Family", 0x40000}, // capacity << 17 for this maker
        {"0xc22410", 0xC224, "MX 25L1633E", 0x200000},      // the row's size wins
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jedec);
        FlashHost host(std::string("  setting jedec ") + c.jedec + "\n  setting size 256K\n");
        ASSERT_NE(host.handle(), nullptr);
        EXPECT_EQ(FlashFamily::identify_status, ZEL_SUCCESS);
        EXPECT_EQ(host.flash().FlashInformationValid, 1);
        EXPECT_EQ(host.flash().FlashId, c.id);
        EXPECT_STREQ(host.flash().ChipInformation.Name, c.name);
        EXPECT_EQ(host.flash().FlashChipSize, c.size);
        EXPECT_EQ(host.flash().ChipInformation.FlashSize, c.size);
        u16 chip_id = 0;
        EXPECT_EQ(ZelGetFlashChipId(host.handle(), &chip_id), ZEL_SUCCESS);
        EXPECT_EQ(chip_id, c.id);
        u32 chip_size = 0;
        EXPECT_EQ(ZelGetFlashChipSize(host.handle(), &chip_size), ZEL_SUCCESS);
        EXPECT_EQ(chip_size, c.size);
    }
}

TEST(SerialFlashIdentify, UnknownChipAnswersFlashDoesNotExistWithTheGenericId)
{
    FlashHost host("  setting jedec 0x123415\n");
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(FlashFamily::identify_status, ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(host.flash().FlashId, ZEL_FLASH_ID_GENERIC);
    EXPECT_EQ(host.flash().ChipInformation.FlashId, ZEL_FLASH_ID_GENERIC);
    EXPECT_EQ(host.flash().FlashInformationValid, 0);
    // Nothing is programmed on a chip that was not identified.
    std::vector<u8> data(16, 0x00);
    EXPECT_EQ(ZelGenericWriteFlashRegion(host.handle(), data.data(), 16, 0, nullptr), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(_ZelSerialEraseFlashImage(host.handle()), ZEL_FLASH_ID_UNKNOWN) << "no erase for an unknown chip";
    EXPECT_EQ(ZelEraseSectorsForImage(host.handle(), 0x1000), ZEL_FLASH_ID_UNKNOWN) << "and no endless hand-over";
}

TEST(SerialFlashIdentify, OlderIdCommandsWhenTheChipDoesNotAnswerJedec)
{
    FlashHost host("  setting jedec-answers no\n  setting legacy-id 0xbf8e\n  setting size 1M\n"
                   "  setting auto-increment yes\n");
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(FlashFamily::identify_status, ZEL_SUCCESS);
    EXPECT_EQ(host.flash().FlashId, 0xBF8E);
    EXPECT_STREQ(host.flash().ChipInformation.Name, "SST 25VF080B");
    EXPECT_EQ(host.flash().FlashChipSize, 0x100000u);
    const std::vector<u8> &opcodes = host.chip().opcodes();
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0x9F), opcodes.end());
    EXPECT_NE(std::find(opcodes.begin(), opcodes.end(), 0x90), opcodes.end());
}

TEST(SerialFlashIdentify, NoChipAnsweringLeavesTheIdAndFails)
{
    FlashHost host("  setting jedec-answers no\n");
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(FlashFamily::identify_status, ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(host.flash().FlashInformationValid, 0);
}

// Rows that ask for it get their status register cleared: write enable (or
// the enable-write-status prefix for auto-increment parts), then 0x02.
TEST(SerialFlashIdentify, UnprotectsChipsWhoseRowAsksForIt)
{
    for (const bool auto_increment : {false, true}) {
        SCOPED_TRACE(auto_increment);
        FlashHost host(auto_increment ? "  setting jedec 0xbf8e14\n  setting size 1M\n  setting protected yes\n"
                                        "  setting auto-increment yes\n"
                                      : "  setting jedec 0x1f4502\n  setting size 1M\n  setting protected yes\n");
        ASSERT_NE(host.handle(), nullptr);
        EXPECT_EQ(host.flash().ChipInformation.UnprotectRequired, 1);
        EXPECT_EQ(host.chip().status() & 0x1C, 0) << "protection bits cleared";
        const std::vector<u8> &opcodes = host.chip().opcodes();
        const auto write_status = std::find(opcodes.begin(), opcodes.end(), 0x01);
        ASSERT_NE(write_status, opcodes.end());
        EXPECT_EQ(*(write_status - 1), auto_increment ? 0x50 : 0x06);
    }
}

TEST(SerialFlashAccess, ReadsAreLittleEndianAndStopAtTheAddressLimit)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    for (u32 i = 0; i < 8; i++)
        host.port().store().Poke(0x10 + i, (u8)(0x10 + i));
    u16 word = 0;
    EXPECT_EQ(ZelSerialReadFlash16(host.handle(), 0x10, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x1110);
    u32 dword = 0;
    EXPECT_EQ(ZelSerialReadFlash32(host.handle(), 0x14, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, 0x17161514u);
    EXPECT_EQ(ZelReadFlash16(host.handle(), 0x12, &word), ZEL_SUCCESS) << "the public call through the slot";
    EXPECT_EQ(word, 0x1312);
    u8 byte = 0;
    EXPECT_EQ(ZelSerialReadFlash8(host.handle(), 0x40000, &byte), ZEL_FLASH_INDEX_OUT_OF_RANGE) << "past the chip";
    EXPECT_EQ(ZelSerialReadFlash8(host.handle(), 0, nullptr), ZEL_INVALID_PARAMETER);
    std::vector<u8> all(0x4000);
    EXPECT_EQ(ZelSerialReadFlashImage(host.handle(), (u32)all.size(), all.data()), ZEL_SUCCESS);
    EXPECT_EQ(all, ChipBytes(host, 0, all.size()));
    EXPECT_EQ(ZelSerialReadFlashImageFromOffset(host.handle(), 0x10, all.data(), 0x3FFF8, nullptr, 0),
              ZEL_FLASH_INDEX_OUT_OF_RANGE);
}

// Each line write of a bit-banged read in turn fails (chip select, data-in
// and clock lines): a byte built of edges the chip never saw was once
// answered as read. Every one is now the read's failure. The first and last
// writes are this test family's own interface request and release, made
// past the register calls (a family's are made through them).
TEST(SerialFlashAccess, EveryLineWriteThatFailsIsTheReadsFailure)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    u8 bytes[4] = {};
    const std::function<STATUS_CODE()> reads[] = {
        [&] { return ZelSerialReadFlash8(host.handle(), 0x10, bytes); },
        [&] { return ZelSerialReadFlashImageFromOffset(host.handle(), 4, bytes, 0x10, nullptr, 0); },
    };
    for (const auto &read : reads)
        ExpectEachLineWriteFails(read, 2, 1);
}

// A one-byte program frame is clocked out on the same lines and its status
// was answered success whatever the OS layer made of them: a frame one of
// whose line writes or clock edges was lost never programmed its byte, and
// the write answers the failure.
TEST(SerialFlashAccess, EveryLineWriteThatFailsIsTheByteWritesFailure)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    ExpectEachLineWriteFails([&] { return ZelSerialWriteFlash8(host.handle(), 0x10, 0xA5); }, 1, 0);
}

// A chip larger than 24-bit addresses reach: what lies past 16 MiB is
// refused instead of landing at the start of the chip.
TEST(SerialFlashAccess, AddressesPast24BitsAreRefusedNotCut)
{
    FlashHost host("  setting jedec 0xef4019\n  setting size 32M\n");
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(host.flash().FlashChipSize, 0x2000000u);
    host.port().store().Poke(0, 0x00);
    u8 byte = 0;
    EXPECT_EQ(ZelSerialReadFlash8(host.handle(), 0xFFFFFF, &byte), ZEL_SUCCESS);
    EXPECT_EQ(ZelSerialReadFlash8(host.handle(), 0x1000000, &byte), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    const std::vector<u8> data(16, 0x00);
    EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 16, 0x1000000, nullptr),
              ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0xFFF000, 0x2000), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(host.port().store().Byte(0), 0x00) << "the start of the chip untouched";
}

TEST(SerialFlashAccess, SplitLinesWithoutCallbacksWork)
{
    FlashFamilyOptions options;
    options.split_lines = true;
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n", options);
    ASSERT_NE(host.handle(), nullptr);
    EXPECT_EQ(FlashFamily::identify_status, ZEL_SUCCESS);
    EXPECT_EQ(host.flash().FlashId, 0xEF40);
    const std::vector<u8> data = Pattern(40);
    EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 40, 0x100, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ChipBytes(host, 0x100, 40), data);
}

// Every program frame stays inside its 256-byte page.
TEST(SerialFlashProgram, PageProgramsAreSplitAtPageBoundaries)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    struct Case {
        u32 start;
        std::vector<u64> frames;
    } cases[] = {{0x0, {256, 44}}, {0x1080, {128, 172}}, {0x20FF, {1, 256, 43}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        host.chip().ClearHistory();
        const std::vector<u8> data = Pattern(300, c.start);
        const u32 polls_before = host.chip().status_reads();
        EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 300, c.start, nullptr), ZEL_SUCCESS);
        const auto programs = OperationsOf(host.chip(), SpiFlashChip::Operation::Program);
        ASSERT_EQ(programs.size(), c.frames.size());
        for (size_t i = 0; i < programs.size(); i++) {
            EXPECT_EQ(programs[i].length, c.frames[i]);
            EXPECT_FALSE(programs[i].wrapped);
        }
        EXPECT_GE(host.chip().status_reads() - polls_before, c.frames.size());
        EXPECT_EQ(ChipBytes(host, c.start, 300), data);
    }
    // Ranges past the chip are refused before anything is sent.
    host.chip().ClearHistory();
    const std::vector<u8> data(512, 0);
    EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 512, 0x3FF00, nullptr),
              ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_TRUE(host.chip().operations().empty());
}

TEST(SerialFlashProgram, AutoIncrementKeepsTheBytesBesideAnOddRange)
{
    FlashHost host("  setting jedec 0xbf8e14\n  setting size 1M\n  setting auto-increment yes\n");
    ASSERT_NE(host.handle(), nullptr);
    ASSERT_EQ(host.flash().ChipInformation.WriteStrategy, 1u);
    host.port().store().Poke(0x200, 0x5A);
    host.port().store().Poke(0x200 + 302, 0xA5);
    const std::vector<u8> data = Pattern(301, 7);
    EXPECT_EQ(_ZelSstSerialFlashWriteImage(host.handle(), data.data(), 301, 0x201, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ChipBytes(host, 0x201, 301), data);
    EXPECT_EQ(host.port().store().Byte(0x200), 0x5A);
    EXPECT_EQ(host.port().store().Byte(0x200 + 302), 0xA5);
}

TEST(SerialFlashProgram, TimeoutsAreFailures)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    host.chip().SetStuckBusy(true);
    const std::vector<u8> data(16, 0);
    std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 16, 0, nullptr), ZEL_FLASH_WRITE_FAILED);
    });
    EXPECT_NE(log.find("_ZelAtmelSerialFlashWriteImage: Flash write failed for offset 0x0\n"), std::string::npos);
    log = host.Logged(ZEL_DEBUG_FLASH, [&] { EXPECT_EQ(ZelEraseFlashImage(host.handle()), ZEL_TIMEOUT_ERROR); });
    EXPECT_NE(log.find("Timeout error on erase\n"), std::string::npos);
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0, 4096), ZEL_TIMEOUT_ERROR);
}

TEST(SerialFlashProgram, AutoIncrementTimeoutIsAFailure)
{
    FlashHost host("  setting jedec 0xbf8e14\n  setting size 1M\n  setting auto-increment yes\n");
    ASSERT_NE(host.handle(), nullptr);
    host.chip().SetStuckBusy(true);
    const std::vector<u8> data(16, 0);
    const std::string log = host.Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelSstSerialFlashWriteImage(host.handle(), data.data(), 16, 0x101, nullptr),
                  ZEL_FLASH_WRITE_FAILED);
    });
    EXPECT_NE(log.find("_ZelSstSerialFlashWriteImage: Flash write failed for offset 0x100\n"), std::string::npos)
        << log;
}

TEST(SerialFlashErase, ChipAndSectorErasesTakeTheirTimeOnTheVirtualClock)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    for (u32 i = 0; i < 0x40000; i += 0x1000)
        host.port().store().Poke(i, 0);
    u64 start = host.clock().Peek();
    EXPECT_EQ(ZelEraseFlashImage(host.handle()), ZEL_SUCCESS);
    EXPECT_GE(host.clock().Peek() - start, 1000000000ull) << "a chip erase of 1 s for the first MiB";
    EXPECT_EQ(std::count(host.port().store().bytes().begin(), host.port().store().bytes().end(), 0xFF), 0x40000);

    host.port().store().Poke(0x3000, 0);
    start = host.clock().Peek();
    EXPECT_EQ(ZelEraseSectorsForImage(host.handle(), 0x1000), ZEL_SUCCESS);
    EXPECT_GE(host.clock().Peek() - start, 40000000ull);
    EXPECT_EQ(host.port().store().Byte(0x3000), 0) << "only the first sector";
    // The large unit is chosen when the image is larger than a sector.
    host.chip().ClearHistory();
    EXPECT_EQ(ZelEraseSectorsForImage(host.handle(), 0x10001), ZEL_SUCCESS);
    const auto erases = OperationsOf(host.chip(), SpiFlashChip::Operation::Erase);
    ASSERT_EQ(erases.size(), 2u);
    EXPECT_EQ(erases[0].length, 65536u);
    EXPECT_EQ(host.port().store().Byte(0x3000), 0xFF);
}

// A range erase touches exactly its bytes, whatever the unit boundaries.
TEST(SerialFlashErase, RangeEraseKeepsTheBytesAroundTheRange)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> before = Pattern(0x4000, 3);
    for (u32 i = 0; i < before.size(); i++)
        host.port().store().Poke(i, before[i]);

    host.chip().ClearHistory();
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0x100, 0), ZEL_TIMEOUT_ERROR) << "size 0";
    EXPECT_TRUE(host.chip().operations().empty());
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0x3F000, 0x2000), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_TRUE(host.chip().operations().empty()) << "refused before anything is erased";

    EXPECT_EQ(ZelEraseFlashRegion(host.handle(), 0x0800, 0x1900), ZEL_SUCCESS);
    const std::vector<u8> after = ChipBytes(host, 0, 0x4000);
    for (u32 i = 0; i < 0x4000; i++) {
        const bool inside = i >= 0x800 && i < 0x2100;
        ASSERT_EQ(after[i], inside ? 0xFF : before[i]) << "offset " << i;
    }
    EXPECT_EQ(OperationsOf(host.chip(), SpiFlashChip::Operation::Erase).size(), 3u) << "three sectors touched";
}

TEST(SerialFlashErase, ChipWithoutEraseUnitsFailsInsteadOfLooping)
{
    // The family row used when the capacity byte names no member.
    FlashHost host("  setting jedec 0x202018\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    ASSERT_EQ(host.flash().FlashId, 0x2020);
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0, 0x1000), ZEL_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(ZelEraseSectorsForImage(host.handle(), 0x1000), ZEL_FEATURE_NOT_SUPPORTED);
}

// Power lost part way: the failure is reported and the chip keeps the
// partial state a real part would.
TEST(SerialFlashFaults, PowerLostDuringProgramOrEraseIsAFailureAndLeavesPartialContent)
{
    FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    const std::vector<u8> data = Pattern(512, 9);
    host.chip().CutPowerDuring(2, 500); // the second page, half way
    EXPECT_EQ(_ZelAtmelSerialFlashWriteImage(host.handle(), data.data(), 512, 0, nullptr), ZEL_FLASH_WRITE_FAILED);
    host.chip().PowerOn();
    const std::vector<u8> programmed = ChipBytes(host, 0, 512);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256 + 128, programmed.begin()));
    EXPECT_NE(std::vector<u8>(programmed.begin() + 256 + 129, programmed.end()),
              std::vector<u8>(data.begin() + 256 + 129, data.end()));

    const std::vector<u8> sector = Pattern(0x1000, 10);
    for (u32 i = 0; i < sector.size(); i++)
        host.port().store().Poke(i, sector[i]);
    host.chip().CutPowerDuring(1, 250);
    EXPECT_EQ(ZelEraseFlashSectorRange(host.handle(), 0, 0x1000), ZEL_TIMEOUT_ERROR);
    host.chip().PowerOn();
    EXPECT_EQ(host.port().store().Byte(0), 0xFF);
    EXPECT_EQ(host.port().store().Byte(0x3FF), 0xFF);
    EXPECT_EQ(host.port().store().Byte(0x800), sector[0x800]) << "past the cut nothing was erased";
}

// A range erase whose unit holds bytes outside the range: when putting
// them back fails the erase is a failure, as it is when those bytes could
// not be put back at all (a chip programmed only through its window).
TEST(SerialFlashFaults, BytesAroundAnErasedRangeThatAreNotPutBackFailTheErase)
{
    {
        FlashHost host("  setting jedec 0xef4012\n  setting size 256K\n");
        ASSERT_NE(host.handle(), nullptr);
        Fill(host.port().store(), Pattern(0x1000, 11));
        host.chip().CutPowerDuring(2, 500); // the erase, then the first page put back
        EXPECT_EQ(ZelEraseFlashRegion(host.handle(), 0x800, 0x800), ZEL_FLASH_WRITE_FAILED);
    }
    FlashHost host("  setting jedec 0xfafa12\n  setting size 256K\n");
    ASSERT_NE(host.handle(), nullptr);
    host.port().store().Poke(0x10, 0x12);
    host.chip().ClearHistory();
    EXPECT_EQ(ZelEraseFlashRegion(host.handle(), 0x800, 0x800), ZEL_FLASH_INDEX_OUT_OF_RANGE);
    EXPECT_TRUE(host.chip().operations().empty());
    EXPECT_EQ(host.port().store().Byte(0x10), 0x12);
}

} // namespace
} // namespace zkt::test
