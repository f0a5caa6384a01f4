// The 100-gigabit family's test table. Stand-in: it fills only the wire
// speed and the byte totals it is computed from (good octets transmitted and
// received, words 6 and 0 of the node's hardware statistics record, as the
// last statistics refresh left them); the family's tests fill the rest when
// they come.
#include "dorv.h"
#include "dorv_link.h"

namespace {

constexpr unsigned kGoodOctetsReceived = 0, kGoodOctetsTransmitted = 6;

STATUS_CODE StatisticsWord(_ADAPTER_NODE *node, unsigned word, u64 *bytes)
{
    const auto *words = static_cast<const u64 *>(DorvGetHardwareStatsStruct(node));
    if (!words || !bytes)
        return ZEL_INVALID_PARAMETER;
    *bytes = words[word];
    return ZEL_SUCCESS;
}

STATUS_CODE TotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes)
{
    return StatisticsWord(node, kGoodOctetsTransmitted, bytes);
}

STATUS_CODE TotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes)
{
    return StatisticsWord(node, kGoodOctetsReceived, bytes);
}

} // namespace

STATUS_CODE _DorvOzukInitFuncPointers(_ADAPTER_NODE *node)
{
    node->TestTable.CalculateCurrentWireSpeed = _DorvCalculateCurrentWireSpeed;
    node->TestTable.GetTotalBytesTransmitted = TotalBytesTransmitted;
    node->TestTable.GetTotalBytesReceived = TotalBytesReceived;
    return ZEL_SUCCESS;
}
