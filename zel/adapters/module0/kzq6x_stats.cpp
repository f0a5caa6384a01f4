// Statistics of the gigabit module: the clear-on-read counters added into the
// 84 64-bit accumulators at the tail of the module's private data, in the
// order and for the MAC kinds each counter exists on, and handed out as one
// 672-byte block.
#include <string.h>

#include <initializer_list>

#include "kzq6x_queue.h"
#include "public_call.h"

using namespace zel::module0;

namespace {

// Accumulator index -> counter register; 64-bit counters name their low half
// and are read low then high.
struct Counter {
    u8 index;
    u16 offset;
    bool wide;
};

constexpr Counter kCounters[] = {
    {2, 0x4008, false},  {3, 0x400C, false},  {4, 0x4010, false},  {5, 0x4014, false},  {6, 0x4018, false},
    {7, 0x401C, false},  {8, 0x4020, false},  {9, 0x4028, false},  {10, 0x4030, false}, {11, 0x4034, false},
    {12, 0x4038, false}, {13, 0x403C, false}, {14, 0x4040, false}, {15, 0x4048, false}, {16, 0x404C, false},
    {17, 0x4050, false}, {18, 0x4054, false}, {19, 0x4058, false}, {20, 0x405C, false}, {21, 0x4060, false},
    {22, 0x4064, false}, {23, 0x4068, false}, {24, 0x406C, false}, {25, 0x4070, false}, {26, 0x4074, false},
    {27, 0x4078, false}, {28, 0x407C, false}, {29, 0x4080, false}, {30, 0x4088, true},  {31, 0x4090, true},
    {32, 0x40A0, false}, {33, 0x40A4, false}, {34, 0x40A8, false}, {35, 0x40AC, false}, {36, 0x40B0, false},
    {37, 0x40B4, false}, {38, 0x40B8, false}, {39, 0x40BC, false}, {40, 0x40C0, true},  {41, 0x40C8, true},
    {44, 0x40D8, false}, {45, 0x40DC, false}, {46, 0x40E0, false}, {47, 0x40E4, false}, {48, 0x40E8, false},
    {49, 0x40EC, false}, {50, 0x40F0, false}, {51, 0x40F4, false}, {52, 0x40F8, false}, {53, 0x40FC, false},
    {63, 0x402C, false}, {64, 0x403C, false}, {65, 0x4044, false}, {66, 0x40FC, false}, {67, 0x4104, false},
    {68, 0x4108, false}, {69, 0x410C, false}, {70, 0x4110, false}, {71, 0x411C, false}, {72, 0x4118, false},
    {73, 0x4124, false}, {74, 0x4128, true},  {75, 0x4130, true},  {76, 0x4138, false},
};

void Add(ADAPTER_STRUCTURE *adapter, u32 index)
{
    for (const Counter &counter : kCounters) {
        if (counter.index != index)
            continue;
        u64 value = ReadRegister(adapter, counter.offset);
        if (counter.wide)
            value |= (u64)ReadRegister(adapter, counter.offset + 4u) << 32;
        PrivateOf(adapter)->Statistics[index] += value;
        return;
    }
}

void AddRange(ADAPTER_STRUCTURE *adapter, u32 first, u32 last)
{
    for (u32 index = first; index <= last; index++)
        Add(adapter, index);
}

void Accumulate(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    for (u32 index : {29u, 6u, 7u, 8u, 9u, 10u})
        Add(adapter, index);
    AddRange(adapter, 44, 51);
    for (u32 index : {16u, 18u, 41u, 31u})
        Add(adapter, index);
    if (code > 2) {
        if (code != 68 && code != 69)
            Add(adapter, 11);
        Add(adapter, 52);
        Add(adapter, 53);
    }
    for (u32 index : {26u, 2u, 12u, 4u, 5u, 14u, 15u, 17u})
        Add(adapter, index);
    AddRange(adapter, 19, 25);
    for (u32 index : {27u, 28u})
        Add(adapter, index);
    AddRange(adapter, 32, 36);
    for (u32 index : {30u, 40u})
        Add(adapter, index);
    if (code > 2)
        Add(adapter, 3);
    if (code <= 60) {
        Add(adapter, 13);
        if (code <= 6)
            return;
    } else {
        AddRange(adapter, 63, 76);
    }
    AddRange(adapter, 37, 39);
}

} // namespace

STATUS_CODE _ZelKzq6xGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq6xUpdateTxRxStatistics(handle, 1, 1);
    _ZelKzq6xGetHwStatFailures(handle);
    Accumulate(adapter);
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (length < sizeof(block->Statistics))
        return ZEL_NOT_ENOUGH_SPACE;
    memcpy(buffer, block->Statistics, sizeof(block->Statistics));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_clear_hw_cntrs(HwOf(adapter));
    memset(PrivateOf(adapter)->Statistics, 0, sizeof(PrivateOf(adapter)->Statistics));
    return ZEL_SUCCESS;
}
