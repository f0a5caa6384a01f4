// The gigabit module's EEPROM on the simulated gigabit port through the
// public calls: size, words and runs with the last word against one past it,
// the 0xBABA checksum, whole images written and read back byte for byte
// through files, unchanged words skipped, MAC addresses by LAN port, the
// version text, the ETrack ID, and the size probe on a 256-word part.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_eeprom.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_generic.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

class Kzq6xEepromTest : public GbeAdapterTest {
protected:
    zkt::sim::GbeEeprom &part() { return model().eeprom(); }

    std::vector<u16> ReadAll(u32 words)
    {
        std::vector<u16> image(words, 0);
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, words, image.data()), ZEL_SUCCESS);
        return image;
    }
    static void FixChecksum(std::vector<u16> &image)
    {
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + image[i]);
        image[0x3F] = (u16)(0xBABA - sum);
    }
    static std::string TempPath(const char *name)
    {
        return zkt::test::UniqueTempPath(name);
    }
    static void Save(const std::string &path, const std::vector<u16> &image)
    {
        std::ofstream out(path, std::ios::binary);
        for (u16 word : image) {
            const char bytes[2] = {(char)(word & 0xFF), (char)(word >> 8)};
            out.write(bytes, 2);
        }
    }
    static std::vector<char> Bytes(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Kzq6xEepromTest, SizeAndWordsUpToTheLastOne)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, part().word_count());
    const EEPROM_INFO *info = ZelGetEepromInfo(handle_);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->eeprom_type, 1u);
    EXPECT_EQ(info->eeprom_present, 1);
    EXPECT_EQ(info->eeprom_detected, 1);

    u16 value = 0;
    ASSERT_EQ(ZelWriteEeprom16(handle_, size - 1, 0x1234), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadEeprom16(handle_, size - 1, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(part().Word(size - 1), 0x1234);
    // One past the end is refused and writes nothing (the part would alias it to word 0).
    const u16 word0 = part().Word(0);
    EXPECT_EQ(ZelReadEeprom16(handle_, size, &value), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(ZelWriteEeprom16(handle_, size, 0x5555), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(part().Word(0), word0);

    // A run stops at the end without failing; a start past it is refused.
    std::vector<u16> run(8, 0xEEEE);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, size - 2, 8, run.data()), ZEL_SUCCESS);
    EXPECT_EQ(run[1], 0x1234);
    EXPECT_EQ(run[2], 0xEEEE);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, size, 1, run.data()), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 1, nullptr), ZEL_INVALID_PARAMETER);
}

// Page writes do not wait while the NVM is still being found out; stored
// settings found workable (a good checksum) bring the 10 ms wait back.
TEST_F(Kzq6xEepromTest, WriteDelayComesBackWithWorkableSettings)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    EXPECT_EQ(hw().nvm.write_delay_ms, 0u) << "after the open's NVM set-up";
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(hw().nvm.write_delay_ms, 10u);
    EXPECT_EQ(_ZelKzq6xInitNvmParams(&adapter()), TAVO_OK);
    EXPECT_EQ(hw().nvm.write_delay_ms, 0u);
}

// A JQ80 sets its NVM access bit over the control register before each word:
// a control register that cannot be read is not written back as 0 (its
// other bits cleared), and the word access answers the failed read.
TEST_F(Kzq6xEepromTest, Jq80AccessBitKeepsTheControlRegister)
{
    SetDeviceId(0x1301);
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u16 value = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 1, &value), ZEL_SUCCESS);
    const u32 control = regs().Peek(TAVO_EECD);
    ASSERT_NE(control & ~(1u << 18), 0u) << "bits besides the access bit to lose";
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_EECD);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    const u16 word = part().Word(1);
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        faults.FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(write ? ZelWriteEeprom16(handle_, 1, (u16)~word) : ZelReadEeprom16(handle_, 1, &value), unreadable);
        faults.Clear();
        EXPECT_EQ(regs().Peek(TAVO_EECD), control);
        EXPECT_EQ(part().Word(1), word);
    }
}

// The extended device control holds the port's link mode besides the
// reload request and bit 3 the NVM set-up clears: both go over the value as
// read, and a value that cannot be read is not written back as 0.
TEST_F(Kzq6xEepromTest, ExtendedControlIsNotWrittenFromAFailedRead)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    regs().Poke(TAVO_CTRL_EXT, regs().Peek(TAVO_CTRL_EXT) | 0x10000088u); // bit 3 and two others
    const u32 control = regs().Peek(TAVO_CTRL_EXT);
    ASSERT_NE(control & ~0x2008u, 0u) << "bits besides the two to lose";
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_CTRL_EXT);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xReloadEeprom(&adapter()), unreadable);
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), control);
    faults.FailRegisters(0, TAVO_CTRL_EXT, TAVO_CTRL_EXT + 3, zkt::sim::Faults::Access::Read);
    _ZelKzq6xInitNvmParams(&adapter());
    faults.Clear();
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), control);
    // Readable, bit 3 goes and the rest stays.
    _ZelKzq6xInitNvmParams(&adapter());
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), control & ~0x8u);
}

TEST_F(Kzq6xEepromTest, WithoutTheNvmFlagThereIsNoEeprom)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u32 size = 7;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0u);
    u16 value = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 0, &value), ZEL_EEPROM_INDEX_BAD);
}

TEST_F(Kzq6xEepromTest, ChecksumIsCalculatedValidatedAndUpdated)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u16 checksum = 0;
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, part().Word(0x3F));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);

    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, part().Word(0x20) ^ 0x0101), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_EEPROM_READ_FAILED);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    u16 sum = 0;
    for (u32 i = 0; i <= 0x3F; i++)
        sum = (u16)(sum + part().Word(i));
    EXPECT_EQ(sum, 0xBABA);
}

TEST_F(Kzq6xEepromTest, WholeImageWrittenFromAFileReadsBackIdentical)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    // An image with the port's own size word, new content and a valid checksum.
    std::vector<u16> image = ReadAll(size);
    for (u32 i = 0x40; i < size; i++)
        image[i] = (u16)(i * 0x0101 + 7);
    image[0] = 0x1B00;
    image[1] = 0x2C21;
    image[2] = 0x3D32;
    ASSERT_EQ(ZelUpdateEepromSizeWord(handle_, image.data(), size, nullptr), ZEL_SUCCESS);
    FixChecksum(image);
    const std::string file = TempPath("eeprom_image.bin");
    Save(file, image);

    std::vector<u16> from_file(size);
    {
        const std::vector<char> bytes = Bytes(file);
        ASSERT_EQ(bytes.size(), 2u * size);
        memcpy(from_file.data(), bytes.data(), bytes.size());
    }
    ASSERT_EQ(ZelWriteEepromImage(handle_, from_file.data(), size, 1, nullptr), ZEL_SUCCESS);
    const std::string back = TempPath("eeprom_back.bin");
    Save(back, ReadAll(size));
    EXPECT_EQ(Bytes(back), Bytes(file));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);

    // With the keep flag 0 the adapter keeps its MAC address.
    std::vector<u16> other = image;
    other[0] = 0xAAAA;
    ASSERT_EQ(ZelWriteEepromImage(handle_, other.data(), size, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(part().Word(0), 0x1B00);
    remove(file.c_str());
    remove(back.c_str());
}

TEST_F(Kzq6xEepromTest, ImageWritesSkipWordsTheCurrentImageHolds)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    std::vector<u16> current = ReadAll(size);
    // What an unchanged image costs: the size-word check and the checksum.
    u32 before = part().programmed_words();
    ASSERT_EQ(ZelWriteEepromImage(handle_, current.data(), size, 1, current.data()), ZEL_SUCCESS);
    const u32 baseline = part().programmed_words() - before;
    EXPECT_LT(baseline, 8u);
    std::vector<u16> image = current;
    image[0x50] ^= 0x00FF;
    image[0x60] ^= 0xFF00;
    before = part().programmed_words();
    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), size, 1, current.data()), ZEL_SUCCESS);
    EXPECT_EQ(part().programmed_words() - before, baseline + 2);
    EXPECT_EQ(part().Word(0x50), image[0x50]);
    EXPECT_EQ(part().Word(0x60), image[0x60]);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);

    // Refused images write nothing.
    const u32 untouched = part().programmed_words();
    EXPECT_EQ(ZelWriteEepromImage(handle_, nullptr, size, 1, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), 0, 1, nullptr), ZEL_EEPROM_IMAGE_BAD);
    EXPECT_EQ(part().programmed_words(), untouched);
}

TEST_F(Kzq6xEepromTest, MacAddressByLanPort)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    const u8 stored[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    u8 mac[6] = {};
    // The port is the PCI function (2 here): the address as stored.
    EXPECT_EQ(ZelGetLanPort(handle_), 2u);
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(mac, stored, 6), 0);

    // LAN port 1 reads the shared address with bit 0 of its last byte inverted,
    // and writes it back as stored.
    DEVICE_LOCATION &location = adapter().Location;
    const u8 saved = location.DeviceFunction;
    location.DeviceFunction = (u8)((saved & 0x1F) | (1u << 5));
    EXPECT_EQ(ZelGetLanPort(handle_), 1u);
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_SUCCESS);
    EXPECT_EQ(mac[5], 0x01);
    const u8 port1[6] = {0x02, 0x5A, 0x1E, 0x00, 0x20, 0x01};
    ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, port1), ZEL_SUCCESS);
    EXPECT_EQ(part().Word(2), 0x0020);
    EXPECT_EQ(port1[5], 0x01); // the caller's address is left as it was
    location.DeviceFunction = saved;

    // Word 0x21 bit 12 swaps ports 0 and 1: the function-2 port becomes 0.
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x21, part().Word(0x21) | 0x1000), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetLanPort(handle_), 0u);
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 1, mac), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 1, mac), ZEL_FEATURE_NOT_SUPPORTED);
}

// Which port's words an address lives in comes from the device status on
// codes 64 and above: a port that cannot be told reads and writes no other
// port's address, and says why.
TEST_F(Kzq6xEepromTest, AddressOfAPortThatCannotBeToldIsLeftAlone)
{
    zkt::sim::Faults &faults = model().injected_faults();
    SetDeviceId(0x1301); // a JQ80
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    ASSERT_NE(ZelGetLanPort(handle_), 0u);
    const std::vector<u16> before = part().image();
    const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x77, 0x01};
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_STATUS);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, mac), unreadable);
    faults.Clear();
    EXPECT_EQ(part().image(), before);
    u8 read[6] = {};
    ArmFailedRegisterRead(faults, handle_, TAVO_STATUS);
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, read), unreadable);
    faults.Clear();
}

TEST_F(Kzq6xEepromTest, VersionAndETrackId)
{
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    char text[64] = {};
    ASSERT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "2.5"); // word 5 = 0x2050
    u32 etrack = 0;
    ASSERT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x80000012u);
    ASSERT_EQ(ZelWriteETrackId(handle_, 0x80001234u), ZEL_SUCCESS);
    EXPECT_EQ(part().Word(0x42), 0x1234);
    EXPECT_EQ(part().Word(0x43), 0x8000);
    ASSERT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x80001234u);
    EXPECT_EQ(ZelGetAsfEepromSupport(handle_, nullptr, 0), 2u);
    // Without manageability structures (mode word 0x54 and pointer word 0x56 clear) there is nothing to check.
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x54, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x56, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, nullptr, 0), ZEL_SUCCESS);
}

TEST_F(Kzq6xEepromTest, SizeProbeOnA256WordPartLeavesNoMarker)
{
    const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    part().Configure(zkt::sim::GbeEeprom::Kind::Spi, 8, 256, 8);
    part().SetImage(zkt::sim::GigabitModel::DefaultImage(256, mac, "G12345-001"));
    const std::vector<u16> before = part().image();
    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    ASSERT_EQ(ZelManuallyDetectEeprom(handle_), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(ZelGetEepromInfo(handle_)->eeprom_address_bits, 8);
    EXPECT_EQ(part().image(), before);
}

} // namespace
} // namespace zkt::test
