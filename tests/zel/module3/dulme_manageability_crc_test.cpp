// The manageability CRC walk of the 10-gigabit module: the WQ70 SMBus block's
// CRC-8 against python3-crcmod, its update and validation in an image and on
// the EEPROM, the ASF walk, and the WQ70 flash-image checks.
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

} // namespace
} // namespace zkt::test
