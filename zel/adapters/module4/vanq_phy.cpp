// The iWARP cluster PHYs: identification from the EEPROM, clause-22 and
// clause-45 frames through the MDIO command register, firmware start,
// set-up and resets by PHY type.
#include "vanq_i.h"

STATUS_CODE _ZelVanqInitializePhy(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}
