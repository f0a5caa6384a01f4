/* Register-level flash access of a 40-gigabit adapter in blank or firmware
 * debug mode: the serial flash request, serial reads, window and byte-write
 * register writes, the chip's protection, erases, 4 KiB sectors and regions. */
#ifndef ULVO_FLASH_REGISTERS_H
#define ULVO_FLASH_REGISTERS_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelUlvoRequestSerialFlashAccess(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReleaseSerialFlashAccess(ADAPTER_HANDLE handle);
ZEL_API void _ZelUlvoSerialFlashEnableBitInterface(ADAPTER_HANDLE handle);
ZEL_API void _ZelUlvoSerialFlashDisableBitInterface(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoSerialReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoSerialReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelUlvoSerialReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoUnprotectFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoMemWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelUlvoMemWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelUlvoMemWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
/* One byte through the byte-write registers; a named caller gets the
 * messages and 0xC86A2014 for a command register never ready, an unnamed
 * one (the image writer) 0xC86A2051 for both time-outs. */
ZEL_API STATUS_CODE UlvoByteWrite(ADAPTER_HANDLE handle, u32 offset, u8 value, const char *name);
ZEL_API STATUS_CODE _ZelUlvoEmpWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelUlvoEmpWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value);
ZEL_API STATUS_CODE _ZelUlvoEmpWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelUlvoEraseFlashImage(ADAPTER_HANDLE handle);
/* Regions as ZelWriteFlashRegionEx, ZelWriteFlashRegion and
 * ZelEraseFlashRegion take them, the chip unprotected first on the first
 * MAC type: the writes through the access layer's region writer, the
 * erase over the serial lines. */
ZEL_API STATUS_CODE _ZelUlvoWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset,
                                             ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashEraseSector(ADAPTER_HANDLE handle, u32 sector);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashReadSector(ADAPTER_HANDLE handle, u32 sector, u8 *buffer, u32 *length);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashWriteSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 length);

/* Whole images on a blank flash through the byte-write registers (flag
 * 0x1: no erase first; 0x2: no addresses carried, no checksum after), and
 * the checksum word of the raw flash rewritten. */
ZEL_API STATUS_CODE _ZelUlvoWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoBlankFlashUpdateChecksum(ADAPTER_HANDLE handle);
/* Shared by both image writers: whether the flash holds an image (its first
 * ten bytes not all erased), and the device's addresses carried into the
 * image's valid bank. */
ZEL_API bool UlvoBlankImagePresent(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE UlvoCarryAddressesIntoImage(ADAPTER_HANDLE handle, u8 *image, u32 size);

#endif
