/* The access layer's own flash code that every family builds on: the flash
 * chip table and the optional table file of extra chips, identification of a
 * serial flash, the bit-banged serial primitives and the serial operations
 * on them (reads, writes, status register, erases, page and auto-increment
 * programming), the parallel flash command cycles, the generic image and
 * region writers, the shared-image writer and NVM verification built from
 * the flash-module operations, the flash reached through a memory-mapped
 * window, and the flash reached through a software-sequenced flash engine.
 * Family modules put these routines in their function-table slots. */
#ifndef ZEL_FLASH_H
#define ZEL_FLASH_H

#include "zel_flash_calls.h"

/* Codes of the flash code that the shared status header does not name. */
#define ZEL_FLASH_ID_UNKNOWN 0x086A200Eu /* informational class, still a failure */
#define ZEL_FLASH_IMAGE_BAD 0xC86A2010u
#define ZEL_FLASH_WRITE_FAILED 0xC86A2051u
#define ZEL_FLASH_READ_FAILED 0xC86A2052u
#define ZEL_FLASH_REGION_EMPTY 0xC86A2036u
#define ZEL_EEPROM_WRITE_FAILURE 0xC86A200Cu
#define ZEL_FLASH_TABLE_FILE_BAD 0xC86A1011u
#define ZEL_FLASH_TABLE_FILE_MISSING 0xC86A1012u

/* Identifiers and sizes of the chip table. */
#define ZEL_FLASH_CHIP_TABLE_ROWS 67u
#define ZEL_FLASH_ID_GENERIC 0xFDFDu
#define ZEL_FLASH_STRATEGY_PAGE 0u
#define ZEL_FLASH_STRATEGY_AUTO_INCREMENT 1u
#define ZEL_FLASH_STRATEGY_PROTECTED 2u
#define ZEL_FLASH_PAGE_SIZE 256u
/* Serial addresses are 24 bits: offsets from here on cannot be reached. */
#define ZEL_FLASH_SERIAL_ADDRESS_LIMIT 0x1000000u

/* The table file of extra chips, read from the current directory. */
#define ZEL_FLASH_TABLE_FILE_NAME "fparts.txt"
#define ZEL_FLASH_TABLE_NAME_SIZE 50u
#define ZEL_FLASH_TABLE_FIELDS 13u

/* Options of the image and region writers. */
#define ZEL_FLASH_WRITE_ALREADY_ERASED 0x1u
#define ZEL_FLASH_WRITE_NO_MAC_PRESERVE 0x2u
/* Options of the shared-image writer. */
#define ZEL_SHARED_IMAGE_PRESERVE 0x2u
#define ZEL_SHARED_IMAGE_SKIP_OPTION_ROM 0x4u
#define ZEL_FLASH_MODULE_EEPROM 0u
#define ZEL_FLASH_MODULE_OPTION_ROM 7u
#define ZEL_SHARED_IMAGE_MIN_SIZE 0x100000u

/* One row of the table file: the fields of a chip row with its name inline. */
typedef struct _FLASH_CHIP_INFORMATION_EXTERNAL {
    u16 FlashId;
    u32 FlashSize;
    u32 SectorSize;
    u32 BlockSize;
    char Name[ZEL_FLASH_TABLE_NAME_SIZE];
    u32 WriteStrategy;
    u8 ChipEraseCommand;
    u8 SectorEraseCommand;
    u8 BlockEraseCommand;
    u8 ReadCommand;
    u8 ProgramCommand;
    u16 PrefixOpcodes;
    u8 UnprotectRequired;
} FLASH_CHIP_INFORMATION_EXTERNAL;

/* The built-in chips, searched in order; row 0 answers an unknown chip. */
extern const FLASH_CHIP_INFORMATION Global_FlashChipTable[ZEL_FLASH_CHIP_TABLE_ROWS];
/* The record a match in the table file is copied into. */
extern FLASH_CHIP_INFORMATION Global_FlashChipInformation;
/* The table file's rows (null when none is loaded) and their count. */
extern FLASH_CHIP_INFORMATION_EXTERNAL *Global_FlashChipTableExternal;
extern u32 Global_FlashChipTableExternalSize;

/* ---- Chip table and table file ---- */
ZEL_API u8 _ZelGetFlashChipInformationById(u16 *flash_id, const FLASH_CHIP_INFORMATION **row);
ZEL_API STATUS_CODE ZelEnableExternalFlashTable(void);
ZEL_API void ZelReleaseExternalFlashTable(void);
ZEL_API STATUS_CODE _ZelReadFlashTableFromFile(FLASH_CHIP_INFORMATION_EXTERNAL *rows, u32 *count);

/* ---- Serial flash: identification ---- */
ZEL_API STATUS_CODE _ZelSerialGetFlashInformation(ADAPTER_HANDLE adapter);
ZEL_API u8 _ZelSerialGetFlashIdAndSizeJedec(ADAPTER_HANDLE adapter, u32 *size, u16 *id,
                                            const FLASH_CHIP_INFORMATION **row);
ZEL_API u8 _ZelSerialGetFlashIdAndSizeLegacy(ADAPTER_HANDLE adapter, u32 *size, u16 *id,
                                             const FLASH_CHIP_INFORMATION **row);
ZEL_API STATUS_CODE _ZelSerialPopulateFlashInformation(ADAPTER_HANDLE adapter, const FLASH_CHIP_INFORMATION *row,
                                                       u32 size);
ZEL_API void ZelUnprotectFlash(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelSerialFlashWriteStatusRegister(ADAPTER_HANDLE adapter, u8 unprotect);
/* The size a JEDEC capacity byte names for a manufacturer; 0 when it names
 * none this layer can address. */
ZEL_API u32 _ZelSerialFlashSizeFromCapacity(u8 manufacturer, u8 capacity);

/* ---- Serial flash: bit-banged primitives (no handle check) ---- */
ZEL_API void _ZelSerialFlashSetCS(ADAPTER_HANDLE adapter, u8 level);
ZEL_API void _ZelSerialFlashSetSI(ADAPTER_HANDLE adapter, u8 level);
ZEL_API u8 _ZelSerialFlashGetSO(ADAPTER_HANDLE adapter);
ZEL_API void _ZelSerialFlashRaiseClock(ADAPTER_HANDLE adapter);
ZEL_API void _ZelSerialFlashLowerClock(ADAPTER_HANDLE adapter);
ZEL_API void _ZelSerialFlashClockOutBit(ADAPTER_HANDLE adapter, u8 bit);
ZEL_API u8 _ZelSerialFlashClockInBit(ADAPTER_HANDLE adapter);
ZEL_API void _ZelSerialFlashClockOutCommand(ADAPTER_HANDLE adapter, u8 command);
ZEL_API void _ZelSerialFlashClockOutAddress(ADAPTER_HANDLE adapter, u32 address);
/* A response byte: the first one starts with a bit sampled without a clock. */
ZEL_API u8 _ZelSerialFlashReadResponseByte(ADAPTER_HANDLE adapter, u8 first);
ZEL_API void _ZelSerialGetFlashIdGeneric(ADAPTER_HANDLE adapter, u16 *id);
ZEL_API void _ZelSerialFlashWriteEnable(ADAPTER_HANDLE adapter);
ZEL_API void _ZelSerialFlashWriteDisable(ADAPTER_HANDLE adapter);
ZEL_API u8 _ZelSerialFlashReadStatusRegister(ADAPTER_HANDLE adapter);

/* ---- Serial flash: reads and writes ---- */
ZEL_API STATUS_CODE ZelSerialReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelSerialReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelSerialReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelSerialReadFlashImageFromOffset(ADAPTER_HANDLE adapter, u32 count, u8 *buffer, u32 offset,
                                                      ZEL_PROGRESS_CALLBACK progress, u32 base_percent);
ZEL_API STATUS_CODE ZelSerialReadFlashImage(ADAPTER_HANDLE adapter, u32 count, u8 *buffer);
ZEL_API STATUS_CODE ZelSerialWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelSerialWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelSerialWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value);

/* ---- Serial flash: erase and program ---- */
ZEL_API STATUS_CODE _ZelSerialEraseFlashImage(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelSerialEraseFlashRegion(ADAPTER_HANDLE adapter, u32 offset, u32 size);
ZEL_API STATUS_CODE ZelEraseFlashSectorRange(ADAPTER_HANDLE adapter, u32 offset, u32 size);
ZEL_API STATUS_CODE ZelEraseSectorsForImage(ADAPTER_HANDLE adapter, u32 length);
ZEL_API STATUS_CODE _ZelEraseFlashSectors(ADAPTER_HANDLE adapter, u32 length, u8 opcode, u32 unit_size);
ZEL_API STATUS_CODE _ZelAtmelSerialFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                                   u32 start_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelSstSerialFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                                 u32 start_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API void _ZelAtmelSerialWriteFlashFirst8(ADAPTER_HANDLE adapter, u32 address, u8 value);
ZEL_API void _ZelAtmelSerialWriteFlashNext8(ADAPTER_HANDLE adapter, u8 value);
ZEL_API void _ZelSstSerialWriteFlashFirst8(ADAPTER_HANDLE adapter, u32 address, u16 value);
ZEL_API void _ZelSstSerialWriteFlashNext8(ADAPTER_HANDLE adapter, u16 value);

/* ---- Image and region writing ---- */
ZEL_API STATUS_CODE ZelGenericWriteFlashImageEx(ADAPTER_HANDLE adapter, u8 *image, u32 length, u32 flags,
                                                ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGenericWriteFlashImage(ADAPTER_HANDLE adapter, u8 *image, u32 length,
                                              ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGenericWriteFlashRegionEx(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 offset,
                                                 u32 flags, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGenericWriteFlashRegion(ADAPTER_HANDLE adapter, u8 *data, u32 length, u32 offset,
                                               ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelWriteFlashVerifiedImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length, u32 offset,
                                                ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelSerialFlashUsingBarsWriteImageWithSemaphore(ADAPTER_HANDLE adapter, const u8 *data,
                                                                    u32 length, u32 offset,
                                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelSerialFlashUsingBarsWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                                       u32 offset, ZEL_PROGRESS_CALLBACK progress);

/* ---- Parallel flash ---- */
ZEL_API STATUS_CODE _ZelGetFlashIdAndSize(ADAPTER_HANDLE adapter, u32 *size, u16 *id);
ZEL_API u32 _ZelGetFlashSizeById(u16 id);
/* Maps a window of `probe_length` bytes of the adapter's flash, identifies
 * the chip through it and unmaps it, then maps the chip's size cut to what
 * `limit` answers (asked after the identification) and records the chip's
 * identifier, sizes and mapping. No physical address: 0xC86A200D; a probe
 * window that cannot be mapped: 0xC86A8004 with nothing mapped; a final
 * mapping that fails leaves the flash unmapped and answers 0. A `caller`
 * name traces the steps under debug mask 0x200. */
/* Unmaps the adapter's flash when it is mapped and forgets the mapping. */
ZEL_API void _ZelUnmapAdapterFlash(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelMapAndIdentifyParallelFlash(ADAPTER_STRUCTURE *adapter, u32 probe_length,
                                                    u32 (*limit)(ADAPTER_STRUCTURE *adapter), const char *caller);
ZEL_API STATUS_CODE ZelGenericEraseFlashImage(ADAPTER_HANDLE adapter);
ZEL_API u8 _ZelCheckFlashFilled(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelSixByteCommandErase(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelTwoByteCommandErase(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelNonPollingFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                                  ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelPollingFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                               ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelPageFlashWriteImage(ADAPTER_HANDLE adapter, const u8 *data, u32 length,
                                            ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelFlashWaitBit6Toggle(ADAPTER_HANDLE adapter);
/* The programming method the image writer picks for a parallel chip ID:
 * 1 program/verify commands, 2 byte program with toggle polling, 3 page
 * program, 0 none (a serial chip). */
ZEL_API u32 _ZelParallelFlashMethod(u16 id);

/* ---- Shared images and NVM verification ---- */
ZEL_API STATUS_CODE ZelGenericWriteSharedFlashImageEx(ADAPTER_HANDLE adapter, u8 *image, u32 length, u32 flags,
                                                      ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGenericWriteSharedFlashImage(ADAPTER_HANDLE adapter, u8 *image, u32 length,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGenericVerifyNvm(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u32 *failed_module,
                                        u32 *failed_offset, ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelGetFlashImageType(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u32 *type);

/* ---- Memory-mapped flash window ---- */
ZEL_API STATUS_CODE ZelMemReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelMemReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelMemReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelMemWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelMemWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelMemWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelMemReadFlash8WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelMemReadFlash16WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelMemReadFlash32WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelMemWriteFlash8WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u8 value);
ZEL_API STATUS_CODE ZelMemWriteFlash16WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelMemWriteFlash32WithSemaphore(ADAPTER_HANDLE adapter, u32 offset, u32 value);
/* What the window does not cover is read over the serial lines. */
ZEL_API STATUS_CODE ZelMemReadFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, u8 *buffer,
                                        ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelMemReadFlashImageWithSemaphore(ADAPTER_HANDLE adapter, u8 *buffer, u32 *length,
                                                      ZEL_PROGRESS_CALLBACK progress);

/* ---- Software-sequenced flash engine ---- */
/* Control register: address in bits 0-23, opcode in bits 24-27, bit 28 the
 * command was accepted, bit 30 done (with bit 29 clear), bit 31 all done. */
#define ZEL_FLSW_OPCODE_READ 0x00000000u
#define ZEL_FLSW_OPCODE_WRITE 0x01000000u
#define ZEL_FLSW_OPCODE_ERASE 0x02000000u
ZEL_API STATUS_CODE _ZelSetFlswFlashBurstCounter(ADAPTER_HANDLE adapter, u32 bytes);
ZEL_API STATUS_CODE _ZelWriteFlswFlashCommand(ADAPTER_HANDLE adapter, u32 opcode, u32 address);
#ifdef __cplusplus
ZEL_API STATUS_CODE _ZelGetFlswFlashOperationDone(ADAPTER_HANDLE adapter, bool *overallDone);
#endif
ZEL_API STATUS_CODE ZelFlswReadFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 *value);
ZEL_API STATUS_CODE ZelFlswReadFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 *value);
ZEL_API STATUS_CODE ZelFlswReadFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 *value);
ZEL_API STATUS_CODE ZelFlswWriteFlash32(ADAPTER_HANDLE adapter, u32 offset, u32 value);
ZEL_API STATUS_CODE ZelFlswWriteFlash16(ADAPTER_HANDLE adapter, u32 offset, u16 value);
ZEL_API STATUS_CODE ZelFlswWriteFlash8(ADAPTER_HANDLE adapter, u32 offset, u8 value);
ZEL_API STATUS_CODE _ZelFlswFlashWriteEnable(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelFlswFlashWriteDisable(ADAPTER_HANDLE adapter);
ZEL_API STATUS_CODE _ZelFlswReadFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, u32 *buffer,
                                          ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelFlswReadFlashImage(ADAPTER_HANDLE adapter, u32 *buffer, u32 *length,
                                           ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelFlswWriteFlashData(ADAPTER_HANDLE adapter, u32 offset, u32 length, const u32 *data,
                                           ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelFlswWriteFlashRegion(ADAPTER_HANDLE adapter, u8 *data, u32 length, u32 offset,
                                             ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE ZelFlswEraseFlashRegion(ADAPTER_HANDLE adapter, u32 offset, u32 size);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(SerialFlashWriteStatusRegister, STATUS_CODE, u8);
/* The image type slot is called without the adapter. */
typedef STATUS_CODE (*ZEL_FLASH_IMAGE_TYPE_FUNCTION)(const u8 *image, u32 length, u32 *type);
ZEL_SLOT_TYPE(GetFlashImageType, ZEL_FLASH_IMAGE_TYPE_FUNCTION);
namespace zel::flash {
/* How many reads the flash engine's done-wait makes before it gives up
 * (tests shorten it; 0 restores the 10,000,000 reads, at least 10 s). */
void SetFlswDonePolls(u32 polls);
} // namespace zel::flash
#endif

#endif
