// The flash of the built-in host's WQ70 as it comes up: its window after the
// registers reaches the chip, a word written while writes are enabled lands
// there, and a flash module written back with what it holds lands where its
// pointer words say.
#include <vector>

#include "dulme_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

class DulmeWq70BuiltInFlashTest : public DulmeHostTest {
protected:
    static constexpr u8 kWq70 = 1;
    void SetUp() override
    {
        StartHostFromText(zkt::sim::DulmeDefaultTopology());
        ASSERT_EQ(Open(kWq70, ZEL_INIT_FLASH | ZEL_INIT_TXRX), ZEL_SUCCESS);
    }
    u16 Word(u32 index)
    {
        u16 value = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, index, &value), ZEL_SUCCESS) << index;
        return value;
    }
    std::vector<u8> ReadModule(u32 module)
    {
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, module, &size), ZEL_SUCCESS) << module;
        std::vector<u8> bytes(size);
        EXPECT_EQ(ZelReadFlashModule(handle_, module, 0, bytes.data(), size), ZEL_SUCCESS) << module;
        return bytes;
    }
};

// A fresh WQ70 used to map its flash window past the end of its 128 KiB
// memory BAR, so that every flash read answered all ones and every write
// vanished while both reported success, and its free provisioning area
// pointer was no sector pointer: a module update failed with 0xC86A2051.
TEST_F(DulmeWq70BuiltInFlashTest, ItsFlashIsReachedAndItsModulesWriteBack)
{
    // The first bank holds the shadow RAM the registers read.
    u32 first = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, 0, &first), ZEL_SUCCESS);
    EXPECT_EQ(first, (u32)Word(1) << 16 | Word(0));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);

    // Module 0 written back with what it holds goes into the free area.
    std::vector<u8> bank = ReadModule(0);
    ASSERT_EQ(bank.size(), 4096u);
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 0, bank.data(), (u32)bank.size()), ZEL_SUCCESS);
    std::vector<u8> area(bank.size());
    ASSERT_EQ(ZelReadFlashModule(handle_, 29, 0, area.data(), (u32)area.size()), ZEL_SUCCESS);
    EXPECT_EQ(area, bank);

    // The management firmware written anew moves into the free area: the two
    // pointer words trade places and the checksum still holds.
    const u16 home = Word(15), free_area = Word(62);
    std::vector<u8> firmware = ReadModule(20);
    for (size_t i = 0; i < firmware.size(); i += 0x1000)
        firmware[i] = (u8)(i >> 12);
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 20, firmware.data(), (u32)firmware.size()), ZEL_SUCCESS);
    EXPECT_EQ(Word(15), free_area);
    EXPECT_EQ(Word(62), home);
    EXPECT_EQ(ReadModule(20), firmware);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// The word write is a bare program through the window: the control
// register's write field decides whether the chip takes it, as on the part,
// and enabling it is the caller's step (the image and region writers take it
// themselves). A word written after the enable reads back; one written with
// the field disabled leaves the erased cells as they were.
TEST_F(DulmeWq70BuiltInFlashTest, AWordWrittenWhileWritesAreEnabledReadsBack)
{
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    const u32 sector = size - 0x1000; // the last sector, no module's
    ASSERT_EQ(ZelEraseFlashRegion(handle_, sector, 0x1000), ZEL_SUCCESS);

    struct Case {
        const char *name;
        STATUS_CODE (*field)(ADAPTER_HANDLE);
        u32 offset, written, read_back;
    };
    const Case cases[] = {
        {"enabled", ZelFlashWriteEnable, sector + 0x10, 0xA1B2C3D4u, 0xA1B2C3D4u},
        {"disabled", ZelFlashWriteDisable, sector + 0x20, 0x12345678u, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.field(handle_), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(ZelWriteFlash32(handle_, c.offset, c.written), ZEL_SUCCESS) << c.name;
        u32 value = 0;
        ASSERT_EQ(ZelReadFlash32(handle_, c.offset, &value), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(value, c.read_back) << c.name;
    }
}

// The open maps the flash window last; a mapping the OS layer refused there
// once left the flash remembered as identified with no window, so every
// later flash read answered a bad parameter and nothing mapped it again.
// The next flash query now maps and identifies it afresh.
TEST_F(DulmeWq70BuiltInFlashTest, AFlashWindowTheOpenCouldNotMapIsMappedByTheNextQuery)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    Release();
    OperationFaults::Count();
    ASSERT_EQ(Open(kWq70, ZEL_INIT_FLASH), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 mappings = OperationFaults::Counted(OperationKind::Mapping);
    Release();
    OperationFaults::FailNth(mappings, OperationKind::Mapping);
    ASSERT_EQ(Open(kWq70, ZEL_INIT_FLASH), ZEL_SUCCESS);
    OperationFaults::Stop();
    ASSERT_TRUE(OperationFaults::Failed());
    ASSERT_EQ(adapter().Flash.FlashMappedAddress, nullptr) << "the window is the open's last mapping";

    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_NE(adapter().Flash.FlashMappedAddress, nullptr);
    u32 first = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, 0, &first), ZEL_SUCCESS);
    EXPECT_EQ(first, (u32)Word(1) << 16 | Word(0));
}

} // namespace
} // namespace zkt::test
