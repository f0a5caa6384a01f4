// Finding and mapping the flash of the 10-gigabit adapters at the full open:
// the WQ70's chip over the bit-banged lines and its window above the
// registers, the WQ72's chip through the firmware's secured flash ID, the
// size the straps configure, the opcode register, and the queries on the
// flash record.
#include <algorithm>
#include <string>
#include <vector>

#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_flash.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_firmware_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kMapFull = 0x40000000;
constexpr u8 kMapWq72Device = 3;
// A WQ70 whose memory BAR also holds the 2 MiB flash window after its
// 128 KiB of registers.
constexpr u8 kWideWq70Device = 9;
constexpr u32 kMapOpcodeRegister = 0x1013C;

class DulmeFlashMapTest : public DulmeHostTest {
protected:
    void SetUp() override { StartHostFromText(DulmeWideWq70Topology(kWideWq70Device)); }
    zkt::sim::SpiFlashChip &Chip(u8 device) { return Model(device).flash().chip(); }
    // Fills the chip with a pattern the reads can be checked against.
    void Pattern(u8 device, u32 length)
    {
        std::vector<u8> bytes(length);
        for (u32 i = 0; i < length; i++)
            bytes[i] = (u8)(i * 7 + (i >> 8));
        Chip(device).ControllerProgram(0, bytes.data(), bytes.size());
    }
    std::vector<u8> HostCommands(u8 device)
    {
        std::vector<u8> codes;
        for (const auto &command : Model(device).firmware().log())
            codes.push_back(command.bytes[0]);
        return codes;
    }
};

TEST_F(DulmeFlashMapTest, WithoutTheFullOpenEveryFlashQueryReportsNoFlash)
{
    // ZV59: the NVM flag does not turn on the full open.
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    u32 size = 7;
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(size, 0u);
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(id, 0xFFFF);
    void *mapped = nullptr;
    EXPECT_EQ(ZelGetFlashAddress(handle_, &mapped, nullptr), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(mapped, nullptr);
    u8 information[ZEL_FLASH_INFORMATION_SIZE] = {};
    EXPECT_EQ(ZelGetFlashInfoStructure(handle_, information), ZEL_FLASH_DOES_NOT_EXIST);
}

TEST_F(DulmeFlashMapTest, TheWq70ChipIsIdentifiedOverTheLinesAndReadThroughItsWindow)
{
    Pattern(kWideWq70Device, 0x3000);
    ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS);
    const zkt::sim::SpiFlashConfig &chip = Chip(kWideWq70Device).config();
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, chip.size);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, (u16)(chip.manufacturer << 8 | chip.memory_type));
    void *mapped = nullptr;
    u64 physical = 0;
    ASSERT_EQ(ZelGetFlashAddress(handle_, &mapped, &physical), ZEL_SUCCESS);
    EXPECT_NE(mapped, nullptr);
    EXPECT_EQ(physical, sim_->Function(Address(kWideWq70Device))->BarAddress(0) + 0x20000);
    for (u32 offset : {0u, 0x123u, 0x2FFEu}) {
        u8 byte = 0;
        ASSERT_EQ(ZelReadFlash8(handle_, offset, &byte), ZEL_SUCCESS) << offset;
        EXPECT_EQ(byte, Chip(kWideWq70Device).WindowRead(offset)) << offset;
    }
    // The public region erase reaches the register-set erase once the flash is known.
    ASSERT_EQ(ZelEraseFlashRegion(handle_, 0x1000, 0x1000), ZEL_SUCCESS);
    EXPECT_EQ(Model(kWideWq70Device).flash().erases(), (std::vector<u32>{1}));
    EXPECT_EQ(Chip(kWideWq70Device).WindowRead(0x1000), 0xFF);
    EXPECT_EQ(Chip(kWideWq70Device).WindowRead(0x2000), (u8)(0x2000 * 7 + 0x20));
    // The chip's device-erase and sector-erase opcodes.
    EXPECT_EQ(Model(kWideWq70Device).registers().Peek(kMapOpcodeRegister), 0xC720u);
    // The copy is the whole 160-byte record, as the other families hand it
    // out: no byte of the caller's buffer keeps what it held.
    u8 information[ZEL_FLASH_INFORMATION_SIZE];
    std::fill(std::begin(information), std::end(information), 0xA5);
    ASSERT_EQ(ZelGetFlashInfoStructure(handle_, information), ZEL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<ZEL_FLASH_INFORMATION *>(information)->FlashChipSize, chip.size);
    EXPECT_TRUE(std::equal(std::begin(information), std::end(information), adapter().FlashState));
}

// Forcing flash access by registers unmaps the flash and must find it again:
// a caller reads the flash right after, and a flash that cannot be identified
// is a failure, not a success over an unmapped window of size 0.
TEST_F(DulmeFlashMapTest, ForcedAccessByRegistersMapsTheFlashAgainForTheNextRead)
{
    Pattern(kWideWq70Device, 0x3000);
    ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS);
    ASSERT_EQ(_ZelForceAccessToFlashByRegisters(handle_, adapter().InitFlags), ZEL_SUCCESS);
    EXPECT_NE(adapter().Flash.FlashMappedAddress, nullptr);
    EXPECT_EQ(adapter().Flash.FlashSize, Chip(kWideWq70Device).config().size);
    for (u32 offset : {0u, 0x2FFEu}) {
        u8 byte = 0;
        ASSERT_EQ(ZelReadFlash8(handle_, offset, &byte), ZEL_SUCCESS) << offset;
        EXPECT_EQ(byte, Chip(kWideWq70Device).WindowRead(offset)) << offset;
    }

    // A chip that answers no identification command.
    zkt::sim::SpiFlashConfig silent = Chip(kWideWq70Device).config();
    silent.jedec = false;
    Chip(kWideWq70Device).Configure(silent);
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle_, adapter().InitFlags), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(adapter().Flash.FlashSize, 0u);
    Release();

    // The WQ72 reaches its flash through the firmware: the forced access puts
    // the firmware's flash operations back in their slots.
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    ASSERT_EQ(_ZelForceAccessToFlashByRegisters(handle_, adapter().InitFlags), ZEL_SUCCESS);
    EXPECT_STREQ(_ZelDulmeFilledName(&adapter(), 127), "_ZelWQ72GetFlashModuleSize");
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x200000u);
    u8 byte = 0;
    EXPECT_EQ(ZelReadFlash8(handle_, 0, &byte), ZEL_SUCCESS);
}

TEST_F(DulmeFlashMapTest, TheStrapsCutTheUsableSizeBelowTheChip)
{
    struct Case {
        const char *name;
        u32 strap;
        u32 usable;
    } cases[] = {
        {"1 MiB kept whole", 0x2400, 0x100000},
        {"1 MiB less the reserved 128 KiB", 0x0400, 0xE0000},
        {"4 MiB: the chip's 2 MiB", 0x2600, 0x200000},
    };
    for (const Case &c : cases) {
        // The straps are read at the open: set them on a first open, then open again.
        ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS) << c.name;
        Model(kWideWq70Device).registers().Poke(0x110F4, c.strap);
        Release();
        ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS) << c.name;
        u32 size = 0, chip = 0;
        ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(size, c.usable) << c.name;
        ASSERT_EQ(ZelGetFlashChipSize(handle_, &chip), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(chip, 0x200000u) << c.name;
        Release();
    }
}

// A strap that could not be read cuts nothing: read as 0 it would leave the
// flash at its smallest size for good. The flash is not taken for identified
// and the next query maps it again with the strap read.
TEST_F(DulmeFlashMapTest, AnUnreadStrapLeavesTheFlashToBeMappedAgain)
{
    constexpr u32 kStrap = 0x110F4;
    ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS);
    Model(kWideWq70Device).registers().Poke(kStrap, 0x0400);
    Release();
    // The open reads the strap for the flash's address first, then for its size.
    zkt::sim::Faults &faults = Model(kWideWq70Device).injected_faults();
    faults.FailRegisters(0, kStrap, kStrap + 3, zkt::sim::Faults::Access::Read, 1, 1);
    ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS);
    EXPECT_EQ(faults.RegisterFaultsLeft(0, kStrap), 0u);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0xE0000u);
}

TEST_F(DulmeFlashMapTest, TheWq72AsksTheFirmwareForTheChipAndLeavesNoWindow)
{
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    const std::vector<u8> codes = HostCommands(kMapWq72Device);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0x37), codes.end());
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x200000u);
    u16 id = 0;
    ASSERT_EQ(ZelGetFlashChipId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xEF40);
    EXPECT_EQ(adapter().Flash.FlashMappedAddress, nullptr);
    // The firmware flash operations are in place.
    EXPECT_STREQ(_ZelDulmeFilledName(&adapter(), 127), "_ZelWQ72GetFlashModuleSize");
    Release();

    // A reply without a valid chip ID names the unknown part.
    Model(kMapWq72Device).flash_hostif().SetSecuredIdValid(false);
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Flash.FlashId, 0xFAFA);
}

TEST_F(DulmeFlashMapTest, TheWq72InDirectModeIdentifiesOverTheLines)
{
    // Firmware corrupted and the flash not behind it: programming mode 4.
    ASSERT_EQ(Open(kMapWq72Device, 0), ZEL_SUCCESS);
    Model(kMapWq72Device).flash().SetThroughFirmware(false);
    Model(kMapWq72Device).registers().Poke(hw().rvals[DULME_RV_FWSM], 0);
    Release();
    Model(kMapWq72Device).firmware().SetLogFile(nullptr);
    const size_t before = Model(kMapWq72Device).firmware().log().size();
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 4u);
    const std::vector<u8> codes = HostCommands(kMapWq72Device);
    EXPECT_EQ(std::count(codes.begin() + before, codes.end(), 0x37), 0);
    EXPECT_EQ(adapter().Flash.FlashId, 0xEF40);
    Release();

    // Firmware valid but the flash not behind it: mode 1, the firmware's
    // module operations with the direct single bytes, image write, verify
    // and erase.
    ASSERT_EQ(Open(kMapWq72Device, 0), ZEL_SUCCESS);
    Model(kMapWq72Device).registers().Poke(hw().rvals[DULME_RV_FWSM], 0x8000);
    Release();
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    struct Slot {
        u32 slot;
        const char *name;
    } slots[] = {{142, "ZelSerialReadFlash8"},         {149, "ZelSerialWriteFlash8"},
                 {155, "_ZelWQ72DebugWriteFlashImage"}, {166, "_ZelWQ72DebugVerifyFlash"},
                 {150, "_ZelSerialEraseFlashImage"},    {141, "_ZelDulmeHostIfReadFlash16"},
                 {144, "_ZelWQ72ReadFlashModule"}};
    for (const Slot &s : slots)
        EXPECT_STREQ(_ZelDulmeFilledName(&adapter(), s.slot), s.name) << s.slot;
}

TEST_F(DulmeFlashMapTest, FirmwareVersionsComeFromTheFlash)
{
    // WQ70: word 0x0F points at the block (4 KB units); its word offset sits
    // at +8, the date and revision words at +2w+10, +12, +14.
    ASSERT_EQ(Open(kWideWq70Device, kMapFull), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x0F, 0x0010), ZEL_SUCCESS);
    const u8 block[] = {4, 0, 0x1F, 0x0C, 0x14, 0x00, 0x02, 0x01};
    Chip(kWideWq70Device).ControllerProgram(0x10008, block, 2);
    Chip(kWideWq70Device).ControllerProgram(0x10000 + 8 + 10, block + 2, 6);
    char text[64] = {};
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "DATE:12-31-20 REV:1.2");
    Release();

    // The WQ72 family: the word 656 bytes into the management firmware.
    ASSERT_EQ(Open(kMapWq72Device, kMapFull), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 58, 0x8030), ZEL_SUCCESS);
    const u8 revision[] = {0x05, 0x03};
    Chip(kMapWq72Device).ControllerProgram(0x30000 + 656, revision, 2);
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "REV:3.5");
    // Without a flash there is no version.
    Model(kMapWq72Device).nvm().SetPresent(false);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_FLASH_DOES_NOT_EXIST);
}

} // namespace
} // namespace zkt::test
