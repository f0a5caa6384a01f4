// NVM identity and version records of the shared 10-gigabit code, read from
// and written to the model's EEPROM on an open ZV59 (and WQ70).
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"

namespace zkt::test {
namespace {

// Checks how the shared 10-gigabit code decodes and writes NVM records by placing known words in a
// simulated EEPROM and calling the driver functions on the open adapter. OpenWith lays the listed
// words over a default image, hands it to the model and then opens the port, and Release must come
// before the next OpenWith in a loop. FailReadsOf then makes one word unreadable, so that a test
// can follow the error through every read that depends on it. Expected values follow from the
// words listed in each test, and writes are confirmed by reading the model directly rather than
// through the driver.
class DulmeIdentityTest : public DulmeHostTest {
protected:
    // Words are given as {offset, value} pairs, and a repeated offset keeps its last value.
    // Offsets must stay below 1024, since the vector is indexed without a range check. The
    // checksum word is not recomputed here, so an image with changed words may no longer match it.
    void OpenWith(u8 device, const std::vector<std::pair<u16, u16>> &words, u8 function = 0)
    {
        std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
        for (const auto &[at, value] : words)
            image[at] = value;
        // The image goes in before the open, so that everything the adapter reads from then on
        // comes from it.
        Model(device, function).nvm().eeprom().SetImage(image);
        ASSERT_EQ(Open(device, 0, function), ZEL_SUCCESS);
    }
    // Looks only at device 0, function 0; the tests on device 1 go through Model(1) themselves.
    u16 Word(u16 at) { return Model(0).nvm().eeprom().Word(at); }
    // A word whose register reads fail from now on. One read is done first:
    // the first read after the open sets the EEPROM's parameters and goes
    // bit by bit, which the marked word does not refuse.
    void FailReadsOf(u16 word, bool failing = true)
    {
        u16 any = 0;
        ASSERT_EQ(dulme_read_eeprom(&hw(), 0, &any), DULME_OK);
        Model(0).nvm().SetFailingRead(word, failing);
    }
};

// Word 0x28 points to the block at 0x200, which holds three words for each port with the low byte
// first: 0x2211, 0x4433, 0x6655 read back as 11 22 33 44 55 66.
TEST_F(DulmeIdentityTest, SanMacBothPortsAndMissingBlock)
{
    OpenWith(0, {{0x28, 0x200}, {0x200, 0x2211}, {0x201, 0x4433}, {0x202, 0x6655}, {0x203, 0xBBAA}});
    u8 mac[6] = {};
    ASSERT_EQ(dulme_get_san_mac_addr(&hw(), mac), DULME_OK);
    EXPECT_EQ(std::vector<u8>(mac, mac + 6), (std::vector<u8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    u8 other[6] = {1, 2, 3, 4, 5, 6};
    // With the hook gone, nothing can put back the real function number, and the port set by hand
    // on the next line is the one used. Port 1 then starts at 0x200 + 3 = 0x203, where bytes 1 and
    // 2 are stored as 0x0201.
    hw().mac.ops.set_lan_id = nullptr;
    hw().bus.func = 1; // port 1's three words follow port 0's
    ASSERT_EQ(dulme_set_san_mac_addr(&hw(), other), DULME_OK);
    EXPECT_EQ(Word(0x203), 0x0201);
    EXPECT_EQ(Word(0x205), 0x0605);
    ASSERT_EQ(dulme_get_san_mac_addr(&hw(), mac), DULME_OK);
    EXPECT_EQ(std::vector<u8>(mac, mac + 6), std::vector<u8>(other, other + 6));

    // Both 0xFFFF and 0 mean that there is no block. Reading still succeeds and fills the address
    // with 0xFF, while writing has nowhere to go and must report an error.
    for (u16 pointer : {0xFFFF, 0x0000}) {
        Model(0).nvm().eeprom().SetWord(0x28, pointer);
        ASSERT_EQ(dulme_get_san_mac_addr(&hw(), mac), DULME_OK);
        EXPECT_EQ(std::vector<u8>(mac, mac + 6), std::vector<u8>(6, 0xFF)) << pointer;
        EXPECT_EQ(dulme_set_san_mac_addr(&hw(), other), DULME_ERR_NO_SAN_BLOCK) << pointer;
    }
}

TEST_F(DulmeIdentityTest, WwnFcoeAndCapabilities)
{
    // Word 0x27 leads to the block at 0x220, whose bit 0 says that names are present; the prefixes
    // sit at +7 and +8. The boot status needs bit 5 of word 0x33 (0x20) before the pointer in 0x17
    // is followed to the flags at 0x240.
    OpenWith(0, {{0x27, 0x220}, {0x220, 1}, {0x227, 0x1000}, {0x228, 0x2000}, {0x33, 0x20}, {0x17, 0x240},
                 {0x240, 1}, {0x2C, 0x81}});
    u16 wwnn = 0, wwpn = 0, status = 0, caps = 0;
    ASSERT_EQ(dulme_get_wwn_prefix(&hw(), &wwnn, &wwpn), DULME_OK);
    EXPECT_EQ(wwnn, 0x1000);
    EXPECT_EQ(wwpn, 0x2000);
    ASSERT_EQ(dulme_get_fcoe_boot_status(&hw(), &status), DULME_OK);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(dulme_get_device_caps(&hw(), &caps), DULME_OK);
    EXPECT_EQ(caps, 0x81);
    // Without the names bit, or without the FCoE block bit: the defaults.
    Model(0).nvm().eeprom().SetWord(0x220, 0);
    // The pointers and the two prefix words stay in place, so only the cleared bits can explain
    // the 0xFFFF results below.
    Model(0).nvm().eeprom().SetWord(0x33, 0);
    ASSERT_EQ(dulme_get_wwn_prefix(&hw(), &wwnn, &wwpn), DULME_OK);
    EXPECT_EQ(wwnn, 0xFFFF);
    EXPECT_EQ(wwpn, 0xFFFF);
    ASSERT_EQ(dulme_get_fcoe_boot_status(&hw(), &status), DULME_OK);
    EXPECT_EQ(status, 0xFFFF);
}

TEST_F(DulmeIdentityTest, PartNumberForms)
{
    // The legacy form prints 0x1234, 0x5678 as "123456-078", ten characters, so 11 bytes fit and
    // 10 do not. The marker 0xFAFA in word 0x15 makes 0x16 a block pointer instead. The block
    // length counts its own word: length 3 leaves two words, "ABCD", and needs 5 bytes with the
    // terminator; length 1 is a valid empty string.
    struct Case {
        const char *name;
        std::vector<std::pair<u16, u16>> words;
        u32 size;
        s32 status;
        const char *text;
    } cases[] = {
        {"legacy", {{0x15, 0x1234}, {0x16, 0x5678}}, 11, DULME_OK, "123456-078"},
        {"legacy hex digits", {{0x15, 0xABCD}, {0x16, 0xEF01}}, 32, DULME_OK, "ABCDEF-001"},
        {"legacy, 10 bytes", {{0x15, 0x1234}, {0x16, 0x5678}}, 10, DULME_ERR_NO_ROOM, ""},
        {"text", {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 3}, {0x301, 0x4142}, {0x302, 0x4344}}, 5, DULME_OK, "ABCD"},
        {"text, short buffer", {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 3}}, 4, DULME_ERR_NO_ROOM, ""},
        {"block of length 1", {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 1}}, 4, DULME_OK, ""},
        {"block length 0xFFFF", {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 0xFFFF}}, 64, DULME_ERR_BAD_PBA_BLOCK, ""},
    };
    for (const Case &c : cases) {
        OpenWith(0, c.words);
        char text[64];
        // The failing rows expect an empty text, which can only be compared if the buffer starts
        // out zeroed.
        memset(text, 0, sizeof(text));
        EXPECT_EQ(dulme_read_pba_string(&hw(), (u8 *)text, c.size), c.status) << c.name;
        EXPECT_STREQ(text, c.text) << c.name;
        u32 number = 0;
        // Each row must list word 0x15 first and 0x16 second, because the marker test and the
        // number are taken by position. The legacy number is the two words joined: 0x1234 and
        // 0x5678 give 0x12345678.
        const bool guarded = c.words[0].second == 0xFAFA;
        EXPECT_EQ(dulme_read_pba_num(&hw(), &number), guarded ? DULME_OP_ABSENT : DULME_OK) << c.name;
        if (!guarded) {
            EXPECT_EQ(number, (u32)c.words[0].second << 16 | c.words[1].second) << c.name;
        }
        Release();
    }
    OpenWith(0, {});
    EXPECT_EQ(dulme_read_pba_string(&hw(), nullptr, 64), DULME_ERR_BAD_ARGUMENT);
}

// A word of the part number that cannot be read fails the read with the
// read's status, which the public calls answer as an unreadable EEPROM;
// the FCoE boot status keeps its "none" value and gives the failed read's
// status.
TEST_F(DulmeIdentityTest, UnreadableWordsFailThePartNumberAndTheBootStatus)
{
    constexpr STATUS_CODE kUnreadable = 0xC86A2029;
    const std::vector<std::pair<u16, u16>> legacy = {{0x15, 0x1234}, {0x16, 0x5678}},
                                           text = {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 3}, {0x301, 0x4142},
                                                   {0x302, 0x4344}};
    struct Case {
        const char *name;
        // Each row breaks a different link of the chain, up to the last data word: a block of
        // length 3 at 0x300 ends at 0x302.
        const std::vector<std::pair<u16, u16>> *words;
        u16 failing;
    } cases[] = {
        {"legacy, word 0x15", &legacy, 0x15}, {"legacy, word 0x16", &legacy, 0x16},
        {"text, word 0x16", &text, 0x16},     {"text, block length", &text, 0x300},
        {"text, last block word", &text, 0x302},
    };
    for (const Case &c : cases) {
        OpenWith(0, *c.words);
        FailReadsOf(c.failing);
        u8 buffer[64] = {};
        EXPECT_NE(dulme_read_pba_string(&hw(), buffer, sizeof(buffer)), DULME_OK) << c.name;
        u32 length = sizeof(buffer), number = 0;
        EXPECT_EQ(ZelReadPartNumberString(handle_, (char *)buffer, &length), kUnreadable) << c.name;
        // The text rows expect the unreadable status here too, even though dulme_read_pba_num
        // itself stops at the marker without looking at the pointer or the block.
        EXPECT_EQ(ZelReadPartNumber(handle_, &number), kUnreadable) << c.name;
        Model(0).nvm().SetFailingRead(c.failing, false);
        Release();
    }

    // These are the three reads in order: the flag word, the block pointer and the flags in the
    // block. Status starts at 0, so the 0xFFFF afterwards was stored by the call.
    for (u16 failing : {0x33, 0x17, 0x240}) {
        OpenWith(0, {{0x33, 0x20}, {0x17, 0x240}, {0x240, 1}});
        FailReadsOf(failing);
        u16 status = 0;
        EXPECT_NE(dulme_get_fcoe_boot_status(&hw(), &status), DULME_OK) << failing;
        EXPECT_EQ(status, 0xFFFF) << failing;
        Model(0).nvm().SetFailingRead(failing, false);
        Release();
    }
}

// Under the string marker the number is not supported whatever word 0x16
// holds: the pointer is not read, so an unreadable one does not turn the
// answer into a read error.
TEST_F(DulmeIdentityTest, PartNumberUnderTheStringMarkerLeavesThePointerUnread)
{
    OpenWith(0, {{0x15, 0xFAFA}, {0x16, 0x300}});
    FailReadsOf(0x16);
    // A recognisable starting value shows that the call leaves the output alone when it answers
    // DULME_OP_ABSENT.
    u32 number = 0x12345678;
    const std::string text = CaptureDebug(0x40, [&] { EXPECT_EQ(dulme_read_pba_num(&hw(), &number), DULME_OP_ABSENT); });
    EXPECT_EQ(number, 0x12345678u);
    EXPECT_NE(text.find("dulme_read_pba_num_generic: NVM Not supported\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("NVM Read Error"), std::string::npos) << text;
    Model(0).nvm().SetFailingRead(0x16, false);
}

// The failure lines name the reader or writer that failed, not a helper
// they share.
TEST_F(DulmeIdentityTest, FailureLinesNameTheOperation)
{
    // The captured text must contain line and must not contain helper. Offset 40 in the SAN lines
    // is word 0x28 in decimal.
    struct Case {
        const char *name;
        u16 failing;
        std::function<void(dulme_hw &)> call;
        const char *line;
        const char *helper;
    } cases[] = {
        {"number", 0x15, [](dulme_hw &h) { u32 n = 0; dulme_read_pba_num(&h, &n); },
         "dulme_read_pba_num_generic: NVM Read Error\n", "ReadPba"},
        {"number, second word", 0x16, [](dulme_hw &h) { u32 n = 0; dulme_read_pba_num(&h, &n); },
         "dulme_read_pba_num_generic: NVM Read Error\n", "ReadPba"},
        {"string", 0x15, [](dulme_hw &h) { u8 t[64]; dulme_read_pba_string(&h, t, sizeof(t)); },
         "dulme_read_pba_string_generic: NVM Read Error\n", "ReadPba"},
        {"SAN MAC read", 0x28, [](dulme_hw &h) { u8 mac[6]; dulme_get_san_mac_addr(&h, mac); },
         "dulme_get_san_mac_addr_generic: eeprom at offset 40 failed\n", "SanOffset"},
        {"SAN MAC write", 0x28, [](dulme_hw &h) { u8 mac[6] = {}; dulme_set_san_mac_addr(&h, mac); },
         "dulme_set_san_mac_addr_generic: eeprom at offset 40 failed\n", "SanOffset"},
        {"SAN MAC offset", 0x28, [](dulme_hw &h) { u16 at = 0; dulme_get_san_mac_addr_offset(&h, &at); },
         "dulme_get_san_mac_addr_offset: eeprom at offset 40 failed\n", "SanOffset"},
    };
    for (const Case &c : cases) {
        // Word 0x15 must not hold the marker here, or the number reader would stop before the
        // failing word 0x16.
        OpenWith(0, {{0x15, 0x1234}, {0x16, 0x5678}, {0x28, 0x200}});
        FailReadsOf(c.failing);
        const std::string text = CaptureDebug(0x40, [&] { c.call(hw()); });
        EXPECT_NE(text.find(c.line), std::string::npos) << c.name << "\n" << text;
        EXPECT_EQ(text.find(c.helper), std::string::npos) << c.name << "\n" << text;
        Model(0).nvm().SetFailingRead(c.failing, false);
        Release();
    }
}

TEST_F(DulmeIdentityTest, RawPartNumberThroughAnImage)
{
    OpenWith(0, {{0x15, 0xFAFA}, {0x16, 0x300}, {0x300, 3}, {0x301, 0x4142}, {0x302, 0x4344}});
    u16 block[8] = {};
    // The two header words are stored in the structure itself, while the block goes into the
    // caller's array, length word first; hence block[2] is the second data word.
    dulme_pba pba = {{0, 0}, block};
    // A null image makes the call read the EEPROM; later calls pass an image and its size in
    // words. The 8 is the largest block the caller can hold.
    ASSERT_EQ(dulme_read_pba_raw(&hw(), nullptr, 0, 8, &pba), DULME_OK);
    EXPECT_EQ(pba.word[1], 0x300);
    EXPECT_EQ(block[2], 0x4344);
    EXPECT_EQ(dulme_read_pba_raw(&hw(), nullptr, 0, 2, &pba), DULME_ERR_RANGE) << "larger than the caller's largest";
    std::vector<u16> image(0x400, 0);
    ASSERT_EQ(dulme_write_pba_raw(&hw(), image.data(), (u32)image.size(), &pba), DULME_OK);
    EXPECT_EQ(image[0x15], 0xFAFA);
    EXPECT_EQ(image[0x302], 0x4344);
    u16 size = 0;
    ASSERT_EQ(dulme_get_pba_block_size(&hw(), image.data(), (u32)image.size(), &size), DULME_OK);
    EXPECT_EQ(size, 3);
    // With 22 words the last index is 0x15, so the pointer in word 0x16 is already out of range.
    // The write below fails likewise, as a three-word block at 0x300 needs 0x303 words.
    EXPECT_EQ(dulme_get_pba_block_size(&hw(), image.data(), 22, &size), DULME_ERR_RANGE);
    EXPECT_EQ(dulme_write_pba_raw(&hw(), image.data(), 0x301, &pba), DULME_ERR_RANGE);
    EXPECT_EQ(dulme_read_pba_raw(&hw(), nullptr, 0, 8, nullptr), DULME_ERR_RANGE);
}

TEST_F(DulmeIdentityTest, VersionRecord)
{
    // Bit 15 of the high word selects the order. When set, as in 0x8012, the high word comes
    // first; when clear, the halves are swapped and 0x0012, 0x3456 give 0x34560012.
    struct Case {
        u16 high, low;
        u32 etrack;
    } etracks[] = {{0x8012, 0x3456, 0x80123456}, {0x0012, 0x3456, 0x34560012}};
    for (const Case &c : etracks) {
        OpenWith(0, {{0x2D, c.low}, {0x2E, c.high}});
        dulme_nvm_version version;
        dulme_get_etk_id(&hw(), &version);
        EXPECT_EQ(version.etk_id, c.etrack);
        Release();
    }
    OpenWith(1, {{0x18, 0x1234}, {0x19, 0x5678}, {0x29, 0x9AB1}, {0x2A, 0xCAFE}, {0x17, 0x100}, {0x183, 0x0102},
                 {0x184, 0x0304}, {0x2D, 0x3456}, {0x2E, 0x8012}});
    dulme_nvm_version version;
    // Word 0x18 = 0x1234 splits into major 1, minor 0x23 and id 4, and 0x19 = 0x5678 gives the
    // second minor 0x67.
    dulme_get_nvm_version(&hw(), &version);
    EXPECT_EQ(version.etk_id, 0x80123456u);
    EXPECT_EQ(version.nvm_major, 1);
    EXPECT_EQ(version.nvm_minor, 0x23);
    EXPECT_EQ(version.nvm_id, 4);
    EXPECT_EQ(version.second_minor, 0x67);
    EXPECT_EQ(version.stamp29_major, 9);
    EXPECT_EQ(version.stamp29_minor, 1);
    EXPECT_EQ(version.word_2a, 0xCAFE);
    EXPECT_EQ(version.phy_fw_major, 2) << "the integrated PHY's firmware revision 0x0203";
    EXPECT_EQ(version.phy_fw_minor, 3);
    // Word 0x17 points to 0x100, and the record lies at +0x83 and +0x84. The build spans both
    // words: 0x0102 and 0x0304 give major 1, build 0x0203, patch 4.
    ASSERT_TRUE(version.or_valid);
    EXPECT_EQ(version.or_major, 1);
    EXPECT_EQ(version.or_build, 0x0203);
    EXPECT_EQ(version.or_patch, 4);
    // Word 0x1B still has its default value here, so no product record is found until it is
    // pointed at 0x140 below.
    EXPECT_FALSE(version.oem_valid);

    Model(1).nvm().eeprom().SetWord(0x1B, 0x140);
    for (const auto &[at, value] : std::vector<std::pair<u16, u16>>{{0x140, 3}, {0x141, 0}, {0x142, 0x0207}, {0x143, 9}})
        Model(1).nvm().eeprom().SetWord(at, value);
    // The block holds its length 3, a capability word, the version 0x0207 (major 2, minor 7) and
    // the release 9.
    dulme_get_oem_prod_version(&hw(), &version);
    ASSERT_TRUE(version.oem_valid);
    EXPECT_EQ(version.oem_major, 2);
    EXPECT_EQ(version.oem_minor, 7);
    EXPECT_EQ(version.oem_release, 9);
    Model(1).nvm().eeprom().SetWord(0x141, 1); // capability bits 3:0 set
    // The same structure is passed again, so oem_valid must be cleared by the call and not left
    // over from the success above.
    dulme_get_oem_prod_version(&hw(), &version);
    EXPECT_FALSE(version.oem_valid);
}

} // namespace
} // namespace zkt::test
