// Reading a 40-gigabit flash: the flash step of the open (ID register and
// chip table, the BAR window, a flash not exposed), bytes and modules
// through the firmware in page pieces, the firmware version kept in the EMP
// module, a busy device waited out, and through the OS network driver the
// size probe and the whole flash, whose sha256sum matches the image file's.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

constexpr INIT_FLAGS kFlashOpen = 0x40000000;

class FlashReadTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    u8 Byte(u32 offset) { return (u8)(words()[offset / 2] >> (8 * (offset % 2))); }
    // A 4 MiB image file: a valid structured bank, module 20 at byte 0x20000.
    std::string WriteImage() { return WriteRandomImage(70); }
    std::string Sha256(const std::string &path)
    {
        PythonProcess process;
        std::string output;
        if (process.StartProgram("sha256sum", {path}, true))
            for (char c; read(process.out, &c, 1) == 1;)
                output += c;
        process.Wait();
        return output.substr(0, 64);
    }
};

TEST_F(FlashReadTest, OpenFindsTheChipAndLeavesAnUnexposedFlashUnmapped)
{
    Build("flash-size 4M", kFirstGeneration);
    const std::string text = DebugOutput(0x80200, [&] { ASSERT_EQ(Reopen(kFlashOpen), ZEL_SUCCESS); });
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_NE(text.find("we are in Protected Flash mode"), std::string::npos) << text;
    EXPECT_NE(text.find("Flash ID: 0xFEFE (0x20BA) Size: 0x00400000; read using FLASHID register.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Flash was not mapped, as it is not exposed on BAR0/1.\n"), std::string::npos) << text;
    EXPECT_EQ(adapter->Flash.FlashChipSize, 0x400000u);
    EXPECT_EQ(adapter->Flash.FlashSize, 0x10000u) << "the BAR window's size";
    EXPECT_EQ(adapter->Flash.BitBangControlRegister, 0xB6108u);
    EXPECT_EQ(adapter->Flash.BitBangDataOutShift, 3u);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), 0xC86A200Du) << "not mapped";
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle_, &id), 0xC86A2031u);
}

TEST_F(FlashReadTest, FirmwareReadsBytesAndModulesInPagePieces)
{
    Build("flash-size 4M\nnvm-image " + WriteImage(), kSecondGeneration);
    ASSERT_EQ(Reopen(kFlashOpen), ZEL_SUCCESS);
    u32 dword = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, 0x123454, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, (u32)words()[0x123454 / 2] | (u32)words()[0x123456 / 2] << 16);
    u8 byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle_, 0x3FFFFF, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, Byte(0x3FFFFF));
    EXPECT_EQ(ZelReadFlash8(handle_, 0x400000, &byte), 0xC86A2052u) << "past the part";

    // A module read at 0x0F00 of 0x2000 bytes: 0x100, 0x1000 and 0xF00, the last flagged.
    std::vector<u8> buffer(0x2000);
    tools().ClearLog();
    ASSERT_EQ(ZelReadFlashModule(handle_, 20, 0x0F00, buffer.data(), 0x2000), ZEL_SUCCESS);
    std::vector<std::pair<u16, u8>> pieces;
    for (const auto &entry : tools().log())
        if (zkt::sim::DescGet16(entry.written, 2) == 0x0701 && entry.written[17] == 11)
            pieces.emplace_back(zkt::sim::DescGet16(entry.written, 18), entry.written[16]);
    EXPECT_EQ(pieces, (std::vector<std::pair<u16, u8>>{{0x100, 0}, {0x1000, 0}, {0xF00, 1}}));
    for (u32 i = 0; i < 0x2000; i += 0x3FF)
        EXPECT_EQ(buffer[i], Byte(0x20000 + 0x0F00 + i)) << i;
    // An offset equal to the module's size reads nothing; one byte more than
    // the module holds is refused.
    std::vector<u8> untouched(16, 0xA5);
    EXPECT_EQ(ZelReadFlashModule(handle_, 20, 0x138000, untouched.data(), 16), ZEL_SUCCESS);
    EXPECT_EQ(untouched[0], 0xA5);
    EXPECT_EQ(_ZelUlvoReadFlashModule(handle_, 20, 0x137FF0, untouched.data(), 17), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelUlvoReadFlashModule(handle_, 9, 0, untouched.data(), 16), ZEL_INVALID_PARAMETER) << "unsupported";

    // The firmware version of a structured device comes from the EMP module.
    words()[(0x20000 + 968) / 2] = 0x0006;
    words()[(0x20000 + 970) / 2] = 0x0002;
    u32 version = 0;
    ASSERT_EQ(_ZelUlvoGetFirmwareVersionFromDevice(handle_, &version), ZEL_SUCCESS);
    EXPECT_EQ(version, 0x00060002u);
}

TEST_F(FlashReadTest, AModuleReadWaitsOutABusyDevice)
{
    // The firmware answering busy: each piece is asked again 50 ms later,
    // the wait said once the piece is read; busy past 8000 ms fails the read.
    Build("flash-size 4M\nnvm-image " + WriteImage(), kSecondGeneration);
    ASSERT_EQ(Reopen(kFlashOpen), ZEL_SUCCESS);
    struct Case {
        u32 busy_answers;
        STATUS_CODE status;
        const char *message;
    };
    const Case cases[] = {
        {3, ZEL_SUCCESS, "Device was busy for 150 ms.\n"},
        {zkt::sim::Faults::kEvery, 0xC86A2052u, "Device was busy for 8000 ms.\n"},
    };
    std::vector<u8> buffer(0x100);
    // The reads of the module's size and pointer come first.
    tools().ClearLog();
    ASSERT_EQ(ZelReadFlashModule(handle_, 20, 0, buffer.data(), 0x100), ZEL_SUCCESS);
    u32 before = 0;
    for (const auto &entry : tools().log()) {
        if (zkt::sim::DescGet16(entry.written, 2) != 0x0701)
            continue;
        if (entry.written[17] == 11)
            break;
        before++;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        firmware().faults->AnswerCommand("admin", 0x0701, ULVO_AQ_RC_EBUSY, c.busy_answers, before);
        const std::string text =
            DebugOutput(0x80000, [&] { EXPECT_EQ(ZelReadFlashModule(handle_, 20, 0, buffer.data(), 0x100), c.status); });
        firmware().faults->SetCommandAnswer("admin", 0x0701, 0, 0);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    ASSERT_EQ(ZelReadFlashModule(handle_, 20, 0, buffer.data(), 0x100), ZEL_SUCCESS);
    EXPECT_EQ(buffer[0x10], Byte(0x20010));
}

TEST_F(FlashReadTest, WholeFlashThroughTheOsDriver)
{
    const std::string image = WriteImage();
    Build("flash-size 4M\nnvm-image " + image, kSecondGeneration);
    ASSERT_EQ(Reopen(kFlashOpen | 0x2000), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x400000u) << "the halving search at open found the part";
    std::vector<u8> flash(0x400000);
    u32 length = 0x3FFFFF;
    EXPECT_EQ(ZelReadFlashImage(handle_, flash.data(), &length, nullptr), 0xC86A0002u);
    EXPECT_EQ(length, 0x400000u);
    ASSERT_EQ(ZelReadFlashImage(handle_, flash.data(), &length, nullptr), ZEL_SUCCESS);
    const std::string read_back = scratch_.file("read.bin");
    std::ofstream(read_back, std::ios::binary).write(reinterpret_cast<const char *>(flash.data()), 0x400000);
    EXPECT_EQ(Sha256(read_back), Sha256(image));
    EXPECT_EQ(Sha256(read_back).size(), 64u);
    // A word across two pages is read as two bytes; a read past the part is refused.
    u16 word = 0;
    ASSERT_EQ(ZelReadFlash16(handle_, 0xFFF, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(flash[0xFFF] | flash[0x1000] << 8));
    u32 dword = 0;
    EXPECT_EQ(ZelReadFlash32(handle_, 0x3FFFFE, &dword), 0xC86A200Fu);
    // Module 20 through the driver, by its pointer word.
    std::vector<u8> module(0x100);
    ASSERT_EQ(ZelReadFlashModule(handle_, 20, 0x10, module.data(), 0x100), ZEL_SUCCESS);
    EXPECT_EQ(module[0], flash[0x20010]);
    EXPECT_EQ(module[0xFF], flash[0x2010F]);
}

TEST_F(FlashReadTest, FlatDeviceReadsItsModulesThroughTheirFlatPointers)
{
    // A flat image: module 7 through word 68 with its size in word 69, the
    // NVM bank (14) through word 66; modules of a structured image are not offered.
    Build("flash-size 4M\nnvm-image " + WriteImage(), kSecondGeneration);
    words()[0] = 0x1040;
    words()[66] = 0x8100;
    words()[67] = 0x0010;
    words()[68] = 0x8200;
    words()[69] = 0x0002;
    ASSERT_EQ(Reopen(kFlashOpen | 0x20000000), ZEL_SUCCESS);
    struct Case {
        u32 module, offset, base;
    };
    for (const Case &c : {Case{7, 0x1F00, 0x200000}, Case{14, 0xFF00, 0x100000}}) {
        std::vector<u8> buffer(0x100);
        ASSERT_EQ(ZelReadFlashModule(handle_, c.module, c.offset, buffer.data(), 0x100), ZEL_SUCCESS) << c.module;
        for (u32 i = 0; i < 0x100; i += 0x33)
            EXPECT_EQ(buffer[i], Byte(c.base + c.offset + i)) << c.module << " " << i;
    }
    std::vector<u8> buffer(0x10);
    EXPECT_EQ(ZelReadFlashModule(handle_, 20, 0, buffer.data(), 0x10), 0xC86A201Fu) << "not on a flat device";
    EXPECT_EQ(ZelReadFlashModule(handle_, 7, 0x1FF8, buffer.data(), 0x10), ZEL_INVALID_PARAMETER) << "past its 8 KiB";
}

} // namespace
} // namespace zkt::test
