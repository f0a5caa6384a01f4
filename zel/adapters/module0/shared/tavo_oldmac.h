/* The older gigabit MAC families: ZQ63/ZQ64 (bit-banged MDIO, TBI), the
 * ZQ60 family, the ZQ61 family, the ZV11 family and the tv3lan. Their
 * installers are in tavo_api.h; this header holds the further entry points
 * each family offers its callers, the MAC register write through the I/O
 * port window, and the receive counters the TBI statistics adjustment
 * corrects. */
#ifndef TAVO_OLDMAC_H
#define TAVO_OLDMAC_H

#include "tavo_api.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_ids.h"
#include "tavo_phy_paths.h"

/* Receive counters of the statistics record that the TBI adjustment moves. */
struct tavo_tbi_stats {
    u64 crcerrs; /* CRC errors */
    u64 gprc;    /* good packets received */
    u64 gorc;    /* good octets received */
    u64 bprc;    /* broadcast packets received */
    u64 mprc;    /* multicast packets received */
    u64 roc;     /* oversize packets received */
    u64 prc64;
    u64 prc127;
    u64 prc255;
    u64 prc511;
    u64 prc1023;
    u64 prc1522;
};

/* A MAC register through the adapter's I/O-port window (address at the
 * port base, data at base + 4). */
ZEL_API void _ZelTAVOWriteMacRegPortIo(void *adapter_handle, u32 offset, u32 value);
/* A register read through the port-I/O path; all ones when the read fails. */
ZEL_API u32 _ZelTAVOReadMacRegPortIo(void *adapter_handle, u32 offset);

/* The families' installers (the MAC types of each family). */
ZEL_API void tavo_init_function_pointers_zq63(struct tavo_hw *hw);
ZEL_API void tavo_init_function_pointers_zq60(struct tavo_hw *hw);
ZEL_API void tavo_init_function_pointers_zq61(struct tavo_hw *hw);
ZEL_API void tavo_init_function_pointers_zv11(struct tavo_hw *hw);
ZEL_API void tavo_init_function_pointers_tv3lan(struct tavo_hw *hw);

/* The PHY register road of each family: the register read and write
 * routines and the PHY acquire and release, as the family's PHY set-up binds
 * them (on a port whose family binds none without copper, the generic ones
 * stay). */
ZEL_API void tavo_set_phy_access_zq63(struct tavo_hw *hw);
ZEL_API void tavo_set_phy_access_zq60(struct tavo_hw *hw);
ZEL_API void tavo_set_phy_access_zq61(struct tavo_hw *hw);
ZEL_API void tavo_set_phy_access_zv11(struct tavo_hw *hw);
ZEL_API void tavo_set_phy_access_tv3lan(struct tavo_hw *hw);
/* The road of the record's family when the installer of its MAC type is an
 * older family's (the ZQ62, without a PHY, keeps the generic routines);
 * false, with nothing bound, for the other MAC types. */
ZEL_API bool tavo_set_phy_access_oldmac(struct tavo_hw *hw);

/* ---- Shared by the families ---- */
/* Reads (and so clears) the family's counters after the generic ones: the
 * first `count` registers of the common list (18, 21 or 30). */
ZEL_API void tavo_clear_family_counters(struct tavo_hw *hw, u32 count);
#define TAVO_COUNTERS_ZQ63 18u
#define TAVO_COUNTERS_ZQ6X 21u
#define TAVO_COUNTERS_PCIE 30u
/* The manageability-aware copper power-down of the ZQ60 and ZQ61 families:
 * the PHY stays powered while manageability control bit 0 is set. */
ZEL_API void tavo_power_down_phy_copper_mng(struct tavo_hw *hw);
/* The start of the families' resets: all interrupts masked, receive and
 * transmit stopped, 10 ms for what is in flight; messages name `routine`. */
ZEL_API void tavo_quiesce_mac_oldmac(struct tavo_hw *hw, const char *routine);
/* Zeroes the multicast table, with a flush after each register when asked. */
ZEL_API void tavo_zero_mta_oldmac(struct tavo_hw *hw, const char *routine, bool flush);

/* ---- ZQ63 and ZQ64 ---- */
ZEL_API void tavo_set_tbi_compatibility_zq63(struct tavo_hw *hw, bool enable);
ZEL_API bool tavo_tbi_compatibility_enabled_zq63(struct tavo_hw *hw);
ZEL_API void tavo_set_tbi_sbp_zq63(struct tavo_hw *hw, bool enable);
ZEL_API bool tavo_tbi_sbp_enabled_zq63(struct tavo_hw *hw);
ZEL_API void tavo_tbi_adjust_stats_zq63(struct tavo_hw *hw, struct tavo_tbi_stats *stats, u32 frame_len,
                                        const u8 *mac_addr, u32 max_frame_size);
ZEL_API void tavo_disable_init_phy_zq63(struct tavo_hw *hw, bool disable);
ZEL_API bool tavo_init_phy_disabled_zq63(struct tavo_hw *hw);
ZEL_API void tavo_raise_mdi_clk_zq63(struct tavo_hw *hw, u32 *ctrl);
ZEL_API void tavo_lower_mdi_clk_zq63(struct tavo_hw *hw, u32 *ctrl);
ZEL_API void tavo_shift_out_mdi_bits_zq63(struct tavo_hw *hw, u32 data, u16 count);
ZEL_API u16 tavo_shift_in_mdi_bits_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_read_phy_reg_zq63(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_zq63(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_phy_hw_reset_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_force_speed_duplex_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_polarity_reversal_workaround_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_config_mac_to_phy_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_fiber_link_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_fiber_link_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_copper_link_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_link_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_write_vfta_zq63(struct tavo_hw *hw, u32 offset, u32 value);
ZEL_API s32 tavo_led_on_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_led_off_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_zq63(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_zq63(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_zq63(struct tavo_hw *hw);

/* ---- ZQ60 family ---- */
ZEL_API s32 tavo_reset_hw_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_fiber_serdes_link_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_set_phy_mode_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_adjust_serdes_amplitude_zq60(struct tavo_hw *hw);
ZEL_API s32 tavo_set_vco_speed_zq60(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_zq60(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy_copper_zq60(struct tavo_hw *hw);

/* ---- ZQ61 family ---- */
ZEL_API void tavo_set_dsp_config_zq61(struct tavo_hw *hw, u32 state);
ZEL_API u32 tavo_get_dsp_config_zq61(struct tavo_hw *hw);
ZEL_API void tavo_set_ffe_config_zq61(struct tavo_hw *hw, u32 state);
ZEL_API u32 tavo_get_ffe_config_zq61(struct tavo_hw *hw);
ZEL_API void tavo_init_script_state_zq61(struct tavo_hw *hw, bool state);
ZEL_API void tavo_set_ttl_workaround_state_zq61(struct tavo_hw *hw, bool state);
ZEL_API bool tavo_ttl_workaround_enabled_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_zgq_ttl_workaround_zq67(struct tavo_hw *hw);
ZEL_API void tavo_update_tx_fifo_head_zq67(struct tavo_hw *hw, u32 length);
ZEL_API s32 tavo_fifo_workaround_zq67(struct tavo_hw *hw, u32 length);
ZEL_API s32 tavo_config_dsp_after_link_change_zq61(struct tavo_hw *hw, bool link_up);
ZEL_API s32 tavo_phy_init_script_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_hw_reset_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_link_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cable_length_zgq_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_set_d3_lplu_state_zq61(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_get_link_up_info_zq61(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_setup_led_zq61(struct tavo_hw *hw);
ZEL_API s32 tavo_cleanup_led_zq61(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_zq61(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy_copper_zq61(struct tavo_hw *hw);
/* The ZGQ cable length of an AGC index 0 to 127. */
ZEL_API u16 tavo_zgq_cable_length_zq61(u32 index);

/* ---- ZV11 family ---- */
ZEL_API s32 tavo_get_hw_semaphore_zv11(struct tavo_hw *hw);
ZEL_API void tavo_put_hw_semaphore_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_nvm_zv11(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_get_hw_semaphore_zv13(struct tavo_hw *hw);
ZEL_API void tavo_put_hw_semaphore_zv13(struct tavo_hw *hw);
ZEL_API s32 tavo_get_hw_semaphore_zv14(struct tavo_hw *hw);
ZEL_API void tavo_put_hw_semaphore_zv14(struct tavo_hw *hw);
ZEL_API s32 tavo_write_nvm_zv11(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API void tavo_validate_nvm_bits_zv11(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API s32 tavo_write_nvm_eewr_zv11(struct tavo_hw *hw, u16 offset, u16 words, const u16 *data);
ZEL_API s32 tavo_fix_nvm_checksum_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_validate_nvm_checksum_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_update_nvm_checksum_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_valid_led_default_zv11(struct tavo_hw *hw, u16 *data);
ZEL_API void tavo_set_laa_state_zv11(struct tavo_hw *hw, bool state);
ZEL_API bool tavo_get_laa_state_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_serdes_link_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_link_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_fiber_serdes_link_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_get_phy_id_zv11(struct tavo_hw *hw);
ZEL_API bool tavo_check_phy_zv14(struct tavo_hw *hw);
ZEL_API bool tavo_check_mng_mode_zv14(struct tavo_hw *hw);
ZEL_API s32 tavo_set_d0_lplu_state_zv11(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d0_lplu_state_zv14(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d3_lplu_state_zv14(struct tavo_hw *hw, bool active);
ZEL_API void tavo_power_down_phy_copper_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_led_on_zv14(struct tavo_hw *hw);
ZEL_API void tavo_clear_vfta_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_zv11(struct tavo_hw *hw);
ZEL_API void tavo_initialize_hw_bits_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_zv11(struct tavo_hw *hw);
ZEL_API s32 tavo_get_cfg_done_zv11(struct tavo_hw *hw);
ZEL_API void tavo_clear_hw_cntrs_zv11(struct tavo_hw *hw);
/* The fixed identifier of the ZGQ second-generation PHY of MAC types 13 and 14. */
#define TAVO_ZV11_FIXED_PHY_ID TAVO_PHY_ID_ZGQ_2

/* ---- tv3lan ---- */
ZEL_API s32 tavo_acquire_swfw_sync_tv3lan(struct tavo_hw *hw, u16 mask);
ZEL_API void tavo_release_swfw_sync_tv3lan(struct tavo_hw *hw, u16 mask);
ZEL_API s32 tavo_acquire_phy_tv3lan(struct tavo_hw *hw);
ZEL_API void tavo_release_phy_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_mac_csr_tv3lan(struct tavo_hw *hw);
ZEL_API void tavo_release_mac_csr_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_nvm_tv3lan(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_read_tlsk_reg_tv3lan(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_tlsk_reg_tv3lan(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_read_phy_reg_ggzq83_tv3lan(struct tavo_hw *hw, u32 offset, u16 *data);
ZEL_API s32 tavo_write_phy_reg_ggzq83_tv3lan(struct tavo_hw *hw, u32 offset, u16 data);
ZEL_API s32 tavo_get_cfg_done_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_reset_hw_tv3lan(struct tavo_hw *hw);
ZEL_API void tavo_initialize_hw_bits_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_hw_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_copper_link_setup_ggzq83_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_phy_force_speed_duplex_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_cfg_on_link_up_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_get_link_up_info_tv3lan(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_cfg_tlsk_1000_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_cfg_tlsk_10_100_tv3lan(struct tavo_hw *hw, u16 duplex);
ZEL_API s32 tavo_get_cable_length_tv3lan(struct tavo_hw *hw);
ZEL_API void tavo_power_down_phy_copper_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_read_mac_addr_tv3lan(struct tavo_hw *hw);
ZEL_API s32 tavo_write_nvm_tv3lan(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API void tavo_validate_nvm_bits_tv3lan(struct tavo_hw *hw, u16 offset, u16 words, u16 *data);
ZEL_API void tavo_clear_hw_cntrs_tv3lan(struct tavo_hw *hw);

#endif

