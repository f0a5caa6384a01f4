/* The memories and firmware of the external PHYs and retimers behind a
 * 40-gigabit port: the PHY flash ownership (NVM plus PHY interface), the QSM
 * PHY's EEPROM behind its I2C registers, the Orrimo retimer's EEPROM found
 * on an I2C port, the Nerida PHY's flash with its port search; the QSM PHY's
 * SBus window, SCPU interrupts, microcode and NIMB loads with their
 * versions; the Halvik firmware load and the Lodrevan versions. */
#ifndef ULVO_PHY_MEMORY_H
#define ULVO_PHY_MEMORY_H

#include "phy_flash.h"
#include "ulvo_adapter.h"

#define ULVO_PHY_TIMEOUT 0xC86A0004u
#define ULVO_PHY_CHECK_FAILED 0xC86A8002u
#define ULVO_PHY_CRC_FAILED 0xC86A2042u
#define ULVO_PHY_TOO_LARGE 0xC86A2010u
#define ULVO_QSM_EEPROM_SIZE 0x10000u

/* Prints the message when the step failed; passes its status on. */
ZEL_API STATUS_CODE _ZelUlvoPhyStep(STATUS_CODE status, const char *message);

/* ---- PHY flash ownership ---- */
ZEL_API STATUS_CODE _ZelUlvoAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReleasePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoNeridaAcquirePhyFlashOwnership(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoNeridaReleasePhyFlashOwnership(ADAPTER_HANDLE handle);

/* ---- QSM EEPROM ---- */
/* The EEPROM window of a QSM PHY, whichever family's port it sits on: opening
 * saves the fuse control (31.F418) and sets its bit 0, then pulses the reset
 * control (31.F404) 0x3000, 0x2000; closing restores the fuse control and
 * clears the reset control. An opening whose reset step fails closes the
 * window again before it answers the failure. The byte, image, erase and detect operations
 * below reach the PHY and the preparation through the adapter's slots. */
ZEL_API STATUS_CODE _ZelQsmOpenEepromWindow(ADAPTER_HANDLE handle, u16 *saved_fuses);
ZEL_API STATUS_CODE _ZelQsmCloseEepromWindow(ADAPTER_HANDLE handle, u16 saved_fuses);
ZEL_API STATUS_CODE _ZelUlvoQsmPrepareEepromAccess(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmReleaseEepromAccess(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmWaitForEepromOperationCompletion(ADAPTER_HANDLE handle, u8 *data);
ZEL_API STATUS_CODE _ZelUlvoQsmReadPhyEepromByte(ADAPTER_HANDLE handle, u32 address, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoQsmWritePhyEepromByte(ADAPTER_HANDLE handle, u32 address, u8 value);
ZEL_API STATUS_CODE _ZelUlvoQsmReadPhyEeprom8(ADAPTER_HANDLE handle, u32 address, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoQsmWritePhyEeprom8(ADAPTER_HANDLE handle, u32 address, u8 value);
ZEL_API STATUS_CODE _ZelUlvoQsmDetectPhyEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmErasePhyEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size,
                                                  ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoQsmWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                                   ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoQsmSetEepromAccessParameters(ADAPTER_HANDLE handle, u32 a, u32 b, u32 c);

/* ---- Orrimo retimer EEPROM ---- */
ZEL_API STATUS_CODE _ZelUlvoOrrimoDetectI2CPhyEeprom(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoOrrimoReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size,
                                                     ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoOrrimoWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size,
                                                      ZEL_PROGRESS_CALLBACK progress);

/* ---- Nerida PHY flash ---- */
ZEL_API STATUS_CODE _ZelUlvoDetectPhyFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReadPhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
ZEL_API STATUS_CODE _ZelUlvoWritePhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelUlvoErasePhyFlash(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoReadPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoWritePhyFlashImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                               ZEL_PROGRESS_CALLBACK progress);

/* ---- QSM SBus window, SCPU interrupts and versions ---- */
/* One SCPU interrupt: kind (1 SBus master, 2 SerDes), code, check (bits
 * 0-15 mask, bits 16-31 expected value). */
typedef struct _ULVO_QSM_INTERRUPT {
    u32 Kind;
    u32 Code;
    u32 Check;
} ULVO_QSM_INTERRUPT;
#ifdef __cplusplus
static_assert(sizeof(ULVO_QSM_INTERRUPT) == 12, "an interrupt record is three u32");
#endif
extern const ULVO_QSM_INTERRUPT Global_QsmInterrupt[7];

/* The KR training log of a lane: 39 words. */
typedef struct _ULVO_QSM_KR_TRAINING_LOG {
    u16 Word[39];
} ULVO_QSM_KR_TRAINING_LOG;

ZEL_API STATUS_CODE _ZelUlvoQsmExecuteSbusRamAccess(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmReadSbusBurstIndirect32(ADAPTER_HANDLE handle, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoQsmWriteSbusBurstIndirect32(ADAPTER_HANDLE handle, u32 value);
ZEL_API STATUS_CODE _ZelUlvoQsmReadSbusIndirect32(ADAPTER_HANDLE handle, u32 receiver, u32 address, u32 *value);
ZEL_API STATUS_CODE _ZelUlvoQsmWriteSbusIndirect32(ADAPTER_HANDLE handle, u32 receiver, u32 address, u32 value);
ZEL_API STATUS_CODE _ZelUlvoQsmGetDataFromSbusInterface(ADAPTER_HANDLE handle, u8 receiver,
                                                        ULVO_QSM_INTERRUPT interrupt, u16 request, u16 *result);
ZEL_API STATUS_CODE _ZelUlvoQsmGetFirmwareVersionSerdes(ADAPTER_HANDLE handle, u16 *revision, u16 *build);
ZEL_API STATUS_CODE _ZelUlvoQsmGetFirmwareVersionSbus(ADAPTER_HANDLE handle, u16 *revision, u16 *build);
ZEL_API STATUS_CODE _ZelUlvoQsmGetFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind,
                                                    PHY_FIRMWARE_VERSION_RECORD *record);
ZEL_API STATUS_CODE _ZelUlvoQsmGetFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text, u32 size);
ZEL_API STATUS_CODE _ZelUlvoQsmGetKrTrainingLogs(ADAPTER_HANDLE handle, u32 lane, ULVO_QSM_KR_TRAINING_LOG *log);

/* ---- QSM microcode and NIMB loads ---- */
ZEL_API STATUS_CODE _ZelUlvoQsmUploadFirmwareModule(ADAPTER_HANDLE handle, u32 kind, u8 *buffer, u32 size,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoQsmGetUcodeModuleFromBuffer(ADAPTER_HANDLE handle, u32 kind, const u16 *words, u32 size,
                                                        const u16 **data, u32 *count);
ZEL_API STATUS_CODE _ZelUlvoQsmConfigureSbusFwUpload(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmConfigureSerdesFwUpload(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmRestoreSbusConfigurationAfterFwUpload(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmRestoreSerdesConfigurationAfterFwUpload(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoQsmUploadFirmwareIndirect(ADAPTER_HANDLE handle, u32 kind, const u16 *words, u32 count,
                                                      ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoQsmExecuteNimbCommand(ADAPTER_HANDLE handle, u16 command);
ZEL_API STATUS_CODE _ZelUlvoQsmUploadNimbFirmware(ADAPTER_HANDLE handle, const u16 *words, u32 count, u8 hold_in_reset,
                                                  ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoQsmDownloadNimbFirmware(ADAPTER_HANDLE handle, u16 *buffer, u32 *count);

/* ---- Halvik firmware and Lodrevan versions ---- */
/* One clause-45 register write: MMD, register, value. */
typedef struct _ULVO_PHY_REGISTER_WRITE {
    u32 Mmd;
    u32 Register;
    u32 Value;
} ULVO_PHY_REGISTER_WRITE;
#ifdef __cplusplus
static_assert(sizeof(ULVO_PHY_REGISTER_WRITE) == 12, "a register triple is three u32");
#endif
extern const ULVO_PHY_REGISTER_WRITE TqmWriteSequencePriorUpload[59];
extern const ULVO_PHY_REGISTER_WRITE TqmWriteSequencePostUpload[9];
ZEL_API STATUS_CODE _ZelUlvoWriteMultiplePhyRegisters(ADAPTER_HANDLE handle, const ULVO_PHY_REGISTER_WRITE *writes,
                                                      u32 count);
ZEL_API STATUS_CODE _ZelUlvoTqmUploadFirmware(ADAPTER_HANDLE handle, const u8 *buffer, u32 size,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoTqmUploadFirmwareModule(ADAPTER_HANDLE handle, u32 kind, u8 *buffer, u32 size,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoLodrevanGetPhyFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind,
                                                           PHY_FIRMWARE_VERSION_RECORD *record);
ZEL_API STATUS_CODE _ZelUlvoLodrevanGetPhyFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text,
                                                                 u32 size);

/* The PHY memory and firmware rows of the operation table (after the
 * feature rows, whose ownership stand-ins they replace). */
ZEL_API void _ZelUlvoFillPhyMemorySlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

#endif
