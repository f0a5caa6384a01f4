// The queue-context packer and unpacker, the four context tables and the
// writers and clearers of the contexts the device takes through registers.
#include "ozuk_qctx.h"

#include <string.h>

#include "zel_status.h"

namespace {

// One table row: where the member lies in the C structure, its size in bytes, the field's width in
// bits and its lowest bit counted from the start of the packed image.
#define OZUK_CTX(type, member, width, lsb) {(u16)offsetof(type, member), (u16)sizeof(((type *)0)->member), width, lsb}

// Ones for the field's width, limited to what the member can hold: 13 bits in a 2-byte member give
// 0x1FFF, 10 bits in a 1-byte member only 0xFF. Widths of 64 and more are handled apart because
// shifting a 64-bit value by 64 is undefined.
u64 FieldMask(const ozuk_ctx_ele &entry)
{
    u64 mask = entry.width >= 64 ? ~0ull : (1ull << entry.width) - 1;
    if (entry.size_of < 8)
        mask &= (1ull << (8 * entry.size_of)) - 1;
    return mask;
}

// Load and Store work through a u64, so a member such as an array ends the packing or unpacking
// with an error.
bool Supported(u16 size_of)
{
    return size_of == 1 || size_of == 2 || size_of == 4 || size_of == 8;
}

// Builds the value byte by byte, lowest first, so neither host byte order nor alignment matters:
// 0x34, 0x12 gives 0x1234.
u64 Load(const u8 *at, u16 bytes)
{
    u64 value = 0;
    for (u16 i = 0; i < bytes; i++)
        value |= (u64)at[i] << (8 * i);
    return value;
}

void Store(u8 *at, u16 bytes, u64 value)
{
    for (u16 i = 0; i < bytes; i++)
        at[i] = (u8)(value >> (8 * i));
}

// Drops bits shifted beyond the member's size; 8 bytes pass unchanged, again to avoid a shift by
// 64.
u64 Truncate(u64 value, u16 bytes)
{
    return bytes >= 8 ? value : value & ((1ull << (8 * bytes)) - 1);
}

// Writes the packed image's words to count registers from the context's
// register block. A word that did not reach the device leaves a context
// the queue must not run on (its ring address among the words): the
// first such write ends it with the OS layer's failure.
s32 WriteImage(hw_100g *hw, const u8 *image, u32 words, u32 (*reg)(u32, u32), u32 q, const char *name)
{
    for (u32 i = 0; i < words; i++) {
        u32 word;
        // Copied rather than cast, as the byte image carries no alignment guarantee for a u32.
        memcpy(&word, image + 4 * i, 4);
        const STATUS_CODE written = ozuk_wr32_checked(hw, reg(i, q), word);
        if (written != ZEL_SUCCESS)
            return (s32)written;
        ozuk_debug(hw, OZUK_DEBUG_MASK, "%s[%d]: %08X\n", name, (int)i, word);
    }
    return OZUK_SUCCESS;
}

// These three wrappers share one signature so that a ContextBlock can hold the register lookup as
// a function pointer.
u32 RxReg(u32 i, u32 q)
{
    return OZUK_QRX_CONTEXT(i, q);
}
u32 DrbellReg(u32 i, u32 q)
{
    return OZUK_QTX_DRBELL_CONTEXT(i, q);
}
u32 CmpltnqReg(u32 i, u32 q)
{
    return OZUK_QTX_CMPLTNQ_CONTEXT(i, q);
}

// Describes one register-backed context: its number of 32-bit words, the highest queue number
// accepted and the register of word i for queue q. Writers and clearers share these limits.
struct ContextBlock {
    u32 words;
    u32 last_queue;
    u32 (*reg)(u32, u32);
};
const ContextBlock kRx = {8, 2047, RxReg};
const ContextBlock kDrbell = {5, 255, DrbellReg};
// 22 words are 704 bits, exactly where the completion table ends: its last field starts at bit 192
// and is 512 wide.
const ContextBlock kCmpltnq = {22, 511, CmpltnqReg};

// Clears every word it can; a word that did not reach the device leaves
// part of the old context, so the first such write's failure is the answer.
s32 Clear(hw_100g *hw, const ContextBlock &block, u32 q)
{
    // Queue 2048 on the receive block is refused before any register is touched.
    if (q > block.last_queue)
        return OZUK_ERR_PARAM;
    s32 status = OZUK_SUCCESS;
    for (u32 i = 0; i < block.words; i++) {
        const STATUS_CODE written = ozuk_wr32_checked(hw, block.reg(i, q), 0);
        if (written != ZEL_SUCCESS && status == OZUK_SUCCESS)
            status = (s32)written;
    }
    return status;
}

} // namespace

// The row with width 0 ends each table. A field is packed through a window as wide as its member,
// starting at the byte that holds its lowest bit, so the member must hold shift plus width.
// cgd_num starts at bit 60, which is byte 7 with shift 4; 4 + 5 is 9 bits, so it needs at least 2
// bytes.
const ozuk_ctx_ele ozuk_tlan_ctx_info[] = {
    OZUK_CTX(ozuk_tlan_ctx, base, 57, 0),
    OZUK_CTX(ozuk_tlan_ctx, port_num, 3, 57),
    OZUK_CTX(ozuk_tlan_ctx, cgd_num, 5, 60),
    OZUK_CTX(ozuk_tlan_ctx, pf_num, 3, 65),
    OZUK_CTX(ozuk_tlan_ctx, vmvf_num, 10, 68),
    OZUK_CTX(ozuk_tlan_ctx, vmvf_type, 2, 78),
    OZUK_CTX(ozuk_tlan_ctx, src_vsi, 10, 80),
    OZUK_CTX(ozuk_tlan_ctx, tsyn_ena, 1, 90),
    OZUK_CTX(ozuk_tlan_ctx, internal_usage_flag, 1, 91),
    OZUK_CTX(ozuk_tlan_ctx, alt_vlan, 1, 92),
    OZUK_CTX(ozuk_tlan_ctx, cpuid, 8, 93),
    OZUK_CTX(ozuk_tlan_ctx, wb_mode, 1, 101),
    OZUK_CTX(ozuk_tlan_ctx, tphrd_desc, 1, 102),
    OZUK_CTX(ozuk_tlan_ctx, tphrd, 1, 103),
    OZUK_CTX(ozuk_tlan_ctx, tphwr_desc, 1, 104),
    OZUK_CTX(ozuk_tlan_ctx, cmpq_id, 9, 105),
    OZUK_CTX(ozuk_tlan_ctx, qnum_in_func, 14, 114),
    OZUK_CTX(ozuk_tlan_ctx, itr_notification_mode, 1, 128),
    OZUK_CTX(ozuk_tlan_ctx, adjust_prof_id, 6, 129),
    OZUK_CTX(ozuk_tlan_ctx, qlen, 13, 135),
    OZUK_CTX(ozuk_tlan_ctx, quanta_prof_idx, 4, 148),
    OZUK_CTX(ozuk_tlan_ctx, tso_ena, 1, 152),
    OZUK_CTX(ozuk_tlan_ctx, tso_qnum, 11, 153),
    OZUK_CTX(ozuk_tlan_ctx, legacy_int, 1, 164),
    OZUK_CTX(ozuk_tlan_ctx, drop_ena, 1, 165),
    OZUK_CTX(ozuk_tlan_ctx, cache_prof_idx, 2, 166),
    OZUK_CTX(ozuk_tlan_ctx, pkt_shaper_prof_idx, 3, 168),
    OZUK_CTX(ozuk_tlan_ctx, int_q_state, 122, 171),
    {0, 0, 0, 0},
};

// Bits that no row names, such as 21 to 31 and 118, are left alone by the packer and stay zero in
// the writer's zeroed image.
const ozuk_ctx_ele ozuk_rlan_ctx_info[] = {
    OZUK_CTX(ozuk_rlan_ctx, head, 13, 0),
    OZUK_CTX(ozuk_rlan_ctx, cpuid, 8, 13),
    OZUK_CTX(ozuk_rlan_ctx, base, 57, 32),
    OZUK_CTX(ozuk_rlan_ctx, qlen, 13, 89),
    OZUK_CTX(ozuk_rlan_ctx, dbuf, 7, 102),
    OZUK_CTX(ozuk_rlan_ctx, hbuf, 5, 109),
    OZUK_CTX(ozuk_rlan_ctx, dtype, 2, 114),
    OZUK_CTX(ozuk_rlan_ctx, dsize, 1, 116),
    OZUK_CTX(ozuk_rlan_ctx, crcstrip, 1, 117),
    OZUK_CTX(ozuk_rlan_ctx, l2tsel, 1, 119),
    OZUK_CTX(ozuk_rlan_ctx, hsplit_0, 4, 120),
    OZUK_CTX(ozuk_rlan_ctx, hsplit_1, 2, 124),
    OZUK_CTX(ozuk_rlan_ctx, showiv, 1, 127),
    OZUK_CTX(ozuk_rlan_ctx, rxmax, 14, 174),
    OZUK_CTX(ozuk_rlan_ctx, tphrdesc_ena, 1, 193),
    OZUK_CTX(ozuk_rlan_ctx, tphwdesc_ena, 1, 194),
    OZUK_CTX(ozuk_rlan_ctx, tphdata_ena, 1, 195),
    OZUK_CTX(ozuk_rlan_ctx, tphhead_ena, 1, 196),
    OZUK_CTX(ozuk_rlan_ctx, lrxqthresh, 3, 198),
    OZUK_CTX(ozuk_rlan_ctx, prefena, 1, 201),
    {0, 0, 0, 0},
};

const ozuk_ctx_ele ozuk_tx_drbell_q_ctx_info[] = {
    OZUK_CTX(ozuk_tx_drbell_q_ctx, base, 57, 0),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, ring_len, 13, 64),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, pf_num, 3, 80),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, vf_num, 8, 84),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, vmvf_type, 2, 94),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, cpuid, 8, 96),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, tph_desc_rd, 1, 104),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, tph_desc_wr, 1, 108),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, db_q_en, 1, 112),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, rd_head, 13, 128),
    OZUK_CTX(ozuk_tx_drbell_q_ctx, rd_tail, 13, 144),
    {0, 0, 0, 0},
};

// cmpl_q_state must remain the last row: the packer stops at a member size it does not support,
// and rows after it would not be packed.
const ozuk_ctx_ele ozuk_tx_cmpltnq_ctx_info[] = {
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, base, 57, 0),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, q_len, 18, 64),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, generation, 1, 96),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, wrt_ptr, 22, 97),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, pf_num, 3, 128),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, vmvf_num, 10, 131),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, vmvf_type, 2, 141),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, tph_desc_wr, 1, 160),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, cpuid, 8, 161),
    OZUK_CTX(ozuk_tx_cmpltnq_ctx, cmpl_q_state, 512, 192),
    {0, 0, 0, 0},
};

// Packs each member into its bit field by read, modify and write, so neighbours sharing a byte
// survive. For pf_num of the first table (bit 65, width 3) the byte is 8 and the shift 1: value 5
// clears 0x0E and sets 0x0A, while bit 0 keeps the top bit of cgd_num. An unsupported size returns
// at once with the earlier fields already packed.
s32 ozuk_set_ctx(const u8 *src, u8 *dest, const ozuk_ctx_ele *table)
{
    for (const ozuk_ctx_ele *entry = table; entry->width; entry++) {
        if (!Supported(entry->size_of))
            return OZUK_ERR_INVAL_SIZE;
        const u64 mask = FieldMask(*entry);
        const u64 value = Load(src + entry->offset, entry->size_of) & mask;
        const u16 shift = entry->lsb % 8;
        u8 *at = dest + entry->lsb / 8;
        u64 bytes = Load(at, entry->size_of);
        bytes &= ~Truncate(mask << shift, entry->size_of);
        bytes |= Truncate(value << shift, entry->size_of);
        Store(at, entry->size_of, bytes);
    }
    return OZUK_SUCCESS;
}

// The reverse of ozuk_set_ctx: with the same field, 0x0A masked by 0x0E and shifted right by 1
// gives 5 again. The whole member is overwritten, so its bits above the field become zero.
s32 ozuk_get_ctx(const u8 *src, u8 *dest, const ozuk_ctx_ele *table)
{
    for (const ozuk_ctx_ele *entry = table; entry->width; entry++) {
        if (!Supported(entry->size_of))
            return OZUK_ERR_INVAL_SIZE;
        const u64 mask = FieldMask(*entry);
        const u16 shift = entry->lsb % 8;
        const u64 bytes = Load(src + entry->lsb / 8, entry->size_of);
        Store(dest + entry->offset, entry->size_of, (bytes & Truncate(mask << shift, entry->size_of)) >> shift);
    }
    return OZUK_SUCCESS;
}

s32 ozuk_write_rxq_ctx(hw_100g *hw, ozuk_rlan_ctx *rx_ctx, u32 q)
{
    if (!rx_ctx)
        return OZUK_ERR_BAD_PTR;
    // Set in the caller's structure, so prefetch is on whatever the caller chose, and the change
    // remains visible after the call.
    rx_ctx->prefena = 1;
    // The 8 spare bytes leave room for a member-wide window that starts near the end of the
    // context and reaches past it.
    u8 image[OZUK_RLAN_CTX_BYTES + 8] = {};
    ozuk_set_ctx(reinterpret_cast<const u8 *>(rx_ctx), image, ozuk_rlan_ctx_info);
    if (q > kRx.last_queue)
        return OZUK_ERR_PARAM;
    return WriteImage(hw, image, kRx.words, kRx.reg, q, "qrxdata");
}

s32 ozuk_write_tx_drbell_q_ctx(hw_100g *hw, ozuk_tx_drbell_q_ctx *ctx, u32 q)
{
    u8 image[OZUK_DRBELL_CTX_BYTES + 8] = {};
    // A packing error returns before the first register write, so a half-packed image does not
    // reach the device.
    const s32 status = ozuk_set_ctx(reinterpret_cast<const u8 *>(ctx), image, ozuk_tx_drbell_q_ctx_info);
    if (status != OZUK_SUCCESS)
        return status;
    if (q > kDrbell.last_queue)
        return OZUK_ERR_PARAM;
    return WriteImage(hw, image, kDrbell.words, kDrbell.reg, q, "tx_drbell_qdata");
}

s32 ozuk_write_tx_cmpltnq_ctx(hw_100g *hw, ozuk_tx_cmpltnq_ctx *ctx, u32 q)
{
    u8 image[OZUK_CMPLTNQ_CTX_BYTES + 8] = {};
    // The state member is never packed (the packer stops there with -6);
    // what came before it is written all the same.
    (void)ozuk_set_ctx(reinterpret_cast<const u8 *>(ctx), image, ozuk_tx_cmpltnq_ctx_info);
    // Words 6 to 21, the state area from bit 192 on, go out as zeros because nothing was packed
    // there.
    if (q > kCmpltnq.last_queue)
        return OZUK_ERR_PARAM;
    return WriteImage(hw, image, kCmpltnq.words, kCmpltnq.reg, q, "cmpltnqdata");
}

// Writes zero to all 8 words of the queue's context; the two clearers below do the same for 5 and
// 22 words.
s32 ozuk_clear_rxq_ctx(hw_100g *hw, u32 q)
{
    return Clear(hw, kRx, q);
}

s32 ozuk_clear_tx_drbell_q_ctx(hw_100g *hw, u32 q)
{
    return Clear(hw, kDrbell, q);
}

s32 ozuk_clear_tx_cmpltnq_ctx(hw_100g *hw, u32 q)
{
    return Clear(hw, kCmpltnq, q);
}
