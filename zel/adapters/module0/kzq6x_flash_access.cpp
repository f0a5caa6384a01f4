// How the gigabit module reaches a flash it has identified: write enable and
// disable through the EEPROM/flash control register, bytes, words and dwords
// through the I/O-port window, the whole-flash erase the MAC runs by itself,
// the ZV13 and ZV14 special cases (the NVM that shares their flash), the
// checksum of an image's first words, the switches around every bit-banged
// sequence, and the names the filler finds the flash operations by.
#include <string.h>

#include "kzq6x_flash.h"
#include "mapped_register.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_os.h"
#include "zel_pci.h"

using namespace zel::module0;

namespace {

constexpr const char *kSourcePath = "../adapters/module0/kzq6x_flash";
constexpr u16 kIoAddressPort = 0;
constexpr u16 kIoDataPort = 4;
constexpr u32 kEraseBusyPolls = 100000; // 1 ms apart
constexpr u32 kGrantPolls = 10000;      // 100 us apart: one second
constexpr u32 kNvmBytes = 8192;         // the ZV14's NVM at the start of its flash
constexpr u32 kProtectedEraseMs = 3000;
constexpr u32 kChecksumWords = 63;
constexpr u16 kKzq6xFlashAccessChecksumTarget = 0xBABA;

// The open adapter behind a handle, the handle checked with this file's path.
ADAPTER_STRUCTURE *Checked(ADAPTER_HANDLE handle, u32 line)
{
    if (!_ZelIsHandleValidFunc(handle, kSourcePath, line))
        return nullptr;
    return OpenAdapter(handle);
}

// EECD is left as it is when it cannot be read.
void SetFlashWrites(ADAPTER_STRUCTURE *adapter, u32 bits)
{
    (void)ModifyRegister(adapter, KZQ6X_EECD, KZQ6X_EECD_FLASH_WRITE_MASK, bits);
}

// Points the I/O window's address port at a flash byte once the flash is
// identified; an access that does not lie wholly inside the flash (one
// ending at its last byte does) is refused before the port is touched. An
// address the driver did not write leaves the window on another byte: that
// failure is the answer and no data moves.
STATUS_CODE SelectIoFlashByte(ADAPTER_STRUCTURE *adapter, u32 offset, u32 width)
{
    _ZelKzq6xMapAndIdFlash(adapter);
    if ((u64)offset + width > adapter->Flash.FlashSize)
        return ZEL_INVALID_PARAMETER;
    if (!ZelWritePort32((u16)(adapter->IoBase + kIoAddressPort), KZQ6X_FLASH_IO_WINDOW + offset))
        return ZEL_OS_IO_FAILURE;
    return ZEL_SUCCESS;
}

// The data port presents the dword the address falls in; a narrower access
// takes its byte lanes.
u16 IoDataPort(ADAPTER_STRUCTURE *adapter, u32 offset, u32 width)
{
    const u32 lane = width == 1 ? (offset & 3) : width == 2 ? (offset & 2) : 0;
    return (u16)(adapter->IoBase + kIoDataPort + lane);
}

template <typename T> STATUS_CODE IoRead(ADAPTER_HANDLE handle, u32 offset, T *value, u32 line)
{
    ADAPTER_STRUCTURE *adapter = Checked(handle, line);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (const STATUS_CODE selected = SelectIoFlashByte(adapter, offset, sizeof(T)))
        return selected;
    // A data read the driver failed is the read's failure, not flash data.
    const u16 port = IoDataPort(adapter, offset, sizeof(T));
    u8 done = 0;
    if constexpr (sizeof(T) == 1)
        done = ZelReadPort8Checked(port, value);
    else if constexpr (sizeof(T) == 2)
        done = ZelReadPort16Checked(port, value);
    else
        done = ZelReadPort32Checked(port, value);
    return zel::core::MappedReadOutcome(done);
}

template <typename T> STATUS_CODE IoWrite(ADAPTER_HANDLE handle, u32 offset, T value, u32 line)
{
    ADAPTER_STRUCTURE *adapter = Checked(handle, line);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (const STATUS_CODE selected = SelectIoFlashByte(adapter, offset, sizeof(T)))
        return selected;
    // Data the driver did not write never reached the flash.
    const u16 port = IoDataPort(adapter, offset, sizeof(T));
    u8 written = 0;
    if constexpr (sizeof(T) == 1)
        written = ZelWritePort8(port, value);
    else if constexpr (sizeof(T) == 2)
        written = ZelWritePort16(port, value);
    else
        written = ZelWritePort32(port, value);
    return written ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

// The lines idle: chip select high, data in low, clock low.
void IdleLines(ADAPTER_HANDLE handle)
{
    _ZelSerialFlashSetCS(handle, 1);
    _ZelSerialFlashSetSI(handle, 0);
    _ZelSerialFlashLowerClock(handle);
}

u32 FlashAccessRegister(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    return code == 68 || code == 70 ? KZQ6X_FLA_JQ : KZQ6X_FLA;
}

} // namespace

STATUS_CODE _ZelKzq6xEnableFlashWrites(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    SetFlashWrites(adapter, KZQ6X_EECD_FLASH_WRITE_ENABLE);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xDisableFlashWrites(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    SetFlashWrites(adapter, KZQ6X_EECD_FLASH_WRITE_DISABLE);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xReadFlashIo8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return IoRead(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xReadFlashIo16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return IoRead(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xReadFlashIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return IoRead(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xWriteFlashIo8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return IoWrite(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xWriteFlashIo16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return IoWrite(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xWriteFlashIo32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return IoWrite(handle, offset, value, __LINE__);
}

STATUS_CODE _ZelKzq6xRegisterSetEraseFlashImage(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // EECD is put back as read once the erase ends; an EECD that cannot be
    // read starts no erase.
    u32 saved = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, KZQ6X_EECD, &saved);
    if (read != ZEL_SUCCESS)
        return read;
    WriteRegister(adapter, KZQ6X_EECD, saved & ~KZQ6X_EECD_FLASH_WRITE_MASK);
    WriteRegister(adapter, KZQ6X_FLA, KZQ6X_FLA_ERASE);
    for (u32 poll = 0; poll < kEraseBusyPolls; poll++) {
        if (!(ReadRegister(adapter, KZQ6X_FLA) & KZQ6X_FLA_BUSY)) {
            WriteRegister(adapter, KZQ6X_EECD, saved);
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(1);
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "FLA bit indicates flash is busy and is not clearing. Erase did not succeed.\n");
    WriteRegister(adapter, KZQ6X_EECD, saved);
    return KZQ6X_FLASH_WRITE_FAILED;
}

STATUS_CODE _ZelKzq6xBramilEraseFlashImage(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq6xMapAndIdFlash(handle);
    u32 control = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, KZQ6X_EECD, &control);
    if (read != ZEL_SUCCESS)
        return read;
    const u16 id = adapter->Flash.FlashId;
    if (id == ZelGetMakerVendorId() || !(control & KZQ6X_EECD_UNPROTECTED))
        return KZQ6X_FLASH_WRITE_FAILED;
    if (id == 0x1F86 || id == 0x9D86 || id == 0xBF86) {
        // The protected parts erase themselves on the MAC's command.
        WriteRegister(adapter, KZQ6X_EECD, control & ~KZQ6X_EECD_FLASH_WRITE_MASK);
        (void)ModifyRegister(adapter, KZQ6X_FLA, 0, KZQ6X_FLA_ERASE);
        ZelDelayMilliseconds(kProtectedEraseMs);
        _ZelKzq6xDisableFlashWrites(handle);
        return ZEL_SUCCESS;
    }
    return _ZelSerialEraseFlashImage(handle);
}

STATUS_CODE _ZelKzq6xSolgraveEraseFlashImage(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZEL_FLASH_INFORMATION information = {};
    u8 copy[ZEL_FLASH_INFORMATION_SIZE] = {};
    ZelGetFlashInfoStructure(handle, copy);
    memcpy(&information, copy, sizeof(information));
    if (information.FlashChipSize <= kNvmBytes)
        return KZQ6X_FLASH_NOT_PRESENT;
    return ZelEraseFlashSectorRange(handle, kNvmBytes, information.FlashChipSize - kNvmBytes);
}

STATUS_CODE _ZelKzq6xSolgraveWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq6xMapAndIdFlash(handle);
    const u32 chip = adapter->Flash.FlashChipSize;
    if (!image || chip < kNvmBytes || length > chip - kNvmBytes)
        return KZQ6X_FLASH_IMAGE_BAD;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(length + kNvmBytes));
    if (!buffer)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    // The NVM's 8 KiB are written back as they are; a byte that cannot be
    // read ends the write before the flash is touched, as writing a guess
    // would change the NVM.
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < kNvmBytes && status == ZEL_SUCCESS; i++)
        status = ZelReadFlash8(handle, i, &buffer[i]);
    if (status == ZEL_SUCCESS) {
        memcpy(buffer + kNvmBytes, image, length);
        status = ZelGenericWriteFlashImage(handle, buffer, length + kNvmBytes, progress);
    }
    ZelFreeMemory(buffer);
    return status;
}

STATUS_CODE _ZelZQ6xUpdateChecksumInImage(ADAPTER_HANDLE, u8 *image)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    u16 *words = static_cast<u16 *>(ZelAllocateMemory(kChecksumWords * 2));
    if (!words)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memcpy(words, image, kChecksumWords * 2);
    u16 sum = 0;
    for (u32 i = 0; i < kChecksumWords; i++) {
        const u8 *bytes = reinterpret_cast<const u8 *>(&words[i]);
        sum = (u16)(sum + (bytes[0] | bytes[1] << 8));
    }
    ZelFreeMemory(words);
    const u16 checksum = (u16)(kKzq6xFlashAccessChecksumTarget - sum);
    image[2 * kChecksumWords] = (u8)checksum;
    image[2 * kChecksumWords + 1] = (u8)(checksum >> 8);
    return ZEL_SUCCESS;
}

void _ZelKzq6xSerialFlashEnableBitInterface(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    if (CodeOf(adapter) == 7) {
        IdleLines(handle);
        // The pins are switched over device and extended control as read;
        // with either unread neither is written (not as the pin bits over 0).
        u32 control = 0, extended = 0;
        if (ZelReadMacRegister32(adapter, 0x00, &control) != ZEL_SUCCESS ||
            ZelReadMacRegister32(adapter, 0x18, &extended) != ZEL_SUCCESS)
            return;
        extended |= 0x0C00;
        WriteRegister(adapter, 0x00, (control | 0x00800000) & ~0x00400000u);
        WriteRegister(adapter, 0x18, extended);
        WriteRegister(adapter, 0x18, extended | 0x10);
        return;
    }
    // The lines are the software's only once the MAC grants them; a grant
    // that does not come within a second withdraws the request and leaves
    // the lines alone, so no sequence reaches the chip behind the MAC's back.
    // An access register that cannot be read is not written: no request is
    // made and the lines are left alone, as for a grant that does not come.
    const u32 access = FlashAccessRegister(adapter);
    if (ModifyRegister(adapter, access, 0, KZQ6X_FLA_REQUEST) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES,
                            "Flash access cannot be requested - the serial lines are not driven\n");
        return;
    }
    bool granted = false;
    for (u32 poll = 0; poll < kGrantPolls && !granted; poll++) {
        granted = (ReadRegister(adapter, access) & KZQ6X_FLA_GRANT) != 0;
        if (!granted)
            ZelDelayMicroseconds(100);
    }
    if (!granted) {
        (void)ModifyRegister(adapter, access, KZQ6X_FLA_REQUEST, 0);
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES,
                            "Flash access not granted - the serial lines are not driven\n");
        return;
    }
    IdleLines(handle);
}

void _ZelKzq6xSerialFlashDisableBitInterface(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    if (CodeOf(adapter) == 7) {
        IdleLines(handle);
        (void)ModifyRegister(adapter, 0x18, 0x10u, 0);
        (void)ModifyRegister(adapter, 0x00, 0x00800000u, 0);
        (void)ModifyRegister(adapter, 0x18, 0x0C00u, 0);
        return;
    }
    (void)ModifyRegister(adapter, FlashAccessRegister(adapter), KZQ6X_FLA_REQUEST, 0);
}
