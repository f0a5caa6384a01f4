// The gigabit family's small node readings and its statistics operations: the
// 672-byte statistics block of the module read by register, the basic and
// IEEE counters, the transmit count and the byte totals.
#include <cstring>

#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "zel_txrx_calls.h"

namespace {

// Room for 84 counters of 64 bits. The highest index in the table below is 43, which ends at byte
// 352, well inside the block.
constexpr u32 kKzq6xDStatsStatisticsBytes = 672;

// Where the module accumulates each counter this family reads.
struct CounterPlace {
    u32 register_offset;
    u32 index;
};
// The index counts 64-bit words and can't be computed from the offset: 0x4000 and 0x4008 are two
// places apart, 0x4080 and 0x4088 only one. A counter has to be listed here before it can be read.
constexpr CounterPlace kCounterPlaces[] = {
    {0x4000, 0},  // CRC errors
    {0x4008, 2},  // symbol errors
    {0x4010, 4},  // missed packets
    {0x4074, 26}, // good packets received
    {0x4080, 29}, // good packets transmitted
    {0x4088, 30}, // good octets received
    {0x4090, 31}, // good octets transmitted
    {0x40D0, 42}, // total packets received
    {0x40D4, 43}, // total packets transmitted
};

// Refreshes the node's own block. Callers check that HardwareStats is there before they come here.
STATUS_CODE ReadStatistics(_ADAPTER_NODE *node)
{
    return ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, kKzq6xDStatsStatisticsBytes);
}

// The module's private structure, whose Statistics block is separate from the node's
// HardwareStats. Callers must be ready for null.
const KZQ6X_PRIVATE *Kzq6xDStatsInterfaceOf(_ADAPTER_NODE *node)
{
    return static_cast<const KZQ6X_PRIVATE *>(ZelGetAdapterInterface(node->AdapterHandle));
}

} // namespace

// The family index is the number that the MAC type comparisons throughout the gigabit code use.
u32 _DorvKzq6xMacType(_ADAPTER_NODE *node)
{
    return ZEL_MAC_TYPE_FAMILY_INDEX(ZelGetMacType(node->AdapterHandle));
}

namespace {
// Null when the handle has no adapter structure behind it; the two readers below turn that into 0.
const tavo_hw *Kzq6xDStatsHwOfNode(_ADAPTER_NODE *node)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    return adapter ? zel::module0::HwOf(adapter) : nullptr;
}
} // namespace

u32 _DorvKzq6xPhyType(_ADAPTER_NODE *node)
{
    const tavo_hw *hw = Kzq6xDStatsHwOfNode(node);
    return hw ? (u32)hw->phy.type : 0;
}

u8 _DorvKzq6xIsSpecialDevice(_ADAPTER_NODE *node)
{
    const tavo_hw *hw = Kzq6xDStatsHwOfNode(node);
    return hw && hw->mac.special_platform ? 1 : 0;
}

// Switches transmit and receive together, in that order for both on and off; the results of the
// two calls aren't passed on.
void _DorvKzq6xSetUnits(_ADAPTER_NODE *node, u8 on)
{
    ZelSetTransmitUnit(node->AdapterHandle, on);
    ZelSetReceiveUnit(node->AdapterHandle, on);
}

// Drops the read's status, and value starts at 0, so a caller can't tell a failed read from a
// register holding 0. Code that must know the difference, like the control register reset, calls
// ZelReadMacRegister32 directly.
u32 _DorvKzq6xReadRegister(_ADAPTER_NODE *node, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(node->AdapterHandle, offset, &value);
    return value;
}

void _DorvKzq6xWriteRegister(_ADAPTER_NODE *node, u32 offset, u32 value)
{
    ZelWriteMacRegister32(node->AdapterHandle, offset, value);
}

// Looks a counter up by register offset in a block that was filled earlier; no register is read.
// For 0x40D4 the table gives index 43, the eight bytes at offset 344. A null block and an unlisted
// offset both give 0, the same as a counter that hasn't moved.
u64 _DorvKzq6xStatistic(const void *block, u32 register_offset)
{
    if (!block)
        return 0;
    for (const CounterPlace &place : kCounterPlaces) {
        if (place.register_offset == register_offset)
            return static_cast<const u64 *>(block)[place.index];
    }
    return 0;
}

// Allocates the block once and clears it on every call, so counts start from zero after each open.
// Success is returned even when the allocation failed; the readers below check the pointer
// themselves.
STATUS_CODE _DorvKzq6xAllocateHwStats(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    // A node opened again keeps its block.
    if (!node->HardwareStats)
        node->HardwareStats = ZelAllocateMemory(kKzq6xDStatsStatisticsBytes);
    if (node->HardwareStats)
        std::memset(node->HardwareStats, 0, kKzq6xDStatsStatisticsBytes);
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xGetBasicHwStats(_ADAPTER_NODE *node, void *basic)
{
    if (!node || !basic)
        return ZEL_INVALID_PARAMETER;
    auto *record = static_cast<KZQ6X_BASIC_STATS *>(basic);
    // Cleared before the read, so on failure the caller finds zeros instead of old counts.
    std::memset(record, 0, sizeof(*record));
    if (!node->HardwareStats || ReadStatistics(node) != ZEL_SUCCESS)
        return KZQ6X_OPERATOR_TERMINATION;
    const void *block = node->HardwareStats;
    record->MissedPackets = _DorvKzq6xStatistic(block, 0x4010);
    record->CrcErrors = _DorvKzq6xStatistic(block, 0x4000);
    record->SymbolErrors = _DorvKzq6xStatistic(block, 0x4008);
    record->GoodPacketsReceived = _DorvKzq6xStatistic(block, 0x4074);
    record->GoodPacketsTransmitted = _DorvKzq6xStatistic(block, 0x4080);
    record->TotalPacketsReceived = _DorvKzq6xStatistic(block, 0x40D0);
    record->TotalPacketsTransmitted = _DorvKzq6xStatistic(block, 0x40D4);
    return ZEL_SUCCESS;
}

// The ieee array is optional: with null the call merely refreshes the node's block. Otherwise it
// needs room for three 64-bit values: good packets received, CRC errors and missed packets. They
// are filled in even when the read failed, so the caller has to look at the status.
STATUS_CODE _DorvKzq6xGetIeeeStats(_ADAPTER_NODE *node, void *ieee)
{
    if (!node || !node->HardwareStats)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    const STATUS_CODE status = ReadStatistics(node);
    if (ieee) {
        auto *counters = static_cast<u64 *>(ieee);
        counters[0] = _DorvKzq6xStatistic(node->HardwareStats, 0x4074);
        counters[1] = _DorvKzq6xStatistic(node->HardwareStats, 0x4000);
        counters[2] = _DorvKzq6xStatistic(node->HardwareStats, 0x4010);
    }
    return status;
}

// Asks the module to update its statistics first, then takes the total of transmitted packets from
// the module's block, not from HardwareStats. If the interface is missing, PacketsSent keeps its
// earlier value and the call still succeeds.
STATUS_CODE _DorvKzq6xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    if (const KZQ6X_PRIVATE *block = Kzq6xDStatsInterfaceOf(node))
        node->DiagsStats.PacketsSent = _DorvKzq6xStatistic(block->Statistics, 0x40D4);
    return ZEL_SUCCESS;
}

// Requests no update itself, so the total is as recent as the module's last one. The node is
// tested before its handle is used, and a missing interface is reported as an invalid parameter.
STATUS_CODE _DorvKzq6xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    const KZQ6X_PRIVATE *block = node ? Kzq6xDStatsInterfaceOf(node) : nullptr;
    if (!block || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = _DorvKzq6xStatistic(block->Statistics, 0x4088);
    return ZEL_SUCCESS;
}

// The same path as for received bytes, with the counter of good octets transmitted.
STATUS_CODE _DorvKzq6xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    const KZQ6X_PRIVATE *block = node ? Kzq6xDStatsInterfaceOf(node) : nullptr;
    if (!block || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = _DorvKzq6xStatistic(block->Statistics, 0x4090);
    return ZEL_SUCCESS;
}
