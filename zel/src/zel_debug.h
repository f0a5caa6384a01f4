/* Debug printing: masked messages to the debug log, the library log
 * "ZKTSDK.LOG", the system log or the OS layer's own log. */
#ifndef ZEL_DEBUG_H
#define ZEL_DEBUG_H

#include "zel_status.h"

#define ZEL_DEBUG_APPLICATION 0x1u
#define ZEL_DEBUG_MAC_READS 0x2u
#define ZEL_DEBUG_MAC_WRITES 0x4u
#define ZEL_DEBUG_TX_SETUP 0x8u
#define ZEL_DEBUG_RX_SETUP 0x10u
#define ZEL_DEBUG_TXRX_LOOP 0x20u
#define ZEL_DEBUG_SHARED_CODE 0x40u
#define ZEL_DEBUG_PHY_READS 0x80u
#define ZEL_DEBUG_PHY_WRITES 0x100u
#define ZEL_DEBUG_INIT 0x200u
#define ZEL_DEBUG_RELEASE 0x400u
#define ZEL_DEBUG_RESET 0x800u
#define ZEL_DEBUG_LINK_RESET 0x1000u
#define ZEL_DEBUG_GET_LINK 0x2000u
#define ZEL_DEBUG_OS 0x4000u
#define ZEL_DEBUG_APP_TRACE 0x8000u
#define ZEL_DEBUG_SDK_TRACE 0x10000u
#define ZEL_DEBUG_KERNEL 0x20000u
#define ZEL_DEBUG_EEPROM 0x40000u
#define ZEL_DEBUG_FLASH 0x80000u
#define ZEL_DEBUG_DIAG 0x100000u
#define ZEL_DEBUG_MEMORY 0x200000u
#define ZEL_DEBUG_BUS_SCAN 0x400000u
#define ZEL_DEBUG_FAILURES 0x800000u
#define ZEL_DEBUG_TIMESYNC 0x1000000u
#define ZEL_DEBUG_USER 0x80000000u
#define ZEL_DEBUG_ALL 0xFFFFFFFFu

#define ZEL_DEBUG_CLASS_COUNT 26
#define ZEL_DEBUG_STACK_DEPTH 256
#define ZEL_SDK_LOG_FILE "ZKTSDK.LOG"

typedef struct _ZEL_DEBUG_CLASS {
    u32 Mask;
    const char *Name;
} ZEL_DEBUG_CLASS;

/* The 26 message classes with their display names, in bit order. */
extern const ZEL_DEBUG_CLASS Global_DebugClasses[ZEL_DEBUG_CLASS_COUNT];

extern u32 Global_DebugPrintMask;
extern u32 Global_SdkDebugPrintMask;
extern u8 Global_DebugPrintToSyslog;
extern u8 Global_FileDebugPrintEnabled;
extern u8 Global_SdkDebugPrintEnabled;

ZEL_API STATUS_CODE ZelMaskedDebugPrint(u32 mask, const char *format, ...) ZEL_PRINTF(2, 3);
ZEL_API STATUS_CODE _ZelMaskedDebugPrintWithTrackFunction(u32 mask, const char *function, u32 line, const char *format, ...)
    ZEL_PRINTF(4, 5);
ZEL_API STATUS_CODE ZelDebugPrint(const char *format, ...) ZEL_PRINTF(1, 2);

ZEL_API void ZelEnableDebugPrint(u32 mask);
ZEL_API void _ZelEnableSdkDebugPrint(u32 mask);
ZEL_API u32 ZelGetCurrentDebugPrintMask(void);
ZEL_API STATUS_CODE ZelDebugPrintPushMask(u32 mask);
ZEL_API STATUS_CODE ZelDebugPrintCheckAndPushMask(u32 check_mask, u32 new_mask, u32 *depth, u8 combine);
ZEL_API u32 ZelDebugPrintPopMask(void);
ZEL_API u32 ZelDebugPrintCheckAndPopMask(u32 check_mask, u32 depth);

ZEL_API void ZelSendDebuggerMessagesToSyslog(u8 on);
ZEL_API u8 ZelIsDebugFileOpen(void);
ZEL_API STATUS_CODE ZelDebugPrintOpenFile(const char *path);
ZEL_API STATUS_CODE ZelDebugPrintCloseFile(void);
ZEL_API STATUS_CODE _ZelSdkDebugPrintOpenFile(void);
ZEL_API STATUS_CODE _ZelSdkDebugPrintCloseFile(void);

ZEL_API u8 _ZelCheckSystemVariableForDebugMask(u32 *mask);
ZEL_API u8 _ZelCheckSystemVariableForSysLog(void);
ZEL_API void _ZelDebugPrintEnvInfo(void);
ZEL_API const char *_ZelGetOsTypeName(u32 type);

/* Returns debug printing to its start state, closing both log files
 * (programs that restart the access layer, and tests). */
ZEL_API void _ZelResetDebugPrintState(void);

/* Start-up use of the environment: library log or system log as asked. */
ZEL_API void _ZelEnableDebugPrintFromEnvironment(void);

#endif
