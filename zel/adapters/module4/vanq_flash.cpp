// The iWARP cluster flash: the fixed serial part behind the flash command
// (0x28) and data (0x2C) registers.
#include "vanq_i.h"

STATUS_CODE _ZelVanqMapAndIdFlash(ADAPTER_STRUCTURE *)
{
    return ZEL_SUCCESS;
}
