// Generic NVM access on the simulated gigabit port: the EEPROM read
// register, SPI and Microwire EEPROMs bit-banged through the control pins,
// the hardware grant, and the 0xBABA checksum against a Python reference.
#include <stdio.h>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

class NvmTest : public GbeTest {
protected:
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
    }

    void UseSpi8()
    {
        model().eeprom().ConfigureByName("spi8");
        std::vector<u16> image(256);
        for (u32 i = 0; i < image.size(); i++)
            image[i] = (u16)(0xA000 + i);
        LoadImage(image, false);
        hw_.nvm.address_width = 8;
        hw_.nvm.page_size = 8;
        hw_.nvm.word_size = 256;
    }

    void UseMicrowire(const char *part, u16 address_bits, u16 words)
    {
        model().eeprom().ConfigureByName(part);
        std::vector<u16> image(words);
        for (u32 i = 0; i < words; i++)
            image[i] = (u16)(0x3C00 + 7 * i);
        LoadImage(image, false);
        hw_.nvm.type = tavo_nvm_eeprom_microwire;
        hw_.nvm.opcode_width = 3;
        hw_.nvm.address_width = address_bits;
        hw_.nvm.word_size = words;
        hw_.nvm.delay_usec = 50;
        hw_.nvm.ops.read = tavo_read_nvm_microwire;
        hw_.nvm.ops.write = tavo_write_nvm_microwire;
    }

    std::string ImageText()
    {
        std::string text;
        for (u16 word : model().eeprom().image()) {
            char part[8];
            snprintf(part, sizeof(part), "%s%04x", text.empty() ? "" : ",", word);
            text += part;
        }
        return text;
    }
};

// The checksum as the NVM layout defines it: words 0x00 to 0x3F add up to
// 0xBABA; the word 0x3F that makes them do so.
const char kChecksumReference[] = R"(
words = [int(w, 16) for w in sys.argv[2].split(',')]
print(sum(words[0:0x40]) & 0xFFFF)
print((0xBABA - sum(words[0:0x3F])) & 0xFFFF)
)";

TEST_F(NvmTest, WordsThroughTheReadRegister)
{
    std::vector<u16> words(8);
    ASSERT_EQ(tavo_read_nvm(&hw_, 0, 8, words.data()), TAVO_OK);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(words[i], model().eeprom().Word(i));
    u16 last = 0;
    EXPECT_EQ(tavo_read_nvm(&hw_, 511, 1, &last), TAVO_OK);
    EXPECT_EQ(last, model().eeprom().Word(511));
    EXPECT_EQ(tavo_read_nvm(&hw_, 511, 2, words.data()), TAVO_E_NVM) << "past the end";
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 0, words.data()), TAVO_E_NVM) << "no words";
    EXPECT_EQ(tavo_read_nvm(&hw_, 512, 1, words.data()), TAVO_E_NVM);
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, nullptr), TAVO_E_NVM);
}

TEST_F(NvmTest, ReadRegisterThatNeverCompletes)
{
    model().SetEerdStuck(true);
    u16 word = 0x1111;
    EXPECT_EQ(tavo_read_nvm(&hw_, 3, 1, &word), TAVO_E_NVM);
    EXPECT_EQ(word, 0x1111);
}

TEST_F(NvmTest, SpiReadsByBitBanging)
{
    hw_.nvm.ops.read = tavo_read_nvm_spi;
    std::vector<u16> words(8);
    ASSERT_EQ(tavo_read_nvm(&hw_, 0x30, 8, words.data()), TAVO_OK);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(words[i], model().eeprom().Word(0x30 + i)) << i;
    const std::vector<u8> opcodes = model().eeprom().opcodes();
    ASSERT_GE(opcodes.size(), 2u);
    EXPECT_EQ(opcodes[0], 0x05) << "ready: read status first";
    EXPECT_EQ(opcodes.back(), 0x03);
    EXPECT_EQ(regs().Peek(TAVO_EECD) & TAVO_EECD_REQ, 0u) << "the grant is given back";
}

TEST_F(NvmTest, SpiEightAddressBitsCarryTheNinthInTheOpcode)
{
    UseSpi8();
    hw_.nvm.ops.read = tavo_read_nvm_spi;
    u16 word = 0;
    model().eeprom().ClearHistory();
    ASSERT_EQ(tavo_read_nvm(&hw_, 128, 1, &word), TAVO_OK);
    EXPECT_EQ(word, 0xA080);
    EXPECT_EQ(model().eeprom().opcodes().back(), 0x0B);

    u16 pair[2] = {};
    model().eeprom().ClearHistory();
    ASSERT_EQ(tavo_read_nvm(&hw_, 127, 2, pair), TAVO_OK);
    EXPECT_EQ(model().eeprom().opcodes().back(), 0x03) << "the start word decides";
    EXPECT_EQ(pair[0], 0xA07F);
    EXPECT_EQ(pair[1], 0xA080);
}

TEST_F(NvmTest, SpiWritesOnePageABurst)
{
    hw_.nvm.ops.read = tavo_read_nvm_spi;
    u16 data[2] = {0x1234, 0x5678};
    const u32 before = model().eeprom().page_programs();
    const u64 start = Now();
    ASSERT_EQ(tavo_write_nvm(&hw_, 15, 2, data), TAVO_OK);
    EXPECT_EQ(model().eeprom().page_programs() - before, 2u) << "word 15 ends the first 32-byte page";
    EXPECT_GE(Now() - start, 2u * 10000000u) << "a page write time a burst";
    EXPECT_EQ(model().eeprom().Word(15), 0x1234);
    EXPECT_EQ(model().eeprom().Word(16), 0x5678);
    u16 back[2] = {};
    ASSERT_EQ(tavo_read_nvm(&hw_, 15, 2, back), TAVO_OK);
    EXPECT_EQ(back[0], 0x1234);
    EXPECT_EQ(back[1], 0x5678);

    // Eight words inside one page take one burst.
    u16 eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const u32 programs = model().eeprom().page_programs();
    ASSERT_EQ(tavo_write_nvm(&hw_, 0x48, 8, eight), TAVO_OK);
    EXPECT_EQ(model().eeprom().page_programs() - programs, 1u);
    EXPECT_EQ(model().eeprom().Word(0x4F), 8);
    EXPECT_EQ(tavo_write_nvm(&hw_, 510, 3, eight), TAVO_E_NVM) << "out of bounds";
}

TEST_F(NvmTest, SpiEightBitWriteAboveWord128)
{
    UseSpi8();
    hw_.nvm.ops.read = tavo_read_nvm_spi;
    u16 data[3] = {0xBEEF, 0xCAFE, 0xF00D};
    ASSERT_EQ(tavo_write_nvm(&hw_, 200, 3, data), TAVO_OK);
    EXPECT_EQ(model().eeprom().Word(200), 0xBEEF);
    EXPECT_EQ(model().eeprom().Word(202), 0xF00D);
    EXPECT_EQ(model().eeprom().Word(200 - 128), 0xA000 + 72) << "the lower half is untouched";
}

TEST_F(NvmTest, MicrowireReadAndWrite)
{
    for (const auto &[part, bits, words] : {std::tuple{"microwire6", 6, 64}, std::tuple{"microwire8", 8, 256}}) {
        UseMicrowire(part, (u16)bits, (u16)words);
        std::vector<u16> read(4);
        ASSERT_EQ(tavo_read_nvm(&hw_, (u16)(words - 4), 4, read.data()), TAVO_OK) << part;
        for (u32 i = 0; i < 4; i++)
            EXPECT_EQ(read[i], model().eeprom().Word(words - 4 + i)) << part;
        u16 data[3] = {0x0102, 0x0304, 0xFFFE};
        ASSERT_EQ(tavo_write_nvm(&hw_, 5, 3, data), TAVO_OK) << part;
        EXPECT_EQ(model().eeprom().Word(5), 0x0102) << part;
        EXPECT_EQ(model().eeprom().Word(7), 0xFFFE) << part;
        EXPECT_EQ(model().eeprom().Word(8), 0x3C00 + 56) << part;
        const std::vector<u8> opcodes = model().eeprom().opcodes();
        EXPECT_EQ(opcodes.back(), 0x10) << "erase/write disabled at the end";
        EXPECT_EQ(tavo_read_nvm(&hw_, (u16)words, 1, read.data()), TAVO_E_NVM);
    }
}

TEST_F(NvmTest, GrantThatNeverComes)
{
    hw_.nvm.ops.read = tavo_read_nvm_spi;
    model().SetNvmGrantWithheld(true);
    u16 word = 0;
    const u64 start = Now();
    EXPECT_EQ(tavo_read_nvm(&hw_, 0, 1, &word), TAVO_E_NVM);
    EXPECT_GE(Now() - start, 1000u * 5000u);
    EXPECT_EQ(regs().Peek(TAVO_EECD) & TAVO_EECD_REQ, 0u) << "the request is withdrawn";
}

TEST_F(NvmTest, ChecksumAgainstTheReference)
{
    std::vector<std::string> lines = RunPython(kChecksumReference, {ImageText()});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::stoul(lines[0]), 0xBABAu) << "the default image is right";
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);

    model().eeprom().SetWord(0x10, (u16)(model().eeprom().Word(0x10) + 1));
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_E_NVM);
    lines = RunPython(kChecksumReference, {ImageText()});
    ASSERT_EQ(lines.size(), 2u);
    const u16 expected = (u16)std::stoul(lines[1]);

    EXPECT_EQ(tavo_update_nvm_checksum(&hw_), TAVO_OK);
    EXPECT_EQ(model().eeprom().Word(0x3F), expected);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);
    lines = RunPython(kChecksumReference, {ImageText()});
    EXPECT_EQ(std::stoul(lines[0]), 0xBABAu);

    // The same over a Microwire part.
    UseMicrowire("microwire6", 6, 64);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_E_NVM);
    EXPECT_EQ(tavo_update_nvm_checksum(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);
    lines = RunPython(kChecksumReference, {ImageText()});
    EXPECT_EQ(std::stoul(lines[0]), 0xBABAu);

    // A read failure is returned, not a checksum verdict.
    hw_.nvm.word_size = 0x20;
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_E_NVM);
}

} // namespace
} // namespace zkt::test
