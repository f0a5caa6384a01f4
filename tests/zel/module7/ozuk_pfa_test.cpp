// The 100-gigabit preserved-field area: TLV offsets and sizes on the device
// and in images, the search's bounds, MAC addresses of each kind with their
// index ranges and byte orders, the image write that keeps the adapter's
// addresses, and the shadow-RAM commit that falls back to rewriting a word
// of the port-address TLV.
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_i_update.h"
#include "zel_eeprom_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::OzukNvm;
using zkt::sim::QueueFault;
using zkt::test::OzukHostTest;

class OzukPfa : public OzukHostTest {
protected:
    OzukFirmware &firmware() { return Model(13).firmware(); }
    // The whole shadow RAM as the device holds it.
    std::vector<u16> ShadowRam()
    {
        std::vector<u16> words(firmware().nvm.shadow_ram_words());
        for (u32 i = 0; i < words.size(); i++)
            words[i] = firmware().nvm.Word(i);
        return words;
    }
    // The word offset of a TLV's value in the built image.
    static u32 TlvValue(u16 type)
    {
        static const struct {
            u16 type, words;
        } kLayout[] = {{0x10F, 84}, {0x110, 96}, {0x133, 4}, {0x11E, 180}};
        u32 at = OzukNvm::kPfaWord + 1;
        for (const auto &tlv : kLayout) {
            if (tlv.type == type)
                return at + 2;
            at += 2u + tlv.words;
        }
        return 0;
    }
};

TEST_F(OzukPfa, TlvOffsetsOnTheDeviceAndInImages)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    std::vector<u16> image = ShadowRam();
    for (u16 *source : {(u16 *)nullptr, image.data()}) {
        SCOPED_TRACE(source ? "image" : "device");
        const u32 words = source ? (u32)image.size() : 0;
        for (u16 type : {0x10F, 0x110, 0x133, 0x11E}) {
            u16 offset = 0, length = 0;
            ASSERT_EQ(ZelGetTlvOffset(handle_, type, source, words, &offset), ZEL_SUCCESS) << type;
            EXPECT_EQ(offset, TlvValue(type));
            ASSERT_EQ(ZelGetTlvSize(handle_, type, source, words, &length), ZEL_SUCCESS);
            EXPECT_EQ(length, firmware().nvm.Word(offset - 1u));
        }
        u16 offset = 0x55;
        EXPECT_EQ(ZelGetTlvOffset(handle_, 0x130, source, words, &offset), 0xC86A200Bu) << "no such TLV";
        EXPECT_EQ(offset, 0x55);
    }
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);

    // Unset pointers and lengths, and an image too short for its area.
    struct Case {
        const char *name;
        u32 word;
        u16 value;
        u32 words;
    } cases[] = {{"pointer 0", 0x40, 0, 0},           {"pointer 0x7FFF", 0x40, 0x7FFF, 0},
                 {"pointer 0xFFFF", 0x40, 0xFFFF, 0}, {"length 0", OzukNvm::kPfaWord, 0, 0},
                 {"length 0xFFFF", OzukNvm::kPfaWord, 0xFFFF, 0}, {"short image", 0, image[0], 0x300}};
    for (const Case &c : cases) {
        std::vector<u16> copy = image;
        copy[c.word] = c.value;
        u16 offset = 0;
        const STATUS_CODE expected = c.words ? 0xC86A200Au : 0xC86A200Bu;
        EXPECT_EQ(ZelGetTlvOffset(handle_, 0x10F, copy.data(), c.words ? c.words : (u32)copy.size(), &offset),
                  expected)
            << c.name;
    }
}

// The area as words says why it cannot be had: its own text for a failed
// read, the shared ones for an unset pointer or length; the TLV offset keeps
// its longer text for the same failed read.
TEST_F(OzukPfa, AreaWordsSayWhyTheyCannotBeRead)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    const std::vector<u16> image = ShadowRam();
    struct Case {
        const char *name;
        u32 word;
        u16 value;
        u32 words;
        STATUS_CODE status;
        const char *says;
    } cases[] = {
        {"short image", 0, image[0], 0x20, 0xC86A200Au, "Can't read PFA offset\n"},
        {"pointer 0", 0x40, 0, 0, 0xC86A200Bu, "ERROR: PFA pointer is not set\n"},
        {"length 0xFFFF", OzukNvm::kPfaWord, 0xFFFF, 0, 0xC86A200Bu, "ERROR: PFA size is not set\n"},
    };
    for (const Case &c : cases) {
        std::vector<u16> copy = image;
        copy[c.word] = c.value;
        const u32 words = c.words ? c.words : (u32)copy.size();
        u16 length = 0;
        const std::string text = DebugOutput(0x80000, [&] {
            EXPECT_EQ(_ZelOzukGetPfa(handle_, reinterpret_cast<const u8 *>(copy.data()), 2 * words, &length, nullptr),
                      c.status)
                << c.name;
        });
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << "\n" << text;
    }
    std::vector<u16> copy = image;
    u16 offset = 0;
    const std::string text =
        DebugOutput(0x80000, [&] { ZelGetTlvOffset(handle_, 0x10F, copy.data(), 0x20, &offset); });
    EXPECT_NE(text.find("Can't read PFA offset from device.\n"), std::string::npos) << text;
}

TEST_F(OzukPfa, SearchStaysInsideTheArea)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    // Length, then (type, length, value...) back to back.
    u16 area[] = {8, 0x10F, 2, 0xAAAA, 0xBBBB, 0x110, 9, 0xCCCC};
    u16 index = 0, length = 0, *value = nullptr;
    ASSERT_EQ(ZelFindPfaSubmoduleOffsetInBuffer(handle_, 0x10F, area, 8, &index), ZEL_SUCCESS);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(ZelFindPfaSubmoduleOffsetInBuffer(handle_, 0x110, area, 8, &index), 0xC86A200Bu)
        << "a TLV claiming more words than the area holds";
    EXPECT_EQ(ZelFindPfaSubmoduleOffsetInBuffer(handle_, 0x133, area, 8, &index), 0xC86A200Bu);
    ASSERT_EQ(ZelFindPfaSubmoduleInBuffer(handle_, 0x10F, area, 8, &value, &length), ZEL_SUCCESS);
    EXPECT_EQ(value, area + 3);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(ZelFindPfaSubmoduleInBuffer(handle_, 0xFFFF, area, 8, &value, &length), ZEL_INVALID_PARAMETER);
    // A walk whose lengths lead exactly to the end stops there.
    u16 tail[] = {4, 0x10F, 1, 0x1234};
    EXPECT_EQ(ZelFindPfaSubmoduleOffsetInBuffer(handle_, 0x10F, tail, 4, &index), ZEL_SUCCESS);
    EXPECT_EQ(ZelFindPfaSubmoduleOffsetInBuffer(handle_, 0x10F, tail, 3, &index), 0xC86A200Bu);
}

TEST_F(OzukPfa, MacAddressKindsRangesAndByteOrder)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    struct Case {
        u32 type, index;
        STATUS_CODE status;
        u16 tlv;
        u32 entry_words;
    } cases[] = {
        {4, 20, ZEL_SUCCESS, 0x10F, 4},  {4, 21, ZEL_INVALID_PARAMETER, 0, 0}, {0, 3, ZEL_SUCCESS, 0x10F, 4},
        {3, 7, ZEL_SUCCESS, 0x10F, 4},   {2, 31, ZEL_SUCCESS, 0x110, 3},       {7, 32, ZEL_INVALID_PARAMETER, 0, 0},
        {9, 59, ZEL_SUCCESS, 0x11E, 3},  {9, 60, ZEL_INVALID_PARAMETER, 0, 0}, {5, 0, ZEL_SUCCESS, 0x133, 4},
        {5, 1, ZEL_INVALID_PARAMETER, 0, 0}, {6, 0, ZEL_INVALID_PARAMETER, 0, 0}, {10, 0, ZEL_INVALID_PARAMETER, 0, 0},
        {1, 0, 0xC86A2026u, 0, 0},       {8, 7, 0xC86A2026u, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << c.index);
        u32 offset = 0, last = 0;
        ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, c.type, c.index, &offset, &last, nullptr, 0), c.status);
        if (c.status != ZEL_SUCCESS)
            continue;
        EXPECT_EQ(offset, TlvValue(c.tlv) + c.index * c.entry_words);
        EXPECT_EQ(last, offset + 2);
        u8 mac[6] = {};
        ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, c.type, mac, c.index), ZEL_SUCCESS);
        const u8 expected[6] = {0x02, (u8)c.tlv, 0, 0, (u8)c.index, 0x01};
        if (c.type != 5) {
            EXPECT_EQ(memcmp(mac, expected, 6), 0);
        }
    }
    // A TLV shorter than the entry asked for.
    firmware().nvm.SetWord(TlvValue(0x11E) - 1, 3 * 10);
    u32 offset = 0;
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 9, 10, &offset, nullptr, nullptr, 0), 0xC86A200Bu);
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 9, 9, &offset, nullptr, nullptr, 0), ZEL_SUCCESS);
    // The PCIe serial-number address is stored from its last byte on.
    const u32 serial = TlvValue(0x133);
    firmware().nvm.SetWord(serial, 0x2211);
    firmware().nvm.SetWord(serial + 1, 0x4433);
    firmware().nvm.SetWord(serial + 2, 0x6655);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 5, mac, 0), ZEL_SUCCESS);
    const u8 expected[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);

    // Older firmware's layout: kinds 1 and 8 exist (this area lacks their
    // TLVs), and kind 5 sits where the serial-number area's words 5 and 6
    // add up to.
    block().LegacyLayout = 1;
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 1, 7, &offset, nullptr, nullptr, 0), 0xC86A200Bu);
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 8, 8, &offset, nullptr, nullptr, 0), ZEL_INVALID_PARAMETER);
    firmware().nvm.SetWord(7, 0x380);
    firmware().nvm.SetWord(0x385, 0x390);
    firmware().nvm.SetWord(0x386, 0x10);
    for (u32 j = 0; j < 3; j++)
        firmware().nvm.SetWord(0x3A0 + j, firmware().nvm.Word(serial + j));
    u32 last = 0;
    ASSERT_EQ(_ZelOzukGetMacAddressOffset(handle_, 5, 0, &offset, &last, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x3A0u);
    EXPECT_EQ(last, 0x3A2u);
    memset(mac, 0, sizeof(mac));
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 5, mac, 0), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
    firmware().nvm.SetWord(0x386, 0x3000); // beyond the shadow RAM
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 5, 0, &offset, &last, nullptr, 0), 0xC86A200Bu);
    firmware().nvm.SetWord(7, 0x7FFF);
    EXPECT_EQ(_ZelOzukGetMacAddressOffset(handle_, 5, 0, &offset, &last, nullptr, 0), 0xC86A200Bu);
}

TEST_F(OzukPfa, ImageWriteKeepsTheAdaptersAddresses)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    const u32 serial = TlvValue(0x133);
    firmware().nvm.SetWord(serial, 0x2211);
    firmware().nvm.SetWord(serial + 1, 0x4433);
    firmware().nvm.SetWord(serial + 2, 0x6655);
    const std::vector<u16> device = ShadowRam();
    // A new image whose address entries are all different.
    std::vector<u16> image = device;
    for (u16 type : {0x10F, 0x110, 0x133, 0x11E}) {
        const u32 value = TlvValue(type);
        for (u32 i = 0; i < image[value - 1]; i++)
            image[value + i] = (u16)(0xE000 + i);
    }
    image[0x2D] = 0x1357; // an ordinary word the write must carry
    // Kind 4 covers indexes 0-7, kind 7 0-31, kind 9 0-19 and kind 5 its one
    // entry; each entry's first three words come from the device. Kind 5 is
    // put back last byte first: its read gives the bytes in transmission
    // order, and copied in that order the image would hold them reversed
    // against the device.
    std::vector<u16> expected = image;
    auto keep = [&](u16 type, u32 entries, u32 entry_words) {
        for (u32 i = 0; i < entries; i++)
            for (u32 j = 0; j < 3; j++)
                expected[TlvValue(type) + i * entry_words + j] = device[TlvValue(type) + i * entry_words + j];
    };
    keep(0x10F, 8, 4);
    keep(0x110, 32, 3);
    keep(0x133, 1, 4);
    keep(0x11E, 20, 3);
    std::vector<u16> written = image;
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, written.data(), (u32)written.size(), 0, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(written, expected) << "the caller's image carries the device's addresses";
    std::vector<u16> now = ShadowRam();
    expected[0x3F] = now[0x3F];
    EXPECT_EQ(now, expected);
    EXPECT_EQ(now[serial], 0x2211) << "the serial-number address keeps its stored order";
    EXPECT_EQ(firmware().nvm.Word(0x3F), firmware().nvm.Checksum());

    // An image without the HLP TLV: the copies before it run, then the
    // write ends with the failure and sends nothing.
    std::vector<u16> no_hlp = device;
    no_hlp[TlvValue(0x11E) - 2] = 0x11F;
    firmware().ClearCommands();
    EXPECT_EQ(ZelWriteSharedEepromImage(handle_, no_hlp.data(), (u32)no_hlp.size(), 0, 0, nullptr), 0xC86A200Bu);
    EXPECT_TRUE(SentTo(13, 0x0703).empty());
    // Keep-MAC flag 1: the image is written as given.
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(firmware().nvm.Word(TlvValue(0x10F)), 0xE000);
}

TEST_F(OzukPfa, CommitFallsBackToRewritingAPortAddressWord)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    QueueFault fault;
    fault.return_code = 5;
    Model(13).faults().Arm(0x0707, fault);
    firmware().ClearCommands();
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    const u32 offset = TlvValue(0x10F);
    const std::vector<zkt::sim::QueueDescriptor> updates = SentTo(13, 0x0703);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(zkt::sim::DescGet16(updates[0], 16) | updates[0][18] << 16, (int)(2 * offset));
    EXPECT_EQ(zkt::sim::DescGet16(updates[0], 22), 2);
    EXPECT_EQ(updates[0][19] & 1, 1) << "the last-command flag";
    EXPECT_EQ(firmware().nvm.Word(0x3F), firmware().nvm.Checksum());
    // Without the TLV the fallback's failure is the result.
    firmware().nvm.SetWord(TlvValue(0x10F) - 2, 0x10E);
    Model(13).faults().Arm(0x0707, fault);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), 0xC86A200Bu);
    // The rewrite refused too.
    firmware().nvm.SetWord(TlvValue(0x10F) - 2, 0x10F);
    Model(13).faults().Arm(0x0707, fault);
    Model(13).faults().Arm(0x0703, fault);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), 0xC86A0A02u);
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);
}

} // namespace
