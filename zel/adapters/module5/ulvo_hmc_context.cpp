// The transmit and receive queue contexts of the LAN host memory cache: the
// two element tables, the bit packer and unpacker over them, and the per-queue
// set, get and clear operations.
#include <string.h>

#include "ulvo_lan_hmc.h"
#include "ulvo_osdep.h"

namespace {

#define RX_FIELD(member, width, lowest) {(u16)offsetof(ulvo_hmc_rx_context, member), (u16)sizeof(ulvo_hmc_rx_context::member), width, lowest}
#define TX_FIELD(member, width, lowest) {(u16)offsetof(ulvo_hmc_tx_context, member), (u16)sizeof(ulvo_hmc_tx_context::member), width, lowest}

const ulvo_context_field kRxContext[] = {
    RX_FIELD(head, 13, 0),
    RX_FIELD(cpu_id, 8, 13),
    RX_FIELD(base, 57, 32),
    RX_FIELD(length, 13, 89),
    RX_FIELD(data_buffer, 7, 102),
    RX_FIELD(header_buffer, 5, 109),
    RX_FIELD(descriptor_type, 2, 114),
    RX_FIELD(descriptor_size, 1, 116),
    RX_FIELD(strip_crc, 1, 117),
    RX_FIELD(fc_enable, 1, 118),
    RX_FIELD(tag_select, 1, 119),
    RX_FIELD(header_split0, 4, 120),
    RX_FIELD(header_split1, 2, 124),
    RX_FIELD(show_iv, 1, 127),
    RX_FIELD(largest_frame, 14, 174),
    RX_FIELD(tph_read_descriptor, 1, 193),
    RX_FIELD(tph_write_descriptor, 1, 194),
    RX_FIELD(tph_data, 1, 195),
    RX_FIELD(tph_header, 1, 196),
    RX_FIELD(low_threshold, 3, 198),
    RX_FIELD(word_132, 16, 132),
    RX_FIELD(word_148, 16, 148),
    RX_FIELD(nibble_128, 4, 128),
    RX_FIELD(prefetch, 1, 201),
    {0, 0, 0, 0},
};

const ulvo_context_field kTxContext[] = {
    TX_FIELD(head, 13, 0),
    TX_FIELD(new_context, 1, 30),
    TX_FIELD(base, 57, 32),
    TX_FIELD(fc_enable, 1, 89),
    TX_FIELD(timesync, 1, 90),
    TX_FIELD(fd_enable, 1, 91),
    TX_FIELD(alt_vlan, 1, 92),
    TX_FIELD(byte_96, 8, 96),
    TX_FIELD(cpu_id, 13, 128),
    TX_FIELD(head_wb_enable, 1, 160),
    TX_FIELD(length, 13, 161),
    TX_FIELD(tph_descriptor, 1, 174),
    TX_FIELD(tph_data, 1, 175),
    TX_FIELD(tph_head_wb, 1, 176),
    TX_FIELD(head_wb_address, 64, 192),
    TX_FIELD(dword_896, 32, 896),
    TX_FIELD(ready_list, 10, 980),
    TX_FIELD(bit_990, 1, 990),
    TX_FIELD(at_13, 13, 13),
    TX_FIELD(at_26, 1, 26),
    TX_FIELD(at_27, 1, 27),
    TX_FIELD(at_28, 1, 28),
    TX_FIELD(at_29, 1, 29),
    TX_FIELD(at_384, 7, 384),
    TX_FIELD(at_391, 2, 391),
    TX_FIELD(at_393, 2, 393),
    TX_FIELD(at_395, 4, 395),
    TX_FIELD(at_399, 16, 399),
    TX_FIELD(at_415, 16, 415),
    TX_FIELD(at_453, 1, 453),
    TX_FIELD(at_454, 1, 454),
    TX_FIELD(at_456, 2, 456),
    TX_FIELD(at_458, 1, 458),
    TX_FIELD(at_478, 18, 478),
    TX_FIELD(at_498, 14, 498),
    TX_FIELD(at_512, 1, 512),
    TX_FIELD(at_513, 1, 513),
    TX_FIELD(at_514, 1, 514),
    TX_FIELD(at_515, 1, 515),
    TX_FIELD(at_516, 1, 516),
    TX_FIELD(at_517, 1, 517),
    TX_FIELD(at_518, 10, 518),
    TX_FIELD(at_528, 18, 528),
    TX_FIELD(at_546, 3, 546),
    TX_FIELD(at_549, 3, 549),
    TX_FIELD(at_552, 16, 552),
    TX_FIELD(at_568, 16, 568),
    TX_FIELD(at_584, 8, 584),
    TX_FIELD(at_592, 22, 592),
    TX_FIELD(at_614, 16, 614),
    TX_FIELD(at_640, 64, 640),
    TX_FIELD(at_704, 64, 704),
    TX_FIELD(at_768, 64, 768),
    TX_FIELD(at_832, 10, 832),
    TX_FIELD(at_842, 10, 842),
    TX_FIELD(at_852, 10, 852),
    TX_FIELD(at_928, 52, 928),
    {0, 0, 0, 0},
};

#undef RX_FIELD
#undef TX_FIELD

using Wide = unsigned __int128;

u64 ReadMember(const u8 *record, const ulvo_context_field &row)
{
    u64 value = 0;
    memcpy(&value, record + row.offset, row.size); // little-endian host
    return value;
}

void WriteMember(u8 *record, const ulvo_context_field &row, u64 value)
{
    memcpy(record + row.offset, &value, row.size);
}

u64 WidthMask(u16 width)
{
    return width >= 64 ? ~0ull : (1ull << width) - 1;
}

// Bytes of context one member spans: its shift plus its width, so a member
// whose shift carries bits past its own size is still stored whole.
u32 SpanBytes(const ulvo_context_field &row)
{
    return ((row.lowest_bit % 8u) + row.width + 7u) / 8u;
}

} // namespace

const ulvo_context_field *ulvo_hmc_rx_context_table(void)
{
    return kRxContext;
}

const ulvo_context_field *ulvo_hmc_tx_context_table(void)
{
    return kTxContext;
}

s32 ulvo_set_hmc_context(u8 *context, const ulvo_context_field *table, const u8 *record)
{
    if (!context || !table || !record)
        return ULVO_ERR_BAD_PTR;
    for (const ulvo_context_field *row = table; row->width; row++) {
        const u32 shift = row->lowest_bit % 8u;
        const u32 span = SpanBytes(*row);
        u8 bytes[16] = {};
        u8 *at = context + row->lowest_bit / 8u;
        ulvo_memcpy_zkt(bytes, at, span, ULVO_DMA_TO_NONDMA);
        Wide current = 0;
        for (u32 i = 0; i < span; i++)
            current |= (Wide)bytes[i] << (8 * i);
        const Wide mask = (Wide)WidthMask(row->width) << shift;
        const Wide value = (Wide)(ReadMember(record, *row) & WidthMask(row->width)) << shift;
        current = (current & ~mask) | value;
        for (u32 i = 0; i < span; i++)
            bytes[i] = (u8)(current >> (8 * i));
        ulvo_memcpy_zkt(at, bytes, span, ULVO_NONDMA_TO_DMA);
    }
    return ULVO_SUCCESS;
}

s32 ulvo_get_hmc_context(const u8 *context, const ulvo_context_field *table, u8 *record)
{
    if (!context || !table || !record)
        return ULVO_ERR_BAD_PTR;
    for (const ulvo_context_field *row = table; row->width; row++) {
        const u32 span = SpanBytes(*row);
        u8 bytes[16] = {};
        ulvo_memcpy_zkt(bytes, context + row->lowest_bit / 8u, span, ULVO_DMA_TO_NONDMA);
        Wide current = 0;
        for (u32 i = 0; i < span; i++)
            current |= (Wide)bytes[i] << (8 * i);
        WriteMember(record, *row, (u64)(current >> (row->lowest_bit % 8u)) & WidthMask(row->width));
    }
    return ULVO_SUCCESS;
}

namespace {

s32 QueueContext(hw_40g *hw, u32 type, u16 queue, u8 **context)
{
    return ulvo_hmc_get_object_va(hw, context, type, queue);
}

s32 ClearContext(hw_40g *hw, u32 type, u16 queue)
{
    u8 *context = nullptr;
    const s32 status = QueueContext(hw, type, queue, &context);
    if (status)
        return status;
    ulvo_memset_zkt(context, 0, (u32)hw->hmc.objects[type].size, ULVO_DMA_MEM);
    return ULVO_SUCCESS;
}

template <typename Record>
s32 SetContext(hw_40g *hw, u32 type, u16 queue, const Record *record, const ulvo_context_field *table)
{
    u8 *context = nullptr;
    const s32 status = QueueContext(hw, type, queue, &context);
    if (status)
        return status;
    return ulvo_set_hmc_context(context, table, (const u8 *)record);
}

template <typename Record>
s32 GetContext(hw_40g *hw, u32 type, u16 queue, Record *record, const ulvo_context_field *table)
{
    u8 *context = nullptr;
    const s32 status = QueueContext(hw, type, queue, &context);
    if (status)
        return status;
    return ulvo_get_hmc_context(context, table, (u8 *)record);
}

} // namespace

s32 ulvo_set_lan_tx_queue_context(hw_40g *hw, u16 queue, const ulvo_hmc_tx_context *record)
{
    return SetContext(hw, ULVO_HMC_LAN_TX, queue, record, kTxContext);
}

s32 ulvo_set_lan_rx_queue_context(hw_40g *hw, u16 queue, const ulvo_hmc_rx_context *record)
{
    return SetContext(hw, ULVO_HMC_LAN_RX, queue, record, kRxContext);
}

s32 ulvo_get_lan_tx_queue_context(hw_40g *hw, u16 queue, ulvo_hmc_tx_context *record)
{
    return GetContext(hw, ULVO_HMC_LAN_TX, queue, record, kTxContext);
}

s32 ulvo_get_lan_rx_queue_context(hw_40g *hw, u16 queue, ulvo_hmc_rx_context *record)
{
    return GetContext(hw, ULVO_HMC_LAN_RX, queue, record, kRxContext);
}

s32 ulvo_clear_lan_tx_queue_context(hw_40g *hw, u16 queue)
{
    return ClearContext(hw, ULVO_HMC_LAN_TX, queue);
}

s32 ulvo_clear_lan_rx_queue_context(hw_40g *hw, u16 queue)
{
    return ClearContext(hw, ULVO_HMC_LAN_RX, queue);
}
