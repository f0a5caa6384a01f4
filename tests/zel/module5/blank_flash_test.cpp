// A blank 40-gigabit flash programmed by the host: the serial request
// granted only in blank or debug mode, byte writes through the byte-write
// registers (most significant byte first) and the window (least significant
// byte first), the erases of the flash access register, sectors, and whole
// images that land byte for byte, keep the device's MAC addresses and get
// the checksum Python computes.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "brenmoor_test_support.h"
#include "nvm_mac_layout.h"
#include "zel/adapters/module5/ulvo_blank_flash.h"
#include "zel/adapters/module5/ulvo_dnh_flash.h"
#include "zel/adapters/module5/ulvo_flash_registers.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorModel;

constexpr INIT_FLAGS kBlankOpen = 0x60000000;

class BlankFlashTest : public BrenmoorTest {
protected:
    // A blank first-generation function with a 4 MiB part in a 4 MiB window;
    // the flash filled with `fill` before the open.
    void OpenBlank(u16 fill, const std::string &more = "")
    {
        Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes\n" + more, kFirstGeneration);
        std::fill(words().begin(), words().end(), fill);
        ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    }
    std::vector<u16> &words() { return firmware().nvm.words; }
    u8 Byte(u32 offset) { return (u8)(words()[offset / 2] >> (8 * (offset % 2))); }
    // The first `size` bytes of the flash in a file.
    std::string FlashFile(u32 size)
    {
        const std::string path = scratch_.file("flash.bin");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(words().data()), size);
        return path;
    }
    std::string ImageFile(const std::vector<u8> &image)
    {
        const std::string path = scratch_.file("image.bin");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()), image.size());
        return path;
    }
    int Cmp(const std::string &a, const std::string &b)
    {
        PythonProcess process;
        if (!process.StartProgram("cmp", {"-s", a, b}, true))
            return -1;
        return process.Wait();
    }
};

TEST_F(BlankFlashTest, SerialRequestOnlyInBlankOrDebugMode)
{
    struct Case {
        std::string settings;
        STATUS_CODE request;
    };
    const Case cases[] = {{"nvm-blank yes", ZEL_SUCCESS}, {"fw-debug-mode yes", ZEL_SUCCESS}, {"", 0xC86A2014u}};
    for (const Case &c : cases) {
        Build(c.settings, kFirstGeneration);
        ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
        EXPECT_EQ(_ZelUlvoRequestSerialFlashAccess(handle_), c.request) << c.settings;
        const u32 access = model().registers().Peek(BrenmoorModel::kFla);
        EXPECT_EQ((access & 0x30) == 0x30, c.request == ZEL_SUCCESS) << c.settings;
        EXPECT_EQ(_ZelUlvoReleaseSerialFlashAccess(handle_), c.request) << c.settings;
    }
    // Outside both modes a serial read is refused with its message.
    u8 byte = 0;
    const std::string text =
        DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelUlvoSerialReadFlash8(handle_, 0, &byte), 0xC86A2052u); });
    EXPECT_NE(text.find("FLASH bit banging read failed - FLASH access was not granted.\n"), std::string::npos);
}

TEST_F(BlankFlashTest, BlankPartAnswersOverTheSerialLines)
{
    // A blank first-generation device whose flash is not in the register
    // BAR: the open identifies the part by its ID commands on the lines and
    // reads go over the lines too.
    struct Case {
        const char *part;
        u16 id;
        u32 size;
    };
    const Case cases[] = {{"4M", 0x20BA, 0x400000}, {"2M", 0xC224, 0x200000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        Build(std::string("nvm-blank yes\nflash-size ") + c.part, kFirstGeneration);
        for (u32 i = 0; i < 8; i++)
            words()[0x1000 / 2 + i] = (u16)(0x1111 * (i + 1));
        words()[(c.size - 2) / 2] = 0xA55A;
        const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS); });
        char line[96];
        snprintf(line, sizeof(line), "Flash ID: 0x%04X Size: 0x%08X; read using the serial interface.\n", c.id, c.size);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(model().serial_chip().opcodes().size(), 0u);
        EXPECT_EQ(model().serial_chip().opcodes().front(), 0x9F) << "the JEDEC read-ID first";
        u8 byte = 0;
        ASSERT_EQ(ZelReadFlash8(handle_, 0x1001, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, 0x11);
        u16 word = 0;
        ASSERT_EQ(ZelReadFlash16(handle_, c.size - 2, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0xA55A) << "the part's last word";
        u32 dword = 0;
        ASSERT_EQ(ZelReadFlash32(handle_, 0x1004, &dword), ZEL_SUCCESS);
        EXPECT_EQ(dword, 0x44443333u);
        // What the firmware's side changes, the lines see at the next frame.
        words()[0x1004 / 2] = 0x0102;
        ASSERT_EQ(ZelReadFlash16(handle_, 0x1004, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0x0102);
        EXPECT_EQ(model().registers().Peek(BrenmoorModel::kFla) & 0x30, 0u) << "the lines are given back";
    }
}

TEST_F(BlankFlashTest, WindowWordsLandLeastAndByteWriteWordsMostSignificantByteFirst)
{
    OpenBlank(0xFFFF);
    // Through the window (blank mode with a window), then the byte-write registers.
    ASSERT_EQ(ZelWriteFlash16(handle_, 10, 0x1234), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoEmpWriteFlash16(handle_, 20, 0x1234), ZEL_SUCCESS);
    ASSERT_EQ(_ZelUlvoEmpWriteFlash32(handle_, 24, 0xA1B2C3D4), ZEL_SUCCESS);
    EXPECT_EQ(Byte(10), 0x34);
    EXPECT_EQ(Byte(11), 0x12);
    // The byte-write forms put the high byte at the offset: the opposite
    // order of the window forms.
    const u8 expected[] = {0x12, 0x34, 0xFF, 0xFF, 0xA1, 0xB2, 0xC3, 0xD4};
    for (u32 i = 0; i < sizeof(expected); i++)
        EXPECT_EQ(Byte(20 + i), expected[i]) << "byte " << 20 + i;
    // Programming only clears bits: a second write over a written byte.
    ASSERT_EQ(_ZelUlvoEmpWriteFlash8(handle_, 20, 0xF0), ZEL_SUCCESS);
    EXPECT_EQ(Byte(20), 0x12 & 0xF0);
    // A command register that never gets ready.
    model().registers().Poke(BrenmoorModel::kFlashWriteCommand, 0x40000000u);
    EXPECT_EQ(_ZelUlvoEmpWriteFlash8(handle_, 30, 0x00), 0xC86A2014u);
    EXPECT_EQ(Byte(30), 0xFF);
}

TEST_F(BlankFlashTest, ErasesAndSectors)
{
    OpenBlank(0x0000);
    // A sector erase writes a fresh value: the earlier bits are gone.
    model().registers().Poke(BrenmoorModel::kFla, 0x140);
    const u64 before = clock().Peek();
    ASSERT_EQ(_ZelUlvoBlankFlashEraseSector(handle_, 3), ZEL_SUCCESS);
    EXPECT_GE(clock().Peek() - before, model().sector_erase_ns);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kFla) & 0x140, 0u);
    EXPECT_EQ(Byte(0x2FFF), 0x00);
    EXPECT_EQ(Byte(0x3000), 0xFF);
    EXPECT_EQ(Byte(0x3FFF), 0xFF);
    EXPECT_EQ(Byte(0x4000), 0x00);
    // A sector read wants a whole sector's room.
    std::vector<u8> sector(4096);
    u32 length = 4095;
    EXPECT_EQ(_ZelUlvoBlankFlashReadSector(handle_, 3, sector.data(), &length), 0xC86A2052u);
    EXPECT_EQ(_ZelUlvoBlankFlashReadSector(handle_, 3, nullptr, &length), ZEL_INVALID_PARAMETER);
    for (u32 i = 0; i < sector.size(); i++)
        sector[i] = (u8)(i * 3);
    ASSERT_EQ(_ZelUlvoBlankFlashWriteSector(handle_, 5, sector.data(), 4096), ZEL_SUCCESS);
    std::vector<u8> back(4096);
    length = 4096;
    ASSERT_EQ(_ZelUlvoBlankFlashReadSector(handle_, 5, back.data(), &length), ZEL_SUCCESS);
    EXPECT_EQ(back, sector);
    // The bulk erase keeps the busy bit for its time and leaves every byte erased.
    const u64 start = clock().Peek();
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_GE(clock().Peek() - start, model().bulk_erase_ns);
    EXPECT_EQ(std::count(words().begin(), words().end(), 0xFFFF), (long)words().size());
}

// A sector past the 4 MiB part is refused by the erase, the rewrite and the
// read: its number would reach the register's sector field wrapped (0x803
// onto sector 3) and its byte offset wrap past 32 bits (0x100003 onto
// sector 3), erasing, writing or reading a sector at the start instead.
TEST_F(BlankFlashTest, SectorsPastThePartAreRefused)
{
    OpenBlank(0x0000);
    std::vector<u8> sector(4096, 0x5A);
    for (u32 number : {0x400u, 0x803u, 0x100003u}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(_ZelUlvoBlankFlashEraseSector(handle_, number), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(_ZelUlvoBlankFlashWriteSector(handle_, number, sector.data(), 4096), ZEL_INVALID_PARAMETER);
        u32 length = 4096;
        EXPECT_NE(_ZelUlvoBlankFlashReadSector(handle_, number, sector.data(), &length), ZEL_SUCCESS);
        EXPECT_EQ(std::count(words().begin(), words().end(), 0), (long)words().size()) << "nothing erased or written";
    }
}

// A bulk erase that outlasts its 400 s of polling fails; while the flash
// access register says busy with the host's request granted, every erase
// and window write is refused with its line; afterwards they work again.
TEST_F(BlankFlashTest, APartThatStaysBusyRefusesErasesAndWrites)
{
    OpenBlank(0x0000);
    model().bulk_erase_ns = 500000000000ull;
    std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(ZelEraseFlashImage(handle_), 0xC86A2051u); });
    EXPECT_NE(text.find("FL_BUSY bit indicates Flash is busy and is not clearing. Erase did not succeed.\n"),
              std::string::npos)
        << text;
    const std::string busy_erase =
        "Flash is busy (or you are in the normal programming mode)and is not clearing. Erase did not succeed.\n";
    std::vector<u8> sector(4096, 0x11);
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> call;
        std::string message;
    };
    const Case cases[] = {
        {"bulk erase", [&] { return ZelEraseFlashImage(handle_); }, busy_erase},
        {"sector erase", [&] { return _ZelUlvoBlankFlashEraseSector(handle_, 3); }, busy_erase},
        {"sector write", [&] { return _ZelUlvoBlankFlashWriteSector(handle_, 3, sector.data(), 4096); },
         "_ZelUlvoWriteFlashSector: error erasing sector: 0x3\n"},
        {"window write", [&] { return ZelWriteFlash8(handle_, 0x100, 0x22); },
         "FLASH mem-mapped write failed - it seems the FLASH is busy.\n"},
    };
    clock().Advance(500000000000ull);
    const u32 access = model().registers().Peek(BrenmoorModel::kFla);
    model().registers().Poke(BrenmoorModel::kFla, access | 0x40000030u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        text = DebugOutput(0x80000, [&] { EXPECT_EQ(c.call(), 0xC86A2051u); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    model().registers().Poke(BrenmoorModel::kFla, access);
    EXPECT_EQ(Byte(0x100), 0xFF) << "nothing written";
    ASSERT_EQ(_ZelUlvoBlankFlashWriteSector(handle_, 3, sector.data(), 4096), ZEL_SUCCESS);
    EXPECT_EQ(Byte(0x3000), 0x11);
}

// The host's request and release of the serial lines and the bulk erase
// change bits of the flash access register over its value as read; the
// busy test and the erase polls wait on its busy bit. A read that failed was
// taken as zeros: written back without the other bits (the request, the
// lines), and taken as an idle flash, so an erase was reported done at once
// and window writes went ahead. A register that cannot be read is not
// written, the change answers the read's failure, and a flash that cannot
// be read counts as busy.
TEST_F(BlankFlashTest, AFlashAccessRegisterThatCannotBeReadIsNotWrittenOrTakenAsIdle)
{
    std::vector<u8> sector(4096, 0x11);
    struct Case {
        const char *name;
        u16 device;
        u32 count; // failing reads
        std::function<STATUS_CODE(ADAPTER_HANDLE)> call;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {"request", kFirstGeneration, 1, _ZelUlvoRequestSerialFlashAccess, ZEL_HARDWARE_FAILURE},
        {"release", kFirstGeneration, 1, _ZelUlvoReleaseSerialFlashAccess, ZEL_HARDWARE_FAILURE},
        // The second generation's busy test watches the SPI controller and
        // the chip is not unprotected first: the erase's own read is the first.
        {"bulk erase", kSecondGeneration, 1, _ZelUlvoEraseFlashImage, ZEL_HARDWARE_FAILURE},
        {"sector erase", kFirstGeneration, zkt::sim::Faults::kEvery,
         [](ADAPTER_HANDLE h) { return _ZelUlvoBlankFlashEraseSector(h, 0); }, 0xC86A2051u},
        {"window write", kFirstGeneration, zkt::sim::Faults::kEvery,
         [](ADAPTER_HANDLE h) { return ZelWriteFlash8(h, 0x100, 0x22); }, 0xC86A2051u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", c.device);
        std::fill(words().begin(), words().end(), 0);
        ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
        ASSERT_EQ(_ZelUlvoRequestSerialFlashAccess(handle_), ZEL_SUCCESS);
        const u32 before = model().registers().Peek(BrenmoorModel::kFla);
        model().injected_faults().FailRegisters(0, BrenmoorModel::kFla, BrenmoorModel::kFla,
                                                zkt::sim::Faults::Access::Read, c.count);
        EXPECT_EQ(c.call(handle_), c.status);
        if (c.count == 1) {
            EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, BrenmoorModel::kFla), 0u);
        }
        model().injected_faults().Clear();
        EXPECT_EQ(model().registers().Peek(BrenmoorModel::kFla), before) << "nothing written over it";
        EXPECT_EQ(Byte(0x100), 0x00) << "nothing erased or written";
    }
}

// Regions through the public calls on a blank part in the register BAR: the
// erase clears exactly the region (the bytes sharing its last sector are put
// back), the write lands the region's bytes and keeps the rest of its last
// sector, and the chip's block protection is cleared first on this MAC type.
TEST_F(BlankFlashTest, RegionsAreErasedAndWrittenWithTheBytesAroundThemKept)
{
    OpenBlank(0x0000);
    // The part comes up protected: without the unprotect the chip would
    // refuse the erases and the programs.
    zkt::sim::SpiFlashConfig config = model().serial_chip().config();
    config.protected_at_start = true;
    model().serial_chip().Configure(config);

    ASSERT_EQ(ZelEraseFlashRegion(handle_, 0x3000, 0x1F00), ZEL_SUCCESS);
    EXPECT_EQ(Byte(0x2FFF), 0x00);
    EXPECT_EQ(Byte(0x3000), 0xFF);
    EXPECT_EQ(Byte(0x4EFF), 0xFF);
    EXPECT_EQ(Byte(0x4F00), 0x00) << "the rest of the last sector put back";
    EXPECT_EQ(Byte(0x4FFF), 0x00);
    bool unprotected = false;
    for (const auto &operation : model().serial_chip().operations())
        unprotected |= operation.kind == zkt::sim::SpiFlashChip::Operation::WriteStatus;
    EXPECT_TRUE(unprotected);

    std::vector<u8> region(0xF00);
    for (u32 i = 0; i < region.size(); i++)
        region[i] = (u8)(i * 5 + 1);
    ASSERT_EQ(ZelWriteFlashRegion(handle_, region.data(), (u32)region.size(), 0x8000, nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < region.size(); i++)
        ASSERT_EQ(Byte(0x8000 + i), region[i]) << std::hex << i;
    EXPECT_EQ(Byte(0x7FFF), 0x00);
    EXPECT_EQ(Byte(0x8F00), 0x00);
    EXPECT_EQ(Byte(0x8FFF), 0x00);

    // Already erased (flag 0x1): the bytes are programmed over what is
    // there, which only clears bits.
    std::vector<u8> more(16, 0x0F);
    ASSERT_EQ(ZelWriteFlashRegionEx(handle_, more.data(), 16, 0x3000, 0x1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Byte(0x3000), 0x0F);
    EXPECT_EQ(Byte(0x3010), 0xFF);
}

// With the firmware in its debug mode the host programs a programmed part
// the same way: a sector-sized region erased over the serial lines, and
// bytes written into the erased sector.
TEST_F(BlankFlashTest, RegionsInFirmwareDebugMode)
{
    Build("flash-size 4M\nflash-bar 0x188\nfw-debug-mode yes", kFirstGeneration);
    std::fill(words().begin(), words().end(), 0x0000);
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    ASSERT_EQ(ZelEraseFlashRegion(handle_, 0x3000, 0x1000), ZEL_SUCCESS);
    EXPECT_EQ(Byte(0x2FFF), 0x00);
    EXPECT_EQ(Byte(0x3000), 0xFF);
    EXPECT_EQ(Byte(0x3FFF), 0xFF);
    EXPECT_EQ(Byte(0x4000), 0x00);
    const u8 bytes[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(ZelWriteFlashRegionEx(handle_, const_cast<u8 *>(bytes), 4, 0x3000, 0x1, nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(Byte(0x3000 + i), bytes[i]);
    EXPECT_EQ(Byte(0x3004), 0xFF);
}

// Without the flash in the register BAR the flash information record cannot
// be read, and the region erase (also the first step of a region write)
// stops there, before anything is erased.
TEST_F(BlankFlashTest, RegionEraseWantsTheFlashInTheBar)
{
    Build("flash-size 4M\nnvm-blank yes", kFirstGeneration);
    std::fill(words().begin(), words().end(), 0x0000);
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0x3000, 0x1000), 0xC86A2031u);
    u8 data[16] = {};
    EXPECT_EQ(ZelWriteFlashRegion(handle_, data, 16, 0x3000, nullptr), 0xC86A2031u);
    EXPECT_EQ(std::count(words().begin(), words().end(), 0x0000), (long)words().size());
}

// What the region calls refuse: an offset past the flash, a region running
// past its end or without data, an offset off a sector boundary, and an
// erase past the part; nothing is erased or written.
TEST_F(BlankFlashTest, RegionCallsRefuseWhatDoesNotFitThePart)
{
    OpenBlank(0x0000);
    u8 data[16] = {};
    struct Case {
        const char *name;
        STATUS_CODE status, expected;
    } cases[] = {
        {"offset past the flash", ZelWriteFlashRegion(handle_, data, 16, 0x400001, nullptr), 0xC86A200Fu},
        {"region past the end", ZelWriteFlashRegion(handle_, data, 16, 0x3FF000 + 0xFF8, nullptr), 0xC86A2010u},
        {"no data", ZelWriteFlashRegionEx(handle_, nullptr, 16, 0x1000, 0, nullptr), ZEL_INVALID_PARAMETER},
        {"off a sector", ZelWriteFlashRegion(handle_, data, 16, 0x1010, nullptr), 0xC86A200Fu},
        {"erase past the part", ZelEraseFlashRegion(handle_, 0x3FF000, 0x2000), 0xC86A200Fu},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status, c.expected) << c.name;
    EXPECT_EQ(std::count(words().begin(), words().end(), 0x0000), (long)words().size());
}

TEST_F(BlankFlashTest, ImageOntoAnEmptyFlashLandsByteForByte)
{
    OpenBlank(0xFFFF);
    // 256 KiB of image with runs of erased bytes, which are never written.
    std::vector<u8> image(0x40000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (i / 512) % 3 == 0 ? 0xFF : (u8)(i * 7 + 3);
    image[0] = 0x40; // a valid first bank
    image[1] = 0x00;
    const u64 non_erased = image.size() - std::count(image.begin(), image.end(), 0xFF);
    std::vector<u32> percents;
    static std::vector<u32> *seen;
    seen = &percents;
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0,
                                   [](u32 percent) { seen->push_back(percent); }),
              ZEL_SUCCESS);
    EXPECT_EQ(model().bytes_programmed, non_erased);
    EXPECT_EQ(Cmp(FlashFile((u32)image.size()), ImageFile(image)), 0) << "cmp finds the flash equal to the image";
    EXPECT_EQ(Byte(0x40000), 0xFF);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 99u);
}

TEST_F(BlankFlashTest, NoEraseLeavesTheErasedBytesOfTheImageUnwritten)
{
    OpenBlank(0xFFFF);
    for (u32 i = 0x100; i < 0x200; i++)
        words()[i] = 0x0000; // bytes 0x200-0x3FF programmed already
    std::vector<u8> image(0x1000, 0xFF);
    image[0x300] = 0x5A;
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(model().bytes_programmed, 1u);
    EXPECT_EQ(Byte(0x2FF), 0x00) << "neither erased nor written";
    EXPECT_EQ(Byte(0x300), 0x00) << "programming only clears bits";
    EXPECT_EQ(Byte(0x1FF), 0xFF);
}

TEST_F(BlankFlashTest, PresentImageKeepsTheDevicesAddressesAndGetsItsChecksum)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x2001);
    w[47] = 0x0200; // two windows that overlap
    w[62] = 0x0300;
    for (u32 i = 0; i < 3; i++) {
        w[kSerial + i] = (u16)(0x5100 + i);
        w[kLan + i] = (u16)(0x1000 + i);
        w[kPort1 + i] = (u16)(0x4000 + i);
    }
    w[kPort2] = 0x4002;
    // The image: the same tables, other addresses and other words.
    std::vector<u16> words_of_image(w.begin(), w.begin() + 0x10000);
    for (u32 i = 0x800; i < 0x8000; i++)
        words_of_image[i] = (u16)(i * 13);
    for (u32 i = 0; i < 3; i++)
        words_of_image[kSerial + i] = words_of_image[kLan + i] = words_of_image[kPort1 + i] = 0x0BAD;
    words_of_image[kPort2] = 0x0BAD;
    std::vector<u8> image(0x20000);
    memcpy(image.data(), words_of_image.data(), image.size());
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(w[kSerial + i], 0x5100 + i);
        EXPECT_EQ(w[kLan + i], 0x1000 + i);
    }
    EXPECT_EQ(w[kPort1], 0x4000);
    EXPECT_EQ(w[kPort2], 0x4002);
    EXPECT_EQ(w[0x1234], (u16)(0x1234 * 13)) << "the rest as the image holds it";
    int status = -1;
    const std::string checksum = Python("checksum.py", {FlashFile(0x10000), "32768"}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(w[63], (u16)strtoul(checksum.c_str(), nullptr, 16)) << checksum;
    // Flag 0x2: neither addresses nor checksum (the first write carried the
    // addresses into the caller's buffer).
    memcpy(image.data(), words_of_image.data(), image.size());
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x2, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(w[kLan], 0x0BAD);
    EXPECT_EQ(w[63], words_of_image[63]);
}

// An image with no valid bank has no module to carry the addresses into: the
// write ends before the erase with the lookup's status and its message (the
// message's spelling is the one the operators' logs are searched for).
TEST_F(BlankFlashTest, ImageWithoutAValidBankIsRefusedBeforeTheErase)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x2001);
    w[0x1234] = 0x5A5A;
    std::vector<u8> image(0x20000, 0x00); // neither bank signed 0x40
    const std::string text = DebugOutput(0x80000, [&] {
        EXPECT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), 0xC86A2010u);
    });
    EXPECT_NE(text.find("ERROR: Problem geting SR module pointer\n"), std::string::npos) << text;
    EXPECT_EQ(w[0x1234], 0x5A5A) << "the flash not erased";
}

// An image signed valid in both banks: the addresses go into its first bank
// and every byte is written, but the flash then has two valid banks, so its
// checksum cannot be placed. The carried addresses changed the bank's words,
// so the image's own checksum no longer matches: the write must not report
// success over a shadow RAM the firmware would find invalid.
TEST_F(BlankFlashTest, ImageWhoseChecksumCannotBeRewrittenFailsTheWrite)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x2001);
    for (u32 i = 0; i < 3; i++)
        w[kLan + i] = (u16)(0x1000 + i);
    std::vector<u16> words_of_image(w.begin(), w.begin() + 0x10000);
    for (u32 i = 0; i < 3; i++)
        words_of_image[kLan + i] = 0x0BAD;
    std::vector<u8> image(0x20000, 0xFF);
    memcpy(image.data(), words_of_image.data(), 0x20000);
    image[0x10000] = 0x40; // the second bank signed valid too
    const u16 old_checksum = words_of_image[63];
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string text = DebugOutput(0x80000, [&] {
        status = ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr);
    });
    EXPECT_EQ(status, 0xC86A200Fu);
    EXPECT_NE(text.find("ERROR: Failed to get ShadowRam pointer\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: Failed to update checksum\n"), std::string::npos) << text;
    EXPECT_EQ(w[kLan], 0x1000) << "the device's address was carried and written";
    EXPECT_EQ(w[63], old_checksum) << "the checksum was left as the image had it";
}

// A MAC address's offsets are shadow-RAM words: with the second bank valid
// the address is written there, where it is read back from, and the first
// bank keeps its bytes.
TEST_F(BlankFlashTest, AddressByIndexLandsInTheValidBank)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    std::vector<u16> bank(0x8000, 0xFFFF);
    MacLayout(bank, 0x2011, 0x2001);
    std::copy(bank.begin(), bank.end(), w.begin() + 0x8000); // byte 0x10000 on
    const std::vector<u16> first(w.begin(), w.begin() + 0x8000);
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac, 1), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), w.begin())) << "the first bank untouched";
    u8 back[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 3, back, 1), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, back));
}

TEST_F(BlankFlashTest, PortAddressAcrossTwoSectorsAndImmediateFields)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x2001);
    w[kP + 13] = 0x900; // the third words in the next sector (byte 0x1200)
    const std::vector<u16> before(w.begin(), w.begin() + 0x1000);
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::string text =
        DebugOutput(0x80000, [&] { ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac, 1), ZEL_SUCCESS); });
    EXPECT_EQ(w[kPort1 + 2], 0x1102);
    EXPECT_EQ(w[kPort1 + 3], 0x3322);
    EXPECT_EQ(w[0x900 + 2], 0x5544);
    for (u32 word = 0; word < 0x1000; word++)
        if (word != kPort1 + 2 && word != kPort1 + 3 && word != 0x902) {
            ASSERT_EQ(w[word], before[word]) << std::hex << word;
        }
    // No immediate fields on the first MAC type: the address itself is still written.
    EXPECT_NE(text.find("Entering _ZelUlvoBlankFlashWriteMacAddressByIndex (MAC Address type: 3)\n"),
              std::string::npos);
    EXPECT_EQ(_ZelUlvoBlankFlashWriteImmediateField(handle_, 0x3C, 0x1234), 0xC86A0007u);
    // The checksum comes after, through the blank form.
    w[47] = 0x0200;
    w[62] = 0x0300;
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    int status = -1;
    const std::string checksum = Python("checksum.py", {FlashFile(0x10000), "32768"}, &status);
    EXPECT_EQ(w[63], (u16)strtoul(checksum.c_str(), nullptr, 16)) << checksum;
}

// Blank-mode shadow-RAM writes go through the control register 0xB6110: one
// that never reports done, before the start or after it, times each write
// out with 0xC86A200C and a line naming the operation.
TEST_F(BlankFlashTest, ShadowRamRegisterThatNeverReportsDone)
{
    OpenBlank(0xFFFF);
    constexpr u32 kSrctlDone = 0x80000000u;
    const u16 pair[2] = {0x1111, 0x2222};
    struct Case {
        const char *name;
        bool done_before_start;
        std::function<STATUS_CODE()> call;
        const char *message;
    };
    const Case cases[] = {
        {"word, never ready", false, [&] { return ZelWriteEeprom16(handle_, 0x10, 0xBEEF); },
         "_ZelUlvoWriteShadowRam16: Failed to write the Shadow RAM word (timeout) 0x10\n"},
        {"word, never done", true, [&] { return ZelWriteEeprom16(handle_, 0x11, 0xBEEF); },
         "_ZelUlvoWriteShadowRam16: Failed to write the Shadow RAM word (timeout) 0x11\n"},
        {"buffer, never ready", false, [&] { return ZelWriteEepromBuffer16(handle_, 0x20, 2, pair); },
         "_ZelUlvoSrRegWriteShadowRamBuffer16: Failed to write the Shadow RAM word (timeout) 0x20\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model().SetShadowRamStuck(true);
        if (c.done_before_start)
            model().registers().Poke(BrenmoorModel::kSrctl, kSrctlDone);
        const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(c.call(), 0xC86A200Cu); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    model().SetShadowRamStuck(false);
    model().registers().Poke(BrenmoorModel::kSrctl, kSrctlDone);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x10, 0xBEEF), ZEL_SUCCESS);
}

// An address written while the part stays busy: the window reads that find
// its place are refused, the write fails with that step's line and the
// flash is left as it was.
TEST_F(BlankFlashTest, AnAddressWriteOnABusyPartFails)
{
    OpenBlank(0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x2001);
    const std::vector<u16> before(w.begin(), w.begin() + 0x1000);
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    const u32 access = model().registers().Peek(BrenmoorModel::kFla);
    model().registers().Poke(BrenmoorModel::kFla, access | 0x40000030u);
    const std::string text = DebugOutput(0x80000, [&] {
        EXPECT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac, 1), 0xC86A2052u);
    });
    model().registers().Poke(BrenmoorModel::kFla, access);
    EXPECT_NE(text.find("ERROR: Failed to get MAC address offset\n"), std::string::npos) << text;
    EXPECT_EQ(std::vector<u16>(w.begin(), w.begin() + 0x1000), before);
    ASSERT_EQ(ZelWriteMacAddressToEepromByIndex(handle_, 3, mac, 1), ZEL_SUCCESS);
    EXPECT_EQ(w[kPort1 + 2], 0x1102);
}

TEST_F(BlankFlashTest, SpiControllerOfTheSecondGeneration)
{
    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", kSecondGeneration);
    std::fill(words().begin(), words().end(), 0xFFFF);
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    for (u32 i = 0; i < 64; i++)
        words()[0x800 + i] = (u16)(0x0101 * i);
    // Reads: above 64 bytes only whole dwords; 64 bytes start with 16 dwords.
    std::vector<u8> buffer(80, 0xEE);
    const u64 commands = model().spi_commands;
    EXPECT_EQ(_ZelDnhReadFlash(handle_, 0x1000, buffer.data(), 66), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(model().spi_commands, commands) << "no register touched";
    ASSERT_EQ(_ZelDnhReadFlash(handle_, 0x1000, buffer.data(), 64), ZEL_SUCCESS);
    EXPECT_EQ((model().registers().Peek(BrenmoorModel::kSpiStart) >> 8) & 0xFF, 16u);
    EXPECT_EQ(buffer[63], (u8)(0x0101 * 31 >> 8));
    // A count that is not a multiple of 4 moves only its bytes.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ASSERT_EQ(_ZelDnhReadFlash(handle_, 0x1000, buffer.data(), 6), ZEL_SUCCESS);
    EXPECT_EQ(buffer[5], 0x02);
    EXPECT_EQ(buffer[6], 0xEE);
    // The open found the part by the halving search: 0x3FF000 + 4096.
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->Flash.FlashChipSize, 0x400000u);
    u32 size = 0;
    ASSERT_EQ(_ZelDnhDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x400000u);
    // A sector erase at the flash's size is refused.
    const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(_ZelDnhEraseFlashSector(handle_, 1024), 1u); });
    EXPECT_NE(text.find("ERROR: Offset out of flash size.\n"), std::string::npos);

    // A whole image, erased first (sector by sector).
    std::vector<u8> image(0x20000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (i / 256) % 2 ? 0xFF : (u8)(i * 11 + 1);
    ASSERT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Cmp(FlashFile((u32)image.size()), ImageFile(image)), 0) << "cmp finds the flash equal to the image";
    // Without the erase or the addresses: a dword failing three times is
    // written at the fourth.
    model().spi_failures = 3;
    EXPECT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(model().spi_failures, 0u);
    // Four failures end the write with the dword's offset.
    model().spi_failures = 4;
    const std::string failed = DebugOutput(0x80000, [&] {
        EXPECT_EQ(ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x3, nullptr), 0xC86A2052u);
    });
    EXPECT_NE(failed.find("ERROR: Flash write failed on offset 0x0 (Status: 0xC86A2052).\n"), std::string::npos)
        << failed;
}

// A port address on a blank part of the second generation also goes into
// the immediate-field area: its three words under the IDs base, base + 1 and
// base + 2, each value in the word after its ID. The sectors go back through
// the part's own sector writer, so the rest of the sector (here the bank's
// first word and its pointers) survives the rewrite.
TEST_F(BlankFlashTest, PortAddressFillsTheImmediateFieldsAndKeepsTheSector)
{
    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", kSecondGeneration);
    std::fill(words().begin(), words().end(), 0xFFFF);
    std::vector<u16> &w = words();
    MacLayout(w, 0x2011, 0x4001);
    constexpr u32 kArea = 0x700;
    w[78] = kArea;
    w[kArea] = 6;
    for (u32 k = 0; k < 3; k++) {
        w[kArea + 1 + 2 * k] = (u16)(0x3C + k);
        w[kArea + 2 + 2 * k] = 0;
    }
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    const std::vector<u16> before(w.begin(), w.begin() + 0x800);
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(_ZelUlvoBlankFlashWriteMacAddressByIndex(handle_, 3, mac, 0), ZEL_SUCCESS);
    EXPECT_EQ(w[kArea + 2], 0x1102);
    EXPECT_EQ(w[kArea + 4], 0x3322);
    EXPECT_EQ(w[kArea + 6], 0x5544);
    // The address itself: four bytes in the port table, the last two apart.
    EXPECT_EQ(w[kPort1], 0x1102);
    EXPECT_EQ(w[kPort1 + 1], 0x3322);
    EXPECT_EQ(w[kPort2], 0x5544);
    const std::set<u32> written = {kArea + 2, kArea + 4, kArea + 6, kPort1, kPort1 + 1, kPort2};
    for (u32 word = 0; word < 0x800; word++)
        if (!written.count(word)) {
            ASSERT_EQ(w[word], before[word]) << std::hex << word;
        }
}

// The SPI controller reporting an error, or staying busy: each read, write
// and erase says so and fails with its status; the flash is left as it was.
TEST_F(BlankFlashTest, SpiControllerErrorsAndABusyController)
{
    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", kSecondGeneration);
    std::fill(words().begin(), words().end(), 0x1234);
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    std::vector<u8> data(4096, 0x77), image(0x20000, 0x55);
    struct Case {
        const char *name;
        bool busy; // the controller busy, else one operation failing
        std::function<STATUS_CODE()> call;
        STATUS_CODE status;
        const char *message;
    };
    const Case cases[] = {
        {"read error", false, [&] { return _ZelDnhReadFlash(handle_, 0x1000, data.data(), 16); }, 0xC86A2052u,
         "ERROR: Read flash dword failed (Offset: 0x1000).\n"},
        {"erase error", false, [&] { return _ZelDnhEraseFlashSector(handle_, 3); }, 0xC86A2025u,
         "ERROR: Erase flash sector failed, try one more time (Offset: 0x3000).\n"},
        {"sector write, erase error", false, [&] { return _ZelDnhWriteFlashSector(handle_, 3, data.data(), 4096); },
         0xC86A2025u, "ERROR: failed to erase sector: 0x3000\n"},
        {"image, erase error", false,
         [&] { return ZelWriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0x2, nullptr); }, 0xC86A2025u,
         "ERROR: Flash erase failed\n"},
        {"read, busy", true, [&] { return _ZelDnhReadFlash(handle_, 0x1000, data.data(), 16); }, 0xC86A2014u,
         "ERROR: Flash is busy. Read did not succeed.\n"},
        {"write, busy", true, [&] { return _ZelDnhWriteFlash(handle_, 0x3000, data.data(), 16); }, 0xC86A2014u,
         "ERROR: Write flash not started - flash is busy.\n"},
        {"erase, busy", true, [&] { return _ZelDnhEraseFlashSector(handle_, 3); }, 0xC86A2025u,
         "ERROR: Flash is busy. Erase did not succeed.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.busy)
            model().registers().Poke(BrenmoorModel::kSpiStart, 0x80000000u);
        else
            model().spi_failures = 1;
        const std::string text = DebugOutput(0x80000, [&] { EXPECT_EQ(c.call(), c.status); });
        model().registers().Poke(BrenmoorModel::kSpiStart, 0);
        model().spi_failures = 0;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(words()[0x3000 / 2], 0x1234) << "the sector not erased or written";
    }
}

// The SPI controller's status and read data are read after each command:
// a read that failed was taken as a status without error bits and as data,
// and the operation answered success (a read with zeros for the bytes). The
// operation fails with its status, the caller's buffer as it was.
TEST_F(BlankFlashTest, SpiControllerRegistersThatCannotBeReadFailTheOperation)
{
    enum Operation { kRead, kWrite, kErase };
    const struct {
        const char *name;
        Operation operation;
        u32 reg;
        STATUS_CODE status;
    } cases[] = {
        {"read, status", kRead, BrenmoorModel::kSpiStatus, 0xC86A2052u},
        {"read, data", kRead, BrenmoorModel::kSpiReadData, 0xC86A2052u},
        {"write, status", kWrite, BrenmoorModel::kSpiStatus, 0xC86A2052u},
        {"erase, status", kErase, BrenmoorModel::kSpiStatus, 0xC86A2025u},
    };
    Build("flash-size 4M\nflash-bar 0x188\nnvm-blank yes", kSecondGeneration);
    ASSERT_EQ(Reopen(kBlankOpen), ZEL_SUCCESS);
    std::vector<u8> data(16, 0x77);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model().injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read);
        const STATUS_CODE status = c.operation == kRead    ? _ZelDnhReadFlash(handle_, 0x1000, data.data(), 16)
                                   : c.operation == kWrite ? _ZelDnhWriteFlash(handle_, 0x1000, data.data(), 16)
                                                           : _ZelDnhEraseFlashSector(handle_, 3);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(model().injected_faults().RegisterFaultsLeft(0, c.reg), 0u) << "the read was not reached";
        EXPECT_EQ(data, std::vector<u8>(16, 0x77)) << "the buffer as it was";
    }
}

} // namespace
} // namespace zkt::test
