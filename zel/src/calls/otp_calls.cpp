// Public calls on an adapter's OTP memory. The irreversible ones are guarded
// here, before the family is asked to program anything: sizes are checked,
// and a change that would need a programmed bit (or a set lock bit) to go
// back is refused. Every call traces its entry and its failure.
#include <string.h>

#include <vector>

#include "eeprom_slots.h"
#include "zel_debug.h"

namespace {

using namespace zel::core;

constexpr u32 kTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kOtpCallsEeprom = ZEL_DEBUG_EEPROM;

STATUS_CODE Traced(STATUS_CODE status)
{
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOtpCallsEeprom, "%08x - %s\n", status, ZelGetStatusCodeDescription(status));
    return status;
}

void Enter(const char *name)
{
    ZelMaskedDebugPrint(kTrace, "Enter %s function\n", name);
}

constexpr CallAnswers<STATUS_CODE> kOtpCall{ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED};

u32 LockBitCount(const ADAPTER_STRUCTURE &adapter)
{
    return adapter.OtpWordsPerLockBlock ? adapter.OtpWordCount / adapter.OtpWordsPerLockBlock : 0;
}

// Pointer rules of the whole-OTP calls: data and size given, the lock-bit
// buffer and its count both given or both null.
bool BadBuffers(const void *data, const u32 *size, const void *locks, const u32 *lock_count)
{
    return !data || !size || (locks == nullptr) != (lock_count == nullptr);
}

// Availability for the calls that need the OTP: the call's failure, or
// 0xC86A0005 when there is none.
STATUS_CODE Available(ADAPTER_HANDLE handle)
{
    u8 available = 0;
    const STATUS_CODE status = ZelIsOtpAvailable(handle, &available);
    if (status != ZEL_SUCCESS)
        return status;
    return available ? ZEL_SUCCESS : ZEL_FEATURE_NOT_ENABLED;
}

// A byte offset inside the OTP: the size query's failure, or 1 past its end.
STATUS_CODE InsideOtp(ADAPTER_HANDLE handle, u32 offset)
{
    u32 otp_size = 0;
    const STATUS_CODE status = ZelGetOtpSize(handle, &otp_size);
    if (status != ZEL_SUCCESS)
        return status;
    return offset < otp_size ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

// The whole OTP as it will be: the new bytes, then the current content.
STATUS_CODE WholeOtpImage(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 otp_size, std::vector<u8> *whole)
{
    whole->assign(otp_size, 0);
    for (u32 offset = size & ~3u; offset < otp_size; offset += 4) {
        u32 current = 0;
        const STATUS_CODE status = ZelReadOtp32(handle, offset, &current);
        if (status != ZEL_SUCCESS)
            return status;
        for (u32 i = 0; i < 4 && offset + i < otp_size; i++)
            (*whole)[offset + i] = (u8)(current >> (8 * i));
    }
    memcpy(whole->data(), data, size);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE ZelInitializeOtp(ADAPTER_HANDLE handle)
{
    Enter("ZelDetectOtp");
    return Traced(ZEL_FORWARD(InitializeOtp, kOtpCall, handle));
}

STATUS_CODE ZelIsOtpAvailable(ADAPTER_HANDLE handle, u8 *available)
{
    Enter("ZelIsOtpAvailable");
    return Traced(ZEL_FORWARD(IsOtpAvailable, kOtpCall, handle, Required(available)));
}

STATUS_CODE ZelGetOtpSize(ADAPTER_HANDLE handle, u32 *size)
{
    Enter("ZelGetOtpSize");
    return Traced(ZEL_FORWARD(GetOtpSize, kOtpCall, handle, Required(size)));
}

STATUS_CODE ZelReadOtp(ADAPTER_HANDLE handle, u8 *data, u32 *size, u8 *lock_bits, u32 *lock_count)
{
    Enter("ZelReadOtp");
    if (!_ZelIsHandleValid(handle) || BadBuffers(data, size, lock_bits, lock_count))
        return Traced(ZEL_INVALID_PARAMETER);
    u32 otp_size = 0;
    STATUS_CODE status = ZelGetOtpSize(handle, &otp_size);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    if ((lock_count && *lock_count < LockBitCount(*Adapter(handle))) || *size < otp_size)
        return Traced(ZEL_NOT_ENOUGH_SPACE);
    return Traced(ZEL_FORWARD(ReadOtp, kOtpCall, handle, data, size, lock_bits, lock_count));
}

STATUS_CODE ZelWriteOtp(ADAPTER_HANDLE handle, const u8 *data, u32 *size, const u8 *lock_bits, u32 *lock_count)
{
    Enter("ZelWriteOtp");
    if (!_ZelIsHandleValid(handle) || BadBuffers(data, size, lock_bits, lock_count))
        return Traced(ZEL_INVALID_PARAMETER);
    u32 otp_size = 0;
    STATUS_CODE status = ZelGetOtpSize(handle, &otp_size);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    const u32 writable = otp_size > 8 ? otp_size - 8 : 0;
    if ((lock_count && *lock_count < LockBitCount(*Adapter(handle))) || *size > writable)
        return Traced(ZEL_NOT_ENOUGH_SPACE);
    // The family writes the OTP whole: it gets the caller's bytes followed by
    // what the OTP already holds, so it never reads past the caller's buffer
    // and the rest programs nothing.
    std::vector<u8> whole;
    status = WholeOtpImage(handle, data, *size, otp_size, &whole);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    status = ZEL_FORWARD(WriteOtp, kOtpCall, handle, whole.data(), size, lock_bits, lock_count);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    if (const auto shadow = SlotOf<ZEL_SLOT_WriteOtpToShadowRam>(handle))
        return Traced(shadow(handle, whole.data(), *size < otp_size ? *size : otp_size));
    return ZEL_SUCCESS;
}

STATUS_CODE ZelReadOtp32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    Enter("ZelReadOtp32");
    if (!_ZelIsHandleValid(handle) || !value || offset % 4 != 0)
        return Traced(ZEL_INVALID_PARAMETER);
    STATUS_CODE status = Available(handle);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    status = InsideOtp(handle, offset);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    return Traced(ZEL_FORWARD(ReadOtp32, kOtpCall, handle, offset, value));
}

STATUS_CODE ZelWriteOtp32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    Enter("ZelWriteOtp32");
    if (!_ZelIsHandleValid(handle) || offset % 4 != 0)
        return Traced(ZEL_INVALID_PARAMETER);
    STATUS_CODE status = Available(handle);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    u32 current = 0;
    status = ZelReadOtp32(handle, offset, &current);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    if (current == value)
        return ZEL_SUCCESS;
    if (current & ~value)
        return Traced(ZEL_OTP_CANNOT_UPDATE);
    return Traced(ZEL_FORWARD(WriteOtp32, kOtpCall, handle, offset, value));
}

STATUS_CODE ZelGetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 *lock_bit)
{
    Enter("ZelGetOtpLockBit");
    if (!_ZelIsHandleValid(handle) || !lock_bit)
        return Traced(ZEL_INVALID_PARAMETER);
    const STATUS_CODE status = InsideOtp(handle, offset);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    return Traced(ZEL_FORWARD(GetOtpLockBit, kOtpCall, handle, offset, lock_bit));
}

STATUS_CODE ZelSetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 lock_bit)
{
    Enter("ZelSetOtpLockBit");
    if (!_ZelIsHandleValid(handle))
        return Traced(ZEL_INVALID_PARAMETER);
    u8 current = 1;
    const STATUS_CODE status = ZelGetOtpLockBit(handle, offset, &current);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    if (lock_bit == current)
        return ZEL_SUCCESS;
    if (current == 1 && lock_bit == 0)
        return Traced(ZEL_OTP_CANNOT_UPDATE);
    if (current == 0 && lock_bit == 1)
        return Traced(ZEL_FORWARD(SetOtpLockBit, kOtpCall, handle, offset, (u8)1));
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetOtpProtectionStatus(ADAPTER_HANDLE handle, void *status_out)
{
    Enter("ZelGetOtpProtectionStatus");
    if (!_ZelIsHandleValid(handle) || !status_out)
        return Traced(ZEL_INVALID_PARAMETER);
    const STATUS_CODE status = Available(handle);
    if (status != ZEL_SUCCESS)
        return Traced(status);
    return Traced(ZEL_FORWARD(GetOtpProtectionStatus, kOtpCall, handle, status_out));
}

STATUS_CODE ZelGetAvailableOtpSize(ADAPTER_HANDLE handle, u32 *size)
{
    Enter("ZelGetAvailableOtpSize");
    if (!_ZelIsHandleValid(handle) || !size)
        return Traced(ZEL_INVALID_PARAMETER);
    if (Available(handle) != ZEL_SUCCESS)
        return Traced(ZEL_FEATURE_NOT_ENABLED);
    return Traced(ZEL_FORWARD(GetAvailableOtpSize, kOtpCall, handle, size));
}

STATUS_CODE ZelGetOtpInfoStructure(ADAPTER_HANDLE handle, OTP_INFORMATION *info)
{
    Enter("ZelGetOtpInfoStructure");
    if (!_ZelIsHandleValid(handle) || !info)
        return Traced(ZEL_INVALID_PARAMETER);
    u8 available = 0;
    const STATUS_CODE status = ZelIsOtpAvailable(handle, &available);
    if (!available)
        return Traced(status);
    const ADAPTER_STRUCTURE &adapter = *Adapter(handle);
    info->AccessUnitSizeInBytes = adapter.OtpBytesPerWord;
    info->SizeInAccessUnits = adapter.OtpWordCount;
    info->AccessUnitsPerLockBit = adapter.OtpWordsPerLockBlock;
    info->OneBitWriteTimeoutUs = adapter.OtpBitWriteTimeoutUs;
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetOtpVersion(ADAPTER_HANDLE handle, char *text)
{
    // The caller passes an open adapter's handle; it is not looked up.
    if (!handle)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_GetOtpVersion>(handle);
    return slot ? slot(handle, text) : ZEL_NOT_IMPLEMENTED;
}
