// Flash reached through a software-sequenced flash engine: a control register
// taking a 24-bit address and an opcode (read, write, erase a 4 KB sector), a
// burst-count register and a data register that moves 32-bit words. Small
// reads and writes of 1 to 4 bytes, bulk reads in bursts of 1023 words, bulk
// writes in bursts of 64 words, region erase in groups of four sectors under
// write ownership, and the region write that erases first. Every operation
// first waits until the engine is done with the previous one.
#include <string.h>

#include "flash_serial_internal.h"
#include "zel_flash_calls.h"

using zel::flash::Report;

namespace {

constexpr u32 kTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kFlash = ZEL_DEBUG_FLASH;
constexpr u32 kFailures = ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES;

constexpr u32 kOpcodeRead = 0x00000000u;
constexpr u32 kOpcodeWrite = 0x01000000u;
constexpr u32 kOpcodeErase = 0x02000000u;
constexpr u32 kOpcodeMask = 0x0F000000u;
constexpr u32 kAddressMask = 0x00FFFFFFu;
constexpr u32 kAccepted = 0x10000000u;
constexpr u32 kCycleBit = 0x20000000u;
constexpr u32 kDoneBit = 0x40000000u;
constexpr u32 kOverallBit = 0x80000000u;
constexpr u32 kMaxBurstBytes = 4095;
constexpr u32 kReadBurstWords = 1023;
constexpr u32 kWriteBurstWords = 64;
constexpr u32 kSector = 4096;
constexpr u32 kSectorsPerGroup = 4;
constexpr u32 kGroupPauseMs = 10;
constexpr u32 kDonePolls = 10000000; // 1 us apart: at least 10 s
u32 g_done_polls = kDonePolls;

const ZEL_FLASH_INFORMATION &Engine(ADAPTER_HANDLE adapter)
{
    return zel::flash::FlashBlock(adapter);
}

u32 Percent(u64 done, u64 total)
{
    return total ? (u32)(done * 100 / total) : 100;
}

// The window the engine reaches; false with the status when it cannot be told.
bool Window(ADAPTER_HANDLE adapter, u32 *window, STATUS_CODE *status)
{
    *status = ZelGetFlashSize(adapter, window);
    return *status == ZEL_SUCCESS;
}

// Ownership for writing taken for one stretch; its failure is the caller's
// answer, and what was taken is given back.
class WriteOwnership {
public:
    explicit WriteOwnership(ADAPTER_HANDLE adapter) : adapter_(adapter)
    {
        status_ = ZelAcquireFlashOwnership(adapter, 1);
        if (status_ != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kFailures, "Cannot take flash ownership for writing\n");
    }
    ~WriteOwnership()
    {
        if (status_ == ZEL_SUCCESS)
            ZelReleaseFlashOwnership(adapter_);
    }
    WriteOwnership(const WriteOwnership &) = delete;
    WriteOwnership &operator=(const WriteOwnership &) = delete;
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE adapter_;
    STATUS_CODE status_;
};

STATUS_CODE WaitForDone(ADAPTER_HANDLE adapter)
{
    return _ZelGetFlswFlashOperationDone(adapter, nullptr);
}

// The engine idle before an operation starts.
STATUS_CODE WaitForReady(ADAPTER_HANDLE adapter)
{
    const STATUS_CODE status = WaitForDone(adapter);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlash, "Flash not ready!\n");
    return status;
}

// A read or write of 1 to 4 bytes; the range is checked against the window.
STATUS_CODE CheckSmallAccess(ADAPTER_HANDLE adapter, u32 offset, u32 count)
{
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status))
        return status;
    if ((u64)offset + count > window) {
        ZelMaskedDebugPrint(kFlash, "Error: Trying to write beyond Flash Size");
        return ZEL_INVALID_PARAMETER;
    }
    if (count == 0 || count > 4)
        return ZEL_INVALID_PARAMETER;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFlswReadData(ADAPTER_HANDLE adapter, u32 offset, u32 count, u32 *value)
{
    STATUS_CODE status = CheckSmallAccess(adapter, offset, count);
    if (status != ZEL_SUCCESS)
        return status;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if ((status = WaitForDone(adapter)) != ZEL_SUCCESS ||
        (status = _ZelSetFlswFlashBurstCounter(adapter, count)) != ZEL_SUCCESS ||
        (status = _ZelWriteFlswFlashCommand(adapter, kOpcodeRead, offset)) != ZEL_SUCCESS ||
        (status = WaitForDone(adapter)) != ZEL_SUCCESS)
        return status;
    return ZelReadMacRegister32(adapter, Engine(adapter).FlswDataRegister, value);
}

STATUS_CODE _ZelFlswWriteData(ADAPTER_HANDLE adapter, u32 offset, u32 count, u32 value)
{
    STATUS_CODE status = CheckSmallAccess(adapter, offset, count);
    if (status != ZEL_SUCCESS)
        return status;
    if ((status = WaitForDone(adapter)) != ZEL_SUCCESS)
        return status;
    WriteOwnership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return ownership.status();
    if ((status = _ZelSetFlswFlashBurstCounter(adapter, count)) != ZEL_SUCCESS ||
        (status = _ZelWriteFlswFlashCommand(adapter, kOpcodeWrite, offset)) != ZEL_SUCCESS ||
        (status = WaitForDone(adapter)) != ZEL_SUCCESS ||
        (status = ZelWriteMacRegister32(adapter, Engine(adapter).FlswDataRegister, value)) != ZEL_SUCCESS)
        return status;
    return WaitForDone(adapter);
}

// A read of 1 or 2 bytes: the low byte or half of the data word.
template <typename T> STATUS_CODE ReadNarrow(ADAPTER_HANDLE adapter, u32 offset, T *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 word = 0;
    const STATUS_CODE status = _ZelFlswReadData(adapter, offset, sizeof(T), &word);
    if (status == ZEL_SUCCESS)
        *value = (T)word;
    return status;
}

// The little-endian word at a byte position of the caller's data, which need
// not be aligned.
u32 WordAt(const u8 *bytes, u32 index)
{
    u32 word = 0;
    memcpy(&word, bytes + (u64)index * 4, 4);
    return word;
}

// Callers hand byte buffers of any alignment; words go in as bytes.
void PutWordAt(u8 *bytes, u32 index, u32 word)
{
    memcpy(bytes + (u64)index * 4, &word, 4);
}

} // namespace

namespace zel::flash {

void SetFlswDonePolls(u32 polls)
{
    g_done_polls = polls ? polls : kDonePolls;
}

} // namespace zel::flash

STATUS_CODE _ZelSetFlswFlashBurstCounter(ADAPTER_HANDLE adapter, u32 bytes)
{
    if (bytes > kMaxBurstBytes)
        return ZEL_INVALID_PARAMETER;
    return ZelWriteMacRegister32(adapter, Engine(adapter).FlswCountRegister, bytes);
}

STATUS_CODE _ZelWriteFlswFlashCommand(ADAPTER_HANDLE adapter, u32 opcode, u32 address)
{
    if ((address & ~kAddressMask) != 0 || (opcode & ~kOpcodeMask) != 0)
        return ZEL_INVALID_PARAMETER;
    const u32 control = Engine(adapter).FlswControlRegister;
    STATUS_CODE status = ZelWriteMacRegister32(adapter, control, address | opcode);
    if (status != ZEL_SUCCESS)
        return status;
    u32 readback = 0;
    status = ZelReadMacRegister32(adapter, control, &readback);
    if (status != ZEL_SUCCESS)
        return status;
    if (readback & kAccepted)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kFlash, "Hardware rejected opcode=%x, addr=%x\n", opcode, address);
    return ZEL_INVALID_PARAMETER;
}

STATUS_CODE _ZelGetFlswFlashOperationDone(ADAPTER_HANDLE adapter, bool *overallDone)
{
    const u32 control = Engine(adapter).FlswControlRegister;
    for (u32 poll = 0; poll < g_done_polls; poll++) {
        if (poll > 0)
            ZelDelayMicroseconds(1);
        u32 value = 0;
        const STATUS_CODE status = ZelReadMacRegister32(adapter, control, &value);
        if (status != ZEL_SUCCESS)
            return status;
        if (overallDone)
            *overallDone = (value & kOverallBit) && !(value & kCycleBit);
        if ((value & (kDoneBit | kCycleBit)) == kDoneBit)
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kFailures, "%s\n", ZelGetStatusCodeDescription(ZEL_TIMEOUT_ERROR));
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE ZelFlswReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value)
{
    return _ZelFlswReadData(adapter, offset, 4, value);
}

STATUS_CODE ZelFlswReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value)
{
    return ReadNarrow(adapter, offset, value);
}

STATUS_CODE ZelFlswReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value)
{
    return ReadNarrow(adapter, offset, value);
}

STATUS_CODE ZelFlswWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value)
{
    return _ZelFlswWriteData(adapter, offset, 4, value);
}

STATUS_CODE ZelFlswWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value)
{
    return _ZelFlswWriteData(adapter, offset, 2, value);
}

STATUS_CODE ZelFlswWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value)
{
    return _ZelFlswWriteData(adapter, offset, 1, value);
}

STATUS_CODE _ZelFlswFlashWriteEnable(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelFlswFlashWriteDisable(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

// Bursts of 1023 words. A word that cannot be read ends the whole read with
// its status: the buffer would otherwise hold a hole reported as read.
STATUS_CODE _ZelFlswReadFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, u32 *buffer,
                                  ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelFlswReadFlashData\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status))
        return status;
    if (!buffer || length % 4 != 0 || (u64)offset + length > window)
        return ZEL_INVALID_PARAMETER;
    if (length == 0)
        return ZEL_SUCCESS;
    if ((status = WaitForReady(adapter)) != ZEL_SUCCESS)
        return status;
    u8 *bytes = reinterpret_cast<u8 *>(buffer);
    const u32 data = Engine(adapter).FlswDataRegister;
    const u32 words = length / 4;
    for (u32 word = 0; word < words;) {
        const u32 burst = words - word < kReadBurstWords ? words - word : kReadBurstWords;
        if ((status = _ZelSetFlswFlashBurstCounter(adapter, burst * 4)) != ZEL_SUCCESS ||
            (status = _ZelWriteFlswFlashCommand(adapter, kOpcodeRead, offset)) != ZEL_SUCCESS)
            return status;
        for (u32 i = 0; i < burst; i++, word++, offset += 4) {
            u32 value = 0;
            if ((status = WaitForDone(adapter)) != ZEL_SUCCESS ||
                (status = ZelReadMacRegister32(adapter, data, &value)) != ZEL_SUCCESS)
                return status;
            PutWordAt(bytes, word, value);
            Report(progress, Percent(word + 1, words));
        }
    }
    return ZEL_SUCCESS;
}

// The window's whole content; a buffer larger than the window gets the
// window and learns its size.
STATUS_CODE _ZelFlswReadFlashImage(ADAPTER_HANDLE adapter, u32 *buffer, u32 *length, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kFlash, "Entering _ZelFlswReadFlashImage\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!length)
        return ZEL_INVALID_PARAMETER;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status))
        return status;
    if (!buffer || *length < window) {
        *length = window;
        return ZEL_NOT_ENOUGH_SPACE;
    }
    *length = window;
    return _ZelFlswReadFlashData(adapter, 0, window, buffer, progress);
}

// Whole words in bursts of 64 under write ownership, then the last 1 to 3
// bytes one by one through the byte write of the adapter's table. A failure
// of a word or of the ownership ends the write with its status.
STATUS_CODE _ZelFlswWriteFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, const u32 *data,
                                   ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelFlswWriteFlashData\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status))
        return status;
    if (!data || (u64)offset + length > window)
        return ZEL_INVALID_PARAMETER;
    if (length == 0)
        return ZEL_SUCCESS;
    if ((status = WaitForReady(adapter)) != ZEL_SUCCESS)
        return status;
    const u8 *bytes = reinterpret_cast<const u8 *>(data);
    const u32 register_data = Engine(adapter).FlswDataRegister;
    const u32 words = length / 4;
    for (u32 word = 0; word < words;) {
        const u32 burst = words - word < kWriteBurstWords ? words - word : kWriteBurstWords;
        if ((status = _ZelSetFlswFlashBurstCounter(adapter, burst * 4)) != ZEL_SUCCESS ||
            (status = _ZelWriteFlswFlashCommand(adapter, kOpcodeWrite, offset + word * 4)) != ZEL_SUCCESS ||
            (status = WaitForDone(adapter)) != ZEL_SUCCESS)
            return status;
        WriteOwnership ownership(adapter);
        if (ownership.status() != ZEL_SUCCESS)
            return ownership.status();
        for (u32 i = 0; i < burst; i++, word++) {
            if ((status = ZelWriteMacRegister32(adapter, register_data, WordAt(bytes, word))) != ZEL_SUCCESS ||
                (status = WaitForDone(adapter)) != ZEL_SUCCESS)
                return status;
        }
        Report(progress, Percent(word, words));
    }
    if (length % 4 == 0)
        return ZEL_SUCCESS;
    for (u32 at = words * 4; at < length; at++) {
        status = ZelWriteFlash8(adapter, offset + at, bytes[at]);
        if (status != ZEL_SUCCESS)
            break;
    }
    Report(progress, 100);
    return status;
}

STATUS_CODE _ZelFlswWriteFlashRegion(ADAPTER_HANDLE adapter, u8 *data, u32 length, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kTrace, "Entering _ZelFlswWriteFlashRegion\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status)) {
        ZelMaskedDebugPrint(kFailures, "Flash size cannot be defined\n");
        return status;
    }
    if (!data || length == 0 || (u64)offset + length > window) {
        ZelMaskedDebugPrint(kFailures, "Flash image doesn't fit flash device\n");
        return ZEL_FLASH_IMAGE_BAD;
    }
    status = ZelEraseFlashRegion(adapter, offset, length);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailures, "Flash region cannot be erased\n");
        return status;
    }
    status = _ZelFlswWriteFlashData(adapter, offset, length, reinterpret_cast<const u32 *>(data), progress);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFailures, "Flash region cannot be written\n");
    return status;
}

// Every 4 KB sector the region touches, from the sector holding its first
// byte to the one holding its last, in groups of four under write ownership
// with 10 ms between groups.
STATUS_CODE ZelFlswEraseFlashRegion(ADAPTER_HANDLE adapter, u32 offset, u32 size)
{
    ZelMaskedDebugPrint(kTrace, "Entering ZelFlswEraseFlashRegion\n");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 window = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Window(adapter, &window, &status))
        return status;
    const u64 start = offset & ~(u64)(kSector - 1);
    const u64 end = size == 0 ? start : ((u64)offset + size + kSector - 1) & ~(u64)(kSector - 1);
    if (end > window) {
        ZelMaskedDebugPrint(kFlash, "Region offset: %08x + Region Size: %08x exceeded FlashSize: %08x\n", offset, size,
                            window);
        return ZEL_INVALID_PARAMETER;
    }
    if (start == end)
        return ZEL_SUCCESS;
    if ((status = WaitForReady(adapter)) != ZEL_SUCCESS)
        return status;
    for (u64 group = start; group < end; group += (u64)kSector * kSectorsPerGroup) {
        if (group > start)
            ZelDelayMilliseconds(kGroupPauseMs);
        WriteOwnership ownership(adapter);
        if (ownership.status() != ZEL_SUCCESS)
            return ownership.status();
        for (u64 sector = group; sector < end && sector < group + (u64)kSector * kSectorsPerGroup;
             sector += kSector) {
            status = _ZelWriteFlswFlashCommand(adapter, kOpcodeErase, (u32)sector);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFlash, "Cannot erase sector %08x\n", (u32)sector);
                return status;
            }
            status = WaitForDone(adapter);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kFlash, "Sector erase timed out for sector %08x\n", (u32)sector);
                return status;
            }
        }
    }
    return ZEL_SUCCESS;
}
