/* The SPI controller of the second 40-gigabit MAC generation: bursts of at
 * most 64 bytes (or whole dwords), sector erases and writes, the whole
 * flash erased, and whole images written by the host. */
#ifndef ULVO_DNH_FLASH_H
#define ULVO_DNH_FLASH_H

#include "zel_adapter.h"

ZEL_API STATUS_CODE _ZelDnhReadFlash(ADAPTER_HANDLE handle, u32 offset, u8 *buffer, u32 count);
/* Reads one dword and reports only whether the read succeeded. */
ZEL_API STATUS_CODE _ZelDnhReadFlash32(ADAPTER_HANDLE handle, u32 offset);
ZEL_API STATUS_CODE _ZelDnhReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
ZEL_API STATUS_CODE _ZelDnhReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelDnhWriteFlash(ADAPTER_HANDLE handle, u32 offset, const u8 *data, u32 size);
ZEL_API STATUS_CODE _ZelDnhWriteFlash32(ADAPTER_HANDLE handle, u32 offset, const u8 *data);
ZEL_API STATUS_CODE _ZelDnhEraseFlashSector(ADAPTER_HANDLE handle, u32 sector);
ZEL_API STATUS_CODE _ZelDnhWriteFlashSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 length);
ZEL_API STATUS_CODE _ZelDnhEraseFlashImage(ADAPTER_HANDLE handle);
/* The part's size found by the halving search of one-dword reads. */
ZEL_API STATUS_CODE _ZelDnhDiscoverFlashSize(ADAPTER_HANDLE handle, u32 *size);
ZEL_API STATUS_CODE _ZelDnhWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                             ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelDnhWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress);

#endif
