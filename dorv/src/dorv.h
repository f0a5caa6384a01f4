/* The diagnostics library's public interface: the adapter node (one record
 * per PCI function), the list of node copies built by a bus scan, node
 * opening and release, the node accessors, the user adapter filter and the
 * multi-adapter transmit/receive list. The family test table, the traffic
 * parameters, the test dispatch and the link services have headers of their
 * own, included at the end. */
#ifndef DORV_H
#define DORV_H

#include "zel_adapter.h"
#include "zel_device.h"
#include "zel_link_calls.h"
#include "zel_status.h"
#include "zel_types.h"
#include "dorv_test_table.h"
#include "dorv_txrx.h"

#define DORV_PACKET_CAPTURE_BYTES 16384
#define DORV_TXRX_LIST_SIZE 16

/* Device classes of DorvGenerateAdapterList. */
#define DORV_CLASS_ALL 1u
#define DORV_CLASS_NETWORK 2u
#define DORV_CLASS_SUPPORTED 3u
#define DORV_CLASS_ALTERNATE_NVM 10u

/* Statuses of the library (facility 0xB). */
#define DORV_FUNCTION_TABLE_INIT_FAILURE 0xC86B6006u
#define DORV_CALLBACK_NOT_REGISTERED 0xC86B600Bu
#define DORV_TXRX_LIST_FULL 0xC86B600Du
#define DORV_LOOPBACK_FAILED 0xC86B7015u
#define DORV_ADAPTER_LIST_NOT_GENERATED 0xC86B7016u
#define DORV_LINK_TEST_FAILED 0xC86B8007u

/* Init flags the node reads. */
#define DORV_INIT_TXRX 0x80000000u
#define DORV_INIT_EEPROM 0x20000000u

typedef struct _DIAG_STATS {
    u64 TransmitBitsPerSecond;
    u64 ReceiveBitsPerSecond;
    u64 TransmitMbps;
    u64 ReceiveMbps;
    u64 TotalMbps;
    u64 CurrentTimeStamp;
    u64 PreviousTimeStamp;
    u64 TotalBytesTransmitted;
    u64 TotalBytesReceived;
    u64 PreviousBytesTransmitted;
    u64 PreviousBytesReceived;
    u64 PacketsReceived;
    u64 BadPackets;
    u64 GoodPackets;
    u64 PacketsSent;
    u64 TransmitErrors;
    u64 ReceiveErrors;
    u64 VerificationErrors;
    u64 VerificationSuccess;
    u64 CrcErrors;
    u64 GoodCrcs;
} _DIAG_STATS;

typedef struct _DORV_CORRUPTED_PACKET {
    u8 Stored;
    u8 ReceivedData[DORV_PACKET_CAPTURE_BYTES];
    u8 ExpectedData[DORV_PACKET_CAPTURE_BYTES];
    u32 ErrorOffset;
    u32 CompareLength;
} _DORV_CORRUPTED_PACKET;

typedef struct _DORV_MSIX_VECTOR {
    u64 PhysicalAddress;
    u32 *Address;
    u32 ClearMask;
    u32 Bit;
} _DORV_MSIX_VECTOR;

/* The diagnostics record of one PCI function. */
typedef struct _ADAPTER_NODE {
    ADAPTER_HANDLE AdapterHandle;
    u8 PermanentNetAddress[6];
    _DORV_TEST_TABLE TestTable;
    _DIAG_STATS DiagsStats;
    DEVICE_LOCATION DeviceLocation;
    u8 DeviceInfo[256]; /* PCI_DEVICE image */
    ZEL_DEVICE ZelDevice;
    void *HardwareStats;
    void *RegisterScript;
    void *RegisterScriptTail; /* the script's last operation, for appending */
    u32 ZelInitFlags;
    /* The progress callback: set by registration, cleared by unregistration
     * and node initialisation, never while a test runs on the node. */
    u32 CallbackInterval;
    DORV_PROGRESS_CALLBACK Callback;
    u64 LastCallbackTime;
    void *CallbackUserData;
    u32 CurrentTestStatus;
    _DORV_CORRUPTED_PACKET CorruptedPacket;
    u32 MsiXVectorCount;
    _DORV_MSIX_VECTOR *MsiXVectors;
    u32 *MsiXDmaPage;
    u64 MsiXTableAddress;
    u32 MsiXTableOffset;
    u32 MsiXCapabilityOffset;
    void *MsiDmaPage;
    u64 MsiDmaPagePhysical;
    u32 MsiCapabilityOffset;
    LINK_STATE CachedLinkState;
    u8 RandomTable[256];
    void *PacketInfo;
    _DORV_THREAD_CONTEXT *ThreadContexts;
    u32 ThreadContextCount; /* the number of ThreadContexts */
    void *RxQueueTable;
    u32 PreferredLoopbackMode;
} _ADAPTER_NODE;

/* An element of an adapter list: a node copy and the next element. */
typedef struct _ADAPTER_NODE_LIST {
    _ADAPTER_NODE Node;
    struct _ADAPTER_NODE_LIST *Next;
} _ADAPTER_NODE_LIST;

/* One entry of the user adapter filter; 0xFFFF matches any value. */
typedef struct _DORV_ADAPTER_FILTER {
    u16 VendorId;
    u16 DeviceId;
    u16 SubsystemVendorId;
    u16 SubsystemId;
} DORV_ADAPTER_FILTER;

/* One entry of the multi-adapter transmit/receive list. */
typedef struct _DORV_TXRX_LIST_ENTRY {
    _ADAPTER_NODE *Node;
    u8 MacAddress[6];
    u32 Mode; /* 1 transmit and receive, 2 transmit, 3 receive, 0 none */
    u32 NoLink;
} DORV_TXRX_LIST_ENTRY;

extern DORV_ADAPTER_FILTER *Global_UserAdapterFilter;
extern u32 Global_UserAdapterFilterSize;
extern DORV_TXRX_LIST_ENTRY Global_AdapterTxrxList[DORV_TXRX_LIST_SIZE];
extern u32 Global_TxRxAdapterCount;

/* Adapter lists. */
STATUS_CODE DorvGenerateAdapterList(u32 device_class, u8 open, _ADAPTER_NODE_LIST **head);
void DorvFreeAdapterList(_ADAPTER_NODE_LIST **head);
_ADAPTER_NODE_LIST *DorvGetNthAdapter(_ADAPTER_NODE_LIST *list, u32 index);
u32 DorvGetNumberOfAdaptersInList(const _ADAPTER_NODE_LIST *list);
_ADAPTER_NODE_LIST *DorvGetAdapterNodeFromHandle(ADAPTER_HANDLE handle, _ADAPTER_NODE_LIST *list);
STATUS_CODE DorvSetUserAdapterFilter(DORV_ADAPTER_FILTER *filter, u32 count);
STATUS_CODE DorvFreeUserAdapterFilter(void);
_ADAPTER_NODE_LIST *DorvAddDeviceLocationToList(_ADAPTER_NODE_LIST **head, DEVICE_LOCATION location,
                                                const ZEL_DEVICE *device, u8 open, u32 init_flags);
_ADAPTER_NODE_LIST *DorvAddPciLocationToList(_ADAPTER_NODE_LIST **head, DEVICE_LOCATION location,
                                             const PCI_DEVICE *device, u8 open, u32 init_flags);
_ADAPTER_NODE_LIST *_DorvAddAdapterToList(const _ADAPTER_NODE *node, _ADAPTER_NODE_LIST **head);

/* Nodes. */
STATUS_CODE DorvGenerateAdapterNode(const DEVICE_LOCATION *location, _ADAPTER_NODE *node);
STATUS_CODE DorvInitializeAdapterNode(DEVICE_LOCATION location, const void *device, u8 open, u32 init_flags,
                                      _ADAPTER_NODE *node);
STATUS_CODE DorvInitializeAdapter(u32 init_flags, _ADAPTER_NODE *node);
STATUS_CODE DorvReleaseAdapter(_ADAPTER_NODE *node);
/* The enabled virtual functions of a physical function, opened. */
STATUS_CODE DorvGenerateVirtualAdapterList(ADAPTER_HANDLE handle, _ADAPTER_NODE_LIST **head);
/* That list for the node's adapter, its first `maximum` elements re-opened
 * for tests; the caller frees it with DorvFreeAdapterList. */
_ADAPTER_NODE_LIST *DorvFindAndInitVfs(_ADAPTER_NODE *node, u32 maximum);
/* Finds the node's MSI-X vectors and MSI capability and allocates the DMA
 * pages the interrupt tests watch. */
void DorvSetExtendedInterruptCapabilities(_ADAPTER_NODE *node);

/* Multi-adapter transmit/receive list. */
STATUS_CODE DorvClearTxRxList(void);
STATUS_CODE DorvAddAdapterToTxRxList(_ADAPTER_NODE *node, const u8 *mac_address, u32 mode);
DORV_TXRX_LIST_ENTRY *DorvGetAdapterMultiTxrxList(void);
u32 DorvGetAdapterMultiTxrxListSize(void);

/* Accessors; 0 or null for a null node. */
ADAPTER_HANDLE DorvGetAdapterHandle(const _ADAPTER_NODE *node);
u8 *DorvGetPermanentNetAddress(_ADAPTER_NODE *node);
_DIAG_STATS *DorvGetDiagsStatsStruct(_ADAPTER_NODE *node);
void *DorvGetHardwareStatsStruct(_ADAPTER_NODE *node);
DEVICE_LOCATION *DorvGetDeviceLocationStruct(_ADAPTER_NODE *node);
void *DorvGetDeviceInfoStruct(_ADAPTER_NODE *node);
u32 DorvGetZelInitFlags(const _ADAPTER_NODE *node);
u32 DorvGetCurrentTestStatus(const _ADAPTER_NODE *node);
_DORV_CORRUPTED_PACKET *DorvGetCorruptedPacketData(_ADAPTER_NODE *node);
LINK_STATE *DorvGetCachedLinkState(_ADAPTER_NODE *node);

/* Status texts: the text of a status into buffer (length: in the buffer's
 * size, out the bytes the text needs with its terminator). */
STATUS_CODE DorvGetStatusCodeString(STATUS_CODE status, char *buffer, u32 *length);
const char *_DorvLookupStatusCodeString(STATUS_CODE status, u32 *length);

#include "dorv_tests.h"
#include "dorv_link.h"
#include "dorv_register_tests.h"
#include "dorv_packet.h"
#include "dorv_traffic.h"
#include "dorv_txrx_tests.h"

#endif
