// The manageability CRC walk of the 10-gigabit module: the WQ70 SMBus block's
// CRC-8 against python3-crcmod, its update and validation in an image and on
// the EEPROM, the ASF walk, the WQ70 flash-image checks, and the WQ72
// family's firmware CRCs wherever the module lies.
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../support/test_paths.h"
#include "dulme_test_support.h"
#include "os_process.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kNvmFlag = 0x20000000;

// CRC-8 of the bytes by python3-crcmod (polynomial 0x07, initial 0).
u8 CrcmodCrc8(const std::vector<u8> &bytes)
{
    const std::string in = UniqueTempPath("crc8-in"), out = UniqueTempPath("crc8-out");
    {
        std::ofstream file(in);
        for (u8 b : bytes)
            file << (int)b << ' ';
    }
    const std::string script = "import sys, crcmod\n"
                               "f = crcmod.mkCrcFun(0x107, initCrc=0, rev=False)\n"
                               "data = bytes(int(v) for v in open(sys.argv[1]).read().split())\n"
                               "open(sys.argv[2], 'w').write(str(f(data)))\n";
    EXPECT_EQ(zel::os::RunProgram("/usr/bin/python3", {"-c", script, in, out}), 0);
    int value = -1;
    std::ifstream(out) >> value;
    std::remove(in.c_str());
    std::remove(out.c_str());
    return (u8)value;
}

class DulmeCrcTest : public DulmeHostTest {};

TEST_F(DulmeCrcTest, Wq70SmbusBlockCrcMatchesCrcmodAndUpdates)
{
    ASSERT_EQ(Open(1, kNvmFlag), ZEL_SUCCESS);
    // An image: module at word 0x100 (word 15), its SMBus pointer (module + 6) to a 5-word block.
    std::vector<u16> image(1024, 0);
    image[15] = 0x100;
    image[0x106] = 0x200;
    image[0x200] = 0xAB05; // length 5, stale CRC 0xAB
    const u16 block[] = {0x1122, 0x3344, 0x5566, 0x7788};
    for (u32 i = 0; i < 4; i++)
        image[0x201 + i] = block[i];
    std::vector<u8> bytes = {0x05, 0x00};
    for (u16 w : block) {
        bytes.push_back((u8)w);
        bytes.push_back((u8)(w >> 8));
    }
    const u8 expected = CrcmodCrc8(bytes);

    u8 crc = 0;
    u16 pointer = 0;
    ASSERT_EQ(_ZelWQ70CalculateSmbusAsf2Crc(handle_, image.data(), 1024, nullptr, 0x106, &crc, &pointer), ZEL_SUCCESS);
    EXPECT_EQ(pointer, 0x200);
    EXPECT_EQ(crc, expected);
    EXPECT_EQ(_ZelWQ70EvaluateSmbusAsf2Crc(handle_, image.data(), 1024, nullptr, 0x106, 0), ZEL_MANAGEABILITY_CRC_BAD);
    ASSERT_EQ(_ZelWQ70EvaluateSmbusAsf2Crc(handle_, image.data(), 1024, nullptr, 0x106, 1), ZEL_SUCCESS);
    EXPECT_EQ(image[0x200], (u16)(expected << 8 | 0x05));
    EXPECT_EQ(_ZelWQ70EvaluateSmbusAsf2Crc(handle_, image.data(), 1024, nullptr, 0x106, 0), ZEL_SUCCESS);
    // Too small an image; a block past the image's end.
    EXPECT_EQ(_ZelWQ70CalculateSmbusAsf2Crc(handle_, image.data(), 510, nullptr, 0x106, &crc, &pointer),
              ZEL_INVALID_PARAMETER);
    image[0x106] = 0x3FE;
    image[0x3FE] = 0x0008;
    EXPECT_EQ(_ZelWQ70CalculateSmbusAsf2Crc(handle_, image.data(), 1024, nullptr, 0x106, &crc, &pointer),
              ZEL_MANAGEABILITY_CRC_FAILED);

    // The same block on the EEPROM.
    std::vector<u16> words = zkt::sim::DulmeNvm::DefaultImage(1024);
    words[0x106] = 0x200;
    for (u32 i = 0; i < 5; i++)
        words[0x200 + i] = i ? block[i - 1] : 0x0005;
    Model(1).nvm().eeprom().SetImage(words);
    ASSERT_EQ(_ZelWQ70EvaluateSmbusAsf2Crc(handle_, nullptr, 0, nullptr, 0x106, 1), ZEL_SUCCESS);
    EXPECT_EQ(Model(1).nvm().eeprom().Word(0x200), (u16)(expected << 8 | 0x05));
}

TEST_F(DulmeCrcTest, WalkAndFlashImageChecks)
{
    ASSERT_EQ(Open(1, kNvmFlag), ZEL_SUCCESS);
    struct Case {
        const char *name;
        u32 words;
        u16 bank0, bank1, pointer;
        STATUS_CODE status;
    } cases[] = {
        {"3000 words", 3000, 0x40, 0x40, 0x8002, ZEL_EEPROM_IMAGE_BAD},
        {"no valid bank", 4096, 0x00, 0x80, 0x8002, ZEL_EEPROM_IMAGE_BAD},
        {"module pointer without bit 15", 4096, 0x40, 0, 0x0002, ZEL_EEPROM_IMAGE_BAD},
        {"module past the image", 4096, 0x40, 0, 0x8002, ZEL_FLASH_IMAGE_BAD},
    };
    for (const Case &c : cases) {
        std::vector<u16> image(c.words, 0);
        image[0] = c.bank0;
        image[15] = c.pointer;
        if (c.words >= 4096)
            image[2048] = c.bank1;
        EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, image.data(), c.words), c.status) << c.name;
    }
    // No firmware module (word 15 erased): nothing to check.
    std::vector<u16> image(1024, 0);
    image[15] = 0xFFFF;
    EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, image.data(), 1024), ZEL_SUCCESS);
}

TEST_F(DulmeCrcTest, Wq72FirmwareCrcsStayWithTheirModule)
{
    // A WQ72 firmware module's pointer list: section 0 at the module itself
    // (9 words, its CRC word right after), entry 2 pointing 0x10 words on to
    // a 3-word section. A flash image may carry the module past word 0xFFFF;
    // its CRCs belong to the module wherever it lies, and no other word of
    // the image may change.
    ASSERT_EQ(Open(3, kNvmFlag), ZEL_SUCCESS);
    struct Case {
        const char *name;
        u16 pointer; // word 15
        u32 base, words;
    } cases[] = {{"module at word 0x100", 0x0100, 0x100, 0x400},
                 {"module past word 0xFFFF", 0x8020, 0x10000, 0x10100}};
    std::vector<u16> crcs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u16> image(c.words);
        for (u32 i = 0; i < c.words; i++)
            image[i] = (u16)(i * 3 + 1);
        image[15] = c.pointer;
        const u32 b = c.base;
        for (u32 j = 1; j < 9; j++)
            image[b + j] = j == 2 ? 0x10 : 0;
        image[b] = 9;
        image[b + 9] = 0x1100; // stale
        image[b + 0x12] = 3;
        image[b + 0x13] = 0x1234;
        image[b + 0x14] = 0x5678;
        image[b + 0x15] = 0x2200; // stale
        const std::vector<u16> before = image;
        EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, image.data(), c.words), ZEL_FIRMWARE_CRC_BAD);
        ASSERT_EQ(ZelUpdateManageabilityCrcs(handle_, image.data(), c.words), ZEL_SUCCESS);
        for (u32 i = 0; i < c.words; i++) {
            if (i != b + 9 && i != b + 0x15) {
                ASSERT_EQ(image[i], before[i]) << "word 0x" << std::hex << i;
            }
        }
        EXPECT_EQ(image[b + 9] & 0xFF, 0);
        EXPECT_EQ(image[b + 0x15] & 0xFF, 0);
        EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, image.data(), c.words), ZEL_SUCCESS);
        crcs.push_back(image[b + 9]);
        crcs.push_back(image[b + 0x15]);
    }
    // The same module content gives the same CRCs wherever it lies.
    EXPECT_EQ(crcs[0], crcs[2]);
    EXPECT_EQ(crcs[1], crcs[3]);

    // On the EEPROM a module past word 0xFFFF is out of reach: the update
    // writes nothing (word 0 would read as a 2-word section).
    std::vector<u16> words = zkt::sim::DulmeNvm::DefaultImage(1024);
    words[0] = 2;
    words[15] = 0x8020;
    Model(3).nvm().eeprom().SetImage(words);
    EXPECT_EQ(ZelUpdateManageabilityCrcs(handle_, nullptr, 0), ZEL_EEPROM_INDEX_BAD);
    for (u32 i = 0; i < 1024; i++)
        ASSERT_EQ(Model(3).nvm().eeprom().Word(i), words[i]) << "word 0x" << std::hex << i;
}

} // namespace
} // namespace zkt::test
