// The OTP of a flash-less JQ40 on the simulated gigabit port, through the
// access layer's public OTP calls and the module's primitives behind them:
// the slots the filler gives a flash-less part, geometry, dword reads and
// programming that never clears a bit, lock bits, the programmer's
// failures, whole-OTP reads and writes with the shadow RAM filled after
// them, the oNVM version text and the NVM words read out of the records.
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "../zel_test_support.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/kzq6x_otp.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_onvm.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kJq40 = 0x1320;
constexpr u16 kJq63 = 0x1340;

constexpr u32 WordRecord(u32 word, u32 value)
{
    return TAVO_ONVM_WORD | word << TAVO_ONVM_WORD_ADDRESS_SHIFT | value << TAVO_ONVM_WORD_VALUE_SHIFT;
}

class Jq40OtpTest : public GbeAdapterTest {
protected:
    zkt::sim::GbeOtp &bank() { return model().otp(); }
    // The port becomes a flash-less part of the given device ID and opens with its NVM.
    void OpenFlashless(u16 device_id = kJq40, INIT_FLAGS flags = ZEL_INIT_FLASH)
    {
        std::string error;
        ASSERT_TRUE(model().Configure("nvm", "otp", &error)) << error;
        model().DeviceReset();
        SetDeviceId(device_id);
        ASSERT_EQ(Open(flags), ZEL_SUCCESS);
    }
    void OpenWithOtp(u16 device_id = kJq40)
    {
        OpenFlashless(device_id);
        ASSERT_EQ(ZelInitializeOtp(handle_), ZEL_SUCCESS);
    }
    // Every dword of the bank from index 3 on is cleared (a blank part but its MAC records).
    static std::vector<u8> Bytes(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Jq40OtpTest, FlashlessPartGetsTheOtpSlotsOnlyWithTheNvmFlag)
{
    OpenFlashless(kJq40, 0);
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 2u);
    EXPECT_EQ(SlotName(ZEL_SLOT_InitializeOtp), nullptr);
    EXPECT_STREQ(SlotName(ZEL_SLOT_WriteOtpToShadowRam), "_ZelJQ40WriteOtpToShadowRam");
    EXPECT_EQ(SlotName(ZEL_SLOT_GetEepromVersion), nullptr);
    EXPECT_EQ(ZelInitializeOtp(handle_), ZEL_NOT_IMPLEMENTED);
    Release();

    ASSERT_EQ(Open(ZEL_INIT_FLASH), ZEL_SUCCESS);
    const struct {
        u32 slot;
        const char *name;
    } expected[] = {
        {ZEL_SLOT_InitializeOtp, "_ZelJQ40InitializeOtp"}, {ZEL_SLOT_IsOtpAvailable, "_ZelJQ40IsOtpAvailable"},
        {ZEL_SLOT_ReadOtp32, "_ZelJQ40ReadOtp32"},         {ZEL_SLOT_WriteOtp32, "_ZelJQ40WriteOtp32"},
        {ZEL_SLOT_GetOtpLockBit, "_ZelJQ40GetOtpLockBit"}, {ZEL_SLOT_SetOtpLockBit, "_ZelJQ40SetOtpLockBit"},
        {ZEL_SLOT_GetOtpSize, "_ZelGetOtpSize"},           {ZEL_SLOT_WriteOtp, "_ZelWriteOtp"},
        {ZEL_SLOT_GetOtpVersion, "_ZelKzq6xGetOtpVersion"},
        {ZEL_SLOT_GetOtpProtectionStatus, "_ZelJQ40GetOtpProtectionStatus"},
    };
    for (const auto &row : expected)
        EXPECT_STREQ(SlotName(row.slot), row.name) << row.slot;
}

TEST_F(Jq40OtpTest, GeometryAndDwordProgrammingOnlyEverSetsBits)
{
    OpenWithOtp();
    OTP_INFORMATION info{};
    ASSERT_EQ(ZelGetOtpInfoStructure(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(info.AccessUnitSizeInBytes, 4);
    EXPECT_EQ(info.SizeInAccessUnits, 64);
    EXPECT_EQ(info.AccessUnitsPerLockBit, 2);
    EXPECT_EQ(info.OneBitWriteTimeoutUs, 10u);
    u32 size = 0;
    ASSERT_EQ(ZelGetOtpSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 256u);

    u32 value = 0;
    ASSERT_EQ(ZelReadOtp32(handle_, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, WordRecord(0, 0x5A02)); // the port's MAC address record
    bank().Burn(8, 0x0000000F);
    const u32 before = bank().programs();
    // A write that would clear a bit is refused before the programmer is opened.
    EXPECT_EQ(ZelWriteOtp32(handle_, 32, 0x0000000E), ZEL_OTP_CANNOT_UPDATE);
    EXPECT_EQ(bank().Dword(8), 0x0000000Fu);
    EXPECT_EQ(ZelWriteOtp32(handle_, 32, 0x0000000F), ZEL_SUCCESS);
    EXPECT_EQ(bank().programs(), before);
    EXPECT_EQ(ZelWriteOtp32(handle_, 32, 0x0000001F), ZEL_SUCCESS);
    EXPECT_EQ(bank().Dword(8), 0x0000001Fu);
    EXPECT_EQ(bank().programs(), before + 1);
    EXPECT_EQ(regs().Peek(TAVO_OTP_CONTROL), 0u); // programming closed again
    // The last dword versus one past the end, and an unaligned offset.
    EXPECT_EQ(ZelWriteOtp32(handle_, 252, 0x80000000), ZEL_SUCCESS);
    EXPECT_EQ(bank().Dword(63), 0x80000000u);
    EXPECT_EQ(ZelReadOtp32(handle_, 256, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteOtp32(handle_, 256, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadOtp32(handle_, 2, &value), ZEL_INVALID_PARAMETER);
}

TEST_F(Jq40OtpTest, LockBitsHoldAndGuardTheirDwords)
{
    OpenWithOtp();
    u8 lock = 7;
    ASSERT_EQ(ZelGetOtpLockBit(handle_, 40, &lock), ZEL_SUCCESS);
    EXPECT_EQ(lock, 0);
    ASSERT_EQ(ZelSetOtpLockBit(handle_, 40, 1), ZEL_SUCCESS);
    EXPECT_TRUE(bank().Locked(5)); // bytes 40 to 47 form lock block 5
    ASSERT_EQ(ZelGetOtpLockBit(handle_, 44, &lock), ZEL_SUCCESS);
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 40, 0), ZEL_OTP_CANNOT_UPDATE);
    EXPECT_TRUE(bank().Locked(5));
    // A locked dword does not take the program: the attempts run out.
    EXPECT_EQ(ZelWriteOtp32(handle_, 44, 0x1), ZEL_OTP_ACCESS_FAILED);
    EXPECT_EQ(bank().Dword(11), 0u);
    EXPECT_EQ(regs().Peek(TAVO_OTP_CONTROL), 0u);
    EXPECT_EQ(ZelGetOtpLockBit(handle_, 256, &lock), ZEL_INVALID_PARAMETER);
}

TEST_F(Jq40OtpTest, ProgrammerFailuresAndProtection)
{
    OpenWithOtp();
    struct Case {
        const char *what;
        void (*arrange)(zkt::sim::GbeOtp &);
    };
    const Case cases[] = {
        {"programmer never ready", [](zkt::sim::GbeOtp &otp) { otp.SetProgrammerStuck(true); }},
        {"a bit that does not take", [](zkt::sim::GbeOtp &otp) { otp.SetStuckBits(20, 0x100); }},
    };
    for (const Case &c : cases) {
        c.arrange(bank());
        const u64 start = sim().clock.Peek();
        EXPECT_EQ(ZelWriteOtp32(handle_, 80, 0x00000101), ZEL_OTP_ACCESS_FAILED) << c.what;
        EXPECT_EQ(regs().Peek(TAVO_OTP_CONTROL), 0u) << c.what;
        // Time-outs are bounded: at most ten waits of 384 microseconds and the attempts.
        EXPECT_LT(sim().clock.Peek() - start, 20'000'000u) << c.what;
        bank().SetProgrammerStuck(false);
        bank().SetStuckBits(20, 0);
    }
    EXPECT_EQ(bank().Dword(20), 0x00000001u); // what could be programmed was
    bank().SetProgrammerStuck(true);
    EXPECT_EQ(ZelSetOtpLockBit(handle_, 0, 1), ZEL_OTP_ACCESS_FAILED);
    bank().SetProgrammerStuck(false);
    EXPECT_FALSE(bank().Locked(0));

    u8 protection = 9;
    ASSERT_EQ(ZelGetOtpProtectionStatus(handle_, &protection), ZEL_SUCCESS);
    EXPECT_EQ(protection, 0);
    bank().SetProtected(true);
    ASSERT_EQ(ZelGetOtpProtectionStatus(handle_, &protection), ZEL_SUCCESS);
    EXPECT_EQ(protection, 1);
    EXPECT_EQ(ZelWriteOtp32(handle_, 84, 0x1), ZEL_OTP_ACCESS_FAILED);
    EXPECT_EQ(bank().Dword(21), 0u);
}

TEST_F(Jq40OtpTest, WholeOtpReadAndWriteFillTheShadowRam)
{
    OpenWithOtp();
    std::vector<u8> data(256, 0xEE);
    std::vector<u8> locks(32, 0xEE);
    u32 size = 256;
    u32 lock_count = 32;
    ASSERT_EQ(ZelReadOtp(handle_, data.data(), &size, locks.data(), &lock_count), ZEL_SUCCESS);
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(lock_count, 32u);
    EXPECT_EQ(data[0], (u8)WordRecord(0, 0x5A02));
    EXPECT_EQ(locks[0], 0);

    // New records after the MAC address ones; the caller's buffer is only as long as its data.
    bank().Burn(63, 0x00FF00FF); // the reserved end already holds something
    std::vector<u8> image(data.begin(), data.begin() + 16);
    const u32 record = WordRecord(0x1C, 0x0185);
    memcpy(&image[12], &record, 4);
    std::vector<u8> lock_flags(32, 0);
    lock_flags[0] = 1;
    size = (u32)image.size();
    lock_count = 32;
    ASSERT_EQ(ZelWriteOtp(handle_, image.data(), &size, lock_flags.data(), &lock_count), ZEL_SUCCESS);
    EXPECT_EQ(bank().Dword(3), record);
    EXPECT_EQ(bank().Dword(63), 0x00FF00FFu);
    EXPECT_TRUE(bank().Locked(0));
    EXPECT_FALSE(bank().Locked(1));
    // The shadow RAM took the OTP image's bytes as words.
    EXPECT_EQ(model().eeprom().Word(6), (u16)record);
    EXPECT_EQ(model().eeprom().Word(7), (u16)(record >> 16));
    EXPECT_EQ(model().eeprom().Word(1000), 0);
    // The reset's autoload sees the new record.
    model().DeviceReset();
    EXPECT_EQ(model().eeprom().Word(0x1C), 0x0185);

    // Too much data, or too few lock bits: refused, nothing programmed.
    const u32 programs = bank().programs();
    std::vector<u8> big(249, 0xFF);
    size = 249;
    EXPECT_EQ(ZelWriteOtp(handle_, big.data(), &size, nullptr, nullptr), ZEL_NOT_ENOUGH_SPACE);
    size = 16;
    lock_count = 31;
    EXPECT_EQ(ZelWriteOtp(handle_, image.data(), &size, lock_flags.data(), &lock_count), ZEL_NOT_ENOUGH_SPACE);
    size = 255;
    EXPECT_EQ(ZelReadOtp(handle_, data.data(), &size, nullptr, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(bank().programs(), programs);
}

TEST_F(Jq40OtpTest, ShadowRamFromAnImageChecksItsLength)
{
    OpenWithOtp();
    model().eeprom().SetWord(5, 0x1234);
    std::vector<u8> image(4098, 0xAB);
    EXPECT_EQ(_ZelJQ40WriteOtpToShadowRam(handle_, image.data(), 4098), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(model().eeprom().Word(5), 0x1234);
    ASSERT_EQ(_ZelJQ40WriteOtpToShadowRam(handle_, image.data(), 4096), ZEL_SUCCESS);
    EXPECT_EQ(model().eeprom().Word(2047), 0xABAB);
    ASSERT_EQ(_ZelJQ40WriteOtpToShadowRam(handle_, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(model().eeprom().Word(2047), 0);
    EXPECT_EQ(model().eeprom().Word(0), 0);
}

// A shadow RAM that never reports a word written: the first word ends the
// copy with the shadow RAM's time-out answer, and no later word is written.
TEST_F(Jq40OtpTest, ShadowRamThatNeverFinishesAWordStopsTheCopy)
{
    OpenWithOtp();
    model().eeprom().SetWord(1, 0x1234);
    std::vector<u8> image(16, 0xAB);
    model().injected_faults().FailRegisters(0, 0x12018, 0x1201B, zkt::sim::Faults::Access::Read,
                                            zkt::sim::Faults::kEvery);
    EXPECT_EQ(_ZelJQ40WriteOtpToShadowRam(handle_, image.data(), (u32)image.size()), ZEL_INVALID_ADAPTER_HANDLE);
    model().injected_faults().Clear();
    EXPECT_EQ(model().eeprom().Word(1), 0x1234) << "the copy stopped at word 0";
}

TEST_F(Jq40OtpTest, OtpImageFileTakesTheProgrammingBack)
{
    ScratchDir scratch;
    const std::string path = scratch.file("otp.bin");
    {
        std::vector<u8> blank(256, 0);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(blank.data()), 256);
    }
    std::string error;
    ASSERT_TRUE(model().Configure("otp-image", path, &error)) << error;
    OpenWithOtp();
    ASSERT_EQ(ZelWriteOtp32(handle_, 0, WordRecord(0, 0x1B1A)), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetOtpLockBit(handle_, 16, 1), ZEL_SUCCESS);
    const std::vector<u8> saved = Bytes(path);
    ASSERT_EQ(saved.size(), 256u + 3);
    u32 dword = 0;
    memcpy(&dword, saved.data(), 4);
    EXPECT_EQ(dword, WordRecord(0, 0x1B1A));
    EXPECT_EQ(saved[256 + 2], 1);
}

TEST_F(Jq40OtpTest, VersionTextAndTheVersionWalk)
{
    OpenWithOtp();
    char text[64] = {};
    ASSERT_EQ(ZelGetOtpVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "01.2-3");

    auto v = [](u32 first, u32 second, u32 type, u32 used = 0) { return used | first << 3 | second << 13 | type << 23; };
    struct Case {
        const char *what;
        std::vector<std::pair<u32, u32>> dwords; // index, value
        s32 status;
        u8 major, minor, type;
    };
    const Case cases[] = {
        {"blank top", {}, TAVO_OK, 0, 0, 0},
        {"one field", {{61, v(0x23, 0, 5)}}, TAVO_OK, 2, 3, 5},
        {"second field programmed", {{61, v(0x23, 0x31, 5)}}, TAVO_OK, 3, 1, 5},
        {"next record started", {{61, v(0x23, 0x31, 5)}, {60, v(0x45, 0, 6)}}, TAVO_OK, 4, 5, 6},
        {"record marked used", {{61, v(0x23, 0x31, 5)}, {60, v(0x45, 0x52, 6, 1)}}, TAVO_OK, 3, 1, 5},
    };
    for (const Case &c : cases) {
        for (u32 i = 40; i < 64; i++)
            bank().Burn(i, 0);
        for (const auto &[index, value] : c.dwords)
            bank().Burn(index, value);
        tavo_fw_version version{};
        EXPECT_EQ(tavo_read_onvm_version(&hw(), &version), c.status) << c.what;
        EXPECT_EQ(version.otp_major, c.major) << c.what;
        EXPECT_EQ(version.otp_minor, c.minor) << c.what;
        EXPECT_EQ(version.otp_image_type, c.type) << c.what;
    }
    // No blank field and no record marked used: not found, and the text call fails.
    for (u32 i = 0; i < 64; i++)
        bank().Burn(i, v(0x11, 0x22, 1));
    EXPECT_EQ(ZelGetOtpVersion(handle_, text), (STATUS_CODE)TAVO_E_ONVM_NOT_FOUND);
}

TEST_F(Jq40OtpTest, NvmWordsComeFromTheRecordsPciIdsAndDefaults)
{
    OpenWithOtp();
    for (u32 i = 0; i < 64; i++)
        bank().Burn(i, 0);
    // dword 0: a two-dword record; 2: an RSA key of nine; 11: words.
    bank().Burn(0, TAVO_ONVM_CSR);
    bank().Burn(1, WordRecord(0x0F, 0xBAD0)); // inside the two-dword record: not a word
    bank().Burn(2, TAVO_ONVM_RSA_KEY);
    bank().Burn(5, WordRecord(0x13, 0xBAD1)); // inside the key
    bank().Burn(11, WordRecord(0x00, 0x1100));
    bank().Burn(12, WordRecord(0x01, 0x3322));
    bank().Burn(13, WordRecord(0x02, 0x5544));
    bank().Burn(14, WordRecord(0x05, 0x0505));
    bank().Burn(15, WordRecord(0x1C, 0x0190));
    bank().Burn(16, 0x3); // another one-dword record

    struct Case {
        u16 word;
        u16 value;
    };
    const Case cases[] = {
        {0x00, 0x1100}, {0x02, 0x5544}, {0x04, 0xFFFF}, {0x0B, zel::gbe::kDefaultSubsystemId},
        {0x0D, kJq40},  {0x0E, zel::gbe::kVendorId},    {0x0F, 0x7243}, {0x13, 0x00C1},
        {0x1C, 0x0190}, {0x1F, 0x200C}, {0x05, 0xFFFF}, // 0x05 is not one of the mapped words
    };
    for (const Case &c : cases) {
        u16 value = 0;
        EXPECT_EQ(tavo_read_onvm_jq40(&hw(), c.word, 1, &value), TAVO_OK) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
    u16 run[3] = {};
    ASSERT_EQ(tavo_read_onvm_jq40(&hw(), 0, 3, run), TAVO_OK);
    EXPECT_EQ(run[1], 0x3322);
    u16 value = 0;
    EXPECT_EQ(tavo_read_onvm_word_jq40(&hw(), 0x85, &value), TAVO_E_ONVM_NOT_FOUND); // 0x85 has no 7-bit twin
    EXPECT_EQ(tavo_read_onvm_word_jq40(&hw(), 0x05, &value), TAVO_OK);
    EXPECT_EQ(value, 0x0505);
    // The JQ63 reader answers word 0 with the whole address, into as many
    // words as it is given: a one-word request leaves the words after it.
    u16 mac[3] = {};
    EXPECT_EQ(tavo_read_onvm_jq63(&hw(), 0, 3, mac), TAVO_OK);
    EXPECT_EQ(mac[1], 0x3322);
    EXPECT_EQ(mac[2], 0x5544);
    u16 one[3] = {0, 0xAAAA, 0xAAAA};
    EXPECT_EQ(tavo_read_onvm_jq63(&hw(), 0, 1, one), TAVO_OK);
    EXPECT_EQ(one[0], 0x1100);
    EXPECT_EQ(one[1], 0xAAAA);
    EXPECT_EQ(one[2], 0xAAAA);

    // A blank oNVM: defaults still answer, the MAC address does not.
    bank().Burn(0, 0);
    EXPECT_EQ(tavo_read_onvm_jq40(&hw(), 0x0F, 1, &value), TAVO_OK);
    EXPECT_EQ(value, 0x7243);
    EXPECT_EQ(tavo_read_onvm_jq40(&hw(), 0x00, 1, &value), TAVO_E_ONVM_NOT_FOUND);
    EXPECT_NE(tavo_read_onvm_jq63(&hw(), 0, 1, mac), TAVO_OK);
}

} // namespace
} // namespace zkt::test
