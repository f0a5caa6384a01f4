/* The access layer's iWARP protocol-engine glue: bring-up and release of the
 * engine on one VSI with each of their steps, and on a running engine the
 * connections (ARP, local MAC/IP, accelerated-port and quad-hash entries,
 * protection domain, completion queue, queue pair), the registered memory
 * regions with their steering tags, the send and receive posts and the
 * completion polls. */
#ifndef ULVO_PE_H
#define ULVO_PE_H

#include "ulviw_type.h"
#include "zel_adapter.h"

/* Statuses of the engine glue. */
#define ULVO_PE_INVALID_PARAMETER 1u
#define ULVO_PE_INVALID_HANDLE 0xC86A2001u
#define ULVO_PE_NO_SPACE 0xC86A0002u
#define ULVO_PE_NOT_ENABLED 0xC86A0005u
#define ULVO_PE_DISABLE_FAILED 0xC86A1004u
#define ULVO_PE_NO_CQP 0xC86A1005u
#define ULVO_PE_PD_MISMATCH 0xC86A1007u
#define ULVO_PE_FAILED 0xC86A8001u

/* Registers of the engine. */
#define ULVO_PE_ENABLE_REGISTER 0x000B81A0u
#define ULVO_PE_VSI_ENABLE_REGISTER 0x0020D800u
#define ULVO_PE_VSI_LOOPBACK_REGISTER 0x00209800u
#define ULVO_PE_MAX_VSI 383u
#define ULVO_PE_MAX_CEQ_ENTRIES 0x1FFFFu
#define ULVO_PE_MAX_AEQ_ENTRIES 0x7FFFFu
#define ULVO_PE_IP_TABLE_SIZE 64u

/* Local MAC/IP table actions. */
enum ULVO_PE_IP_ACTION { ULVO_PE_IP_ALLOCATE = 0, ULVO_PE_IP_ADD = 1, ULVO_PE_IP_DELETE = 2 };

/* A connection request (filled by the caller; null offload records take the
 * defaults). */
struct ULVO_IWARP_CONNECTION_INFO {
    u8 *mac_address;
    u16 arp_index;
    u32 local_ip;
    u32 remote_ip;
    u16 local_port;
    u16 remote_port;
    u16 pd_id;
    u32 qp_id;
    u32 cq_id;
    ulviw_tcp_offload_info *tcp_info;
    ulviw_iwarp_offload_info *iwarp_info;
};

/* What one connection holds (caller-owned, zeroed before first use). Each
 * entry is recorded the moment it is made, so a tear-down undoes exactly what
 * is recorded: a non-zero local address stands for the IP-table entry, a
 * non-zero remote address for the quad-hash entry, a non-zero local port for
 * the accelerated-port entry, arp_valid for the ARP entry; the queue pair
 * exists while its send-queue base is set, the completion queue while its
 * ring base is set. */
struct ULVO_IWARP_RESOURCES {
    u8 mac_address[6];
    u32 local_ip;
    u32 remote_ip;
    u16 local_port;
    u16 remote_port;
    u16 arp_index;
    u8 ip_index;
    u8 arp_valid;
    ulviw_sc_pd pd;
    ulviw_sc_qp qp;
    ulviw_sc_cq cq;
};

/* A registered buffer (caller-owned). */
struct ULVO_IWARP_MEMORY_REGION {
    void *va;
    u64 pa;
    u32 size;
    ulviw_sc_pd *pd;
    u32 stag_index;
    u16 access_rights;
    u32 addressing_type;
};
static_assert(sizeof(ULVO_IWARP_MEMORY_REGION) == 48, "memory region record");

/* The adapter's shared-code device (null for a handle without one). */
ZEL_API ulviw_sc_dev *_ZelUlvoGetProtocolEngineDevice(ADAPTER_HANDLE handle);

/* Bring-up and release. */
ZEL_API STATUS_CODE _ZelUlvoInitializeProtocolEngine(ADAPTER_HANDLE handle, u16 vsi, u8 is_pf);
ZEL_API STATUS_CODE _ZelUlvoReleaseProtocolEngine(ADAPTER_HANDLE handle);

/* The steps. */
ZEL_API u32 _ZelUlvoIsProtocolEngineEnabled(ADAPTER_HANDLE handle, u8 is_pf);
ZEL_API STATUS_CODE _ZelUlvoEnableProtocolEngineForVsi(ADAPTER_HANDLE handle, u16 vsi, u8 rdma, u8 uda);
ZEL_API STATUS_CODE _ZelUlvoEnableVsiLoopback(ADAPTER_HANDLE handle, u16 vsi, u8 enable, u32 unused);
ZEL_API STATUS_CODE _ZelUlvoInitializeProtocolEngineSharedCodeDevice(ADAPTER_HANDLE handle, u8 is_pf);
ZEL_API STATUS_CODE _ZelUlvoFreeProtocolEngineSharedCodeDevice(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoInitializePeControlQueuePair(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeControlQueuePair(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoAllocateHmcForProtocolEngine(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoFreeHmcForProtocolEngine(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoInitializePeControlCompletionQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeControlCompletionQueuePair(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoInitializePeControlCompletionEventQueue(ADAPTER_HANDLE handle, u32 count);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeControlCompletionEventQueue(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoInitializePeAsynchronousEventQueue(ADAPTER_HANDLE handle, u32 count);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeAsynchronousEventQueue(ADAPTER_HANDLE handle);

/* Connections. */
ZEL_API STATUS_CODE _ZelUlvoInitializeIwarpResources(ADAPTER_HANDLE handle, ULVO_IWARP_CONNECTION_INFO *info,
                                                     ULVO_IWARP_RESOURCES *res);
ZEL_API STATUS_CODE _ZelUlvoFreeIwarpResources(ADAPTER_HANDLE handle, ULVO_IWARP_RESOURCES *res);
ZEL_API STATUS_CODE _ZelUlvoManagePeArpTable(ADAPTER_HANDLE handle, const u8 *mac, u16 index);
ZEL_API STATUS_CODE _ZelUlvoManagePeIpTable(ADAPTER_HANDLE handle, const u8 *mac, u32 ipv4, const u32 *ipv6a,
                                            const u32 *ipv6b, u32 action, u8 *index);
ZEL_API STATUS_CODE _ZelUlvoAllocatePeIpTableEntry(ADAPTER_HANDLE handle, u8 *index);
ZEL_API STATUS_CODE _ZelUlvoManageAcceleratedPortBitVectorTable(ADAPTER_HANDLE handle, u16 port, u8 add);
ZEL_API STATUS_CODE _ZelUlvoCreateProtectionDomain(ADAPTER_HANDLE handle, u16 pd_id, ulviw_sc_pd *pd);
ZEL_API STATUS_CODE _ZelUlvoInitializePeCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, ulviw_sc_cq *cq);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, ulviw_sc_cq *cq);
ZEL_API STATUS_CODE _ZelUlvoInitializePeQueuePair(ADAPTER_HANDLE handle, ulviw_sc_pd *pd,
                                                  ulviw_qp_host_ctx_info *host_ctx_info, u32 qp_id, ulviw_sc_qp *qp);
ZEL_API STATUS_CODE _ZelUlvoDestroyPeQueuePair(ADAPTER_HANDLE handle, ulviw_sc_pd *pd,
                                               ulviw_qp_host_ctx_info *host_ctx_info, u32 qp_id, ulviw_sc_qp *qp);
ZEL_API STATUS_CODE _ZelUlvoManageQuadHashTable(ADAPTER_HANDLE handle, u32 qp_id, u32 local_ip, u32 remote_ip,
                                                u16 local_port, u16 remote_port, u8 add);
ZEL_API void _ZelUlvoSetDefaultIwarpTcpOffloadInfo(ulviw_tcp_offload_info *info);
ZEL_API void _ZelUlvoSetDefaultIwarpOffloadInfo(ulviw_iwarp_offload_info *info);

/* Steering tags, posts and polls. */
ZEL_API STATUS_CODE _ZelUlvoRegisterPeSteeringTag(ADAPTER_HANDLE handle, ulviw_sc_pd *pd, u32 stag_index, u32 size,
                                                  u16 access_rights, ULVO_IWARP_MEMORY_REGION *region);
ZEL_API STATUS_CODE _ZelUlvoFreePeSteeringTag(ADAPTER_HANDLE handle, ULVO_IWARP_MEMORY_REGION *region);
ZEL_API STATUS_CODE _ZelUlvoPostWorkRequestToIwarpSendQueue(ULVO_IWARP_MEMORY_REGION *region,
                                                            ULVO_IWARP_RESOURCES *res, u64 wr_id);
ZEL_API STATUS_CODE _ZelUlvoPostWorkRequestToIwarpReceiveQueue(ULVO_IWARP_MEMORY_REGION *region,
                                                               ULVO_IWARP_RESOURCES *res, u64 wr_id);
ZEL_API STATUS_CODE _ZelUlvoGetWorkQueueCompletion(ULVO_IWARP_RESOURCES *res, ulviw_cq_poll_info *info);

#endif
