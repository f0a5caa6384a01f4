/* The generic register, interrupt, FIFO, EEPROM and flash-security tests the
 * families use, the register-script records and their file grammar, and the
 * device test entry points and utilities that reach them. */
#ifndef DORV_REGISTER_TESTS_H
#define DORV_REGISTER_TESTS_H

#include <stdio.h>

#include "dorv_test_table.h"
#include "dorv_txrx.h"
#include "zel_adapter.h"

/* Statuses of these tests. */
#define DORV_ADAPTER_NOT_READY 0xC86B600Cu
#define DORV_REGISTER_TEST_FAILED 0xC86B8001u
#define DORV_INTERRUPT_TEST_FAILED 0xC86B8002u
#define DORV_EEPROM_TEST_FAILED 0xC86B8006u
#define DORV_FIFO_TEST_FAILED 0xC86B8009u
#define DORV_TEST_NOT_SUPPORTED 0xC86B8014u
#define DORV_FLASH_TEST_FAILED 0xC86B8015u
#define DORV_SCRIPT_SYNTAX_ERROR 0xC86B8016u
#define DORV_FLASH_SECURITY_FAILED 0xC86B8029u
#define DORV_EEPROM_UNCONFIGURED 0x486B7019u

/* One row of a register matrix (MAC and PHY matrix tests). */
typedef struct _DORV_REGISTER_MATRIX_ENTRY {
    u32 Address;      /* MAC: offset; PHY: page << 16 | register */
    u32 Mask;         /* bits compared */
    u32 ExpectedValue;
    u32 ReadValue;    /* MAC: the value read; PHY: the value before the write */
    u32 WriteValue;
    u32 WriteMask;    /* MAC: applied to WriteValue; 0 means Mask */
    u16 DelayMicroseconds;
    u8 WriteFirst;
    u8 Passed;        /* MAC: a row preset to 1 is written but not checked */
} DORV_REGISTER_MATRIX_ENTRY;

/* One row of a family's register pattern table. */
typedef struct _DORV_PATTERN_REGISTER_ROW {
    u32 Offset;
    u32 ReadMask;
    u32 WriteMask;
    u32 Count; /* consecutive 32-bit registers, 4 bytes apart */
} DORV_PATTERN_REGISTER_ROW;

/* Register-script operations and memory spaces. */
#define DORV_SCRIPT_READ 1u
#define DORV_SCRIPT_COMPARE 2u
#define DORV_SCRIPT_WRITE 3u
#define DORV_SCRIPT_DELAY 4u
#define DORV_SPACE_CSR 1u
#define DORV_SPACE_PHY 2u
#define DORV_SPACE_FIFO 3u
#define DORV_SPACE_EEPROM 4u
#define DORV_SPACE_FLASH 5u
#define DORV_SPACE_PCI 6u
#define DORV_SPACE_MSIX 7u

/* One operation of a register script; the node's RegisterScript is the head. */
typedef struct _DORV_REGISTER_SCRIPT_NODE {
    u32 Operation;
    u32 MemoryType;
    u32 Address;
    u32 Value;
    u32 Mask;
    u32 LineNumber;
    struct _DORV_REGISTER_SCRIPT_NODE *Next;
} DORV_REGISTER_SCRIPT_NODE;

#ifdef __cplusplus
static_assert(sizeof(DORV_REGISTER_MATRIX_ENTRY) == 28, "a matrix row is 28 bytes");
static_assert(sizeof(DORV_PATTERN_REGISTER_ROW) == 16, "a pattern row is 16 bytes");
#endif

/* What scripts may touch beyond registers, PHY and FIFO: writes to the
 * eeprom, flash and pci spaces are refused (as a failed access, status 1)
 * unless enabled; csr addresses must lie in the register window (bytes,
 * default 128 KiB). Process-wide, off by default. */
void DorvSetScriptAccess(u8 allow_persistent_writes, u32 register_window_bytes);

/* ---- Register tests ---- */
STATUS_CODE _DorvGenericTestAdapterRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries,
                                                       u32 count, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestPhyRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries,
                                                   u32 count, _DORV_EVENT *stop);
/* 0, or the mismatch count of the first failing round. */
u32 _DorvPatternTest(_ADAPTER_NODE *node, u32 offset, u32 read_mask, u32 write_mask, u32 count, _DORV_EVENT *stop);
/* The mismatch count. */
u32 _DorvBlockMemoryTest(_ADAPTER_NODE *node, u32 address, u32 value, u32 pattern_mask, u32 count, u32 stride,
                         _DORV_EVENT *stop);
/* The 16-bit random pattern half of the pattern tests, from one draw. */
u32 _DorvScaleRandomTo16Bits(int draw);
/* The random pattern: two draws, the first in the high half. */
u32 _DorvRandomPattern(void);
u32 _DorvSetBitsWithMask(u32 current, u32 value, u32 mask, u32 width);
u8 _DorvCompareBitsWithMask(u32 read, u32 expected, u32 mask, u32 width);

/* ---- Register scripts ---- */
STATUS_CODE _DorvParseOpenScriptFile(_ADAPTER_NODE *node, FILE *file, u32 *line_out);
STATUS_CODE _DorvTestRegistersFromScriptStructure(_ADAPTER_NODE *node, u32 *address_out, u32 *value_out,
                                                  u32 *line_out);
STATUS_CODE _DorvAddRegisterScriptNode(_ADAPTER_NODE *node, u32 operation, u32 memory_type, u32 address, u32 value,
                                       u32 mask, u32 line_number);
STATUS_CODE _DorvFreeRegisterScriptStructure(_ADAPTER_NODE *node);

/* ---- Interrupt, FIFO, EEPROM and flash security ---- */
STATUS_CODE _DorvGenericTestMsiInterrupts(_ADAPTER_NODE *node, u32 cause_register, u32 cause_set_register,
                                          u32 mask_clear_register, u32 mask_set_register, const u8 *enabled_causes);
/* Setup saves the MSI and MSI-X control dwords (each optional) and enables
 * MSI (enable_msi 1) or MSI-X; restore writes the saved ones back. A control
 * dword that does not stick after five tries answers 0xC86B8002. */
STATUS_CODE _DorvGenericSetMsiTypeInterrupts(_ADAPTER_NODE *node, u8 enable_msi, u8 setup, u32 *msi_saved,
                                             u32 *msix_saved);
/* Setup saves the node's vectors' table entries (at most 128) to the save
 * area, then programs them from the vector records; restore writes the saved
 * entries back. A setup read that fails answers its status with the table
 * untouched: the caller then has nothing to test and must not restore. */
STATUS_CODE _DorvGenericSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 setup);
STATUS_CODE _DorvFifoPatternTest(_ADAPTER_NODE *node, u32 dword_count, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvGenericTestEeprom(_ADAPTER_NODE *node, u32 checksum_word_offset);
STATUS_CODE _DorvGenericTestFlashSecurity(_ADAPTER_NODE *node);
void _DorvSeedRandomNumberGenerator(void);

/* ---- Device test entry points and utilities ---- */
STATUS_CODE DorvTestMemoryShorts(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestEcc(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE DorvTestFirmwareInterface(_ADAPTER_NODE *node);
STATUS_CODE DorvCheckHwAlarm(_ADAPTER_NODE *node, void *argument);
STATUS_CODE DorvPreconfiguredIwarpLoopbackTest(_ADAPTER_NODE *node, void *argument);
STATUS_CODE DorvTestCircuitBreakerFilter(_ADAPTER_NODE *node, void *argument);
STATUS_CODE DorvGetCableQuality(_ADAPTER_NODE *node, void *result, void *cable);
u32 DorvIsDesSupported(_ADAPTER_NODE *node, u32 a, u32 b, u32 c, u32 d, u32 e);
STATUS_CODE DorvGetIeeeStats(_ADAPTER_NODE *node, void *statistics);
STATUS_CODE DorvGetBasicHwStats(_ADAPTER_NODE *node, void *statistics);
/* The IEEE statistics operation of families without one of their own: words
 * 0-3 of the IEEE record (all receives, CRC errors, dropped receives, all
 * transmits) from the basic statistics; the basic read's status. */
STATUS_CODE _DorvGenericGetIeeeStats(_ADAPTER_NODE *node, void *statistics);
STATUS_CODE DorvGetRvmStatus(_ADAPTER_NODE *node, u32 *first, u32 *second, u32 *third, u32 a, u32 b);
STATUS_CODE DorvGetCableDiagnostics(void);
STATUS_CODE DorvPerformResetLoop(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 *resets);
STATUS_CODE DorvClearAdapterStatistics(_ADAPTER_NODE *node);
STATUS_CODE DorvParseScriptFile(_ADAPTER_NODE *node, const char *path, u32 *line_out);
STATUS_CODE DorvTestRegistersFromScriptFile(_ADAPTER_NODE *node, const char *path, u32 *address_out,
                                            u32 *value_out, u32 *line_out);
STATUS_CODE DorvTestRegistersFromScriptStructure(_ADAPTER_NODE *node, u32 *address_out, u32 *value_out,
                                                 u32 *line_out);
STATUS_CODE DorvTestAdapterRegistersWithMatrix(_ADAPTER_NODE *node, DORV_REGISTER_MATRIX_ENTRY *entries, u32 count,
                                               _DORV_EVENT *stop);
/* The per-queue receive counts of the node's RxQueueTable back to 0. */
STATUS_CODE _DorvGenericClearMultiQueueStats(_ADAPTER_NODE *node);

#endif
