// Stand-ins for the family test-table fillers whose families' test code is
// not built yet: each fills no slot and answers 0, so a device its module
// claims opens with an empty table. A family's own test file replaces its
// stand-in here when it comes.
#include "dorv.h"

#define DORV_EMPTY_FILLER(name)                                                                                        \
    STATUS_CODE name(_ADAPTER_NODE *)                                                                                  \
    {                                                                                                                  \
        return ZEL_SUCCESS;                                                                                            \
    }
DORV_EMPTY_FILLER(_DorvVanqInitFuncPointers)
#undef DORV_EMPTY_FILLER
