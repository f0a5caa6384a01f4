// Flash access after the detection, on the simulated host: write enable and
// disable in the EEPROM/flash control register, reads and writes through the
// memory window and through the I/O-port window up to the flash's last byte,
// the whole-flash erase the MAC runs, and the image checksum.
#include <cstdio>

#include "flashmap_test_support.h"
#include "sim/core/operation_faults.h"
#include "tests/support/test_paths.h"
#include "zel_debug.h"

namespace zkt::test {
namespace {

u32 Eecd(zkt::sim::RegisterFile &registers)
{
    return registers.Peek(KZQ6X_EECD);
}

// The control register as the adapter reads it.
u32 ReadEecd(ADAPTER_HANDLE h)
{
    u32 value = 0;
    ZelReadMacRegister32(h, KZQ6X_EECD, &value);
    return value;
}

TEST_F(FlashMapTest, WriteEnableGatesWindowWrites)
{
    // The window after the registers of the newer parts as well.
    ASSERT_EQ(Open(Port::Zv20), ZEL_SUCCESS);
    ASSERT_EQ(ZelFlashWriteEnable(handle(Port::Zv20)), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash16(handle(Port::Zv20), 0x7FFFE, 0x1234), ZEL_SUCCESS); // the window's last word
    EXPECT_EQ(flash(Port::Zv20).store().Byte(0x7FFFE), 0x34);
    EXPECT_EQ(flash(Port::Zv20).store().Byte(0x7FFFF), 0x12);

    ASSERT_EQ(Open(Port::Zv15), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv15);
    EXPECT_EQ(ZelFlashWriteDisable(h), ZEL_SUCCESS);
    EXPECT_EQ(Eecd(regs(Port::Zv15)) & KZQ6X_EECD_FLASH_WRITE_MASK, KZQ6X_EECD_FLASH_WRITE_DISABLE);
    EXPECT_EQ(ZelWriteFlash8(h, 0x40, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zv15).store().Byte(0x40), 0xFF); // dropped

    EXPECT_EQ(ZelFlashWriteEnable(h), ZEL_SUCCESS);
    EXPECT_EQ(Eecd(regs(Port::Zv15)) & KZQ6X_EECD_FLASH_WRITE_MASK, KZQ6X_EECD_FLASH_WRITE_ENABLE);
    EXPECT_EQ(ZelWriteFlash8(h, 0x40, 0x5A), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zv15).store().Byte(0x40), 0x5A);
    u8 value = 0;
    EXPECT_EQ(ZelReadFlash8(h, 0x40, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(ZelFlashWriteDisable(h), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash8(h, 0x41, 0x00), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zv15).store().Byte(0x41), 0xFF);
}

// A read may end exactly at the flash's last byte; one byte further is refused.
TEST_F(FlashMapTest, ReadsUpToTheLastByteOfTheFlash)
{
    for (INIT_FLAGS extra : {0u, KZQ6X_FLAG_FLASH_PORT_IO}) {
        SCOPED_TRACE(extra ? "I/O window" : "memory window");
        FillPattern(Port::Zv20);
        ASSERT_EQ(Open(Port::Zv20, kFlashFlags | extra), ZEL_SUCCESS);
        ADAPTER_HANDLE h = handle(Port::Zv20);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashSize(h, &size), ZEL_SUCCESS);
        ASSERT_EQ(size, 0x80000u);
        u8 byte = 0;
        u16 word = 0;
        u32 dword = 0;
        EXPECT_EQ(ZelReadFlash8(h, size - 1, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, Pattern(size - 1));
        EXPECT_EQ(ZelReadFlash16(h, size - 2, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, (u16)(Pattern(size - 2) | Pattern(size - 1) << 8));
        EXPECT_EQ(ZelReadFlash32(h, size - 4, &dword), ZEL_SUCCESS);
        EXPECT_EQ(dword, (u32)Pattern(size - 4) | (u32)Pattern(size - 3) << 8 | (u32)Pattern(size - 2) << 16 |
                             (u32)Pattern(size - 1) << 24);
        EXPECT_NE(ZelReadFlash8(h, size, &byte), ZEL_SUCCESS);
        EXPECT_NE(ZelReadFlash16(h, size - 1, &word), ZEL_SUCCESS);
        EXPECT_NE(ZelReadFlash32(h, size - 2, &dword), ZEL_SUCCESS);
        EXPECT_NE(ZelReadFlash32(h, 0xFFFFFFFEu, &dword), ZEL_SUCCESS);
        Release(Port::Zv20);
    }
}

TEST_F(FlashMapTest, IoWindowReadsAndWritesEveryWidthAndLane)
{
    FillPattern(Port::Zv15);
    ASSERT_EQ(Open(Port::Zv15, kFlashFlags | KZQ6X_FLAG_FLASH_PORT_IO), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv15);
    const char *filled = zel::module0::PrivateOf(&adapter(Port::Zv15))->FilledNames[ZEL_SLOT_ReadFlash16];
    EXPECT_STREQ(filled, "_ZelKzq6xReadFlashIo16");
    for (u32 offset = 0x200; offset < 0x208; offset++) {
        SCOPED_TRACE(offset);
        u8 byte = 0;
        EXPECT_EQ(ZelReadFlash8(h, offset, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, Pattern(offset));
        if (offset % 2 == 0) {
            u16 word = 0;
            EXPECT_EQ(ZelReadFlash16(h, offset, &word), ZEL_SUCCESS);
            EXPECT_EQ(word, (u16)(Pattern(offset) | Pattern(offset + 1) << 8));
        }
    }
    u32 dword = 0;
    EXPECT_EQ(ZelReadFlash32(h, 0x204, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, (u32)Pattern(0x204) | (u32)Pattern(0x205) << 8 | (u32)Pattern(0x206) << 16 |
                         (u32)Pattern(0x207) << 24);
    u8 *null_byte = nullptr;
    EXPECT_EQ(ZelReadFlash8(h, 0, null_byte), ZEL_INVALID_PARAMETER);

    flash(Port::Zv15).store().Erase(0x300, 4);
    ASSERT_EQ(ZelFlashWriteEnable(h), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash8(h, 0x302, 0x3C), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zv15).store().Byte(0x302), 0x3C);
    EXPECT_EQ(flash(Port::Zv15).store().Byte(0x300), 0xFF);
}

// A port access of the I/O window the driver failed is the access's failure:
// an address not written leaves the window on another byte, a data read
// gives no flash data and data not written never reached the flash.
TEST_F(FlashMapTest, IoWindowAnswersAPortAccessTheDriverFailed)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    FillPattern(Port::Zv15);
    ASSERT_EQ(Open(Port::Zv15, kFlashFlags | KZQ6X_FLAG_FLASH_PORT_IO), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv15);
    ASSERT_EQ(ZelFlashWriteEnable(h), ZEL_SUCCESS);
    flash(Port::Zv15).store().Erase(0x300, 4);
    const struct {
        const char *what;
        OperationKind kind;
        u32 nth;
        bool write;
    } cases[] = {
        {"read's address", OperationKind::RegisterWrite, 1, false},
        {"read's data", OperationKind::RegisterRead, 1, false},
        {"write's address", OperationKind::RegisterWrite, 1, true},
        {"write's data", OperationKind::RegisterWrite, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        u16 word = 0x5A5A;
        OperationFaults::FailNth(c.nth, c.kind);
        const STATUS_CODE status = c.write ? ZelWriteFlash16(h, 0x302, 0x3C3C) : ZelReadFlash16(h, 0x204, &word);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
        EXPECT_EQ(flash(Port::Zv15).store().Byte(0x302), 0xFF);
    }
}

TEST_F(FlashMapTest, MacEraseWritesTheEraseBitAloneAndWaitsForBusy)
{
    FillPattern(Port::Zv20);
    ASSERT_EQ(Open(Port::Zv20), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv20);
    regs(Port::Zv20).Poke(KZQ6X_FLA, 0x00000012); // request and chip select held
    ASSERT_EQ(ZelFlashWriteEnable(h), ZEL_SUCCESS);
    const u32 control = ReadEecd(h);
    EXPECT_EQ(ZelEraseFlashImage(h), ZEL_SUCCESS);
    // Exactly the erase bit, not the register's other bits with it.
    ASSERT_EQ(flash(Port::Zv20).erase_writes().size(), 1u);
    EXPECT_EQ(flash(Port::Zv20).erase_writes()[0], KZQ6X_FLA_ERASE);
    EXPECT_EQ(ReadEecd(h), control);
    for (u32 offset : {0u, 0x1234u, 0x7FFFFu})
        EXPECT_EQ(flash(Port::Zv20).store().Byte(offset), 0xFF) << offset;
}

TEST_F(FlashMapTest, MacEraseThatStaysBusyFailsAndRestoresTheControlRegister)
{
    FillPattern(Port::Jq80);
    ASSERT_EQ(Open(Port::Jq80), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Jq80);
    flash(Port::Jq80).SetEraseStuck(true);
    ASSERT_EQ(ZelFlashWriteEnable(h), ZEL_SUCCESS);
    const u32 control = ReadEecd(h);
    const u64 start = Now();
    EXPECT_EQ(ZelEraseFlashImage(h), KZQ6X_FLASH_WRITE_FAILED);
    EXPECT_EQ(ReadEecd(h), control);
    EXPECT_GE(Now() - start, 100 * kSecond); // 100,000 polls 1 ms apart
    EXPECT_LT(Now() - start, 200 * kSecond);
    EXPECT_EQ(flash(Port::Jq80).store().Byte(0x10), Pattern(0x10));
}

TEST_F(FlashMapTest, ImageChecksumWord)
{
    ASSERT_EQ(Open(Port::Jq40), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Jq40);
    std::vector<u8> image(128, 0);
    EXPECT_EQ(ZelUpdateChecksumInImage(h, image.data()), ZEL_SUCCESS);
    EXPECT_EQ(image[126], 0xBA);
    EXPECT_EQ(image[127], 0xBA);
    // Any image: the 64 words add up to 0xBABA, the rest is untouched.
    std::vector<u8> other(256);
    for (u32 i = 0; i < other.size(); i++)
        other[i] = (u8)(i * 37 + 5);
    const std::vector<u8> before = other;
    EXPECT_EQ(ZelUpdateChecksumInImage(h, other.data()), ZEL_SUCCESS);
    u16 sum = 0;
    for (u32 i = 0; i < 64; i++)
        sum = (u16)(sum + (other[2 * i] | other[2 * i + 1] << 8));
    EXPECT_EQ(sum, 0xBABA);
    EXPECT_TRUE(std::equal(other.begin(), other.begin() + 126, before.begin()));
    EXPECT_TRUE(std::equal(other.begin() + 128, other.end(), before.begin() + 128));
    EXPECT_EQ(ZelUpdateChecksumInImage(h, nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The ZV14 keeps its NVM in the first 8 KiB of the flash: image writes and
// erases leave them as they are, and verification starts after them.
TEST_F(FlashMapTest, Zv14ImageWritesAndErasesKeepTheNvm)
{
    FillPattern(Port::Zv14);
    ASSERT_EQ(Open(Port::Zv14), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv14);
    ASSERT_EQ(block(Port::Zv14).FlashChipSize, 0x4000u);
    const char *names[] = {zel::module0::PrivateOf(&adapter(Port::Zv14))->FilledNames[ZEL_SLOT_WriteFlashImage],
                           zel::module0::PrivateOf(&adapter(Port::Zv14))->FilledNames[ZEL_SLOT_EraseFlashImage]};
    EXPECT_STREQ(names[0], "_ZelKzq6xSolgraveWriteFlashImage");
    EXPECT_STREQ(names[1], "_ZelKzq6xSolgraveEraseFlashImage");

    std::vector<u8> image(0x4000 - 8192 + 1, 0x3C);
    EXPECT_EQ(ZelWriteFlashImage(h, image.data(), (u32)image.size(), nullptr), KZQ6X_FLASH_IMAGE_BAD);
    EXPECT_EQ(flash(Port::Zv14).store().Byte(8192), Pattern(8192)); // refused before anything was written
    EXPECT_EQ(ZelWriteFlashImage(h, nullptr, 16, nullptr), ZEL_INVALID_PARAMETER);

    image.resize(0x4000 - 8192); // exactly what follows the NVM
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u8)(i * 3 + 1);
    ASSERT_EQ(ZelWriteFlashImage(h, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    const zkt::sim::FlashStore &store = flash(Port::Zv14).store();
    for (u32 i = 0; i < 8192; i++)
        ASSERT_EQ(store.Byte(i), Pattern(i)) << i;
    for (u32 i = 0; i < image.size(); i++)
        ASSERT_EQ(store.Byte(8192 + i), image[i]) << i;

    u32 start = 0;
    EXPECT_EQ(_ZelKzq6xGetFlashVerifyStartOffset(h, image.data(), (u32)image.size(), &start), ZEL_SUCCESS);
    EXPECT_EQ(start, 8192u);

    EXPECT_EQ(ZelEraseFlashImage(h), ZEL_SUCCESS);
    EXPECT_EQ(store.Byte(0x100), Pattern(0x100));
    EXPECT_EQ(store.Byte(8192), 0xFF);
    EXPECT_EQ(store.Byte(0x3FFF), 0xFF);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The NVM's 8 KiB go back into the flash from what was read of them: a byte
// that cannot be read ends the image write with the read's failure before
// the flash is touched, as a guessed byte would be written over the NVM.
TEST_F(FlashMapTest, Zv14ImageWriteStopsAtAnNvmByteItCannotRead)
{
    FillPattern(Port::Zv14);
    ASSERT_EQ(Open(Port::Zv14), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zv14);
    std::vector<u8> image(0x100, 0x3C);
    auto &faults = model(Port::Zv14).injected_faults();
    faults.FailRegisters(1, 0x1234, 0x1234, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(ZelWriteFlashImage(h, image.data(), (u32)image.size(), nullptr), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(faults.RegisterFaultsLeft(1, 0x1234), 0u) << "the fault was not reached";
    const zkt::sim::FlashStore &store = flash(Port::Zv14).store();
    for (u32 offset : {0x1234u, 8192u, 8192u + 0xFFu})
        EXPECT_EQ(store.Byte(offset), Pattern(offset)) << offset;
    // Once the byte reads, the write goes through.
    ASSERT_EQ(ZelWriteFlashImage(h, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(store.Byte(0x1234), Pattern(0x1234));
    EXPECT_EQ(store.Byte(8192), 0x3C);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The older parts' parallel flash: bytes programmed and the chip erased by
// command cycles through the window.
TEST_F(FlashMapTest, ParallelFlashProgramsAndErasesThroughTheWindow)
{
    ASSERT_EQ(Open(Port::Zq66), ZEL_SUCCESS);
    ADAPTER_HANDLE h = handle(Port::Zq66);
    const u8 image[] = {0x10, 0x32, 0x54, 0x76, 0x98};
    ASSERT_EQ(ZelWriteFlashImage(h, const_cast<u8 *>(image), sizeof(image), nullptr), ZEL_SUCCESS);
    for (u32 i = 0; i < sizeof(image); i++)
        EXPECT_EQ(flash(Port::Zq66).store().Byte(i), image[i]) << i;
    u32 dword = 0;
    EXPECT_EQ(ZelReadFlash32(h, 0, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, 0x76543210u);
    EXPECT_EQ(ZelEraseFlashImage(h), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zq66).store().Byte(0), 0xFF);
    EXPECT_EQ(flash(Port::Zq66).store().Byte(4), 0xFF);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The checksum update of the ZV14 whose EEPROM lives in its flash first puts
// the flash words right for the chip fitted: the sector-erase command in word
// 0x11, the sector-size and "loaded from NVM" bits of word 0x12 and the
// hardware NVM ID bit of word 0x15; each fix is written and told, and the
// checksum is computed over the fixed words.
TEST_F(FlashMapTest, Zv14ChecksumUpdateFixesTheFlashWords)
{
    ASSERT_EQ(Open(Port::Zv14), ZEL_SUCCESS);
    const ADAPTER_HANDLE h = handle(Port::Zv14);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(h, &size), ZEL_SUCCESS);
    ASSERT_EQ(adapter(Port::Zv14).EepromInfo.eeprom_type, 2u) << "flash-emulated";
    const FLASH_CHIP_INFORMATION &chip = block(Port::Zv14).ChipInformation;
    ASSERT_TRUE(chip.SectorSize == 4096 || chip.SectorSize == 256) << chip.SectorSize;
    ASSERT_NE(chip.SectorEraseCommand, 0xAB);
    const u16 size_bits = chip.SectorSize == 4096 ? 0x0004 : 0x0000;
    ASSERT_EQ(ZelWriteEeprom16(h, 0x11, 0xAB34), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(h, 0x12, (u16)(0x4000 | (size_bits ^ 0x000C))), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(h, 0x15, 0x0080), ZEL_SUCCESS);

    // A path of this process's own: another build tree may run the same test at the same time.
    const std::string path = zkt::test::UniqueTempPath("zv14_checksum_debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_EEPROM);
    ASSERT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
    EXPECT_EQ(ZelUpdateEepromChecksum(h), ZEL_SUCCESS);
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);
    const std::string log = ReadFile(path);
    std::remove(path.c_str());

    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(h, 0x11, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(chip.SectorEraseCommand << 8 | 0x34));
    ASSERT_EQ(ZelReadEeprom16(h, 0x12, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(0x4080 | size_bits));
    ASSERT_EQ(ZelReadEeprom16(h, 0x15, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x0000);
    EXPECT_EQ(ZelValidateEepromChecksum(h), ZEL_SUCCESS);
    size_t at = 0;
    for (const char *line : {"Checking and updating ZV14 flash OpCodes\n",
                             "  Fixing word 11h, was incorrect sector erase opcode.\n",
                             "  Fixing word 12h, was incorrect sector erase size.\n",
                             "  Fixing word 12h, setting FLOP loaded from NVM.\n",
                             "  Fixing word 15h, disabling HW NVM ID.\n"}) {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << log;
    }
}

} // namespace
} // namespace zkt::test
