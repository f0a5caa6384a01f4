/* The module's side-band register access, resets, the firmware-activation
 * reset and its wait, interrupts, the PHY-register operations and identity
 * answers. */
#ifndef ZEL_MODULE7_OZUK_I_RESET_H
#define ZEL_MODULE7_OZUK_I_RESET_H

#include "ozuk_adapter.h"

/* Polls of 500 ms of the reset wait; polls of 100 ms of the global reset. */
#define OZUK_RESET_WAIT_POLLS 61u
#define OZUK_GLOBAL_RESET_POLLS 300u

STATUS_CODE _ZelOzukReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 address, u32 destination, u32 *value);
STATUS_CODE _ZelOzukWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 address, u32 destination, u32 value);
ZEL_API STATUS_CODE _ZelOzukResetAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelOzukResetAdapterEx(ADAPTER_HANDLE handle, u32 kind);
STATUS_CODE _ZelOzukGlobalReset(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
STATUS_CODE _ZelOzukReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value);
/* A clause-45 register of the external PHY over the admin queue's MDIO
 * commands (ozuk_i_mdio.cpp). */
STATUS_CODE _ZelOzukReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value);
STATUS_CODE _ZelOzukWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value);
STATUS_CODE _ZelOzukWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value);
u32 _ZelOzukGetAdapterFamily(ADAPTER_HANDLE handle);
/* The shared-code record's FPGA-model flag. */
u8 _ZelOzukIsFpgaDevice(ADAPTER_HANDLE handle);
/* The device serial number, whose capability this family places at 0x150. */
STATUS_CODE _ZelOzukReadSerialNumber(ADAPTER_HANDLE handle, u64 *serial);
/* The PF's logical port (ozuk_txrx_stats.cpp). */
ZEL_API u32 _ZelOzukGetLanPort(ADAPTER_HANDLE handle);
/* The same with the register read's status, for a command addressed to the
   port: a port that cannot be read is no port 0. */
STATUS_CODE _ZelOzukReadLanPort(ADAPTER_HANDLE handle, u32 *port);
STATUS_CODE _ZelOzukActivateNewFirmware(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukWaitForResetCompletion(ADAPTER_HANDLE handle);

#endif
