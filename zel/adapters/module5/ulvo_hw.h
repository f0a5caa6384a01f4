/* The 40-gigabit shared code's hardware record `hw_40g` and the records it
 * holds: memory records, ring records, command details, receive events, the
 * capability record, the link status, the NVM information and the feature
 * flags. */
#ifndef ULVO_HW_H
#define ULVO_HW_H

#include "ulvo_adminq_cmd.h"
#include "ulvo_status.h"
#include "function_table.h"
#include "zel_types.h"

/* MAC types. */
enum ulvo_mac_type {
    ULVO_MAC_UNKNOWN = 0,
    ULVO_MAC_FIRST = 1,
    ULVO_MAC_FIRST_VF = 2,
    ULVO_MAC_SECOND = 3,
    ULVO_MAC_SECOND_VF = 4,
    ULVO_MAC_GENERIC = 5,
};

/* Feature flags of hw_40g flags. */
#define ULVO_HW_FLAG_AQ_SRCTL_ACCESS_ENABLE 0x1ull /* NVM reads through the admin queue */
#define ULVO_HW_FLAG_802_1AD_CAPABLE 0x2ull
#define ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE 0x4ull
#define ULVO_HW_FLAG_FW_LLDP_STOPPABLE 0x10ull /* the set-DCB-parameters command is allowed */
#define ULVO_HW_FLAG_FW_LLDP_PERSISTENT 0x20ull
#define ULVO_HW_FLAG_AQ_PHY_ACCESS_EXTENDED 0x40ull
#define ULVO_HW_FLAG_DROP_MODE 0x80ull

struct hw_40g;

/* DMA memory: host virtual address, bus address, size. */
struct ulvo_dma_mem {
    void *va;
    u64 pa;
    u32 size;
};
typedef ulvo_dma_mem ulvo_dma_memory;

/* Heap memory. */
struct ulvo_virt_mem {
    void *va;
    u32 size;
};
typedef ulvo_virt_mem ulvo_virt_memory;

/* The shared code's lock: the operations on it do nothing. */
struct ulvo_spinlock {
    u8 unused;
};

/* Details of one command, one per send-ring slot. */
struct ulvo_asq_cmd_details {
    void (*callback)(hw_40g *hw, ulvo_aq_desc *desc);
    u64 cookie;
    u16 flags_ena;
    u16 flags_dis;
    u8 async;
    u8 postpone;
    ulvo_aq_desc *wb_desc;
};

/* A firmware event taken from the receive ring. */
struct ulvo_arq_event_info {
    ulvo_aq_desc desc;
    u16 msg_len;
    u16 buf_len;
    u8 *msg_buf;
};

/* One ring of the admin queue. */
struct ulvo_adminq_ring {
    ulvo_virt_mem dma_head; /* one ulvo_dma_mem per slot */
    ulvo_dma_mem desc_buf;
    ulvo_virt_mem cmd_buf; /* send side: one ulvo_asq_cmd_details per slot */
    ulvo_dma_mem *bi;
    u16 count;
    u16 rx_buf_len;
    u16 next_to_use;
    u16 next_to_clean;
    u32 head;
    u32 tail;
    u32 len;
    u32 bal;
    u32 bah;
};

/* Device-wide or function capabilities. */
struct ulvo_hw_capabilities {
    u32 switch_mode;
    u32 management_mode;
    u32 mng_protocols_over_mctp;
    u32 npar_enable;
    u32 os2bmc;
    u32 valid_functions;
    bool sr_iov;
    bool vmdq;
    bool evb_802_1_qbg;
    bool evb_802_1_qbh;
    bool dcb;
    bool fcoe;
    bool iscsi;
    bool flex10_enable;
    bool flex10_capable;
    u32 flex10_mode;
    u32 flex10_status;
    bool sec_rev_check;
    u32 dis_unused_ports;
    bool fw_lockdown_support; /* the firmware can lock its NVM down */
    bool fw_lockdown_status;  /* and has: updates are refused */
    bool cem;
    bool ieee_1588;
    bool iwarp;
    bool fd;
    u32 fd_filters_guaranteed;
    u32 fd_filters_best_effort;
    bool rss;
    u32 rss_table_size;
    u32 rss_table_entry_width;
    bool led[30];
    bool sdp[30];
    u32 num_vfs;
    u32 vf_base_id;
    u32 num_vsis;
    u32 num_rx_qp;
    u32 num_tx_qp;
    u32 base_queue;
    u32 num_msix_vectors;
    u32 num_msix_vectors_vf;
    u32 mdio_port_num;
    u32 mdio_port_mode;
    u32 enabled_tcmap;
    u32 maxtc;
    u64 wr_csr_prot;
    u8 apm_wol_support : 1;
    u8 acpi_prog_method : 1;
    u8 proxy_support : 1;
};

/* The link status, copied whole by the link operations. */
struct ulvo_link_status {
    u32 phy_type;
    u32 link_speed;
    u8 link_info;
    u8 an_info;
    u8 req_fec_info;
    u8 fec_info;
    u8 ext_info;
    u8 loopback;
    u8 lse_enable;
    u16 max_frame_size;
    u8 crc_enable;
    u8 pacing;
    u8 requested_speeds;
    u8 module_type[3];
};

/* NVM information kept by the NVM layer. */
struct ulvo_nvm_info {
    u64 hw_semaphore_timeout; /* microsecond-timer value at which ownership ends */
    u32 timeout;
    u32 sr_size;              /* shadow RAM in words; 32 bits so that size code 7 (65536) fits */
    bool blank_nvm_mode;
    u16 version;              /* NVM word 0x18 */
    u32 eetrack;
    u32 oem_ver;
};

/* The LAN host memory cache: object table rows, backing blocks, page
 * descriptors, segment descriptors and the record kept in hw_40g
 * (ulvo_lan_hmc.cpp). */
struct ulvo_hmc_object {
    u64 base;      /* byte offset in the function's memory space */
    u32 max_count; /* from the controller */
    u32 count;     /* requested */
    u64 size;      /* bytes of one object */
};
#define ULVO_SD_TYPE_PAGED 1u
#define ULVO_SD_TYPE_DIRECT 2u
struct ulvo_backing_block {
    u32 entry_type;
    ulvo_dma_mem memory;
    u32 index; /* SD or PD index */
    u32 references;
};
struct ulvo_pd_entry {
    ulvo_backing_block block;
    u32 sd_index;
    u8 caller_page; /* the page was the caller's and is not freed here */
    u8 valid;
};
struct ulvo_pd_table {
    ulvo_dma_mem page; /* 512 slots of 8 bytes */
    ulvo_pd_entry *entries;
    ulvo_virt_mem entries_memory;
    u32 references;
    u32 sd_index;
};
struct ulvo_segment_descriptor {
    u32 entry_type;
    u8 valid;
    union {
        ulvo_pd_table paged;
        ulvo_backing_block direct;
    } u;
};
struct ulvo_lan_hmc_record {
    u32 signature;
    u8 function_id;
    u16 first_sd_index;
    ulvo_hmc_object *objects;
    ulvo_virt_mem objects_memory;
    ulvo_virt_mem sd_table_memory;
    u32 sd_count;
    u32 sd_references;
    ulvo_segment_descriptor *sd_entries;
};

/* The shared-code hardware record, one per adapter, kept by the family glue
 * as the adapter's family data. */
struct hw_40g {
    ADAPTER_HANDLE back;
    ulvo_link_status link_info;
    ulvo_link_status link_info_old;
    bool get_link_info;
    u32 media_type;
    u64 phy_types;
    u32 mac_type;
    bool slow_platform;
    u8 is_fpga; /* an FPGA model of the device */
    ulvo_nvm_info nvm;
    u32 bus_speed;
    u32 bus_width;
    u32 bus_type;
    u32 fc_current_mode;
    u32 fc_requested_mode;
    u16 device_id;
    u16 vendor_id;
    u16 subsystem_device_id;
    u16 subsystem_vendor_id;
    u8 revision_id;
    u8 port;
    ulvo_hw_capabilities dev_caps;
    ulvo_hw_capabilities func_caps;
    u8 pf_id;
    u16 partition_id;
    u16 num_partitions;
    u16 num_ports;
    ulvo_adminq_ring arq;
    ulvo_adminq_ring asq;
    u32 asq_cmd_timeout;
    u16 num_arq_entries;
    u16 num_asq_entries;
    u16 arq_buf_size;
    u16 asq_buf_size;
    u16 fw_maj_ver;
    u16 fw_min_ver;
    u32 fw_build;
    u16 api_maj_ver;
    u16 api_min_ver;
    ulvo_spinlock asq_spinlock;
    ulvo_spinlock arq_spinlock;
    u32 asq_last_status;
    u32 arq_last_status;
    bool tools_queue;
    bool api_check_override;
    u16 num_wol_proxy_filters;
    u16 wol_proxy_vsi_seid;
    u64 flags;
    u16 switch_tag;
    u16 first_tag;
    u16 second_tag;
    u32 debug_mask;
    /* The NVM layer's copy of the last NVM command's write-back. */
    ulvo_aq_desc nvm_wb_desc;
    /* The tools queue as the glue holds it. */
    bool tools_aq_initialized;
    u32 tools_aq_refcount;
    /* What an NVM-bank update asks for: 0 nothing, 1 a power cycle, 2 a reboot. */
    u8 reset_required;
    /* An update between a flat and a structured image is under way. */
    bool nvm_transition;
    /* Open update brackets: raised by each prepare, lowered by each complete. */
    u32 update_refcount;
    /* The LAN host memory cache. */
    ulvo_lan_hmc_record hmc;
};

/* Device-ID lists and the maker's vendor ID (ulvo_device_ids.cpp). */
#define ULVO_VENDOR_ID 0x1E5Au
struct ulvo_device_id_row {
    u16 device_id;
    u8 mac_type;        /* 1 to 4 */
    u8 long_timeout;    /* admin sends wait 40 s */
    u8 slow_platform;   /* an emulation platform: slow, fixed link */
    u8 phy_access;      /* how the external PHY is reached (below) */
};
/* PHY access of a device: none, clause-45 MDIO, an external copper PHY
 * (clause 45, LPI through the PHY) or clause-22 MDIO. */
#define ULVO_PHY_ACCESS_NONE 0u
#define ULVO_PHY_ACCESS_CLAUSE45 1u
#define ULVO_PHY_ACCESS_EXTERNAL_COPPER 2u
#define ULVO_PHY_ACCESS_CLAUSE22 3u
ZEL_API const ulvo_device_id_row *ulvo_device_id_table(u32 *count);
ZEL_API const ulvo_device_id_row *ulvo_find_device_id(u16 device_id);

#endif
