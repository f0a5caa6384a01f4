// The WQ72 family's flash through the firmware's host interface: reads and
// writes in 1 KiB chunks under flash ownership, single values, the whole
// flash, erases of 3 or 1 sectors, region writes, the authentication and
// activation of an updated module, and the NVM update behaviour.
#include <string.h>

#include <algorithm>

#include "dulme_adapter.h"
#include "dulme_flash.h"
#include "dulme_flash_update.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kChunk = 1024, kBufferBytes = 1792, kHeader = 12, kDulmeFlashHostifSector = 4096;
constexpr u8 kRead = 0x30, kWrite = 0x32, kAuthenticate = 0x34, kErase = 0x35, kActivate = 0x38, kBehaviour = 0x39;
constexpr u32 kUpdateCounter = 0x15F40;
constexpr u32 kFlash = 0x80000;

// One host-interface flash command in its 0xFF-filled buffer.
struct Command {
    u32 words[kBufferBytes / 4];
    u8 *bytes() { return reinterpret_cast<u8 *>(words); }

    Command(u8 code, u16 length_field)
    {
        memset(words, 0xFF, sizeof(words));
        bytes()[0] = code;
        bytes()[1] = (u8)(length_field >> 8);
        bytes()[2] = (u8)length_field;
        bytes()[3] = 0xFF;
    }
    void Big32(u32 at, u32 value)
    {
        for (u32 i = 0; i < 4; i++)
            bytes()[at + i] = (u8)(value >> (24 - 8 * i));
    }
    void Big16(u32 at, u32 value)
    {
        bytes()[at] = (u8)(value >> 8);
        bytes()[at + 1] = (u8)value;
    }
    // True when the firmware took the command and answered status 1.
    bool Send(ADAPTER_STRUCTURE *adapter, u32 length, u32 timeout_ms, bool reply = true)
    {
        const s32 sent = dulme_host_interface_command(HwOf(adapter), words, (length + 3) & ~3u, timeout_ms, reply);
        return sent == DULME_OK && (!reply || (bytes()[2] & 0xF) == 1);
    }
};

// A command between taking and giving back flash ownership, unless the
// caller holds it already. Write ownership serves a read too: taking read
// ownership would first give the caller's write ownership away.
template <typename Send> STATUS_CODE Owned(ADAPTER_STRUCTURE *adapter, bool writing, Send send, bool *sent)
{
    const ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.WriteOwnershipHeld == 1 || (!writing && flash.ReadOwnershipHeld == 1)) {
        *sent = send();
        return ZEL_SUCCESS;
    }
    const STATUS_CODE taken = ZelAcquireFlashOwnership(adapter, writing ? 1 : 0);
    if (taken != ZEL_SUCCESS)
        return taken;
    *sent = send();
    ZelReleaseFlashOwnership(adapter);
    return ZEL_SUCCESS;
}

void Report(ZEL_PROGRESS_CALLBACK progress, u64 done, u64 total)
{
    if (progress)
        progress(total ? (u32)(done * 100 / total) : 100);
}

STATUS_CODE FlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    return ZelGetFlashSize(handle, size);
}

// The range must lie in the flash; then the buffer must be there.
STATUS_CODE CheckRange(ADAPTER_HANDLE handle, u32 offset, u32 length, const void *buffer)
{
    u32 size = 0;
    const STATUS_CODE sized = FlashSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if ((u64)offset + length > size)
        return ZEL_INVALID_PARAMETER;
    return buffer ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
}

} // namespace

STATUS_CODE _ZelDulmeHostIfReadFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, u8 *buffer,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(0x10000, "Entering _ZelDulmeHostIfReadFlashData\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (length % 4)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE checked = CheckRange(handle, offset, length, buffer);
    if (checked != ZEL_SUCCESS)
        return checked;
    for (u32 done = 0; done < length;) {
        const u32 count = std::min(kChunk, length - done);
        Command command(kRead, 6);
        command.Big32(4, offset + done);
        command.Big16(8, count);
        bool ok = false;
        const STATUS_CODE owned =
            Owned(adapter, false, [&] { return command.Send(adapter, kHeader + 8 + count, 500); }, &ok);
        if (owned != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFlash, "Failed to obtain flash ownership!\n");
            return owned;
        }
        if (!ok) {
            ZelMaskedDebugPrint(kFlash, "Failed to read offset 0x%X, breaking!\n", offset);
            return DULME_FLASH_READ_FAILED;
        }
        memcpy(buffer + done, command.bytes() + kHeader, count);
        Report(progress, done, length);
        done += count;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeHostIfWriteFlashData(ADAPTER_HANDLE handle, u32 offset, u32 length, const u8 *data,
                                          ZEL_PROGRESS_CALLBACK progress)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE checked = CheckRange(handle, offset, length, data);
    if (checked != ZEL_SUCCESS)
        return checked;
    u32 chunks = 0;
    for (u32 done = 0; done < length;) {
        const u32 count = std::min(kChunk, length - done);
        Command command(kWrite, (u16)(count + 8));
        command.Big32(4, offset + done);
        command.Big16(8, count);
        memcpy(command.bytes() + kHeader, data + done, count);
        bool ok = false;
        const bool held = adapter->Flash.WriteOwnershipHeld == 1;
        const STATUS_CODE owned =
            Owned(adapter, true, [&] { return command.Send(adapter, kHeader + count, 500); }, &ok);
        if (owned != ZEL_SUCCESS)
            return owned;
        if (!held && ++chunks % 10 == 0)
            ZelDelayMilliseconds(8);
        if (!ok) {
            ZelMaskedDebugPrint(kFlash, "Failed to write sector 0x%X, breaking!\n", offset + done);
            return DULME_FLASH_WRITE_FAILED;
        }
        done += count;
        // The share written so far: it counts up to 100.
        Report(progress, done, length);
    }
    return ZEL_SUCCESS;
}

namespace {

template <typename T> STATUS_CODE ReadValue(ADAPTER_HANDLE handle, u32 offset, T *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 bytes[4] = {};
    const STATUS_CODE status = _ZelDulmeHostIfReadFlashData(handle, offset, 4, bytes, nullptr);
    if (status == ZEL_SUCCESS)
        *value = (T)(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (u32)bytes[3] << 24);
    return status;
}

template <typename T> STATUS_CODE WriteValue(ADAPTER_HANDLE handle, u32 offset, T value)
{
    u8 bytes[sizeof(T)];
    for (u32 i = 0; i < sizeof(T); i++)
        bytes[i] = (u8)(value >> (8 * i));
    return _ZelDulmeHostIfWriteFlashData(handle, offset, sizeof(T), bytes, nullptr);
}

} // namespace

STATUS_CODE _ZelDulmeHostIfReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ReadValue(handle, offset, value);
}
STATUS_CODE _ZelDulmeHostIfReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return ReadValue(handle, offset, value);
}
STATUS_CODE _ZelDulmeHostIfReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return ReadValue(handle, offset, value);
}
STATUS_CODE _ZelDulmeHostIfWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return WriteValue(handle, offset, value);
}
STATUS_CODE _ZelDulmeHostIfWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return WriteValue(handle, offset, value);
}
STATUS_CODE _ZelDulmeHostIfWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return WriteValue(handle, offset, value);
}

STATUS_CODE _ZelDulmeHostIfReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelDulmeHostIfReadFlashImage\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    u32 flash = 0;
    const STATUS_CODE sized = FlashSize(handle, &flash);
    if (sized != ZEL_SUCCESS)
        return sized;
    if (!buffer || *size < flash) {
        *size = flash;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    *size = flash;
    return _ZelDulmeHostIfReadFlashData(handle, 0, flash, buffer, progress);
}

STATUS_CODE _ZelDulmeHostIfEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelDulmeHostIfEraseFlashRegion\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 flash = 0;
    const STATUS_CODE sized = FlashSize(handle, &flash);
    if (sized != ZEL_SUCCESS)
        return sized;
    // The region's end rounded up from its own end: a region that starts
    // inside a sector keeps its tail sector.
    u64 start = offset & ~(u64)(kDulmeFlashHostifSector - 1);
    const u64 end = ((u64)offset + size + kDulmeFlashHostifSector - 1) & ~(u64)(kDulmeFlashHostifSector - 1);
    if (end > flash) {
        ZelMaskedDebugPrint(kFlash, "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n", offset, size,
                            flash);
        return ZEL_INVALID_PARAMETER;
    }
    while (start < end) {
        const u32 sectors = start + 0x3000 < end ? 3 : 1;
        Command command(kErase, 5);
        command.Big32(4, (u32)start);
        command.bytes()[8] = (u8)sectors;
        bool ok = false;
        const STATUS_CODE owned = Owned(adapter, true, [&] { return command.Send(adapter, 12, 1000); }, &ok);
        if (owned != ZEL_SUCCESS)
            return owned;
        if (!ok) {
            ZelMaskedDebugPrint(kFlash, "Failed to erase region 0x%X, breaking!\n", (u32)start);
            return DULME_FLASH_WRITE_FAILED;
        }
        start += (u64)sectors * kDulmeFlashHostifSector;
        if (start < end)
            ZelDelayMilliseconds(10);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeHostIfWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelDulmeHostIfWriteFlashRegion\n");
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 flash = 0;
    const STATUS_CODE sized = FlashSize(handle, &flash);
    if (sized != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "Flash size cannot be defined\n");
        return sized;
    }
    if (!data || size == 0 || (u64)offset + size > flash) {
        ZelMaskedDebugPrint(kFlash, "Flash image doesn't fit flash device\n");
        return DULME_FLASH_IMAGE_BAD;
    }
    STATUS_CODE status = ZelEraseFlashRegion(handle, offset, size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "Flash region cannot be erased\n");
        return status;
    }
    status = _ZelDulmeHostIfWriteFlashData(handle, offset, size, data, progress);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlash, "Flash region cannot be written\n");
    return status;
}

STATUS_CODE _ZelDulmeHostIfFlashModuleUpdate(ADAPTER_HANDLE handle, u32 module)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Like every flash command, under the caller's write ownership when it
    // holds it (and left with it), else between taking and giving it back.
    Command command(kAuthenticate, 1);
    command.bytes()[4] = _ZelWQ72GetModuleId(module);
    bool sent = false;
    STATUS_CODE status = Owned(
        adapter, true, [&] { return dulme_host_interface_command(HwOf(adapter), command.words, 8, 5000, true) == DULME_OK; },
        &sent);
    if (status != ZEL_SUCCESS)
        return status;
    if (!sent) {
        ZelMaskedDebugPrint(kFlash, "Error authenticating module 0x%02x\n", module);
        return DULME_AUTHENTICATION_FAILED;
    }
    if ((command.bytes()[2] & 0xF) != 1) {
        ZelMaskedDebugPrint(kFlash, "Error authenticating module 0x%02x\n", module);
        status = DULME_AUTHENTICATION_FAILED;
    }
    if (module != 20)
        return status;
    // The management firmware is activated; its update counter tells when.
    // A counter that could not be read before is nothing to compare with:
    // the activation is not sent, else any count read after it would pass
    // for the firmware having come back.
    u32 before = 0;
    const STATUS_CODE counted = ZelReadMacRegister32(adapter, kUpdateCounter, &before);
    if (counted != ZEL_SUCCESS)
        return counted;
    Command activate(kActivate, 0);
    if (dulme_host_interface_command(HwOf(adapter), activate.words, 4, 0, false) != DULME_OK)
        return DULME_AUTHENTICATION_FAILED;
    for (u32 poll = 0; poll < 200; poll++) {
        u32 now = 0;
        ZelReadMacRegister32(adapter, kUpdateCounter, &now);
        if (now > before) {
            ZelMaskedDebugPrint(kFlash, "Succesfully applied FW update\n");
            ZelDelayMilliseconds(1000);
            // A refused authentication stays the result even when the
            // firmware came back.
            return status;
        }
        ZelDelayMilliseconds(1);
    }
    return DULME_AUTHENTICATION_TIMEOUT;
}

u32 _ZelWQ72GetNvmUpdateBehavior(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 1;
    Command command(kBehaviour, 4);
    u8 status = 0;
    if (dulme_host_interface_command(HwOf(adapter), command.words, 8, 5000, true) == DULME_OK &&
        dulme_get_hi_status(HwOf(adapter), &status) == DULME_OK)
        return command.bytes()[4];
    ZelMaskedDebugPrint(kFlash, "Unable to read Update Behavior 0x%02x\n", status);
    return 1;
}
