/* Module 6's SPI flash data operations: single reads and programs, block
 * and whole reads, the page programmers, the erases and the region write. */
#ifndef PN40R_FLASH_DATA_H
#define PN40R_FLASH_DATA_H

#include "pn40r_flash.h"

#define PN40R_FLASH_IS_BUSY 0xC86A2045u

STATUS_CODE _ZelPn40rReadFlash(ADAPTER_HANDLE handle, u32 address, u32 *value, u32 width);
STATUS_CODE _ZelPn40rWriteFlash(ADAPTER_HANDLE handle, u32 address, u32 value, u32 width);
STATUS_CODE _ZelPn40rReadFlash8(ADAPTER_HANDLE handle, u32 address, u8 *value);
STATUS_CODE _ZelPn40rReadFlash16(ADAPTER_HANDLE handle, u32 address, u16 *value);
STATUS_CODE _ZelPn40rReadFlash32(ADAPTER_HANDLE handle, u32 address, u32 *value);
STATUS_CODE _ZelPn40rWriteFlash8(ADAPTER_HANDLE handle, u32 address, u8 value);
STATUS_CODE _ZelPn40rWriteFlash16(ADAPTER_HANDLE handle, u32 address, u16 value);
STATUS_CODE _ZelPn40rWriteFlash32(ADAPTER_HANDLE handle, u32 address, u32 value);
STATUS_CODE _ZelPn40rReadFlashData(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 *length,
                                   ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *length, ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rWriteWholeFlash(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rWriteFlashAtmel(ADAPTER_HANDLE handle, const u8 *data, u32 size, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rEraseFlash(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rEraseFlashAtmel(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rEraseFlashImage(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
STATUS_CODE _ZelPn40rWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset,
                                      ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 offset, u32 flags,
                                        ZEL_PROGRESS_CALLBACK progress);

void _ZelPn40rInitFlashDataFunctions(ADAPTER_FUNCTION_TABLE *table);

#endif
