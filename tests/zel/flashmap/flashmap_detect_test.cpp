// Flash detection, mapping and identification on the simulated host: each
// way of finding the flash at open, the sizes the NVM and the size register
// settle, the no-flash answers, the grant the bit-banged identification
// waits for, and the size, ID, information and address slots.
#include "flashmap_test_support.h"

namespace zkt::test {
namespace {

struct Found {
    Port port;
    u16 id;
    u32 size;       // the usable size the slots answer
    u32 chip_size;  // the chip's own size
    bool window;    // the flash stays mapped
    u32 flop;       // FLOP after the identification (0: not written)
    const char *read8; // the operation in the byte-read slot
};

// Every route, opened with flash initialisation.
TEST_F(FlashMapTest, EachRouteFindsMapsIdentifiesAndSizesItsFlash)
{
    const Found cases[] = {
        // Window on BAR 1; the EEPROM's default size field (64 KiB) limits the window.
        {Port::Zv15, 0xEF40, 0x10000, 0x100000, true, 0x20C7, "ZelMemReadFlash8"},
        // Window after the registers, the whole chip as the size register says.
        {Port::Zv20, 0xEF40, 0x80000, 0x80000, true, 0x20C7, "ZelMemReadFlash8"},
        // The size register names 256 KiB without the full-size bit: 128 KiB usable.
        {Port::Jq80, 0xEF40, 0x20000, 0x100000, true, 0x20C7, "ZelMemReadFlash8"},
        // Identified over its own lines, then unmapped: the whole chip.
        {Port::Jq40, 0xEF40, 0x100000, 0x100000, false, 0x20C7, nullptr},
        // Secured: the protected pseudo chip, sized from the access register.
        {Port::Jq63, 0xFAFA, 0x200000, 0x200000, false, 0x20C7, nullptr},
        // The ZV11 sizes from EEPROM word 0x0F as well.
        {Port::Zv11, 0xEF40, 0x10000, 0x80000, true, 0, "ZelMemReadFlash8"},
        // A parallel chip identified by its command cycles through the window;
        // word 0x0F bits 10:9 of the older parts name 64 KiB.
        {Port::Zq66, 0xBFD5, 0x10000, 0x20000, true, 0, "ZelMemReadFlash8"},
    };
    for (const Found &expected : cases) {
        SCOPED_TRACE(AddressOf(expected.port));
        regs(expected.port).Poke(KZQ6X_FLOP, 0);
        ASSERT_EQ(Open(expected.port), ZEL_SUCCESS);
        const ZEL_FLASH_INFORMATION &flash = block(expected.port);
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashSize(handle(expected.port), &size), ZEL_SUCCESS);
        EXPECT_EQ(size, expected.size);
        EXPECT_EQ(flash.FlashChipSize, expected.chip_size);
        EXPECT_EQ(flash.FlashId, expected.id);
        EXPECT_EQ(flash.FlashMappedAddress != nullptr, expected.window);
        EXPECT_EQ(regs(expected.port).Peek(KZQ6X_FLOP), expected.flop);
        // The JQ generation's flash engine registers.
        const bool jq = expected.port == Port::Jq40 || expected.port == Port::Jq63;
        EXPECT_EQ(flash.FlswControlRegister, jq ? KZQ6X_FLSW_CONTROL : 0u);
        EXPECT_EQ(flash.BitBangControlRegister, jq ? KZQ6X_FLA_JQ : KZQ6X_FLA);
        if (expected.port == Port::Zq66) {
            EXPECT_EQ(flash.ChipInformation.FlashSize, 0x20000u);
            EXPECT_GT(model(expected.port).mac_flash().parallel_chip().command_cycles(), 0u);
        }
        const char *filled = zel::module0::PrivateOf(&adapter(expected.port))->FilledNames[ZEL_SLOT_ReadFlash8];
        if (expected.read8) {
            EXPECT_STREQ(filled, expected.read8);
        }
        if (expected.window) {
            // The window shows the chip.
            FillPattern(expected.port);
            u32 value = 0;
            ASSERT_EQ(ZelReadFlash32(handle(expected.port), 0x100, &value), ZEL_SUCCESS);
            EXPECT_EQ(value, (u32)Pattern(0x100) | (u32)Pattern(0x101) << 8 | (u32)Pattern(0x102) << 16 |
                                 (u32)Pattern(0x103) << 24);
        }
    }
}

TEST_F(FlashMapTest, EepromSizeFieldSizesTheZv15Window)
{
    SetEepromWord(Port::Zv15, 0x0F, 0x3400); // 64 KiB << 4: 1 MiB
    ASSERT_EQ(Open(Port::Zv15), ZEL_SUCCESS);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Zv15), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
    EXPECT_EQ(ZelGetEepromFlashSize(handle(Port::Zv15)), 0x100000u);
}

TEST_F(FlashMapTest, WithoutFlashInitialisationTheFlashReportsNoneAndSizeZero)
{
    ASSERT_EQ(Open(Port::Zv15, KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle(Port::Zv15), &id), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(id, 0xFFFF);
    u32 size = 0x1234;
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Zv15), &size), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block(Port::Zv15).FlashMappedAddress, nullptr);
    void *mapped = nullptr;
    EXPECT_EQ(ZelGetFlashAddress(handle(Port::Zv15), &mapped, nullptr), ZEL_FLASH_DOES_NOT_EXIST);
    // Nothing went to the chip.
    EXPECT_TRUE(flash(Port::Zv15).chip().opcodes().empty());
}

TEST_F(FlashMapTest, SecondSizeQueryDoesNotIdentifyAgain)
{
    ASSERT_EQ(Open(Port::Zv15), ZEL_SUCCESS);
    const size_t opcodes = flash(Port::Zv15).chip().opcodes().size();
    const u32 mappings = MappingsInUse();
    void *mapped = block(Port::Zv15).FlashMappedAddress;
    ASSERT_NE(mapped, nullptr);
    for (int i = 0; i < 3; i++) {
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashSize(handle(Port::Zv15), &size), ZEL_SUCCESS);
        EXPECT_EQ(size, 0x10000u);
    }
    EXPECT_EQ(flash(Port::Zv15).chip().opcodes().size(), opcodes);
    EXPECT_EQ(MappingsInUse(), mappings);
    EXPECT_EQ(block(Port::Zv15).FlashMappedAddress, mapped);
}

TEST_F(FlashMapTest, ReleaseGivesTheFlashWindowBack)
{
    const u32 before = MappingsInUse();
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(Open(Port::Zv15), ZEL_SUCCESS);
        EXPECT_NE(block(Port::Zv15).FlashMappedAddress, nullptr);
        Release(Port::Zv15);
        EXPECT_EQ(MappingsInUse(), before);
    }
}

TEST_F(FlashMapTest, IdentificationNeverDrivesTheLinesWithoutTheGrant)
{
    // The firmware keeps the flash: the MAC never grants the lines.
    flash(Port::Jq40).SetGrantWithheld(true);
    const u64 start = Now();
    ASSERT_EQ(Open(Port::Jq40), ZEL_SUCCESS);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Jq40), &size), ZEL_FLASH_DOES_NOT_EXIST);
    EXPECT_EQ(size, 0u);
    // Not one frame reached the chip, and the request was withdrawn each time.
    EXPECT_TRUE(flash(Port::Jq40).chip().opcodes().empty());
    EXPECT_EQ(regs(Port::Jq40).Peek(KZQ6X_FLA_JQ) & KZQ6X_FLA_REQUEST, 0u);
    // Each sequence waited a second at most, not for ever.
    EXPECT_LT(Now() - start, 30 * kSecond);

    // Once the firmware lets go, forcing register access identifies the flash.
    flash(Port::Jq40).SetGrantWithheld(false);
    EXPECT_EQ(_ZelForceAccessToFlashByRegisters(handle(Port::Jq40), 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Jq40), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
    EXPECT_FALSE(flash(Port::Jq40).chip().opcodes().empty());
}

TEST_F(FlashMapTest, FlashIdRegisterOfTheJqGeneration)
{
    ASSERT_EQ(Open(Port::Jq63), ZEL_SUCCESS);
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(LocationOf(Port::Jq63), &device), ZEL_SUCCESS);
    struct Case {
        u32 value;
        STATUS_CODE status;
        u16 id;
        bool unread = false; // the register cannot be read
    };
    const Case cases[] = {
        {0x1225BF00, KZQ6X_FLASH_NOT_PRESENT, 0xBF12}, // an SST part: byte 3 after 0xBF
        {0x1540EF00, KZQ6X_FLASH_NOT_PRESENT, 0xEF40}, // byte 1 << 8 | byte 2
        {0x1540EFFF, KZQ6X_FLASH_NOT_PRESENT, 0xFFFF}, // low byte 0xFF: no flash
        {0xFFFFFF00, KZQ6X_FLASH_NOT_PRESENT, 0xFFFF}, // bits 31:8 all ones: no flash
        {0x1540EF00, KZQ6X_FLASH_NOT_PRESENT, 0xFFFF, true}, // unread: no flash, not a chip of ID 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        std::string error;
        bool mine = false;
        ASSERT_TRUE(flash(Port::Jq63).Configure("mac-flash-id-register", std::to_string(c.value), &error, &mine))
            << error;
        // The JQ63 port has no window: every answer is "no flash window",
        // the ID is what the register says.
        if (c.unread)
            model(Port::Jq63).injected_faults().FailRegisters(0, KZQ6X_FLASH_ID_JQ, KZQ6X_FLASH_ID_JQ + 3,
                                                              zkt::sim::Faults::Access::Read);
        EXPECT_EQ(_ZelKzq6xDetectFlash(handle(Port::Jq63), &device), c.status);
        model(Port::Jq63).injected_faults().Clear();
        EXPECT_EQ(block(Port::Jq63).FlashId, c.id);
        EXPECT_EQ(block(Port::Jq63).FlashPhysicalAddress, 0u);
    }
}

TEST_F(FlashMapTest, FlashWindowAddressesByCode)
{
    struct Case {
        Port port;
        u64 offset; // from memory resource 0, or 1 for a window of its own
        int resource;
    };
    const Case cases[] = {
        {Port::Zv15, 0, 1},
        {Port::Zv20, 0x20000, 0},
        {Port::Jq80, 0x20000, 0},
        {Port::Jq40, 0x20000, 0},
        {Port::Zv11, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(AddressOf(c.port));
        ZEL_DEVICE device = {};
        ASSERT_EQ(ZelGetDeviceInformation(LocationOf(c.port), &device), ZEL_SUCCESS);
        ASSERT_EQ(Open(c.port), ZEL_SUCCESS);
        EXPECT_EQ(block(c.port).FlashPhysicalAddress,
                  ZelGetMemoryResource(&device, c.resource, ZEL_RESOURCE_MEMORY) + c.offset);
        void *mapped = nullptr;
        u64 bus = 0;
        if (block(c.port).FlashMappedAddress) {
            EXPECT_EQ(ZelGetFlashAddress(handle(c.port), &mapped, &bus), ZEL_SUCCESS);
            EXPECT_EQ(mapped, block(c.port).FlashMappedAddress);
            EXPECT_EQ(bus, block(c.port).FlashPhysicalAddress);
            EXPECT_EQ(ZelGetFlashAddress(handle(c.port), nullptr, &bus), ZEL_INVALID_PARAMETER);
        } else {
            EXPECT_EQ(ZelGetFlashAddress(handle(c.port), &mapped, &bus), ZEL_FLASH_DOES_NOT_EXIST);
        }
    }
}

TEST_F(FlashMapTest, FlashInformationAndChipId)
{
    ASSERT_EQ(Open(Port::Zv20), ZEL_SUCCESS);
    u16 id = 0;
    EXPECT_EQ(ZelGetFlashChipId(handle(Port::Zv20), &id), ZEL_SUCCESS);
    EXPECT_EQ(id, 0xEF40);
    u8 copy[ZEL_FLASH_INFORMATION_SIZE] = {};
    EXPECT_EQ(ZelGetFlashInfoStructure(handle(Port::Zv20), copy), ZEL_SUCCESS);
    ZEL_FLASH_INFORMATION information = {};
    memcpy(&information, copy, sizeof(information));
    EXPECT_EQ(information.FlashId, 0xEF40);
    EXPECT_EQ(information.FlashSize, 0x80000u);
    EXPECT_EQ(information.ChipInformation.FlashSize, 0x80000u);
    EXPECT_EQ(information.ChipInformation.SectorEraseCommand, 0x20);
    EXPECT_EQ(information.BitBangControlRegister, KZQ6X_FLA);
}

// The size the NVM configures, by code and words.
TEST_F(FlashMapTest, EepromFlashSizeByCode)
{
    struct Case {
        Port port;
        u32 word;
        u16 value;
        u32 size;
    };
    const Case cases[] = {
        // JQ80: word 0x28 bits 3:1, bit 0 the full size.
        {Port::Jq80, 0x28, 0x0004, 0x20000}, // 256 KiB less the register window
        {Port::Jq80, 0x28, 0x0005, 0x40000}, // the full 256 KiB
        {Port::Jq80, 0x28, 0x0002, 0x20000}, // 128 KiB stays
        {Port::Jq80, 0x28, 0x0006, 0x60000}, // 512 KiB less 128 KiB
        // ZV20: word 0x0F bits 10:8, bit 5 the full size.
        {Port::Zv20, 0x0F, 0x0300, 0x60000},
        {Port::Zv20, 0x0F, 0x0320, 0x80000},
        // JQ40: word 0x11 bits 2:0; below 3 none.
        {Port::Jq40, 0x11, 0x0002, 0},
        {Port::Jq40, 0x11, 0x0004, 0xE0000},
        // ZV15: word 0x0F bits 10:8.
        {Port::Zv15, 0x0F, 0x3200, 0x40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << AddressOf(c.port) << " word " << c.word << " = " << c.value);
        SetEepromWord(c.port, c.word, c.value);
        ASSERT_EQ(Open(c.port, KZQ6X_FLAG_NVM), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetEepromFlashSize(handle(c.port)), c.size);
        Release(c.port);
    }
    // An EEPROM whose checksum does not hold answers 64 KiB.
    model(Port::Zv15).eeprom().SetWord(0x3F, 0x0000);
    ASSERT_EQ(Open(Port::Zv15, KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetEepromFlashSize(handle(Port::Zv15)), 0x10000u);
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The secured flash is the protected pseudo chip, sized from bits 19:17 of
// the flash access register. An access register that cannot be read leaves
// the flash information as it was rather than sizing the flash as 64 KiB.
TEST_F(FlashMapTest, SecuredFlashSizeUnreadLeavesTheFlashAlone)
{
    ASSERT_EQ(Open(Port::Jq63), ZEL_SUCCESS);
    const ZEL_FLASH_INFORMATION &flash = block(Port::Jq63);
    ASSERT_EQ(flash.FlashId, 0xFAFA);
    ASSERT_EQ(flash.FlashChipSize, 0x200000u);
    model(Port::Jq63).injected_faults().FailRegisters(0, KZQ6X_FLA, KZQ6X_FLA + 3, zkt::sim::Faults::Access::Read);
    EXPECT_EQ(_ZelJQ40GetSecuredFlashId(handle(Port::Jq63)), ZEL_SUCCESS);
    model(Port::Jq63).injected_faults().Clear();
    EXPECT_EQ(flash.FlashChipSize, 0x200000u);
    EXPECT_EQ(flash.FlashSize, 0x200000u);
}

// A ZV13 whose NVM shares a flash that answers no identification and is
// write-protected: the chip comes from the opcodes the NVM put in FLOP, the
// ID is the maker's, and the MAC-driven erase is refused.
TEST_F(FlashMapTest, Zv13SharedProtectedFlashFromTheOpcodeRegister)
{
    regs(Port::Zv13).Poke(KZQ6X_FLOP, 0x20C7); // sector erase 0x20: an SST part
    ASSERT_EQ(Open(Port::Zv13), ZEL_SUCCESS);
    EXPECT_EQ(block(Port::Zv13).FlashId, ZelGetMakerVendorId());
    EXPECT_EQ(block(Port::Zv13).ChipInformation.FlashId, 0xBF00);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Zv13), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x80000u);
    EXPECT_EQ(ZelEraseFlashImage(handle(Port::Zv13)), KZQ6X_FLASH_WRITE_FAILED);
    EXPECT_TRUE(flash(Port::Zv13).erase_writes().empty());
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// A ZV13 whose NVM is in a writable flash that answers no identification,
// with an invalid EEPROM: the module tries the known opcode sets through
// the part's own NVM commit until one erases the marker bytes, and keeps
// the opcodes that fit in FLOP.
class Zv13TrialTest : public FlashMapTest {
protected:
    void InvalidateEeprom()
    {
        zkt::sim::GbeEeprom &eeprom = model(Port::Zv13Writable).eeprom();
        eeprom.SetWord(0x3F, (u16)(eeprom.Word(0x3F) ^ 0x5A5A));
    }
    void SetEraseOpcodes(const char *opcodes)
    {
        std::string error;
        bool mine = false;
        ASSERT_TRUE(flash(Port::Zv13Writable).Configure("mac-flash-erase-opcodes", opcodes, &error, &mine)) << error;
    }
};

TEST_F(Zv13TrialTest, TheOpcodeSetTheChipKnowsIdentifiesIt)
{
    InvalidateEeprom();
    ASSERT_EQ(Open(Port::Zv13Writable), ZEL_SUCCESS);
    EXPECT_EQ(block(Port::Zv13Writable).FlashId, 0x9D86); // the PMC set: sector erase 0xD7
    EXPECT_EQ(block(Port::Zv13Writable).ChipInformation.FlashId, 0x9D86);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle(Port::Zv13Writable), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x100000u);
    EXPECT_EQ(flash(Port::Zv13Writable).nvm_commits(), 3u) << "the trial image, the SST set, then the PMC set";
    EXPECT_EQ(regs(Port::Zv13Writable).Peek(KZQ6X_FLOP), 0xD7C7u | KZQ6X_FLOP_4K_SECTORS | KZQ6X_FLOP_NON_SST);
    EXPECT_EQ(flash(Port::Zv13Writable).store().Byte(0x1046), 0xFF);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle(Port::Zv13Writable), 0x11, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xD700);
}

TEST_F(Zv13TrialTest, AChipThatKnowsNoSetIsNotPlaced)
{
    SetEraseOpcodes("0x52:32k,0xd8:64k");
    InvalidateEeprom();
    ASSERT_EQ(Open(Port::Zv13Writable), ZEL_SUCCESS);
    EXPECT_EQ(flash(Port::Zv13Writable).nvm_commits(), 4u) << "the trial image, then each of the three sets";
    EXPECT_EQ(block(Port::Zv13Writable).FlashSize, 0u);
    EXPECT_EQ(block(Port::Zv13Writable).FlashChipSize, 0u);
    EXPECT_EQ(block(Port::Zv13Writable).FlashMappedAddress, nullptr);
    EXPECT_EQ(flash(Port::Zv13Writable).store().Byte(0x1046), 0x00) << "the markers were never erased";
}

// With a valid EEPROM nothing is written: the chip comes from the opcodes
// the NVM already put in FLOP.
TEST_F(Zv13TrialTest, AValidEepromNamesTheChipFromFlop)
{
    regs(Port::Zv13Writable).Poke(KZQ6X_FLOP, 0xD7C7);
    ASSERT_EQ(Open(Port::Zv13Writable), ZEL_SUCCESS);
    EXPECT_EQ(block(Port::Zv13Writable).ChipInformation.FlashId, 0x9D86);
    EXPECT_EQ(flash(Port::Zv13Writable).nvm_commits(), 0u);
    for (const zkt::sim::SpiFlashChip::Operation &operation : flash(Port::Zv13Writable).chip().operations())
        EXPECT_EQ(operation.kind, zkt::sim::SpiFlashChip::Operation::WriteStatus) << "only the unprotect";
}

// EEPROM/flash control tells whether the flash is write-protected (the
// protected path corrects a configuration bit of the NVM and its checksum)
// and whether the NVM is valid (an invalid one is overwritten by the opcode
// trial). A control register that cannot be read tells neither: nothing is
// identified and the NVM is left as it is.
TEST_F(Zv13TrialTest, AnUnreadFlashControlRewritesNoNvm)
{
    regs(Port::Zv13Writable).Poke(KZQ6X_FLOP, 0xD7C7);
    ASSERT_EQ(Open(Port::Zv13Writable), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &eeprom = model(Port::Zv13Writable).eeprom();
    // Word 0x10 bit 4 clear: the protected path sets bit 15 of word 0x23.
    eeprom.SetWord(0x10, (u16)(eeprom.Word(0x10) & ~0x0010));
    eeprom.SetWord(0x23, (u16)(eeprom.Word(0x23) & ~0x8000));
    std::vector<u16> words;
    for (u16 i = 0; i <= 0x3F; i++)
        words.push_back(eeprom.Word(i));
    const struct {
        const char *what;
        u32 skip; // control reads let through before the failing one
    } cases[] = {
        {"the protection", 0},
        {"the NVM's validity", 1},
    };
    // A failed identification forgets the bus address; each case starts
    // from the open's.
    const u64 bus = block(Port::Zv13Writable).FlashPhysicalAddress;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zel::module0::ClearFlashIdentity(&adapter(Port::Zv13Writable));
        block(Port::Zv13Writable).FlashPhysicalAddress = bus;
        model(Port::Zv13Writable)
            .injected_faults()
            .FailRegisters(0, KZQ6X_EECD, KZQ6X_EECD + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        EXPECT_NE(_ZelKzq6xMapAndIdFlash(handle(Port::Zv13Writable)), ZEL_SUCCESS);
        model(Port::Zv13Writable).injected_faults().Clear();
        for (u16 i = 0; i <= 0x3F; i++)
            EXPECT_EQ(eeprom.Word(i), words[i]) << "word " << i;
        EXPECT_EQ(flash(Port::Zv13Writable).nvm_commits(), 0u);
        EXPECT_EQ(block(Port::Zv13Writable).FlashSize, 0u);
    }
}

} // namespace
} // namespace zkt::test

namespace zkt::test {
namespace {

// The chip's erase opcodes and ID answer as settings: good lists taken,
// malformed ones refused with a message.
TEST(GbeFlashSettings, EraseOpcodesAndIdAnswer)
{
    struct Case {
        const char *key, *value;
        bool ok;
    };
    const Case kCases[] = {
        {"mac-flash-erase-opcodes", "0xd7:4k,0xd8:64k,0xc7:chip", true},
        {"mac-flash-erase-opcodes", "0xdb:256", true},
        {"mac-flash-erase-opcodes", "", false},
        {"mac-flash-erase-opcodes", "0xd7", false},
        {"mac-flash-erase-opcodes", "0xd7:3k", false},
        {"mac-flash-erase-opcodes", "0x1d7:4k", false},
        {"mac-flash-erase-opcodes", "0xd7:4k,", false},
        {"mac-flash-jedec", "none", true},
        {"mac-flash-jedec", "0xef4014", true},
        {"mac-flash-jedec", "nothing", false},
    };
    for (const Case &c : kCases) {
        zkt::sim::GbeFlash flash;
        std::string error;
        bool mine = false;
        EXPECT_EQ(flash.Configure(c.key, c.value, &error, &mine), c.ok) << c.key << " " << c.value;
        EXPECT_TRUE(mine);
        EXPECT_EQ(error.empty(), c.ok) << c.key << " " << c.value;
    }
    zkt::sim::GbeFlash flash;
    std::string error;
    bool mine = false;
    ASSERT_TRUE(flash.Configure("mac-flash-erase-opcodes", "0xd7:4k,0xc7:chip", &error, &mine));
    EXPECT_EQ(flash.chip().config().erase_units, (std::map<u8, u32>{{0xD7, 4096}, {0xC7, 0}}));
    ASSERT_TRUE(flash.Configure("mac-flash-jedec", "none", &error, &mine));
    EXPECT_FALSE(flash.chip().config().jedec);
}

} // namespace
} // namespace zkt::test
