// The iWARP device and its control queue pair: device initialisation with the
// operation tables, the encoded queue size, the CQP init, create and destroy
// with the engine's host-context handshake, taking and posting WQEs, and the
// wait by register polling.
#include "ulviw_ctrl.h"

#include "ulviw_osdep.h"

namespace {

const ulviw_register_set kPfRegisters = {ULVIW_REG_CQPDB_PF,      ULVIW_REG_CQPTAIL_PF,     ULVIW_REG_CCQPSTATUS_PF,
                                         ULVIW_REG_CCQPLOW_PF,    ULVIW_REG_CCQPHIGH_PF,    ULVIW_REG_CQPERRCODES_PF,
                                         ULVIW_REG_CQARM_PF,      ULVIW_REG_CQACK_PF,       ULVIW_REG_AEQALLOC_PF};
const ulviw_register_set kVfRegisters = {ULVIW_REG_CQPDB_VF,      ULVIW_REG_CQPTAIL_VF,     ULVIW_REG_CCQPSTATUS_VF,
                                         ULVIW_REG_CCQPLOW_VF,    ULVIW_REG_CCQPHIGH_VF,    ULVIW_REG_CQPERRCODES_VF,
                                         ULVIW_REG_CQARM_VF,      ULVIW_REG_CQACK_VF,       ULVIW_REG_AEQALLOC_VF};

constexpr u32 kHandshakePolls = 100001;
constexpr u32 kUlviwCtrlPollDelayUs = 10;
constexpr u32 kTailMask = 0x7FF;
constexpr u32 kTailError = 0x80000000u;

bool ValidSqSize(u32 size)
{
    return size >= 4 && size <= 2048 && (size & (size - 1)) == 0;
}

} // namespace

const ulviw_register_set *ulviw_registers(const ulviw_sc_dev *dev)
{
    return dev->is_pf ? &kPfRegisters : &kVfRegisters;
}

u8 ulviw_get_encoded_wqe_size(u32 count, bool is_cqp)
{
    u8 encoded = is_cqp ? 1 : 0;
    if (count <= 7)
        return encoded;
    count >>= 3;
    for (;;) {
        encoded++;
        if (count <= 1)
            break;
        count >>= 1;
    }
    return encoded;
}

bool ulviw_ring_full(const ulviw_sc_cqp *cqp)
{
    const ulviw_ring &ring = cqp->sq_ring;
    return ring.size && (ring.size + ring.head - ring.tail) % ring.size == ring.size - 1;
}

void ulviw_sc_pd_init(ulviw_sc_dev *dev, ulviw_sc_pd *pd, u16 pd_id)
{
    if (!pd)
        return;
    pd->signature = ULVIW_SIG_PD;
    pd->size = sizeof(*pd);
    pd->pd_id = pd_id;
    pd->dev = dev;
}

ulviw_status ulviw_device_init(ulviw_sc_dev *dev, ulviw_device_init_info *info)
{
    if (!dev || !info || !info->hw)
        return ULVIW_ERR_BAD_PTR;
    ulviw_init_lock(&dev->cqp_lock);
    ulviw_list_init_head(&dev->cqp_cmd_head);
    ulviw_status status = ulviw_device_init_uk(&dev->dev_uk);
    if (status)
        return status;
    dev->debug_mask = info->debug_mask;
    status = ulviw_device_init_pestat(&dev->dev_pestat);
    if (status) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: ulviw_device_init_pestat failed\n", __func__);
        return status;
    }
    dev->hmc_fn_id = info->hmc_fn_id;
    dev->qs_handle = info->qs_handle;
    dev->exception_lan_queue = info->exception_lan_queue;
    dev->is_pf = info->is_pf;
    dev->fpm_query_buf_pa = info->fpm_query_buf_pa;
    dev->fpm_query_buf = info->fpm_query_buf;
    dev->fpm_commit_buf_pa = info->fpm_commit_buf_pa;
    dev->fpm_commit_buf = info->fpm_commit_buf;
    dev->hw = info->hw;
    dev->hw->hw_addr = info->bar0;
    dev->hw->hmc_fn_id = dev->hmc_fn_id;
    dev->vchnl_send = info->vchnl_send;
    if (dev->is_pf) {
        ulviw_hw_stat_init(&dev->dev_pestat, dev->hmc_fn_id, dev->hw, true);
        ulviw_init_lock(&dev->dev_pestat.stats_lock);
    }
    if (info->is_pf) {
        const u32 value = ulviw_rd32(dev->hw, ULVIW_REG_PE_DB_CONFIG);
        const u32 db_size = (value >> 4) & 0x3;
        if (db_size != 1 && db_size != 2) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: PE doorbell is not enabled in CSR val 0x%x\n", __func__, value);
            return ULVIW_ERR_PE_DOORBELL_NOT_ENABLED;
        }
        dev->db_addr = dev->hw->hw_addr ? dev->hw->hw_addr + ULVIW_DB_OFFSET_PF : nullptr;
    } else {
        dev->db_addr = dev->hw->hw_addr ? dev->hw->hw_addr + ULVIW_DB_OFFSET_VF : nullptr;
    }
    dev->cqp_ops = &iw_cqp_ops;
    dev->ccq_ops = &iw_ccq_ops;
    dev->ceq_ops = &iw_ceq_ops;
    dev->aeq_ops = &iw_aeq_ops;
    dev->iw_pd_ops = &iw_pd_ops;
    dev->iw_priv_qp_ops = &iw_priv_qp_ops;
    dev->iw_priv_cq_ops = &iw_priv_cq_ops;
    dev->mr_ops = &iw_mr_ops;
    dev->cqp_misc_ops = &iw_cqp_misc_ops;
    dev->hmc_ops = ulviw_hmc_ops_table();
    if (dev->is_pf) {
        dev->vchnl_recv = ulviw_vchnl_recv_pf;
        dev->iw_vf_cqp_ops = &iw_vf_cqp_ops;
        return ULVIW_SUCCESS;
    }
    dev->vchnl_recv = ulviw_vchnl_recv_vf;
    u32 version = 0;
    status = ulviw_vchnl_vf_get_ver(dev, &version);
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: Get Channel version rc = 0x%0x, version is %u\n", __func__,
                (unsigned)status, version);
    if (!status) {
        u16 hmc_fcn = 0;
        status = ulviw_vchnl_vf_get_hmc_fcn(dev, &hmc_fcn);
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s Get HMC function rc = 0x%0x, hmc fcn is %u\n", __func__,
                    (unsigned)status, hmc_fcn);
        dev->hmc_fn_id = status ? 0 : (u8)hmc_fcn;
        dev->hw->hmc_fn_id = dev->hmc_fn_id;
    }
    dev->iw_vf_cqp_ops = &iw_vf_cqp_ops;
    return status;
}

ulviw_status ulviw_sc_cqp_init(ulviw_sc_cqp *cqp, ulviw_cqp_init_info *info)
{
    if (!cqp || !info || !info->dev)
        return ULVIW_ERR_BAD_PTR;
    if (!ValidSqSize(info->sq_size))
        return ULVIW_ERR_INVALID_SIZE;
    cqp->signature = ULVIW_SIG_CQP;
    cqp->size = sizeof(*cqp);
    cqp->sq_size = info->sq_size;
    cqp->hw_sq_size = ulviw_get_encoded_wqe_size(info->sq_size, true);
    cqp->sq_base = info->sq;
    cqp->host_ctx = info->host_ctx;
    cqp->sq_pa = info->sq_pa;
    cqp->host_ctx_pa = info->host_ctx_pa;
    cqp->dev = info->dev;
    cqp->struct_ver = info->struct_ver;
    cqp->scratch_array = info->scratch_array;
    cqp->polarity = 0;
    cqp->disable_packed = info->disable_packed;
    cqp->hmc_profile = info->hmc_profile;
    cqp->enabled_vf_count = info->enabled_vf_count;
    cqp->process_cqp_sds = nullptr;
    cqp->sq_ring = {0, 0, info->sq_size};
    info->dev->cqp = cqp;
    ulviw_debug(cqp->dev, ULVIW_DEBUG_INIT,
                "%s: sq_size[%04d] hw_sq_size[%04d] sq_base[%p] sq_pa[%llxh] cqp[%p] polarity[x%04X]\n", __func__,
                (int)cqp->sq_size, (int)cqp->hw_sq_size, (void *)cqp->sq_base, (unsigned long long)cqp->sq_pa,
                (void *)cqp, (unsigned)cqp->polarity);
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_sc_cqp_create(ulviw_sc_cqp *cqp, bool disable_pfpdus, u16 *maj_err, u16 *min_err)
{
    if (!cqp || !cqp->dev || !cqp->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_dev *dev = cqp->dev;
    const ulviw_register_set *regs = ulviw_registers(dev);
    ulviw_status status = ulviw_allocate_dma_mem(dev->hw, &cqp->sdbuf, 128, 256);
    if (status)
        return status;
    const u64 word0 = (u64)(cqp->hw_sq_size & 0xF) << 8 | (disable_pfpdus ? 2ull : 0ull) |
                      (u64)cqp->struct_ver << 24;
    set_64bit_val(cqp->host_ctx, 0, word0);
    set_64bit_val(cqp->host_ctx, 8, cqp->sq_pa);
    set_64bit_val(cqp->host_ctx, 16, (u64)(cqp->hmc_profile & 0x7) | (u64)(cqp->enabled_vf_count & 0x3F) << 32);
    set_64bit_val(cqp->host_ctx, 24, ulviw_record_handle(cqp));
    for (u32 offset = 32; offset < 64; offset += 8)
        set_64bit_val(cqp->host_ctx, offset, 0);
    ulviw_debug_buf(dev, ULVIW_DEBUG_WQE, "CQP_HOST_CTX", cqp->host_ctx, 64);
    ulviw_wr32(dev->hw, regs->cqp_ctx_high, (u32)(cqp->host_ctx_pa >> 32));
    ulviw_wr32(dev->hw, regs->cqp_ctx_low, (u32)cqp->host_ctx_pa);
    for (u32 poll = 0; poll < kHandshakePolls; poll++) {
        ulviw_usec_delay(kUlviwCtrlPollDelayUs);
        if (ulviw_rd32(dev->hw, regs->cqp_status)) {
            cqp->process_cqp_sds = ulviw_update_sds_noccq;
            return ULVIW_SUCCESS;
        }
    }
    ulviw_free_dma_mem(dev->hw, &cqp->sdbuf);
    const u32 codes = ulviw_rd32(dev->hw, regs->cqp_err_codes);
    if (maj_err)
        *maj_err = (u16)(codes >> 16);
    if (min_err)
        *min_err = (u16)codes;
    ulviw_record_forget(cqp);
    return ULVIW_ERR_TIMEOUT;
}

ulviw_status ulviw_sc_cqp_destroy(ulviw_sc_cqp *cqp)
{
    if (!cqp || !cqp->dev || !cqp->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    ulviw_sc_dev *dev = cqp->dev;
    const ulviw_register_set *regs = ulviw_registers(dev);
    ulviw_wr32(dev->hw, regs->cqp_ctx_high, 0);
    ulviw_wr32(dev->hw, regs->cqp_ctx_low, 0);
    ulviw_status status = ULVIW_ERR_TIMEOUT;
    for (u32 poll = 0; poll < kHandshakePolls; poll++) {
        ulviw_usec_delay(kUlviwCtrlPollDelayUs);
        if (!ulviw_rd32(dev->hw, regs->cqp_status)) {
            status = ULVIW_SUCCESS;
            break;
        }
    }
    ulviw_free_dma_mem(dev->hw, &cqp->sdbuf);
    if (!status)
        ulviw_record_forget(cqp);
    return status;
}

ulviw_status ulviw_sc_cqp_post_sq(ulviw_sc_cqp *cqp)
{
    if (!cqp || !cqp->dev || !cqp->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    ulviw_wr32(cqp->dev->hw, ulviw_registers(cqp->dev)->cqp_db, cqp->sq_ring.head);
    ulviw_debug(cqp->dev, ULVIW_DEBUG_WQE, "%s: HEAD_TAIL[%04d,%04d,%04d]\n", __func__, (int)cqp->sq_ring.head,
                (int)cqp->sq_ring.tail, (int)cqp->sq_ring.size);
    return ULVIW_SUCCESS;
}

u64 *ulviw_sc_cqp_get_next_send_wqe(ulviw_sc_cqp *cqp, u64 scratch)
{
    if (!cqp || !cqp->sq_base || !cqp->sq_ring.size)
        return nullptr;
    if (ulviw_ring_full(cqp)) {
        ulviw_debug(cqp->dev, ULVIW_DEBUG_WQE, "%s: ring is full head %x tail %x size %x\n", __func__,
                    cqp->sq_ring.head, cqp->sq_ring.tail, cqp->sq_ring.size);
        return nullptr;
    }
    const u32 wqe_idx = cqp->sq_ring.head;
    cqp->sq_ring.head = (cqp->sq_ring.head + 1) % cqp->sq_ring.size;
    if (wqe_idx == 0)
        cqp->polarity = !cqp->polarity;
    if (cqp->scratch_array)
        cqp->scratch_array[wqe_idx] = scratch;
    u8 *wqe = cqp->sq_base + (u64)wqe_idx * ULVIW_CQP_WQE_SIZE;
    ulviw_zero_queue_memory(wqe, ULVIW_CQP_WQE_SIZE);
    return (u64 *)wqe;
}

ulviw_status ulviw_cqp_read_tail(ulviw_sc_cqp *cqp, u32 *tail)
{
    const u32 value = ulviw_rd32(cqp->dev->hw, ulviw_registers(cqp->dev)->cqp_tail);
    if (value & kTailError)
        return ULVIW_ERR_CQP_COMPL_ERROR;
    if (tail)
        *tail = value & kTailMask;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_cqp_poll_registers(ulviw_sc_cqp *cqp, u32 tail, u32 count)
{
    if (!cqp || !cqp->dev || !cqp->dev->hw)
        return ULVIW_ERR_BAD_PTR;
    const ulviw_register_set *regs = ulviw_registers(cqp->dev);
    for (u32 poll = 0; poll < count; poll++) {
        const u32 value = ulviw_rd32(cqp->dev->hw, regs->cqp_tail);
        if (value & kTailError) {
            (void)ulviw_rd32(cqp->dev->hw, regs->cqp_err_codes);
            return ULVIW_ERR_CQP_COMPL_ERROR;
        }
        if ((value & kTailMask) != tail) {
            cqp->sq_ring.tail = (cqp->sq_ring.tail + 1) % cqp->sq_ring.size;
            return ULVIW_SUCCESS;
        }
        ulviw_usec_delay(kUlviwCtrlPollDelayUs);
    }
    return ULVIW_ERR_TIMEOUT;
}

ulviw_status ulviw_cqp_post_and_wait(ulviw_sc_cqp *cqp, bool poll_registers, u32 tail, u32 count, u8 op_code)
{
    ulviw_status status = ulviw_sc_cqp_post_sq(cqp);
    if (status)
        return status;
    if (poll_registers)
        return ulviw_cqp_poll_registers(cqp, tail, count);
    return ulviw_sc_poll_for_cqp_op_done(cqp, op_code, nullptr);
}
