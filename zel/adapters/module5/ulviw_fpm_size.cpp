// Sizing of the own function's memory for a requested QP count: query the
// engine's limits, choose the object counts by pass until they fit in the
// function's SDs (lowering the PBLE and type-6 counts each pass), commit them
// and size the SD-entry array from what the engine granted.
#include "ulviw_ctrl.h"
#include "ulviw_fpm.h"
#include "ulviw_osdep.h"

namespace {

constexpr u32 kFirstPbleCount = 0x80000;
constexpr u32 kFirstType6Count = 512;
constexpr u32 kPbleStepPerQp = 1000;
constexpr u32 kType6StepPerQp = 10;
// SDs kept back from the passes' estimate.
constexpr u32 kFpmSdMargin = 11;
constexpr u32 kQpsPerTimerBucketStep = 512;

// The smallest power of two not below qp_count (1 for 0 and 1).
u32 HashPower(u32 qp_count)
{
    u32 power = 1;
    while (power < qp_count)
        power <<= 1;
    return power;
}

void SetPassCounts(ulviw_sc_dev *dev, ulviw_hmc_obj_info *obj, u32 q, u32 pble, u32 type6)
{
    const ulviw_hmc_fpm_misc &misc = dev->hmc_fpm_misc;
    obj[ULVIW_HMC_IW_QP].cnt = q;
    if (obj[ULVIW_HMC_IW_CQ].cnt > 2 * q)
        obj[ULVIW_HMC_IW_CQ].cnt = 2 * q;
    obj[2].cnt = 0;
    const u32 power = HashPower(q);
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: power of two %u for qp_count %u, hash multiplied qp_count %u\n",
                "ulviw_config_fpm_values", power, q, q * misc.ht_multiplier);
    obj[ULVIW_HMC_IW_HTE].cnt = power * misc.ht_multiplier;
    obj[4].cnt = obj[4].max_cnt;
    obj[ULVIW_HMC_IW_APBVT].cnt = 1;
    obj[ULVIW_HMC_IW_TYPE6].cnt = type6;
    obj[ULVIW_HMC_IW_TYPE7].cnt = 2 * q;
    obj[ULVIW_HMC_IW_TYPE8].cnt = obj[ULVIW_HMC_IW_TYPE7].cnt / misc.xf_block_size;
    obj[ULVIW_HMC_IW_TYPE9].cnt = 32 * q;
    obj[ULVIW_HMC_IW_TYPE10].cnt = obj[ULVIW_HMC_IW_TYPE9].cnt / misc.q1_block_size;
    obj[ULVIW_HMC_IW_TYPE11].cnt = misc.timer_bucket * (q / kQpsPerTimerBucketStep + 1);
    obj[12].cnt = 0;
    obj[13].cnt = 0;
    obj[ULVIW_HMC_IW_PBLE].cnt = pble;
}

// The total with one more type's objects, held at the largest value instead
// of wrapping (a size near 2^63 times a count would wrap to a small total
// that fits).
u64 AddObjectBytes(u64 total, const ulviw_hmc_obj_info &obj)
{
    constexpr u64 kMost = ~0ull;
    if (obj.size != 0 && obj.cnt > kMost / obj.size)
        return kMost;
    const u64 bytes = (u64)obj.cnt * obj.size;
    return bytes > kMost - total ? kMost : total + bytes;
}

// Total bytes with one debug line per type (format differs before and after
// the commit).
u64 AddUpBytes(ulviw_sc_dev *dev, const ulviw_hmc_obj_info *obj, const char *format)
{
    u64 total = 0;
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++) {
        total = AddObjectBytes(total, obj[type]);
        ulviw_debug(dev, ULVIW_DEBUG_INIT, format, "ulviw_config_fpm_values", (int)type, (unsigned long long)total,
                    (unsigned)obj[type].cnt, (unsigned long long)obj[type].size);
    }
    return total;
}

// Lowers a count by step when it is larger than the step; false when it
// cannot go lower.
bool LowerCount(u32 *count, u64 step)
{
    if (step == 0 || *count <= step)
        return false;
    *count -= (u32)step;
    return true;
}

} // namespace

u64 ulviw_fpm_bytes_needed(const ulviw_hmc_obj_info *hmc_obj)
{
    u64 total = 0;
    for (u32 type = 0; hmc_obj && type < ULVIW_HMC_IW_MAX; type++)
        total = AddObjectBytes(total, hmc_obj[type]);
    return total;
}

ulviw_status ulviw_config_fpm_values(ulviw_sc_dev *dev, u32 qp_count)
{
    if (!dev || !dev->hmc_info)
        return ULVIW_ERR_BAD_PTR;
    dev->hmc_fpm_misc.signature = ULVIW_SIG_HMC;
    ulviw_status status = ulviw_sc_init_iw_hmc(dev, dev->hmc_fn_id);
    if (status) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "ulviw_sc_init_iw_hmc returned error_code = %d\n", status);
        return status;
    }
    ulviw_hmc_info *hmc_info = dev->hmc_info;
    ulviw_hmc_obj_info *obj = hmc_info->hmc_obj;
    const ulviw_hmc_fpm_misc &misc = dev->hmc_fpm_misc;
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: FW initial max sd_count[%08lld] first_sd_index[%04d]\n", __func__,
                (long long)((ulviw_fpm_bytes_needed(obj) >> ULVIW_HMC_SD_SHIFT) + 1), (int)hmc_info->first_sd_index);
    for (u32 type = 0; type < ULVIW_HMC_IW_MAX; type++)
        obj[type].cnt = obj[type].max_cnt;
    ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: sd_count[%u] max_sds[%u]\n", __func__, hmc_info->sd_table.sd_cnt,
                misc.max_sds);

    // The type-8 and type-10 counts are divided by the block sizes: without
    // them no pass can be computed.
    if (!misc.xf_block_size || !misc.q1_block_size) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: block size of 0 (xf %u, q1 %u)\n", __func__, misc.xf_block_size,
                    misc.q1_block_size);
        return ULVIW_ERR_INVALID_SIZE;
    }

    const u32 q = obj[ULVIW_HMC_IW_QP].max_cnt < qp_count ? obj[ULVIW_HMC_IW_QP].max_cnt : qp_count;
    u32 pble = kFirstPbleCount;
    u32 type6 = kFirstType6Count;
    for (;;) {
        SetPassCounts(dev, obj, q, pble, type6);
        const u64 total = AddUpBytes(dev, obj, "%s: i[%04d] bytes_needed[x%08llX] cnt[x%04X] size[x%08llX]\n");
        const u64 sds_needed = (total >> ULVIW_HMC_SD_SHIFT) + kFpmSdMargin;
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: calculated sd_count[%08lld] first_sd_index[%04d]\n", __func__,
                    (long long)sds_needed, (int)hmc_info->first_sd_index);
        if (misc.max_sds >= sds_needed)
            break;
        const bool pble_lowered = LowerCount(&pble, (u64)kPbleStepPerQp * qp_count);
        const bool type6_lowered = LowerCount(&type6, (u64)kType6StepPerQp * qp_count);
        // Another pass with the same counts would need the same SDs.
        if (!pble_lowered && !type6_lowered) {
            ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: %u QPs need %llu SDs, the function has %u\n", __func__, q,
                        (unsigned long long)sds_needed, misc.max_sds);
            return ULVIW_ERR_FPM_QP_COUNT_UNMET;
        }
    }

    status = ulviw_sc_configure_iw_fpm(dev, dev->hmc_fn_id);
    if (status) {
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "configure_iw_fpm returned error_cde[x%08X]\n",
                    ulviw_rd32(dev->hw, ulviw_registers(dev)->cqp_err_codes));
        return status;
    }

    const u64 total = AddUpBytes(dev, obj, "%s i[%04d] bytes_needed[x%08llX] cnt[x%04X] size[x%08llX]\n");
    hmc_info->sd_table.sd_cnt = (u32)(total >> ULVIW_HMC_SD_SHIFT) + 1;

    ulviw_hmc_sd_table &table = hmc_info->sd_table;
    status = ulviw_fpm_new_sd_table(dev, &table, table.sd_cnt + hmc_info->first_sd_index + 1);
    if (status)
        ulviw_debug(dev, ULVIW_DEBUG_INIT, "%s: failed to allocate memory for sd_entry buffer\n", __func__);
    return status;
}
