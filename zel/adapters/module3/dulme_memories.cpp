// The 10-gigabit controller's internal memories as the memory tests see
// them: the receive and transmit packet FIFOs through their row windows, the
// descriptor caches of the ZV58 and of the later MACs, the receive DMA
// memories of the ZV59, and the factory (ULT) identification data with its
// bit-reversed fields.
#include <string.h>

#include "dulme_queue.h"
#include "public_call.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

constexpr u32 kRxFifoControl = 0x3600, kRxFifoData = 0x3610, kTxFifoControl = 0xC600, kTxFifoData = 0xC610;
constexpr u32 kReadCommand = 1u << 30, kWriteCommand = 1u << 31;

// The FIFO window of a word: its control and data registers and control value.
struct FifoPlace {
    u32 control, data, value;
};

bool Place(ADAPTER_STRUCTURE *adapter, u32 word, bool zv59, FifoPlace *place)
{
    const DULME_PRIVATE *block = PrivateOf(adapter);
    u64 offset = (u64)word * 4;
    if (offset >= (u64)block->RxFifoSize + block->TxFifoSize)
        return false;
    const bool receive = offset < block->RxFifoSize;
    if (!receive)
        offset -= block->RxFifoSize;
    const u32 row = receive && zv59 ? 32 : 16;
    u32 value = (u32)offset & 0x7FFF0u;
    if (!receive && zv59)
        value <<= 1;
    *place = FifoPlace{receive ? kRxFifoControl : kTxFifoControl,
                       (receive ? kRxFifoData : kTxFifoData) + (u32)(offset % row), value};
    return true;
}

STATUS_CODE ReadFifo(ADAPTER_HANDLE handle, u32 word, u32 *value, bool zv59)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    FifoPlace place;
    if (!adapter || !value || !Place(adapter, word, zv59, &place))
        return ZEL_INVALID_PARAMETER;
    // Without its read command the data register still holds the row of the
    // last command (the word just written, as a test writes then reads):
    // no word was read, and the command's failure says so.
    const STATUS_CODE command = ZelWriteMacRegister32(adapter, place.control, place.value | kReadCommand);
    if (command != ZEL_SUCCESS)
        return command;
    return ZelReadMacRegister32(adapter, place.data, value); // a failed read is no FIFO word
}

STATUS_CODE WriteFifo(ADAPTER_HANDLE handle, u32 word, u32 value, bool zv59)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    FifoPlace place;
    if (!adapter || !Place(adapter, word, zv59, &place))
        return ZEL_INVALID_PARAMETER;
    // The row is selected, its word staged, then the row written; a step
    // that did not reach the controller ends the write with its failure
    // before a row is written with what the data register held before.
    const u32 steps[][2] = {
        {place.control, place.value}, {place.data, value}, {place.control, place.value | kWriteCommand}};
    for (const auto &step : steps) {
        const STATUS_CODE status = ZelWriteMacRegister32(adapter, step[0], step[1]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE Range(u32 kind, u32 first_words, u32 all_words, u32 *first, u32 *end)
{
    if (!first || !end)
        return ZEL_INVALID_PARAMETER;
    if (kind == 0) {
        *first = 0;
        *end = first_words;
    } else {
        *first = first_words;
        *end = all_words;
    }
    return ZEL_SUCCESS;
}

// The receive DMA memories of the ZV59: (size in words, words per row) by kind.
struct DmaMemory {
    u32 size, row;
};
constexpr DmaMemory kDmaMemories[] = {{0, 1},   {540, 4}, {336, 7}, {128, 4},  {2304, 9}, {32, 4},
                                      {256, 4}, {2560, 5}, {128, 4}, {0, 1},   {1024, 8}, {256, 8}};

DmaMemory MemoryOf(u32 kind)
{
    return kind < sizeof(kDmaMemories) / sizeof(kDmaMemories[0]) ? kDmaMemories[kind] : DmaMemory{0, 1};
}

} // namespace

u32 _ZelDulmeGetFifoSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->RxFifoSize + PrivateOf(adapter)->TxFifoSize : 0;
}

STATUS_CODE _ZelDulmeGetFifoRange(ADAPTER_HANDLE handle, u32 kind, u32 *first, u32 *end)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (kind == 3 || kind == 4)
        return ZEL_NOT_IMPLEMENTED;
    const DULME_PRIVATE *block = PrivateOf(adapter);
    return Range(kind, block->RxFifoSize / 4, (block->RxFifoSize + block->TxFifoSize) / 4, first, end);
}

STATUS_CODE _ZelDulmeZV58ReadFifo32(ADAPTER_HANDLE handle, u32 word, u32 *value)
{
    return ReadFifo(handle, word, value, false);
}

STATUS_CODE _ZelDulmeZV59ReadFifo32(ADAPTER_HANDLE handle, u32 word, u32 *value)
{
    return ReadFifo(handle, word, value, true);
}

STATUS_CODE _ZelDulmeZV58WriteFifo32(ADAPTER_HANDLE handle, u32 word, u32 value)
{
    return WriteFifo(handle, word, value, false);
}

STATUS_CODE _ZelDulmeZV59WriteFifo32(ADAPTER_HANDLE handle, u32 word, u32 value)
{
    return WriteFifo(handle, word, value, true);
}

// ---- Descriptor caches ----

u32 _ZelDulmeGetDescriptorCacheSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? PrivateOf(adapter)->RxDescriptorCacheSize + PrivateOf(adapter)->TxDescriptorCacheSize : 0;
}

STATUS_CODE _ZelDulmeGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 kind, u32 *first, u32 *end)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const DULME_PRIVATE *block = PrivateOf(adapter);
    return Range(kind, block->RxDescriptorCacheSize / 4,
                 (block->RxDescriptorCacheSize + block->TxDescriptorCacheSize) / 4, first, end);
}

STATUS_CODE _ZelZV58ReadDescriptorCache32(ADAPTER_HANDLE handle, u32 word, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    const DULME_PRIVATE *block = PrivateOf(adapter);
    const u32 rx_words = block->RxDescriptorCacheSize / 4;
    if (word >= rx_words + block->TxDescriptorCacheSize / 4)
        return ZEL_INVALID_PARAMETER;
    const bool receive = word < rx_words;
    const u32 w = receive ? word : word - rx_words;
    const u32 control = receive ? 0x2F08 : 0x7F08, data = receive ? 0x2F10 : 0x7F10;
    const u32 field = receive ? 0x7FF800u : 0x3FF800u;
    const u32 start = 1u << 23;
    // A control register that cannot be read selects no row: the data
    // register would still hold the last row's words.
    const STATUS_CODE selected = ModifyRegChecked(adapter, control, field | start, (((w / 4) << 11) & field) | start);
    if (selected != ZEL_SUCCESS)
        return selected;
    for (u32 i = 0; i < 10 && (Reg(adapter, control) & start); i++)
        ZelDelayMicroseconds(10);
    return ZelReadMacRegister32(adapter, data + 4 * (w & 3), value);
}

namespace zel::dulme {

// The read command of a receive DMA memory word: the row in bits 0-8, the
// word within the row in bits 9-12 and the memory kind in bits 13-16 (the
// simulated port decodes the same layout).
u32 RxDmaMemoryCommand(u32 word, u32 kind)
{
    const DmaMemory memory = MemoryOf(kind);
    return (word / memory.row & 0x1FFu) | (word % memory.row & 0xFu) << 9 | (kind & 0xFu) << 13;
}

} // namespace zel::dulme

u32 _ZelDulmeGetRxDmaMemorySize(ADAPTER_HANDLE, u32 kind)
{
    return MemoryOf(kind).size;
}

namespace {

STATUS_CODE ReadRxDmaWord(ADAPTER_STRUCTURE *adapter, u32 word, u32 kind, u32 *value)
{
    SetReg(adapter, 0x2F30, RxDmaMemoryCommand(word, kind));
    ZelDelayMicroseconds(10);
    return ZelReadMacRegister32(adapter, 0x2F34, value);
}

} // namespace

u32 _ZelDulmeReadRxDmaMemory(ADAPTER_HANDLE handle, u32 word, u32 kind)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || word >= MemoryOf(kind).size)
        return 0;
    u32 value = 0;
    (void)ReadRxDmaWord(adapter, word, kind, &value);
    return value;
}

STATUS_CODE _ZelZV59ReadDescriptorCache32(ADAPTER_HANDLE handle, u32 word, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const DULME_PRIVATE *block = PrivateOf(adapter);
    const u32 rx_words = block->RxDescriptorCacheSize / 4;
    if (word >= rx_words + block->TxDescriptorCacheSize / 4)
        return ZEL_INVALID_PARAMETER;
    // A word whose data register could not be read is no word: the failure
    // is the answer.
    if (word < rx_words) {
        if (word < MemoryOf(1).size)
            return ReadRxDmaWord(adapter, word, 1, value);
        *value = 0;
        return ZEL_SUCCESS;
    }
    const u32 t = word - rx_words;
    SetReg(adapter, 0x82CC, t / 4);
    for (u32 i = 0; i < 100 && !(Reg(adapter, 0x82CC) & 0x80000000u); i++)
        ZelDelayMicroseconds(1);
    return ZelReadMacRegister32(adapter, 0x82B0 + 4 * (t & 3), value);
}

// ---- ULT data ----

namespace {

u64 Bits(u64 value, u32 first, u32 last)
{
    const u32 width = last - first + 1;
    return (value >> first) & (width >= 64 ? ~0ull : (1ull << width) - 1);
}
u32 Reversed(u64 value, u32 first, u32 last)
{
    return _ZelBitSwap((u32)Bits(value, first, last), last - first + 1);
}

STATUS_CODE Ult(ADAPTER_HANDLE handle, ZEL_ULT_DATA *record, bool zv59)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    const u32 low_offset = zv59 ? 0x1603C : 0x16004;
    // A half that could not be read leaves the record as it is and is the
    // answer: decoded from 0 it could still pass for valid data.
    u32 high = 0, low = 0;
    const STATUS_CODE read = ReadInOrder(adapter, {{low_offset + 4, &high}, {low_offset, &low}});
    if (read != ZEL_SUCCESS)
        return read;
    const u64 raw = (u64)high << 32 | low;
    ZEL_ULT_DATA u = {};
    u.RawValue = raw;
    u.Field1 = (u8)Reversed(raw, 0, 1);
    u.Field2 = (u8)Reversed(raw, 2, 5);
    u.Field3 = (u8)Reversed(raw, 6, 11);
    if (zv59) {
        u.Field4 = (u16)Reversed(raw, 26, 30);
        u.Field5 = Reversed(raw, 31, 56);
        u.FieldA = (u8)Reversed(raw, 13, 18);
        u.FieldABit6 = (u8)Bits(raw, 12, 12);
        u.FieldB = (u8)Reversed(raw, 20, 25);
        u.FieldBBit6 = (u8)Bits(raw, 19, 19);
        u.Bit50 = (u8)Bits(raw, 63, 63);
    } else {
        u.Field4 = (u16)Reversed(raw, 12, 21);
        const u32 middle = Reversed(raw, 22, 35);
        u.Field5 = middle >> 4;
        u.Field5Low = (u8)(middle & 0xF);
        const u32 a = Reversed(raw, 36, 42), b = Reversed(raw, 43, 49);
        u.FieldA = (u8)(a & 0x3F);
        u.FieldABit6 = (u8)((a >> 6) & 1);
        u.FieldB = (u8)(b & 0x3F);
        u.FieldBBit6 = (u8)((b >> 6) & 1);
        u.Bit50 = (u8)Bits(raw, 50, 50);
    }
    u.Valid = u.Field2 >= 6 && u.Field2 <= 12 ? 1 : 0;
    *record = u;
    return raw != 0 && u.Valid ? ZEL_SUCCESS : ZEL_NOT_IMPLEMENTED;
}

} // namespace

STATUS_CODE _ZelDulmeZV59GetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *record)
{
    return Ult(handle, record, true);
}

STATUS_CODE _ZelDulmeGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *record)
{
    return Ult(handle, record, false);
}
