/* Module 6's transmit and receive queues: placeholders the life cycle calls
 * until the queues are programmed. */
#include "pn40r_queues.h"

STATUS_CODE _ZelPn40rAllocateTransmitResources(ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; }
STATUS_CODE _ZelPn40rAllocateReceiveResources(ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; }
STATUS_CODE _ZelPn40rFreeTransmitResources(ADAPTER_HANDLE) { return ZEL_SUCCESS; }
STATUS_CODE _ZelPn40rFreeReceiveResources(ADAPTER_HANDLE) { return ZEL_SUCCESS; }
STATUS_CODE _ZelPn40rSetupTxRxResources(ADAPTER_HANDLE) { return ZEL_SUCCESS; }
u32 _ZelPn40rGetQueueTxMode(ADAPTER_HANDLE, u32) { return 0; }
STATUS_CODE _ZelPn40rSetTxModeInAllQueues(ADAPTER_HANDLE, u32) { return ZEL_SUCCESS; }
STATUS_CODE _ZelPn40rUpdateTxRxStatistics(ADAPTER_HANDLE, u8, u8) { return ZEL_SUCCESS; }
void _ZelPn40rInitQueueFunctions(ADAPTER_FUNCTION_TABLE *) {}
void _ZelPn40rInitPacketFunctions(ADAPTER_FUNCTION_TABLE *) {}
