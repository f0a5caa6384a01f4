// Fields of a 100-gigabit NVM found through its shadow RAM or an image of
// it, on a flash laid out by the combo-image builder: the TLV list, ETrack
// ID, version and netlist texts, immediate fields, MAC addresses by the
// function's own index and through the firmware, the preserved-field
// checksum of an image, raising the kept minimum security revision, and
// the leading headers a whole-image file may carry.
#include <fstream>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i_ops.h"
#include "zel/adapters/module7/ozuk_i_validate.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_offload_calls.h"

namespace {

using zkt::sim::OzukNvm;

class OzukFlashFields : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x70000000), ZEL_SUCCESS);
    }
    OzukNvm &nvm() { return Model(0).firmware().nvm; }
    // The device's flash replaced by an image from the builder.
    std::vector<u8> Load(std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), "size=0x200000");
        std::vector<u8> image = ComboImage(settings);
        nvm().image() = image;
        return image;
    }
    // The value words of a TLV of the device's preserved-field area.
    std::vector<u16> Tlv(u16 type)
    {
        u16 offset = 0, length = 0;
        EXPECT_EQ(ZelGetTlvOffset(handle_, type, nullptr, 0, &offset), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetTlvSize(handle_, type, nullptr, 0, &length), ZEL_SUCCESS);
        std::vector<u16> words;
        for (u16 i = 0; i < length; i++)
            words.push_back(nvm().Word(offset + i));
        return words;
    }
};

TEST_F(OzukFlashFields, TlvListIdentificationAndVersions)
{
    std::vector<u8> image = Load({"version=0x2345", "etrack=0x8ABCD123", "netlist=0x11"});
    u32 count = 0, types[16] = {};
    ASSERT_EQ(ZelGetTlvsFromPfa(handle_, nullptr, 0, &count, types), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u32>(types, types + count),
              (std::vector<u32>{0x10F, 0x110, 0x133, 0x11E, 0x130, 0x3F, 0x16, 0x134}));
    u32 only = 0;
    ASSERT_EQ(ZelGetTlvsFromPfa(handle_, reinterpret_cast<u16 *>(image.data()), 0x8000, &only, nullptr),
              ZEL_SUCCESS);
    EXPECT_EQ(only, count) << "the image's own area";

    u32 etrack = 0;
    ASSERT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x8ABCD123u);
    ASSERT_EQ(ZelWriteETrackId(handle_, 0x11223344), ZEL_SUCCESS);
    EXPECT_EQ(nvm().Word(0x2D), 0x3344);
    EXPECT_EQ(nvm().Word(0x2E), 0x1122);
    EXPECT_EQ(nvm().Word(0x3F), nvm().Checksum()) << "the checksum follows";

    char text[64] = "";
    ASSERT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "2.45 MAP2.46");
    // Netlist: from the flash module and from the image alike.
    ASSERT_EQ(ZelGetNetlistVersion(handle_, nullptr, 0, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "11.22.44-33.55.66.77");
    ASSERT_EQ(ZelGetNetlistVersion(handle_, reinterpret_cast<u16 *>(image.data()), (u32)image.size() / 2, text),
              ZEL_SUCCESS);
    EXPECT_STREQ(text, "11.22.44-33.55.66.77");
    // A count that puts the block beyond the module; an image that ends
    // inside the module is refused as a bad image.
    image[0x180000 + 6] = 0xFF;
    image[0x180000 + 7] = 0x7F;
    EXPECT_EQ(ZelGetNetlistVersion(handle_, reinterpret_cast<u16 *>(image.data()), (u32)image.size() / 2, text),
              0xC86A200Fu);
    image[0x180000 + 7] = 0;
    image[0x180000 + 6] = 4;
    EXPECT_EQ(ZelGetNetlistVersion(handle_, reinterpret_cast<u16 *>(image.data()), (0x180000 + 40) / 2, text),
              0xC86A2010u);

    char part[32] = "";
    u32 length = sizeof(part);
    ASSERT_EQ(ZelReadPartNumberString(handle_, part, &length), ZEL_SUCCESS);
    EXPECT_STREQ(part, "K98765-001");
}

TEST_F(OzukFlashFields, ImmediateFieldsAndOwnMacAddresses)
{
    std::vector<u8> image = Load({});
    u16 *words = reinterpret_cast<u16 *>(image.data());
    const u32 module = words[0x4E];
    // In an image: the value after the matching ID; an unknown ID writes
    // nothing.
    ASSERT_EQ(_ZelOzukWriteImmediateField(handle_, 0x70, 0x1234, words, 0x8000), ZEL_SUCCESS);
    EXPECT_EQ(words[module + 6], 0x1234);
    const std::vector<u8> before = image;
    EXPECT_EQ(_ZelOzukWriteImmediateField(handle_, 0x99, 0x1, words, 0x8000), 0xC86A0007u);
    EXPECT_EQ(image, before);
    // A pointer with bit 15 counts in units of 4096 words: 0x8002 is word
    // 0x2000.
    EXPECT_EQ(_ZelOzukImmediateFieldStart(0x8002), 0x2000u);
    words[0x4E] = 0x8002;
    words[0x2000] = 2;
    words[0x2001] = 61;
    ASSERT_EQ(_ZelOzukWriteImmediateField(handle_, 61, 0xCAFE, words, 0x8000), ZEL_SUCCESS);
    EXPECT_EQ(words[0x2002], 0xCAFE);
    words[0x4E] = 0x7FFF;
    EXPECT_EQ(_ZelOzukWriteImmediateField(handle_, 61, 0xCAFE, words, 0x8000), 0xC86A0007u);
    // On the device, through the shadow RAM.
    ASSERT_EQ(_ZelOzukWriteImmediateField(handle_, 60, 0xABCD, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(nvm().Word(module + 2), 0xABCD);
    u16 id = 0;
    for (const auto &[type, expected] : std::vector<std::pair<u32, u16>>{{3, 60}, {5, 61}}) {
        ASSERT_EQ(_ZelOzukGetMacAddressImmediateFieldId(handle_, type, &id), ZEL_SUCCESS);
        EXPECT_EQ(id, expected);
    }
    EXPECT_EQ(_ZelOzukGetMacAddressImmediateFieldId(handle_, 0, &id), ZEL_INVALID_PARAMETER);

    // The function's own address: kind 0 by its PF number.
    u8 own[6] = {}, indexed[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, own), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 0, indexed, 0), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(own, own + 6, indexed));
    const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, mac), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, own), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(mac, mac + 6, own));
    // Kind 6 is the address the alternate RAM holds.
    u8 alternate[6] = {}, kind6[6] = {1};
    ASSERT_EQ(_ZelOzukReadAltRamMacAddress(handle_, alternate), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadMacAddressFromEepromByIndex(handle_, 6, kind6, 0), ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(alternate, alternate + 6, kind6));
    u32 port = 9;
    ASSERT_EQ(_ZelOzukReadPfPortNum(handle_, 3, &port, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(port, 3u);
}

TEST_F(OzukFlashFields, AdapterAddressThroughTheFirmware)
{
    Release();
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), 92), "_ZelOzukReadAdapterMacAddressAq");
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), 270), "_ZelOzukSetAdapterMacAddressAq");
    u8 mac[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    const std::vector<u8> given(mac, mac + 6);
    Model(0).firmware().ClearCommands();
    ASSERT_EQ(ZelSetMacAddress(handle_, 0, mac), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(mac, mac + 6), given) << "the caller's bytes stay as they were";
    EXPECT_EQ(SentTo(0, 0x0108).size(), 1u);
    u8 back[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, back), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(back, back + 6), given);
}

// In multi-port mode the firmware answers with every port's record, so the
// read asks with room for all of them and gives the function's own port
// record: a buffer of one record would be refused before any command.
TEST_F(OzukFlashFields, AdapterAddressThroughTheFirmwareInMultiPortMode)
{
    constexpr u8 kMultiPort = 14;
    Release();
    ASSERT_EQ(Open(kMultiPort, 0x10000000), ZEL_SUCCESS);
    ASSERT_EQ(block().Hw.multi_port_mode, 1);
    u8 mac[6] = {0x02, 0x10, 0x20, 0x30, 0x40, 0x50};
    ASSERT_EQ(ZelSetMacAddress(handle_, 0, mac), ZEL_SUCCESS);
    u8 back[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(handle_, back), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(back, back + 6), std::vector<u8>(mac, mac + 6));
}

TEST_F(OzukFlashFields, PreservedFieldChecksumOfAnImage)
{
    std::vector<u8> image = Load({});
    u16 *words = reinterpret_cast<u16 *>(image.data());
    const u16 pfa = words[0x40], length = words[pfa];
    u16 checksum_at = 0;
    ASSERT_EQ(ZelGetTlvOffset(handle_, 0x3F, words, 0x8000, &checksum_at), ZEL_SUCCESS);
    const u16 stored = words[checksum_at];
    words[pfa + 5] ^= 0x0F0F;
    ASSERT_EQ(_ZelOzukUpdateChecksumInBuffer(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);
    EXPECT_NE(words[checksum_at], stored) << "moved by the change of the word";
    u16 sum = 0;
    for (u32 i = 0; i < length; i++)
        sum = (u16)(sum + (pfa + i == checksum_at ? 0 : words[pfa + i]));
    EXPECT_EQ(words[checksum_at], (u16)(0xBABA - sum));
    // An unset area pointer: the image is refused and left as it was.
    words[0x40] = 0xFFFF;
    const std::vector<u8> before = image;
    EXPECT_EQ(_ZelOzukUpdateChecksumInBuffer(handle_, image.data(), (u32)image.size()), 0xC86A200Bu);
    EXPECT_EQ(image, before);
    // An image too short for its shadow-RAM bank.
    EXPECT_NE(_ZelOzukUpdateChecksumInBuffer(handle_, image.data(), 0x8000), ZEL_SUCCESS);
}

TEST_F(OzukFlashFields, MinimumSecurityRevisionIsOnlyRaised)
{
    EXPECT_EQ(_ZelOzukUpdateMinimalSecurityRevision(handle_, 0x100), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOzukUpdateMinimalSecurityRevision(handle_, 0), ZEL_INVALID_PARAMETER);
    struct Row {
        const char *name;
        std::vector<std::string> image;
        u32 modules;
        STATUS_CODE status;
        std::vector<u16> words; // TLV 0x130 afterwards
    } rows[] = {
        {"an equal revision is rewritten", {"sec_rev=5", "min_nvm=5", "min_flags=0"}, 0x4000, ZEL_SUCCESS,
         {1, 5, 0, 0, 0}},
        {"only the option ROM can be raised",
         {"sec_rev=3", "orom_sec_rev=0x10006", "min_nvm=9", "min_orom=2", "min_flags=1"}, 0x4080, ZEL_SUCCESS,
         {3, 9, 0, 6, 1}},
        {"neither can", {"sec_rev=3", "orom_sec_rev=2", "min_nvm=4", "min_orom=4"}, 0x4080, 0xC86A2FFEu,
         {0, 4, 0, 4, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Load(row.image);
        Model(0).firmware().ClearCommands();
        ASSERT_EQ(ZelUpdateMinimalSecurityRevision(handle_, const_cast<u32 *>(&row.modules)), row.status);
        EXPECT_EQ(Tlv(0x130), row.words);
        const auto writes = SentTo(0, 0x0703, 0x130);
        EXPECT_EQ(writes.size(), row.status == ZEL_SUCCESS ? 1u : 0u);
        if (!writes.empty()) {
            EXPECT_EQ(zkt::sim::DescGet16(writes[0], 16), 2) << "from the TLV's first value word";
            EXPECT_EQ(nvm().Word(0x3F), nvm().Checksum()) << "the checksum follows";
        }
        EXPECT_EQ(block().FlashOwnershipHeld, 0) << "ownership given back";
    }
    // A write the firmware refuses: 0xC86A0A02, the minimum as it was, the
    // NVM given back.
    Load({"sec_rev=5", "min_nvm=5", "min_flags=0"});
    Model(0).injected_faults().AnswerCommand("firmware", 0x0703, 5);
    u32 modules = 0x4000;
    EXPECT_EQ(ZelUpdateMinimalSecurityRevision(handle_, &modules), 0xC86A0A02u);
    EXPECT_EQ(Tlv(0x130), (std::vector<u16>{0, 5, 0, 0, 0}));
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_RES_NVM), -1);
}

TEST_F(OzukFlashFields, LeadingHeadersOfWholeImageFiles)
{
    const std::pair<const char *, u32> headers[] = {{"none", 2}, {"spi", 1}, {"pldm", 4}, {"desc", 3}};
    for (const auto &[header, type] : headers) {
        std::vector<u8> image = ComboImage({"size=0x20000", std::string("header=") + header});
        u32 found = 0;
        ASSERT_EQ(ZelGetFlashImageType(handle_, image.data(), (u32)image.size(), &found), ZEL_SUCCESS) << header;
        EXPECT_EQ(found, type) << header;
    }
}

} // namespace
