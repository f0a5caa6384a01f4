// The run state of the diagnostics tool, in one place. The starting values
// are set by TovaResetRunState, which every run calls first.
#include "tova_state.h"

#include <string.h>

u8 Global_SilentMode = 1; // quiet until a run has read its options
u8 Global_LoopFlag;
u8 Global_LoopCountdown;
u8 Global_StopTesting;
u32 Global_Pass;
u8 Global_Verbose;
u8 Global_PrintDiagStats;
u8 Global_ShowLink;
u8 Global_GuiEnabledFlag;

u8 Global_ForcedSpeed;
u8 Global_AutoNegSpeed;
u32 Global_SpeedDuplex;

_ADAPTER_NODE_LIST *Global_DeviceList;
u32 Global_DeviceListCount;
STATUS_CODE Global_DeviceListHole;

FILE *Global_LogFile;
u8 Global_LogFileFlag;
u8 Global_ErrorFileFlag;
u8 Global_LogfileError;
char Global_ErrorCodeStrings[TOVA_ERROR_CODE_COUNT][TOVA_ERROR_TEXT_SIZE];
char Global_ErrorMessage[TOVA_ERROR_TEXT_SIZE];
char Global_SendRespMessage[TOVA_SENDRESP_TEXT_SIZE];

_DORV_EVENT Global_TestEvent;
TOVA_TIMEOUT Global_TimeoutStructure;
u32 Global_TimeoutCmdLineValue;
u8 Global_TestCallbackStart;
u32 Global_OnvmTestValue;

u32 Global_LastNetworkStatus;
u8 Global_NetworkStatusOverwritable;
u32 Global_LastSendRespStatus;
u64 Global_LastResponderPackets;

const u32 Global_MaskLevels[TOVA_MASK_LEVEL_COUNT] = {
    0x00000001, 0x00100001, 0x00080001, 0x00040001, 0x00200001, 0x00500001,
    0x00500219, 0x00504219, 0x00507219, 0x0050721F, 0x00507399, 0xFFFFFFFF,
};

void TovaResetRunState(void)
{
    Global_SilentMode = 1;
    Global_LoopFlag = 0;
    Global_LoopCountdown = 0;
    Global_StopTesting = 0;
    Global_Pass = 1;
    Global_Verbose = 0;
    Global_PrintDiagStats = 0;
    Global_ShowLink = 0;
    Global_GuiEnabledFlag = 0;
    Global_ForcedSpeed = 0;
    Global_AutoNegSpeed = 0;
    Global_SpeedDuplex = TOVA_NO_SPEED;
    Global_DeviceList = nullptr;
    Global_DeviceListCount = 0;
    Global_DeviceListHole = 0;
    Global_LogFile = nullptr;
    Global_LogFileFlag = 0;
    Global_ErrorFileFlag = 0;
    Global_LogfileError = 0;
    memset(Global_ErrorCodeStrings, 0, sizeof(Global_ErrorCodeStrings));
    memset(Global_ErrorMessage, 0, sizeof(Global_ErrorMessage));
    memset(Global_SendRespMessage, 0, sizeof(Global_SendRespMessage));
    Global_TestEvent = 0;
    Global_TimeoutStructure = TOVA_TIMEOUT{};
    Global_TimeoutCmdLineValue = 0;
    Global_TestCallbackStart = 0;
    Global_OnvmTestValue = 0;
    Global_LastNetworkStatus = 0;
    Global_NetworkStatusOverwritable = 0;
    Global_LastSendRespStatus = 0;
    Global_LastResponderPackets = 0;
}
