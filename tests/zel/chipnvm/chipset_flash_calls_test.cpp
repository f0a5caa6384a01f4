// The chipset LAN's flash through the access layer's flash calls, on an
// adapter the module opened itself with flash identification, for each
// generation: the size the controller reports, reads of 8, 16 and 32 bits
// against the region's bytes, writes that program only what they name, the
// erases, a whole-image write refused before it erases, and the failure
// statuses of a cycle that ends with an error.
#include "chipnvm_test_support.h"
#include "zel/adapters/module0/kzq6x_flash.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_eeprom_calls.h"
#include "sim/core/operation_faults.h"

#include <vector>

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kFlashOpen = ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX;

class ChipsetFlashCalls : public ChipsetNvmTest, public ::testing::WithParamInterface<u16> {
protected:
    void SetUp() override { ASSERT_EQ(OpenWithModule(GetParam(), kFlashOpen), ZEL_SUCCESS); }
    // Bank 1 is erased while bank 0 holds the valid image.
    u32 Bank1() { return flash().bank_words() * 2; }
};

TEST_P(ChipsetFlashCalls, SizeAndIdentityFromTheController)
{
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, flash().region_bytes());
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->Flash.FlashId, KZQ6X_FLASH_ID_CHIPSET);
}

TEST_P(ChipsetFlashCalls, ReadsMatchTheRegion)
{
    const u32 size = flash().region_bytes();
    for (u32 offset : {0u, 1u, 2u, 3u, 0x26u, 0x27u, Bank1() - 4, size - 4}) {
        u8 byte = 0;
        ASSERT_EQ(ZelReadFlash8(handle_, offset, &byte), ZEL_SUCCESS) << offset;
        EXPECT_EQ(byte, flash().Byte(offset)) << offset;
    }
    for (u32 offset : {0u, 2u, 0x26u, size - 2}) {
        u16 word = 0;
        ASSERT_EQ(ZelReadFlash16(handle_, offset, &word), ZEL_SUCCESS) << offset;
        EXPECT_EQ(word, flash().Byte(offset) | flash().Byte(offset + 1) << 8) << offset;
    }
    for (u32 offset : {0u, 0x24u, size - 4}) {
        u32 dword = 0;
        ASSERT_EQ(ZelReadFlash32(handle_, offset, &dword), ZEL_SUCCESS) << offset;
        u32 expected = 0;
        for (u32 i = 0; i < 4; i++)
            expected |= (u32)flash().Byte(offset + i) << (8 * i);
        EXPECT_EQ(dword, expected) << offset;
    }
}

TEST_P(ChipsetFlashCalls, WritesProgramOnlyTheirBytes)
{
    const u32 at = Bank1() + 0x40;
    ASSERT_EQ(ZelWriteFlash8(handle_, at + 1, 0x5A), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteFlash16(handle_, at + 6, 0x1234), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteFlash32(handle_, at + 8, 0xCAFEF00D), ZEL_SUCCESS);
    const u8 expected[12] = {0xFF, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x0D, 0xF0, 0xFE, 0xCA};
    for (u32 i = 0; i < sizeof(expected); i++)
        EXPECT_EQ(flash().Byte(at + i), expected[i]) << i;
    u8 byte = 0;
    ASSERT_EQ(ZelReadFlash8(handle_, at + 1, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x5A);
    u32 dword = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, at + 8, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, 0xCAFEF00Du);
}

// The region erase is the module's own: the public call first looks the
// flash ID up, and the controller's pseudo ID is no chip of the table.
TEST_P(ChipsetFlashCalls, ErasesTakeTheWholeNvmAndRefuseRegionsPastTheEnd)
{
    const u32 size = flash().region_bytes();
    EXPECT_EQ(ZelEraseFlashRegion(handle_, 0, 0x1000), ZEL_FLASH_ID_UNKNOWN);
    EXPECT_EQ(_ZelYkh8EraseFlashRegion(handle_, size - 0x1000, 0x1001), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(flash().ValidBank(), 0) << "nothing erased";
    ASSERT_EQ(_ZelYkh8EraseFlashRegion(handle_, size - 0x1000, 0x1000), ZEL_SUCCESS);
    EXPECT_EQ(flash().ValidBank(), -1);
    for (u8 byte : flash().content())
        ASSERT_EQ(byte, 0xFF);

    ASSERT_EQ(ZelWriteFlash16(handle_, 0x100, 0x0102), ZEL_SUCCESS);
    EXPECT_EQ(flash().Byte(0x100), 0x02);
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(flash().Byte(0x100), 0xFF);
}

// The controller's pseudo ID names no programming method and identification
// left the chip unrecognised, so a whole-image write is refused; the flash
// was once erased whole before that answer, losing the image it held.
TEST_P(ChipsetFlashCalls, AWholeImageWriteIsRefusedBeforeAnythingIsErased)
{
    std::vector<u8> image(0x1000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = flash().Byte(i);
    EXPECT_EQ(ZelWriteFlashImage(handle_, image.data(), (u32)image.size(), nullptr), ZEL_FLASH_ID_UNKNOWN);
    EXPECT_EQ(flash().ValidBank(), 0) << "nothing erased";
    for (u32 i = 0; i < image.size(); i++)
        ASSERT_EQ(flash().Byte(i), image[i]) << i;
}

TEST_P(ChipsetFlashCalls, FailedCyclesAnswerTheirStatus)
{
    const u32 address = flash().region_base() + 0x20;
    u8 byte = 0;
    u16 word = 0;
    u32 dword = 0xDEADBEEF;
    flash().FailAddress(address, 100);
    EXPECT_EQ(ZelReadFlash8(handle_, 0x20, &byte), KZQ6X_FLASH_WRITE_FAILED);
    flash().FailAddress(address, 100);
    EXPECT_EQ(ZelReadFlash16(handle_, 0x20, &word), KZQ6X_FLASH_READ_FAILED);
    // Only the low half is unreadable: the dword is not answered.
    flash().FailAddress(address, 100);
    EXPECT_EQ(ZelReadFlash32(handle_, 0x20, &dword), KZQ6X_FLASH_WRITE_FAILED);
    EXPECT_EQ(dword, 0xDEADBEEFu);
    flash().FailAddress(flash().region_base() + Bank1(), 100);
    EXPECT_EQ(ZelWriteFlash8(handle_, Bank1(), 0), KZQ6X_FLASH_WRITE_FAILED);
    flash().FailAddress(0, 0);

    // Erase cycles that keep failing fail the erase instead of reporting it done.
    flash().FailNextCycles(1000);
    EXPECT_EQ(ZelEraseFlashImage(handle_), KZQ6X_FLASH_WRITE_FAILED);
    EXPECT_EQ(flash().ValidBank(), 0);
}

// A word read finds the valid bank first. When that cannot be read (the
// EEPROM control register or a bank's signature), the read fails: it used
// to fall back to bank 0 as for a flash without a valid bank, and with bank
// 1 the valid one answered bank 0's stale word as read; the checksum
// validation answered a checksum it had not read as good.
TEST_P(ChipsetFlashCalls, AWordReadWhoseBankCannotBeFoundFails)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    constexpr u32 kWord = 0x10;
    u16 old_word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, kWord, &old_word), ZEL_SUCCESS);
    const u16 new_word = (u16)~old_word;
    ASSERT_EQ(ZelWriteEeprom16(handle_, kWord, new_word), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    ASSERT_EQ(flash().ValidBank(), 1);
    for (const u64 nth : {1u, 2u}) { // the first reads of the bank detection
        SCOPED_TRACE(nth);
        u16 word = 0x5A5A;
        OperationFaults::FailNth(nth, OperationKind::RegisterRead);
        const STATUS_CODE status = ZelReadEeprom16(handle_, kWord, &word);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed);
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(word, old_word) << "bank 0's word";
        ASSERT_EQ(ZelReadEeprom16(handle_, kWord, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, new_word);
        // The checksum validation reads its words the same way.
        OperationFaults::FailNth(nth, OperationKind::RegisterRead);
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_EEPROM_READ_FAILED);
        OperationFaults::Stop();
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    }
}

// The checksum update first sets the image's fix-up bit (read, OR, write).
// When that word cannot be read the update fails and commits nothing; it
// used to skip the bit and answer a checksum committed over the image
// without it.
TEST_P(ChipsetFlashCalls, AnUpdateWhoseFixUpWordCannotBeReadFails)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    const int bank = flash().ValidBank();
    OperationFaults::FailNth(1, OperationKind::RegisterRead);
    const STATUS_CODE status = ZelUpdateEepromChecksum(handle_);
    const bool failed = OperationFaults::Failed();
    OperationFaults::Stop();
    ASSERT_TRUE(failed);
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_EQ(flash().ValidBank(), bank) << "nothing was committed";
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_NE(flash().ValidBank(), bank);
}

INSTANTIATE_TEST_SUITE_P(Generations, ChipsetFlashCalls,
                         ::testing::Values(kYkh8Lan, kYkh10Lan, kWkhLan, kWkhGwq, kWkhTwq),
                         [](const ::testing::TestParamInfo<u16> &info) {
                             char name[16];
                             snprintf(name, sizeof(name), "Generation%u", zel::gbe::MacTypeOf(info.param));
                             return std::string(name);
                         });

} // namespace
} // namespace zkt::test
