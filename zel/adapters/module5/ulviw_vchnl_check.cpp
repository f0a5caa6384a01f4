// Checks of virtual-channel requests before the PF acts on them: the length
// each operation needs, the length the header claims, and the object range
// of an add or delete (type, count, indexes, and the SDs it spans against
// the list one memory-cache call keeps).
#include "ulviw_vchnl.h"

namespace {

// The request length each known operation needs; 0 for an unknown code (its
// answer is the invalid-opcode status, not a length refusal).
u16 VchnlRequestLength(u16 op_code)
{
    switch (op_code) {
    case ULVIW_VCHNL_OP_GET_VER:
    case ULVIW_VCHNL_OP_GET_HMC_FCN:
        return ULVIW_VCHNL_LEN_STATUS_ONLY;
    case ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE:
    case ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE:
        return ULVIW_VCHNL_LEN_OBJ_RANGE;
    case ULVIW_VCHNL_OP_GET_STATS:
        return ULVIW_VCHNL_LEN_STATS;
    default:
        return 0;
    }
}

} // namespace

ulviw_status ulviw_vchnl_check_request(const u8 *msg, u16 len)
{
    if (!msg || len < ULVIW_VCHNL_HEADER_SIZE)
        return ULVIW_ERR_PARAM;
    const auto *request = reinterpret_cast<const ulviw_virtchnl_op_buf *>(msg);
    const u16 needed = VchnlRequestLength(request->iw_op_code);
    if (!needed)
        return ULVIW_SUCCESS;
    if (len != needed || request->iw_chnl_buf_len != needed)
        return ULVIW_ERR_PARAM;
    if (request->iw_op_code != ULVIW_VCHNL_OP_ADD_HMC_OBJ_RANGE &&
        request->iw_op_code != ULVIW_VCHNL_OP_DEL_HMC_OBJ_RANGE)
        return ULVIW_SUCCESS;
    const auto *range = reinterpret_cast<const ulviw_virtchnl_hmc_obj_range *>(request->iw_chnl_buf);
    if (range->obj_type >= ULVIW_HMC_IW_MAX || !range->obj_count ||
        (u64)range->start_index + range->obj_count > 0x100000000ull)
        return ULVIW_ERR_PARAM;
    return ULVIW_SUCCESS;
}

ulviw_status ulviw_vchnl_check_obj_range(const ulviw_hmc_info *hmc_info, const ulviw_virtchnl_hmc_obj_range *range,
                                         u32 limit)
{
    if (range->start_index >= limit)
        return ULVIW_ERR_INVALID_HMC_OBJ_INDEX;
    if ((u64)range->start_index + range->obj_count > limit)
        return ULVIW_ERR_INVALID_HMC_OBJ_COUNT;
    const ulviw_hmc_obj_info &obj = hmc_info->hmc_obj[range->obj_type];
    const unsigned __int128 first = (unsigned __int128)obj.base + (unsigned __int128)range->start_index * obj.size;
    const unsigned __int128 bytes = (unsigned __int128)range->obj_count * obj.size;
    if (!bytes)
        return ULVIW_SUCCESS;
    const unsigned __int128 last = first + bytes - 1;
    if ((last >> ULVIW_VCHNL_SD_SHIFT) - (first >> ULVIW_VCHNL_SD_SHIFT) + 1 > ULVIW_HMC_MAX_SD_INDEXES)
        return ULVIW_ERR_INVALID_SD_INDEX;
    return ULVIW_SUCCESS;
}
