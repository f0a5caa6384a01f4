/* The LAN host memory cache of the 40-gigabit shared code: sizing of the
 * object areas, their backing by segment and page descriptors, the object
 * addresses, and the transmit and receive queue contexts packed bit by bit
 * from their unpacked records. */
#ifndef ULVO_LAN_HMC_H
#define ULVO_LAN_HMC_H

#include <stddef.h>

#include "ulvo_hw.h"

/* Marks an initialised record. */
#define ULVO_HMC_SIGNATURE 0x434D4855u
#define ULVO_HMC_SD_SIZE 0x200000ull
#define ULVO_HMC_PAGE_SIZE 4096u
#define ULVO_HMC_PD_PER_SD 512u
#define ULVO_HMC_OBJECT_TABLE_SIZE 120u

/* Object types. */
enum ulvo_hmc_object_type {
    ULVO_HMC_LAN_FULL = 0,
    ULVO_HMC_LAN_TX = 1,
    ULVO_HMC_LAN_RX = 2,
    ULVO_HMC_FCOE_CTX = 3,
    ULVO_HMC_FCOE_FILT = 4,
    ULVO_HMC_OBJECT_COUNT = 5
};
/* Configuration models. */
#define ULVO_HMC_MODEL_DIRECT_PREFERRED 0u
#define ULVO_HMC_MODEL_DIRECT_ONLY 1u
#define ULVO_HMC_MODEL_PAGED_ONLY 2u

/* Statuses of this code. */
#define ULVO_ERR_INVALID_SD_INDEX (-45)
#define ULVO_ERR_INVALID_PAGE_DESC_INDEX (-46)
#define ULVO_ERR_INVALID_SD_TYPE (-47)
#define ULVO_ERR_INVALID_HMC_OBJ_INDEX (-49)
#define ULVO_ERR_INVALID_HMC_OBJ_COUNT (-50)

/* Registers. */
#define ULVO_GLHMC_LANQMAX 0xC2008u
#define ULVO_GLHMC_LANTXOBJSZ 0xC2004u
#define ULVO_GLHMC_LANRXOBJSZ 0xC200Cu
#define ULVO_GLHMC_FCOEMAX 0xC2014u
#define ULVO_GLHMC_FCOEDDPOBJSZ 0xC2010u
#define ULVO_GLHMC_FCOEFMAX 0xC20D0u
#define ULVO_GLHMC_FCOEFOBJSZ 0xC2018u
#define ULVO_PFHMC_SDCMD 0xC0000u
#define ULVO_PFHMC_SDDATALOW 0xC0100u
#define ULVO_PFHMC_SDDATAHIGH 0xC0200u
#define ULVO_PFHMC_PDINV 0xC0300u
#define ULVO_GLHMC_LANTXBASE 0xC6200u
#define ULVO_GLHMC_LANTXCNT 0xC6300u
#define ULVO_GLHMC_LANRXBASE 0xC6400u
#define ULVO_GLHMC_LANRXCNT 0xC6500u
#define ULVO_GLHMC_FCOEDDPBASE 0xC6600u
#define ULVO_GLHMC_FCOEDDPCNT 0xC6700u
#define ULVO_GLHMC_FCOEFBASE 0xC6800u
#define ULVO_GLHMC_FCOEFCNT 0xC6900u

struct ulvo_hmc_create_record {
    ulvo_lan_hmc_record *hmc;
    u32 type;
    u32 first;
    u32 count;
    u32 sd_type;
    u64 direct_size;
};
struct ulvo_hmc_delete_record {
    ulvo_lan_hmc_record *hmc;
    u32 type;
    u32 first;
    u32 count;
};

/* One member of an unpacked context: its place in the record and in the
 * packed context; a table ends with a row of width 0. */
struct ulvo_context_field {
    u16 offset;
    u16 size;
    u16 width;
    u16 lowest_bit;
};
static_assert(sizeof(ulvo_context_field) == 8, "context element row");

/* Receive queue context, unpacked. */
struct ulvo_hmc_rx_context {
    u16 head;
    u16 cpu_id;
    u64 base; /* ring bus address >> 7 */
    u16 length;
    u16 data_buffer; /* >> 7 */
    u16 header_buffer;
    u8 descriptor_type;
    u8 descriptor_size; /* 1: 32-byte descriptors */
    u8 strip_crc;
    u8 fc_enable;
    u8 tag_select;
    u8 header_split0;
    u8 header_split1;
    u8 show_iv;
    u32 largest_frame;
    u8 tph_read_descriptor;
    u8 tph_write_descriptor;
    u8 tph_data;
    u8 tph_header;
    u16 low_threshold;
    u8 prefetch;
    u16 word_132;
    u16 word_148;
    u8 nibble_128;
};
static_assert(offsetof(ulvo_hmc_rx_context, base) == 8 && offsetof(ulvo_hmc_rx_context, largest_frame) == 32 &&
                  offsetof(ulvo_hmc_rx_context, prefetch) == 42 && offsetof(ulvo_hmc_rx_context, word_132) == 44 &&
                  offsetof(ulvo_hmc_rx_context, nibble_128) == 48,
              "receive context members");

/* Transmit queue context, unpacked; members past byte 48 are named by
 * their lowest bit in the packed context. */
struct ulvo_hmc_tx_context {
    u16 head;
    u8 new_context;
    u64 base; /* ring bus address >> 7 */
    u8 fc_enable;
    u8 timesync;
    u8 fd_enable;
    u8 alt_vlan;
    u16 cpu_id;
    u8 byte_96;
    u8 head_wb_enable;
    u16 length;
    u8 tph_descriptor;
    u8 tph_data;
    u8 tph_head_wb;
    u64 head_wb_address;
    u32 dword_896;
    u16 ready_list; /* VSI properties word at byte 96 */
    u8 bit_990;
    u16 at_13;
    u8 at_26, at_27, at_28, at_29;
    u8 at_384, at_391, at_393, at_395;
    u16 at_399, at_415;
    u8 at_453, at_454, at_456, at_458;
    u32 at_478, at_498;
    u8 at_512, at_513, at_514, at_515, at_516, at_517;
    u16 at_518;
    u32 at_528;
    u8 at_546, at_549;
    u16 at_552, at_568;
    u8 at_584;
    u32 at_592;
    u16 at_614;
    u64 at_640, at_704, at_768;
    u16 at_832, at_842, at_852;
    u64 at_928;
};
static_assert(offsetof(ulvo_hmc_tx_context, head_wb_address) == 32 && offsetof(ulvo_hmc_tx_context, ready_list) == 44 &&
                  offsetof(ulvo_hmc_tx_context, at_13) == 48 && offsetof(ulvo_hmc_tx_context, at_478) == 68 &&
                  offsetof(ulvo_hmc_tx_context, at_528) == 84 && offsetof(ulvo_hmc_tx_context, at_614) == 100 &&
                  offsetof(ulvo_hmc_tx_context, at_640) == 104 && offsetof(ulvo_hmc_tx_context, at_832) == 128 &&
                  offsetof(ulvo_hmc_tx_context, at_928) == 136 && sizeof(ulvo_hmc_tx_context) == 144,
              "transmit context members");

/* The element tables. */
ZEL_API const ulvo_context_field *ulvo_hmc_rx_context_table(void);
ZEL_API const ulvo_context_field *ulvo_hmc_tx_context_table(void);

ZEL_API s32 ulvo_init_lan_hmc(hw_40g *hw, u32 tx_count, u32 rx_count, u32 fcoe_count, u32 filter_count);
ZEL_API s32 ulvo_configure_lan_hmc(hw_40g *hw, u32 model);
ZEL_API s32 ulvo_create_lan_hmc_object(hw_40g *hw, ulvo_hmc_create_record *record);
ZEL_API s32 ulvo_delete_lan_hmc_object(hw_40g *hw, ulvo_hmc_delete_record *record);
ZEL_API s32 ulvo_shutdown_lan_hmc(hw_40g *hw);
ZEL_API s32 ulvo_hmc_get_object_va(hw_40g *hw, u8 **address, u32 type, u32 index);
ZEL_API u64 ulvo_calculate_l2fpm_size(hw_40g *hw, u32 tx_count, u32 rx_count, u32 fcoe_count, u32 filter_count);
ZEL_API u64 ulvo_align_l2obj_base(u64 offset);

ZEL_API s32 ulvo_add_sd_table_entry(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 sd_index, u32 type, u64 direct_size);
ZEL_API s32 ulvo_add_pd_table_entry(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 pd_index, ulvo_dma_mem *page);
ZEL_API s32 ulvo_remove_pd_bp(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index);
ZEL_API s32 ulvo_prep_remove_sd_bp(ulvo_lan_hmc_record *hmc, u32 index);
ZEL_API s32 ulvo_remove_sd_bp_new(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index, bool is_pf);
ZEL_API s32 ulvo_prep_remove_pd_page(ulvo_lan_hmc_record *hmc, u32 index);
ZEL_API s32 ulvo_remove_pd_page_new(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index, bool is_pf);
ZEL_API s32 ulvo_remove_sd_bp(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index);
ZEL_API s32 ulvo_remove_pd_page(hw_40g *hw, ulvo_lan_hmc_record *hmc, u32 index);

/* The bit packer and unpacker over an element table. */
ZEL_API s32 ulvo_set_hmc_context(u8 *context, const ulvo_context_field *table, const u8 *record);
ZEL_API s32 ulvo_get_hmc_context(const u8 *context, const ulvo_context_field *table, u8 *record);

ZEL_API s32 ulvo_set_lan_tx_queue_context(hw_40g *hw, u16 queue, const ulvo_hmc_tx_context *record);
ZEL_API s32 ulvo_set_lan_rx_queue_context(hw_40g *hw, u16 queue, const ulvo_hmc_rx_context *record);
ZEL_API s32 ulvo_get_lan_tx_queue_context(hw_40g *hw, u16 queue, ulvo_hmc_tx_context *record);
ZEL_API s32 ulvo_get_lan_rx_queue_context(hw_40g *hw, u16 queue, ulvo_hmc_rx_context *record);
ZEL_API s32 ulvo_clear_lan_tx_queue_context(hw_40g *hw, u16 queue);
ZEL_API s32 ulvo_clear_lan_rx_queue_context(hw_40g *hw, u16 queue);

#endif
