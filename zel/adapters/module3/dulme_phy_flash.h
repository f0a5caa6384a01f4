/* The external PHY around the 10-gigabit adapters: the Nerida PHY's flash
 * through its NVR interface, PHY interface and PHY flash ownership, the
 * over-temperature checks, and the thermal sensor data. */
#ifndef ZEL_MODULE3_DULME_PHY_FLASH_H
#define ZEL_MODULE3_DULME_PHY_FLASH_H

#include "dulme.h"
#include "zel_call_records.h"

STATUS_CODE _ZelDulmeReadNeridaPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 length,
                                             ZEL_PROGRESS_CALLBACK progress);
/* One 256-byte page (the page number counts pages from 0) of the image;
 * bytes past the image's length are written as 0xFF. */
STATUS_CODE _ZelDulmeWriteNeridaPhyFlashPage(ADAPTER_HANDLE handle, u8 *image, u32 page, u32 length, u32 option);
STATUS_CODE _ZelDulmeAcquirePhyInterfaceOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeReleasePhyInterfaceOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeReleasePhyFlashOwnership(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated);
STATUS_CODE _ZelWQ72EmTCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated);
STATUS_CODE _ZelDulmeReadThermalData(ADAPTER_HANDLE handle, void *out);

#endif
