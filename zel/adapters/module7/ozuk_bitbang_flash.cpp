// The adapter's SPI flash driven pin by pin: the RDA register window with
// its busy poll, the bit-bang register reached through it, one byte and one
// transaction on the SPI lines, the serial NOR commands, the wait for the
// flash, and erasing, programming (skipping erased runs) and reading.
#include <string.h>

#include "ozuk_ext_phy.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kOzukBitbangFlashTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kError = ZEL_DEBUG_FLASH;
constexpr u32 kRdaPolls = 1000000;
constexpr u64 kRdaWaitMs = 1000;
constexpr u32 kBusy = 0x80000000u;
constexpr u32 kAddressLimit = 0x1000000;
constexpr u32 kSubsector = 4096, kPage = 256;
constexpr u64 kWipLimitUs = 228000000ull, kWipIntervalUs = 18;
constexpr u8 kRead = 0x03, kWriteEnable = 0x06, kPageProgram = 0x02, kSubsectorErase = 0x20, kBulkErase = 0x60,
             kReadStatus = 0x05;

STATUS_CODE Invalid(const char *text = "ERROR: Invalid parameter\n")
{
    ZelMaskedDebugPrint(kError, "%s", text);
    return ZEL_INVALID_PARAMETER;
}

void Address(u8 *bytes, u32 address)
{
    bytes[0] = (u8)(address >> 16);
    bytes[1] = (u8)(address >> 8);
    bytes[2] = (u8)address;
}

STATUS_CODE Command(ADAPTER_HANDLE handle, const u8 *out, u32 out_count, u8 *in, u32 in_count, const char *name)
{
    const STATUS_CODE status = _ZelOzukBitBang(handle, out, out_count, in, in_count);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kError, "ERROR: Could not send command: %s\n", name);
    return status;
}

STATUS_CODE WriteLines(ADAPTER_HANDLE handle, u64 value)
{
    return _ZelOzukWriteBitBangRegister(handle, &value);
}

} // namespace

// At most a million reads a microsecond apart, and no longer than the second
// they take at the least (a slower clock between reads ends it earlier).
STATUS_CODE _ZelOzukPollRdaSemaphore(ADAPTER_HANDLE handle)
{
    const u64 start = ZelGetTimeStamp(), limit = ZelGetTimeStampsPerMillisecond() * kRdaWaitMs;
    for (u32 poll = 0; poll < kRdaPolls && ZelGetTimeStamp() - start < limit; poll++) {
        u32 control = 0;
        const STATUS_CODE status = ZelReadMacRegister32(handle, OZUK_RDA_CONTROL, &control);
        if (status != ZEL_SUCCESS)
            return status;
        if (!(control & kBusy))
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(1);
    }
    ZelMaskedDebugPrint(kError, "RDA is busy or stuck\n");
    return OZUK_TIMEOUT;
}

STATUS_CODE _ZelOzukAccessRda(ADAPTER_HANDLE handle, u64 *value, u8 write)
{
    if (!value)
        return Invalid();
    STATUS_CODE status = _ZelOzukPollRdaSemaphore(handle);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 setup[][2] = {{OZUK_RDA_SETUP0, OZUK_RDA_SETUP0_VALUE | (write ? OZUK_RDA_SETUP0_WRITE : 0)},
                            {OZUK_RDA_SETUP1, OZUK_RDA_SETUP1_VALUE},
                            {OZUK_RDA_SETUP2, OZUK_RDA_SETUP2_VALUE},
                            {OZUK_RDA_WRITE_LOW, (u32)*value},
                            {OZUK_RDA_WRITE_HIGH, (u32)(*value >> 32)}};
    for (u32 i = 0; i < (write ? 5u : 3u); i++) {
        if ((status = ZelWriteMacRegister32(handle, setup[i][0], setup[i][1])) != ZEL_SUCCESS)
            return status;
    }
    status = ZelWriteMacRegister32(handle, OZUK_RDA_CONTROL, write ? OZUK_RDA_REQUEST_WRITE : OZUK_RDA_REQUEST_READ);
    if (status == ZEL_SUCCESS)
        status = _ZelOzukPollRdaSemaphore(handle);
    u32 result = 0, error = 0;
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(handle, OZUK_RDA_STATUS, &result);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(handle, OZUK_RDA_ERROR, &error);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 code = (error >> 27) & 7;
    bool failed = false;
    if ((result & 0x80000000u) || code) {
        ZelMaskedDebugPrint(kError, "RDA access failed (error code: %d)\n", code);
        failed = true;
    }
    if (result & 0x40000000u) {
        ZelMaskedDebugPrint(kError, "RDA access failed. Bad length\n");
        failed = true;
    }
    if (failed)
        return OZUK_RDA_FAILED;
    if (!write) {
        u32 high = 0, low = 0;
        if ((status = ZelReadMacRegister32(handle, OZUK_RDA_READ_HIGH, &high)) != ZEL_SUCCESS ||
            (status = ZelReadMacRegister32(handle, OZUK_RDA_READ_LOW, &low)) != ZEL_SUCCESS)
            return status;
        *value = (u64)high << 32 | low;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadBitBangRegister(ADAPTER_HANDLE handle, u64 *value)
{
    return value ? _ZelOzukAccessRda(handle, value, 0) : Invalid();
}

STATUS_CODE _ZelOzukWriteBitBangRegister(ADAPTER_HANDLE handle, u64 *value)
{
    return value ? _ZelOzukAccessRda(handle, value, 1) : Invalid();
}

STATUS_CODE _ZelOzukShiftByte(ADAPTER_HANDLE handle, u8 *byte, u8 send)
{
    if (!byte)
        return Invalid();
    u8 received = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    for (int bit = 7; bit >= 0; bit--) {
        const bool data = send ? ((*byte >> bit) & 1) != 0 : true;
        const u64 low = OZUK_BB_ENABLE | (data ? OZUK_BB_DATA_OUT : 0);
        if ((status = WriteLines(handle, low)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kError, "ERROR while lowering the clock\n");
            break;
        }
        if ((status = WriteLines(handle, low | OZUK_BB_CLOCK)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kError, "ERROR while raising the clock\n");
            break;
        }
        u64 lines = 0;
        if ((status = _ZelOzukReadBitBangRegister(handle, &lines)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kError, "ERROR: Could not read SI IN\n");
            break;
        }
        if (lines & OZUK_BB_DATA_IN)
            received |= (u8)(1u << bit);
    }
    if (!send)
        *byte = received;
    return status;
}

STATUS_CODE _ZelOzukBitBang(ADAPTER_HANDLE handle, const u8 *out, u32 out_count, u8 *in, u32 in_count)
{
    if (!out || !out_count || (!in && in_count))
        return Invalid();
    WriteLines(handle, OZUK_BB_ENABLE);
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < out_count && status == ZEL_SUCCESS; i++) {
        u8 byte = out[i];
        if ((status = _ZelOzukShiftByte(handle, &byte, 1)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kError, "ERROR: Could not push a byte to the flash chip\n");
    }
    for (u32 i = 0; i < in_count && status == ZEL_SUCCESS; i++) {
        if ((status = _ZelOzukShiftByte(handle, &in[i], 0)) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kError, "ERROR: Could not fetch a byte from the flash chip\n");
    }
    WriteLines(handle, OZUK_BB_ENABLE | OZUK_BB_DESELECT);
    return status;
}

STATUS_CODE _ZelOzukBitBangSendCommandRead(ADAPTER_HANDLE handle, u32 address, u8 *buffer, u32 count)
{
    if (!buffer)
        return Invalid();
    u8 command[4] = {kRead};
    Address(command + 1, address);
    return Command(handle, command, 4, buffer, count, "Read");
}

STATUS_CODE _ZelOzukBitBangSendCommandWriteEnable(ADAPTER_HANDLE handle)
{
    const u8 command = kWriteEnable;
    return Command(handle, &command, 1, nullptr, 0, "Write Enable");
}

STATUS_CODE _ZelOzukBitBangSendCommandPageProgram(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count)
{
    // The command is the opcode, three address bytes and the data, in one block.
    if (!data || !count || count > 0xFFFFFFFFu - 4)
        return Invalid("ERROR: Invalid parameters\n");
    u8 *command = static_cast<u8 *>(ZelAllocateMemory(count + 4));
    if (!command) {
        ZelMaskedDebugPrint(kError, "ERROR: Memory allocation failed\n");
        ZelMaskedDebugPrint(kError, "ERROR: Could not send command: Page program\n");
        return OZUK_ALLOCATION_FAILED;
    }
    command[0] = kPageProgram;
    Address(command + 1, address);
    memcpy(command + 4, data, count);
    const STATUS_CODE status = Command(handle, command, count + 4, nullptr, 0, "Page program");
    ZelFreeMemory(command);
    return status;
}

STATUS_CODE _ZelOzukBitBangSendCommandSubsectorErase(ADAPTER_HANDLE handle, u32 address)
{
    u8 command[4] = {kSubsectorErase};
    Address(command + 1, address);
    return Command(handle, command, 4, nullptr, 0, "Subsector erase");
}

STATUS_CODE _ZelOzukBitBangSendCommandBulkErase(ADAPTER_HANDLE handle)
{
    const u8 command = kBulkErase;
    return Command(handle, &command, 1, nullptr, 0, "Bulk Erase");
}

STATUS_CODE _ZelOzukBitBangSendCommandReadStatusRegister(ADAPTER_HANDLE handle, u8 *status)
{
    if (!status)
        return Invalid();
    const u8 command = kReadStatus;
    return Command(handle, &command, 1, status, 1, "Status Register");
}

STATUS_CODE _ZelOzukBitBangWaitWriteInProgress(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashTrace, "Entering %s\n", __func__);
    for (u64 waited = 0;; waited += kWipIntervalUs) {
        u8 flash_status = 0;
        const STATUS_CODE status = _ZelOzukBitBangSendCommandReadStatusRegister(handle, &flash_status);
        if (status != ZEL_SUCCESS)
            return status;
        if (!(flash_status & 1))
            return ZEL_SUCCESS;
        if (waited >= kWipLimitUs)
            break;
        ZelDelayMicroseconds((u32)kWipIntervalUs);
    }
    ZelMaskedDebugPrint(kError, "ERROR: Timeout\n");
    return OZUK_TIMEOUT;
}

STATUS_CODE _ZelOzukBitBangErase(ADAPTER_HANDLE handle, u32 address, u32 count)
{
    ZelMaskedDebugPrint(kOzukBitbangFlashTrace, "Entering %s\n", __func__);
    if (address >= kAddressLimit)
        return Invalid("ERROR: Invalid parameter (24-bit address expected)\n");
    if (address % kSubsector)
        return Invalid("ERROR: Invalid parameter (address must be aligned to 4KB)\n");
    u32 flash_size = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kError, "ERROR: Failed to getting Flash Size\n");
        return status;
    }
    if (count > kSubsector && count != flash_size) {
        ZelMaskedDebugPrint(kError, "ERROR: Only size lesser than a page or equals to Flash size is supported\n");
        return OZUK_NOT_IN_CURRENT_MODE;
    }
    if ((status = _ZelOzukBitBangSendCommandWriteEnable(handle)) != ZEL_SUCCESS)
        return status;
    status = count > kSubsector ? _ZelOzukBitBangSendCommandBulkErase(handle)
                                : _ZelOzukBitBangSendCommandSubsectorErase(handle, address);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelOzukBitBangWaitWriteInProgress(handle);
}

STATUS_CODE _ZelOzukBitBangProgramBuffer(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count)
{
    if (!data)
        return Invalid();
    STATUS_CODE status = _ZelOzukBitBangSendCommandWriteEnable(handle);
    if (status == ZEL_SUCCESS)
        status = _ZelOzukBitBangSendCommandPageProgram(handle, address, data, count);
    if (status == ZEL_SUCCESS)
        status = _ZelOzukBitBangWaitWriteInProgress(handle);
    return status;
}

// Erased bytes (0xFF) need no programming: a byte that is not erased opens
// a run; an erased byte extends an open run that holds at most five bytes
// and closes one that holds six or more. Closed runs and the one open at the
// end are programmed, so a run carries up to five erased bytes at its end.
STATUS_CODE _ZelOzukBitBangProgramBlank(ADAPTER_HANDLE handle, u32 address, const u8 *data, u32 count)
{
    if (!data || count < 1 || count > kPage)
        return Invalid();
    if (address >= kAddressLimit)
        return Invalid("ERROR: Invalid parameter (24-bit address expected)\n");
    if (address / kPage != (address + count - 1) / kPage)
        return Invalid("ERROR: Invalid parameter (range crosses page bundaries)\n");
    constexpr u32 kLongestExtended = 5;
    bool open = false;
    u32 start = 0;
    for (u32 i = 0; i < count; i++) {
        if (data[i] != 0xFF) {
            if (!open) {
                open = true;
                start = i;
            }
            continue;
        }
        if (!open || i - start <= kLongestExtended)
            continue;
        const STATUS_CODE status = _ZelOzukBitBangProgramBuffer(handle, address + start, data + start, i - start);
        if (status != ZEL_SUCCESS)
            return status;
        open = false;
    }
    if (open)
        return _ZelOzukBitBangProgramBuffer(handle, address + start, data + start, count - start);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukBitBangRead(ADAPTER_HANDLE handle, u32 address, u8 *buffer, u32 count)
{
    if (!buffer)
        return Invalid();
    if (address >= kAddressLimit)
        return Invalid("ERROR: Invalid parameter (24-bit address expected)\n");
    return _ZelOzukBitBangSendCommandRead(handle, address, buffer, count);
}
