// Whether a port's flash shows a memory BAR or a size, for the families'
// fillers and supported-test lists.
#include "dorv_family_table.h"

#include <algorithm>
#include <cstring>

#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace dorv::family {

namespace {

bool ReadFlashInformation(ADAPTER_HANDLE handle, ZEL_FLASH_INFORMATION *information)
{
    u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    if (ZelGetFlashInfoStructure(handle, block) != ZEL_SUCCESS)
        return false;
    std::memcpy(information, block, std::min(sizeof(*information), sizeof(block)));
    return true;
}

} // namespace

STATUS_CODE AutoNegotiatedDefaults(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 speeds)
{
    if (!node || !settings)
        return ZEL_INVALID_PARAMETER;
    std::memset(settings, 0, sizeof(*settings));
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegEnabled = 1;
    settings->AutoNegAdvertisedSpeedDuplex = speeds;
    settings->AutoNegAdvertisedFlowControl = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE AllocateHwStats(_ADAPTER_NODE *node, u32 bytes)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!node->HardwareStats)
        node->HardwareStats = ZelAllocateMemory(bytes);
    if (node->HardwareStats)
        std::memset(node->HardwareStats, 0, bytes);
    return ZEL_SUCCESS;
}

STATUS_CODE ReadIeeeCounters(_ADAPTER_NODE *node, u32 bytes, const u32 (&positions)[3], void *ieee)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    auto *work = static_cast<u64 *>(ZelAllocateMemory(bytes));
    if (!work)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    std::memset(work, 0, bytes);
    const STATUS_CODE status = ZelGetAdapterStatistics(node->AdapterHandle, work, bytes);
    if (ieee) {
        for (u32 i = 0; i < 3; i++)
            static_cast<u64 *>(ieee)[i] = work[positions[i]];
    }
    ZelFreeMemory(work);
    return status;
}

bool HasFlashBar(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION information = {};
    return ReadFlashInformation(handle, &information) && information.FlashPhysicalAddress != 0;
}

bool HasFlash(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION information = {};
    return ReadFlashInformation(handle, &information) && information.FlashSize != 0;
}

} // namespace dorv::family
