// A connection on a running engine: its completion queue and queue pair
// with their memory, and the set-up and tear-down of the whole connection
// (ARP, local MAC/IP, accelerated port, protection domain, completion queue,
// queue pair, quad hash), each entry recorded in the resources record the
// moment it is made, and undone in reverse from what the record shows.
#include "ulvo_pe_internal.h"

#include <string.h>

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_uk.h"

using namespace ulvo_pe;

namespace {

constexpr u32 kCqEntries = 32, kCqRingBytes = kCqEntries * 64, kShadowBytes = 64, kAlignment = 128;
constexpr u32 kQpWqes = 32, kQpFragments = 4, kQueueBytes = 4096, kQ2Bytes = 348, kIdArrayBytes = 256;

void FreeCqMemory(ulviw_hw *hw, ulviw_sc_cq *cq)
{
    DmaFree(hw, cq->cq_uk.cq_base);
    DmaFree(hw, cq->cq_uk.shadow_area);
}

void FreeQpMemory(ulviw_hw *hw, ulviw_sc_qp *qp)
{
    DmaFree(hw, qp->qp_uk.shadow_area);
    DmaFree(hw, qp->q2_buf);
    DmaFree(hw, qp->hw_host_ctx);
    DmaFree(hw, qp->qp_uk.sq_base);
    DmaFree(hw, qp->qp_uk.rq_base);
    HostFree(qp->qp_uk.sq_wrtrk_array);
    HostFree(qp->qp_uk.rq_wrid_array);
}

} // namespace

STATUS_CODE _ZelUlvoInitializePeCompletionQueue(ADAPTER_HANDLE handle, u32 cq_id, ulviw_sc_cq *cq)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
    if (!cq)
        return ULVO_PE_INVALID_PARAMETER;
    void *ring = nullptr, *shadow = nullptr;
    u64 ring_pa = 0, shadow_pa = 0;
    if (!DmaAllocateAll(hw, kAlignment, {{kShadowBytes, &shadow, &shadow_pa}, {kCqRingBytes, &ring, &ring_pa}})) {
        DmaFreeAddress(hw, shadow);
        return ULVO_PE_NO_SPACE;
    }
    ulviw_cq_init_info info = {};
    info.dev = dev;
    info.cq_pa = ring_pa;
    info.shadow_area_pa = shadow_pa;
    info.pbl_chunk_size = 1;
    info.cq_uk_init_info.cq_base = static_cast<u8 *>(ring);
    info.cq_uk_init_info.shadow_area = static_cast<u64 *>(shadow);
    info.cq_uk_init_info.cq_size = kCqEntries;
    info.cq_uk_init_info.cq_id = cq_id;
    ulviw_status built = ulviw_sc_cq_init(cq, &info);
    if (built)
        status = Failed("iwarp_cq_init", built);
    else if ((built = ulviw_sc_cq_create(cq, 0, true, true)) != ULVIW_SUCCESS)
        status = Failed("iwarp_cq_create", built);
    else
        status = WaitFor(dev, ULVIW_CQP_OP_CREATE_CQ);
    if (status != ZEL_SUCCESS) {
        cq->cq_uk.cq_base = static_cast<u8 *>(ring);
        cq->cq_uk.shadow_area = static_cast<u64 *>(shadow);
        FreeCqMemory(hw, cq);
        ulviw_record_forget(cq);
    }
    return status;
}

STATUS_CODE _ZelUlvoDestroyPeCompletionQueue(ADAPTER_HANDLE handle, u32, ulviw_sc_cq *cq)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!cq)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_status built = ulviw_sc_cq_destroy(cq, 0, true);
    status = built ? Failed("iwarp_cq_destroy", built) : WaitFor(dev, ULVIW_CQP_OP_DESTROY_CQ);
    if (status != ZEL_SUCCESS)
        return status;
    FreeCqMemory(Hardware(handle), cq);
    ulviw_record_forget(cq);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoInitializePeQueuePair(ADAPTER_HANDLE handle, ulviw_sc_pd *pd, ulviw_qp_host_ctx_info *host_ctx_info,
                                          u32 qp_id, ulviw_sc_qp *qp)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
    if (!pd || !host_ctx_info || !qp)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_qp_init_info info = {};
    void *shadow = nullptr, *q2 = nullptr, *context = nullptr, *sq = nullptr, *rq = nullptr;

    // The send side tracks work-request ids per 32-byte quantum of its ring.
    u8 sq_shift = 0;
    ulviw_get_wqe_shift(kQpWqes, kQpFragments, &sq_shift);
    auto *sq_ids = static_cast<u64 *>(HostAllocate((kQpWqes << sq_shift) * sizeof(u64)));
    auto *rq_ids = static_cast<u64 *>(HostAllocate(kIdArrayBytes));
    const bool memory = sq_ids && rq_ids &&
                        DmaAllocateAll(hw, kAlignment,
                                       {{kShadowBytes, &shadow, &info.shadow_area_pa},
                                        {kQ2Bytes, &q2, &info.q2_pa},
                                        {ULVIW_QP_CTX_SIZE, &context, &info.host_ctx_pa},
                                        {kQueueBytes, &sq, &info.sq_pa},
                                        {kQueueBytes, &rq, &info.rq_pa}});
    auto keep = [&] {
        qp->qp_uk.shadow_area = static_cast<u64 *>(shadow);
        qp->q2_buf = static_cast<u64 *>(q2);
        qp->hw_host_ctx = static_cast<u64 *>(context);
        qp->qp_uk.sq_base = static_cast<u8 *>(sq);
        qp->qp_uk.rq_base = static_cast<u8 *>(rq);
        qp->qp_uk.sq_wrtrk_array = sq_ids;
        qp->qp_uk.rq_wrid_array = rq_ids;
    };
    if (!memory) {
        keep();
        FreeQpMemory(hw, qp);
        return ULVO_PE_NO_SPACE;
    }
    ulviw_qp_uk_init_info &uk = info.qp_uk_init_info;
    uk.sq = static_cast<u8 *>(sq);
    uk.rq = static_cast<u8 *>(rq);
    uk.shadow_area = static_cast<u64 *>(shadow);
    uk.sq_wrtrk_array = sq_ids;
    uk.rq_wrid_array = rq_ids;
    uk.qp_id = qp_id;
    uk.sq_size = kQpWqes;
    uk.rq_size = kQpWqes;
    uk.max_sq_frag_cnt = kQpFragments;
    uk.max_rq_frag_cnt = kQpFragments;
    info.pd = pd;
    info.q2 = static_cast<u64 *>(q2);
    ulviw_status result = ulviw_sc_qp_init(qp, &info);
    if (!result) {
        // The init record has no field for the context's process address:
        // the queue pair keeps it here, so its destroy gives the block back.
        qp->hw_host_ctx = static_cast<u64 *>(context);
        // Completions name the queue pair by its live-record handle.
        host_ctx_info->qp_compl_ctx = ulviw_qp_completion_context(&qp->qp_uk);
        result = ulviw_sc_qp_setctx(qp, static_cast<u64 *>(context), host_ctx_info);
    }
    if (!result) {
        ulviw_create_qp_info create = {};
        create.create_flag47 = true;
        result = ulviw_sc_qp_create(qp, &create, 0, true);
    }
    status = result ? ULVO_PE_FAILED : WaitFor(dev, ULVIW_CQP_OP_CREATE_QP);
    if (status != ZEL_SUCCESS) {
        keep();
        FreeQpMemory(hw, qp);
        ulviw_record_forget(&qp->qp_uk);
    }
    return status;
}

STATUS_CODE _ZelUlvoDestroyPeQueuePair(ADAPTER_HANDLE handle, ulviw_sc_pd *, ulviw_qp_host_ctx_info *, u32,
                                       ulviw_sc_qp *qp)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!qp)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_status built = ulviw_sc_qp_destroy(qp, 0, false, false, true);
    status = built ? Failed("iwarp_qp_destroy", built) : WaitFor(dev, ULVIW_CQP_OP_DESTROY_QP);
    if (status != ZEL_SUCCESS)
        return status;
    FreeQpMemory(Hardware(handle), qp);
    ulviw_record_forget(&qp->qp_uk);
    return ZEL_SUCCESS;
}

namespace {

// The offload records of a set-up: the request's, or defaults kept here.
struct OffloadRecords {
    ulviw_tcp_offload_info *tcp = nullptr;
    ulviw_iwarp_offload_info *iwarp = nullptr;
    ulviw_qp_host_ctx_info *context = nullptr;
    bool own_tcp = false, own_iwarp = false;

    ~OffloadRecords()
    {
        if (own_tcp)
            HostFree(tcp);
        if (own_iwarp)
            HostFree(iwarp);
        HostFree(context);
    }
    bool Take(const ULVO_IWARP_CONNECTION_INFO *info)
    {
        context = HostNew<ulviw_qp_host_ctx_info>();
        tcp = info->tcp_info;
        iwarp = info->iwarp_info;
        if (!tcp) {
            own_tcp = (tcp = HostNew<ulviw_tcp_offload_info>()) != nullptr;
            _ZelUlvoSetDefaultIwarpTcpOffloadInfo(tcp);
        }
        if (!iwarp) {
            own_iwarp = (iwarp = HostNew<ulviw_iwarp_offload_info>()) != nullptr;
            _ZelUlvoSetDefaultIwarpOffloadInfo(iwarp);
        }
        return context && tcp && iwarp;
    }
};

STATUS_CODE Step(STATUS_CODE status, const char *failure)
{
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kSummary, "%s", failure);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoInitializeIwarpResources(ADAPTER_HANDLE handle, ULVO_IWARP_CONNECTION_INFO *info,
                                             ULVO_IWARP_RESOURCES *res)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    if (!Device(handle))
        return ULVO_PE_INVALID_HANDLE;
    if (!info || !res)
        return ULVO_PE_INVALID_PARAMETER;
    OffloadRecords records;
    if (!records.Take(info))
        return ULVO_PE_NO_SPACE;

    STATUS_CODE status = Step(_ZelUlvoManagePeArpTable(handle, info->mac_address, info->arp_index),
                              "Failed to initialize ARP Table entry\n");
    if (status != ZEL_SUCCESS)
        return status;
    res->arp_index = info->arp_index;
    // Without a MAC address the ARP step deleted the entry: none is held.
    res->arp_valid = info->mac_address != nullptr;
    if (info->mac_address)
        memcpy(res->mac_address, info->mac_address, sizeof(res->mac_address));

    status = _ZelUlvoManagePeIpTable(handle, info->mac_address, info->local_ip, nullptr, nullptr, ULVO_PE_IP_ADD,
                                     &res->ip_index);
    if (status != ZEL_SUCCESS) {
        res->ip_index = 0;
        return Step(status, "Failed to initialize IP Table entry\n");
    }
    res->local_ip = info->local_ip;

    status = Step(_ZelUlvoManageAcceleratedPortBitVectorTable(handle, info->local_port, 1),
                  "Failed to initialize APBVT entry\n");
    if (status != ZEL_SUCCESS)
        return status;
    res->local_port = info->local_port;

    status = _ZelUlvoCreateProtectionDomain(handle, info->pd_id, &res->pd);
    if (status != ZEL_SUCCESS) {
        memset(&res->pd, 0, sizeof(res->pd));
        return Step(status, "Failed to initialize Protection Domain\n");
    }

    status = Step(_ZelUlvoInitializePeCompletionQueue(handle, info->cq_id, &res->cq),
                  "Failed to initialize Completion Queue\n");
    if (status != ZEL_SUCCESS)
        return status;

    // The context carries the connection's whole tuple from the request.
    ulviw_tcp_offload_info *tcp = records.tcp;
    tcp->src_port = res->local_port;
    tcp->dst_port = info->remote_port;
    tcp->dest_ip_addr3 = info->remote_ip;
    tcp->local_ipaddr3 = res->local_ip;
    tcp->arp_idx = res->arp_index;
    tcp->tcp_state = 0;
    tcp->snd_nxt = tcp->rcv_nxt = tcp->snd_max = tcp->snd_una = tcp->snd_wl1 = tcp->snd_wl2 = 0;
    records.iwarp->pd_id = (u16)res->pd.pd_id;

    ulviw_qp_host_ctx_info *context = records.context;
    context->tcp_info = tcp;
    context->iwarp_info = records.iwarp;
    context->send_cq_num = res->cq.cq_uk.cq_id;
    context->rcv_cq_num = res->cq.cq_uk.cq_id;
    context->tcp_info_valid = true;
    context->iwarp_info_valid = true;

    status = Step(_ZelUlvoInitializePeQueuePair(handle, &res->pd, context, info->qp_id, &res->qp),
                  "Failed to initialize Queue Pair\n");
    if (status != ZEL_SUCCESS)
        return status;

    status = Step(_ZelUlvoManageQuadHashTable(handle, res->qp.qp_uk.qp_id, res->local_ip, info->remote_ip,
                                              res->local_port, info->remote_port, 1),
                  "Failed to initialize Quad Hash entry\n");
    if (status != ZEL_SUCCESS)
        return status;
    res->remote_ip = info->remote_ip;
    res->remote_port = info->remote_port;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoFreeIwarpResources(ADAPTER_HANDLE handle, ULVO_IWARP_RESOURCES *res)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    if (!Device(handle))
        return ULVO_PE_INVALID_HANDLE;
    if (!res)
        return ULVO_PE_INVALID_PARAMETER;
    STATUS_CODE status;
    if (res->remote_ip) {
        status = Step(_ZelUlvoManageQuadHashTable(handle, res->qp.qp_uk.qp_id, res->local_ip, res->remote_ip,
                                                  res->local_port, res->remote_port, 0),
                      "Failed to free Quad Hash entry\n");
        if (status != ZEL_SUCCESS)
            return status;
        res->remote_ip = 0;
        res->remote_port = 0;
    }
    if (res->qp.qp_uk.sq_base) {
        status = Step(_ZelUlvoDestroyPeQueuePair(handle, &res->pd, nullptr, res->qp.qp_uk.qp_id, &res->qp),
                      "Failed to free Queue Pair\n");
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (res->cq.cq_uk.cq_base) {
        status = _ZelUlvoDestroyPeCompletionQueue(handle, res->cq.cq_uk.cq_id, &res->cq);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (res->local_port) {
        status = Step(_ZelUlvoManageAcceleratedPortBitVectorTable(handle, res->local_port, 0),
                      "Failed to delete APBVT entry\n");
        if (status != ZEL_SUCCESS)
            return status;
        res->local_port = 0;
    }
    if (res->local_ip) {
        status = Step(_ZelUlvoManagePeIpTable(handle, nullptr, 0, nullptr, nullptr, ULVO_PE_IP_DELETE, &res->ip_index),
                      "Failed to delete IP Table entry\n");
        if (status != ZEL_SUCCESS)
            return status;
        res->local_ip = 0;
        res->ip_index = 0;
    }
    // Only an entry the record holds is deleted: a second tear-down of the
    // same record must not delete whatever sits at ARP index 0.
    if (res->arp_valid) {
        status = Step(_ZelUlvoManagePeArpTable(handle, nullptr, res->arp_index), "Failed to delete ARP Table entry\n");
        if (status != ZEL_SUCCESS)
            return status;
    }
    memset(res->mac_address, 0, sizeof(res->mac_address));
    res->arp_index = 0;
    res->arp_valid = 0;
    return ZEL_SUCCESS;
}
