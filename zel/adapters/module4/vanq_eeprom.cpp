// The iWARP cluster EEPROM: 1024 words through the EEPROM command (0x20)
// and data (0x24) registers, the section chain, signatures, the software
// checksum of section 2, the MAC address and whole images.
#include "vanq_i.h"

STATUS_CODE _ZelVanqReadAdapterMacAddress(ADAPTER_HANDLE, u8 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
