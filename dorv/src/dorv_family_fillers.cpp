// Stand-ins for the family test-table fillers whose families' test code is
// not built yet: each fills no slot and answers 0, so a device its module
// claims opens with an empty table. A family's own test file replaces its
// stand-in here when it comes.
#include "dorv.h"
#include "dorv_cable.h"

#define DORV_EMPTY_FILLER(name)                                                                                        \
    STATUS_CODE name(_ADAPTER_NODE *)                                                                                  \
    {                                                                                                                  \
        return ZEL_SUCCESS;                                                                                            \
    }
DORV_EMPTY_FILLER(_DorvKzq7xInitFuncPointers)
DORV_EMPTY_FILLER(_DorvKzv5xInitFuncPointers)
DORV_EMPTY_FILLER(_DorvDulmeInitFuncPointers)
DORV_EMPTY_FILLER(_DorvVanqInitFuncPointers)
DORV_EMPTY_FILLER(_DorvUlvoInitFuncPointers)
DORV_EMPTY_FILLER(_DorvPn40rInitFuncPointers)
DORV_EMPTY_FILLER(_DorvOzukInitFuncPointers)
#undef DORV_EMPTY_FILLER

// Stand-in of the gigabit family's filler: only its copper PHY rule (the
// cable routines) until the family's test table replaces it.
STATUS_CODE _DorvKzq6xInitFuncPointers(_ADAPTER_NODE *node)
{
    _DorvKzq6xInstallCableRoutinesOf(node);
    return ZEL_SUCCESS;
}
