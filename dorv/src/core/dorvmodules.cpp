// Choosing the family test table of a node: one claim per access-layer
// module, asked in a fixed order, each filling the table through its
// family's filler when the module supports the device.
#include <cstring>

#include "dorv.h"
#include "module_table.h"

namespace {

// The claim of one module: its filler when the module's device check (through
// the module table, so a module put in another's place answers) accepts the
// location. A null filler leaves the table empty and answers 0.
STATUS_CODE ClaimFor(u32 module, STATUS_CODE (*filler)(_ADAPTER_NODE *), DEVICE_LOCATION location,
                     _ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (ZelModuleIsSupportedDevice(&location, module) != 1)
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return filler ? filler(node) : ZEL_SUCCESS;
}

// The modules with a family, in the order they are asked; module 8 (the
// 100-gigabit simulator model) is never asked and module 9 comes last.
STATUS_CODE (*const kClaims[])(DEVICE_LOCATION, _ADAPTER_NODE *) = {
    _DorvInitFuncPointersModule0, _DorvInitFuncPointersModule1, _DorvInitFuncPointersModule2,
    _DorvInitFuncPointersModule3, _DorvInitFuncPointersModule4, _DorvInitFuncPointersModule5,
    _DorvInitFuncPointersModule6, _DorvInitFuncPointersModule7,
};

} // namespace

#define DORV_MODULE_CLAIM(number, filler)                                                                             \
    STATUS_CODE _DorvInitFuncPointersModule##number(DEVICE_LOCATION location, _ADAPTER_NODE *node)                    \
    {                                                                                                                  \
        return ClaimFor(number, filler, location, node);                                                               \
    }
DORV_MODULE_CLAIM(0, _DorvKzq6xInitFuncPointers)
DORV_MODULE_CLAIM(1, _DorvKzq7xInitFuncPointers)
DORV_MODULE_CLAIM(2, _DorvKzv5xInitFuncPointers)
DORV_MODULE_CLAIM(3, _DorvDulmeInitFuncPointers)
DORV_MODULE_CLAIM(4, _DorvVanqInitFuncPointers)
DORV_MODULE_CLAIM(5, _DorvUlvoInitFuncPointers)
DORV_MODULE_CLAIM(6, _DorvPn40rInitFuncPointers)
DORV_MODULE_CLAIM(7, _DorvOzukInitFuncPointers)
DORV_MODULE_CLAIM(9, nullptr)
#undef DORV_MODULE_CLAIM

void _DorvInitFuncPointersToNull(_ADAPTER_NODE *node)
{
    if (node)
        std::memset(&node->TestTable, 0, sizeof(node->TestTable));
}

STATUS_CODE _DorvInitFuncPointers(DEVICE_LOCATION location, _ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    _DorvInitFuncPointersToNull(node);
    // A module that does not own the device, or a filler that fails, lets the
    // search go on.
    for (auto claim : kClaims) {
        if (claim(location, node) == ZEL_SUCCESS)
            return ZEL_SUCCESS;
    }
    return _DorvInitFuncPointersModule9(location, node) == ZEL_SUCCESS ? ZEL_SUCCESS
                                                                       : DORV_FUNCTION_TABLE_INIT_FAILURE;
}
