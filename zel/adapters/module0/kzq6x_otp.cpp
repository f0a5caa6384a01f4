// The OTP of the flash-less gigabit parts as the module offers it to the
// access layer's OTP calls: its geometry, dword and lock-bit reads, the
// protection bit, dword and lock-bit programming through the programmer's
// enable and ready handshake, the shadow RAM filled from an OTP image, and
// the oNVM version as text. Also the flash programming mode that tells a
// part without flash.
#include <string.h>

#include "kzq6x_otp.h"
#include "shared/tavo_api.h"
#include "shared/tavo_onvm.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::module0;

constexpr u32 kOtp = ZEL_DEBUG_EEPROM;
constexpr u32 kFlashAccess = 0x1C;
constexpr u32 kFlashAccessSecured = 1u << 6;
constexpr u32 kProgramStepUs = 5;
constexpr u32 kProgramAttempts = 10;
constexpr u32 kShadowPolls = 100;
constexpr u32 kShadowPollUs = 5;

u32 LockBitIndex(const ADAPTER_STRUCTURE *adapter, u32 offset)
{
    const u32 block = (u32)adapter->OtpWordsPerLockBlock * adapter->OtpBytesPerWord;
    return block ? offset / block : 0;
}

// Programming is opened for one dword or lock bit and always closed again.
void OpenProgramming(ADAPTER_HANDLE handle)
{
    ZelWriteMacRegister32(handle, TAVO_OTP_CONTROL, TAVO_OTP_PROGRAM_ENABLE);
}

void CloseProgramming(ADAPTER_HANDLE handle)
{
    ZelWriteMacRegister32(handle, TAVO_OTP_CONTROL, 0);
}

STATUS_CODE WaitReady(ADAPTER_HANDLE handle, u32 timeout_us)
{
    return _ZelJQ40PoolOnOtpWriteState(handle, TAVO_OTP_READY_MASK, TAVO_OTP_READY, timeout_us, kProgramStepUs);
}

} // namespace

STATUS_CODE _ZelJQ40InitializeOtp(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    adapter->OtpBytesPerWord = 4;
    adapter->OtpWordsPerLockBlock = 2;
    adapter->OtpWordCount = 64;
    adapter->OtpBitWriteTimeoutUs = 10;
    ZelMaskedDebugPrint(kOtp,
                        "_ZelJQ40InitializeOtp:\n\tAccessUnitSizeInBytes\t\t= %08X\n\tAccessUnitsPerLockBit\t\t=%08X\n"
                        "\tSizeInAccessUnits\t\t= %08X\n\tOneBitWriteTimeoutUs\t\t=%08X\n\n",
                        (u32)adapter->OtpBytesPerWord, (u32)adapter->OtpWordsPerLockBlock, (u32)adapter->OtpWordCount,
                        adapter->OtpBitWriteTimeoutUs);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40IsOtpAvailable(ADAPTER_HANDLE handle, u8 *available)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!available)
        return ZEL_INVALID_PARAMETER;
    *available = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40ReadOtp32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = ZelReadMacRegister32(handle, TAVO_ONVM + (offset / 4) * 4, value);
    ZelMaskedDebugPrint(kOtp, "_ZelJQ40ReadOtp32:\n\tByteOffset\t\t= %08X\n\t*Buffer\t\t=%08X\n\n", offset, *value);
    return status;
}

STATUS_CODE _ZelJQ40GetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 *lock_bit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!lock_bit)
        return ZEL_INVALID_PARAMETER;
    const u32 index = LockBitIndex(adapter, offset);
    u32 value = 0;
    ZelReadMacRegister32(handle, TAVO_OTP_LOCK + 4 * index, &value);
    *lock_bit = (u8)(value & 1);
    ZelMaskedDebugPrint(kOtp, "_ZelJQ40GetOtpLockBit:\n\tLockBitIndex\t\t= %08X\n\t*LockBit\t\t=%08X\n", index,
                        (u32)*lock_bit);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40GetOtpProtectionStatus(ADAPTER_HANDLE handle, void *protection)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!protection)
        return ZEL_INVALID_PARAMETER;
    u32 value = 0;
    ZelReadMacRegister32(handle, TAVO_OTP_PROTECT, &value);
    *static_cast<u8 *>(protection) = (u8)(value & TAVO_OTP_PROTECT_ON);
    ZelMaskedDebugPrint(kOtp, "_ZelJQ40GetOtpProtectionStatus:\n\tProtectingEnabled\t\t= %08X\n",
                        value & TAVO_OTP_PROTECT_ON);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40PoolOnOtpWriteState(ADAPTER_HANDLE handle, u32 mask, u32 value, u32 timeout_us, u32 step_us)
{
    if (timeout_us == 0)
        return ZEL_OTP_ACCESS_FAILED;
    u32 elapsed = 0;
    for (;;) {
        u32 state = 0;
        ZelReadMacRegister32(handle, TAVO_OTP_CONTROL, &state);
        if ((state & mask) == value)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(step_us);
        elapsed += step_us;
        if (elapsed >= timeout_us || step_us == 0)
            return ZEL_OTP_ACCESS_FAILED;
    }
}

STATUS_CODE _ZelJQ40WriteOtp32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 timeout = (adapter->OtpBitWriteTimeoutUs * 384) / 10;
    const u32 reg = TAVO_ONVM + (offset / 4) * 4;
    STATUS_CODE status = ZEL_OTP_ACCESS_FAILED;
    u32 current = 0;
    OpenProgramming(handle);
    for (u32 attempt = 0; attempt < kProgramAttempts; attempt++) {
        const STATUS_CODE read = ZelReadOtp32(handle, offset, &current);
        if (read != ZEL_SUCCESS) {
            status = read;
            break;
        }
        if (current == value) {
            CloseProgramming(handle);
            return ZEL_SUCCESS;
        }
        const STATUS_CODE ready = WaitReady(handle, timeout);
        if (ready != ZEL_SUCCESS) {
            status = ready;
            break;
        }
        ZelWriteMacRegister32(handle, reg, value);
        WaitReady(handle, timeout);
    }
    CloseProgramming(handle);
    ZelMaskedDebugPrint(kOtp,
                        "_ZelJQ40WriteOtp32:\t%s\n\tByteOffset\t\t= %08X\n\tBuffer\t\t=%08X\n\t\tReg32Value\t\t=%08X\n\n",
                        ZelGetStatusCodeDescription(status), offset, value, current);
    return status;
}

STATUS_CODE _ZelJQ40SetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 lock_bit)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 index = LockBitIndex(adapter, offset);
    const u32 short_timeout = (adapter->OtpBitWriteTimeoutUs * 12) / 10;
    STATUS_CODE status = ZEL_OTP_ACCESS_FAILED;
    OpenProgramming(handle);
    for (u32 attempt = 0; attempt < kProgramAttempts; attempt++) {
        u8 current = 0;
        const STATUS_CODE read = ZelGetOtpLockBit(handle, offset, &current);
        if (read != ZEL_SUCCESS) {
            status = read;
            break;
        }
        if (current == lock_bit) {
            CloseProgramming(handle);
            return ZEL_SUCCESS;
        }
        // The first attempt allows for the whole block's programming.
        const STATUS_CODE ready = WaitReady(handle, attempt == 0 ? short_timeout * 32 : short_timeout);
        if (ready != ZEL_SUCCESS) {
            status = ready;
            break;
        }
        ZelWriteMacRegister32(handle, TAVO_OTP_LOCK + 4 * index, lock_bit);
        WaitReady(handle, short_timeout);
    }
    CloseProgramming(handle);
    ZelMaskedDebugPrint(kOtp,
                        "_ZelJQ40SetOtpLockBit:\t%s\n\tLockBitIndex\t\t= %08X\n\tLockBit\t\t=%08X\n\t\tReg32Value\t\t=%08X\n\n",
                        ZelGetStatusCodeDescription(status), index, (u32)lock_bit, 0u);
    return status;
}

STATUS_CODE _ZelJQ40WriteShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    ZelWriteMacRegister32(handle, TAVO_SHADOW_RAM_WRITE, (u32)value << 16 | word << 2 | TAVO_SHADOW_RAM_START);
    for (u32 poll = 0; poll < kShadowPolls; poll++) {
        u32 state = 0;
        ZelReadMacRegister32(handle, TAVO_SHADOW_RAM_WRITE, &state);
        if (state & TAVO_SHADOW_RAM_DONE)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(kShadowPollUs);
    }
    return ZEL_INVALID_ADAPTER_HANDLE; // the shadow RAM's time-out answer
}

STATUS_CODE _ZelJQ40WriteOtpToShadowRam(ADAPTER_HANDLE handle, const u8 *image, u32 length)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 words = length / 2;
    if (words > TAVO_SHADOW_RAM_WORDS || (words > 0 && !image))
        return ZEL_INVALID_PARAMETER;
    for (u32 word = 0; word < TAVO_SHADOW_RAM_WORDS; word++) {
        const STATUS_CODE status = _ZelJQ40WriteShadowRam16(handle, word, 0);
        if (status != ZEL_SUCCESS)
            return status;
    }
    for (u32 word = 0; word < words; word++) {
        const u16 value = (u16)(image[2 * word] | image[2 * word + 1] << 8);
        const STATUS_CODE status = _ZelJQ40WriteShadowRam16(handle, word, value);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetOtpVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!text)
        return ZEL_INVALID_PARAMETER;
    tavo_fw_version version{};
    const s32 status = tavo_read_onvm_version(HwOf(adapter), &version);
    if (status != TAVO_OK)
        return (STATUS_CODE)status;
    ZelPrintStringFormattedSafe(text, 64, "%d%d.%d-%d", version.otp_major >> 4, version.otp_major & 0xF,
                                version.otp_minor, version.otp_image_type);
    return ZEL_SUCCESS;
}

u32 _ZelJQ40GetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 2;
    // A register that cannot be read tells of no flash to program, not of
    // a present or unsecured one.
    u32 eecd = 0, access = 0;
    if (ZelReadMacRegister32(adapter, TAVO_EECD, &eecd) != ZEL_SUCCESS || !(eecd & TAVO_EECD_FLASH_PRESENT))
        return 2;
    if (ZelReadMacRegister32(adapter, kFlashAccess, &access) != ZEL_SUCCESS)
        return 2;
    if (access & kFlashAccessSecured)
        return 0;
    u32 firmware = 1;
    _ZelJQ40GetFirmwareStatus(handle, &firmware);
    return firmware == 0 ? 1 : 4;
}

namespace {

#define KZQ6X_OTP_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kOtpOperations[] = {
    KZQ6X_OTP_OPERATION(_ZelJQ40InitializeOtp),
    KZQ6X_OTP_OPERATION(_ZelJQ40IsOtpAvailable),
    KZQ6X_OTP_OPERATION(_ZelJQ40ReadOtp32),
    KZQ6X_OTP_OPERATION(_ZelJQ40WriteOtp32),
    KZQ6X_OTP_OPERATION(_ZelJQ40GetOtpLockBit),
    KZQ6X_OTP_OPERATION(_ZelJQ40SetOtpLockBit),
    KZQ6X_OTP_OPERATION(_ZelJQ40GetOtpProtectionStatus),
    KZQ6X_OTP_OPERATION(_ZelJQ40WriteOtpToShadowRam),
    KZQ6X_OTP_OPERATION(_ZelKzq6xGetOtpVersion),
    KZQ6X_OTP_OPERATION(_ZelJQ40GetFlashProgrammingMode),
};

} // namespace

namespace zel::module0 {

const Operation *FindOtpOperation(const char *name)
{
    for (const Operation &operation : kOtpOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

const char *OtpOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kOtpOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return nullptr;
}

} // namespace zel::module0
