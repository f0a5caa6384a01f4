// The protocol engine's bring-up and release on one VSI in their fixed
// orders, the engine-enable and VSI register steps, the shared-code device
// step, and the helpers the glue's other files share (device and host
// memory, the wait for a control command).
#include "ulvo_pe_internal.h"

#include <string.h>

#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_vchnl.h"
#include "ulvo_adapter.h"
#include "ulvo_pe_vchnl.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace ulvo_pe {

ulviw_sc_dev *Device(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = handle ? _ZelUlvoInterfaceFromHandle(handle) : nullptr;
    auto *rdma = interface ? static_cast<ULVO_RDMA_INTERFACE *>(interface->rdma_interface) : nullptr;
    return rdma ? rdma->dev : nullptr;
}

ulviw_hw *Hardware(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = handle ? _ZelUlvoInterfaceFromHandle(handle) : nullptr;
    auto *rdma = interface ? static_cast<ULVO_RDMA_INTERFACE *>(interface->rdma_interface) : nullptr;
    return rdma ? rdma->hw : nullptr;
}

ulviw_sc_dev *Engine(ADAPTER_HANDLE handle, STATUS_CODE *status, bool need_cqp)
{
    ulviw_sc_dev *dev = Device(handle);
    *status = !dev ? ULVO_PE_INVALID_HANDLE : need_cqp && !dev->cqp ? ULVO_PE_NO_CQP : ZEL_SUCCESS;
    return *status == ZEL_SUCCESS ? dev : nullptr;
}

bool DmaAllocate(ulviw_hw *hw, u32 size, u32 alignment, void **va, u64 *pa)
{
    ulviw_dma_mem memory = {};
    if (ulviw_allocate_dma_mem(hw, &memory, size, alignment) != ULVIW_SUCCESS || !memory.va)
        return false;
    ZelKMemset(memory.va, 0, size);
    *va = memory.va;
    *pa = memory.pa;
    return true;
}

bool DmaAllocateAll(ulviw_hw *hw, u32 alignment, std::initializer_list<DmaRequest> requests)
{
    for (const DmaRequest &request : requests)
        if (!DmaAllocate(hw, request.size, alignment, request.va, request.pa))
            return false;
    return true;
}

void DmaFreeAddress(ulviw_hw *hw, void *va)
{
    if (!va)
        return;
    ulviw_dma_mem memory = {va, 0, 0};
    ulviw_free_dma_mem(hw, &memory);
}

void *HostAllocate(u32 size)
{
    void *record = ZelAllocateMemory(size);
    if (record)
        memset(record, 0, size);
    return record;
}

void HostFreeAddress(void *record)
{
    if (record)
        ZelFreeMemory(record);
}

STATUS_CODE Failed(const char *operation, ulviw_status status)
{
    ZelMaskedDebugPrint(kFailure, "%s returned error 0x%x \n", operation, (unsigned)status);
    return ULVO_PE_FAILED;
}

STATUS_CODE WaitFor(ulviw_sc_dev *dev, u8 op_code, ulviw_ccq_cqe_info *info)
{
    ulviw_status status = ulviw_sc_poll_for_cqp_op_done(dev->cqp, op_code, info);
    return status ? Failed("poll_for_cqp_op_done", status) : ZEL_SUCCESS;
}

} // namespace ulvo_pe

using namespace ulvo_pe;

ulviw_sc_dev *_ZelUlvoGetProtocolEngineDevice(ADAPTER_HANDLE handle)
{
    return Device(handle);
}

u32 _ZelUlvoIsProtocolEngineEnabled(ADAPTER_HANDLE handle, u8 is_pf)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    if (is_pf != 1)
        return 0;
    u32 value = 0;
    ZelReadMacRegister32(handle, ULVO_PE_ENABLE_REGISTER, &value);
    return value & 1;
}

namespace {

// Read-modify-write of a VSI's register (base + 4 x VSI): the bits of mask
// take the bits of value.
STATUS_CODE UpdateVsiRegister(ADAPTER_HANDLE handle, u32 base, u16 vsi, u32 mask, u32 bits)
{
    if (vsi > ULVO_PE_MAX_VSI)
        return ULVO_PE_INVALID_PARAMETER;
    const u32 offset = base + 4u * vsi;
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, offset, &value);
    if (status != ZEL_SUCCESS)
        return status;
    value = (value & ~mask) | (bits & mask);
    return ZelWriteMacRegister32(handle, offset, value);
}

} // namespace

STATUS_CODE _ZelUlvoEnableProtocolEngineForVsi(ADAPTER_HANDLE handle, u16 vsi, u8 rdma, u8 uda)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    const u32 bits = (rdma == 1 ? 0x2u : 0u) | (uda == 1 ? 0x2Cu : 0u);
    return UpdateVsiRegister(handle, ULVO_PE_VSI_ENABLE_REGISTER, vsi, 0x2Eu, bits);
}

STATUS_CODE _ZelUlvoEnableVsiLoopback(ADAPTER_HANDLE handle, u16 vsi, u8 enable, u32)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return UpdateVsiRegister(handle, ULVO_PE_VSI_LOOPBACK_REGISTER, vsi, 1u << 20, enable == 1 ? 1u << 20 : 0u);
}

namespace {

constexpr u32 kFpmBufferBytes = 128, kFpmBufferAlignment = 4;

void FreeFpmBuffers(ulviw_sc_dev *dev, ulviw_hw *hw)
{
    DmaFree(hw, dev->fpm_commit_buf);
    DmaFree(hw, dev->fpm_query_buf);
    dev->fpm_commit_buf_pa = 0;
    dev->fpm_query_buf_pa = 0;
}

} // namespace

STATUS_CODE _ZelUlvoInitializeProtocolEngineSharedCodeDevice(ADAPTER_HANDLE handle, u8 is_pf)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    ulviw_hw *hw = Hardware(handle);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!dev || !hw || !adapter)
        return ULVO_PE_INVALID_HANDLE;
    void *commit = nullptr, *query = nullptr;
    u64 commit_pa = 0, query_pa = 0;
    if (!DmaAllocate(hw, kFpmBufferBytes, kFpmBufferAlignment, &commit, &commit_pa))
        return ULVO_PE_NO_SPACE;
    if (!DmaAllocate(hw, kFpmBufferBytes, kFpmBufferAlignment, &query, &query_pa)) {
        DmaFreeAddress(hw, commit);
        return ULVO_PE_NO_SPACE;
    }
    ulviw_device_init_info info = {};
    info.fpm_commit_buf = static_cast<u64 *>(commit);
    info.fpm_commit_buf_pa = commit_pa;
    info.fpm_query_buf = static_cast<u64 *>(query);
    info.fpm_query_buf_pa = query_pa;
    info.hw = hw;
    info.bar0 = static_cast<u8 *>(adapter->RegisterBase);
    info.hmc_fn_id = _ZelUlvoInterfaceFromHandle(handle)->hw.pf_id;
    info.is_pf = is_pf != 0;
    if (ulviw_device_init(dev, &info) != ULVIW_SUCCESS) {
        dev->fpm_commit_buf = static_cast<u64 *>(commit);
        dev->fpm_query_buf = static_cast<u64 *>(query);
        FreeFpmBuffers(dev, hw);
        return ULVO_PE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoFreeProtocolEngineSharedCodeDevice(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    FreeFpmBuffers(dev, Hardware(handle));
    // The VFs on the virtual channel lose it, and their records go with it.
    _ZelUlvoPeDisconnectPf(handle);
    ulviw_vchnl_free_vf_devs(dev);
    return ZEL_SUCCESS;
}

namespace {

// One step of the bring-up: what it runs and what a failure of it says.
struct BringUpStep {
    STATUS_CODE (*run)(ADAPTER_HANDLE handle, u16 vsi, u8 is_pf);
    const char *failure;
};

const BringUpStep kBringUp[] = {
    {[](ADAPTER_HANDLE h, u16, u8 pf) { return _ZelUlvoInitializeProtocolEngineSharedCodeDevice(h, pf); }, nullptr},
    {[](ADAPTER_HANDLE h, u16 vsi, u8) { return _ZelUlvoEnableProtocolEngineForVsi(h, vsi, 1, 1); },
     "Failed to initialize PE: Can't enable RDMA and UDA for corresponding VSI\n"},
    {[](ADAPTER_HANDLE h, u16 vsi, u8) { return _ZelUlvoEnableVsiLoopback(h, vsi, 1, 0); },
     "Failed to initialize PE: Can't enable VSI loopback\n"},
    {[](ADAPTER_HANDLE h, u16, u8) { return _ZelUlvoInitializePeControlQueuePair(h); },
     "Failed to initialize PE: Failed to initialize CQP\n"},
    {[](ADAPTER_HANDLE h, u16, u8) { return _ZelUlvoAllocateHmcForProtocolEngine(h); },
     "Failed to initialize PE: Failed to setup HMC for Protocol Engine\n"},
    {[](ADAPTER_HANDLE h, u16, u8) { return _ZelUlvoInitializePeControlCompletionQueue(h); },
     "Failed to initialize PE: Failed to initialize CCQ/CQ0\n"},
    {[](ADAPTER_HANDLE h, u16, u8) { return _ZelUlvoInitializePeControlCompletionEventQueue(h, 1); },
     "Failed to initialize PE: Failed to initialize CCEQ/CEQ0\n"},
    {[](ADAPTER_HANDLE h, u16, u8) { return _ZelUlvoInitializePeAsynchronousEventQueue(h, 1); },
     "Failed to initialize PE: Failed to initialize AEQ\n"},
};

} // namespace

STATUS_CODE _ZelUlvoInitializeProtocolEngine(ADAPTER_HANDLE handle, u16 vsi, u8 is_pf)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    if (!Device(handle))
        return ULVO_PE_INVALID_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (vsi > ULVO_PE_MAX_VSI) {
        status = ULVO_PE_INVALID_PARAMETER;
    } else if (_ZelUlvoIsProtocolEngineEnabled(handle, is_pf) != 1) {
        ZelMaskedDebugPrint(kSummary, "Failed to initialize PE: Protocol Engine is disabled\n");
        status = ULVO_PE_FAILED;
    } else {
        for (const BringUpStep &step : kBringUp) {
            status = step.run(handle, vsi, is_pf);
            if (status != ZEL_SUCCESS) {
                if (step.failure)
                    ZelMaskedDebugPrint(kSummary, "%s", step.failure);
                break;
            }
        }
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSummary, "Protocol Engine initialization completed successfully\n");
        return ZEL_SUCCESS;
    }
    // Once the control completion queue exists the SD updates of a deletion
    // no longer reach the engine; the memory cache then stays for the
    // release, which frees it after the queues and so clears its SDs.
    if (!Device(handle)->ccq)
        _ZelUlvoFreeHmcForProtocolEngine(handle);
    return status;
}

STATUS_CODE _ZelUlvoReleaseProtocolEngine(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (dev->aeq && (status = _ZelUlvoDestroyPeAsynchronousEventQueue(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSummary, "Failed to deinitialize PE: Failed to destroy AEQ\n");
        return status;
    }
    if (dev->ceq[0] && (status = _ZelUlvoDestroyPeControlCompletionEventQueue(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSummary, "Failed to deinitialize PE: Failed to destroy CCEQ\n");
        return status;
    }
    if (dev->ccq && (status = _ZelUlvoDestroyPeControlCompletionQueuePair(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSummary, "Failed to deinitialize PE: Failed to destroy CCQ\n");
        return status;
    }
    if (_ZelUlvoFreeHmcForProtocolEngine(handle) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kSummary, "Failed to free HMC structure\n");
    if (dev->cqp && (status = _ZelUlvoDestroyPeControlQueuePair(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSummary, "Failed to deinitialize PE: Failed to destroy CQP\n");
        return status;
    }
    status = _ZelUlvoFreeProtocolEngineSharedCodeDevice(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kSummary, "Failed to destroy Shared Code device structure\n");
    return status;
}
