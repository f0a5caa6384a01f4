// The traffic statistics printed after the loopback tests: the wire speed
// of the diagnostics statistics and the adapter's basic counters.
#include "dorv_link.h"
#include "dorv_register_tests.h"
#include "tova_diag_runners.h"
#include "tova_print.h"
#include "zel_debug.h"

namespace {

// The basic counters in the order the library fills them.
struct BasicHwStats {
    u64 dropped_receive;
    u64 crc_errors;
    u64 error_bytes;
    u64 good_transmitted;
    u64 good_received;
    u64 total_received;
    u64 total_transmitted;
};
static_assert(sizeof(BasicHwStats) == 56, "seven 64-bit counters");

} // namespace

STATUS_CODE PrintDiagStats(_ADAPTER_NODE *node)
{
    if (!node) {
        ZelDebugPrint("Error: Invalid Adapter Node - aborting operation\n");
        return 1;
    }
    BasicHwStats counters = {};
    const STATUS_CODE status = DorvGetBasicHwStats(node, &counters);
    if (status != ZEL_SUCCESS) {
        ZelDebugPrint("Error: Couldn't fetch general Hardware TxRx Statistics\n");
        return status;
    }
    if (DorvCalculateCurrentWireSpeed(node) != ZEL_SUCCESS)
        ZelDebugPrint("Couldn't calculate Wire Speed\n");
    const _DIAG_STATS *stats = DorvGetDiagsStatsStruct(node);
    TovaSilentAwarePrintf("\nTest traffic statistics:\n");
    TovaSilentAwarePrintf("===================================\n\n");
    if (stats) {
        TovaSilentAwarePrintf("Megabits transmitted per second:  %d\n", (int)stats->TransmitMbps);
        TovaSilentAwarePrintf("Megabits received per second:  %d\n\n", (int)stats->ReceiveMbps);
    } else {
        ZelDebugPrint("Couldn't fetch diagnostic statistics\n");
    }
    TovaSilentAwarePrintf("Total packets transmitted:  %d\n", (int)counters.total_transmitted);
    TovaSilentAwarePrintf("Total packets received:  %d\n", (int)counters.total_received);
    TovaSilentAwarePrintf("Dropped Rx packets:  %d\n", (int)counters.dropped_receive);
    TovaSilentAwarePrintf("Good packets transmitted:  %d\n", (int)counters.good_transmitted);
    TovaSilentAwarePrintf("Good packets received:  %d\n", (int)counters.good_received);
    TovaSilentAwarePrintf("Error Byte count:  %d\n", (int)counters.error_bytes);
    TovaSilentAwarePrintf("CRC errors:  %d\n\n", (int)counters.crc_errors);
    return ZEL_SUCCESS;
}
