// Generic NVM, flash and OTP operations that family modules install in their
// function tables: the verify of the flash against an image, an EEPROM image
// copied into a buffer, firmware load, and OTP size, reads, writes and the
// free room, all through other public calls.
#include <string.h>

#include <vector>

#include "public_call.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

namespace {

using namespace zel::core;

constexpr u32 kTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kEeprom = ZEL_DEBUG_EEPROM;

// The bytes beyond the window come through the serial flash interface.
STATUS_CODE SerialRead(ADAPTER_HANDLE handle, u32 count, u8 *buffer, u32 offset)
{
    return ZelSerialReadFlashImageFromOffset(handle, count, buffer, offset, nullptr, 0);
}

zel::generic::SerialFlashReader Global_SerialFlashReader = SerialRead;

struct OtpGeometry {
    u32 word;  // bytes per word
    u32 size;  // bytes
    u32 block; // bytes per lock block; 0: no lock blocks
};

OtpGeometry GeometryOf(ADAPTER_HANDLE handle)
{
    const ADAPTER_STRUCTURE *adapter = Adapter(handle);
    const u32 word = adapter->OtpBytesPerWord;
    return {word, word * adapter->OtpWordCount, (u8)(word * adapter->OtpWordsPerLockBlock)};
}

STATUS_CODE Fails(STATUS_CODE status)
{
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEeprom, "%08x - %s\n", status, ZelGetStatusCodeDescription(status));
    return status;
}

// Ownership held for one stretch of reads; given back when it ends. A
// caller that holds ownership of either kind reads under its own: taking
// read ownership would give its write ownership away first, and the release
// at the end would leave it holding nothing.
class FlashOwnership {
public:
    explicit FlashOwnership(ADAPTER_HANDLE handle) : handle_(handle)
    {
        const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        if (adapter && (adapter->Flash.ReadOwnershipHeld == 1 || adapter->Flash.WriteOwnershipHeld == 1))
            return;
        status_ = ZelAcquireFlashOwnership(handle, 0);
        taken_ = status_ == ZEL_SUCCESS;
    }
    ~FlashOwnership()
    {
        if (taken_)
            ZelReleaseFlashOwnership(handle_);
    }
    // 0xC86A0003 means the family has no ownership to take.
    bool failed() const { return status_ != ZEL_SUCCESS && status_ != ZEL_NOT_IMPLEMENTED; }
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
    bool taken_ = false;
};

} // namespace

namespace zel::generic {

void SetSerialFlashReader(SerialFlashReader reader)
{
    Global_SerialFlashReader = reader ? reader : SerialRead;
}

} // namespace zel::generic

STATUS_CODE _ZelVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 image_size,
                            u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || !mismatch_offset || image_size == 0)
        return ZEL_INVALID_PARAMETER;
    u32 window = 0;
    u32 chip = 0;
    ZelGetFlashSize(handle, &window);
    ZelGetFlashChipSize(handle, &chip);
    if ((u64)start_offset + image_size > chip)
        return ZEL_FLASH_TOO_SMALL_FOR_IMAGE;

    u32 skip = 0;
    if (const auto slot = SlotOf<ZEL_SLOT_GetFlashVerifyStartOffset>(handle)) {
        const STATUS_CODE status = slot(handle, image, image_size, &skip);
        if (status != ZEL_SUCCESS && status != ZEL_NOT_IMPLEMENTED)
            return status;
    }
    // Image byte k sits at flash offset start + k; the bytes from skip to the
    // image's end are compared, its tail included.
    const u64 end = (u64)start_offset + image_size;
    u32 k = skip < image_size ? skip : image_size;
    {
        FlashOwnership ownership(handle);
        if (ownership.failed())
            return ownership.status();
        for (; k < image_size && start_offset + k < window; k++) {
            const u32 offset = start_offset + k;
            if (progress && offset % 1000 == 0)
                progress((u32)((u64)offset * 100 / end));
            u8 value = 0;
            if (ZelReadFlash8(handle, offset, &value) != ZEL_SUCCESS) {
                *mismatch_offset = offset;
                return ZEL_FLASH_READ_FAILED;
            }
            if (value != image[k]) {
                *mismatch_offset = offset;
                return ZEL_FLASH_IMAGE_BAD;
            }
        }
    }
    if (k < image_size) {
        const u32 count = image_size - k;
        u8 *rest = static_cast<u8 *>(ZelAllocateMemory(count));
        if (!rest)
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        STATUS_CODE status = ZEL_SUCCESS;
        if (Global_SerialFlashReader(handle, count, rest, start_offset + k) != ZEL_SUCCESS) {
            *mismatch_offset = start_offset + k;
            status = ZEL_FLASH_READ_FAILED;
        } else {
            for (u32 i = 0; i < count; i++) {
                if (rest[i] != image[k + i]) {
                    *mismatch_offset = start_offset + k + i;
                    status = ZEL_FLASH_IMAGE_BAD;
                    break;
                }
            }
        }
        ZelFreeMemory(rest);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (progress)
        progress(100);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericWriteEepromImageToBuffer(ADAPTER_HANDLE handle, u16 *source, u32 source_words, u8 keep_flag,
                                                u16 *destination, u32 destination_words)
{
    if (!handle)
        return ZEL_INVALID_PARAMETER;
    if (!source || !destination)
        return ZEL_EEPROM_IMAGE_BAD;
    const u32 count = source_words < destination_words ? source_words : destination_words;
    ZelUpdateEepromSizeWord(handle, source, source_words, nullptr);
    // Without the keep flag the destination keeps its first three words (the MAC address).
    for (u32 word = keep_flag == 0 ? 3 : 0; word < count; word++)
        destination[word] = source[word];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelGenericEraseFlashRegion(ADAPTER_HANDLE, u32, u32)
{
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelLoadFirmware(ADAPTER_HANDLE handle, void *image, void *argument)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    const auto slot = SlotOf<ZEL_SLOT_LoadFirmware>(handle);
    const STATUS_CODE status = slot ? slot(handle, image, argument) : ZEL_NOT_IMPLEMENTED;
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kTrace, "Firmware loaded successfully.");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kTrace | ZEL_DEBUG_FAILURES, "Firmware load failed with status code %d: %s", (int)status,
                        ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelGetOtpSize(ADAPTER_HANDLE handle, u32 *size)
{
    ZelMaskedDebugPrint(kTrace, "Enter _ZelGetOtpSize funtion\n");
    if (!size)
        return ZEL_INVALID_PARAMETER;
    u8 available = 0;
    const STATUS_CODE status = ZelIsOtpAvailable(handle, &available);
    if (status != ZEL_SUCCESS)
        return status;
    if (!available)
        return ZEL_FEATURE_NOT_ENABLED;
    *size = GeometryOf(handle).size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelReadOtp(ADAPTER_HANDLE handle, u8 *buffer, u32 *bytes_read, u8 *lock_bits, u32 *lock_count)
{
    ZelMaskedDebugPrint(kTrace, "Enter _ZelReadOtp funtion\n");
    if (!buffer || !bytes_read)
        return ZEL_INVALID_PARAMETER;
    *bytes_read = 0;
    if (lock_count)
        *lock_count = 0;
    u32 size = 0;
    STATUS_CODE status = _ZelGetOtpSize(handle, &size);
    if (status != ZEL_SUCCESS || size == 0)
        return Fails(status);
    const OtpGeometry otp = GeometryOf(handle);
    u32 dword = 0;
    u32 locks = 0;
    u32 j = 0;
    for (; j < size; j++) {
        if (j % otp.word == 0) {
            if (otp.word != 4) {
                status = ZEL_FEATURE_NOT_ENABLED;
                break;
            }
            status = ZelReadOtp32(handle, j, &dword);
            if (status != ZEL_SUCCESS)
                break;
        }
        if (lock_bits && otp.block && j % otp.block == 0) {
            u8 bit = 0;
            status = ZelGetOtpLockBit(handle, j, &bit);
            if (status != ZEL_SUCCESS)
                break;
            lock_bits[locks++] = bit;
        }
        buffer[j] = (u8)(dword >> (8 * (j % 4)));
    }
    *bytes_read = j;
    if (lock_count)
        *lock_count = locks;
    return Fails(status);
}

STATUS_CODE _ZelWriteOtp(ADAPTER_HANDLE handle, const u8 *data, u32 *bytes_written, const u8 *lock_flags,
                         u32 *locks_set)
{
    ZelMaskedDebugPrint(kTrace, "Enter _ZelWriteOtp funtion\n");
    if (!data || !bytes_written)
        return ZEL_INVALID_PARAMETER;
    *bytes_written = 0;
    if (locks_set)
        *locks_set = 0;
    u32 size = 0;
    STATUS_CODE status = _ZelGetOtpSize(handle, &size);
    if (status != ZEL_SUCCESS || size == 0)
        return Fails(status);
    const OtpGeometry otp = GeometryOf(handle);
    u32 dword = 0;
    u32 locks = 0;
    u32 j = 0;
    for (; j < size; j++) {
        if (otp.word != 4) {
            status = ZEL_FEATURE_NOT_ENABLED;
            break;
        }
        if (j % 4 == 0)
            dword = 0;
        dword |= (u32)data[j] << (8 * (j % 4));
        if (j % 4 == 3) {
            status = ZelWriteOtp32(handle, j & ~3u, dword);
            if (status != ZEL_SUCCESS)
                break;
        }
        if (lock_flags && otp.block && j % otp.block == otp.block - 1) {
            status = ZelSetOtpLockBit(handle, j + 1 - otp.block, lock_flags[locks]);
            if (status != ZEL_SUCCESS)
                break;
            locks++;
        }
    }
    *bytes_written = j;
    if (locks_set)
        *locks_set = locks;
    return Fails(status);
}

STATUS_CODE _ZelGetAvailableOtpSize(ADAPTER_HANDLE handle, u32 *size)
{
    ZelMaskedDebugPrint(kTrace, "_Enter ZelGetAvailableOtpSize funtion\n");
    if (!size)
        return ZEL_INVALID_PARAMETER;
    *size = 0;
    u32 total = 0;
    STATUS_CODE status = _ZelGetOtpSize(handle, &total);
    if (status != ZEL_SUCCESS || total == 0)
        return Fails(ZEL_FEATURE_NOT_ENABLED);
    const OtpGeometry otp = GeometryOf(handle);
    if (otp.word != 4)
        return Fails(ZEL_FEATURE_NOT_ENABLED);
    std::vector<u8> bytes(total);
    std::vector<u8> locks(total);
    u32 read = total;       // the buffers' sizes going in
    u32 lock_count = total;
    status = ZelReadOtp(handle, bytes.data(), &read, locks.data(), &lock_count);
    if (status != ZEL_SUCCESS)
        return Fails(status);
    // The last 16 bytes are never handed out.
    const u32 area = total > 16 ? total - 16 : 0;
    auto locked = [&](u32 offset) {
        if (!otp.block)
            return false;
        const u32 block = offset / otp.block;
        return block < lock_count && locks[block] != 0;
    };
    auto zero = [&](u32 offset) { return (bytes[offset] | bytes[offset + 1] | bytes[offset + 2] | bytes[offset + 3]) == 0; };
    u32 used = 0;
    u32 offset = 0;
    while (offset < area) {
        if (locked(offset)) {
            offset = (offset / otp.block + 1) * otp.block;
            used = offset;
            continue;
        }
        if (!zero(offset)) {
            used += 4;
            offset += 4;
            continue;
        }
        // The free run: zero words of unlocked blocks up to the area's end.
        while (offset < area && !locked(offset) && zero(offset))
            offset += 4;
        // A run that ends on a written word keeps that word's 4 bytes back
        // as well.
        if (offset < area && !locked(offset))
            used += 4;
        break;
    }
    const u32 end = offset < area ? offset : area;
    *size = end > used ? end - used : 0;
    return ZEL_SUCCESS;
}
