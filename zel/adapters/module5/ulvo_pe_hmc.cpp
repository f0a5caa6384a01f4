// The engine's host memory cache as a bring-up step: the function-memory
// layout for 128 queue pairs, every object type with a count created in
// paged SDs, the static pages announced to the engine, and the PBLE pool
// with its first 4-KB chunk; and the step that takes all of it down again.
#include "ulvo_pe_internal.h"

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"
#include "ulviw_fpm.h"
#include "ulviw_hmc.h"

using namespace ulvo_pe;

namespace {

constexpr u32 kQueuePairs = 128;

STATUS_CODE CreateObjects(ulviw_sc_dev *dev)
{
    ulviw_hmc_info *hmc = dev->hmc_info;
    ulviw_status status = ulviw_config_fpm_values(dev, kQueuePairs);
    if (status) {
        ZelMaskedDebugPrint(kFailure, "Init PE HMC FPM failed 0x%X\n", (unsigned)status);
        return ULVO_PE_FAILED;
    }
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
        if (!hmc->hmc_obj[type].cnt)
            continue;
        ulviw_hmc_create_obj_info info = {};
        info.hmc_info = hmc;
        info.rsrc_type = type;
        info.count = hmc->hmc_obj[type].cnt;
        info.entry_type = ULVIW_SD_TYPE_PAGED;
        info.is_pf = true;
        status = ulviw_sc_create_hmc_obj(dev, &info);
        if (status) {
            ZelMaskedDebugPrint(kFailure, "Create_hmc_object returned error 0x%x for type 0x%X, count 0x%X\n",
                                (unsigned)status, type, info.count);
            return ULVO_PE_FAILED;
        }
    }
    status = ulviw_sc_STATIC_hmc_pages_allocated(dev->cqp, 0, dev->hmc_fn_id, true, true);
    return status ? Failed("static_hmc_pages_allocated", status) : ZEL_SUCCESS;
}

STATUS_CODE CreatePblePool(ulviw_sc_dev *dev)
{
    ZelMaskedDebugPrint(kFailure, "PBLE hmc initialization \n");
    auto *pool = HostNew<ulviw_pble_info>();
    if (!pool)
        return ULVO_PE_NO_SPACE;
    pool->signature = ULVIW_SIG_PBLE;
    dev->pble_info = pool;
    const u32 pbles = dev->hmc_info->hmc_obj[ULVIW_HMC_IW_PBLE].cnt;
    const u32 chunks[2] = {pbles >> 6, pbles >> 10};
    for (u32 level = ULVIW_PBLE_LEVEL_256; level <= ULVIW_PBLE_LEVEL_4K; level++) {
        if (!chunks[level])
            continue;
        pool->type_info[level].chunk_info =
            static_cast<ulviw_pble_chunk_info *>(HostAllocate(chunks[level] * sizeof(ulviw_pble_chunk_info)));
        if (!pool->type_info[level].chunk_info)
            return ULVO_PE_NO_SPACE;
    }
    ulviw_status status = ulviw_sc_pf_hmc_init_pble(dev);
    if (status)
        return Failed("pf_hmc_init_pble", status);
    u32 chunk = 0;
    status = ulviw_sc_pf_hmc_alloc_pble(dev, ULVIW_PBLE_LEVEL_4K, &chunk);
    return status ? Failed("pf_hmc_allocate_pble", status) : ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelUlvoAllocateHmcForProtocolEngine(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    STATUS_CODE status = ULVO_PE_NO_SPACE;
    dev->hmc_info = HostNew<ulviw_hmc_info>();
    if (dev->hmc_info) {
        dev->hmc_info->signature = ULVIW_SIG_HMC;
        dev->hmc_info->hmc_fn_id = dev->hmc_fn_id;
        dev->hmc_info->hmc_obj = static_cast<ulviw_hmc_obj_info *>(
            HostAllocate(ULVIW_HMC_IW_MAX * sizeof(ulviw_hmc_obj_info)));
        if (dev->hmc_info->hmc_obj && (status = CreateObjects(dev)) == ZEL_SUCCESS)
            status = CreatePblePool(dev);
    }
    if (status != ZEL_SUCCESS)
        _ZelUlvoFreeHmcForProtocolEngine(handle);
    return status;
}

STATUS_CODE _ZelUlvoFreeHmcForProtocolEngine(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ulviw_sc_dev *dev = Device(handle);
    if (!dev)
        return ULVO_PE_INVALID_HANDLE;
    ulviw_hmc_info *hmc = dev->hmc_info;
    if (!hmc)
        return ULVO_PE_INVALID_PARAMETER;
    if (hmc->hmc_obj) {
        for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
            if (!hmc->hmc_obj[type].cnt)
                continue;
            ulviw_hmc_del_obj_info info = {};
            info.hmc_info = hmc;
            info.rsrc_type = type;
            info.count = hmc->hmc_obj[type].cnt;
            info.is_pf = true;
            ulviw_status status = ulviw_sc_del_hmc_obj(dev, &info);
            if (status)
                ZelMaskedDebugPrint(kFailure, "delete_hmc_object returned error 0x%x for type 0x%X, count 0x%X\n",
                                    (unsigned)status, type, info.count);
        }
        ulviw_sc_pf_hmc_del_pble_objects(dev, hmc->hmc_fn_id);
    }
    ulviw_free_virt_mem(dev->hw, &hmc->sd_table.addr);
    hmc->sd_table.sd_entry = nullptr;
    if (ulviw_pble_info *pool = dev->pble_info) {
        HostFree(pool->type_info[ULVIW_PBLE_LEVEL_256].chunk_info);
        HostFree(pool->type_info[ULVIW_PBLE_LEVEL_4K].chunk_info);
        HostFree(dev->pble_info);
    }
    HostFree(hmc->hmc_obj);
    HostFree(dev->hmc_info);
    return ZEL_SUCCESS;
}
