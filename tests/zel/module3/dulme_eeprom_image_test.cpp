// EEPROM images and MAC addresses of the 10-gigabit adapters: the address
// kinds and where each lives, the serial address's layouts, carrying the
// adapter's addresses and firmware pointers into an image, the whole-image
// and word-by-word writes, the write into a buffer, and the write that keeps
// the protected configuration blocks.
#include <algorithm>
#include <vector>

#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_eeprom_image.h"
#include "zel/adapters/module3/dulme_flash_update.h"
#include "zel/adapters/module3/shared/dulme_hw.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kImageNvm = 0x20000000;
constexpr u8 kImageZv58 = 2, kImageWq70 = 1, kImageWq72 = 3, kImageEmX = 4;
const u8 kAddress[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

class DulmeEepromImageTest : public DulmeHostTest {
protected:
    zkt::sim::GbeEeprom &Eeprom(u8 device) { return Model(device).nvm().eeprom(); }
    u16 Word(u8 device, u32 w) { return Eeprom(device).Word(w); }
    void Set(u8 device, u32 w, u16 value) { Eeprom(device).SetWord(w, value); }
    std::vector<u16> DeviceImage(u8 device, u32 words)
    {
        std::vector<u16> image(words);
        for (u32 w = 0; w < words; w++)
            image[w] = Word(device, w);
        return image;
    }
    static u16 Pair(u32 i) { return (u16)(kAddress[2 * i] | kAddress[2 * i + 1] << 8); }
    // The device's LAN block at 0x100 (word 9), serial block at 0x80 (word 6)
    // and port block at 0x180 (word 40, six words 0x4000 on).
    void DeviceBlocks(u8 device)
    {
        Set(device, 9, 0x100);
        Set(device, 6, 0x80);
        Set(device, 40, 0x180);
        for (u32 i = 0; i < 6; i++)
            Set(device, 0x180 + i, (u16)(0x4000 + i));
    }
};

TEST_F(DulmeEepromImageTest, AddressKindsReadAndWriteTheirWords)
{
    struct Case {
        const char *name;
        u8 device;
        u32 kind;
        std::vector<u32> words; // the three address words, bytes 0-1 first
    } cases[] = {
        {"WQ72 LAN port 0 after pointer word 9", kImageWq72, 0, {0x101, 0x102, 0x103}},
        {"WQ72 serial at word 6's block + 4, shuffled", kImageWq72, 5, {0x87, 0x84, 0x85}},
        {"WQ70 serial at word 6's block + 17, in order", kImageWq70, 5, {0x91, 0x92, 0x93}},
        {"alternate of function 0 at word 55's block", kImageWq72, 6, {0x200, 0x201, 0x202}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kImageNvm), ZEL_SUCCESS) << c.name;
        Set(c.device, 9, 0x100);
        Set(c.device, 6, 0x80);
        Set(c.device, 55, 0x200);
        for (u32 i = 0; i < 3; i++)
            Set(c.device, c.words[i], (u16)(0x0A0B + i));
        u8 mac[6] = {};
        ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, c.kind, mac), ZEL_SUCCESS) << c.name;
        for (u32 i = 0; i < 3; i++) {
            EXPECT_EQ(mac[2 * i], 0x0B + i) << c.name;
            EXPECT_EQ(mac[2 * i + 1], 0x0A) << c.name;
        }
        if (c.kind != 6) {
            ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, c.kind, kAddress), ZEL_SUCCESS) << c.name;
            for (u32 i = 0; i < 3; i++)
                EXPECT_EQ(Word(c.device, c.words[i]), Pair(i)) << c.name << " word " << c.words[i];
        }
        // Other kinds are not there.
        EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 2, mac), DULME_FEATURE_NOT_SUPPORTED) << c.name;
        EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 3, kAddress), DULME_FEATURE_NOT_SUPPORTED) << c.name;
        Release();
    }
}

TEST_F(DulmeEepromImageTest, TheLanAddressWriteAlsoFillsTheAlternateSlotOfThePort)
{
    ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS);
    Set(kImageWq72, 9, 0x100);
    Set(kImageWq72, 55, 0x200);
    ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, kAddress), ZEL_SUCCESS);
    for (u32 i = 0; i < 3; i++)
        EXPECT_EQ(Word(kImageWq72, 0x200 + i), Pair(i));
    EXPECT_EQ(Word(kImageWq72, 0x203), 0xFFFF);
}

// A block pointer or the LAN function select that cannot be read while an
// address is written is the write's result, and the slot it names is not
// written: read as 0xFFFF the select would send port 0's address over port
// 1's alternate slot, and the SAN block's copy would stay old, both while
// the write answered success.
TEST_F(DulmeEepromImageTest, AnUnreadablePointerOrSelectIsTheAddressWritesResult)
{
    struct Case {
        const char *name;
        u32 kind, failing;
    } cases[] = {
        {"LAN address, the alternate pointer", 0, 55},
        {"LAN address, the function select", 0, 1},
        {"SAN address, its block pointer", 1, 39},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS) << c.name;
        Set(kImageWq72, 9, 0x100);
        Set(kImageWq72, 55, 0x200);
        Set(kImageWq72, 39, 0x220);
        Set(kImageWq72, 1, (u16)(Word(kImageWq72, 1) & 0x7FFF));
        const std::vector<u16> before = DeviceImage(kImageWq72, 1024);
        Model(kImageWq72).nvm().SetFailingRead(c.failing, true);
        u16 word = 0;
        const STATUS_CODE failed = ZelReadEeprom16(handle_, c.failing, &word);
        ASSERT_NE(failed, ZEL_SUCCESS) << c.name;
        EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, c.kind, kAddress), failed) << c.name;
        Model(kImageWq72).nvm().SetFailingRead(c.failing, false);
        for (u32 w = 0x200; w < 0x206; w++)
            EXPECT_EQ(Word(kImageWq72, w), before[w]) << c.name << ": alternate slot word " << w;
        for (u32 w = 0x221; w < 0x227; w++)
            EXPECT_EQ(Word(kImageWq72, w), before[w]) << c.name << ": SAN block word " << w;
        Release();
    }
}

// A word of an address that cannot be written is the write's result, and
// the other words are still written: answered as the last word's success (or
// as success whatever the SAN block's words gave), the address would pass for
// written while the adapter keeps a word of the old one.
TEST_F(DulmeEepromImageTest, AnUnwritableAddressWordIsTheAddressWritesResult)
{
    struct Case {
        const char *name;
        u32 kind, failing;
        bool shared; // the shared code's SAN block write: its failure is "not supported"
        std::vector<u32> written; // the address words written whatever the failure
    } cases[] = {
        {"LAN address, its first word", 0, 0x101, false, {0x102, 0x103, 0x200, 0x201, 0x202}},
        {"LAN address, the alternate slot's first word", 0, 0x200, false, {0x101, 0x102, 0x103, 0x201, 0x202}},
        {"SAN address, the copy's first word", 1, 0x221, false, {0x240, 0x241, 0x242, 0x222, 0x223}},
        {"SAN address, the block's first word", 1, 0x240, true, {0x241, 0x242}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS) << c.name;
        Set(kImageWq72, 9, 0x100);
        Set(kImageWq72, 55, 0x200);
        Set(kImageWq72, 39, 0x220);
        Set(kImageWq72, 40, 0x240);
        Set(kImageWq72, 1, (u16)(Word(kImageWq72, 1) & 0x7FFF));
        const u16 old = Word(kImageWq72, c.failing);
        Model(kImageWq72).nvm().SetFailingWrite(c.failing, true);
        const STATUS_CODE failed = ZelWriteEeprom16(handle_, c.failing, 0x1234);
        ASSERT_NE(failed, ZEL_SUCCESS) << c.name;
        EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, c.kind, kAddress),
                  c.shared ? DULME_FEATURE_NOT_SUPPORTED : failed)
            << c.name;
        Model(kImageWq72).nvm().SetFailingWrite(c.failing, false);
        EXPECT_EQ(Word(kImageWq72, c.failing), old) << c.name;
        for (u32 w : c.written) {
            const u32 base = w >= 0x240 ? 0x240 : w >= 0x221 ? 0x221 : w >= 0x200 ? 0x200 : 0x101;
            EXPECT_EQ(Word(kImageWq72, w), Pair(w - base)) << c.name << ": word " << w;
        }
        Release();
    }
}

TEST_F(DulmeEepromImageTest, AMissingSerialPointerLeavesTheFirstWordsAlone)
{
    ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS);
    const std::vector<u16> head = DeviceImage(kImageWq72, 4);
    // 0, 0xFFFF and a block past the EEPROM name no serial address.
    for (u16 pointer : {u16(0), u16(0xFFFF), u16(0x3FF)}) {
        Set(kImageWq72, 6, pointer);
        u8 mac[6] = {};
        EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 5, mac), DULME_FEATURE_NOT_SUPPORTED) << pointer;
        EXPECT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 5, mac, 0), DULME_FEATURE_NOT_SUPPORTED) << pointer;
        EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 5, kAddress), DULME_FEATURE_NOT_SUPPORTED) << pointer;
        EXPECT_EQ(DeviceImage(kImageWq72, 4), head) << pointer;
    }
}

// A serial address is there only when all three of its words fit: the
// WQ72 layout puts bytes 0-1 three words after the location, so a block
// whose last word would fall off the EEPROM or the image names none, rather
// than a read failure or an image carrying bytes 2-5 without bytes 0-1.
TEST_F(DulmeEepromImageTest, ASerialAddressThatDoesNotFitWholeIsNone)
{
    constexpr u32 kImageWords = 64;
    struct Case {
        const char *name;
        u8 device;
        u32 spare; // words from the serial block's pointer to the end
        bool fits;
    } cases[] = {
        {"WQ72, word + 3 the last word", kImageWq72, 8, true},
        {"WQ72, word + 3 one past the end", kImageWq72, 7, false},
        {"WQ70, word + 2 the last word", kImageWq70, 20, true},
        {"WQ70, word + 2 one past the end", kImageWq70, 19, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kImageNvm), ZEL_SUCCESS) << c.name;
        const u32 size = Eeprom(c.device).word_count();
        Set(c.device, 6, (u16)(size - c.spare));
        u8 mac[6] = {};
        EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 5, mac), c.fits ? ZEL_SUCCESS : DULME_FEATURE_NOT_SUPPORTED)
            << c.name;
        std::vector<u16> image(kImageWords, 0x1111);
        image[6] = (u16)(kImageWords - c.spare);
        EXPECT_EQ(_ZelDulmeWriteSerialMacAddress(handle_, image.data(), kImageWords, kAddress),
                  c.fits ? ZEL_SUCCESS : DULME_FEATURE_NOT_SUPPORTED)
            << c.name;
        const long changed = std::count_if(image.begin(), image.end(), [](u16 w) { return w != 0x1111; });
        EXPECT_EQ(changed, c.fits ? 4 : 1) << c.name << ": the three address words (and word 6), or nothing";
        Release();
    }
}

TEST_F(DulmeEepromImageTest, TheAdaptersAddressesAreCarriedIntoAnImage)
{
    struct Case {
        const char *name;
        u8 device;
        u32 words;
        bool lan, serial;
    } cases[] = {
        {"9 words carry no LAN address", kImageWq72, 9, false, false},
        {"a whole WQ72 image", kImageWq72, 1024, true, true},
        {"ZV58 never gets the serial address", kImageZv58, 1024, true, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kImageNvm), ZEL_SUCCESS) << c.name;
        const u32 size = Eeprom(c.device).word_count();
        DeviceBlocks(c.device);
        for (u32 i = 0; i < 3; i++) {
            Set(c.device, 0x101 + i, Pair(i));
            Set(c.device, 0x84 + i, (u16)(0x7000 + i));
        }
        Set(c.device, 0x87, 0x7003);
        std::vector<u16> image(c.words < size ? size : c.words, 0x1111);
        // The image's own blocks sit elsewhere.
        if (c.words > 9)
            image[9] = 0x110;
        if (c.words > 55) {
            image[6] = 0x90;
            image[40] = 0x190;
            image[55] = 0x1A0;
        }
        ASSERT_EQ(_ZelDulmeWriteMacAddressToImage(handle_, image.data(), c.words), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(image[0x111], c.lan ? Pair(0) : 0x1111) << c.name;
        EXPECT_EQ(image[0x113], c.lan ? Pair(2) : 0x1111) << c.name;
        // The serial address in the WQ72 layout at the image's block + 4.
        EXPECT_EQ(image[0x97], c.serial ? 0x7003 : 0x1111) << c.name;
        EXPECT_EQ(image[0x94], c.serial ? 0x7000 : 0x1111) << c.name;
        EXPECT_EQ(image[0x95], c.serial ? 0x7001 : 0x1111) << c.name;
        const bool later = c.device != kImageZv58 && c.words > 55;
        // The alternate addresses are cleared, the word-40 block copied.
        EXPECT_EQ(image[0x1A5], later ? 0xFFFF : 0x1111) << c.name;
        EXPECT_EQ(image[0x195], later ? 0x4005 : 0x1111) << c.name;
        Release();
    }
}

TEST_F(DulmeEepromImageTest, AWq72ImageKeepsTheFirmwarePointersAndTheSizeBits)
{
    ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS);
    for (const auto &[w, value] : {std::pair{64u, 0x8040}, std::pair{58u, 0x8020}, std::pair{4u, 0x8010},
                                   std::pair{5u, 0x8030}})
        Set(kImageWq72, w, (u16)value);
    Set(kImageWq72, 0, (u16)((Word(kImageWq72, 0) & 0xF8FF) | 0x0500));
    std::vector<u16> image = DeviceImage(kImageWq72, 1024);
    for (u32 w : {64u, 58u, 4u, 5u})
        image[w] = 0x1234;
    image[0] = (u16)((image[0] & 0xF8FF) | 0x0200);
    image[0x300] = 0xBEEF;
    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), 1024, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Word(kImageWq72, 64), 0x8040);
    EXPECT_EQ(Word(kImageWq72, 58), 0x8020);
    EXPECT_EQ(Word(kImageWq72, 4), 0x8010);
    EXPECT_EQ(Word(kImageWq72, 5), 0x8030);
    EXPECT_EQ(Word(kImageWq72, 0) & 0x0700, 0x0500);
    EXPECT_EQ(Word(kImageWq72, 0x300), 0xBEEF);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteEepromImage(handle_, nullptr, 1024, 1, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeEepromImageTest, EmbeddedPartsThroughTheFirmwareWriteWordByWordSkippingUnchangedWords)
{
    ASSERT_EQ(Open(kImageEmX, kImageNvm), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 0u);
    const std::vector<u16> previous = DeviceImage(kImageEmX, 1024);
    std::vector<u16> image = previous;
    image[0x300] = 0xBEEF;
    // A word the previous image says is unchanged is not written, even when
    // the device holds something else there.
    Set(kImageEmX, 0x301, 0x5555);
    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), 1024, 1, const_cast<u16 *>(previous.data())), ZEL_SUCCESS);
    EXPECT_EQ(Word(kImageEmX, 0x300), 0xBEEF);
    EXPECT_EQ(Word(kImageEmX, 0x301), 0x5555);

    // A failed word write is the write's result and ends the loop (a
    // checksum over a partly written image would seal a half-new NVM).
    image[0x302] = 0xCAFE;
    Model(kImageEmX).firmware().SetHostInterfaceEnabled(false);
    EXPECT_NE(ZelWriteEepromImage(handle_, image.data(), 1024, 1, const_cast<u16 *>(previous.data())), ZEL_SUCCESS);
    Model(kImageEmX).firmware().SetHostInterfaceEnabled(true);
    EXPECT_NE(Word(kImageEmX, 0x302), 0xCAFE);
}

TEST_F(DulmeEepromImageTest, TheBufferWriteCutsToTheBufferAndTouchesNoDevice)
{
    ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS);
    Set(kImageWq72, 9, 0x100);
    Set(kImageWq72, 0x101, 0xABCD);
    std::vector<u16> image(1024, 0x2222), buffer(512, 0);
    image[9] = 0x100;
    const std::vector<u16> before = DeviceImage(kImageWq72, 1024);
    ASSERT_EQ(ZelWriteEepromImageToBuffer(handle_, image.data(), 1024, 0, buffer.data(), 512), ZEL_SUCCESS);
    EXPECT_EQ(buffer[0x101], 0xABCD);
    EXPECT_EQ(buffer[0x1FF], 0x2222);
    EXPECT_EQ(DeviceImage(kImageWq72, 1024), before);
    EXPECT_EQ(ZelWriteEepromImageToBuffer(handle_, image.data(), 1024, 0, nullptr, 512), DULME_EEPROM_IMAGE_BAD);
}

// A device word an image write needs but cannot read (its EEPROM read never
// completes) ends the write with that read's status before anything is
// written: taken as 0xFFFF, or left as the image has it, the word would go
// over the device's address or firmware pointer while the write answered
// success. The same holds for the write into a buffer and for the bank of a
// flash image that keeps the device's addresses.
TEST_F(DulmeEepromImageTest, ADeviceWordThatCannotBeReadStopsTheImageWrite)
{
    struct Case {
        const char *name;
        u8 device;
        u32 failing;
        u8 keep_nothing;
    } cases[] = {
        {"WQ70 LAN address word", kImageWq70, 0x102, 0},
        {"WQ70 LAN pointer", kImageWq70, 9, 0},
        {"WQ70 serial address word", kImageWq70, 0x92, 0},
        {"ZV58 LAN address word", kImageZv58, 0x101, 0},
        {"WQ72 serial address word", kImageWq72, 0x87, 0},
        {"WQ72 port block pointer", kImageWq72, 40, 0},
        {"WQ72 port block word", kImageWq72, 0x183, 0},
        {"WQ72 firmware pointer", kImageWq72, 64, 1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kImageNvm), ZEL_SUCCESS) << c.name;
        DeviceBlocks(c.device);
        Set(c.device, 64, 0x8040);
        for (u32 i = 0; i < 4; i++) {
            Set(c.device, 0x101 + i, Pair(i % 3));
            Set(c.device, 0x84 + i, (u16)(0x7000 + i));
            Set(c.device, 0x91 + i, (u16)(0x7100 + i));
        }
        // The image carries its own words wherever the device's belong.
        std::vector<u16> image = DeviceImage(c.device, 1024);
        for (u32 w : {0x101u, 0x102u, 0x103u, 0x84u, 0x85u, 0x87u, 0x92u, 0x183u, 64u})
            image[w] = 0x1111;
        Model(c.device).nvm().SetFailingRead(c.failing, true);
        u16 word = 0;
        const STATUS_CODE failed = ZelReadEeprom16(handle_, c.failing, &word);
        ASSERT_NE(failed, ZEL_SUCCESS) << c.name;
        const std::vector<u16> device = DeviceImage(c.device, 1024);

        std::vector<u16> copy = image;
        EXPECT_EQ(ZelWriteEepromImage(handle_, copy.data(), 1024, c.keep_nothing, nullptr), failed) << c.name;
        EXPECT_EQ(DeviceImage(c.device, 1024), device) << c.name << ": nothing written";
        if (!c.keep_nothing) {
            copy = image;
            std::vector<u16> buffer(1024, 0x2222);
            EXPECT_EQ(ZelWriteEepromImageToBuffer(handle_, copy.data(), 1024, 0, buffer.data(), 1024), failed)
                << c.name;
            EXPECT_EQ(buffer, std::vector<u16>(1024, 0x2222)) << c.name;
            EXPECT_EQ(copy, image) << c.name;
        }
        if (c.device == kImageWq72 && !c.keep_nothing) {
            // A flash image whose first bank is this image.
            std::vector<u8> flash(0x8000, 0xFF);
            for (u32 w = 0; w < 1024; w++) {
                flash[2 * w] = (u8)image[w];
                flash[2 * w + 1] = (u8)(image[w] >> 8);
            }
            const std::vector<u8> before = flash;
            EXPECT_EQ(_ZelWQ72PreserveMacAddressInFlashImage(handle_, flash.data(), (u32)flash.size()), failed)
                << c.name;
            EXPECT_EQ(flash, before) << c.name << ": the flash image left as it was";
        }
        Model(c.device).nvm().SetFailingRead(c.failing, false);
        Release();
    }
}

// The signed configuration block of the WQ72 (kind 0x1000, pointer word
// 0x20): a signature word, then a length word (length << 9), then the data.
class DulmeKeepConfigTest : public DulmeEepromImageTest {
protected:
    static constexpr u32 kSigned = 0x1000, kAt = 0x300;
    void SignedBlock(u16 *words, u32 length, u16 seed)
    {
        words[0x20] = kAt;
        words[kAt] = 0x4C56;
        words[kAt + 1] = (u16)(length << 9);
        for (u32 i = 2; i < length; i++)
            words[kAt + i] = (u16)(seed + i);
    }
    void SetUp() override
    {
        DulmeEepromImageTest::SetUp();
        ASSERT_EQ(Open(kImageWq72, kImageNvm), ZEL_SUCCESS);
        std::vector<u16> device = DeviceImage(kImageWq72, 1024);
        SignedBlock(device.data(), 6, 0x100);
        device[0x17] = 0xFFFF; // no half-size block
        for (u32 w = 0; w < 1024; w++)
            Set(kImageWq72, w, device[w]);
    }
};

TEST_F(DulmeKeepConfigTest, TheDevicesBlockIsCarriedIntoTheNewImage)
{
    std::vector<u16> image = DeviceImage(kImageWq72, 1024);
    SignedBlock(image.data(), 6, 0x900);
    image[0x3F0] = 0x7777;
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 1, nullptr, kSigned, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(Word(kImageWq72, kAt + 3), 0x103);
    EXPECT_EQ(Word(kImageWq72, 0x3F0), 0x7777);
}

TEST_F(DulmeKeepConfigTest, ABlockOfAnotherLengthRefusesTheMergeAndWritesNothing)
{
    std::vector<u16> image = DeviceImage(kImageWq72, 1024);
    SignedBlock(image.data(), 7, 0x900);
    image[0x3F0] = 0x7777;
    const std::vector<u16> before = DeviceImage(kImageWq72, 1024);
    EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 1, nullptr, kSigned, nullptr, 0),
              DULME_CANNOT_MERGE_IMAGES);
    EXPECT_EQ(DeviceImage(kImageWq72, 1024), before);
}

TEST_F(DulmeKeepConfigTest, ABlockTheNewImageLacksIsDropped)
{
    std::vector<u16> image = DeviceImage(kImageWq72, 1024);
    SignedBlock(image.data(), 6, 0x900);
    image[kAt] = 0; // no signature: the image has no such block
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 0, nullptr, kSigned, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(image[kAt + 3], 0x903);
    // Without the write flag nothing reaches the device.
    EXPECT_EQ(Word(kImageWq72, kAt + 3), 0x103);
}

// A block of the adapter that cannot be read refuses the write before any
// word reaches the adapter: written, the new image would put its own block
// over the adapter's configuration.
TEST_F(DulmeKeepConfigTest, AnUnreadableBlockOfTheAdapterWritesNothing)
{
    struct Case {
        const char *name;
        u32 failing;
        STATUS_CODE status;
    } cases[] = {
        {"the block's pointer word", 0x20, ZEL_NOT_IMPLEMENTED},
        {"a word of the block", kAt + 3, DULME_EEPROM_READ_FAILED},
    };
    for (const Case &c : cases) {
        std::vector<u16> image = DeviceImage(kImageWq72, 1024);
        SignedBlock(image.data(), 6, 0x900);
        image[0x3F0] = 0x7777;
        const std::vector<u16> device = DeviceImage(kImageWq72, 1024);
        Model(kImageWq72).nvm().SetFailingRead(c.failing, true);
        EXPECT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 1, nullptr, kSigned, nullptr, 0),
                  c.status)
            << c.name;
        Model(kImageWq72).nvm().SetFailingRead(c.failing, false);
        EXPECT_EQ(DeviceImage(kImageWq72, 1024), device) << c.name << ": nothing written";
    }
}

TEST_F(DulmeKeepConfigTest, ACallersListStaysTheCallers)
{
    std::vector<u16> image = DeviceImage(kImageWq72, 1024);
    SignedBlock(image.data(), 6, 0x900);
    dulme_nvm_protected_block list[1] = {{0x20, kSigned, true, 2, 4, 0xFFFF, nullptr}};
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 0, nullptr, kSigned, list, 1), ZEL_SUCCESS);
    EXPECT_EQ(image[kAt + 3], 0x103);
    // The list is intact and still usable (it was neither freed nor kept pointing at freed buffers).
    EXPECT_EQ(list[0].word, 0x20u);
    EXPECT_EQ(list[0].buffer, nullptr);
    ASSERT_EQ(ZelWriteEepromImageKeepConfig(handle_, image.data(), 1024, 0, nullptr, kSigned, list, 1), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
