// The 100-gigabit family's test table: the filler (one ordered table of
// slot and operation), the supported-test list, the node set-up, default
// link settings and the statistics (the module's 808-byte record of 101
// counters and its running totals).
#include <cstring>
#include <iterator>

#include "dorv_family_table.h"
#include "dorv_filter_tests.h"
#include "dorv_link.h"
#include "dorv_msi_software.h"
#include "dorv_register_tests.h"
#include "dorv_traffic.h"
#include "ozuk_d.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module7/ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace {

// Counters of the module's record this family reads itself (the basic
// statistics read the rest where the 40-gigabit family's record has them).
enum OzukCounter : u32 {
    // These are indexes into an array of u64, not byte offsets: kTxBytes at 6 lies 48 bytes into
    // the record.
    kRxBytes = 0,
    kTxBytes = 6,
    kTxUnicast = 7,
    kVsiTxUnicast = 88,
    kVsiRxUnicast = 94,
};
// 101 counters of 8 bytes make 808. The statistics buffer is allocated from the header's number,
// so a module record of another size must stop the build.
static_assert(OZUK_STAT_COUNT * sizeof(u64) == OZUK_D_STATISTICS_BYTES, "the module's record is 808 bytes");

// The shared row type wants a set of facts for its fill conditions; this family has none, so the
// type is empty and AlwaysFill ignores it.
struct NoFacts {};
using OzukSlotRow = dorv::family::SlotRow<NoFacts>;

bool AlwaysFill(const NoFacts &)
{
    return true;
}

// The slot name is pasted into both the slot's id and its function type, so the two cannot drift
// apart within a row.
#define ROW(slot, operation) {DORV_SLOT_##slot, dorv::family::SlotOp<Dorv##slot##Slot>(operation), AlwaysFill}
const OzukSlotRow kOzukSlots[] = {
    ROW(GetSupportedTests, _DorvOzukGetSupportedTests),
    ROW(AdapterSpecificInit, _DorvOzukAdapterSpecificInit),
    ROW(TransmitAndReceiveSamePacket, _DorvGenericTransmitAndReceiveSamePacket),
    ROW(TransmitSamePacket, _DorvGenericTransmitSamePacket),
    ROW(UpdateTxStats, _DorvOzukUpdateTxStats),
    ROW(AllocateHwStats, _DorvOzukAllocateHwStats),
    ROW(GetDefaultLinkSettings, _DorvOzukGetDefaultLinkSettings),
    ROW(CalculateCurrentWireSpeed, _DorvCalculateCurrentWireSpeed),
    ROW(TestTransmit, _DorvGenericTestTransmit),
    ROW(TestReceive, _DorvGenericTestReceive),
    ROW(TestTransmitAndReceive, _DorvGenericTestTransmitAndReceive),
    ROW(GetTotalBytesReceived, _DorvOzukGetTotalBytesReceived),
    ROW(GetTotalBytesTransmitted, _DorvOzukGetTotalBytesTransmitted),
    ROW(TestForLink, _DorvGenericTestForLink),
    ROW(TestResponder, _DorvOzukTestResponder),
    ROW(TestTransmitAndReceiveLockStep, _DorvGenericTestTransmitAndReceiveLockStep),
    ROW(GetBasicHwStats, _DorvOzukGetBasicHwStats),
    ROW(GetIeeeStats, _DorvGenericGetIeeeStats),
    ROW(TestTimeToLink, _DorvOzukTestTimeToLink),
    ROW(TestEeprom, _DorvOzukTestEeprom),
    ROW(TestAdapterRegisters, _DorvOzukTestAdapterRegisters),
    ROW(TestLoopback, _DorvOzukTestLoopback),
    ROW(TestMacLoopback, _DorvOzukTestMacLoopback),
    ROW(ExternalLoopbackTest, _DorvOzukTestExternalLoopback),
    ROW(TestWakeUpFilters, _DorvGenericTestWakeUpFilters),
    ROW(TestAdapterInterrupt, _DorvOzukTestAdapterInterrupt),
};
#undef ROW

// Tests listed only while their slot is filled.
const dorv::family::IdSlot kOzukIdSlots[] = {{4, DORV_SLOT_TestAdapterInterrupt}};

// Null for a null node, so callers need to test only the returned pointer.
OZUK_TXRX_STATE *TotalsOf(_ADAPTER_NODE *node)
{
    return node ? _ZelOzukTxRxState(node->AdapterHandle) : nullptr;
}

// A running total of the module (no refresh).
STATUS_CODE RunningTotal(_ADAPTER_NODE *node, u32 counter, u64 *value)
{
    const OZUK_TXRX_STATE *totals = TotalsOf(node);
    if (!totals || !value)
        return ZEL_INVALID_PARAMETER;
    *value = totals->stats[counter];
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvOzukInitFuncPointers(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    dorv::family::Install(node, kOzukSlots, NoFacts{});
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvOzukAdapterSpecificInit(_ADAPTER_NODE *node, u32)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    // Mode 1 is the one _DorvOzukTestMacLoopback sets.
    node->PreferredLoopbackMode = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvOzukGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids)
{
    if (!node || !count)
        return ZEL_INVALID_PARAMETER;
    // The value in *count is read here, before Finish receives the pointer, so the caller must set
    // it before the call.
    dorv::family::IdList list{node, ids, *count, kOzukIdSlots, std::size(kOzukIdSlots)};
    list.Add({3, 1});
    // Tests 5 and 8 are left out in driverless mode; 12 is listed either way.
    if (ZelIsDriverlessMode())
        list.Add({12});
    else
        list.Add({5, 8, 12});
    list.Add({11, 46});
    // Test 4 has two conditions: the function has MSI, and its slot is filled, as kOzukIdSlots
    // asks.
    if (_DorvFunctionHasMsi(node))
        list.Add({4});
    return list.Finish(count);
}

// A failing capability read leaves the speed mask 0.
STATUS_CODE _DorvOzukGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings)
{
    return _DorvUlvoDefaultLinkSettingsOr(node, settings, 0, "ERROR: Could not get default AN Link Speed.\n");
}

STATUS_CODE _DorvOzukGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    return RunningTotal(node, kTxBytes, bytes);
}

STATUS_CODE _DorvOzukGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    return RunningTotal(node, kRxBytes, bytes);
}

STATUS_CODE _DorvOzukUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *)
{
    const OZUK_TXRX_STATE *totals = TotalsOf(node);
    if (!totals)
        return ZEL_INVALID_PARAMETER;
    // The refresh has to come before the counters are read, or PacketsSent would show the totals
    // of an earlier update.
    ZelUpdateTxRxStatistics(node->AdapterHandle, 1, 0);
    const u64 *c = totals->stats;
    // Adds the unicast counter and the two after it, indexes 7, 8 and 9: values of 10, 2 and 3
    // give 15 packets sent.
    node->DiagsStats.PacketsSent = c[kTxUnicast] + c[kTxUnicast + 1] + c[kTxUnicast + 2];
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvOzukAllocateHwStats(_ADAPTER_NODE *node)
{
    // A buffer already there is kept, so a repeated call neither leaks nor replaces it.
    if (node && !node->HardwareStats)
        node->HardwareStats = ZelAllocateMemory(OZUK_D_STATISTICS_BYTES);
    // Only a null node is an error here. A failed allocation leaves HardwareStats null, which
    // _DorvOzukGetBasicHwStats answers with OZUK_D_STATISTICS_UNREADABLE.
    return node ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

STATUS_CODE _DorvOzukGetBasicHwStats(_ADAPTER_NODE *node, void *basic)
{
    if (!node || !basic)
        return ZEL_INVALID_PARAMETER;
    if (!node->HardwareStats) {
        ZelMaskedDebugPrint(0x910000, "Error: Couldn't get pointer to Hw Statistics \n");
        return OZUK_D_STATISTICS_UNREADABLE;
    }
    auto *out = static_cast<ULVO_BASIC_STATS *>(basic);
    // Cleared before the read, so a failed read leaves zeros and not the numbers of an earlier
    // call.
    std::memset(out, 0, sizeof(*out));
    if (ZelGetAdapterStatistics(node->AdapterHandle, node->HardwareStats, OZUK_D_STATISTICS_BYTES) != ZEL_SUCCESS)
        return OZUK_D_STATISTICS_UNREADABLE;
    // The shared filler is told where this family's VSI unicast counters lie: receive at index 94,
    // transmit at 88.
    _DorvUlvoFillBasicStats(static_cast<const u64 *>(node->HardwareStats), kVsiRxUnicast, kVsiTxUnicast, out);
    return ZEL_SUCCESS;
}
