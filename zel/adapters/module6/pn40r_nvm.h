/* Module 6's NVM: the modules of the base configuration on the flash and in
 * images, module reads and writes, checksums, verification, the ETrack ID
 * and the version text. */
#ifndef PN40R_NVM_H
#define PN40R_NVM_H

#include "pn40r_flash_data.h"

#include <memory>

#include "zel_os.h"

/* A module-sized buffer from the access layer's heap, freed on every path. */
struct Pn40rFreeDeleter {
    void operator()(u8 *p) const { ZelFreeMemory(p); }
};
using Pn40rBuffer = std::unique_ptr<u8, Pn40rFreeDeleter>;

/* A buffer of `size` bytes (at least one), empty when the heap refuses it. */
inline Pn40rBuffer Pn40rAllocateBuffer(u32 size)
{
    return Pn40rBuffer(static_cast<u8 *>(ZelAllocateMemory(size ? size : 1)));
}

#define PN40R_MODULE_BASE 22u
#define PN40R_MODULE_MAC 23u
#define PN40R_MODULE_24 24u
#define PN40R_MODULE_BANK_B 25u
#define PN40R_MODULE_BANK_A 26u
#define PN40R_MODULE_ACTIVE_BANK 28u
#define PN40R_BASE_SIZE 4096u
#define PN40R_CHECKSUM_BASE 0x4546u
#define PN40R_ETRACK_OFFSET 84u
#define PN40R_FLASH_REGION_EMPTY 0xC86A2036u
#define PN40R_POINTERS_CORRUPTED 0xC86A2038u

u8 _ZelPn40rIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelPn40rGetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u32 *position);
u32 _ZelPn40rGetModuleSizeOffsetInBaseConf(u32 module);
u32 _ZelPn40rGetModuleChecksumOffset(u32 module);
STATUS_CODE _ZelPn40rGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset);
STATUS_CODE _ZelPn40rGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size);
STATUS_CODE _ZelPn40rGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u32 *size);
STATUS_CODE _ZelPn40rGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **found,
                                             u32 *module_length);
STATUS_CODE _ZelPn40rReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length);
STATUS_CODE _ZelPn40rWriteFlashModule(ADAPTER_HANDLE handle, u32 module, const u8 *data, u32 length);
/* The checksum of a module's bytes. The covered length is the module's size
 * on the device, also for bytes that come from an image: an image's modules
 * are written into the device's module areas. */
STATUS_CODE _ZelPn40rCalculateModuleChecksumFromBuffer(ADAPTER_HANDLE handle, u32 module, const u8 *bytes,
                                                       u32 length, u16 *checksum);
/* The active bank (bank A or bank B module) from bit 0 of base byte 11; the
 * read's status, the bank left alone when it fails. */
STATUS_CODE _ZelPn40rGetActiveBank(ADAPTER_HANDLE handle, u32 *bank);
STATUS_CODE _ZelPn40rGetModuleChecksum(ADAPTER_HANDLE handle, u32 module, u16 *checksum);
STATUS_CODE _ZelPn40rValidateNvmChecksums(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rUpdateModuleChecksum(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelPn40rUpdateNvmChecksums(ADAPTER_HANDLE handle);
STATUS_CODE _ZelPn40rVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 module, u32 *position,
                                     ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 length, u32 *failed_module, u32 *position,
                               ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rVerifyNvmFileImage(ADAPTER_HANDLE handle, u8 *image, u32 length);
STATUS_CODE _ZelPn40rValidateImageForUpdate(ADAPTER_HANDLE handle, u32 flags, u8 *image, u32 length);
STATUS_CODE _ZelPn40rReadETrackId(ADAPTER_HANDLE handle, u32 *etrack);
STATUS_CODE _ZelPn40rWriteETrackId(ADAPTER_HANDLE handle, u32 etrack);
STATUS_CODE _ZelPn40rGetEepromVersion(ADAPTER_HANDLE handle, char *text);
STATUS_CODE _ZelPn40rGetOriginalETrackIdOffset(u32 *offset);

STATUS_CODE _ZelPn40rSwitchActiveModules(ADAPTER_HANDLE handle, u32 module);
STATUS_CODE _ZelPn40rPreserveModulePointers(ADAPTER_HANDLE handle, u8 *base);
STATUS_CODE _ZelPn40rPreserveMacAddresses(ADAPTER_HANDLE handle, u8 *image, u32 length);
STATUS_CODE _ZelPn40rUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length);
STATUS_CODE _ZelPn40rWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                             ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                       ZEL_PROGRESS_CALLBACK progress);
STATUS_CODE _ZelPn40rWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK progress);

void _ZelPn40rInitNvmFunctions(ADAPTER_FUNCTION_TABLE *table);
void _ZelPn40rInitNvmUpdateFunctions(ADAPTER_FUNCTION_TABLE *table);

#endif
