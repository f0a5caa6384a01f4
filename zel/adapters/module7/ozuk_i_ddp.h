/* The module's DDP package operations: download, read-back of the loaded
 * sections, the active package's information, an image's information, and
 * the download-read-compare test. */
#ifndef ZEL_MODULE7_OZUK_I_DDP_H
#define ZEL_MODULE7_OZUK_I_DDP_H

#include "ozuk_adapter.h"

/* The package information record handed to callers. */
typedef struct _OZUK_DDP_PACKAGE_INFO {
    u8 Version[4];  /* a.b.c.d */
    char Name[32];  /* NUL-terminated */
    u8 NameTail[4]; /* the name's last four bytes once more */
} OZUK_DDP_PACKAGE_INFO;
#ifdef __cplusplus
static_assert(sizeof(OZUK_DDP_PACKAGE_INFO) == 40, "the package information record is 40 bytes");
#endif

STATUS_CODE _ZelOzukWriteDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size);
STATUS_CODE _ZelOzukReadDdpPackageSelected(ADAPTER_HANDLE handle, u32 *buffer, u32 size);
STATUS_CODE _ZelOzukGetDdpPackageInfo(ADAPTER_HANDLE handle, void *information);
STATUS_CODE _ZelOzukGetDdpPackageInfoFromBuffer(ADAPTER_HANDLE handle, u8 *package, u32 size, void *information);
STATUS_CODE _ZelOzukTestDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size);

#endif
