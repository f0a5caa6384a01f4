/* Every slot's signature in one include: the headers that declare them, for
 * a filler whose rows store into slots of every kind. */
#ifndef ZEL_SLOT_SIGNATURES_H
#define ZEL_SLOT_SIGNATURES_H

#include "eeprom_slots.h"
#include "generic_slots.h"
#include "vf_slot_signatures.h"
#include "zel_adapter.h"
#include "zel_branding.h"
#include "zel_bypass.h"
#include "zel_firmware_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

#endif
