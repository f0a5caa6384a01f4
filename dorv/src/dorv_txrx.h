/* The parameter record of a traffic or feature test, the stop word shared by
 * a running test and its caller, the per-thread contexts of threaded
 * transmit/receive runs and the small services every traffic loop shares. */
#ifndef DORV_TXRX_H
#define DORV_TXRX_H

#include "zel_os.h"
#include "zel_types.h"

typedef struct _ADAPTER_NODE _ADAPTER_NODE;

/* The stop word: 1 asks a running test to stop. A test never clears a stop
 * request; the caller resets the word before the next test. The bit-error
 * tests also write progress values into it (3 waiting for link, 4 traffic
 * running). The caller's thread or the progress callback may write it while
 * the test reads it. */
typedef u32 _DORV_EVENT;
#define DORV_STOP_REQUESTED 1u

/* A progress callback: takes its user data (the node when the dispatcher
 * registered it), returns nothing, may store 1 into the test's stop word. */
typedef void (*DORV_PROGRESS_CALLBACK)(void *user_data);

/* Packet-format word: payload pattern in bits 0-15, header kind in 16-23,
 * 0xFF in 24-31, held sign-extended. The default is the diagnostic frame
 * (header kind 2) with payload pattern 0. */
#define DORV_DEFAULT_PACKET_FORMAT 0xFFFFFFFFFF020000ull
/* PacketsToSend and PacketsToReceive: 0 and this value mean no limit. */
#define DORV_NO_PACKET_LIMIT 0xFFFFFFFFull

/* Booleans are one byte and count as set only when equal to 1. */
typedef struct _DORV_TXRX_PARAMETERS {
    u64 PacketCountLimit;
    u64 PacketsToSend;
    u64 PacketsToReceive;
    u64 TxDataDescriptor[2];    /* used when UseTxDescriptors is 1 */
    u64 TxContextDescriptor[2];
    u8 UseTxDescriptors;
    u32 PacketSize;
    u32 MinRandomPacketSize;
    u32 MaxRandomPacketSize;
    u32 HwStatErrorThreshold;
    u32 PacketPacingMicrosecondValue;
    u32 TxQueueNumber; /* 0xFFFFFFFF: rotate over all transmit queues */
    u32 RxQueueNumber; /* 0xFFFFFFFF: rotate over the enabled receive queues */
    u32 TxFifoCfg;
    u32 RxFifoCfg;
    u8 ExpectedSourceAddress[6];
    u32 NumberOfDestinationAddresses;
    u32 DiagTestMaxMissingPackets;
    u32 EnableOffloads;
    u64 PacketFormat;
    /* Header options of the packet builder. */
    u8 SourceAddress[6];
    u8 SnapDsap;
    u8 SnapSsap;
    u8 SnapOui[3];
    u32 Ipv4DestinationAddress;
    u32 Ipv4SourceAddress;
    u16 Ipv6SourceAddress[8];
    u16 Ipv6DestinationAddress[8];
    u16 VlanTagControl;
    u8 Ipv6HopLimit;
    u8 Ipv4TimeToLive;
    u32 SctpVerificationTag;
    u16 SourcePort;
    u16 DestinationPort;
    u16 TcpFlagsWord;
    u16 Ipv4FragmentWord;
    u16 GreFlagsWord;
    u32 CtsL3FirstWord;
    u8 UseDefaultHeaderFields;
    u32 PacketVerifyPercentage;
    u32 BytesPerTransmit;
    u32 Threads;
    u32 TestComplexity;
    u8 ClearStatsCounts;
    u8 StopOnDescWbError;
    u8 IgnoreLinkStatus;
    u8 UseDorvHardwareStats;
    u8 ContinueAfterVerifyError;
    u8 ConfirmEveryTransmit;
    u8 DontResetAdapter;
    u8 DontStartAdapter;
    u8 ContinueOnMissingPacket;
    u8 AcceptBroadcastPackets;
    u8 CalculatePacketDataCrc;
    u8 GenerateRandomPacketData;
    u8 GenerateRandomPayloadData;
    u8 GenerateRandomPacketSize;
    u8 GenerateRandomPayloadSize;
    u8 SmartEchoDisabled;
    u8 TxPacketPacingDisabled;
    u8 StopOnHwStatError;
    u8 VlanStrippingEnabled;
    u8 VlanFilteringEnabled;
    u8 AddFabricTag;
    u8 EnableCustomProtocolInfo;
    u8 VerifyHwGeneratedCrc;
    u8 VerifyPacketDataCrc;
    u8 VerifyReceiveData;
    u8 RestrictToExpectedSource;
    u8 EnableThreadedTxrx;
    u8 DropBadPackets;
    u8 LineLoopback;
    u8 DisableK1;
} _DORV_TXRX_PARAMETERS;

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(_DORV_TXRX_PARAMETERS) == 256, "the parameter record is 256 bytes");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, UseTxDescriptors) == 56, "descriptor override flag");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, PacketSize) == 60, "PacketSize");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, ExpectedSourceAddress) == 96, "ExpectedSourceAddress");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, PacketFormat) == 120, "PacketFormat");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, Ipv6SourceAddress) == 148, "Ipv6SourceAddress");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, CtsL3FirstWord) == 200, "CtsL3FirstWord");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, PacketVerifyPercentage) == 208, "PacketVerifyPercentage");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, ClearStatsCounts) == 224, "the booleans");
static_assert(offsetof(_DORV_TXRX_PARAMETERS, DisableK1) == 253, "the last boolean");
#endif

/* One worker thread's context of a threaded transmit/receive run. */
#define DORV_THREAD_BUFFER_BYTES 16384u
typedef struct _DORV_THREAD_CONTEXT {
    u8 *TransmitBuffer;
    u8 *ReceiveBuffer;
    void *Reserved;
    void *PacketInfo;  /* the thread's own copy of the node's packet table */
    u8 MacAddress[6];  /* destination of this thread's packets */
    u64 PacketsReceived;
    u64 PacketsSent;
    /* Packets of this thread that failed verification: summed into the
     * node's VerificationErrors with the two counters above, so a threaded
     * run reports corruption as a single-threaded one does. */
    u64 VerificationErrors;
} _DORV_THREAD_CONTEXT;

/* One started thread: its node and the access layer's thread record. The
 * thread function receives the record. */
typedef struct _DORV_THREAD_RECORD {
    _ADAPTER_NODE *Node;
    u32 Index;
    ZEL_THREAD Thread;
} _DORV_THREAD_RECORD;

/* The size of the node's packet information record, copied per thread. */
#define DORV_PACKET_INFO_BYTES 524532u

/* A zeroed record (caller frees it with ZelFreeMemory); with initialise 1
 * ClearStatsCounts is TRUE and PacketFormat the default. Null when memory ran
 * out. */
_DORV_TXRX_PARAMETERS *DorvAllocateTxrxParametersStructure(u8 initialise);
/* Prints the record at debug mask 0x18. */
void DorvDebugPrintTxrxParametersStructure(const _DORV_TXRX_PARAMETERS *parameters);
/* Counts one packet that left: through the family's UpdateTxStats operation
 * when UseDorvHardwareStats asks for it and the family has one (its status
 * returned unless 0xC86A0003), else into the node (and the first thread
 * context). 1 for a null node or record. */
STATUS_CODE _DorvUpdateTxStats(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters);
/* The node's sent, received and verification-error counters as the sums of
 * its first `count` thread contexts. */
void _DorvUpdateThreadTxrxStats(_ADAPTER_NODE *node, u32 count);
/* Calls the node's progress callback once its interval has passed. */
void _DorvDetermineAndRunTxRxCallback(_ADAPTER_NODE *node);
/* Allocates `count` thread records and contexts (the contexts into the node's
 * ThreadContexts) and initialises the caller's lock; null (nothing left
 * allocated) when memory ran out. */
_DORV_THREAD_RECORD *_DorvAllocateAndInitializeThreadContexts(_ADAPTER_NODE *node, ZEL_SPIN_LOCK *lock, u32 count);
void _DorvFreeThreadContexts(_ADAPTER_NODE *node, _DORV_THREAD_RECORD *records, u32 count);
/* Starts the function once per record through the access layer's thread
 * service, waits for each and refreshes the node's totals; 0. */
STATUS_CODE _DorvCreateAndWaitForThreads(void (*function)(void *record), _DORV_THREAD_RECORD *records, u32 count);
/* The number of transmit/receive threads a run uses, at least 1. */
u32 DorvGetTxrxThreadCount(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *parameters);

#endif
