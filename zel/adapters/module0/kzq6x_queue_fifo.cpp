// The packet buffer (FIFO) and the descriptor caches of the gigabit module,
// dword by dword: the base family's direct window, the indirect access
// register of the ZV16, ZV20 and JQ40 families with their size registers, and
// the paged receive and transmit descriptor-cache windows.
#include "kzq6x_eeprom.h"
#include "kzq6x_queue.h"
#include "public_call.h"

using namespace zel::module0;

namespace {

constexpr u32 kAllocation = 0x1000;
constexpr u32 kRxSize = 0x2404;
constexpr u32 kTxSize = 0x3404;
constexpr u32 kThirdSize = 0x3004;
constexpr u32 kAccess = 0x3100;
constexpr u32 kData = 0x3110;
constexpr u32 kWindow = 0x10000;
constexpr u32 kKzq6xQueueFifoPage = 0x3400;
constexpr u32 kSelect = 0x40000000u;
constexpr u32 kStrobe = 0x80000000u;
constexpr u32 KiB = 1024;

ADAPTER_STRUCTURE *Kzq6xQueueFifoChecked(ADAPTER_HANDLE handle)
{
    return OpenAdapter(handle);
}

STATUS_CODE Range(u32 *start, u32 *end, u32 first_byte, u32 end_byte)
{
    if (!start || !end)
        return ZEL_INVALID_PARAMETER;
    *start = first_byte / 4;
    *end = end_byte / 4;
    return ZEL_SUCCESS;
}

// ZV20 size codes of the packet-buffer size registers, in KiB.
u32 Zv20Size(u32 value, bool receive)
{
    static const u32 kRx[] = {36, 72, 144, 1, 2, 4, 8, 16, 35, 70, 140};
    static const u32 kTx[] = {20, 40, 80, 1, 2, 4, 8, 16, 19, 38, 76};
    if (value > 10)
        return 0;
    return (receive ? kRx[value] : kTx[value]) * KiB;
}

// Base family.
u32 BaseRx(ADAPTER_STRUCTURE *adapter)
{
    return (ReadRegister(adapter, kAllocation) & 0x3FF) * KiB;
}
u32 BaseTx(ADAPTER_STRUCTURE *adapter)
{
    return ((ReadRegister(adapter, kAllocation) >> 16) & 0xFFFF) * KiB;
}

// Vortalm family.
u32 VortalmRx(ADAPTER_STRUCTURE *adapter)
{
    const u32 v = ReadRegister(adapter, kRxSize);
    return ((v & 0x7F) + ((v >> 16) & 0x7F)) * KiB;
}
u32 VortalmTx(ADAPTER_STRUCTURE *adapter)
{
    const u32 v = ReadRegister(adapter, kTxSize);
    return ((v & 0x3F) + ((v >> 16) & 0x3F)) * KiB;
}
u32 VortalmThird(ADAPTER_STRUCTURE *adapter)
{
    const u32 v = ReadRegister(adapter, kThirdSize);
    return ((v & 0x1F) + ((v >> 16) & 0x1F)) * KiB;
}

// Vortalm address of a dword: region bits and offset.
bool VortalmAddress(ADAPTER_STRUCTURE *adapter, u32 index, u32 *address)
{
    const u32 rx = VortalmRx(adapter), tx = VortalmTx(adapter);
    const u64 byte = 4ull * index;
    if (byte >= (u64)rx + tx + VortalmThird(adapter))
        return false;
    const u32 b = (u32)byte;
    if (b < rx)
        *address = b & ~0xFu;
    else if (b < rx + tx)
        *address = 0x80000u | ((b - rx) & ~0xFu);
    else
        *address = 0x100000u | (b - rx - tx);
    return true;
}

u32 LanPort(ADAPTER_HANDLE handle)
{
    return _ZelKzq6xGetLanPort(handle);
}

// JQ40 family: the four parts of the buffer, in bytes, from the size
// register each is read from.
u32 Jq40RxBytes(u32 v)
{
    return (v & 0x3F) * KiB;
}
u32 Jq40MngRxBytes(u32 v)
{
    return ((v >> 6) & 0x3F) * KiB;
}
u32 Jq40TxBytes(u32 v)
{
    return ((v & 0x3F) + ((v >> 6) & 0x3F) + ((v >> 12) & 0x3F) + ((v >> 18) & 0x3F)) * KiB;
}
u32 Jq40MngTxBytes(u32 v)
{
    return ((v >> 24) & 0x3F) * KiB;
}

// The whole JQ40 buffer, its parts read in order. A size register that
// could not be read leaves the buffer without a size and is the answer: a
// part taken as 0 would make a smaller buffer that the FIFO test passes over
// and the dword access bounds by.
STATUS_CODE Jq40Size(ADAPTER_HANDLE handle, u32 *bytes)
{
    struct Part {
        u32 offset;
        u32 (*bytes)(u32);
    };
    static const Part kParts[] = {
        {kRxSize, Jq40RxBytes}, {kRxSize, Jq40MngRxBytes}, {kTxSize, Jq40TxBytes}, {kTxSize, Jq40MngTxBytes}};
    *bytes = 0;
    u32 sum = 0;
    for (const Part &part : kParts) {
        u32 value = 0;
        const STATUS_CODE status = ZelReadMacRegister32(handle, part.offset, &value);
        if (status != ZEL_SUCCESS)
            return status;
        sum += part.bytes(value);
    }
    *bytes = sum;
    return ZEL_SUCCESS;
}

// The base buffer's size from its two shares of the allocation register, each
// read in turn. A share that could not be read leaves the buffer without a
// size and is the answer: taken as 0 it would make a smaller buffer that the
// FIFO test passes over and the dword access bounds by.
STATUS_CODE BaseSize(ADAPTER_STRUCTURE *adapter, u32 *bytes)
{
    *bytes = 0;
    u32 rx = 0, tx = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, kAllocation, &rx); read != ZEL_SUCCESS)
        return read;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, kAllocation, &tx); read != ZEL_SUCCESS)
        return read;
    u32 size = (rx & 0x3FF) * KiB + ((tx >> 16) & 0xFFFF) * KiB;
    if ((u32)HwOf(adapter)->mac.type == 20 && size > 23551)
        size = 0x5800;
    *bytes = size;
    return ZEL_SUCCESS;
}

} // namespace

// ---- Base family ----

u32 _ZelKzq6xGetFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    u32 size = 0;
    return adapter && BaseSize(adapter, &size) == ZEL_SUCCESS ? size : 0;
}

STATUS_CODE _ZelKzq6xGetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 rx = BaseRx(adapter), tx = BaseTx(adapter);
    return type == 0 ? Range(start, end, 0, rx) : Range(start, end, rx, rx + tx);
}

STATUS_CODE _ZelKzq6xReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    // A buffer whose size could not be read has no dword to reach.
    u32 size = 0;
    if (const STATUS_CODE read = BaseSize(adapter, &size); read != ZEL_SUCCESS)
        return read;
    if (index >= size / 4)
        return ZEL_INVALID_PARAMETER;
    if (CodeOf(adapter) == 61) {
        WriteRegister(adapter, kKzq6xQueueFifoPage, (index * 4) >> 12);
        index &= 0x3FF;
    }
    return ZelReadMacRegister32(handle, kWindow + 4 * index, value);
}

STATUS_CODE _ZelKzq6xWriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    if (const STATUS_CODE read = BaseSize(adapter, &size); read != ZEL_SUCCESS)
        return read;
    if (index >= size / 4)
        return ZEL_INVALID_PARAMETER;
    if (CodeOf(adapter) != 61)
        return ZelWriteMacRegister32(handle, kWindow + 4 * index, value);
    WriteRegister(adapter, kKzq6xQueueFifoPage, (index * 4) >> 12);
    const u32 in_page = index & 0x3FF;
    const u32 group = in_page & ~3u;
    // The group is written whole, so a neighbour that cannot be read would be
    // written back as 0: then nothing is written and the read's failure is
    // the answer.
    u32 dwords[4];
    for (u32 k = 0; k < 4; k++) {
        dwords[k] = value;
        if (group + k == in_page)
            continue;
        const STATUS_CODE read = ZelReadMacRegister32(handle, kWindow + 4 * (group + k), &dwords[k]);
        if (read != ZEL_SUCCESS)
            return read;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 k = 0; k < 4; k++)
        status = ZelWriteMacRegister32(handle, kWindow + 4 * (group + k), dwords[k]);
    return status;
}

// ---- Vortalm family (code 62) ----

u32 _ZelVortalmGetFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    return adapter ? VortalmRx(adapter) + VortalmTx(adapter) + VortalmThird(adapter) : 0;
}

STATUS_CODE _ZelVortalmGetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 rx = VortalmRx(adapter), tx = VortalmTx(adapter), third = VortalmThird(adapter);
    if (type == 0)
        return Range(start, end, 0, rx);
    if (type == 2)
        return Range(start, end, rx + tx, rx + tx + third);
    return Range(start, end, rx, rx + tx);
}

STATUS_CODE _ZelVortalmReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    u32 address = 0;
    if (!adapter || !value || !VortalmAddress(adapter, index, &address))
        return ZEL_INVALID_PARAMETER;
    WriteRegister(adapter, kAccess, address | kSelect);
    return ZelReadMacRegister32(handle, kData + 4 * (index & 3), value);
}

STATUS_CODE _ZelVortalmWriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    u32 address = 0;
    if (!adapter || !VortalmAddress(adapter, index, &address))
        return ZEL_INVALID_PARAMETER;
    WriteRegister(adapter, kAccess, address | kSelect);
    WriteRegister(adapter, kData + 4 * (index & 3), value);
    return ZelWriteMacRegister32(handle, kAccess, address | kStrobe);
}

// ---- ZV20 family (codes 64-67) ----

namespace {

// A size register that cannot be read gives no buffer (0), not the size its
// code 0 stands for.
u32 Zv20SizeOf(ADAPTER_HANDLE handle, u32 offset, bool receive)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    u32 value = 0;
    if (!adapter || ZelReadMacRegister32(adapter, offset, &value) != ZEL_SUCCESS)
        return 0;
    return Zv20Size(value, receive);
}

} // namespace

u32 _ZelZV20GetRxFifoSize(ADAPTER_HANDLE handle)
{
    return Zv20SizeOf(handle, kRxSize, true);
}

u32 _ZelZV20GetTxFifoSize(ADAPTER_HANDLE handle)
{
    return Zv20SizeOf(handle, kTxSize, false);
}

u32 _ZelZV20DecodeRxFifoSizeFromEeprom(u32 code)
{
    return Zv20Size(code, true);
}

u32 _ZelZV20GetCombinedRxFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return 0;
    static const u32 kEnable[4] = {1u << 2, 1u << 8, 1u << 12, 1u << 16};
    static const u32 kWord[4] = {19, 147, 211, 275};
    const u32 enabled = ReadRegister(adapter, 0x5B30);
    u32 sum = 0;
    for (u32 port = 0; port < 4; port++) {
        if (!(enabled & kEnable[port]))
            continue;
        u16 word = 0;
        if (ZelReadEeprom16(handle, kWord[port], &word) == ZEL_SUCCESS)
            sum += _ZelZV20DecodeRxFifoSizeFromEeprom((word >> 8) & 0xF);
    }
    return sum;
}

u32 _ZelZV20GetFifoSize(ADAPTER_HANDLE handle)
{
    return _ZelZV20GetRxFifoSize(handle) + _ZelZV20GetTxFifoSize(handle);
}

STATUS_CODE _ZelZV20GetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end)
{
    if (!Kzq6xQueueFifoChecked(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 rx = _ZelZV20GetRxFifoSize(handle), tx = _ZelZV20GetTxFifoSize(handle);
    if (type == 0)
        return Range(start, end, 0, rx);
    if (type == 4) {
        if (!start || !end)
            return ZEL_INVALID_PARAMETER;
        *start = _ZelZV20GetCombinedRxFifoSize(handle) / 4;
        *end = 0x9200; // already in dwords
        return ZEL_SUCCESS;
    }
    return Range(start, end, rx, rx + tx);
}

STATUS_CODE _ZelZV20ReadSelectedFifo32(ADAPTER_HANDLE handle, u32 index, u32 region, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    const u32 rx = _ZelZV20GetRxFifoSize(handle), tx = _ZelZV20GetTxFifoSize(handle);
    const u64 byte = 4ull * index;
    if (byte >= (u64)rx + tx)
        return ZEL_INVALID_PARAMETER;
    const u32 b = (u32)byte;
    const u32 port = LanPort(handle);
    u32 offset = 0, bits = 0;
    if (region == 0) {
        offset = rx * port + (b & ~0xFu);
    } else if (region == 4) {
        offset = b & ~0xFu;
    } else {
        offset = tx * port + ((b - rx) & ~0xFu);
        bits = region << 19;
    }
    WriteRegister(adapter, kAccess, bits | kSelect | (offset & 0x3FFFF));
    return ZelReadMacRegister32(handle, kData + 4 * (index & 3), value);
}

STATUS_CODE _ZelZV20ReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    const u32 rx = _ZelZV20GetRxFifoSize(handle);
    return _ZelZV20ReadSelectedFifo32(handle, index, 4ull * index >= rx ? 1 : 0, value);
}

STATUS_CODE _ZelZV20WriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    const u32 rx = _ZelZV20GetRxFifoSize(handle), tx = _ZelZV20GetTxFifoSize(handle);
    const u64 byte = 4ull * index;
    if (byte >= (u64)rx + tx)
        return ZEL_INVALID_PARAMETER;
    const u32 b = (u32)byte;
    const u32 port = HwOf(adapter)->bus.func;
    u32 address = 0;
    if (b < rx)
        address = rx * port + (b & ~0xFu);
    else
        address = 0x80000u | (((b - rx) & ~0xFu) + tx * port);
    WriteRegister(adapter, kAccess, address | kSelect);
    WriteRegister(adapter, kData + 4 * (index & 3), value);
    return ZelWriteMacRegister32(handle, kAccess, address | kStrobe);
}

// ---- JQ40 family (codes 68-70) ----

u32 _ZelJQ40GetRxFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    return adapter ? Jq40RxBytes(ReadRegister(adapter, kRxSize)) : 0;
}
u32 _ZelJQ40GetMngRxFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    return adapter ? Jq40MngRxBytes(ReadRegister(adapter, kRxSize)) : 0;
}
u32 _ZelJQ40GetTxFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    return adapter ? Jq40TxBytes(ReadRegister(adapter, kTxSize)) : 0;
}
u32 _ZelJQ40GetMngTxFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    return adapter ? Jq40MngTxBytes(ReadRegister(adapter, kTxSize)) : 0;
}

// 0, no buffer, when a size register could not be read.
u32 _ZelJQ40GetFifoSize(ADAPTER_HANDLE handle)
{
    u32 bytes = 0;
    return Kzq6xQueueFifoChecked(handle) && Jq40Size(handle, &bytes) == ZEL_SUCCESS ? bytes : 0;
}

STATUS_CODE _ZelJQ40GetFifoRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end)
{
    if (!Kzq6xQueueFifoChecked(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 r = _ZelJQ40GetRxFifoSize(handle), mr = _ZelJQ40GetMngRxFifoSize(handle);
    const u32 t = _ZelJQ40GetTxFifoSize(handle), size = _ZelJQ40GetFifoSize(handle);
    switch (type) {
    case 0: return Range(start, end, 0, r);
    case 4: return Range(start, end, r, r + mr);
    case 1: return Range(start, end, r + mr, r + mr + t);
    case 3: return Range(start, end, r + mr + t, size);
    default: return Range(start, end, size, size);
    }
}

STATUS_CODE _ZelJQ40FifoAccess32(ADAPTER_HANDLE handle, u32 index, u32 *value, u8 write)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    // An index past the buffer is refused as the other families refuse it;
    // a buffer whose size could not be read has no dword to reach.
    u32 size = 0;
    if (const STATUS_CODE read = Jq40Size(handle, &size); read != ZEL_SUCCESS)
        return read;
    if (4ull * index >= size)
        return ZEL_INVALID_PARAMETER;
    const u32 b = 4 * index;
    WriteRegister(adapter, kAccess, (b & 0x3FFF0u) | kSelect);
    if (write) {
        WriteRegister(adapter, kData + (b & 0xC), *value);
        WriteRegister(adapter, kAccess, (b & 0x3FFF0u) | kStrobe);
    } else {
        *value = ReadRegister(adapter, kData + (b & 0xC));
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40ReadFifo32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    return _ZelJQ40FifoAccess32(handle, index, value, 0);
}

STATUS_CODE _ZelJQ40WriteFifo32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    return _ZelJQ40FifoAccess32(handle, index, &value, 1);
}

STATUS_CODE _ZelJQ40ReadSelectedFifo32(ADAPTER_HANDLE handle, u32 index, u32, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    WriteRegister(adapter, kAccess, (((index & 0xFFFF) / 4) * 16) | kSelect);
    return ZelReadMacRegister32(handle, kData + 4 * (index & 3), value);
}

// ---- Descriptor caches (codes above 60) ----

namespace {

// Bytes of receive descriptor cache per receive queue, 0 below code 61.
u32 RxCachePerQueue(u32 code)
{
    return code == 61 ? 1024 : code == 62 ? 512 : code >= 64 ? 256 : 0;
}

} // namespace

u32 _ZelKzq6xGetDescriptorCacheSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return 0;
    const u32 code = CodeOf(adapter);
    const u32 rx = ZelGetRxQueueCount(handle), tx = ZelGetTxQueueCount(handle);
    if (code == 61)
        return (rx + tx) * 1024;
    if (code == 62)
        return (rx + tx) * 512;
    if (code >= 64)
        return tx * 384 + rx * 256;
    return 0;
}

STATUS_CODE _ZelKzq6xGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 type, u32 *start, u32 *end)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!start || !end)
        return ZEL_INVALID_PARAMETER;
    const u32 per_queue = RxCachePerQueue(CodeOf(adapter));
    if (per_queue == 0)
        return ZEL_NOT_IMPLEMENTED;
    const u32 rx_end = ZelGetRxQueueCount(handle) * per_queue;
    return type == 0 ? Range(start, end, 0, rx_end) : Range(start, end, rx_end, _ZelKzq6xGetDescriptorCacheSize(handle));
}

STATUS_CODE _ZelKzq6xReadDescriptorCache32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = Kzq6xQueueFifoChecked(handle);
    if (!adapter || !value || index >= _ZelKzq6xGetDescriptorCacheSize(handle) / 4)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    const u32 rx_end = ZelGetRxQueueCount(handle) * RxCachePerQueue(code) / 4;
    u32 page = 0x25FC, window = 0x6000;
    if (index >= rx_end) {
        index -= rx_end;
        page = 0x35FC;
        window = 0x7000;
    }
    if (code >= 64)
        index += LanPort(handle) * 768;
    // A page select that cannot be read is not written over 0; the read's
    // failure is answered.
    u32 select = 0;
    if (const STATUS_CODE read = ZelReadMacRegister32(adapter, page, &select); read != ZEL_SUCCESS)
        return read;
    select &= ~3u;
    if (index >= 1024) {
        select |= (index >> 10) & 0xFF;
        index &= 0x3FF;
    }
    WriteRegister(adapter, page, select);
    *value = ReadRegister(adapter, window + 4 * index);
    return ZEL_SUCCESS;
}
