// The engine's control queues as bring-up steps: the control queue pair, its
// completion queue, completion event queue 0 and the asynchronous event
// queue, each made with its memory and taken down again. A device member is
// set exactly while its queue exists.
#include "ulvo_pe_internal.h"

#include "ulviw_ctrl.h"
#include "ulviw_event_queues.h"
#include "ulviw_osdep.h"

using namespace ulvo_pe;

namespace {

constexpr u32 kCqpSqSize = 4, kCqpSqBytes = 512, kCqpContextBytes = 64, kRingAlignment = 128;
constexpr u32 kCcqEntries = 4, kCcqRingBytes = kCcqEntries * 64, kShadowBytes = 64;
constexpr u32 kCeqEntryBytes = 64, kAeqEntryBytes = 128, kEventQueueAlignment = 255;

void FreeCqp(ulviw_sc_dev *dev, ulviw_hw *hw)
{
    ulviw_sc_cqp *cqp = dev->cqp;
    if (!cqp)
        return;
    DmaFree(hw, cqp->sq_base);
    DmaFree(hw, cqp->host_ctx);
    HostFree(cqp->scratch_array);
    ulviw_free_dma_mem(hw, &cqp->sdbuf);
    ulviw_record_forget(cqp);
    HostFree(dev->cqp);
}

void FreeCcq(ulviw_sc_dev *dev, ulviw_hw *hw)
{
    ulviw_sc_cq *ccq = dev->ccq;
    if (!ccq)
        return;
    DmaFree(hw, ccq->cq_uk.cq_base);
    DmaFree(hw, ccq->cq_uk.shadow_area);
    ulviw_record_forget(ccq);
    HostFree(dev->ccq);
}

void FreeCeq(ulviw_sc_dev *dev, ulviw_hw *hw)
{
    ulviw_sc_ceq *ceq = dev->ceq[0];
    if (!ceq)
        return;
    DmaFree(hw, ceq->ceqe_base);
    HostFree(dev->ceq[0]);
}

void FreeAeq(ulviw_sc_dev *dev, ulviw_hw *hw)
{
    ulviw_sc_aeq *aeq = dev->aeq;
    if (!aeq)
        return;
    DmaFree(hw, aeq->aeqe_base);
    HostFree(dev->aeq);
}

} // namespace

STATUS_CODE _ZelUlvoInitializePeControlQueuePair(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    auto *scratch = static_cast<u64 *>(HostAllocate(kCqpSqSize * sizeof(u64)));
    dev->cqp = HostNew<ulviw_sc_cqp>();
    if (!scratch || !dev->cqp) {
        HostFree(scratch);
        HostFree(dev->cqp);
        return ULVO_PE_NO_SPACE;
    }
    dev->cqp->scratch_array = scratch;
    void *sq = nullptr, *context = nullptr;
    u64 sq_pa = 0, context_pa = 0;
    const bool memory = DmaAllocate(hw, kCqpSqBytes, kRingAlignment, &sq, &sq_pa) &&
                        DmaAllocate(hw, kCqpContextBytes, kRingAlignment, &context, &context_pa);
    dev->cqp->sq_base = static_cast<u8 *>(sq);
    dev->cqp->host_ctx = static_cast<u64 *>(context);
    if (!memory) {
        FreeCqp(dev, hw);
        return ULVO_PE_NO_SPACE;
    }
    ulviw_cqp_init_info info = {};
    info.sq = static_cast<u8 *>(sq);
    info.sq_pa = sq_pa;
    info.host_ctx = static_cast<u64 *>(context);
    info.host_ctx_pa = context_pa;
    info.dev = dev;
    info.scratch_array = scratch;
    info.sq_size = kCqpSqSize;
    ulviw_sc_cqp *cqp = dev->cqp;
    u16 major = 0, minor = 0;
    if (ulviw_sc_cqp_init(cqp, &info) != ULVIW_SUCCESS || ulviw_sc_cqp_create(cqp, false, &major, &minor) != ULVIW_SUCCESS) {
        dev->cqp = cqp;
        FreeCqp(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoDestroyPeControlQueuePair(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (!dev->cqp)
        return ULVO_PE_NO_CQP;
    if (ulviw_sc_cqp_destroy(dev->cqp) != ULVIW_SUCCESS)
        return ULVO_PE_DISABLE_FAILED;
    FreeCqp(dev, Hardware(handle));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoInitializePeControlCompletionQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    ulviw_sc_cq *ccq = HostNew<ulviw_sc_cq>();
    if (!ccq)
        return ULVO_PE_NO_SPACE;
    dev->ccq = ccq;
    void *ring = nullptr, *shadow = nullptr;
    u64 ring_pa = 0, shadow_pa = 0;
    const bool memory = DmaAllocate(hw, kCcqRingBytes, kRingAlignment, &ring, &ring_pa) &&
                        DmaAllocate(hw, kShadowBytes, kRingAlignment, &shadow, &shadow_pa);
    ccq->cq_uk.cq_base = static_cast<u8 *>(ring);
    ccq->cq_uk.shadow_area = static_cast<u64 *>(shadow);
    if (!memory) {
        FreeCcq(dev, hw);
        return ULVO_PE_NO_SPACE;
    }
    ulviw_ccq_init_info info = {};
    info.cq_base = static_cast<u8 *>(ring);
    info.cq_pa = ring_pa;
    info.shadow_area = static_cast<u64 *>(shadow);
    info.shadow_area_pa = shadow_pa;
    info.dev = dev;
    info.num_elem = kCcqEntries;
    info.cqe_size_64 = true;
    info.pbl_chunk_size = 1;
    if (ulviw_sc_ccq_init(ccq, &info) != ULVIW_SUCCESS || ulviw_sc_ccq_create(ccq, 0, true, true) != ULVIW_SUCCESS) {
        dev->ccq = ccq;
        FreeCcq(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoDestroyPeControlCompletionQueuePair(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (!dev->ccq)
        return ULVO_PE_NO_CQP;
    if (ulviw_sc_ccq_destroy(dev->ccq, 0, true) != ULVIW_SUCCESS)
        return ULVO_PE_DISABLE_FAILED;
    FreeCcq(dev, Hardware(handle));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoInitializePeControlCompletionEventQueue(ADAPTER_HANDLE handle, u32 count)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (count < 1 || count > ULVO_PE_MAX_CEQ_ENTRIES)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_sc_ceq *ceq = HostNew<ulviw_sc_ceq>();
    if (!ceq)
        return ULVO_PE_NO_SPACE;
    dev->ceq[0] = ceq;
    void *ring = nullptr;
    u64 ring_pa = 0;
    if (!DmaAllocate(hw, count * kCeqEntryBytes, kEventQueueAlignment, &ring, &ring_pa)) {
        FreeCeq(dev, hw);
        return ULVO_PE_NO_SPACE;
    }
    ceq->ceqe_base = static_cast<u64 *>(ring);
    ulviw_ceq_init_info info = {};
    info.ceqe_base = static_cast<u64 *>(ring);
    info.ceqe_pa = ring_pa;
    info.dev = dev;
    info.elem_cnt = count;
    if (ulviw_sc_ceq_init(ceq, &info) != ULVIW_SUCCESS || ulviw_sc_cceq_create(ceq, 0) != ULVIW_SUCCESS) {
        dev->ceq[0] = ceq;
        FreeCeq(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoDestroyPeControlCompletionEventQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (!dev->ceq[0])
        return ULVO_PE_NO_CQP;
    if (ulviw_sc_ceq_destroy(dev->ceq[0], 0, true) != ULVIW_SUCCESS ||
        ulviw_sc_cceq_destroy_done(dev->ceq[0]) != ULVIW_SUCCESS)
        return ULVO_PE_DISABLE_FAILED;
    FreeCeq(dev, Hardware(handle));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoInitializePeAsynchronousEventQueue(ADAPTER_HANDLE handle, u32 count)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (count < 1 || count > ULVO_PE_MAX_AEQ_ENTRIES)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_sc_aeq *aeq = HostNew<ulviw_sc_aeq>();
    if (!aeq)
        return ULVO_PE_NO_SPACE;
    dev->aeq = aeq;
    void *ring = nullptr;
    u64 ring_pa = 0;
    if (!DmaAllocate(hw, count * kAeqEntryBytes, kEventQueueAlignment, &ring, &ring_pa)) {
        FreeAeq(dev, hw);
        return ULVO_PE_NO_SPACE;
    }
    aeq->aeqe_base = static_cast<u64 *>(ring);
    ulviw_aeq_init_info info = {};
    info.aeqe_base = static_cast<u64 *>(ring);
    info.aeq_elem_pa = ring_pa;
    info.dev = dev;
    info.elem_cnt = count;
    if (ulviw_sc_aeq_init(aeq, &info) != ULVIW_SUCCESS || ulviw_sc_aeq_create(aeq, 0, true) != ULVIW_SUCCESS ||
        ulviw_sc_aeq_create_done(aeq) != ULVIW_SUCCESS) {
        dev->aeq = aeq;
        FreeAeq(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoDestroyPeAsynchronousEventQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    if (!dev->aeq)
        return ULVO_PE_NO_CQP;
    if (ulviw_sc_aeq_destroy(dev->aeq, 0, true) != ULVIW_SUCCESS || ulviw_sc_aeq_destroy_done(dev->aeq) != ULVIW_SUCCESS)
        return ULVO_PE_DISABLE_FAILED;
    FreeAeq(dev, Hardware(handle));
    return ZEL_SUCCESS;
}
