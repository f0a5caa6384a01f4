// Firmware-arbitrated ownership of shared resources (request with a
// time-out, retries while the firmware says busy, release), bulk resource
// IDs, and register access to other devices through side-band messages.
#include <string.h>

#include "ozuk_common.h"

namespace {

// Each call here builds a descriptor, sends it on a firmware queue and reads the answer from the
// same descriptor or buffer. Ownership requests, releases and ID commands go to the admin queue,
// register access to the side-band queue. Nothing is remembered between calls, so a caller that
// acquired a resource or allocated IDs must give them back itself.
constexpr u16 kGlobalConfigLock = 4;
constexpr u16 kNvmResource = 1;
constexpr u32 kReleasePolls = 100000;
constexpr u16 kAllocFlag = 0x2000;
constexpr u16 kBottomFlag = 0x1000;

// One request: the status and the firmware's time-out in *timeout.
s32 Request(hw_100g *hw, u16 res, u16 access, u32 *timeout)
{
    // The descriptor carries the resource at offset 16, the access type at 18 and the time-out at
    // 20; the answer comes back in the same descriptor, with the lock's status word at 28.
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_REQUEST_RES);
    ozuk_desc_put16(&desc, 16, res);
    ozuk_desc_put16(&desc, 18, access);
    // *timeout is both input and output: it is sent first, then zeroed, so that a path which
    // passes on no answer leaves 0 and ends the caller's retries.
    ozuk_desc_put32(&desc, 20, *timeout);
    *timeout = 0;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    // The time-out and the lock's status word are the firmware's answer; a
    // command that was not answered (not sent, or no write-back) left the
    // request as it was: its own failure, nothing to wait for.
    if (status != OZUK_SUCCESS && status != OZUK_ERR_AQ_ERROR)
        return status;
    const u32 answered = ozuk_desc_get32(&desc, 20);
    // For this lock the status word decides, whatever the command's own status: 0 is granted, 1 is
    // a failure with a time-out to wait for, 2 means no work, and other values fail with a
    // time-out of 0.
    if (res == kGlobalConfigLock) {
        switch (ozuk_desc_get16(&desc, 28)) {
        case 0:
            *timeout = answered;
            return OZUK_SUCCESS;
        case 1:
            *timeout = answered;
            return OZUK_ERR_AQ_ERROR;
        case 2:
            return OZUK_ERR_AQ_NO_WORK;
        default:
            return OZUK_ERR_AQ_ERROR;
        }
    }
    if (res == kNvmResource) {
        *timeout = answered;
        return status == OZUK_SUCCESS ? OZUK_SUCCESS : OZUK_ERR_AQ_ERROR;
    }
    // A failed request passes its time-out on only with return value 12; with other failures it
    // stays 0 and ozuk_acquire_res does not retry.
    if (status == OZUK_SUCCESS || hw->cq[OZUK_CQ_ADMIN].sq_last_retval == 12)
        *timeout = answered;
    return status;
}

void NoWork(hw_100g *hw, u16 access)
{
    ozuk_debug(hw, 0x20000,
               access == OZUK_RES_WRITE ? "resource indicates no work to do.\n"
                                        : "Warning: OZUK_ERR_AQ_NO_WORK not expected\n");
}

s32 SendIds(hw_100g *hw, u16 type, u16 num, const u16 *ids, u16 opcode, u16 **reply)
{
    // The buffer is a four-byte header, type and count with the low byte first, followed by two
    // bytes per ID; three IDs take 10 bytes.
    const u32 size = 4u + 2u * num;
    u8 *buffer = static_cast<u8 *>(ozuk_calloc(hw, size, 1));
    if (!buffer)
        return OZUK_ERR_NO_MEMORY;
    buffer[0] = (u8)type;
    buffer[1] = (u8)(type >> 8);
    buffer[2] = (u8)num;
    buffer[3] = (u8)(num >> 8);
    // An allocation passes no IDs and leaves the slots zero; the reply is read from the same
    // place, and the caller's array is written only on success.
    if (ids)
        memcpy(buffer + 4, ids, 2u * num);
    // An allocation is one element of num IDs; a release names every ID.
    const u16 entries = opcode == OZUK_AQC_ALLOC_RES ? 1 : num;
    const s32 status = ozuk_aq_alloc_free_res(hw, entries, buffer, (u16)size, opcode, nullptr);
    if (status == OZUK_SUCCESS && reply)
        memcpy(*reply, buffer + 4, 2u * num);
    ozuk_free(hw, buffer);
    return status;
}

} // namespace

s32 ozuk_acquire_res(hw_100g *hw, u16 res, u16 access, u32 timeout_ms)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    u32 timeout = timeout_ms;
    s32 status = Request(hw, res, access, &timeout);
    if (status == OZUK_ERR_AQ_NO_WORK) {
        NoWork(hw, access);
        return status;
    }
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 0x20000, "resource %d acquire type %d failed.\n", res, access);
    // The budget is fixed by the first answer; later answers only matter as zero or not. An answer
    // of 25 ms gives 25, 15, 5, 0, so three retries.
    u32 budget = timeout;
    while (status != OZUK_SUCCESS && budget && timeout) {
        ozuk_msec_delay(10);
        budget = budget > 10 ? budget - 10 : 0;
        status = Request(hw, res, access, &timeout);
        if (status == OZUK_ERR_AQ_NO_WORK) {
            NoWork(hw, access);
            return status;
        }
    }
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 0x20000, "resource acquire timed out.\n");
    return status;
}

void ozuk_release_res(hw_100g *hw, u16 res)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    // Only a command time-out is repeated, after a 1 ms pause; success or any other failure ends
    // the release, and the caller gets no status.
    for (u32 tries = 0; tries < kReleasePolls; tries++) {
        ozuk_aq_desc desc;
        ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_RELEASE_RES);
        ozuk_desc_put16(&desc, 16, res);
        if (ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr) != OZUK_ERR_AQ_TIMEOUT)
            return;
        ozuk_msec_delay(1);
    }
}

s32 ozuk_aq_alloc_free_res(hw_100g *hw, u16 num_entries, void *buf, u16 buf_size, u16 opcode,
                           ozuk_send_details *details)
{
    // The least size is two bytes per entry, without the header that SendIds adds.
    if (!buf || buf_size < 2u * num_entries)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    desc.flags |= OZUK_AQ_FLAG_RD;
    ozuk_desc_put16(&desc, 16, num_entries);
    return ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
}

s32 ozuk_alloc_hw_res(hw_100g *hw, u16 type, u16 num, bool btm, u16 *res)
{
    // The flags share the 16-bit type field: type 1 is sent as 0x2001, or as 0x3001 with btm.
    // ozuk_free_hw_res sends the type without them.
    const u16 flags = btm ? (kAllocFlag | kBottomFlag) : kAllocFlag;
    return SendIds(hw, (u16)(type | flags), num, nullptr, OZUK_AQC_ALLOC_RES, &res);
}

s32 ozuk_free_hw_res(hw_100g *hw, u16 type, u16 num, u16 *res)
{
    const s32 status = SendIds(hw, type, num, res, OZUK_AQC_FREE_RES, nullptr);
    if (status != OZUK_SUCCESS)
        ozuk_debug(hw, 0x2000, "CQ CMD Buffer:\n");
    return status;
}

s32 ozuk_sbq_rw_reg(hw_100g *hw, ozuk_sb_request *in)
{
    return ozuk_sbq_rw_reg_lp(hw, in, true);
}

s32 ozuk_sbq_rw_reg_lp(hw_100g *hw, ozuk_sb_request *in, bool lock)
{
    if (!in)
        return OZUK_ERR_PARAM;
    u8 message[16] = {};
    message[0] = in->target_dev;
    message[2] = in->opcode;
    message[3] = 0x40;
    message[4] = 0x0F;
    message[6] = (u8)in->target_addr_low;
    message[7] = (u8)(in->target_addr_low >> 8);
    for (unsigned i = 0; i < 4; i++) {
        message[8 + i] = (u8)(in->target_addr_high >> (8 * i));
        message[12 + i] = (u8)(in->data >> (8 * i));
    }
    // A non-zero opcode sends all 16 bytes with the data word; opcode 0 leaves the data off and
    // sends 12.
    const u16 length = in->opcode ? 16 : 12;
    ozuk_aq_desc desc = {};
    desc.flags = OZUK_AQ_FLAG_RD;
    desc.opcode = OZUK_AQC_SIDEBAND_MSG;
    ozuk_desc_put16(&desc, 16, length);
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_SIDEBAND];
    const s32 status = lock ? ozuk_sq_send_cmd(hw, cq, &desc, message, length, nullptr)
                            : ozuk_sq_send_cmd_nolock(hw, cq, &desc, message, length, nullptr);
    // The answer overwrites the message, so for opcode 0 the value is taken from bytes 4 to 7, low
    // byte first, where the request had its own fields.
    if (status == OZUK_SUCCESS && !in->opcode)
        in->data = (u32)message[4] | (u32)message[5] << 8 | (u32)message[6] << 16 | (u32)message[7] << 24;
    return status;
}

void ozuk_sbq_lock(hw_100g *) {}
void ozuk_sbq_unlock(hw_100g *) {}
