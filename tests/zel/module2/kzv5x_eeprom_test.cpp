// The first 10-gigabit EEPROM on the simulated Microwire part: the copy's
// checksum and signature rules, the rereads after a word write, the field
// accessors, the image write's bounds (checksum word checked in Python), the
// bad indexes and the part's write time.
#include <cstring>

#include "../debug_capture_support.h"
#include "kzv5x_test_support.h"
#include "../operation_fault_support.h"

namespace {

using namespace zkt::test;

using Kzv5xEeprom = Kzv5xHostTest;

// Register 0x0018 writes of one word read, to count whole-copy loads.
u32 WritesOfOneRead(zkt::sim::Kzv5xModel &model, dulm_hw *hw)
{
    const u32 before = model.writes(DULM_EECD);
    (void)dulm_read_eeprom(hw, 0);
    return model.writes(DULM_EECD) - before;
}

TEST_F(Kzv5xEeprom, FieldAccessorsOfAValidCopy)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    model.eeprom().SetWord(0x08, 0x1111);
    model.eeprom().SetWord(0x09, 0x2222);
    model.eeprom().SetWord(0x20, 0x0F0F);
    model.eeprom().SetWord(0x22, 0xD0D3);
    model.eeprom().SetWord(0x03, 0x0003);
    u16 sum = 0;
    for (u32 i = 0; i < 63; i++)
        sum = (u16)(sum + model.eeprom().Word(i));
    model.eeprom().SetWord(63, (u16)(0xBABA - sum));
    dulm_hw *h = &hw();
    struct Case {
        const char *name;
        u32 value;
        u32 expected;
    } cases[] = {
        {"device", dulm_get_ee_device_id(h), kXpakDeviceId},
        {"vendor", dulm_get_ee_vendor_id(h), kVendorId},
        {"subvendor", dulm_get_ee_subvendor_id(h), kVendorId},
        {"subsystem", dulm_get_ee_subsystem_id(h), 0x0001},
        {"control 1", dulm_get_ee_init_ctrl_reg_1(h), 0x4000},
        {"control 2", dulm_get_ee_init_ctrl_reg_2(h), 0x0200},
        {"pba", dulm_get_ee_pba_number(h), 0x22221111},
        {"compatibility", dulm_get_ee_compatibility(h), 3},
        {"pins", dulm_get_ee_swdpins_reg(h), 0x0F0F},
        {"d3 power", dulm_get_ee_d3_power(h), 0xD3},
        {"d0 power", dulm_get_ee_d0_power(h), 0xD0},
        {"word 9", dulm_get_eeprom_word(h, 9), 0x2222},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_TRUE(dulm_validate_eeprom_checksum(h));
    u8 mac[6] = {};
    EXPECT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const u8 expected[6] = {0x02, 0x5A, 0x1E, 0x5B, 0x00, 0x01};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
    // Index 64 is out of the copy and reaches no pin.
    const u32 writes = model.writes(DULM_EECD);
    EXPECT_EQ(dulm_get_eeprom_word(h, 64), 0);
    EXPECT_EQ(model.writes(DULM_EECD), writes);
}

TEST_F(Kzv5xEeprom, BadSignatureOrChecksumEmptiesEveryAccessor)
{
    struct Case {
        u8 device;
        const char *line;
    } cases[] = {
        {10, "dulm_get_eeprom_data: dulm_ee: Signature invalid.\n"},
        {8, "dulm_get_eeprom_data: dulm_ee: Checksum invalid.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        zkt::sim::Kzv5xModel &model = Model(c.device);
        const u32 per_read = WritesOfOneRead(model, &hw());
        u32 before = model.writes(DULM_EECD);
        u16 device = 1;
        const std::string log = CaptureDebug(0x40, [&] { device = dulm_get_ee_device_id(&hw()); });
        EXPECT_EQ(device, 0);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(model.writes(DULM_EECD) - before, 64 * per_read);
        // Each accessor reads the whole part again.
        before = model.writes(DULM_EECD);
        EXPECT_EQ(dulm_get_ee_vendor_id(&hw()), 0);
        EXPECT_EQ(dulm_get_ee_d0_power(&hw()), 0);
        EXPECT_EQ(dulm_get_ee_pba_number(&hw()), 0u);
        EXPECT_EQ(model.writes(DULM_EECD) - before, 3 * 64 * per_read);
        u8 mac[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
        EXPECT_EQ(mac[0], 9);
        EXPECT_EQ(dulm_validate_eeprom_checksum(&hw()), c.device == 10 ? 1 : 0); // only the signature is wrong
    }
}

TEST_F(Kzv5xEeprom, WordWriteInvalidatesTheCopy)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    const u32 per_read = WritesOfOneRead(model, &hw());
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), kXpakDeviceId);
    u32 before = model.writes(DULM_EECD);
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), kXpakDeviceId);
    EXPECT_EQ(model.writes(DULM_EECD), before); // served from the copy
    EXPECT_EQ(ZelWriteEeprom16(handle_, 5, 0xCAFE), ZEL_SUCCESS);
    EXPECT_EQ(model.eeprom().Word(5), 0xCAFE);
    EXPECT_EQ(hw().eeprom[0x0A], 0);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 5, &word), ZEL_SUCCESS); // the device, not the copy
    EXPECT_EQ(word, 0xCAFE);
    // The checksum no longer holds: the reload of all 64 words refuses the copy.
    before = model.writes(DULM_EECD);
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), 0);
    EXPECT_EQ(model.writes(DULM_EECD) - before, 64 * per_read);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), kXpakDeviceId);
    EXPECT_EQ(hw().eeprom[5], 0xCAFE);
}

TEST_F(Kzv5xEeprom, ImageWriteStopsAtTheLastWordAndRewritesTheChecksum)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    std::vector<u16> image(100);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u16)(0x1000 + i);
    image[0x0A] = 0x4000;
    const u32 programmed = model.eeprom().programmed_words();
    EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), 100, 1, nullptr), ZEL_SUCCESS);
    // Words 0-63 and the checksum word again; nothing past word 63 wraps onto
    // the part's first words.
    EXPECT_EQ(model.eeprom().programmed_words() - programmed, 65u);
    for (u32 i = 0; i < 63; i++)
        EXPECT_EQ(model.eeprom().Word(i), image[i]) << i;
    std::string words;
    for (u32 i = 0; i < 63; i++)
        words += std::to_string(model.eeprom().Word(i)) + ",";
    words.pop_back();
    const std::string checksum = Python("(0xBABA - sum(map(int, args[0].split(',')))) & 0xFFFF", {words});
    EXPECT_EQ(checksum, std::to_string(model.eeprom().Word(63)));
    u16 computed = 0;
    EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &computed), ZEL_SUCCESS);
    EXPECT_EQ(std::to_string(computed), checksum);

    // Without the MAC words and with an equal previous image only the
    // checksum word is written.
    std::vector<u16> previous(image);
    image[0] = 0x7777;
    const u32 again = model.eeprom().programmed_words();
    EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), 64, 0, previous.data()), ZEL_SUCCESS);
    EXPECT_EQ(model.eeprom().programmed_words() - again, 1u);
    EXPECT_EQ(model.eeprom().Word(0), 0x1000);
    // One word differs from the previous image: that word and the checksum.
    image[40] = 0x4444;
    EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), 64, 0, previous.data()), ZEL_SUCCESS);
    EXPECT_EQ(model.eeprom().programmed_words() - again, 3u);
    EXPECT_EQ(model.eeprom().Word(40), 0x4444);
}

// A word the part never takes (its ready pin stays low after the data) is
// a failed write, not a silent one: the word write answers "EEPROM write
// failure", an image write stops there without rewriting the checksum, so
// the copy's checksum rule still refuses the part, and a lost checksum word
// fails the checksum update. The part is disabled again, so the next word is
// taken.
TEST_F(Kzv5xEeprom, AWordThePartDoesNotTakeFailsTheWrite)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &part = Model().eeprom();
    const std::vector<u16> before = part.image();

    part.SetFailingWord(7);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 7, 0x7777), 0xC86A200Cu);
    EXPECT_EQ(part.Word(7), before[7]);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 8, 0x8888), ZEL_SUCCESS) << "the next word is taken";
    EXPECT_EQ(part.Word(8), 0x8888);

    std::vector<u16> image = before;
    image[6] = 0x6666;
    image[7] = 0x7777;
    image[9] = 0x9999;
    EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), 64, 1, nullptr), 0xC86A200Cu);
    EXPECT_EQ(part.Word(6), 0x6666);
    EXPECT_EQ(part.Word(9), before[9]) << "the write stops at the failed word";
    EXPECT_EQ(part.Word(63), before[63]) << "the checksum is not rewritten";
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), 0) << "the part does not pass for written";

    part.SetFailingWord(63);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), 0xC86A200Cu);
    part.SetFailingWord(-1);
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(dulm_get_ee_device_id(&hw()), kXpakDeviceId);
}

// The word calls, the checksum update and the MAC address clock the words
// in (and the write and the update a word out) through register 0x0018; a
// read or write of it that the OS layer could not make was once answered as
// a word read or written, an updated checksum or a read address. Each is now
// the call's failure, the first, middle or last access alike; so is it for
// the word read and the checksum calculation, which leave the caller's value
// as it was (0xBAD would be answered for a value they changed).
TEST_F(Kzv5xEeprom, AFailedControlRegisterAccessFailsTheWordAndChecksumCallsAndTheAddress)
{
    using zkt::sim::OperationKind;
    struct Case {
        const char *name;
        STATUS_CODE failure;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    };
    const Case cases[] = {
        {"word read", ZEL_OS_IO_FAILURE,
         [](ADAPTER_HANDLE h) {
             u16 word = 0x5A5A;
             const STATUS_CODE status = ZelReadEeprom16(h, 5, &word);
             return status != ZEL_SUCCESS && word != 0x5A5A ? (STATUS_CODE)0xBAD : status;
         }},
        {"word write", 0xC86A200Cu, [](ADAPTER_HANDLE h) { return ZelWriteEeprom16(h, 5, 0x1234); }},
        {"checksum update", 0xC86A200Cu, [](ADAPTER_HANDLE h) { return ZelUpdateEepromChecksum(h); }},
        {"checksum calculation", ZEL_OS_IO_FAILURE,
         [](ADAPTER_HANDLE h) {
             u16 checksum = 0x5A5A;
             const STATUS_CODE status = ZelCalculateEepromChecksum(h, &checksum);
             return status != ZEL_SUCCESS && checksum != 0x5A5A ? (STATUS_CODE)0xBAD : status;
         }},
        {"MAC address", ZEL_OS_IO_FAILURE,
         [](ADAPTER_HANDLE h) {
             u8 mac[6] = {};
             return ZelReadAdapterMacAddress(h, mac);
         }},
    };
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (const Case &c : cases) {
        for (OperationKind kind : {OperationKind::RegisterRead, OperationKind::RegisterWrite}) {
            SCOPED_TRACE(std::string(c.name) + " " + zkt::sim::OperationKindName(kind));
            FailFirstMiddleAndLast(
                kind, [&] { hw().eeprom[0x0A] = 0; }, // the copy is loaded again
                [&] { return c.call(handle_); }, [&](STATUS_CODE status) { EXPECT_EQ(status, c.failure); });
        }
    }
}

TEST_F(Kzv5xEeprom, BadIndexesAndMissingArguments)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    const u32 writes = model.writes(DULM_EECD);
    u16 word = 0;
    u32 size = 0;
    struct Case {
        const char *name;
        STATUS_CODE status;
        STATUS_CODE expected;
    } cases[] = {
        {"read 64", ZelReadEeprom16(handle_, 64, &word), 0xC86A200Au},
        {"read 0xFFFF", ZelReadEeprom16(handle_, 0xFFFF, &word), 0xC86A200Au},
        {"write 64", ZelWriteEeprom16(handle_, 64, 1), 0xC86A200Au},
        {"read null", _ZelKzv5xReadEeprom16(handle_, 1, nullptr), ZEL_INVALID_PARAMETER},
        {"size null", _ZelKzv5xGetEepromSize(handle_, nullptr), ZEL_INVALID_PARAMETER},
        {"checksum null", _ZelKzv5xCalculateEepromChecksum(handle_, nullptr), ZEL_INVALID_PARAMETER},
        {"image null", _ZelKzv5xWriteEepromImage(handle_, nullptr, 64, 1, nullptr), 0xC86A200Bu},
        {"mac null", _ZelKzv5xReadAdapterMacAddress(handle_, nullptr), ZEL_INVALID_PARAMETER},
        {"bad handle", _ZelKzv5xGetEepromSize(nullptr, &size), ZEL_INVALID_ADAPTER_HANDLE},
        {"bad handle write", _ZelKzv5xWriteEeprom16(nullptr, 1, 1), ZEL_INVALID_ADAPTER_HANDLE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.status, c.expected) << c.name;
    EXPECT_EQ(model.writes(DULM_EECD), writes);
}

// A part that takes 5 ms to program a word: the write waits for the ready
// pin, so the next read finds the new word.
class Kzv5xSlowEeprom : public Kzv5xHostTest {
    std::string ExtraSettings() override { return "  setting eeprom-write-us 5000\n"; }
};

TEST_F(Kzv5xSlowEeprom, WriteWaitsForTheReadyPin)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const u32 reads = Model().writes(DULM_EECD);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 7, 0x0770), ZEL_SUCCESS);
    EXPECT_GT(Model().writes(DULM_EECD), reads);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 7, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x0770);
}

} // namespace
