// Registered memory on a running engine: a buffer of device memory with its
// steering tag allocated and registered, and freed again; send and receive
// work requests that point at a registered buffer; and the completion poll of
// a connection's completion queue.
#include "ulvo_pe_internal.h"

#include <string.h>

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_uk.h"

using namespace ulvo_pe;

namespace {

constexpr u32 kDefaultAlignment = 0, kPageSize = 4096;

} // namespace

STATUS_CODE _ZelUlvoRegisterPeSteeringTag(ADAPTER_HANDLE handle, ulviw_sc_pd *pd, u32 stag_index, u32 size,
                                          u16 access_rights, ULVO_IWARP_MEMORY_REGION *region)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
    if (!pd || !region || !size)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_allocate_stag_info allocate = {};
    allocate.total_len = size;
    allocate.stag_idx = stag_index;
    allocate.pd_id = (u16)pd->pd_id;
    allocate.remote_access = true;
    allocate.use_pf_rid = true;
    ulviw_status built = ulviw_sc_alloc_stag(dev, &allocate, 0, true);
    status = built ? Failed("alloc_stag", built) : WaitFor(dev, ULVIW_CQP_OP_ALLOC_STAG);
    if (status != ZEL_SUCCESS)
        return status;

    void *va = nullptr;
    u64 pa = 0;
    if (!DmaAllocate(hw, size, kDefaultAlignment, &va, &pa))
        return ULVO_PE_NO_SPACE;
    ulviw_reg_ns_stag_info reg = {};
    reg.reg_addr_pa = pa;
    reg.va = (u64)(uintptr_t)va;
    reg.total_len = size;
    reg.page_size = kPageSize;
    reg.stag_idx = stag_index;
    reg.access_rights = access_rights;
    reg.pd_id = (u16)pd->pd_id;
    reg.use_pf_rid = true;
    built = ulviw_sc_mr_reg_non_shared(dev, &reg, 0, true);
    status = built ? Failed("mr_reg_non_shared", built) : WaitFor(dev, ULVIW_CQP_OP_REG_MR);
    if (status != ZEL_SUCCESS) {
        DmaFreeAddress(hw, va);
        return ULVO_PE_FAILED;
    }
    region->va = va;
    region->pa = pa;
    region->size = size;
    region->pd = pd;
    region->stag_index = stag_index;
    region->access_rights = access_rights;
    region->addressing_type = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoFreePeSteeringTag(ADAPTER_HANDLE handle, ULVO_IWARP_MEMORY_REGION *region)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (!region)
        return ULVO_PE_INVALID_PARAMETER;
    if (!dev->cqp)
        return ULVO_PE_NO_CQP;
    ulviw_dealloc_stag_info info = {region->stag_index, (u16)(region->pd ? region->pd->pd_id : 0), false};
    ulviw_status built = ulviw_sc_dealloc_stag(dev, &info, 0, true);
    if (built)
        Failed("dealloc_stag", built);
    else
        WaitFor(dev, ULVIW_CQP_OP_DEALLOC_STAG);
    DmaFreeAddress(Hardware(handle), region->va);
    memset(region, 0, sizeof(*region));
    return ZEL_SUCCESS;
}

namespace {

// What both posts check: the records, the queues and the protection domain.
STATUS_CODE CheckPost(const ULVO_IWARP_MEMORY_REGION *region, const ULVO_IWARP_RESOURCES *res)
{
    if (!region || !res)
        return ULVO_PE_INVALID_PARAMETER;
    if (!res->qp.qp_uk.sq_base || !res->cq.cq_uk.cq_base || !region->pd)
        return ULVO_PE_NOT_ENABLED;
    if (region->pd->pd_id != res->pd.pd_id)
        return ULVO_PE_PD_MISMATCH;
    return ZEL_SUCCESS;
}

// The one fragment of a post: the whole region through its STag (the index
// above the key byte, key 0 as registered).
ulviw_sge *RegionFragment(const ULVO_IWARP_MEMORY_REGION *region)
{
    auto *sge = HostNew<ulviw_sge>();
    if (sge) {
        sge->tag_off = 0;
        sge->len = region->size;
        sge->stag = region->stag_index << 8;
    }
    return sge;
}


// Posts one work request for the whole region on the connection's send or
// receive queue.
STATUS_CODE Post(ULVO_IWARP_MEMORY_REGION *region, ULVO_IWARP_RESOURCES *res, u64 wr_id, bool send)
{
    STATUS_CODE status = CheckPost(region, res);
    if (status != ZEL_SUCCESS)
        return status;
    ulviw_sge *sge = RegionFragment(region);
    if (!sge)
        return ULVO_PE_NO_SPACE;
    ulviw_qp_uk *qp = &res->qp.qp_uk;
    ulviw_status posted;
    if (send) {
        ulviw_post_sq_info info = {};
        info.wr_id = wr_id;
        info.op_type = ULVIWQP_OP_RDMA_SEND;
        info.signaled = true;
        info.op.send = {sge, 1};
        posted = qp->ops.iw_send(qp, &info, 0, true);
    } else {
        ulviw_post_rq_info info = {wr_id, sge, 1};
        posted = qp->ops.iw_post_receive(qp, &info);
    }
    HostFree(sge);
    return posted ? ULVO_PE_FAILED : ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelUlvoPostWorkRequestToIwarpSendQueue(ULVO_IWARP_MEMORY_REGION *region, ULVO_IWARP_RESOURCES *res,
                                                    u64 wr_id)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return Post(region, res, wr_id, true);
}

STATUS_CODE _ZelUlvoPostWorkRequestToIwarpReceiveQueue(ULVO_IWARP_MEMORY_REGION *region, ULVO_IWARP_RESOURCES *res,
                                                       u64 wr_id)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return Post(region, res, wr_id, false);
}

STATUS_CODE _ZelUlvoGetWorkQueueCompletion(ULVO_IWARP_RESOURCES *res, ulviw_cq_poll_info *info)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    if (!res || !info)
        return ULVO_PE_INVALID_PARAMETER;
    if (!res->cq.cq_uk.cq_base)
        return ULVO_PE_NOT_ENABLED;
    ulviw_cq_uk *cq = &res->cq.cq_uk;
    ulviw_status polled = cq->ops.iw_cq_poll_completion(cq, info, true);
    return polled ? Failed("iw_cq_poll_completion", polled) : ZEL_SUCCESS;
}
