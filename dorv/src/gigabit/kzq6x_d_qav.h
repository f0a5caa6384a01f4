/* The JQ40 and JQ63 time-aware shaping tests: the configuration records of
 * the engine, the save and restore of the shaping registers, and the steps
 * the engine is made of. One shaping test runs in a process at a time: the
 * save area and the measurement state are process-wide. */
#ifndef DORV_KZQ6X_D_QAV_H
#define DORV_KZQ6X_D_QAV_H

#include "kzq6x_d.h"

/* The engine keeps state for at most this many transmit queues. */
#define KZQ6X_QAV_MAX_QUEUES 4u
#define KZQ6X_QAV_MAX_IDLE_SLOPE 61034u

typedef struct _KZQ6X_QAV_QUEUE {
    u8 Enabled;
    u32 TxBufferSize;       /* at most 60 */
    u8 TxPrefetchThreshold; /* at most 16 */
    u8 MainQueuePriority;   /* 0 or 1 */
    u8 QavQueuePriority;    /* at most 3 */
    u8 SrModeEnabled;
    u32 IdleSlope; /* at most 61034 */
    u32 CreditMax;
} KZQ6X_QAV_QUEUE;

typedef struct _KZQ6X_QAV_GLOBAL {
    u32 TxPacketMaxSize; /* at most 9727 */
    u8 QavModeActive;
    u32 FetchingPolicy; /* 0 round robin, 1 most empty first */
    u32 LaunchPolicy;   /* 0 strict priority, 1 stream reservation */
    u8 FetchTimerEnabled;
    u8 LaunchTimerEnabled;
    KZQ6X_QAV_QUEUE *Queues;
    u8 NumberOfQueues;
} KZQ6X_QAV_GLOBAL;

/* The register accesses of a shaping step, each checked: the first that did
 * not reach the device is kept as the step's answer, and from then on the
 * step reads and writes nothing more (a value read to be changed that failed
 * would put its bits over zeros; the registers saved are put back at the
 * test's end). */
struct Kzq6xQavRegisters {
    ADAPTER_HANDLE handle;
    STATUS_CODE first = ZEL_SUCCESS;

    u32 Read(u32 offset)
    {
        u32 value = 0;
        if (first == ZEL_SUCCESS)
            first = ZelReadMacRegister32(handle, offset, &value);
        return first == ZEL_SUCCESS ? value : 0;
    }
    void Write(u32 offset, u32 value)
    {
        if (first == ZEL_SUCCESS)
            first = ZelWriteMacRegister32(handle, offset, value);
    }
};

/* The fourteen shaping registers, in the order they are saved. */
extern const u32 Kzq6xQavSavedRegisters[14];

STATUS_CODE _DorvConfigureQavTest(_ADAPTER_NODE *node, u32 test_id, LINK_SETTINGS *settings,
                                  KZQ6X_QAV_GLOBAL *global);
STATUS_CODE _DorvSetQavConfigurationGlobalParameters(_ADAPTER_NODE *node, const KZQ6X_QAV_GLOBAL *global);
STATUS_CODE _DorvSetQavConfigurationQueueParameters(_ADAPTER_NODE *node, u32 queue, const KZQ6X_QAV_GLOBAL *global);
/* Operation 0 saves the shaping registers (a failed read saves nothing and
 * answers its status), 1 restores them once saved. */
STATUS_CODE QavTestsRegistersContext(_ADAPTER_NODE *node, u32 operation);
u32 _DorvProfileMultiQueueTxTraffic(_ADAPTER_NODE *node, u32 test_id, u32 index, u32 *underruns);
u8 _DorvCheckIfTrafficInRange(_ADAPTER_NODE *node, u32 test_id, u32 index);
STATUS_CODE _DorvJQ40QavPriorityTest(_ADAPTER_NODE *node, KZQ6X_QAV_GLOBAL *global);
/* The measurement of a check: bandwidth from a packet count over an elapsed
 * time in nanoseconds; 0 for no elapsed time. */
u64 _DorvQavBandwidth(u64 packets, u64 line_rate, u64 elapsed_ns);

#endif
