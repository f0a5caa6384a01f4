// The names of the function table's slots, for tracing and for checking the
// table's order.
#include "function_table.h"

namespace {

// "Reserved180" and its kin are reported as "reserved".
constexpr const char *kSlotNames[ZEL_FUNCTION_TABLE_SIZE] = {
#define ZEL_SLOT_NAME(number, name) #name,
    ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_NAME)
#undef ZEL_SLOT_NAME
};

bool IsReservedName(const char *name)
{
    const char prefix[] = "Reserved";
    for (size_t i = 0; i + 1 < sizeof(prefix); i++) {
        if (name[i] != prefix[i])
            return false;
    }
    return true;
}

} // namespace

const char *_ZelGetFunctionTableSlotName(u32 slot)
{
    if (slot >= ZEL_FUNCTION_TABLE_SIZE)
        return nullptr;
    return IsReservedName(kSlotNames[slot]) ? "reserved" : kSlotNames[slot];
}
