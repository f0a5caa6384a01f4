/* The switch host interface mailbox: the word FIFOs, the index arithmetic of
 * the shared window, the CRC-16 of the PF/VF variant, and the exchanges of
 * both variants (PF/VF and PF/switch manager). Nothing moves unless
 * `process` is called. */
#include <string.h>

#include "pn40r_hw.h"

namespace {

/* CRC-16, polynomial 0x5935 processed least significant bit first. */
constexpr u16 CrcEntry(u32 value)
{
    for (int step = 0; step < 8; step++)
        value = (value & 1) ? (value >> 1) ^ 0xAC9Au : value >> 1;
    return (u16)value;
}

struct CrcTable {
    u16 entries[256];
};

constexpr CrcTable MakeCrcTable()
{
    CrcTable table = {};
    for (u32 i = 0; i < 256; i++)
        table.entries[i] = CrcEntry(i);
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

constexpr u32 kPfVfData = 0x8, kPfVfConnect = 0xC, kPfVfDisconnect = 0xD, kPfVfError = 0xE;
constexpr u16 kSmWindowLen = 512, kPfVfWindowLen = 8;

/* FIFO arithmetic. */
u16 FifoUsed(const mailbox_fifo &fifo) { return (u16)(fifo.tail - fifo.head); }
u16 FifoFree(const mailbox_fifo &fifo) { return (u16)(fifo.size + fifo.head - fifo.tail); }
u32 &FifoWord(mailbox_fifo &fifo, u16 position) { return fifo.buffer[position & (fifo.size - 1)]; }
/* The whole length (words) of the message whose header is at the position. */
u16 FifoMessageWords(mailbox_fifo &fifo, u16 position) { return pn40r_tlv_words(FifoWord(fifo, position)); }

bool IsSwitchManager(const switch_mailbox *mbx) { return mbx->window_len == kSmWindowLen; }

/* The data word of the own or peer half that an index addresses. */
u32 DataWord(const switch_mailbox *mbx, u16 index)
{
    return index < mbx->window_len ? index : (u32)index - mbx->window_len + 1;
}

/* CRC of `count` FIFO words from a position, continued across the buffer's wrap. */
u16 FifoCrc(mailbox_fifo &fifo, u16 position, u16 count, u16 seed)
{
    u16 crc = seed;
    while (count) {
        const u16 at = position & (fifo.size - 1);
        const u16 run = (u16)((fifo.size - at) < count ? fifo.size - at : count);
        crc = pn40r_crc_16b(fifo.buffer + at, crc, (u16)(run * 2));
        position = (u16)(position + run);
        count = (u16)(count - run);
    }
    return crc;
}

void DropFront(switch_mailbox *mbx)
{
    mbx->tx_fifo.head = (u16)(mbx->tx_fifo.head + FifoMessageWords(mbx->tx_fifo, mbx->tx_fifo.head));
    mbx->tx_dropped++;
}

/* Header word fields. */
u16 PfVfHead(u32 hdr) { return (hdr >> 8) & 0xF; }
u16 PfVfTail(u32 hdr) { return (hdr >> 4) & 0xF; }
u16 SmHead(u32 hdr) { return (hdr >> 16) & 0xFFF; }
u16 SmTail(u32 hdr) { return hdr & 0xFFF; }
u32 SmVersion(u32 hdr) { return (hdr >> 12) & 0xF; }

} // namespace

const u16 pn40r_crc_16b_table[256] = {
#define PN40R_CRC_ROW(n)                                                                                               \
    kCrcTable.entries[n], kCrcTable.entries[n + 1], kCrcTable.entries[n + 2], kCrcTable.entries[n + 3],                \
        kCrcTable.entries[n + 4], kCrcTable.entries[n + 5], kCrcTable.entries[n + 6], kCrcTable.entries[n + 7]
    PN40R_CRC_ROW(0),   PN40R_CRC_ROW(8),   PN40R_CRC_ROW(16),  PN40R_CRC_ROW(24),  PN40R_CRC_ROW(32),
    PN40R_CRC_ROW(40),  PN40R_CRC_ROW(48),  PN40R_CRC_ROW(56),  PN40R_CRC_ROW(64),  PN40R_CRC_ROW(72),
    PN40R_CRC_ROW(80),  PN40R_CRC_ROW(88),  PN40R_CRC_ROW(96),  PN40R_CRC_ROW(104), PN40R_CRC_ROW(112),
    PN40R_CRC_ROW(120), PN40R_CRC_ROW(128), PN40R_CRC_ROW(136), PN40R_CRC_ROW(144), PN40R_CRC_ROW(152),
    PN40R_CRC_ROW(160), PN40R_CRC_ROW(168), PN40R_CRC_ROW(176), PN40R_CRC_ROW(184), PN40R_CRC_ROW(192),
    PN40R_CRC_ROW(200), PN40R_CRC_ROW(208), PN40R_CRC_ROW(216), PN40R_CRC_ROW(224), PN40R_CRC_ROW(232),
    PN40R_CRC_ROW(240), PN40R_CRC_ROW(248),
#undef PN40R_CRC_ROW
};

u16 pn40r_crc_16b(const u32 *data, u16 seed, u16 len)
{
    u32 result = seed;
    while (len--) {
        result ^= *(data++);
        result = (result >> 8) ^ pn40r_crc_16b_table[result & 0xFF];
        result = (result >> 8) ^ pn40r_crc_16b_table[result & 0xFF];
        /* An odd count leaves the last word's high half folded in unshifted. */
        if (!(len--))
            break;
        result = (result >> 8) ^ pn40r_crc_16b_table[result & 0xFF];
        result = (result >> 8) ^ pn40r_crc_16b_table[result & 0xFF];
    }
    return (u16)result;
}

u16 pn40r_mbx_index_add(const switch_mailbox *mbx, u16 index, u16 k)
{
    const u16 mask = (u16)(2 * mbx->window_len - 1);
    const u16 t = (u16)((index + k + 1) & mask);
    return (u16)(t > index ? t - 1 : t + 1);
}

u16 pn40r_mbx_index_sub(const switch_mailbox *mbx, u16 index, u16 k)
{
    const u16 mask = (u16)(2 * mbx->window_len - 1);
    const u16 d = (u16)((u16)(index - 1 - k) & mask);
    return (u16)(d < index ? d + 1 : d - 1);
}

u16 pn40r_mbx_index_len(const switch_mailbox *mbx, u16 from, u16 to)
{
    const u16 mask = (u16)(2 * mbx->window_len - 1);
    u16 n = (u16)(to - from);
    if (to < n)
        n = (u16)(n - 2);
    return (u16)(n & mask);
}

s32 pn40r_mbx_validate_handlers(const msg_handler_entry *msg_data)
{
    if (!msg_data)
        return PN40R_SUCCESS;
    for (const msg_handler_entry *entry = msg_data;; entry++) {
        if (!entry->func)
            return PN40R_ERR_PARAM;
        if (entry->id == PN40R_TLV_TABLE_END)
            break;
        if (entry != msg_data && entry->id <= entry[-1].id)
            return PN40R_ERR_PARAM;
        if (!entry->attr)
            continue;
        for (const tlv_attr_desc *attr = entry->attr; attr->id != PN40R_TLV_TABLE_END; attr++) {
            if (attr->id >= PN40R_TLV_MAX_ATTR)
                return PN40R_ERR_PARAM;
            if (attr != entry->attr && attr->id <= attr[-1].id)
                return PN40R_ERR_PARAM;
        }
    }
    return PN40R_SUCCESS;
}

namespace {

/* Transfer machinery shared by both variants. */
s32 FifoEnqueue(mailbox_fifo &fifo, const u32 *msg)
{
    const u16 len = pn40r_tlv_words(*msg);
    if (len > fifo.size)
        return PN40R_MBX_ERR_SIZE;
    if (len > FifoFree(fifo))
        return PN40R_MBX_ERR_NO_SPACE;
    for (u16 i = 0; i < len; i++)
        FifoWord(fifo, (u16)(fifo.tail + i)) = msg[i];
    fifo.tail = (u16)(fifo.tail + len);
    return PN40R_SUCCESS;
}

void pn40r_mbx_write_copy(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u16 start = pn40r_mbx_index_sub(mbx, mbx->tail, mbx->tx_presented);
    for (u16 i = 0; i < mbx->tx_presented; i++) {
        const u16 index = pn40r_mbx_index_add(mbx, start, i);
        const u32 word = FifoWord(mbx->tx_fifo, (u16)(mbx->tx_fifo.head + mbx->tx_pulled + i));
        pn40r_write_reg(hw, mbx->window_base + DataWord(mbx, index), word);
        mbx->window_words_written++;
    }
}

void PullHead(hw_switch_host *hw, switch_mailbox *mbx, u16 head)
{
    const u16 outstanding = pn40r_mbx_index_len(mbx, head, mbx->tail);
    mbx->tx_pulled = (u16)(mbx->tx_pulled + mbx->tx_presented - outstanding);
    const u16 waiting = (u16)(FifoUsed(mbx->tx_fifo) - mbx->tx_pulled);
    const u16 len = waiting < mbx->window_len - 1 ? waiting : (u16)(mbx->window_len - 1);
    mbx->tail = pn40r_mbx_index_add(mbx, mbx->tail, (u16)(len - outstanding));
    mbx->tx_presented = len;
    while (FifoUsed(mbx->tx_fifo)) {
        const u16 words = FifoMessageWords(mbx->tx_fifo, mbx->tx_fifo.head);
        if (words > mbx->tx_pulled)
            break;
        mbx->tx_pulled = (u16)(mbx->tx_pulled - words);
        mbx->tx_fifo.head = (u16)(mbx->tx_fifo.head + words);
        mbx->tx_messages++;
        mbx->tx_words += words;
    }
    pn40r_mbx_write_copy(hw, mbx);
}

void UpdateLocalCrc(switch_mailbox *mbx, u16 head)
{
    const u16 outstanding = pn40r_mbx_index_len(mbx, head, mbx->tail);
    if (outstanding >= mbx->tx_presented)
        return;
    mbx->local = FifoCrc(mbx->tx_fifo, (u16)(mbx->tx_fifo.head + mbx->tx_pulled),
                         (u16)(mbx->tx_presented - outstanding), mbx->local);
}

/* The rx_taken words just taken from the peer half's data words, into the
 * receive FIFO after the words of a message still incomplete. */
bool pn40r_mbx_read_copy(hw_switch_host *hw, switch_mailbox *mbx)
{
    mailbox_fifo &fifo = mbx->rx_fifo;
    const u16 start = pn40r_mbx_index_sub(mbx, mbx->head, mbx->rx_taken);
    const u32 peer = mbx->window_base ^ mbx->window_len;
    for (u16 i = 0; i < mbx->rx_taken; i++) {
        const u16 index = pn40r_mbx_index_add(mbx, start, i);
        u32 &word = FifoWord(fifo, (u16)(fifo.tail + mbx->rx_pending + i));
        if (!pn40r_try_read_reg(hw, peer + DataWord(mbx, index), &word))
            return false;
        mbx->window_words_read++;
    }
    return true;
}

s32 PushTail(hw_switch_host *hw, switch_mailbox *mbx, u16 tail)
{
    mailbox_fifo &fifo = mbx->rx_fifo;
    const u16 available = pn40r_mbx_index_len(mbx, mbx->head, tail);
    const u16 room = (u16)(FifoFree(fifo) - mbx->rx_pending);
    const u16 len = available < room ? available : room;
    const u16 head = mbx->head;
    mbx->head = pn40r_mbx_index_add(mbx, mbx->head, len);
    mbx->rx_taken = len;
    if (!len)
        return PN40R_SUCCESS;
    // Words that could not all be read are not taken: the peer presents
    // them again and the next exchange takes them.
    if (!pn40r_mbx_read_copy(hw, mbx)) {
        mbx->head = head;
        mbx->rx_taken = 0;
        return PN40R_MBX_ERR_BUSY;
    }
    /* An incomplete message may not announce more than the peer may send. */
    const u16 total = (u16)(mbx->rx_pending + len);
    for (u16 at = 0; at < total;) {
        const u16 words = FifoMessageWords(fifo, (u16)(fifo.tail + at));
        if (at + words > total) {
            if (words > mbx->peer_max_words)
                return PN40R_MBX_ERR_SIZE;
            break;
        }
        at = (u16)(at + words);
    }
    mbx->rx_pending = total;
    while (mbx->rx_pending) {
        const u16 words = FifoMessageWords(fifo, fifo.tail);
        if (words > mbx->rx_pending)
            break;
        fifo.tail = (u16)(fifo.tail + words);
        mbx->rx_pending = (u16)(mbx->rx_pending - words);
        mbx->rx_messages++;
        mbx->rx_words += words;
    }
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_verify_remote_crc(switch_mailbox *mbx)
{
    mailbox_fifo &fifo = mbx->rx_fifo;
    const u16 start = (u16)(fifo.tail + mbx->rx_pending - mbx->rx_taken);
    mbx->remote = FifoCrc(fifo, start, mbx->rx_taken, mbx->remote);
    const u32 low = mbx->pending_hdr & 0xFFFF;
    const u16 crc = pn40r_crc_16b(&low, mbx->remote, 1);
    return crc == (mbx->pending_hdr >> 16) ? PN40R_SUCCESS : PN40R_MBX_ERR_CRC;
}

s32 pn40r_mbx_dequeue_rx(hw_switch_host *hw, switch_mailbox *mbx)
{
    mailbox_fifo &fifo = mbx->rx_fifo;
    s32 handled = 0;
    while (FifoUsed(fifo)) {
        const u16 words = FifoMessageWords(fifo, fifo.head);
        u32 *msg = &FifoWord(fifo, fifo.head);
        if (pn40r_tlv_msg_parse(hw, msg, mbx, mbx->handler_table) < 0)
            mbx->parse_errors++;
        fifo.head = (u16)(fifo.head + words);
        handled++;
    }
    const u16 from = fifo.tail & (fifo.size - 1);
    if (mbx->rx_pending && from)
        memmove(fifo.buffer, fifo.buffer + from, (size_t)mbx->rx_pending * sizeof(u32));
    fifo.head = 0;
    fifo.tail = 0;
    return handled;
}

void UpdateMaxSize(switch_mailbox *mbx, u16 size)
{
    mbx->peer_max_words = size;
    while (FifoUsed(mbx->tx_fifo) && FifoMessageWords(mbx->tx_fifo, mbx->tx_fifo.head) > size)
        DropFront(mbx);
}

void pn40r_mbx_reset_work(switch_mailbox *mbx)
{
    mbx->peer_max_words = (u16)(mbx->rx_fifo.size - 1);
    const u16 head = IsSwitchManager(mbx) ? SmHead(mbx->pending_hdr) : PfVfHead(mbx->pending_hdr);
    const u16 outstanding = pn40r_mbx_index_len(mbx, head, mbx->tail);
    if (outstanding <= mbx->tx_presented)
        mbx->tx_pulled = (u16)(mbx->tx_pulled + mbx->tx_presented - outstanding);
    while (mbx->tx_pulled && FifoUsed(mbx->tx_fifo)) {
        const u16 words = FifoMessageWords(mbx->tx_fifo, mbx->tx_fifo.head);
        mbx->tx_pulled = words > mbx->tx_pulled ? 0 : (u16)(mbx->tx_pulled - words);
        DropFront(mbx);
    }
    mbx->rx_pending = 0;
    mbx->tx_pulled = 0;
    mbx->tx_presented = 0;
    mbx->rx_taken = 0;
    mbx->rx_fifo.head = 0;
    mbx->rx_fifo.tail = 0;
}

void DropAll(switch_mailbox *mbx)
{
    while (FifoUsed(mbx->tx_fifo))
        DropFront(mbx);
}

/* Posting and fetching headers. */
void pn40r_mbx_write(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (hw->alt_mode && IsSwitchManager(mbx)) {
        const u32 peer = mbx->window_base ^ mbx->window_len;
        const u32 version = SmVersion(mbx->pending_hdr);
        // The acknowledgement keeps the peer's tail as it stands: a peer
        // header that could not be read is left as it is, since a tail of 0
        // written into it would be refused by the next exchange and the
        // connection wound back.
        u32 peer_hdr = 1;
        if (version == 0 || pn40r_try_read_reg(hw, peer, &peer_hdr))
            pn40r_write_reg(hw, peer, version << 12 | (u32)SmTail(mbx->pending_hdr) << 16 | SmTail(peer_hdr));
        if (mbx->pending_ctrl & 0x2)
            pn40r_write_reg(hw, mbx->ctrl_reg, 0x100);
    }
    pn40r_write_reg(hw, mbx->window_base, mbx->pending_hdr);
    if (mbx->pending_ctrl)
        pn40r_write_reg(hw, mbx->ctrl_reg, mbx->pending_ctrl);
    mbx->pending_hdr = 0;
    mbx->pending_ctrl = 0;
}

s32 pn40r_mbx_read(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (mbx->pending_hdr)
        return PN40R_MBX_ERR_BUSY;
    if (pn40r_read_reg(hw, mbx->ctrl_reg) & 0x8)
        mbx->pending_ctrl = 0x4;
    pn40r_write_reg(hw, mbx->ctrl_reg, 0x18);
    // A peer header that could not be read is a read error: taken as 0 it
    // would be answered as a bad header, and the peer's connection reset.
    u32 header = 0;
    if (!pn40r_try_read_reg(hw, mbx->window_base ^ mbx->window_len, &header))
        return PN40R_MBX_ERR_BUSY;
    mbx->pending_hdr = header;
    return PN40R_SUCCESS;
}

/* A window word that could not be read ends the exchange as a read error
 * with nothing written: the peer's header is dropped, so that the next
 * exchange reads it again instead of finding a header still pending. */
bool DroppedForAReadError(switch_mailbox *mbx, s32 err)
{
    if (err != PN40R_MBX_ERR_BUSY)
        return false;
    mbx->pending_hdr = 0;
    return true;
}

/* PF/VF headers. */
void ConnectHeader(switch_mailbox *mbx)
{
    mbx->pending_hdr = kPfVfConnect | (u32)(mbx->head & 0xF) << 8 | (u32)(mbx->rx_fifo.size - 1) << 16;
    mbx->pending_ctrl |= 0x2;
}

u32 WithHeaderCrc(u32 hdr, u16 seed)
{
    const u32 low = hdr & 0xFFFF;
    return low | (u32)pn40r_crc_16b(&low, seed, 1) << 16;
}

void DataHeader(switch_mailbox *mbx)
{
    const u32 hdr = kPfVfData | (u32)(mbx->tail & 0xF) << 4 | (u32)(mbx->head & 0xF) << 8;
    const u16 crc = FifoCrc(mbx->tx_fifo, (u16)(mbx->tx_fifo.head + mbx->tx_pulled), mbx->tx_presented, mbx->local);
    mbx->pending_hdr = WithHeaderCrc(hdr, crc);
    if (mbx->tx_presented)
        mbx->pending_ctrl |= 0x2;
}

void DisconnectHeader(switch_mailbox *mbx)
{
    const u32 hdr = kPfVfDisconnect | (u32)(mbx->tail & 0xF) << 4 | (u32)(mbx->head & 0xF) << 8;
    mbx->pending_hdr = WithHeaderCrc(hdr, mbx->local);
    mbx->pending_ctrl |= 0x4;
}

u32 FakeDisconnectHeader(switch_mailbox *mbx)
{
    const u32 hdr = kPfVfDisconnect | (u32)(mbx->head & 0xF) << 4 | (u32)(mbx->tail & 0xF) << 8;
    return WithHeaderCrc(hdr, mbx->local);
}

void CreateErrorMsg(switch_mailbox *mbx, s32 code)
{
    switch (code) {
    case PN40R_MBX_ERR_TAIL:
    case PN40R_MBX_ERR_HEAD:
    case PN40R_MBX_ERR_TYPE:
    case PN40R_MBX_ERR_SIZE:
    case PN40R_MBX_ERR_RESERVED:
    case PN40R_MBX_ERR_CRC:
        mbx->pending_hdr = kPfVfError | (u32)(mbx->head & 0xF) << 8 | ((u32)code & 0xFFFF) << 16;
        mbx->pending_ctrl |= 0x2;
        break;
    default:
        break;
    }
}

void pn40r_mbx_connect_reset(switch_mailbox *mbx)
{
    pn40r_mbx_reset_work(mbx);
    mbx->local = 0xFFFF;
    mbx->remote = 0xFFFF;
    mbx->state = mbx->state == PN40R_MBX_OPEN ? PN40R_MBX_CONNECT : PN40R_MBX_CLOSED;
}

void CreateReply(switch_mailbox *mbx, hw_switch_host *hw, u16 head)
{
    switch (mbx->state) {
    case PN40R_MBX_CONNECT:
        ConnectHeader(mbx);
        break;
    case PN40R_MBX_CLOSED:
        DisconnectHeader(mbx);
        break;
    default:
        UpdateLocalCrc(mbx, head);
        PullHead(hw, mbx, head);
        if (mbx->tx_presented || mbx->state == PN40R_MBX_OPEN)
            DataHeader(mbx);
        else
            DisconnectHeader(mbx);
        break;
    }
}

bool IsPowerOfTwoLessOne(u32 size) { return ((size + 1) & size) == 0; }

s32 pn40r_mbx_validate_msg_hdr(switch_mailbox *mbx)
{
    const u32 hdr = mbx->pending_hdr;
    const u16 head = PfVfHead(hdr);
    const u16 tail = PfVfTail(hdr);
    if (hdr & 0xF000)
        return PN40R_MBX_ERR_RESERVED;
    switch (hdr & 0xF) {
    case kPfVfConnect:
        if ((hdr >> 16) <= 6 || !IsPowerOfTwoLessOne(hdr >> 16))
            return PN40R_MBX_ERR_SIZE;
        if (head == 0 || head == 15)
            return PN40R_MBX_ERR_HEAD;
        if (tail)
            return PN40R_MBX_ERR_TAIL;
        return PN40R_SUCCESS;
    case kPfVfError:
        if (head == 0 || head == 15)
            return PN40R_MBX_ERR_HEAD;
        if (tail)
            return PN40R_MBX_ERR_TAIL;
        return PN40R_SUCCESS;
    case kPfVfDisconnect:
        if (tail != (mbx->head & 0xF))
            return PN40R_MBX_ERR_TAIL;
        [[fallthrough]];
    case kPfVfData:
        if (head == 0 || head == 15)
            return PN40R_MBX_ERR_HEAD;
        if (pn40r_mbx_index_len(mbx, head, mbx->tail) > mbx->tx_presented)
            return PN40R_MBX_ERR_HEAD;
        if (tail == 0 || tail == 15)
            return PN40R_MBX_ERR_TAIL;
        if (pn40r_mbx_index_len(mbx, mbx->head, tail) >= mbx->window_len)
            return PN40R_MBX_ERR_TAIL;
        return PN40R_SUCCESS;
    default:
        return PN40R_MBX_ERR_TYPE;
    }
}

s32 pn40r_mbx_process_connect(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u32 hdr = mbx->pending_hdr;
    const u16 head = PfVfHead(hdr);
    const u16 size = (u16)(hdr >> 16);
    switch (mbx->state) {
    case PN40R_MBX_CLOSED:
        break;
    case PN40R_MBX_CONNECT:
        if (size > mbx->rx_fifo.size) {
            mbx->peer_max_words = (u16)(mbx->rx_fifo.size - 1);
        } else {
            mbx->state = PN40R_MBX_OPEN;
            UpdateMaxSize(mbx, size);
        }
        break;
    default:
        pn40r_mbx_connect_reset(mbx);
        break;
    }
    mbx->tail = head;
    CreateReply(mbx, hw, head);
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_process_data(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u16 head = PfVfHead(mbx->pending_hdr);
    const u16 tail = PfVfTail(mbx->pending_hdr);
    if (mbx->state == PN40R_MBX_CONNECT) {
        mbx->tail = head;
        mbx->state = PN40R_MBX_OPEN;
    }
    s32 err = PushTail(hw, mbx, tail);
    if (err < 0)
        return err;
    err = pn40r_mbx_verify_remote_crc(mbx);
    if (err)
        return err;
    pn40r_mbx_dequeue_rx(hw, mbx);
    CreateReply(mbx, hw, head);
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_process_disconnect(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u16 head = PfVfHead(mbx->pending_hdr);
    if (mbx->rx_pending)
        return PN40R_MBX_ERR_TAIL;
    mbx->rx_taken = 0;
    const s32 err = pn40r_mbx_verify_remote_crc(mbx);
    if (err)
        return err;
    if ((mbx->state == PN40R_MBX_OPEN || mbx->state == PN40R_MBX_DISCONNECT) && !FifoUsed(mbx->tx_fifo)) {
        if (head != mbx->tail)
            return PN40R_MBX_ERR_HEAD;
        pn40r_mbx_connect_reset(mbx);
    }
    CreateReply(mbx, hw, head);
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_process_error(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u16 head = PfVfHead(mbx->pending_hdr);
    if (mbx->state == PN40R_MBX_OPEN || mbx->state == PN40R_MBX_DISCONNECT) {
        pn40r_mbx_reset_work(mbx);
        mbx->local = 0xFFFF;
        mbx->remote = 0xFFFF;
        mbx->tail = head;
        if (mbx->state == PN40R_MBX_OPEN) {
            mbx->state = PN40R_MBX_CONNECT;
            CreateReply(mbx, hw, head);
        } else {
            ConnectHeader(mbx);
        }
        return PN40R_SUCCESS;
    }
    CreateReply(mbx, hw, mbx->tail);
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_process(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (mbx->state == PN40R_MBX_CLOSED)
        return PN40R_SUCCESS;
    s32 err = pn40r_mbx_read(hw, mbx);
    if (err)
        return err;
    err = pn40r_mbx_validate_msg_hdr(mbx);
    if (err) {
        CreateErrorMsg(mbx, err);
    } else {
        switch (mbx->pending_hdr & 0xF) {
        case kPfVfConnect:
            err = pn40r_mbx_process_connect(hw, mbx);
            break;
        case kPfVfData:
            err = pn40r_mbx_process_data(hw, mbx);
            break;
        case kPfVfDisconnect:
            err = pn40r_mbx_process_disconnect(hw, mbx);
            break;
        default:
            err = pn40r_mbx_process_error(hw, mbx);
            break;
        }
        if (err < 0)
            CreateErrorMsg(mbx, err);
    }
    if (DroppedForAReadError(mbx, err))
        return err;
    pn40r_mbx_write(hw, mbx);
    return err;
}

// What both mailbox variants' connects do first: a mailbox with its receive
// FIFO and closed starts connecting with the full retry budget.
s32 BeginConnect(switch_mailbox *mbx)
{
    if (!mbx->rx_fifo.buffer)
        return PN40R_MBX_ERR_NO_SPACE;
    if (mbx->state != PN40R_MBX_CLOSED)
        return PN40R_MBX_ERR_BUSY;
    mbx->retry_budget = 2000;
    mbx->state = PN40R_MBX_CONNECT;
    return PN40R_SUCCESS;
}

s32 pn40r_mbx_connect(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (const s32 err = BeginConnect(mbx))
        return err;
    pn40r_mbx_reset_work(mbx);
    pn40r_write_reg(hw, mbx->window_base ^ mbx->window_len, FakeDisconnectHeader(mbx));
    mbx->pending_ctrl = 0x38;
    ConnectHeader(mbx);
    pn40r_mbx_write(hw, mbx);
    return PN40R_SUCCESS;
}

void DisconnectWait(hw_switch_host *hw, switch_mailbox *mbx)
{
    s32 budget = mbx->retry_budget ? 500 : 0;
    mbx->state = PN40R_MBX_DISCONNECT;
    pn40r_write_reg(hw, mbx->ctrl_reg, 0x42);
    do {
        budget -= 19;
        pn40r_delay_us(19);
        mbx->op_table.process(hw, mbx);
    } while (budget > 0 && mbx->state != PN40R_MBX_CLOSED);
}

void pn40r_mbx_disconnect(hw_switch_host *hw, switch_mailbox *mbx)
{
    DisconnectWait(hw, mbx);
    pn40r_mbx_connect_reset(mbx);
    DropAll(mbx);
    pn40r_write_reg(hw, mbx->window_base, 0);
}

/* Both variants. */
bool pn40r_mbx_rx_ready(switch_mailbox *mbx)
{
    mailbox_fifo &fifo = mbx->rx_fifo;
    const u16 used = FifoUsed(fifo);
    if (!used)
        return false;
    const u16 words = FifoMessageWords(fifo, fifo.head);
    return words != 0 && words <= used;
}

bool pn40r_mbx_tx_ready(switch_mailbox *mbx, u16 words)
{
    return mbx->state == PN40R_MBX_OPEN && FifoFree(mbx->tx_fifo) >= words;
}

bool pn40r_mbx_tx_complete(switch_mailbox *mbx) { return FifoUsed(mbx->tx_fifo) == 0; }

s32 pn40r_mbx_enqueue_tx(hw_switch_host *hw, switch_mailbox *mbx, const u32 *msg)
{
    if (mbx->state == PN40R_MBX_CLOSED || mbx->state == PN40R_MBX_DISCONNECT)
        return PN40R_MBX_ERR_NOT_CONNECTED;
    s32 err = FifoEnqueue(mbx->tx_fifo, msg);
    for (u32 tries = mbx->retry_budget; err && tries; tries--) {
        pn40r_delay_us(mbx->retry_delay_us);
        mbx->op_table.process(hw, mbx);
        err = FifoEnqueue(mbx->tx_fifo, msg);
    }
    if (err) {
        mbx->enqueue_failures++;
        mbx->retry_budget = 0;
    }
    if (!mbx->tx_presented)
        mbx->op_table.process(hw, mbx);
    /* A message dropped after the retries is reported, so that the requests
     * built on it do not count a lost message as sent. */
    return err;
}

s32 pn40r_mbx_register_handlers(switch_mailbox *mbx, const msg_handler_entry *msg_data)
{
    if (pn40r_mbx_validate_handlers(msg_data))
        return PN40R_ERR_PARAM;
    mbx->handler_table = msg_data;
    return PN40R_SUCCESS;
}

/* Switch-manager variant. */
void SmConnectHeader(switch_mailbox *mbx, u32 err)
{
    mbx->pending_hdr = (u32)(mbx->tail & 0xFFF) | (u32)(mbx->remote & 0xF) << 12 | (u32)(mbx->head & 0xFFF) << 16 |
                       err << 28;
    if (mbx->local)
        mbx->pending_ctrl |= 0x2;
}

void SmDataHeader(switch_mailbox *mbx)
{
    mbx->pending_hdr = (u32)(mbx->tail & 0xFFF) | (u32)(mbx->remote & 0xF) << 12 | (u32)(mbx->head & 0xFFF) << 16;
    if (mbx->tx_presented)
        mbx->pending_ctrl |= 0x2;
}

void pn40r_sm_mbx_connect_reset(switch_mailbox *mbx)
{
    pn40r_mbx_reset_work(mbx);
    mbx->local = 1;
    mbx->remote = 0;
    mbx->tail = 1;
    mbx->head = 1;
    mbx->state = PN40R_MBX_CONNECT;
}

void pn40r_sm_mbx_process_error(switch_mailbox *mbx)
{
    switch (mbx->state) {
    case PN40R_MBX_OPEN:
        pn40r_sm_mbx_connect_reset(mbx);
        break;
    case PN40R_MBX_DISCONNECT:
        mbx->remote = 0;
        break;
    case PN40R_MBX_CONNECT:
        if (mbx->remote) {
            if (mbx->local > 1)
                mbx->local = 1;
            mbx->remote = 0;
        }
        break;
    default:
        break;
    }
    SmConnectHeader(mbx, 0);
}

void SmCreateErrorMsg(switch_mailbox *mbx, s32 code)
{
    switch (code) {
    case PN40R_MBX_ERR_TAIL:
    case PN40R_MBX_ERR_HEAD:
    case PN40R_MBX_ERR_VERSION:
    case PN40R_MBX_ERR_SIZE:
    case PN40R_MBX_ERR_RESERVED:
        pn40r_sm_mbx_process_error(mbx);
        SmConnectHeader(mbx, 1);
        break;
    default:
        break;
    }
}

void SmTransmit(hw_switch_host *hw, switch_mailbox *mbx, u16 head)
{
    const u16 last = (u16)(mbx->window_len - 1);
    if (mbx->tail < head)
        head = (u16)(head + last);
    PullHead(hw, mbx, head);
    /* Only whole messages go out. */
    u16 whole = 0;
    for (u16 at = mbx->tx_pulled; at < FifoUsed(mbx->tx_fifo);) {
        const u16 words = FifoMessageWords(mbx->tx_fifo, (u16)(mbx->tx_fifo.head + at));
        if (whole + words >= last || whole + words > mbx->tx_presented)
            break;
        whole = (u16)(whole + words);
        at = (u16)(at + words);
    }
    if (whole < mbx->tx_presented) {
        mbx->tail = pn40r_mbx_index_sub(mbx, mbx->tail, (u16)(mbx->tx_presented - whole));
        mbx->tx_presented = whole;
    }
    if (mbx->tail > last)
        mbx->tail = (u16)(mbx->tail - last);
}

void SmCreateReply(hw_switch_host *hw, switch_mailbox *mbx, u16 head)
{
    if (mbx->state == PN40R_MBX_CLOSED || mbx->state == PN40R_MBX_CONNECT) {
        SmConnectHeader(mbx, 0);
        return;
    }
    SmTransmit(hw, mbx, head);
    if (mbx->tx_presented || mbx->state == PN40R_MBX_OPEN) {
        SmDataHeader(mbx);
    } else {
        mbx->remote = 0;
        SmConnectHeader(mbx, 0);
    }
}

s32 pn40r_sm_mbx_validate_fifo_hdr(switch_mailbox *mbx)
{
    const u32 hdr = mbx->pending_hdr;
    const u32 version = SmVersion(hdr);
    if (version == 0)
        return PN40R_SUCCESS;
    if (version != 1)
        return PN40R_MBX_ERR_VERSION;
    const u16 last = (u16)(mbx->window_len - 1);
    u16 head = SmHead(hdr);
    u16 tail = SmTail(hdr);
    if (head < 1 || head > last)
        return PN40R_MBX_ERR_HEAD;
    if (tail < 1 || tail > last)
        return PN40R_MBX_ERR_TAIL;
    if (head > mbx->tail)
        head = (u16)(head + last);
    if (tail < mbx->head)
        tail = (u16)(tail + last);
    if (pn40r_mbx_index_len(mbx, head, mbx->tail) > mbx->tx_presented)
        return PN40R_MBX_ERR_HEAD;
    if (pn40r_mbx_index_len(mbx, mbx->head, tail) >= mbx->window_len)
        return PN40R_MBX_ERR_TAIL;
    return PN40R_SUCCESS;
}

s32 pn40r_sm_mbx_process_reset(hw_switch_host *hw, switch_mailbox *mbx)
{
    s32 err = PN40R_SUCCESS;
    switch (mbx->state) {
    case PN40R_MBX_OPEN:
        pn40r_sm_mbx_connect_reset(mbx);
        err = PN40R_ERR_RESET_REQUESTED;
        break;
    case PN40R_MBX_DISCONNECT:
        mbx->state = PN40R_MBX_CLOSED;
        mbx->remote = 0;
        mbx->local = 0;
        break;
    case PN40R_MBX_CONNECT:
        mbx->remote = mbx->local;
        break;
    default:
        break;
    }
    SmCreateReply(hw, mbx, mbx->tail);
    return err;
}

s32 SmReceive(hw_switch_host *hw, switch_mailbox *mbx, u16 tail)
{
    const u16 last = (u16)(mbx->window_len - 1);
    if (tail < mbx->head)
        tail = (u16)(tail + last);
    const s32 err = PushTail(hw, mbx, tail);
    if (err < 0)
        return err;
    pn40r_mbx_dequeue_rx(hw, mbx);
    /* An incomplete message is fetched again in full next time. */
    mbx->head = pn40r_mbx_index_sub(mbx, mbx->head, mbx->rx_pending);
    mbx->rx_pending = 0;
    if (mbx->head > last)
        mbx->head = (u16)(mbx->head - last);
    return PN40R_SUCCESS;
}

s32 pn40r_sm_mbx_process_version_1(hw_switch_host *hw, switch_mailbox *mbx)
{
    const u16 head = SmHead(mbx->pending_hdr);
    const u16 tail = SmTail(mbx->pending_hdr);
    if (mbx->state == PN40R_MBX_CONNECT) {
        if (mbx->remote == 0) {
            SmCreateReply(hw, mbx, head);
            return PN40R_SUCCESS;
        }
        if (mbx->remote != 1)
            return PN40R_MBX_ERR_VERSION;
        mbx->state = PN40R_MBX_OPEN;
    }
    const s32 err = SmReceive(hw, mbx, tail);
    if (err < 0)
        return err;
    SmCreateReply(hw, mbx, head);
    return PN40R_SUCCESS;
}

s32 pn40r_sm_mbx_process(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (mbx->state == PN40R_MBX_CLOSED)
        return PN40R_SUCCESS;
    s32 err = pn40r_mbx_read(hw, mbx);
    if (err)
        return err;
    err = pn40r_sm_mbx_validate_fifo_hdr(mbx);
    if (err) {
        SmCreateErrorMsg(mbx, err);
    } else if (mbx->pending_hdr >> 28) {
        pn40r_sm_mbx_process_error(mbx);
    } else {
        err = SmVersion(mbx->pending_hdr) == 0 ? pn40r_sm_mbx_process_reset(hw, mbx)
                                                : pn40r_sm_mbx_process_version_1(hw, mbx);
        if (err < 0)
            SmCreateErrorMsg(mbx, err);
    }
    if (DroppedForAReadError(mbx, err))
        return err;
    pn40r_mbx_write(hw, mbx);
    return err;
}

s32 pn40r_sm_mbx_connect(hw_switch_host *hw, switch_mailbox *mbx)
{
    if (const s32 err = BeginConnect(mbx))
        return err;
    mbx->peer_max_words = 127;
    pn40r_sm_mbx_connect_reset(mbx);
    mbx->pending_ctrl = 0x38;
    SmConnectHeader(mbx, 0);
    pn40r_mbx_write(hw, mbx);
    return PN40R_SUCCESS;
}

void pn40r_sm_mbx_disconnect(hw_switch_host *hw, switch_mailbox *mbx)
{
    DisconnectWait(hw, mbx);
    mbx->state = PN40R_MBX_CLOSED;
    mbx->remote = 0;
    pn40r_mbx_reset_work(mbx);
    DropAll(mbx);
    pn40r_write_reg(hw, mbx->window_base, 0);
}

void InitCommon(switch_mailbox *mbx, const msg_handler_entry *msg_data, u16 window_len)
{
    mbx->handler_table = msg_data;
    mbx->retry_budget = 0;
    mbx->retry_delay_us = 500;
    mbx->peer_max_words = 127;
    mbx->window_len = window_len;
    mbx->tx_fifo = {mbx->tx_buffer, 0, 0, PN40R_MBX_TX_BUFFER_SIZE};
    mbx->rx_fifo = {mbx->rx_buffer, 0, 0, PN40R_MBX_RX_BUFFER_SIZE};
    mbx->op_table.rx_ready = pn40r_mbx_rx_ready;
    mbx->op_table.tx_ready = pn40r_mbx_tx_ready;
    mbx->op_table.tx_complete = pn40r_mbx_tx_complete;
    mbx->op_table.enqueue_tx = pn40r_mbx_enqueue_tx;
    mbx->op_table.register_handlers = pn40r_mbx_register_handlers;
}

} // namespace

s32 pn40r_sm_mbx_init(hw_switch_host * /*hw*/, switch_mailbox *mbx, const msg_handler_entry *msg_data)
{
    mbx->ctrl_reg = 0x18842;
    mbx->window_base = 0x18600;
    mbx->state = PN40R_MBX_CLOSED;
    if (pn40r_mbx_validate_handlers(msg_data))
        return PN40R_ERR_PARAM;
    InitCommon(mbx, msg_data, kSmWindowLen);
    mbx->op_table.connect = pn40r_sm_mbx_connect;
    mbx->op_table.disconnect = pn40r_sm_mbx_disconnect;
    mbx->op_table.process = pn40r_sm_mbx_process;
    return PN40R_SUCCESS;
}

s32 pn40r_pfvf_mbx_init(hw_switch_host *hw, switch_mailbox *mbx, const msg_handler_entry *msg_data, u8 id)
{
    switch (hw->mac_type) {
    case PN40R_MAC_PF:
        if (id >= 64)
            return PN40R_MBX_ERR_NOT_CONNECTED;
        mbx->ctrl_reg = 0x18800u + id;
        mbx->window_base = (0x1800u + id) * 16;
        break;
    case PN40R_MAC_VF:
        mbx->ctrl_reg = 0x10;
        mbx->window_base = 0x28;
        break;
    default:
        return PN40R_MBX_ERR_NOT_CONNECTED;
    }
    mbx->state = PN40R_MBX_CLOSED;
    if (pn40r_mbx_validate_handlers(msg_data))
        return PN40R_ERR_PARAM;
    InitCommon(mbx, msg_data, kPfVfWindowLen);
    mbx->tail = 1;
    mbx->head = 1;
    mbx->local = 0xFFFF;
    mbx->remote = 0xFFFF;
    mbx->op_table.connect = pn40r_mbx_connect;
    mbx->op_table.disconnect = pn40r_mbx_disconnect;
    mbx->op_table.process = pn40r_mbx_process;
    return PN40R_SUCCESS;
}
