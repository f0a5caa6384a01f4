/* Module 6's SPI flash: the switch's SPI controller reached through BAR4,
 * flash ownership through the lock register, write enable and disable, the
 * busy poll, the status-register write, identification of the chip and the
 * flash information queries. */
#ifndef PN40R_FLASH_H
#define PN40R_FLASH_H

#include "pn40r_family.h"

#define PN40R_SPI_TRANSMIT 0x80000C26u
#define PN40R_SPI_RECEIVE 0x80000C27u
#define PN40R_SPI_HEADER 0x80000C28u
#define PN40R_SPI_CONTROL 0x80000C29u
#define PN40R_FLASH_LOCK 0x80000800u
#define PN40R_FLASH_PAIR_LOW 0x80000442u
#define PN40R_FLASH_PAIR_HIGH 0x80000443u

#define PN40R_SPI_SPEED_MASK 0x3FFu
#define PN40R_SPI_ENABLE 0x400u
#define PN40R_SPI_KEEP_MASK 0x7FFu /* speed and enable */
#define PN40R_SPI_SHIFT_HEADER 0x800u
#define PN40R_SPI_SHIFT_DATA 0x2000u
#define PN40R_SPI_END 0x4000u
#define PN40R_SPI_HEADER_1 0x8000u
#define PN40R_SPI_HEADER_2 0x10000u
#define PN40R_SPI_DATA_1 0x20000u
#define PN40R_SPI_DATA_2 0x40000u
#define PN40R_SPI_CHUNK_SHIFT 19
#define PN40R_SPI_BUSY 0x200000u
#define PN40R_SPI_TRANSACTION_BITS 0x7800u /* bits 11-14 */

#define PN40R_ATMEL_PAGE_SIZE_COMMAND 0x3D2A80A6u
#define PN40R_FLASH_WINDOW 0x100000u
#define PN40R_BUSY_POLLS 100001u

STATUS_CODE _ZelPn40rSetSpiControlRegister(ADAPTER_HANDLE handle, u32 control);
STATUS_CODE _ZelPn40rEnableSpiController(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rDisableSpiController(ADAPTER_HANDLE handle);
/* The control register's current bits 0-10 (speed and enable). */
STATUS_CODE _ZelPn40rSpiControlBase(ADAPTER_HANDLE handle, u32 keep_mask, u32 *base);
STATUS_CODE _ZelPn40rAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing);
STATUS_CODE _ZelPn40rReleaseFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rFlashWriteEnable(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rFlashWriteDisable(ADAPTER_HANDLE handle);
u32 _ZelPn40rIsFlashBusy(ADAPTER_HANDLE handle);
/* The busy poll that also gives the first register access that failed in
 * it (then the chip counts as busy: its state is not known). */
u32 _ZelPn40rPollFlashBusy(ADAPTER_HANDLE handle, STATUS_CODE *access);
/* The write enable with the status of its transaction (the slot's write
 * enable answers 0 whatever it is). */
STATUS_CODE _ZelPn40rSendWriteEnable(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rWriteStatusRegister(ADAPTER_HANDLE handle, u8 selector);
STATUS_CODE _ZelPn40rGetFlashInformation(ADAPTER_STRUCTURE *adapter);
STATUS_CODE _ZelPn40rGetFlashSize(ADAPTER_HANDLE handle, u32 *size);
STATUS_CODE _ZelPn40rGetFlashChipId(ADAPTER_HANDLE handle, u16 *chip_id);
STATUS_CODE _ZelPn40rGetFlashInfoStructure(ADAPTER_HANDLE handle, void *information);
STATUS_CODE _ZelPn40rSetMacAddress(ADAPTER_HANDLE handle, u32 index, u8 *address);

/* Points the flash slots of the table at the functions above. */
void _ZelPn40rInitFlashFunctions(ADAPTER_FUNCTION_TABLE *table);

#endif
