// The PHY public calls over an adapter whose slots record what they get:
// register tracing and narrowing, the answers of invalid handles, null
// pointers and empty slots, the PHY NVM size checks, detection run once,
// ownership flags and the PHY-ID NVM's recovery-mode rule.
#include "../calls/call_test_support.h"
#include "generic_slots.h"
#include "zel_phy_calls.h"

#include <functional>

namespace zkt::test {
namespace {

class PhyCalls : public OpenAdapterTest {};

constexpr STATUS_CODE kBadHandle = ZEL_INVALID_ADAPTER_HANDLE;
constexpr STATUS_CODE kEmpty = ZEL_NOT_IMPLEMENTED;

TEST_F(PhyCalls, RegisterAccessesAreTracedAndForwarded)
{
    Record<ZEL_SLOT_ReadPhyRegister16>(table());
    Record<ZEL_SLOT_ReadPhyRegister16Ex>(table());
    Record<ZEL_SLOT_WritePhyRegister16>(table());
    Record<ZEL_SLOT_WritePhyRegister16Ex>(table());
    Recording::answers[ZEL_SLOT_ReadPhyRegister16] = ZEL_SUCCESS;
    Recording::answers[ZEL_SLOT_WritePhyRegister16Ex] = ZEL_SUCCESS;
    u16 value = 0x1234;
    std::string log = Logged(ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES, [&] {
        EXPECT_EQ(ZelReadPhyRegister16(handle_, 2, &value), ZEL_SUCCESS);
        EXPECT_EQ(ZelReadPhyRegister16Ex(handle_, 3, 17, &value), kForwarded);
        EXPECT_EQ(ZelWritePhyRegister16(handle_, 4, 0xBEEF), kForwarded);
        EXPECT_EQ(ZelWritePhyRegister16Ex(handle_, 5, 18, 0xCAFE), ZEL_SUCCESS);
    });
    EXPECT_NE(log.find("Read PHY Register offset 0x00000002 = 0x1234\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FAILED to read PHY Register page 0x0003, offset 0x00000011\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FAILED to Write PHY Register offset 0x00000004\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Write PHY Register page 0x0005, offset 0x00000012 = 0xcafe\n"), std::string::npos) << log;
    ASSERT_EQ(Recording::calls.size(), 4u);
    EXPECT_EQ(Recording::calls[1].arguments, (std::vector<u64>{3, 17, Address(&value)}));
    EXPECT_EQ(Recording::calls[2].arguments, (std::vector<u64>{4, 0xBEEF}));
    EXPECT_EQ(Recording::calls[3].arguments, (std::vector<u64>{5, 18, 0xCAFE}));
    // Reads trace under the read mask only.
    log = Logged(ZEL_DEBUG_PHY_WRITES, [&] { ZelReadPhyRegister16(handle_, 2, &value); });
    EXPECT_EQ(log.find("PHY Register"), std::string::npos);
}

TEST_F(PhyCalls, AnswersOfBadHandlesNullPointersAndEmptySlots)
{
    u16 word = 0;
    u32 dword = 0;
    u8 byte = 0;
    struct Row {
        const char *name;
        std::function<u64(ADAPTER_HANDLE, bool)> call; // bool: pass null pointers
        u64 bad_handle, null_pointer, empty;
    };
    constexpr u64 kNone = ~0ull;
    const Row rows[] = {
        {"ReadPhyRegister16", [&](ADAPTER_HANDLE h, bool n) { return ZelReadPhyRegister16(h, 1, n ? nullptr : &word); },
         kBadHandle, 1, kEmpty},
        {"ReadPhyRegister16Ex",
         [&](ADAPTER_HANDLE h, bool n) { return ZelReadPhyRegister16Ex(h, 1, 1, n ? nullptr : &word); }, kBadHandle, 1,
         kEmpty},
        {"WritePhyRegister16", [&](ADAPTER_HANDLE h, bool) { return ZelWritePhyRegister16(h, 1, 1); }, kBadHandle,
         kNone, kEmpty},
        {"GetPhyAddress", [&](ADAPTER_HANDLE h, bool) { return ZelGetPhyAddress(h); }, 0xFFFFFFFF, kNone, 0xFFFFFFFF},
        {"GetPhyId", [&](ADAPTER_HANDLE h, bool n) { return ZelGetPhyId(h, n ? nullptr : &dword); }, 1, 1, kEmpty},
        {"ReadI2CEeprom8", [&](ADAPTER_HANDLE h, bool n) { return ZelReadI2CEeprom8(h, 1, n ? nullptr : &byte); },
         kBadHandle, 1, kEmpty},
        {"ReadI2CCombined",
         [&](ADAPTER_HANDLE h, bool n) { return ZelReadI2CCombined(h, 1, n ? nullptr : &word, 0xA0); }, kBadHandle, 1,
         kEmpty},
        {"WriteI2CByte", [&](ADAPTER_HANDLE h, bool) { return ZelWriteI2CByte(h, 0xA0, 1, 2); }, kBadHandle, kNone,
         kEmpty},
        {"GetSfpType", [&](ADAPTER_HANDLE h, bool) { return ZelGetSfpType(h); }, 2, kNone, 2},
        {"SetPhyDevice", [&](ADAPTER_HANDLE h, bool) { return ZelSetPhyDevice(h, 1); }, kBadHandle, kNone, kEmpty},
        {"SetPhyAddress", [&](ADAPTER_HANDLE h, bool) { return ZelSetPhyAddress(h, 1); }, kBadHandle, kNone, kEmpty},
        {"ReloadPhyImage", [&](ADAPTER_HANDLE h, bool) { return ZelReloadPhyImage(h); }, kBadHandle, kNone, kEmpty},
        {"CheckIfPhyResetIsBlocked", [&](ADAPTER_HANDLE h, bool) { return ZelCheckIfPhyResetIsBlocked(h); }, 0, kNone,
         0},
        {"ErasePhyFlash", [&](ADAPTER_HANDLE h, bool) { return ZelErasePhyFlash(h); }, 1, kNone, kEmpty},
        {"ReadPhyFlash16", [&](ADAPTER_HANDLE h, bool n) { return ZelReadPhyFlash16(h, 0, n ? nullptr : &word); }, 1,
         1, kEmpty},
        {"DownloadPhyFirmwareModule",
         [&](ADAPTER_HANDLE h, bool n) { return ZelDownloadPhyFirmwareModule(h, 0, &byte, n ? nullptr : &dword); }, 1,
         1, kEmpty},
        {"GetPhyFirmwareVersionExString",
         [&](ADAPTER_HANDLE h, bool n) {
             char text[8];
             return ZelGetPhyFirmwareVersionExString(h, 0, n ? nullptr : text, 8);
         },
         1, 1, kEmpty},
    };
    int bogus = 0;
    for (const Row &row : rows) {
        EXPECT_EQ(row.call(&bogus, false), row.bad_handle) << row.name;
        if (row.null_pointer != kNone) {
            EXPECT_EQ(row.call(handle_, true), row.null_pointer) << row.name;
        }
        EXPECT_EQ(row.call(handle_, false), row.empty) << row.name;
    }
    // An upload needs a buffer and a size.
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 1, &byte, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 1, nullptr, 4, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 1, &byte, 1, nullptr), kEmpty);
}

TEST_F(PhyCalls, VendorIsTheUpperHalfOfTheIdentifier)
{
    u16 vendor = 0xFFFF;
    EXPECT_EQ(ZelGetPhyVendor(handle_, &vendor), ZEL_SUCCESS) << "the identifier's failure is not the answer";
    EXPECT_EQ(vendor, 0);
    ZEL_SET_SLOT(table(), GetPhyId, [](ADAPTER_HANDLE, u32 *id) {
        *id = 0x01410CC2;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelGetPhyVendor(handle_, &vendor), ZEL_SUCCESS);
    EXPECT_EQ(vendor, 0x0141);
    EXPECT_EQ(ZelGetPhyVendor(handle_, nullptr), ZEL_INVALID_PARAMETER);
    int bogus = 0;
    EXPECT_EQ(ZelGetPhyVendor(&bogus, &vendor), ZEL_INVALID_PARAMETER);
}

// A module whose detection finds a PHY flash of 64 bytes and a PHY EEPROM
// of 32, and counts how often it is asked.
struct Detection {
    static inline int flash_runs = 0;
    static inline int eeprom_runs = 0;
    static inline STATUS_CODE answer = ZEL_SUCCESS;
    static STATUS_CODE Flash(ADAPTER_HANDLE handle)
    {
        ++flash_runs;
        PHY_FLASH_INFORMATION &flash = static_cast<ADAPTER_STRUCTURE *>(handle)->PhyFlash;
        flash.Size = 64;
        flash.ManufacturerCode = 0xEF;
        flash.Detected = answer == ZEL_SUCCESS ? 1 : 0;
        return answer;
    }
    static STATUS_CODE Eeprom(ADAPTER_HANDLE handle)
    {
        ++eeprom_runs;
        PHY_EEPROM_INFORMATION &eeprom = static_cast<ADAPTER_STRUCTURE *>(handle)->PhyEeprom;
        eeprom.Size = 32;
        eeprom.Detected = 1;
        return ZEL_SUCCESS;
    }
};

class PhyNvmCalls : public PhyCalls {
protected:
    void SetUp() override
    {
        PhyCalls::SetUp();
        Detection::flash_runs = Detection::eeprom_runs = 0;
        Detection::answer = ZEL_SUCCESS;
        ZEL_SET_SLOT(table(), GetPhyFlashInfo, &Detection::Flash);
        ZEL_SET_SLOT(table(), GetPhyEepromInfo, &Detection::Eeprom);
        Record<ZEL_SLOT_ReadPhyFlash8>(table());
        Record<ZEL_SLOT_WritePhyFlash8>(table());
        Record<ZEL_SLOT_ReadPhyFlashImage>(table());
        Record<ZEL_SLOT_WritePhyFlashImage>(table());
        Record<ZEL_SLOT_ReadPhyEeprom8>(table());
        Record<ZEL_SLOT_WritePhyEeprom8>(table());
        Record<ZEL_SLOT_ReadPhyEepromImage>(table());
        Record<ZEL_SLOT_WritePhyEepromImage>(table());
    }
};

TEST_F(PhyNvmCalls, DetectionRunsOnceAfterASuccess)
{
    Detection::answer = ZEL_NOT_IMPLEMENTED;
    PHY_FLASH_INFORMATION info = {};
    EXPECT_EQ(ZelGetPhyFlashInfo(handle_, &info), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(info.Size, 64u) << "the record is copied also after a failed detection";
    Detection::answer = ZEL_SUCCESS;
    EXPECT_EQ(ZelGetPhyFlashInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetPhyFlashInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_EQ(Detection::flash_runs, 2);
    EXPECT_EQ(info.ManufacturerCode, 0xEFu);
    u32 size = 0;
    EXPECT_EQ(ZelGetPhyEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(ZelGetPhyFlashInfo(handle_, nullptr), ZEL_INVALID_PARAMETER);
    // Without a detection slot the size is 0 and the answer the empty slot's.
    table()->Slot[ZEL_SLOT_GetPhyEepromInfo] = nullptr;
    adapter_->PhyEeprom = {};
    EXPECT_EQ(ZelGetPhyEepromSize(handle_, &size), kEmpty);
    EXPECT_EQ(size, 0u);
}

TEST_F(PhyNvmCalls, TransfersAreCheckedAgainstTheNvmSize)
{
    u8 byte = 0;
    std::vector<u8> buffer(64);
    const std::string log = Logged(0x80180, [&] {
        // Bytes: a read may name the size itself, a write may not.
        EXPECT_EQ(ZelReadPhyEeprom8(handle_, 32, &byte), kForwarded);
        EXPECT_EQ(ZelReadPhyEeprom8(handle_, 33, &byte), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWritePhyEeprom8(handle_, 31, 1), kForwarded);
        EXPECT_EQ(ZelWritePhyEeprom8(handle_, 32, 1), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelReadPhyFlash8(handle_, 65, &byte), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWritePhyFlash8(handle_, 64, 1), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelReadPhyFlash8(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
        // Images: the buffer holds the whole NVM, the NVM the whole image.
        EXPECT_EQ(ZelReadPhyFlashImage(handle_, buffer.data(), 63, nullptr), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelReadPhyFlashImage(handle_, buffer.data(), 64, nullptr), kForwarded);
        EXPECT_EQ(ZelWritePhyFlashImage(handle_, buffer.data(), 65, 0, nullptr), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWritePhyEepromImage(handle_, buffer.data(), 33, 0, nullptr), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWritePhyEepromImage(handle_, buffer.data(), 32, 7, nullptr), kForwarded);
    });
    EXPECT_NE(log.find("Specified offset is not in range of EEPROM.\n"), std::string::npos);
    EXPECT_NE(log.find("Specified offset is not in range of FLASH.\n"), std::string::npos);
    EXPECT_NE(log.find("Buffer is too small to fit image.\n"), std::string::npos);
    EXPECT_NE(log.find("Flash size is too small to fit image.\n"), std::string::npos);
    ASSERT_EQ(Recording::calls.size(), 4u) << "refused transfers never reach the module";
    EXPECT_EQ(Recording::calls[3].arguments, (std::vector<u64>{Address(buffer.data()), 32, 7, 0}));
    // A failing size query is the answer.
    table()->Slot[ZEL_SLOT_GetPhyFlashInfo] = nullptr;
    adapter_->PhyFlash = {};
    EXPECT_EQ(ZelWritePhyFlash8(handle_, 0, 1), kEmpty);
}

TEST_F(PhyCalls, OwnershipFlagsKeepRepeatsFromTheHardware)
{
    Record<ZEL_SLOT_AcquirePhyFlashOwnership>(table());
    Record<ZEL_SLOT_ReleasePhyFlashOwnership>(table());
    Record<ZEL_SLOT_AcquirePhyInterfaceOwnership>(table());
    Record<ZEL_SLOT_ReleasePhyInterfaceOwnership>(table());
    for (u32 slot : {ZEL_SLOT_AcquirePhyFlashOwnership, ZEL_SLOT_ReleasePhyFlashOwnership,
                     ZEL_SLOT_AcquirePhyInterfaceOwnership, ZEL_SLOT_ReleasePhyInterfaceOwnership})
        Recording::answers[slot] = ZEL_SUCCESS;
    const std::string log = Logged(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleasePhyFlashOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelAcquirePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleasePhyInterfaceOwnership(handle_), ZEL_SUCCESS);
    });
    const size_t release = log.find("Warning! Trying to release FLASH ownership that was not acquired!\n");
    const size_t reacquire = log.find("Warning! Trying to reacquire PHY FLASH ownership!\n");
    ASSERT_NE(release, std::string::npos) << log;
    ASSERT_NE(reacquire, std::string::npos) << log;
    EXPECT_LT(release, reacquire);
    EXPECT_EQ(log.find("Warning", reacquire + 1), std::string::npos) << "the interface flag is silent";
    ASSERT_EQ(Recording::calls.size(), 4u);
    EXPECT_EQ(Recording::calls[0].slot, (u32)ZEL_SLOT_AcquirePhyFlashOwnership);
    EXPECT_EQ(Recording::calls[3].slot, (u32)ZEL_SLOT_ReleasePhyInterfaceOwnership);
    // A failed acquire leaves the flag clear: the next one asks again.
    Recording::answers[ZEL_SLOT_AcquirePhyFlashOwnership] = 5;
    EXPECT_EQ(ZelAcquirePhyFlashOwnership(handle_), 5u);
    EXPECT_EQ(adapter_->PhyFlash.OwnershipHeld, 0);
    int bogus = 0;
    EXPECT_EQ(ZelAcquirePhyInterfaceOwnership(&bogus), kBadHandle);
}

TEST_F(PhyCalls, PhyIdNvmNeedsSupportOutsideRecoveryMode)
{
    Record<ZEL_SLOT_IsPhyIdNvmSupported>(table());
    Record<ZEL_SLOT_ReadPhyIdNvm8>(table());
    u8 byte = 0;
    // The recovery mode cannot be read: not supported.
    std::string log = Logged(ZEL_DEBUG_FLASH, [&] { EXPECT_EQ(ZelIsPhyIdNvmSupported(handle_), 0); });
    EXPECT_NE(log.find("Can't get reocovery mode type.\n"), std::string::npos);
    EXPECT_EQ(ZelReadPhyIdNvm8(handle_, 0, &byte), ZEL_NOT_SUPPORTED_IN_MODE);
    static u32 recovery = 1;
    ZEL_SET_SLOT(table(), GetFirmwareRecoveryMode, [](ADAPTER_HANDLE, u32 *mode) {
        *mode = recovery;
        return ZEL_SUCCESS;
    });
    EXPECT_EQ(ZelReadPhyIdNvm8(handle_, 0, &byte), ZEL_NOT_SUPPORTED_IN_MODE);
    EXPECT_FALSE(Recording::Reached(ZEL_SLOT_ReadPhyIdNvm8));
    recovery = 0;
    EXPECT_EQ(ZelReadPhyIdNvm8(handle_, 9, &byte), kForwarded);
    EXPECT_EQ(ZelWritePhyIdNvm8(handle_, 9, 1), kEmpty);
    int bogus = 0;
    log = Logged(ZEL_DEBUG_FLASH, [&] { EXPECT_EQ(ZelIsPhyIdNvmSupported(&bogus), 0); });
    EXPECT_NE(log.find("Invalid adapter handle passed to ZelIsPhyIdNvmSupported function.\n"), std::string::npos);
    EXPECT_EQ(ZelReadPhyIdNvm8(&bogus, 0, &byte), kBadHandle);
}

} // namespace
} // namespace zkt::test
