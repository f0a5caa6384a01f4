/* The shared code's common operations: device identification, start-up and
 * reset, the firmware, resource and capability commands, the NVM, alternate
 * RAM and debug commands, and the admin-queue send entry every command uses. */
#ifndef ULVO_COMMON_H
#define ULVO_COMMON_H

#include "ulvo_hw.h"

/* Resources and access types of the request-resource command. */
#define ULVO_NVM_RESOURCE_ID 1u
#define ULVO_RESOURCE_READ 1u
#define ULVO_RESOURCE_WRITE 2u

/* The admin-queue send every command goes through (ulvo_send.cpp). */
ZEL_API s32 ulvo_asq_send_command(hw_40g *hw, ulvo_aq_desc *desc, void *buffer, u16 buffer_size,
                                  ulvo_asq_cmd_details *details);

/* Device identification, reset and start-up. */
#define ULVO_GLGEN_RSTAT 0xB8188u
#define ULVO_GLGEN_RSTCTL 0xB8180u
#define ULVO_GLGEN_RTRIG 0xB8190u
#define ULVO_GLNVM_ULD 0xB6008u
#define ULVO_GLNVM_ULD_CORER_DONE 0x8u
#define ULVO_GLNVM_ULD_GLOBR_DONE 0x10u
#define ULVO_PFGEN_CTRL 0x92400u
#define ULVO_PFGEN_PORTNUM 0x1C0480u
#define ULVO_PF_FUNC_RID 0x9C000u
#define ULVO_GLPCI_CAPSUP 0xBE4A8u
#define ULVO_GLPCI_CNF2 0xBE494u
#define ULVO_PFLAN_QALLOC 0x1C0400u
#define ULVO_PF_VT_PFALLOC 0x1C0500u
#define ULVO_PRTGEN_CNF 0xB8120u
#define ULVO_GLGEN_PCIFCNCNT 0x1C0AB4u
#define ULVO_GLPCI_MFP 0xBE4C0u
#define ULVO_GLLAN_RCTL_0 0x12A500u
#define ULVO_GLLAN_TXPRE_QDIS 0xE6500u
#define ULVO_GLNVM_GENS 0xB6100u
#define ULVO_GLNVM_FLA 0xB6108u
#define ULVO_GLNVM_SRCTL 0xB6110u
#define ULVO_GLNVM_SRDATA 0xB6114u
#define ULVO_GLVFGEN_TIMER 0x881BCu

ZEL_API s32 ulvo_set_mac_type(hw_40g *hw);
ZEL_API s32 ulvo_init_shared_code(hw_40g *hw);
ZEL_API void ulvo_set_pci_config_data(hw_40g *hw, u16 link_status);
ZEL_API s32 ulvo_pf_reset(hw_40g *hw);
ZEL_API s32 ulvo_poll_globr(hw_40g *hw, u32 retries);
ZEL_API void ulvo_clear_hw(hw_40g *hw);
ZEL_API s32 ulvo_configure_hw(hw_40g *hw);
ZEL_API void ulvo_pre_tx_queue_cfg(hw_40g *hw, u32 queue, bool enable);
ZEL_API s32 ulvo_clear_pxe_mode(hw_40g *hw);
ZEL_API s32 ulvo_aq_clear_pxe_mode(hw_40g *hw, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_init_mfp_altram(hw_40g *hw, u32 mode);
ZEL_API s32 ulvo_configure_alternate_structure(hw_40g *hw, u32 pf_count);
ZEL_API s32 ulvo_aq_mac_address_read(hw_40g *hw, u16 *flags, void *addrs, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_mac_address_write(hw_40g *hw, u16 flags, const u8 *mac, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_get_mac_addr(hw_40g *hw, u8 *mac);
ZEL_API s32 ulvo_get_port_mac_addr(hw_40g *hw, u8 *mac);
ZEL_API s32 ulvo_validate_mac_addr(const u8 *mac);
ZEL_API void ulvo_internally_validate_ptype_table(void);
ZEL_API const u32 *ulvo_ptype_table(void); /* 256 rows */
/* The glue's register write through the firmware (a stand-in writes directly). */
ZEL_API void ulvo_write_reg_admin_path(hw_40g *hw, u32 reg, u32 value);
/* A receive-control register through the firmware where it can, else
 * directly (ulvo_switch.cpp). */
ZEL_API void ulvo_write_rx_ctl(hw_40g *hw, u32 reg, u32 value);

#define ULVO_AQC_MAC_ADDR_LAN_VALID 0x10u
#define ULVO_AQC_MAC_ADDR_PORT_VALID 0x40u

/* Firmware, resource and capability commands. */
struct ulvo_driver_version {
    u8 major_version;
    u8 minor_version;
    u8 build_version;
    u8 subbuild_version;
    u8 driver_string[32];
};
ZEL_API s32 ulvo_aq_get_firmware_version(hw_40g *hw, u16 *fw_major, u16 *fw_minor, u32 *fw_build, u16 *api_major,
                                         u16 *api_minor, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_send_driver_version(hw_40g *hw, const ulvo_driver_version *version,
                                        ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_set_pf_context(hw_40g *hw, u8 pf_id, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_request_resource(hw_40g *hw, u16 resource, u16 access, u32 sdp_number, u64 *timeout,
                                     ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_release_resource(hw_40g *hw, u16 resource, u32 sdp_number, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_discover_capabilities(hw_40g *hw, void *buffer, u16 buffer_size, u16 *data_size,
                                          u16 list_type, ulvo_asq_cmd_details *details);
ZEL_API void ulvo_parse_discover_capabilities(hw_40g *hw, const void *elements, u32 count, u16 list_type);

/* NVM, alternate RAM and debug commands. */
ZEL_API s32 ulvo_aq_read_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, void *data, bool last_command,
                             ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_erase_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, bool last_command,
                              ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_update_nvm(hw_40g *hw, u8 module, u32 offset, u16 length, void *data, bool last_command,
                               u8 preservation, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_rearrange_nvm(hw_40g *hw, u8 rearrange, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_read_nvm_config(hw_40g *hw, u8 flags, u32 field_id, void *data, u16 size, u16 *element_count,
                                    ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_write_nvm_config(hw_40g *hw, u8 flags, void *data, u16 size, u16 element_count,
                                     ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_nvm_progress(hw_40g *hw, u8 *progress, ulvo_asq_cmd_details *details);
/* Tells the firmware that an NVM update starts (1) or has ended (0). */
ZEL_API s32 ulvo_aq_nvm_update_in_process(hw_40g *hw, u8 start, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_min_rollback_rev_update(hw_40g *hw, u8 mode, u8 module, u32 min_revision,
                                            ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_oem_post_update(hw_40g *hw, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_alternate_write(hw_40g *hw, u32 address0, u32 value0, u32 address1, u32 value1);
ZEL_API s32 ulvo_aq_alternate_write_indirect(hw_40g *hw, u32 address, u32 dword_count, void *buffer);
ZEL_API s32 ulvo_aq_alternate_read(hw_40g *hw, u32 address0, u32 *value0, u32 address1, u32 *value1);
ZEL_API s32 ulvo_aq_alternate_read_indirect(hw_40g *hw, u32 address, u32 dword_count, void *buffer);
ZEL_API s32 ulvo_aq_alternate_write_done(hw_40g *hw, u8 mode, bool *reset_needed);
ZEL_API s32 ulvo_aq_set_oem_mode(hw_40g *hw, u8 oem_mode);
ZEL_API s32 ulvo_aq_alternate_clear(hw_40g *hw);
ZEL_API s32 ulvo_aq_debug_read_register(hw_40g *hw, u32 address, u64 *value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_debug_write_register(hw_40g *hw, u32 address, u64 value, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_debug_modify_register(hw_40g *hw, u32 address, u32 mask0, u32 mask1, u32 *value,
                                          ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_aq_debug_dump(hw_40g *hw, u8 cluster, u8 table, u32 start_index, u16 size, void *buffer,
                               u16 *returned_size, u8 *next_table, u32 *next_index, ulvo_asq_cmd_details *details);
ZEL_API s32 ulvo_read_bw_from_alt_ram(hw_40g *hw, u32 *max_bw, u32 *min_bw, bool *min_valid, bool *max_valid);
ZEL_API s32 ulvo_read_pba_string(hw_40g *hw, u8 *text, u32 size);

#endif
