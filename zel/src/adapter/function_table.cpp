// The names of the function table's slots, for tracing and for checking the
// table's order, and the type of each slot's operation, which every slot but
// the reserved ones has.
#include "function_table.h"
#include "zel_slot_signatures.h"

namespace {

// "Reserved180" and its kin are reported as "reserved".
constexpr const char *kSlotNames[ZEL_FUNCTION_TABLE_SIZE] = {
#define ZEL_SLOT_NAME(number, name) #name,
    ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_NAME)
#undef ZEL_SLOT_NAME
};

constexpr bool IsReservedName(const char *name)
{
    const char prefix[] = "Reserved";
    for (size_t i = 0; i + 1 < sizeof(prefix); i++) {
        if (name[i] != prefix[i])
            return false;
    }
    return true;
}

using zel::core::kSlotHasSignature;

template <u32 Slot> constexpr const void *SlotTypeToken()
{
    if constexpr (kSlotHasSignature<Slot>)
        return &zel::core::kFunctionTypeToken<typename zel::core::SlotSignature<Slot>::Type>;
    else
        return nullptr;
}

// A slot without a signature would take any operation untyped: every slot
// that is not reserved has one, and a reserved slot has none.
#define ZEL_SLOT_SIGNED(number, name)                                                                                \
    static_assert(kSlotHasSignature<number> != IsReservedName(#name), "slot " #name " lacks its signature");
ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_SIGNED)
#undef ZEL_SLOT_SIGNED

constexpr const void *kSlotTypes[ZEL_FUNCTION_TABLE_SIZE] = {
#define ZEL_SLOT_TYPE_TOKEN(number, name) SlotTypeToken<number>(),
    ZEL_FUNCTION_TABLE_SLOTS(ZEL_SLOT_TYPE_TOKEN)
#undef ZEL_SLOT_TYPE_TOKEN
};

} // namespace

bool zel::core::SlotTakes(u32 slot, const void *type_token)
{
    return slot < ZEL_FUNCTION_TABLE_SIZE && kSlotTypes[slot] && kSlotTypes[slot] == type_token;
}

const char *_ZelGetFunctionTableSlotName(u32 slot)
{
    if (slot >= ZEL_FUNCTION_TABLE_SIZE)
        return nullptr;
    return IsReservedName(kSlotNames[slot]) ? "reserved" : kSlotNames[slot];
}
