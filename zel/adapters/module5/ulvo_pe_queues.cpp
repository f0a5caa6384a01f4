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
constexpr u32 kCcqEntries = 4, kCcqRingBytes = kCcqEntries * 64, kUlvoPeQueuesShadowBytes = 64;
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
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status, false);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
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
    const bool memory = DmaAllocateAll(hw, kRingAlignment,
                                       {{kCqpSqBytes, &sq, &sq_pa}, {kCqpContextBytes, &context, &context_pa}});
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

STATUS_CODE _ZelUlvoInitializePeControlCompletionQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status, false);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
    ulviw_sc_cq *ccq = HostNew<ulviw_sc_cq>();
    if (!ccq)
        return ULVO_PE_NO_SPACE;
    dev->ccq = ccq;
    void *ring = nullptr, *shadow = nullptr;
    u64 ring_pa = 0, shadow_pa = 0;
    const bool memory =
        DmaAllocateAll(hw, kRingAlignment, {{kCcqRingBytes, &ring, &ring_pa}, {kUlvoPeQueuesShadowBytes, &shadow, &shadow_pa}});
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

namespace {

// An event queue of count entries (1 to max) of entry_bytes each as the
// device member slot: its record and ring, then start (init and create); on
// any failure the member is left null.
template <typename Queue, typename Start>
STATUS_CODE MakeEventQueue(ADAPTER_HANDLE handle, u32 count, u32 max, u32 entry_bytes, Queue *&(*slot)(ulviw_sc_dev *),
                           u64 *Queue::*ring_base, void (*release)(ulviw_sc_dev *, ulviw_hw *), Start start)
{
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status, false);
    ulviw_hw *hw = Hardware(handle);
    if (!dev)
        return status;
    if (count < 1 || count > max)
        return ULVO_PE_INVALID_PARAMETER;
    Queue *queue = HostNew<Queue>();
    if (!queue)
        return ULVO_PE_NO_SPACE;
    slot(dev) = queue;
    void *ring = nullptr;
    u64 ring_pa = 0;
    if (!DmaAllocate(hw, count * entry_bytes, kEventQueueAlignment, &ring, &ring_pa)) {
        release(dev, hw);
        return ULVO_PE_NO_SPACE;
    }
    queue->*ring_base = static_cast<u64 *>(ring);
    if (!start(dev, queue, static_cast<u64 *>(ring), ring_pa, count)) {
        slot(dev) = queue;
        release(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

// Takes a queue down with stop: absent 0xC86A1005, refused 0xC86A1004 and
// kept.
template <typename Queue, typename Stop>
STATUS_CODE RemoveQueue(ADAPTER_HANDLE handle, Queue *&(*slot)(ulviw_sc_dev *), void (*release)(ulviw_sc_dev *, ulviw_hw *),
                        Stop stop)
{
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status, false);
    if (!dev)
        return status;
    if (!slot(dev))
        return ULVO_PE_NO_CQP;
    if (!stop(slot(dev)))
        return ULVO_PE_DISABLE_FAILED;
    release(dev, Hardware(handle));
    return ZEL_SUCCESS;
}

ulviw_sc_ceq *&CeqSlot(ulviw_sc_dev *dev)
{
    return dev->ceq[0];
}

ulviw_sc_aeq *&AeqSlot(ulviw_sc_dev *dev)
{
    return dev->aeq;
}

ulviw_sc_cq *&CcqSlot(ulviw_sc_dev *dev)
{
    return dev->ccq;
}

ulviw_sc_cqp *&CqpSlot(ulviw_sc_dev *dev)
{
    return dev->cqp;
}

} // namespace

STATUS_CODE _ZelUlvoDestroyPeControlQueuePair(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return RemoveQueue(handle, CqpSlot, FreeCqp, [](ulviw_sc_cqp *cqp) { return ulviw_sc_cqp_destroy(cqp) == 0; });
}

STATUS_CODE _ZelUlvoDestroyPeControlCompletionQueuePair(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return RemoveQueue(handle, CcqSlot, FreeCcq, [](ulviw_sc_cq *ccq) {
        if (ulviw_sc_ccq_destroy(ccq, 0, true) != ULVIW_SUCCESS)
            return false;
        // Without the CCQ, SD updates (the memory cache's release) go out on
        // the registers again, also when no CEQ destroy has switched them.
        ccq->dev->cqp->process_cqp_sds = ulviw_update_sds_noccq;
        return true;
    });
}

STATUS_CODE _ZelUlvoInitializePeControlCompletionEventQueue(ADAPTER_HANDLE handle, u32 count)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return MakeEventQueue(handle, count, ULVO_PE_MAX_CEQ_ENTRIES, kCeqEntryBytes, CeqSlot, &ulviw_sc_ceq::ceqe_base,
                          FreeCeq, [](ulviw_sc_dev *dev, ulviw_sc_ceq *ceq, u64 *ring, u64 pa, u32 entries) {
                              ulviw_ceq_init_info info = {};
                              info.ceqe_base = ring;
                              info.ceqe_pa = pa;
                              info.dev = dev;
                              info.elem_cnt = entries;
                              return ulviw_sc_ceq_init(ceq, &info) == 0 && ulviw_sc_cceq_create(ceq, 0) == 0;
                          });
}

STATUS_CODE _ZelUlvoDestroyPeControlCompletionEventQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return RemoveQueue(handle, CeqSlot, FreeCeq, [](ulviw_sc_ceq *ceq) {
        return ulviw_sc_ceq_destroy(ceq, 0, true) == 0 && ulviw_sc_cceq_destroy_done(ceq) == 0;
    });
}

STATUS_CODE _ZelUlvoInitializePeAsynchronousEventQueue(ADAPTER_HANDLE handle, u32 count)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return MakeEventQueue(handle, count, ULVO_PE_MAX_AEQ_ENTRIES, kAeqEntryBytes, AeqSlot, &ulviw_sc_aeq::aeqe_base,
                          FreeAeq, [](ulviw_sc_dev *dev, ulviw_sc_aeq *aeq, u64 *ring, u64 pa, u32 entries) {
                              ulviw_aeq_init_info info = {};
                              info.aeqe_base = ring;
                              info.aeq_elem_pa = pa;
                              info.dev = dev;
                              info.elem_cnt = entries;
                              return ulviw_sc_aeq_init(aeq, &info) == 0 && ulviw_sc_aeq_create(aeq, 0, true) == 0 &&
                                     ulviw_sc_aeq_create_done(aeq) == 0;
                          });
}

STATUS_CODE _ZelUlvoDestroyPeAsynchronousEventQueue(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return RemoveQueue(handle, AeqSlot, FreeAeq, [](ulviw_sc_aeq *aeq) {
        return ulviw_sc_aeq_destroy(aeq, 0, true) == 0 && ulviw_sc_aeq_destroy_done(aeq) == 0;
    });
}
