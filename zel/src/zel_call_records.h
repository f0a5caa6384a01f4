/* Records that callers and family modules exchange through the flash, link,
 * transmit/receive, offload and time-synchronisation calls, and the parts of
 * an open adapter's record those calls keep: the flash information block,
 * the resource-calculation methods, the packet context, the offload
 * parameter records with their filter tables, and the time-synchronisation
 * parameters. */
#ifndef ZEL_CALL_RECORDS_H
#define ZEL_CALL_RECORDS_H

#include <stddef.h>

#include "function_table.h"

/* Progress of a long flash or NVM operation, a percentage 0 to 100. */
typedef void (*ZEL_PROGRESS_CALLBACK)(u32 percent);

/* ---- Flash ---- */

/* One row of the flash chip table, also kept in the adapter's flash block. */
typedef struct _FLASH_CHIP_INFORMATION {
    u16 FlashId;      /* manufacturer byte high, device byte low */
    u32 FlashSize;    /* bytes; 0: from the identification */
    u32 SectorSize;   /* small erase unit; 0 none */
    u32 BlockSize;    /* large erase unit; 0 none */
    const char *Name; /* shown to users */
    u32 WriteStrategy; /* 0 page program, 1 two-byte auto-increment, 2 protected */
    u8 ChipEraseCommand;
    u8 SectorEraseCommand;
    u8 BlockEraseCommand;
    u8 ReadCommand;
    u8 ProgramCommand;
    u16 PrefixOpcodes; /* low byte write enable, high byte a second prefix */
    u8 UnprotectRequired;
} FLASH_CHIP_INFORMATION;

typedef void (*ZEL_BIT_BANG_INTERFACE)(ADAPTER_HANDLE handle);

/* The flash information block of an open adapter, zeroed at open and filled
 * by the family module and the flash identification. ZelGetFlashInfoStructure
 * hands out a 160-byte copy of it. */
typedef struct _ZEL_FLASH_INFORMATION {
    u16 FlashId;
    u32 FlashSize;     /* size of the exposed flash window */
    u32 FlashChipSize; /* size of the chip itself */
    u64 FlashPhysicalAddress;
    void *FlashMappedAddress; /* null: not mapped */
    u32 FlashMappingLength;   /* the family module's own fields */
    u8 FlashModuleFlag;
    u32 BitBangControlRegister;
    u32 BitBangClockMask;
    u32 BitBangChipSelectMask;
    u32 BitBangDataRegister;
    u32 BitBangDataInMask;
    u32 BitBangDataOutMask;
    u32 BitBangDataOutShift;
    ZEL_BIT_BANG_INTERFACE EnableBitBangInterface;
    ZEL_BIT_BANG_INTERFACE DisableBitBangInterface;
    u32 FlswControlRegister;
    u32 FlswDataRegister;
    u32 FlswCountRegister;
    FLASH_CHIP_INFORMATION ChipInformation;
    u8 FlashInformationValid;
    u8 ReadOwnershipHeld;  /* 1 while flash ownership for reading is held */
    u8 WriteOwnershipHeld; /* 1 while flash ownership for writing is held */
} ZEL_FLASH_INFORMATION;

#define ZEL_FLASH_INFORMATION_SIZE 160

/* ---- Link ---- */

/* The link state a family reports, 36 bytes. Speeds use the speed-duplex
 * bits: 0x1 10 half, 0x2 10 full, 0x4 100 half, 0x8 100 full, 0x10 1000 half,
 * 0x20 1000 full, 0x400 2500 full. */
typedef struct _LINK_STATE {
    u32 Size; /* 36 */
    u8 LinkEstablished;
    u32 SpeedDuplex; /* 0xFFFF unknown */
    u32 FlowControl;
    u8 LinkEstablishedCopy;
    u32 MediaType;
    u32 LoopbackMode;
    u32 Reserved[2];
} LINK_STATE;

/* ---- Transmit and receive ---- */

/* One transmit ring as a family keeps it; callers may ask for a copy. */
typedef struct _TX_QUEUE_CONTROL {
    u64 RingPhysicalAddress;
    void *Ring;
    u32 DescriptorCount;
    u32 Spare;
    u32 NextToUse;
    u32 FreeCount;
    u32 HeadRegister;
    u32 TailRegister;
    u64 HeadWriteBackPhysicalAddress;
    void *HeadWriteBack;
    u32 DescriptorType;
    u32 *BufferIndexes;
} TX_QUEUE_CONTROL;

/* One receive ring as a family keeps it; callers may ask for a copy. */
typedef struct _RX_QUEUE_CONTROL {
    u64 RingPhysicalAddress;
    void *Ring;
    void *CompletedCopies;
    u32 DescriptorCount;
    u32 NextToCheck;
    u32 ReadyCount;
    u64 *BufferPhysicalAddresses;
    void **Buffers;
    u32 BufferCount;
    u32 HeadRegister;
    u32 TailRegister;
    u32 DescriptorType;
} RX_QUEUE_CONTROL;

/* One entry of the adapter's transmit-buffer pool, 24 bytes. */
typedef struct _ZEL_TX_BUFFER_ENTRY {
    u64 PhysicalAddress;
    void *VirtualAddress;
    u32 ReferenceCount; /* 0: free */
    u32 Owner;          /* queue number + 1 of the holder; 0 none */
} ZEL_TX_BUFFER_ENTRY;

/* The statistics a family hands out: 84 accumulated counters. */
#define ZEL_STATISTICS_COUNTERS 84
typedef struct _ADAPTER_STATISTICS {
    u64 Counter[ZEL_STATISTICS_COUNTERS];
} ADAPTER_STATISTICS;

/* Resource-calculation methods of the transmit and receive paths. */
#define ZEL_RESOURCE_METHOD_DEFAULT 0u
#define ZEL_RESOURCE_METHOD_WRITE_BACK 1u
#define ZEL_RESOURCE_METHOD_HEAD_TAIL 2u
#define ZEL_RESOURCE_METHOD_HEAD_WRITE_BACK 4u

/* ---- Offloads and filters ---- */

#define ZEL_DEFAULT_FILTERS 10
#define ZEL_IPSEC_SA_SIZE 56 /* one security association */
#define ZEL_FILTER_KIND_ETHERTYPE 0u
#define ZEL_FILTER_KIND_TUPLE 1u
#define ZEL_FILTER_KIND_FLOW_DIRECTOR 2u

/* The layout of the next packet as a caller gives it to
 * ZelUpdatePacketContextInfo (the diagnostics library's packet builder fills
 * it from its last build); the family modules build their offload
 * descriptors from the adapter's stored copy. */
typedef struct _ZEL_PACKET_CONTEXT {
    u16 Flags;
    u16 Layer2Length;
    u16 Layer3Length;
    u16 IpV4;
    u16 Layer4Length;
    u16 Layer4Type; /* 0 UDP, 1 TCP, 2 SCTP */
    u8 Snap;
    u16 TcpChecksumOffset;
    u16 TcpHeaderOffset;
    u32 MaximumSegmentSize;
    u16 PayloadLength;
    u16 ContextConstant; /* always 10 */
    u8 TrailerLength;
    /* Set by the access layer when a new record differs from the stored
     * one; a transmit that builds offload descriptors from it clears it. */
    u8 ContextChanged;
    u8 Reserved[2];
    /* Where the modules' transmit paths read the outer IP header length and
     * the tunnel length of a tunnelled packet. */
    u8 FirstIpV4Length;
    u8 TunnelLength;
    u8 Reserved2[2];
} ZEL_PACKET_CONTEXT;

/* TCP segmentation: the maximum segment size. */
typedef u32 ZEL_TSO_PARAMETERS;

typedef struct _ZEL_RSS_PARAMETERS {
    u32 HashTypes;
    u32 QueueCount;
    u8 RedirectionTable[128];
    u8 HashKey[40];
} ZEL_RSS_PARAMETERS;

typedef struct _ZEL_MACSEC_PARAMETERS {
    u32 SecureChannelAddressLow;
    u16 SecureChannelAddressHigh;
    u32 TransmitMode;
    u32 ReceiveValidationMode;
    u8 AddSci;
    u32 PacketNumberThreshold;
    u32 TransmitSaSelection;
    u32 TransmitPacketNumber[2];
    u8 ReceiveSaValid;
    u8 ReceiveControlFlag;
    u8 TransmitKey[16];
    u8 ReceiveKey[16];
    u8 SkipSetup;                 /* 1: enabling leaves the MACsec registers alone */
    u8 ReceiveControlBit6;        /* 1: receive control bit 6 set, else left as read */
    u16 SecureChannelPort;        /* the port word of the receive SCI */
    u32 ReceiveAssociationNumber; /* receive SA, bits 1:0 */
} ZEL_MACSEC_PARAMETERS;

/* A flow-director filter, 64 bytes. */
typedef struct _ZEL_FD_FILTER {
    u32 Valid;
    u32 SourceAddress[4];
    u32 DestinationAddress[4];
    u16 SourcePort;
    u16 DestinationPort;
    u16 Type; /* 0x0800 for the default filters */
    u8 Layer4Type;
    u8 Queue;
    u16 VlanId;
    u8 Reserved[18];
} ZEL_FD_FILTER;

/* A 5-tuple filter, 20 bytes. */
typedef struct _ZEL_TUPLE_FILTER {
    u32 SourceAddress;
    u32 DestinationAddress;
    u16 SourcePort;
    u16 DestinationPort; /* 0: not programmed */
    u8 Protocol;         /* 0 TCP, 1 UDP, 2 SCTP */
    u8 Priority;
    u8 Flags;
    u8 Queue;
    u8 ImmediateInterrupt;
    u8 Action; /* 0 program, 1 disable */
    u8 Reserved[2];
} ZEL_TUPLE_FILTER;

/* Flow-director parameters: the caller's filter table (as many entries as
 * ZelGetFilterCount answers for kind 2) and ten default filters that do not
 * collide with it. */
typedef struct _ZEL_FD_PARAMETERS {
    ZEL_FD_FILTER *Filters;
    u32 Mode;
    u32 GenerationMode; /* 0 the table, 1 the default filters, 2 random */
    u8 Flags;
    u8 UseDefaultFilters;
    u8 DefaultFilterQueue;
    u8 CurrentFilter;
    u16 EnabledTypes; /* bit n: layer-4 type n allowed */
    u8 QueueMap[16];
    ZEL_FD_FILTER DefaultFilters[ZEL_DEFAULT_FILTERS];
} ZEL_FD_PARAMETERS;

/* 5-tuple parameters: the same for kind 1. */
typedef struct _ZEL_TUPLE_PARAMETERS {
    ZEL_TUPLE_FILTER *Filters;
    u8 FilterCount;
    u8 DisableAllFirst;
    u8 UseDefaultFilters;
    u8 DefaultFilterQueue;
    u8 CurrentFilter;
    u32 GenerationMode;
    u16 EnabledTypes;
    u8 QueueMap[16];
    ZEL_TUPLE_FILTER DefaultFilters[ZEL_DEFAULT_FILTERS];
} ZEL_TUPLE_PARAMETERS;

/* What an open adapter keeps for the offload calls; the tables belong to the
 * adapter and are freed with it. */
typedef struct _ZEL_OFFLOAD_PARAMETERS {
    ZEL_RSS_PARAMETERS Rss;
    ZEL_MACSEC_PARAMETERS MacSec;
    ZEL_FD_PARAMETERS FlowDirector;
    ZEL_TUPLE_PARAMETERS Tuple;
    u32 FlowDirectorCapacity; /* entries of the adapter's tables */
    u32 TupleCapacity;
    u32 IpSecCapacity;
    /* The tables the access layer allocated (flow director, 5-tuple, IPsec):
     * freed with the adapter even when a caller put another table in the
     * parameter record. */
    void *OwnedTables[3];
} ZEL_OFFLOAD_PARAMETERS;

/* ---- Time synchronisation ---- */

/* A scaled quantity: Value with Exponent factors of 1000. */
typedef struct _TIMESYNC_TIME {
    u64 Value;
    u32 Exponent;
} TIMESYNC_TIME;

typedef struct _TIMESYNC_PARAMETERS {
    u32 Mode;
    TIMESYNC_TIME SystemTimerResolution;
    TIMESYNC_TIME TargetClockPeriod;
    u64 SdpDelay; /* half a target period, in timer ticks */
    u32 TargetClockFlag;
} TIMESYNC_PARAMETERS;

#ifdef __cplusplus
static_assert(sizeof(FLASH_CHIP_INFORMATION) == 40, "a flash chip row is 40 bytes");
static_assert(sizeof(ZEL_FLASH_INFORMATION) <= ZEL_FLASH_INFORMATION_SIZE, "the flash block fits its 160 bytes");
static_assert(sizeof(LINK_STATE) == 36, "LINK_STATE is 36 bytes");
static_assert(sizeof(TX_QUEUE_CONTROL) == 72 && sizeof(RX_QUEUE_CONTROL) == 72, "queue records are 72 bytes");
static_assert(sizeof(ZEL_TX_BUFFER_ENTRY) == 24, "a transmit-buffer entry is 24 bytes");
static_assert(sizeof(ADAPTER_STATISTICS) == 672, "the statistics block is 672 bytes");
static_assert(sizeof(ZEL_FD_FILTER) == 64, "a flow-director filter is 64 bytes");
static_assert(sizeof(ZEL_TUPLE_FILTER) == 20, "a 5-tuple filter is 20 bytes");
static_assert(sizeof(TIMESYNC_TIME) == 16, "TIMESYNC_TIME is a u64 and a u32");
static_assert(sizeof(ZEL_PACKET_CONTEXT) == 36, "the packet context record is 36 bytes");
static_assert(offsetof(ZEL_PACKET_CONTEXT, FirstIpV4Length) == 32 && offsetof(ZEL_PACKET_CONTEXT, TunnelLength) == 33,
              "the tunnel lengths lie where the 10-gigabit module reads them");
static_assert(offsetof(ZEL_PACKET_CONTEXT, MaximumSegmentSize) == 20 && offsetof(ZEL_PACKET_CONTEXT, PayloadLength) == 24 &&
                  offsetof(ZEL_PACKET_CONTEXT, ContextChanged) == 29,
              "segment size, segmentation length and changed flag lie where the modules read them");
#endif

#endif
