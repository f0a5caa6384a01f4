/* Module 8, the 100-gigabit family's simulator model: the module-private
 * record (the simulator's shared-code record first), its statuses and the
 * glue operations of its one-run function table. */
#ifndef ZEL_MODULE8_OZUKX_I_H
#define ZEL_MODULE8_OZUKX_I_H

#include "../module7/ozuk_adapter.h"
#include "ozukx_hw.h"

#define OZUKX_MAC_TYPE 0x80001u
#define OZUKX_FAMILY 8u
#define OZUKX_RESET_FAILED 0xC86A2005u

typedef struct _OZUKX_PRIVATE {
    struct hw_100g_sim Hw;
    u8 AdminQueueEnabled;
    u8 ProgrammingMode1;
    u8 RegisterBarMappedHere;
} OZUKX_PRIVATE;

#ifdef __cplusplus
namespace zel::ozukx {
inline OZUKX_PRIVATE *PrivateOf(const ADAPTER_STRUCTURE *adapter)
{
    return adapter ? static_cast<OZUKX_PRIVATE *>(adapter->FamilyPrivate) : nullptr;
}
inline hw_100g_sim *HwOf(const ADAPTER_STRUCTURE *adapter)
{
    OZUKX_PRIVATE *block = PrivateOf(adapter);
    return block ? &block->Hw : nullptr;
}
/* The open module-8 adapter behind a handle, or null. */
inline ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle)
{
    return zel::ozuk::OpenAdapter(handle);
}
} // namespace zel::ozukx
#endif

/* Open, release, start, stop, resets. */
STATUS_CODE _ZelOzukxInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags);
STATUS_CODE _ZelOzukxReleaseAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxStartAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxStopAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxResetAdapter(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxResetAdapterEx(ADAPTER_HANDLE handle, u32 kind);
STATUS_CODE _ZelOzukxGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                      u64 *physical);
void _ZelOzukxInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
u32 _ZelOzukxGetAdapterFamily(ADAPTER_HANDLE handle);

/* Admin queue; the tools-queue operations do nothing here. */
STATUS_CODE _ZelOzukxInitializeAdminQ(ADAPTER_HANDLE handle, u32 entries);
STATUS_CODE _ZelOzukxShutdownAdminQ(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                   u32 buffer_size, s32 flags);
STATUS_CODE _ZelOzukxReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                      u32 buffer_size, s32 *pending);
STATUS_CODE _ZelOzukxAquireToolsAq(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxReleaseToolsAq(ADAPTER_HANDLE handle);

/* Registers. */
void *_ZelOzukxGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
STATUS_CODE _ZelOzukxReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelOzukxWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);

/* The shadow RAM as the access layer's EEPROM, and the flash glue. */
STATUS_CODE _ZelOzukxGetShadowRamSize(ADAPTER_HANDLE handle, u32 *words);
STATUS_CODE _ZelOzukxReadShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 *value);
STATUS_CODE _ZelOzukxReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer);
STATUS_CODE _ZelOzukxWriteShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 value);
STATUS_CODE _ZelOzukxWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 flag, void *reference);
STATUS_CODE _ZelOzukxWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 flag, u32 unused,
                                               void *reference);
STATUS_CODE _ZelOzukxVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum);
STATUS_CODE _ZelOzukxUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukxReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length);
STATUS_CODE _ZelOzukxReadETrackId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE _ZelOzukxWriteETrackId(ADAPTER_HANDLE handle, u32 id);
STATUS_CODE _ZelOzukxGetEepromVersion(ADAPTER_HANDLE handle, char *text);
u8 _ZelOzukxIsShadowRamWordAPointer(ADAPTER_HANDLE handle, u32 offset);
u32 _ZelOzukxGetFlashProgrammingMode(ADAPTER_HANDLE handle);
/* The wait for the firmware's completion event of an NVM update. */
STATUS_CODE _ZelOzukxWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u32 offset, u16 length);
#endif
