// The public EEPROM and OTP calls on an adapter whose family keeps an
// EEPROM and an OTP in memory: the traced word and buffer calls, the
// fall-backs over word access (erase, part number, port-0 MAC address), the
// OTP calls' own refusals before anything is programmed, the section CRCs
// and checksums on images, and the size probe on parts that ignore their
// upper address bits.
#include <string.h>

#include <functional>

#include <vector>

#include "../generic/generic_family.h"
#include "eeprom_slots.h"
#include "zel_flash.h"

namespace zkt::test {
namespace {

// The family's memories. The EEPROM answers every address modulo its size,
// as a part that ignores its upper address bits does.
struct Fake {
    static inline std::vector<u16> eeprom;
    static inline u32 writes = 0;
    static inline u32 fail_read_at = 0xFFFFFFFFu;
    static inline u32 fail_write_at = 0xFFFFFFFFu;
    static inline u32 allowed = 0; // accesses at or beyond: out of range (0: the EEPROM's size)
    static inline u32 module_calls = 0;
    static inline std::vector<u32> otp;  // dwords
    static inline std::vector<u8> locks; // one per 8 bytes
    static inline u32 otp_programs = 0;
    static inline u8 last_lock_value = 0xFF;
};

class EepromCallsTest : public GenericFamilyTest {
protected:
    void SetUp() override
    {
        GenericFamilyTest::SetUp();
        handle_ = Open(Gigabit());
        ASSERT_NE(handle_, nullptr);
        adapter_ = GenericFamily::Adapter(handle_);
        Fake::eeprom.assign(64, 0);
        Fake::writes = 0;
        Fake::fail_read_at = Fake::fail_write_at = 0xFFFFFFFFu;
        Fake::allowed = 0;
        Fake::module_calls = 0;
        Fake::otp.assign(64, 0);
        Fake::locks.assign(32, 0);
        Fake::otp_programs = 0;
        Fake::last_lock_value = 0xFF;
        ADAPTER_FUNCTION_TABLE *table = &adapter_->Functions;
        ZEL_SET_SLOT(table, ReadEeprom16, [](ADAPTER_HANDLE h, u32 offset, u16 *value) {
            if (offset >= Limit(h) || offset == Fake::fail_read_at)
                return ZEL_EEPROM_INDEX_BAD;
            *value = Fake::eeprom[offset % Fake::eeprom.size()];
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteEeprom16, [](ADAPTER_HANDLE h, u32 offset, u16 value) {
            if (offset >= Limit(h) || offset == Fake::fail_write_at)
                return ZEL_EEPROM_WRITE_FAILURE;
            Fake::eeprom[offset % Fake::eeprom.size()] = value;
            Fake::writes++;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadEepromBuffer16, [](ADAPTER_HANDLE, u32, u32, u16 *) {
            Fake::module_calls++;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, GetEepromSize, [](ADAPTER_HANDLE h, u32 *size) {
            *size = Limit(h);
            return ZEL_SUCCESS;
        });
    }

    // What the family allows: the size the probe set, else the part's size.
    static u32 Limit(ADAPTER_HANDLE h)
    {
        const u32 probed = GenericFamily::Adapter(h)->EepromInfo.eeprom_size;
        return probed ? probed : (u32)Fake::eeprom.size();
    }

    void InstallOtp()
    {
        adapter_->OtpBytesPerWord = 4;
        adapter_->OtpWordCount = 64;
        adapter_->OtpWordsPerLockBlock = 2;
        adapter_->OtpBitWriteTimeoutUs = 10;
        ADAPTER_FUNCTION_TABLE *table = &adapter_->Functions;
        ZEL_SET_SLOT(table, IsOtpAvailable, [](ADAPTER_HANDLE, u8 *available) {
            *available = 1;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, GetOtpSize, _ZelGetOtpSize);
        ZEL_SET_SLOT(table, ReadOtp32, [](ADAPTER_HANDLE, u32 offset, u32 *value) {
            *value = Fake::otp[offset / 4];
            return ZEL_SUCCESS;
        });
        // The part itself would OR the bits in; the fake stores what it gets,
        // so a refused write that reached it would show.
        ZEL_SET_SLOT(table, WriteOtp32, [](ADAPTER_HANDLE, u32 offset, u32 value) {
            Fake::otp[offset / 4] = value;
            Fake::otp_programs++;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, GetOtpLockBit, [](ADAPTER_HANDLE, u32 offset, u8 *bit) {
            *bit = Fake::locks[offset / 8];
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, SetOtpLockBit, [](ADAPTER_HANDLE, u32 offset, u8 bit) {
            Fake::locks[offset / 8] = bit;
            Fake::last_lock_value = bit;
            Fake::otp_programs++;
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, ReadOtp, _ZelReadOtp);
        ZEL_SET_SLOT(table, WriteOtp, _ZelWriteOtp);
    }

    ADAPTER_HANDLE handle_ = nullptr;
    ADAPTER_STRUCTURE *adapter_ = nullptr;
};

TEST_F(EepromCallsTest, WordAndBufferCallsCheckTheirArgumentsFirst)
{
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(nullptr, 0, &word), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelReadEeprom16(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    u16 buffer[4];
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 0, buffer), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 4, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Fake::module_calls, 0u);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0, 4, buffer), ZEL_SUCCESS);
    EXPECT_EQ(Fake::module_calls, 1u);
    // An empty slot answers 0xC86A0003.
    EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 0, 4, buffer), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(ZelWriteNvmImmediateFields(handle_, nullptr, 4, 0), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelWriteNvmFeatureConfig(handle_, nullptr, 4, 0), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelIsEepromSizeWordReadOnly(nullptr), 0);
    EXPECT_EQ(ZelGetEepromVersion(nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetEepromInfo(nullptr), nullptr);
    ASSERT_NE(ZelGetEepromInfo(handle_), nullptr);
}

TEST_F(EepromCallsTest, MacAddressFallBackReadsAndWritesPortZeroOnly)
{
    Fake::eeprom[0] = 0x2211;
    Fake::eeprom[1] = 0x4433;
    Fake::eeprom[2] = 0x6655;
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_SUCCESS);
    const u8 expected[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 1, mac), ZEL_FEATURE_NOT_SUPPORTED);
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 2, mac), ZEL_NOT_IMPLEMENTED);

    // A failure of an early word is reported, not hidden behind the last one.
    Fake::fail_read_at = 0;
    u8 untouched[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, untouched), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(untouched[0], 9);

    const u8 next[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    Fake::fail_write_at = 1;
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, next), ZEL_EEPROM_WRITE_FAILURE);
    EXPECT_EQ(Fake::eeprom[0], 0xA1A0);
    EXPECT_EQ(Fake::eeprom[2], 0xA5A4); // the later words are still written
    Fake::fail_write_at = 0xFFFFFFFFu;
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, next), ZEL_SUCCESS);
    EXPECT_EQ(Fake::eeprom[1], 0xA3A2);
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 1, next), ZEL_NOT_IMPLEMENTED);
}

TEST_F(EepromCallsTest, PartNumberAndEraseFallBacks)
{
    Fake::eeprom[8] = 0x1234;
    Fake::eeprom[9] = 0x5678;
    u32 part = 0;
    ASSERT_EQ(ZelReadPartNumber(handle_, &part), ZEL_SUCCESS);
    EXPECT_EQ(part, 0x12345678u);
    Fake::fail_read_at = 9;
    part = 0;
    EXPECT_EQ(ZelReadPartNumber(handle_, &part), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(part, 0u);
    Fake::fail_read_at = 0xFFFFFFFFu;

    ASSERT_EQ(ZelEraseEepromImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Fake::writes, 64u);
    for (u16 word : Fake::eeprom)
        EXPECT_EQ(word, 0xFFFF);
    // The first failed word is the answer, though later words went through.
    Fake::fail_write_at = 5;
    EXPECT_EQ(ZelEraseEepromImage(handle_), ZEL_EEPROM_WRITE_FAILURE);
}

// Bit by bit, from the polynomial's definition.
u8 ReferenceCrc8(const std::vector<u8> &bytes)
{
    u8 crc = 0;
    for (u8 byte : bytes) {
        for (int bit = 7; bit >= 0; bit--) {
            const bool top = ((crc >> 7) ^ (byte >> bit)) & 1;
            crc = (u8)(crc << 1);
            if (top)
                crc ^= 0x07;
        }
    }
    return crc;
}

TEST_F(EepromCallsTest, Crc8MatchesAnIndependentComputation)
{
    const u8 two[2] = {0x01, 0x02};
    EXPECT_EQ(_ZelCrc8(0, two, 2), 0x1B);
    EXPECT_EQ(_ZelCrc8(0, two, 1), 0x07);
    std::vector<u8> bytes(300);
    u32 seed = 12345;
    for (u8 &byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = (u8)(seed >> 16);
    }
    EXPECT_EQ(_ZelCrc8(0, bytes.data(), (u32)bytes.size()), ReferenceCrc8(bytes));

    // A firmware section of 5 words at word 10 of an image: CRC of its bytes,
    // low byte first, stored in the high byte of the word after it.
    std::vector<u16> image(64, 0);
    image[10] = 5;
    for (u32 i = 11; i < 15; i++)
        image[i] = (u16)(0x0102 * i);
    std::vector<u8> covered;
    for (u32 i = 10; i < 15; i++) {
        covered.push_back((u8)image[i]);
        covered.push_back((u8)(image[i] >> 8));
    }
    const u8 crc = ReferenceCrc8(covered);
    EXPECT_EQ(_ZelEvaluateEepromFwCrc(handle_, image.data(), 64, 10, 0), ZEL_FIRMWARE_CRC_BAD);
    EXPECT_EQ(_ZelEvaluateEepromFwCrc(handle_, image.data(), 64, 10, 1), ZEL_SUCCESS);
    EXPECT_EQ(image[15], (u16)(crc << 8));
    EXPECT_EQ(_ZelEvaluateEepromFwCrc(handle_, image.data(), 64, 10, 0), ZEL_SUCCESS);
    // A zero-length section: end = start, the CRC 0 is compared with word[start].
    image[20] = 0;
    EXPECT_EQ(_ZelEvaluateEepromFwCrc(handle_, image.data(), 64, 20, 0), ZEL_SUCCESS);
    // A start past the image's end cannot be calculated.
    EXPECT_EQ(_ZelEvaluateEepromFwCrc(handle_, image.data(), 64, 65, 0), ZEL_MANAGEABILITY_CRC_FAILED);
}

TEST_F(EepromCallsTest, ManageabilitySectionsOnImages)
{
    std::vector<u16> small(300, 0);
    u8 crc = 0;
    u16 start = 0;
    EXPECT_EQ(_ZelCalculateEepromSidebandCrc(handle_, small.data(), 300, 0x57, &crc, &start), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelCalculateEepromAsf2Crc(handle_, small.data(), 300, 0x57, &crc, &start), ZEL_INVALID_PARAMETER);

    std::vector<u16> image(512, 0);
    // A side-band pointer of 0: nothing to check.
    EXPECT_EQ(_ZelEvaluateEepromSidebandCrc(handle_, image.data(), 512, 0x57, 0), ZEL_SUCCESS);
    // A side-band section at 0x100 with 2 words; the CRC goes to the word after the length.
    image[0x57] = 0x100;
    image[0x100] = 2;
    image[0x102] = 0x0201;
    image[0x103] = 0x0403;
    EXPECT_EQ(_ZelEvaluateEepromSidebandCrc(handle_, image.data(), 512, 0x57, 1), ZEL_SUCCESS);
    EXPECT_EQ(image[0x101], ReferenceCrc8({1, 2, 3, 4}));
    image[0x103] ^= 1;
    EXPECT_EQ(_ZelEvaluateEepromSidebandCrc(handle_, image.data(), 512, 0x57, 0), ZEL_MANAGEABILITY_CRC_BAD);

    // An ASF-2 structure of 3 words at 0x180: its first word's high byte holds the CRC.
    image[0xFA] = 0x180;
    image[0x180] = 0x0003;
    image[0x181] = 0x2211;
    image[0x182] = 0x4433;
    EXPECT_EQ(_ZelEvaluateEepromAsf2Crc(handle_, image.data(), 512, 0xFA, 1), ZEL_SUCCESS);
    EXPECT_EQ(image[0x180] >> 8, ReferenceCrc8({0x03, 0x00, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(image[0x180] & 0xFF, 0x03);
    EXPECT_EQ(_ZelEvaluateEepromAsf2Crc(handle_, image.data(), 512, 0xFA, 0), ZEL_SUCCESS);

    // ASF-2 checksum: the only non-zero word 0x0100 gives 0xFFFF, stored as 0xFFFF.
    std::vector<u16> asf(512, 0);
    asf[248] = 0xA001; // section start 0x01A0 byte-swapped
    asf[300] = 0x0100;
    u16 checksum = 0;
    ASSERT_EQ(_ZelCalculateEepromAsf2Checksum(handle_, asf.data(), 512, 0x1A0, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, 0xFFFF);
    EXPECT_EQ(_ZelEvaluateEepromAsf2Checksum(handle_, asf.data(), 512, 0), ZEL_ASF2_CHECKSUM_BAD);
    EXPECT_EQ(_ZelEvaluateEepromAsf2Checksum(handle_, asf.data(), 512, 1), ZEL_SUCCESS);
    EXPECT_EQ(asf[0x1A0 + 92], 0xFFFF);
    EXPECT_EQ(_ZelEvaluateEepromAsf2Checksum(handle_, asf.data(), 512, 0), ZEL_SUCCESS);

    // Past the image's end: the index is bad, nothing is written.
    EXPECT_EQ(_ZelWriteEepromBuffer16(handle_, 512, image.data(), 512, 1), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(_ZelReadEepromBuffer16(handle_, 511, image.data(), 512, nullptr), ZEL_INVALID_PARAMETER);
}

// Images whose sections point where nothing can be read: each evaluation
// answers its failure (a tool validating the image reports it), and an
// erased pointer (0xFFFF) is a read failure, never a section that checks.
TEST_F(EepromCallsTest, ManageabilitySectionsThatCannotBeReadFail)
{
    struct Case {
        const char *name;
        u32 index;
        u16 value; // the word written there
        std::function<STATUS_CODE(std::vector<u16> &)> evaluate;
        STATUS_CODE status;
    } cases[] = {
        {"firmware length past the end", 10, 600,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromFwCrc(handle_, w.data(), 512, 10, 0); },
         ZEL_MANAGEABILITY_CRC_FAILED},
        {"side-band pointer erased", 0x57, 0xFFFF,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromSidebandCrc(handle_, w.data(), 512, 0x57, 0); },
         ZEL_EEPROM_READ_FAILED},
        {"side-band section past the end", 0x57, 0x300,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromSidebandCrc(handle_, w.data(), 512, 0x57, 0); },
         ZEL_MANAGEABILITY_CRC_FAILED},
        {"ASF-2 structure past the end", 0xFA, 0x300,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromAsf2Crc(handle_, w.data(), 512, 0xFA, 0); },
         ZEL_MANAGEABILITY_CRC_FAILED},
        {"ASF-2 pointer erased", 0xFA, 0xFFFF,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromAsf2Crc(handle_, w.data(), 512, 0xFA, 0); },
         ZEL_EEPROM_READ_FAILED},
        {"ASF-2 checksum pointer erased", 248, 0xFFFF,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromAsf2Checksum(handle_, w.data(), 512, 0); },
         ZEL_EEPROM_READ_FAILED},
        {"ASF-2 checksum section past the end", 248, 0xC001, // 0x01C0 byte-swapped: 0x1C0 + 91 >= 512
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromAsf2Checksum(handle_, w.data(), 512, 1); },
         ZEL_EEPROM_INDEX_BAD},
        {"ASF-1 CRC word past the end", 0, 0,
         [&](std::vector<u16> &w) { return _ZelEvaluateEepromAsf1Crc(handle_, w.data(), 512, 512, 0, 1); },
         ZEL_EEPROM_INDEX_BAD},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u16> image(512, 0);
        image[c.index] = c.value;
        const std::vector<u16> before = image;
        EXPECT_EQ(c.evaluate(image), c.status);
        EXPECT_EQ(image, before) << "nothing written";
    }
}

TEST_F(EepromCallsTest, SizeProbeFindsAliasedPartsAndLeavesNoMarker)
{
    for (u32 words : {256u, 64u, 32768u}) {
        Fake::eeprom.assign(words, 0);
        for (u32 i = 0; i < words; i++)
            Fake::eeprom[i] = (u16)(i * 3 + 1);
        const std::vector<u16> before = Fake::eeprom;
        adapter_->EepromInfo.eeprom_size = 0;
        u32 size = 0;
        _ZelGenericDetectEepromSize(handle_, &size);
        EXPECT_EQ(size, words);
        EXPECT_EQ(adapter_->EepromInfo.eeprom_size, words);
        EXPECT_EQ(Fake::eeprom, before) << words << " words";
    }
    // The marker write fails after the save: the word is still put back.
    Fake::eeprom.assign(256, 0x1111);
    const std::vector<u16> before = Fake::eeprom;
    adapter_->EepromInfo.eeprom_size = 0;
    Fake::fail_read_at = 127; // the scan's read of word 127 fails
    u32 size = 0;
    _ZelGenericDetectEepromSize(handle_, &size);
    EXPECT_EQ(Fake::eeprom, before);
}

TEST_F(EepromCallsTest, OtpDwordWritesNeverClearBits)
{
    InstallOtp();
    Fake::otp[1] = 0x0000000F;
    EXPECT_EQ(ZelWriteOtp32(handle_, 4, 0x0000000E), ZEL_OTP_CANNOT_UPDATE);
    EXPECT_EQ(Fake::otp[1], 0x0000000Fu);
    EXPECT_EQ(ZelWriteOtp32(handle_, 4, 0x0000000F), ZEL_SUCCESS);
    EXPECT_EQ(Fake::otp_programs, 0u);
    EXPECT_EQ(ZelWriteOtp32(handle_, 4, 0x0000001F), ZEL_SUCCESS);
    EXPECT_EQ(Fake::otp[1], 0x0000001Fu);
    EXPECT_EQ(Fake::otp_programs, 1u);

    u32 value = 0;
    EXPECT_EQ(ZelReadOtp32(handle_, 2, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadOtp32(handle_, 256, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteOtp32(handle_, 6, 0xFF), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadOtp32(handle_, 252, &value), ZEL_SUCCESS);

    Fake::locks[2] = 1;
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 16, 0), ZEL_OTP_CANNOT_UPDATE);
    EXPECT_EQ(Fake::locks[2], 1);
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 24, 1), ZEL_SUCCESS);
    EXPECT_EQ(Fake::last_lock_value, 1);
    EXPECT_EQ(Fake::locks[3], 1);
    const u32 programs = Fake::otp_programs;
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 24, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 0, 7), ZEL_SUCCESS); // neither 0 nor 1: nothing programmed
    EXPECT_EQ(Fake::otp_programs, programs);
}

TEST_F(EepromCallsTest, OtpWholeCallsCheckSizesBeforeTheFamily)
{
    InstallOtp();
    std::vector<u8> data(256, 0);
    std::vector<u8> locks(32, 0);
    u32 size = 249;
    u32 lock_count = 32;
    EXPECT_EQ(ZelWriteOtp(handle_, data.data(), &size, locks.data(), &lock_count), ZEL_NOT_ENOUGH_SPACE);
    size = 248;
    lock_count = 31;
    EXPECT_EQ(ZelWriteOtp(handle_, data.data(), &size, locks.data(), &lock_count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(ZelWriteOtp(handle_, data.data(), &size, locks.data(), nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Fake::otp_programs, 0u);

    size = 255;
    EXPECT_EQ(ZelReadOtp(handle_, data.data(), &size, nullptr, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(ZelReadOtp(handle_, data.data(), &size, locks.data(), nullptr), ZEL_INVALID_PARAMETER);
    Fake::otp[3] = 0x44332211;
    Fake::locks[1] = 1;
    size = 256;
    lock_count = 32;
    ASSERT_EQ(ZelReadOtp(handle_, data.data(), &size, locks.data(), &lock_count), ZEL_SUCCESS);
    EXPECT_EQ(data[12], 0x11);
    EXPECT_EQ(data[15], 0x44);
    EXPECT_EQ(locks[1], 1);

    u32 otp_size = 0;
    EXPECT_EQ(ZelGetOtpSize(handle_, &otp_size), ZEL_SUCCESS);
    EXPECT_EQ(otp_size, 256u);
    OTP_INFORMATION info = {};
    ASSERT_EQ(ZelGetOtpInfoStructure(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.AccessUnitSizeInBytes, 4);
    EXPECT_EQ(info.SizeInAccessUnits, 64);
    EXPECT_EQ(info.AccessUnitsPerLockBit, 2);
    EXPECT_EQ(info.OneBitWriteTimeoutUs, 10u);
}

TEST_F(EepromCallsTest, OtpAbsentLeavesTheInformationAlone)
{
    ZEL_SET_SLOT(&adapter_->Functions, IsOtpAvailable, [](ADAPTER_HANDLE, u8 *available) {
        *available = 0;
        return ZEL_SUCCESS;
    });
    OTP_INFORMATION info = {7, 7, 7, 7};
    EXPECT_EQ(ZelGetOtpInfoStructure(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.AccessUnitSizeInBytes, 7);
    u32 value = 0;
    EXPECT_EQ(ZelReadOtp32(handle_, 0, &value), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(ZelGetAvailableOtpSize(handle_, &value), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(ZelInitializeOtp(nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
