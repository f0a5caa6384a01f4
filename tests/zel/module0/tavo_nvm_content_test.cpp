// NVM content on the simulated gigabit port: the part number in both
// formats, protected blocks from the adapter and from an image, and the
// version words.
#include <string.h>

#include "gbe_test_support.h"

namespace zkt::test {
namespace {

// Places chosen words in the simulated EEPROM or the on-chip version registers, calls the shared
// code through hw_, and checks the fields, status codes or words that result. Functions that take
// an image pointer work on that word array when one is given and on the adapter when it is null,
// so the same data can be followed through both paths. Tests choose another part by overwriting
// hw_.mac.type after setup. State carries on within a test: many checks rely on words, buffers or
// sizes left by earlier calls.
class ContentTest : public GbeTest {
protected:
    // The override replaces the base setup, so GbeTest::SetUp has to be called by name, and before
    // the shared code's setup.
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
    }
    // Pairs are word offset and value, stored in list order. Words not listed keep their value, so
    // a test can change one word of an earlier layout.
    void SetWords(std::initializer_list<std::pair<u16, u16>> words)
    {
        for (const auto &[offset, value] : words)
            model().eeprom().SetWord(offset, value);
    }
};

TEST_F(ContentTest, PartNumberAsAString)
{
    u32 length = 0;
    ASSERT_EQ(tavo_read_pba_length(&hw_, &length), TAVO_OK);
    // The 11 bytes are the 10 characters of "G12345-001" and the terminating NUL; the section's
    // first word is its own length and holds no text.
    EXPECT_EQ(length, 11u) << "six words of section: 2 x 6 - 1 bytes";
    char text[32] = {};
    ASSERT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, sizeof(text)), TAVO_OK);
    EXPECT_STREQ(text, "G12345-001");
    // One byte short: the text would fit in 10, but not its NUL.
    EXPECT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, 10), TAVO_E_NO_SPACE);
    u32 number = 0;
    EXPECT_EQ(tavo_read_pba_num(&hw_, &number), TAVO_E_NOT_IMPLEMENTED) << "a string has no number";

    // By the same rule, 2 x 1 - 1 = 1 byte, which is just the NUL, so a buffer of one byte is
    // enough.
    SetWords({{0x30, 1}}); // a section of its length word only
    ASSERT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, 1), TAVO_OK);
    EXPECT_STREQ(text, "");
    // Neither value can be a section length: it counts its own word, so 0 is impossible, and
    // 0xFFFF is what an erased word reads as.
    for (u16 bad : {0x0000, 0xFFFF}) {
        SetWords({{0x30, bad}});
        EXPECT_EQ(tavo_read_pba_length(&hw_, &length), TAVO_E_PBA_SECTION);
        EXPECT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, sizeof(text)), TAVO_E_PBA_SECTION);
    }
    EXPECT_EQ(tavo_read_pba_string(&hw_, nullptr, 10), TAVO_E_INVALID_ARGUMENT);
    EXPECT_EQ(tavo_read_pba_length(&hw_, nullptr), TAVO_E_INVALID_ARGUMENT);
}

TEST_F(ContentTest, LegacyPartNumber)
{
    // Without the 0xFAFA marker in word 8, the two words are the number itself: 0x1234 gives
    // "1234", the high byte of 0x5678 gives "56", then come "-0" and the low byte "78".
    SetWords({{0x08, 0x1234}, {0x09, 0x5678}});
    char text[16] = {};
    ASSERT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, 11), TAVO_OK);
    EXPECT_STREQ(text, "123456-078");
    SetWords({{0x08, 0xABCD}, {0x09, 0xEF09}});
    ASSERT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, 11), TAVO_OK);
    EXPECT_STREQ(text, "ABCDEF-009");
    EXPECT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, 10), TAVO_E_NO_SPACE);
    u32 length = 0, number = 0;
    EXPECT_EQ(tavo_read_pba_length(&hw_, &length), TAVO_OK);
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(tavo_read_pba_num(&hw_, &number), TAVO_OK);
    // Word 8 is the upper half: 0xABCD << 16 | 0xEF09. The "-0" exists in the text only.
    EXPECT_EQ(number, 0xABCDEF09u);
}

TEST_F(ContentTest, FlashlessPartsHaveNoPartNumberString)
{
    // The EEPROM still holds the string that reads well on the default part, so the refusal comes
    // from the MAC type alone.
    hw_.mac.type = tavo_jq41;
    char text[16] = {};
    EXPECT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, sizeof(text)), TAVO_E_PBA_SECTION);
    hw_.mac.type = tavo_jq40;
    EXPECT_EQ(tavo_read_pba_string(&hw_, (u8 *)text, sizeof(text)), TAVO_E_PBA_SECTION);
}

TEST_F(ContentTest, RawPartNumberBetweenAdapterAndImage)
{
    u16 size = 0;
    ASSERT_EQ(tavo_get_pba_block_size(&hw_, nullptr, 0, &size), TAVO_OK);
    EXPECT_EQ(size, 6);
    u16 block[8] = {};
    tavo_pba pba = {{0, 0}, block};
    // The 8 is the room in the block buffer, in words; the section needs 6.
    ASSERT_EQ(tavo_read_pba_raw(&hw_, nullptr, 0, 8, &pba), TAVO_OK);
    EXPECT_EQ(pba.word[0], 0xFAFA);
    EXPECT_EQ(pba.word[1], 0x30);
    EXPECT_EQ(block[0], 6);
    EXPECT_EQ(block[1], ('G' << 8) | '1');
    EXPECT_EQ(tavo_read_pba_raw(&hw_, nullptr, 0, 5, &pba), TAVO_E_PARAM) << "block buffer too small";

    // Into an image and back out of it.
    std::vector<u16> image(0x40, 0xFFFF);
    // Writes words 8 and 9 and then the section at the offset in pba.word[1], so the image gets
    // the adapter's layout.
    ASSERT_EQ(tavo_write_pba_raw(&hw_, image.data(), (u32)image.size(), &pba), TAVO_OK);
    EXPECT_EQ(image[8], 0xFAFA);
    EXPECT_EQ(image[0x30], 6);
    ASSERT_EQ(tavo_get_pba_block_size(&hw_, image.data(), (u32)image.size(), &size), TAVO_OK);
    EXPECT_EQ(size, 6);
    u16 copy[8] = {};
    tavo_pba from_image = {{0, 0}, copy};
    ASSERT_EQ(tavo_read_pba_raw(&hw_, image.data(), (u32)image.size(), 8, &from_image), TAVO_OK);
    EXPECT_EQ(memcmp(copy, block, sizeof(copy)), 0);

    // Images too small for the words or the section are refused.
    EXPECT_EQ(tavo_get_pba_block_size(&hw_, image.data(), 9, &size), TAVO_E_PARAM);
    // An image of 0x30 words ends at index 0x2F, just before the section's length word.
    EXPECT_EQ(tavo_get_pba_block_size(&hw_, image.data(), 0x30, &size), TAVO_E_PARAM);
    EXPECT_EQ(tavo_read_pba_raw(&hw_, image.data(), 0x36, 8, &from_image), TAVO_E_PARAM);
    // The section fills 0x30 to 0x35, so an image of 0x35 words lacks its last word.
    EXPECT_EQ(tavo_write_pba_raw(&hw_, image.data(), 0x35, &pba), TAVO_E_PARAM);
    EXPECT_EQ(tavo_read_pba_raw(&hw_, nullptr, 0, 8, nullptr), TAVO_E_PARAM);

    // Legacy words copy without a section.
    std::vector<u16> legacy(16, 0);
    legacy[8] = 0x1234;
    legacy[9] = 0x5678;
    ASSERT_EQ(tavo_get_pba_block_size(&hw_, legacy.data(), 16, &size), TAVO_OK);
    EXPECT_EQ(size, 0);
    // A legacy number has no section, so a null block with room for 0 words is accepted.
    tavo_pba plain = {{0, 0}, nullptr};
    EXPECT_EQ(tavo_read_pba_raw(&hw_, legacy.data(), 16, 0, &plain), TAVO_OK);
    EXPECT_EQ(plain.word[1], 0x5678);
}

TEST_F(ContentTest, ProtectedBlocksFromATable)
{
    // A section at pointer 0x60 (size word: 8 bytes), a firmware module at
    // pointer 0x80 with its marker, a module without its marker, and a
    // pointer that says "absent".
    SetWords({{0x50, 0x60}, {0x60, 0xAAAA}, {0x61, 8}, {0x62, 0x1111}, {0x63, 0x2222},
              {0x51, 0x80}, {0x80, 0x4C56}, {0x81, 3 << 9}, {0x82, 0x3333},
              {0x52, 0x90}, {0x90, 0x1234}, {0x91, 2 << 9},
              {0x53, 0xFFFF}});
    // With the flag true, the word at the first offset is a pointer to the block; with false, the
    // offset is the block itself.
    tavo_nvm_protected_block table[] = {
        {0x50, TAVO_PROTECTED_BLOCK_SECTION, true, 0, 0, 0xFFFF, nullptr},
        {0x51, TAVO_PROTECTED_BLOCK_MODULE, true, 0, 0, 0xFFFF, nullptr},
        {0x52, TAVO_PROTECTED_BLOCK_MODULE, true, 0, 0, 0xFFFF, nullptr},
        {0x53, TAVO_PROTECTED_BLOCK_SECTION, true, 0, 0, 0xFFFF, nullptr},
        {0x05, 0x0200, false, 0, 1, 0xFFFF, nullptr}, // a type not asked for
    };
    u16 count = 0;
    const u32 types = TAVO_PROTECTED_BLOCK_SECTION | TAVO_PROTECTED_BLOCK_MODULE;
    // With no output array the call only counts the matches, which tells the caller how many
    // entries to provide.
    ASSERT_EQ(tavo_get_protected_blocks_from_table(&hw_, table, 5, nullptr, &count, types, nullptr, 0), TAVO_OK);
    EXPECT_EQ(count, 2u) << "the absent one and the one without marker are skipped";

    tavo_nvm_protected_block found[2] = {};
    // The count goes in as the capacity of the array; one entry cannot hold two matches. It is
    // passed by address, so it is set again before the next try.
    u16 room = 1;
    EXPECT_EQ(tavo_get_protected_blocks_from_table(&hw_, table, 5, found, &room, types, nullptr, 0),
              TAVO_E_NO_SPACE);
    room = 2;
    ASSERT_EQ(tavo_get_protected_blocks_from_table(&hw_, table, 5, found, &room, types, nullptr, 0), TAVO_OK);
    EXPECT_EQ(found[0].word_offset, 0x50);
    EXPECT_EQ(found[0].size, 4u) << "8 bytes";
    EXPECT_EQ(found[1].word_offset, 0x51);
    // The module's size is in words, from bit 9 up of its second word: 3 << 9 gives 3, covering
    // 0x80 to 0x82.
    EXPECT_EQ(found[1].size, 3u);

    u16 section[4] = {}, module[3] = {};
    // The search leaves the buffers to the caller, who sizes them from the sizes found.
    found[0].buffer = section;
    found[1].buffer = module;
    ASSERT_EQ(tavo_read_protected_blocks(&hw_, found, 2, nullptr, 0), TAVO_OK);
    EXPECT_EQ(section[2], 0x1111);
    EXPECT_EQ(module[0], 0x4C56);
    EXPECT_EQ(module[2], 0x3333);

    // Every block needs a buffer before anything is read.
    found[1].buffer = nullptr;
    // Had the first block been read before the second's missing buffer was noticed, this would
    // have become 0xAAAA.
    section[0] = 0x7777;
    EXPECT_EQ(tavo_read_protected_blocks(&hw_, found, 2, nullptr, 0), TAVO_E_INVALID_ARGUMENT);
    EXPECT_EQ(section[0], 0x7777);
    EXPECT_EQ(tavo_read_protected_blocks(&hw_, found, 0, nullptr, 0), TAVO_OK);

    // An absent block has size 0 and cannot be merged.
    tavo_nvm_protected_block absent = table[3];
    absent.buffer = section;
    EXPECT_EQ(tavo_get_protected_block_size(&hw_, &absent, nullptr, 0), TAVO_OK);
    EXPECT_EQ(absent.size, 0u);
    EXPECT_EQ(tavo_write_protected_blocks(&hw_, &absent, 1, nullptr, 0), TAVO_E_NVM);
}

TEST_F(ContentTest, MergingKeepsTheBitsOutsideTheMask)
{
    SetWords({{0x70, 0xAB12}, {0x71, 0xCD34}});
    u16 data[2] = {0x0099, 0x0088};
    tavo_nvm_protected_block block = {0x70, TAVO_PROTECTED_BLOCK_SECTION, false, 0, 2, 0x00FF, data};

    // Into an image: the high bytes come from the adapter, not from the image.
    std::vector<u16> image(0x80, 0x5555);
    ASSERT_EQ(tavo_write_protected_blocks(&hw_, &block, 1, image.data(), (u32)image.size()), TAVO_OK);
    // (0xAB12 & 0xFF00) | 0x0099 = 0xAB99; keeping the image's own high byte would have given
    // 0x5599.
    EXPECT_EQ(image[0x70], 0xAB99);
    EXPECT_EQ(image[0x71], 0xCD88);
    // The block's second word is at index 0x71, one past the end of an image of 0x71 words.
    EXPECT_EQ(tavo_write_protected_blocks(&hw_, &block, 1, image.data(), 0x71), TAVO_E_INVALID_ARGUMENT);

    // Into the adapter.
    ASSERT_EQ(tavo_write_protected_blocks(&hw_, &block, 1, nullptr, 0), TAVO_OK);
    EXPECT_EQ(model().eeprom().Word(0x70), 0xAB99);
    EXPECT_EQ(model().eeprom().Word(0x71), 0xCD88);

    // Reading a block out of an image checks its bounds.
    u16 out[2] = {};
    block.buffer = out;
    EXPECT_EQ(tavo_read_protected_blocks(&hw_, &block, 1, image.data(), (u32)image.size()), TAVO_OK);
    // Reading ignores the mask: the whole word comes back, not just 0x88.
    EXPECT_EQ(out[1], 0xCD88);
    EXPECT_EQ(tavo_read_protected_blocks(&hw_, &block, 1, image.data(), 0x71), TAVO_E_INVALID_ARGUMENT);
}

TEST_F(ContentTest, VersionWords)
{
    struct Case {
        const char *name;
        tavo_mac_type type;
        u16 version;
        u16 etrack_low;
        u16 etrack_high;
        u16 major;
        u16 minor;
        u16 build;
        u32 etrack;
    };
    const Case cases[] = {
        {"ZV15, version word as it is", tavo_zv15, 0x1234, 0x0012, 0x3456, 1, 0x23, 4, 0x00123456},
        {"ZV15, eTrack high half first: decimal minor", tavo_zv15, 0x1234, 0x0012, 0x8000, 1, 23, 0, 0x80000012},
        {"JQ80, minor from bits 4-11", tavo_jq80, 0x1234, 0x0001, 0x0002, 1, 23, 0, 0x00010002},
        {"JQ80, minor from bits 0-7", tavo_jq80, 0x1034, 0x0001, 0x0002, 1, 34, 0, 0x00010002},
        {"JQ80, no eTrack", tavo_jq80, 0x1034, 0x0001, 0x9000, 1, 34, 0, 0},
        {"an older part reads nothing more", tavo_zq61, 0x1234, 0x0001, 0x0002, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        hw_.mac.type = c.type;
        // 0xFFFF in word 0x3D means no option ROM, hence or_valid false below.
        SetWords({{0x05, c.version}, {0x42, c.etrack_low}, {0x43, c.etrack_high}, {0x3D, 0xFFFF}});
        tavo_fw_version version;
        // The fill shows that fields a part does not supply are cleared by the call, not left
        // alone.
        memset(&version, 0xEE, sizeof(version));
        tavo_get_fw_version(&hw_, &version);
        EXPECT_EQ(version.eeprom_major, c.major) << c.name;
        EXPECT_EQ(version.eeprom_minor, c.minor) << c.name;
        EXPECT_EQ(version.eeprom_build, c.build) << c.name;
        EXPECT_EQ(version.etrack_id, c.etrack) << c.name;
        EXPECT_FALSE(version.or_valid) << c.name;
    }

    // The option ROM of a JQ63.
    hw_.mac.type = tavo_jq63;
    // Word 0x3D is the option ROM's base, and the version words lie 0x83 and 0x84 above it. 0x0512
    // and 0x3407 split into major 0x05, build 0x12 and 0x34 joined, and patch 0x07.
    SetWords({{0x3D, 0x0100}, {0x0183, 0x0512}, {0x0184, 0x3407}});
    tavo_fw_version version = {};
    tavo_get_fw_version(&hw_, &version);
    EXPECT_TRUE(version.or_valid);
    EXPECT_EQ(version.option_rom_major, 0x05);
    EXPECT_EQ(version.option_rom_build, 0x1234);
    EXPECT_EQ(version.option_rom_patch, 0x07);
}

TEST_F(ContentTest, OnChipNvmVersionOfTheFlashlessParts)
{
    // The version records at the top: dword 61 holds 1.3 in its first field
    // (major 1, minor 3) and image type 5, the second field empty.
    auto set = [&](u32 index, u32 value) { regs().Poke(TAVO_ONVM + 4 * index, value); };
    for (u32 i = 0; i < 64; i++)
        set(i, 0);
    set(61, (0x13u << 3) | (5u << 23));
    hw_.mac.type = tavo_jq41;
    tavo_fw_version version = {};
    EXPECT_EQ(tavo_get_fw_version(&hw_, &version), TAVO_OK);
    // The field 0x13 has the major number in its high nibble and the minor in its low one.
    EXPECT_EQ(version.otp_major, 1);
    EXPECT_EQ(version.otp_minor, 3);
    EXPECT_EQ(version.otp_image_type, 5);

    // A later update in the second field of a used record.
    set(61, (0x13u << 3) | (0x21u << 13) | (5u << 23) | 1);
    set(60, 1);
    // Cleared so that the 1.3 read before cannot pass for a new result.
    version = {};
    EXPECT_EQ(tavo_read_onvm_version(&hw_, &version), TAVO_OK);
    // Both fields of dword 61 are filled now, and the second, 0x21 at bit 13, wins over 0x13.
    EXPECT_EQ(version.otp_major, 2);
    EXPECT_EQ(version.otp_minor, 1);

    // Unused records with both fields taken all the way down: no version,
    // and the record is left as it was.
    for (u32 i = 0; i < 64; i++)
        set(i, 0x007FFFF8);
    // A value no record here encodes, so any write by the failing call would show.
    version.otp_major = 9;
    EXPECT_EQ(tavo_read_onvm_version(&hw_, &version), TAVO_E_ONVM_NOT_FOUND);
    EXPECT_EQ(version.otp_major, 9);
}

} // namespace
} // namespace zkt::test
