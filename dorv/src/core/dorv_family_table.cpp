// Whether a port's flash shows a memory BAR, for the families' fillers.
#include "dorv_family_table.h"

#include <algorithm>
#include <cstring>

#include "zel_flash_calls.h"

namespace dorv::family {

bool HasFlashBar(ADAPTER_HANDLE handle)
{
    ZEL_FLASH_INFORMATION information = {};
    u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    if (ZelGetFlashInfoStructure(handle, block) != ZEL_SUCCESS)
        return false;
    std::memcpy(&information, block, std::min(sizeof(information), sizeof(block)));
    return information.FlashPhysicalAddress != 0;
}

} // namespace dorv::family
