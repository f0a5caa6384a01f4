// The supported-test list and flash-BAR reading the families' fillers share.
#include "dorv_family_table.h"

#include <algorithm>
#include <cstring>

#include "zel_flash_calls.h"

namespace dorv::family {

void IdList::Add(u32 id)
{
    const auto *slots = reinterpret_cast<const Operation *>(&node_->TestTable);
    for (size_t i = 0; i < slot_count_; i++) {
        if (slots_[i].id == id && !slots[slots_[i].slot])
            return;
    }
    if (ids_ && count_ < capacity_)
        ids_[count_] = id;
    count_++;
}

STATUS_CODE IdList::Finish(u32 *count) const
{
    *count = count_;
    return count_ > capacity_ ? ZEL_NOT_ENOUGH_SPACE : ZEL_SUCCESS;
}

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
