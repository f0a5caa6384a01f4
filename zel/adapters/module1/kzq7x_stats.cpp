// The 100-megabit statistics: the counter dump area the controller writes
// its counters into, the dump-and-reset refresh that adds them to the
// adapter's record, and the record's copy, clear and hardware-failure sum.
#include <string.h>

#include "kzq7x.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

using namespace zel::kzq7x;

namespace {

constexpr u32 kMarkerOffset = 64;
constexpr u32 kDumpWords = 16;

// Dumps and resets the controller's counters and adds them to the record.
STATUS_CODE Refresh(ADAPTER_HANDLE adapter, KZQ7X_ADAPTER_DATA *data)
{
    if (!data->AdapterStarted)
        return KZQ7X_START_REQUIRED;
    if (!data->StatisticsDump)
        return ZEL_SUCCESS;
    u8 *dump = static_cast<u8 *>(_ZelAllocateMemory(KZQ7X_DUMP_READ, __FILE__, __LINE__));
    if (!dump) {
        ZelMaskedDebugPrint(0xA00000, "_ZelKzq7xGetAdapterStatistics: Memory allocation failed\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_DUMP_AND_RESET, 0);
    ZelDelayMilliseconds(20);
    ZelKtoUMemcpy(dump, data->StatisticsDump, KZQ7X_DUMP_READ);
    u32 marker = 0;
    memcpy(&marker, dump + kMarkerOffset, sizeof(marker));
    // Without the marker the counters asked for never came: the record is
    // not current.
    const bool dumped = marker == KZQ7X_DUMP_MARKER;
    if (dumped) {
        ZelKMemset(static_cast<u8 *>(data->StatisticsDump) + kMarkerOffset, 0, sizeof(marker));
        for (u32 i = 0; i < kDumpWords; i++) {
            u32 word = 0;
            memcpy(&word, dump + 4 * i, sizeof(word));
            data->Statistics[i] += word;
        }
    }
    _ZelFreeMemory(dump, __FILE__, __LINE__);
    return dumped ? ZEL_SUCCESS : ZEL_TIMEOUT_ERROR;
}

} // namespace

STATUS_CODE _ZelKzq7xAllocateStatisticsArea(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (data->StatisticsDump)
        return ZEL_SUCCESS;
    u64 physical = 0;
    void *area = _ZelAllocateDeviceDmaMemory(adapter, KZQ7X_DUMP_BYTES, 4, &physical, __FILE__, __LINE__);
    ZelMaskedDebugPrint(0x200200, "Allocated stats memory at 0x%08x'%08x\n", (u32)(physical >> 32), (u32)physical);
    if (!area || physical >= 0xFFFFFFFFull) {
        ZelMaskedDebugPrint(0x200, "Stats memory either out of range for adapter or failed to allocate\n");
        _ZelFreeDeviceDmaMemory(adapter, area, __FILE__, __LINE__);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    ZelKMemset(area, 0, KZQ7X_DUMP_BYTES);
    ZelMaskedDebugPrint(0x200, "Issuing CSR command giving HW stats memory address\n");
    // A controller that never got the area's address dumps nowhere: every
    // refresh would find no marker and the counters would stay 0 for good.
    // The area is given back, so a later allocation tries again.
    const STATUS_CODE given = _ZelKzq7xCsrIssueCommand(adapter, KZQ7X_LOAD_DUMP_ADDRESS, physical);
    if (given != ZEL_SUCCESS) {
        _ZelFreeDeviceDmaMemory(adapter, area, __FILE__, __LINE__);
        return given;
    }
    data->StatisticsDump = area;
    data->StatisticsDumpPhysical = physical;
    return ZEL_SUCCESS;
}

void _ZelKzq7xFreeStatisticsArea(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(_ZelHandleToStructurePtr(adapter));
    if (!data)
        return;
    ZelMaskedDebugPrint(0x200000, "Freeing statistics memory\n");
    _ZelFreeDeviceDmaMemory(adapter, data->StatisticsDump, __FILE__, __LINE__);
    data->StatisticsDump = nullptr;
    data->StatisticsDumpPhysical = 0;
}

STATUS_CODE _ZelKzq7xGetAdapterStatistics(ADAPTER_HANDLE adapter, void *buffer, u32 length)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = Refresh(adapter, data);
    if (status == ZEL_RESOURCE_ALLOCATION_FAILED)
        return status;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    if (length < sizeof(data->Statistics))
        return ZEL_NOT_ENOUGH_SPACE;
    memcpy(buffer, data->Statistics, sizeof(data->Statistics));
    return status;
}

STATUS_CODE _ZelKzq7xUpdateTxRxStatistics(ADAPTER_HANDLE adapter, u8, u8)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A stopped adapter has nothing to refresh; a refresh that failed says so.
    const STATUS_CODE status = Refresh(adapter, data);
    return status == KZQ7X_START_REQUIRED ? ZEL_SUCCESS : status;
}

u32 _ZelKzq7xGetHwStatFailures(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return 0;
    Refresh(adapter, data);
    return (u32)(data->Statistics[10] + data->Statistics[11]);
}

STATUS_CODE _ZelKzq7xClearAdapterStatistics(ADAPTER_HANDLE adapter)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelUpdateTxRxStatistics(adapter, 1, 1);
    memset(data->Statistics, 0, sizeof(data->Statistics));
    if (data->StatisticsDump)
        ZelKMemset(data->StatisticsDump, 0, KZQ7X_DUMP_READ);
    return ZEL_SUCCESS;
}
