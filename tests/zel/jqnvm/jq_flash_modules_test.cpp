// The NVM modules of the JQ40 and JQ63 flash on the simulated ports: pointer
// decoding, which modules each part has with their sizes and offsets on the
// device and inside an image, modules taken out of combined images and the
// image faults that stop it, module reads, the write guard around the banks
// and the running firmware, flash ownership and the family sub-fillers.
#include "jqnvm_test_support.h"
#include "zel_firmware_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BuildJqImage;
using zkt::sim::JqImageLayout;
using zkt::sim::JqImageSpec;

TEST(JqFlashPointer, SectorScaledAndPlainPointers)
{
    const struct {
        u16 word;
        u32 offset;
        bool empty;
    } cases[] = {
        {0x8010, 0x10000, false}, {0x0010, 0x10, false},  {0x8000, 0, false},        {0x8002, 0x2000, false},
        {0x7FFF, 0x7FFF, false},  {0xFFFE, 0x7FFE000, false}, {0x0000, 0, true},     {0xFFFF, 0x7FFF000, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(_ZelKzq6xDecodeFlashPointer(c.word), c.offset) << std::hex << c.word;
        EXPECT_EQ(_ZelKzq6xIsFlashPointerEmpty(c.word), c.empty ? 1 : 0) << std::hex << c.word;
    }
}

using JqModules = JqNvmTest;

struct ModuleRow {
    u32 module;
    bool supported;
    u32 offset, size;
};

// Each module's support, place and size on the device, in the image and taken
// out of it, and (JQ40) its first bytes read from the flash.
void ExpectModules(ADAPTER_HANDLE handle, std::vector<u8> &image, const std::vector<ModuleRow> &rows, bool read)
{
    for (const auto &row : rows) {
        SCOPED_TRACE(row.module);
        ASSERT_EQ(ZelIsFlashModuleSupported(handle, row.module), row.supported ? 1 : 0);
        if (!row.supported)
            continue;
        u32 offset = 0, size = 0, image_size = 0;
        EXPECT_EQ(ZelGetFlashModuleOffset(handle, row.module, &offset), ZEL_SUCCESS);
        EXPECT_EQ(offset, row.offset);
        EXPECT_EQ(ZelGetFlashModuleSize(handle, row.module, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, row.size);
        EXPECT_EQ(ZelGetFlashModuleSizeFromBuffer(handle, row.module, image.data(), (u32)image.size(), &image_size),
                  ZEL_SUCCESS);
        EXPECT_EQ(image_size, row.size);
        u8 *start = nullptr;
        u32 module_size = 0;
        ASSERT_EQ(ZelGetModuleFromComboImage(handle, row.module, image.data(), (u32)image.size(), &start,
                                             &module_size),
                  ZEL_SUCCESS);
        EXPECT_EQ(start, image.data() + row.offset);
        EXPECT_EQ(module_size, row.size);
        if (!read)
            continue;
        std::vector<u8> bytes(row.size > 4096 ? 4096 : row.size);
        ASSERT_EQ(ZelReadFlashModule(handle, row.module, 0, bytes.data(), (u32)bytes.size()), ZEL_SUCCESS);
        EXPECT_EQ(0, memcmp(bytes.data(), image.data() + row.offset, bytes.size()));
    }
}

TEST_F(JqModules, TheOpenFindsTheFlashAndPutsTheFamilysOperationsInPlace)
{
    jq63_port_.secured = true;
    Rebuild();
    const struct {
        bool jq63;
        u16 flash_id;
        u32 mode;
        const char *verify, *region_write;
    } ports[] = {
        {false, 0xEF40, 1, "_ZelVerifyFlash", "_ZelFlswWriteFlashRegion"},
        {true, 0xFAFA, 0, "_ZelVerifyFlashJQ63", "_ZelJQ63WriteFlashRegionWithProtectionCheck"},
    };
    for (const auto &port : ports) {
        SCOPED_TRACE(port.jq63 ? "JQ63" : "JQ40");
        jq63_ = port.jq63;
        ASSERT_EQ(ZelInitializeAdapter(Location(port.jq63), nullptr, &handle_, ZEL_INIT_FULL | ZEL_INIT_FLASH),
                  ZEL_SUCCESS);
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, 0x200000u);
        EXPECT_EQ(adapter().Flash.FlashId, port.flash_id);
        EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), port.mode);
        EXPECT_STREQ(SlotName(ZEL_SLOT_VerifyFlash), port.verify);
        EXPECT_STREQ(SlotName(ZEL_SLOT_WriteFlashRegion), port.region_write);
        EXPECT_STREQ(SlotName(ZEL_SLOT_ReadFlash8), "ZelFlswReadFlash8");
        // The modules are found through the flash engine.
        u32 offset = 0;
        EXPECT_EQ(ZelGetFlashModuleOffset(handle_, port.jq63 ? KZQ6X_MODULE_SECURED : KZQ6X_MODULE_FIRMWARE, &offset),
                  ZEL_SUCCESS);
        u8 magic[4] = {};
        ASSERT_EQ(ZelReadFlashModule(handle_, port.jq63 ? KZQ6X_MODULE_SECURED : KZQ6X_MODULE_FIRMWARE, 0, magic, 4),
                  ZEL_SUCCESS);
        EXPECT_EQ(0, memcmp(magic, &bytes()[offset], 4));
        Release();
    }
}

TEST_F(JqModules, Jq40FindsItsModulesOnTheDeviceAndInItsImage)
{
    OpenPort(false);
    JqImageLayout layout;
    std::vector<u8> image = Image(flash().spec().seed, &layout);
    ASSERT_EQ(layout.option_rom_size, 0x10000u);
    ExpectModules(handle_, image,
                  {
                      {KZQ6X_MODULE_SHADOW_RAM, true, 0, 4096},
                      {KZQ6X_MODULE_OPTION_ROM, true, 0x2000, layout.option_rom_size},
                      {KZQ6X_MODULE_FIRMWARE, true, layout.firmware, layout.module_size},
                      {KZQ6X_MODULE_FREE_AREA, true, layout.free_area, layout.module_size},
                      {KZQ6X_MODULE_SECURED, false, 0, 0},
                      {1, false, 0, 0},
                  },
                  true);
    EXPECT_EQ(ZelIsFlashModuleSigned(handle_, KZQ6X_MODULE_FIRMWARE), 1);
    EXPECT_EQ(ZelIsFlashModuleSigned(handle_, KZQ6X_MODULE_FREE_AREA), 0);
    u32 index = 0;
    EXPECT_EQ(ZelGetFlashModulePointerOffset(handle_, KZQ6X_MODULE_FIRMWARE, &index), ZEL_SUCCESS);
    EXPECT_EQ(index, 0x10u);
    EXPECT_EQ(ZelGetFlashModulePointerOffset(handle_, KZQ6X_MODULE_FREE_AREA, &index), ZEL_SUCCESS);
    EXPECT_EQ(index, 0x40u);
    EXPECT_EQ(ZelGetFlashModulePointerOffset(handle_, KZQ6X_MODULE_OPTION_ROM, &index), ZEL_INVALID_PARAMETER);

    // The active bank follows the control register's bank bit.
    model().SetFlashBank(1);
    u32 offset = 0;
    EXPECT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_SHADOW_RAM, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 4096u);
    // A control register that cannot be read names no bank (not the first).
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, 0x10);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    offset = 0xDEAD;
    EXPECT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_SHADOW_RAM, &offset), unreadable);
    EXPECT_EQ(offset, 0xDEADu);
    faults.Clear();
}

TEST_F(JqModules, Jq40WithOneMebibyteHasNoOptionRom)
{
    jq40_port_.flash_size = 0x100000;
    Rebuild();
    OpenPort(false);
    EXPECT_EQ(ZelIsFlashModuleSupported(handle_, KZQ6X_MODULE_OPTION_ROM), 0);
    u32 offset = 0;
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, KZQ6X_MODULE_FREE_AREA, nullptr, 0, &offset),
              ZEL_INVALID_PARAMETER);
    // The firmware right after the banks: word 0x10 is 0x8002.
    EXPECT_EQ(Word(KZQ6X_WORD_FIRMWARE_POINTER), 0x8002);
    EXPECT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_FIRMWARE, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x2000u);
    // Asked for directly, the option ROM is no module of this part.
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffset(handle_, KZQ6X_MODULE_OPTION_ROM, &offset), ZEL_INVALID_PARAMETER);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_OPTION_ROM, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0u) << "the firmware starts where the option ROM would";
}

TEST_F(JqModules, Jq63FindsItsModulesThroughTheSecuredPointer)
{
    OpenPort(true);
    JqImageLayout layout;
    std::vector<u8> image = Image(flash().spec().seed, &layout);
    ASSERT_EQ(layout.module_size, 0x7B000u);
    ExpectModules(handle_, image,
                  {
                      {KZQ6X_MODULE_SHADOW_RAM, true, 0, 4096},
                      {KZQ6X_MODULE_OPTION_ROM, false, 0, 0},
                      {KZQ6X_MODULE_FIRMWARE, true, layout.secured, 0x7B000},
                      {KZQ6X_MODULE_FREE_AREA, true, layout.free_area, 0x7B000},
                      {KZQ6X_MODULE_SECURED, true, layout.secured, 0x7B000},
                  },
                  false);
    // Word 0x4A is empty: the secured module's pointer is word 0x7F0.
    u16 index = 0;
    ASSERT_EQ(_ZelJQ63GetFlashModulePointer(handle_, KZQ6X_MODULE_SECURED, &index), ZEL_SUCCESS);
    EXPECT_EQ(index, KZQ6X_WORD_SECURED_POINTER);
    ASSERT_EQ(ZelWriteEeprom16(handle_, KZQ6X_WORD_OPTION_ROM_POINTER, Word(KZQ6X_WORD_SECURED_POINTER)),
              ZEL_SUCCESS);
    ASSERT_EQ(_ZelJQ63GetFlashModulePointer(handle_, KZQ6X_MODULE_SECURED, &index), ZEL_SUCCESS);
    EXPECT_EQ(index, KZQ6X_WORD_OPTION_ROM_POINTER);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_SECURED, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0xFB000u) << "with an option ROM the modules are larger";
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_OPTION_ROM, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x80000u);
}

TEST_F(JqModules, ImageFaultsAnswerTheirStatuses)
{
    OpenPort(false);
    std::vector<u8> image = Image(7);
    const u32 length = (u32)image.size();
    u32 offset = 0, size = 0;
    u8 *start = nullptr;

    // Bank 0's signature byte 0x80, bank 1's 0x40: module 0 is the second bank.
    std::vector<u8> banks = image;
    banks[37] = 0x80;
    banks[4096 + 37] = 0x40;
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, 0, banks.data(), length, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 4096u);
    banks[4096 + 37] = 0xC0;
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, 0, banks.data(), length, &offset), KZQ6X_FLASH_IMAGE_BAD);

    // Too short to hold the pointer word, an empty pointer, a corrupted size word.
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, KZQ6X_MODULE_FREE_AREA, image.data(), 0x80, &offset),
              KZQ6X_FLASH_IMAGE_BAD);
    std::vector<u8> holes = image;
    SetImageWord(holes, KZQ6X_WORD_FREE_AREA_POINTER, 0xFFFF);
    EXPECT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, KZQ6X_MODULE_FREE_AREA, holes.data(), length, &offset),
              KZQ6X_FLASH_MODULE_EMPTY);
    SetImageWord(holes, KZQ6X_WORD_FREE_AREA_SIZE, 0);
    EXPECT_EQ(ZelGetFlashModuleSizeFromBuffer(handle_, KZQ6X_MODULE_FIRMWARE, holes.data(), length, &size),
              KZQ6X_SHADOW_POINTERS_CORRUPTED);

    // Module 0 needs both banks; a module past the image's end is cut to nothing.
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 0, image.data(), 8191, &start, &size), KZQ6X_FLASH_IMAGE_BAD);
    u32 firmware = 0;
    ASSERT_EQ(_ZelJQ40GetFlashModuleOffsetFromBuffer(handle_, KZQ6X_MODULE_FIRMWARE, image.data(), length, &firmware),
              ZEL_SUCCESS);
    size = 77;
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, KZQ6X_MODULE_FIRMWARE, image.data(), firmware + 100, &start, &size),
              KZQ6X_FLASH_IMAGE_BAD);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(start, nullptr);
    // An unsupported module and missing outputs.
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, KZQ6X_MODULE_SECURED, image.data(), length, &start, &size),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, KZQ6X_MODULE_FIRMWARE, image.data(), length, nullptr, &size),
              ZEL_INVALID_PARAMETER);

    // Firmware right after the banks in the image: its option ROM is empty, the start still given.
    std::vector<u8> no_rom = image;
    SetImageWord(no_rom, KZQ6X_WORD_FIRMWARE_POINTER, 0x8002);
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, KZQ6X_MODULE_OPTION_ROM, no_rom.data(), length, &start, &size),
              KZQ6X_FLASH_MODULE_EMPTY);
    EXPECT_EQ(start, no_rom.data() + 0x2000);
    EXPECT_EQ(size, 0u);

    // Device words: an empty free-area size, an all-ones pointer.
    ASSERT_EQ(ZelWriteEeprom16(handle_, KZQ6X_WORD_FREE_AREA_SIZE, 0xFFFF), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), KZQ6X_SHADOW_POINTERS_CORRUPTED);
    ASSERT_EQ(ZelWriteEeprom16(handle_, KZQ6X_WORD_FREE_AREA_POINTER, 0xFFFF), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_FREE_AREA, &offset), KZQ6X_SHADOW_POINTERS_CORRUPTED);
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_OPTION_ROM, &size), KZQ6X_SHADOW_POINTERS_CORRUPTED);
}

TEST_F(JqModules, ReadsStayInsideTheModuleAndTheFlash)
{
    OpenPort(false);
    u32 firmware = 0, size = 0;
    ASSERT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_FIRMWARE, &firmware), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), ZEL_SUCCESS);
    u8 buffer[16];
    EXPECT_EQ(ZelReadFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, size, buffer, 4), ZEL_INVALID_PARAMETER);

    // Six bytes: one 32-bit read and two byte reads.
    const u32 before = flash().engine().commands();
    ASSERT_EQ(ZelReadFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, 8, buffer, 6), ZEL_SUCCESS);
    EXPECT_EQ(flash().engine().commands() - before, 3u);
    EXPECT_EQ(0, memcmp(buffer, &bytes()[firmware + 8], 6));

    // Past the module's end: the read is cut and the rest stays 0xFF.
    memset(buffer, 0, sizeof(buffer));
    ASSERT_EQ(ZelReadFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, size - 5, buffer, 16), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(buffer, &bytes()[firmware + size - 5], 5));
    for (u32 i = 5; i < 16; i++)
        EXPECT_EQ(buffer[i], 0xFF) << i;

    // The free area moved to the flash's last bytes: a read ending exactly
    // at the end of the flash is a read of the flash.
    const u32 flash_size = (u32)bytes().size();
    ASSERT_EQ(ZelWriteEeprom16(handle_, KZQ6X_WORD_FREE_AREA_POINTER, zkt::sim::JqSectorPointer(flash_size - size)),
              ZEL_SUCCESS);
    ASSERT_EQ(ZelReadFlashModule(handle_, KZQ6X_MODULE_FREE_AREA, size - 4, buffer, 4), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(buffer, &bytes()[flash_size - 4], 4));
    // One sector further it would run past it.
    ASSERT_EQ(ZelWriteEeprom16(handle_, KZQ6X_WORD_FREE_AREA_POINTER,
                               zkt::sim::JqSectorPointer(flash_size - size + 4096)),
              ZEL_SUCCESS);
    EXPECT_EQ(ZelReadFlashModule(handle_, KZQ6X_MODULE_FREE_AREA, size - 4, buffer, 4), ZEL_INVALID_PARAMETER);
}

TEST_F(JqModules, WritesStayOffTheBanksAndTheRunningFirmware)
{
    OpenPort(false);
    u32 firmware = 0, size = 0;
    ASSERT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_FIRMWARE, &firmware), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), ZEL_SUCCESS);
    const struct {
        u32 offset, length;
        bool is_protected;
    } cases[] = {
        {0x0000, 1, true},
        {0x1FFF, 1, true},
        {0x2000, 0x100, false},                 // the option ROM
        {firmware - 0x100, 0x100, false},       // ends one byte before the firmware
        {firmware - 0x100, 0x101, true},        // its last byte is the firmware's first
        {firmware + size - 1, 1, true},         // the firmware's last byte
        {firmware + size, 0x1000, false},       // right after it
        {0x2000, firmware + size, true},        // across the whole firmware
    };
    for (const auto &c : cases)
        EXPECT_EQ(_ZelJQ40IsFlashRegionProtected(handle_, c.offset, c.length), c.is_protected ? 1 : 0)
            << std::hex << c.offset << " + " << c.length;

    // The guarded write is the region write of a secured flash.
    flash().SetSecured(true);
    _ZelJQ40InitFlashFunctions(handle_);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 0u);
    EXPECT_STREQ(SlotName(ZEL_SLOT_WriteFlashRegion), "_ZelJQ40WriteFlashRegionWithProtectionCheck");
    const std::vector<u8> before = bytes();
    std::vector<u8> data(0x200, 0x11);
    EXPECT_EQ(ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), firmware + 0x1000, nullptr),
              KZQ6X_FLASH_REGION_PROTECTED);
    EXPECT_TRUE(bytes() == before) << "nothing written";
    ASSERT_EQ(ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), firmware + size, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(bytes()[firmware + size], 0x11);
}

// Where the running firmware lies cannot be told without the shadow RAM: the
// guarded write refuses every region then, and writes nothing.
TEST_F(JqModules, GuardedWriteRefusesAllWhileTheShadowRamCannotBeRead)
{
    using zkt::sim::Faults;
    OpenPort(false);
    u32 firmware = 0, size = 0;
    ASSERT_EQ(ZelGetFlashModuleOffset(handle_, KZQ6X_MODULE_FIRMWARE, &firmware), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), ZEL_SUCCESS);
    const std::vector<u8> before = bytes();
    std::vector<u8> data(0x200, 0x11);
    model().injected_faults().FailRegisters(0, 0x14, 0x17, Faults::Access::Read, Faults::kEvery);
    EXPECT_EQ(_ZelJQ40IsFlashRegionProtected(handle_, firmware + size, 0x200), 1);
    EXPECT_EQ(_ZelJQ40WriteFlashRegionWithProtectionCheck(handle_, data.data(), (u32)data.size(), firmware + size,
                                                          nullptr),
              KZQ6X_FLASH_REGION_PROTECTED);
    model().injected_faults().Clear();
    EXPECT_TRUE(bytes() == before) << "nothing written";
}

TEST_F(JqModules, SubFillersByProgrammingMode)
{
    OpenPort(false);
    // Valid firmware, unsecured flash: whole-image erase and write offered.
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    const struct {
        u32 slot;
        const char *mode1, *mode0;
    } rows[] = {
        {ZEL_SLOT_ReadFlash32, "ZelFlswReadFlash32", "ZelFlswReadFlash32"},
        {ZEL_SLOT_EraseFlashImage, "_ZelJQ40EraseFlashImage", nullptr},
        {ZEL_SLOT_WriteFlashImage, "_ZelJQ40WriteFlashImage", nullptr},
        {ZEL_SLOT_WriteFlashRegion, "_ZelFlswWriteFlashRegion", "_ZelJQ40WriteFlashRegionWithProtectionCheck"},
        {ZEL_SLOT_VerifyFlash, "_ZelVerifyFlash", "_ZelVerifyFlashJQ40"},
        {ZEL_SLOT_WriteSharedFlashImageEx, "_ZelJQ40WriteSharedFlashImageEx", "_ZelJQ40WriteSharedFlashImageEx"},
        {ZEL_SLOT_UpdateFlashModule, "_ZelJQ40UpdateFlashModule", "_ZelJQ40UpdateFlashModule"},
        {ZEL_SLOT_IsFlashModuleSigned, "_ZelJQ40IsFlashModuleSigned", "_ZelJQ40IsFlashModuleSigned"},
        {ZEL_SLOT_VerifyNvm, "_ZelVerifyNvmJQ40", "_ZelVerifyNvmJQ40"},
        {ZEL_SLOT_AcquireFlashOwnership, "_ZelJQ40AcquireFlashOwnership", "_ZelJQ40AcquireFlashOwnership"},
    };
    for (const auto &row : rows)
        EXPECT_STREQ(SlotName(row.slot), row.mode1) << row.slot;
    flash().SetSecured(true);
    _ZelJQ40InitFlashFunctions(handle_);
    for (const auto &row : rows)
        EXPECT_STREQ(SlotName(row.slot), row.mode0) << row.slot;
    // The JQ63's filler does nothing on a JQ40.
    _ZelJQ63InitFlashFunctions(handle_);
    EXPECT_STREQ(SlotName(ZEL_SLOT_VerifyFlash), "_ZelVerifyFlashJQ40");
    Release();

    OpenPort(true);
    EXPECT_STREQ(SlotName(ZEL_SLOT_VerifyFlash), "_ZelVerifyFlashJQ63");
    EXPECT_STREQ(SlotName(ZEL_SLOT_GetFlashModulePointer), "_ZelJQ63GetFlashModulePointer");
    EXPECT_STREQ(SlotName(ZEL_SLOT_GetFlashModulePointerOffset), "_ZelJQ40GetFlashModulePointer");
    EXPECT_EQ(SlotName(ZEL_SLOT_IsFlashModuleSigned), nullptr);
}

TEST_F(JqModules, OwnershipForWritingRetriesTenTimesBeforeGivingUp)
{
    OpenPort(false);
    EXPECT_EQ(_ZelJQ40AcquireFlashOwnership(handle_, 0), ZEL_SUCCESS) << "reading needs no semaphore";
    ASSERT_EQ(_ZelJQ40AcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(_ZelJQ40ReleaseFlashOwnership(handle_), ZEL_SUCCESS);
    // The firmware holds the NVM semaphore.
    model().SetFirmwareSyncBits(0x1);
    const u64 start = Now();
    EXPECT_EQ(_ZelJQ40AcquireFlashOwnership(handle_, 1), ZEL_TIMEOUT_ERROR);
    EXPECT_GE(Now() - start, 10 * 800000000ull);
    model().SetFirmwareSyncBits(0);
    EXPECT_EQ(_ZelJQ40AcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(_ZelJQ40ReleaseFlashOwnership(handle_), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The parts that come up with a blank NVM: no module operations, and the
// shared-image write is the whole-image write, which takes the image with
// the MAC address preservation flag and lays it into the erased flash.
class JqBlankNvm : public JqNvmTest {
protected:
    void SetUp() override
    {
        jq40_port_.device = 0x1531;
        jq63_port_.device = 0x15FD;
        Build();
    }
};

TEST_F(JqBlankNvm, ModulesAreAbsentAndTheSharedWriteTakesTheWholeImage)
{
    for (bool jq63 : {false, true}) {
        OpenPort(jq63);
        for (u32 slot : {ZEL_SLOT_IsFlashModuleSupported, ZEL_SLOT_GetFlashModuleSize, ZEL_SLOT_ReadFlashModule,
                         ZEL_SLOT_UpdateFlashModule, ZEL_SLOT_VerifyFlash, ZEL_SLOT_VerifyNvm, ZEL_SLOT_VerifyNvmModule})
            EXPECT_EQ(SlotName(slot), nullptr) << jq63 << " " << slot;
        EXPECT_STREQ(SlotName(ZEL_SLOT_WriteSharedFlashImageEx), "_ZelJQ40WriteFlashImageEx");
        std::vector<u8> image = Image(61);
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr),
                  ZEL_NOT_IMPLEMENTED);
        ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 2, nullptr), ZEL_SUCCESS);
        EXPECT_TRUE(bytes() == image) << jq63;
        Release();
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The JQ40's firmware version: the revision word of the firmware module the
// NVM's word 0x10 points at.
TEST_F(JqModules, FirmwareVersionFromTheFirmwareModule)
{
    OpenPort(false);
    const u16 pointer = Word(0x10);
    const u32 at = (u32)(pointer & 0x7FFF) * 4096 + 0x290;
    ASSERT_LT(at + 1, bytes().size());
    char expected[32];
    snprintf(expected, sizeof(expected), "REV:%d.%d", bytes()[at + 1], bytes()[at]);
    char text[32] = {};
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, expected);

    // The firmware pointer cannot be read: the caller gets the read's failure.
    model().injected_faults().FailRegisters(0, 0x14, 0x17, zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
    u16 word = 0;
    const STATUS_CODE refused = ZelReadEeprom16(handle_, 0x10, &word);
    ASSERT_NE(refused, ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, text), refused);
    model().injected_faults().Clear();
}

} // namespace
} // namespace zkt::test
