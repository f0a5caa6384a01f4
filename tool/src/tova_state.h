/* The run state of the diagnostics tool: every Global_ of the tool, declared
 * here and defined in one file, with the call that puts them all back to
 * their starting values at the beginning of a run. */
#ifndef TOVA_STATE_H
#define TOVA_STATE_H

#include <stdio.h>

#include "dorv.h"

/* Adapter indices meaning "all adapters" (selected) and "none" (excluded). */
#define TOVA_ALL_ADAPTERS 0x7FFFu
#define TOVA_NO_SPEED 0xFFFFu

#define TOVA_ERROR_CODE_COUNT 28u
#define TOVA_ERROR_TEXT_SIZE 560u
#define TOVA_SENDRESP_TEXT_SIZE 50u
#define TOVA_MASK_LEVEL_COUNT 12u

/* The time-out of the tests that support one. */
typedef struct _TOVA_TIMEOUT {
    u32 LimitMs;
    u32 ElapsedMs;
    u8 Enabled;
    u8 Expired;
} TOVA_TIMEOUT;

/* Screen and run control. */
extern u8 Global_SilentMode;
extern u8 Global_LoopFlag;
extern u8 Global_LoopCountdown;
extern u8 Global_StopTesting;
extern u32 Global_Pass;
extern u8 Global_Verbose;
extern u8 Global_PrintDiagStats;
extern u8 Global_ShowLink;
extern u8 Global_GuiEnabledFlag;

/* Link speed of the link tests. */
extern u8 Global_ForcedSpeed;
extern u8 Global_AutoNegSpeed;
extern u32 Global_SpeedDuplex;

/* Adapters. */
extern _ADAPTER_NODE_LIST *Global_DeviceList;
extern u32 Global_DeviceListCount;
/* The status of the first function the scan could not read and left out of
 * the list (0 when the list is whole): the numbers of the cards after it are
 * not those of a whole list. */
extern STATUS_CODE Global_DeviceListHole;

/* Logs. */
extern FILE *Global_LogFile;
extern u8 Global_LogFileFlag;
extern u8 Global_ErrorFileFlag;
extern u8 Global_LogfileError;
extern char Global_ErrorCodeStrings[TOVA_ERROR_CODE_COUNT][TOVA_ERROR_TEXT_SIZE];
extern char Global_ErrorMessage[TOVA_ERROR_TEXT_SIZE];
extern char Global_SendRespMessage[TOVA_SENDRESP_TEXT_SIZE];

/* Tests and their callbacks. */
extern _DORV_EVENT Global_TestEvent;
extern TOVA_TIMEOUT Global_TimeoutStructure;
extern u32 Global_TimeoutCmdLineValue;
extern u8 Global_TestCallbackStart;
extern u32 Global_OnvmTestValue;

/* What the callbacks remember from one call to the next. */
extern u32 Global_LastNetworkStatus;
extern u8 Global_NetworkStatusOverwritable;
extern u32 Global_LastSendRespStatus;
extern u64 Global_LastResponderPackets;

/* Debug print masks chosen by a DEBUGLOG number 0 to 11. */
extern const u32 Global_MaskLevels[TOVA_MASK_LEVEL_COUNT];

/* Every Global_ above back to its starting value (silent until the options
 * are read, pass 1, no adapters, no log). */
void TovaResetRunState(void);

#endif
