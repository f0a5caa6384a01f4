/* The chipset LAN generations (YKH8 to WKH7, MAC types tavo_ykh8lan to
 * tavo_wkh7lan): their registers, the maker's device and PHY data they key
 * on, the operation set-up, the software flag and PHY ownership, the PHY
 * reset with its post-reset configuration and low-power link-up, link set-up
 * and link-up supervision with the platform power values, and the receive
 * addresses with their PHY copies and the jumbo-frame workaround. The NVM,
 * flash, MAC reset and init operations are in tavo_ykh8lan_nvm.h. */
#ifndef TAVO_YKH8LAN_H
#define TAVO_YKH8LAN_H

#include "tavo_hw.h"

/* ---- MAC registers of the chipset LANs ---- */
#define TAVO_YKH_CTRL_LANPHYPC_OVERRIDE 0x00010000u
#define TAVO_YKH_CTRL_LANPHYPC_VALUE 0x00020000u
#define TAVO_YKH_HW_STRAPS 0x0000Cu
#define TAVO_YKH_HW_STRAPS_NVM_SIZE_SHIFT 1
#define TAVO_YKH_HW_STRAPS_NVM_SIZE_MASK 0x1Fu
#define TAVO_YKH_HW_STRAPS_SMB_FREQ_SHIFT 12
#define TAVO_YKH_HW_STRAPS_SMB_FREQ_MASK 0x3u
#define TAVO_YKH_HW_STRAPS_SMB_ADDR_SHIFT 17
#define TAVO_YKH_HW_STRAPS_SMB_ADDR_MASK 0x7Fu
#define TAVO_YKH_NVM_EXT_CONFIG6 0x00010u
#define TAVO_YKH_NVM_EXT_CONFIG6_PLL_REQ 0x00000100u
#define TAVO_YKH_NVM_EXT_CONFIG6_K1_ENTRY 0x00000200u
#define TAVO_YKH_NVM_EXT_CONFIG6_K1_OFF 0x80000000u
#define TAVO_YKH_CTRL_EXT_LANPHYPC_DONE 0x00000004u
#define TAVO_YKH_CTRL_EXT_FORCE_SMBUS 0x00000800u
#define TAVO_YKH_CTRL_EXT_SPEED_BYPASS 0x00008000u
#define TAVO_YKH_NVM_EXT_CONFIG4 0x00024u
#define TAVO_YKH_NVM_EXT_CONFIG4_BEACON_MASK 0x7u
#define TAVO_YKH_NVM_EXT_CONFIG 0x00028u
#define TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG_YKH8 0x00000001u
#define TAVO_YKH_NVM_EXT_CONFIG_SW_CONFIG 0x08000000u
#define TAVO_YKH_NVM_EXT_CONFIG3 0x0003Cu
#define TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_MASK 0x0C000000u
#define TAVO_YKH_NVM_EXT_CONFIG3_PHY_CFG_50MS 0x04000000u
#define TAVO_YKH_OBFF_CONTROL 0x000F0u
#define TAVO_YKH_OBFF_CONTROL_ENABLE 0x00000001u
#define TAVO_YKH_OBFF_CONTROL_MASK_INTERRUPTS 0x00001000u
#define TAVO_YKH_OBFF_THRESHOLD 0x000F4u
#define TAVO_YKH_OBFF_THRESHOLD_MASK 0x1Fu
#define TAVO_YKH_LTR_VALUES 0x000F8u
#define TAVO_YKH_LTR_SEND 0x40000000u
#define TAVO_YKH_LTR_SNOOP_REQUIRED 0x00008000u
#define TAVO_YKH_LTR_NOSNOOP_REQUIRED 0x80000000u
#define TAVO_YKH_RCTL 0x00100u
#define TAVO_YKH_RCTL_STRIP_CRC 0x04000000u
#define TAVO_YKH_FC_PAUSE_VALUE 0x00170u
#define TAVO_YKH_TX_IPG 0x00410u
#define TAVO_YKH_TX_IPG_MASK 0x3FFu
#define TAVO_YKH_EXTCNF_CTRL_LCD_WRITE_ENABLE 0x00000001u
#define TAVO_YKH_EXTCNF_CTRL_OEM_WRITE_ENABLE 0x00000008u
#define TAVO_YKH_EXTCNF_CTRL_GATE_PHY_CFG 0x00000080u
#define TAVO_YKH_EXTCNF_CTRL_POINTER_SHIFT 16
#define TAVO_YKH_EXTCNF_CTRL_POINTER_MASK 0x0FFF0000u
#define TAVO_YKH_EXT_CONFIG_SIZE 0x00F08u
#define TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_SHIFT 16
#define TAVO_YKH_EXT_CONFIG_SIZE_LENGTH_MASK 0x00FF0000u
#define TAVO_YKH_PHY_POWER_CONTROL 0x00F10u
#define TAVO_YKH_PHY_CTRL_D0_LPLU 0x00000002u
#define TAVO_YKH_PHY_CTRL_NOND0_LPLU 0x00000004u
#define TAVO_YKH_PHY_CTRL_NOND0_GBE_DISABLE 0x00000008u
#define TAVO_YKH_PHY_CTRL_GBE_DISABLE 0x00000040u
#define TAVO_YKH_PCIE_ANALOG_CONFIG 0x00F18u
#define TAVO_YKH_PBA 0x01000u
#define TAVO_YKH_SHRA_WKH2 0x05438u    /* shared receive address j at + 8j (generation 23) */
#define TAVO_YKH_SHRA_GWQ 0x05408u     /* the same from generation 24 on */
#define TAVO_YKH_FWSM_RSPCIPHY 0x00000040u
#define TAVO_YKH_FWSM_WLOCK_MAC_SHIFT 7
#define TAVO_YKH_FWSM_WLOCK_MAC_MASK 0x00000380u
#define TAVO_YKH_FILTER_DEBUG 0x05F04u
#define TAVO_YKH_FC_REFRESH_VALUE 0x05F40u
#define TAVO_YKH_RX_ADDR_CRC 0x05F50u  /* seed of receive address i at + 4i */
#define TAVO_YKH_FLASH_IN_MAC 0x0E000u /* the flash registers from generation 25 on */

/* ---- PHY registers: page * 32 + (register & 0x1F), plus (register & ~0x1F) << 16 ---- */
#define TAVO_YKH_PHY_REG(page, reg) ((u32)(page) << 5 | ((reg) & 0x1Fu) | (((u32)(reg) & ~0x1Fu) << 16))
#define TAVO_YKH_PHY_PAGE_SELECT 31u
#define TAVO_YKH_PHY_EMI_ADDRESS 0x10u
#define TAVO_YKH_PHY_EMI_DATA 0x11u
#define TAVO_YKH_OEM_BITS TAVO_YKH_PHY_REG(768, 25)
#define TAVO_YKH_OEM_LPLU 0x0004u
#define TAVO_YKH_OEM_GBE_DISABLE 0x0040u
#define TAVO_YKH_OEM_RESTART_AN 0x0400u
#define TAVO_YKH_SMBUS_ADDRESS TAVO_YKH_PHY_REG(768, 26)
#define TAVO_YKH_LED_CONFIG TAVO_YKH_PHY_REG(768, 30)
#define TAVO_YKH_TLSK_MODE_CONTROL TAVO_YKH_PHY_REG(769, 16)
#define TAVO_YKH_TLSK_MDIO_SLOW 0x0400u
#define TAVO_YKH_PORT_GEN_CONFIG TAVO_YKH_PHY_REG(769, 17)
#define TAVO_YKH_PHY_RX_CONTROL TAVO_YKH_PHY_REG(769, 20)
#define TAVO_YKH_PHY_CTRL_SMBUS TAVO_YKH_PHY_REG(769, 23)
#define TAVO_YKH_PHY_PREAMBLE TAVO_YKH_PHY_REG(769, 25)
#define TAVO_YKH_PHY_PAUSE_TIME TAVO_YKH_PHY_REG(769, 27)
#define TAVO_YKH_TLSK_FIFO_CONTROL TAVO_YKH_PHY_REG(770, 16)
#define TAVO_YKH_PM_CONTROL TAVO_YKH_PHY_REG(770, 17)
#define TAVO_YKH_INBAND_CONTROL TAVO_YKH_PHY_REG(770, 18)
#define TAVO_YKH_TLSK_DIAG TAVO_YKH_PHY_REG(770, 19)
#define TAVO_YKH_LPI_CONTROL TAVO_YKH_PHY_REG(772, 20)
#define TAVO_YKH_PLL_CLOCK_GATE TAVO_YKH_PHY_REG(772, 28)
#define TAVO_YKH_RX_POINTER_GAP TAVO_YKH_PHY_REG(776, 20)
#define TAVO_YKH_PHY_TX_CONFIG TAVO_YKH_PHY_REG(776, 23)
#define TAVO_YKH_WAKEUP_PAGE 800u
#define TAVO_YKH_STATS_PAGE 778u

/* EMI registers of the WKH PHYs. */
#define TAVO_YKH_EMI_MSE_THRESHOLD_EKW 0x0887u
#define TAVO_YKH_EMI_MSE_THRESHOLD_WVQ 0x084Fu
#define TAVO_YKH_EMI_MSE_LINK_DOWN_WVQ 0x2411u
#define TAVO_YKH_EMI_LPI_UPDATE_TIMER 0x4805u
#define TAVO_YKH_EMI_EEE_PARTNER_WVQ 0x040Fu
#define TAVO_YKH_EMI_EEE_ADVERTISE_WVQ 0x040Eu
#define TAVO_YKH_EMI_PCS_STATUS_WVQ 0x182Eu
#define TAVO_YKH_EMI_PLL_SHUTDOWN_WVQ 0x4412u
#define TAVO_YKH_EMI_RX_CONFIG_WVQ 0x3412u
#define TAVO_YKH_EMI_EEE_PARTNER_GWQ 0x8002u
#define TAVO_YKH_EMI_EEE_ADVERTISE_GWQ 0x8001u
#define TAVO_YKH_EMI_PCS_STATUS_GWQ 0x9401u
#define TAVO_YKH_EMI_RX_CONFIG_GWQ 0xB20Cu

/* Interconnect registers. */
#define TAVO_YKH_TLSK_DIAGNOSTICS 3u
#define TAVO_YKH_TLSK_TIMEOUTS 4u
#define TAVO_YKH_TLSK_K1_CONFIG 7u
#define TAVO_YKH_TLSK_K1_ENABLE 0x0002u
#define TAVO_YKH_TLSK_INBAND_PARAM 9u

/* ---- The maker's data the chipset code keys on ---- */
/* Device IDs: the two FPGA platforms (the first also takes the Ekw tuning),
 * the two generation-19 ZGQ3 management parts, the four low-power GWQ parts. */
extern const u16 tavo_ykh_fpga_device_ids[2];
#define TAVO_YKH_FPGA_TUNING_DEVICE_ID 0x12BEu
extern const u16 tavo_ykh_zgq3_mng_device_ids[2];
extern const u16 tavo_ykh_gwq_lp_device_ids[4];

/* ---- Operation set-up ---- */
ZEL_API void tavo_init_function_pointers_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_mac_params_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_params_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_params_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_get_bus_info_ykh8lan(struct tavo_hw *hw);
ZEL_API bool tavo_is_fpga_platform_ykh8lan(u16 device_id);

/* ---- Software flag, PHY ownership, EMI registers, LANPHYPC ---- */
ZEL_API s32 tavo_acquire_swflag_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_release_swflag_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_acquire_nvm_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_release_nvm_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_check_reset_block_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 __tavo_access_emi_reg_locked(struct tavo_hw *hw, u16 address, u16 *data, bool read);
ZEL_API s32 tavo_read_emi_reg_locked(struct tavo_hw *hw, u16 address, u16 *data);
ZEL_API s32 tavo_write_emi_reg_locked(struct tavo_hw *hw, u16 address, u16 data);
ZEL_API void tavo_gate_hw_phy_config_ykh8lan(struct tavo_hw *hw, bool gate);
ZEL_API void tavo_toggle_lanphypc_wkh_gwq(struct tavo_hw *hw);
ZEL_API bool tavo_phy_is_accessible_wkhlan(struct tavo_hw *hw);
ZEL_API s32 tavo_init_phy_workarounds_wkhlan(struct tavo_hw *hw);

/* ---- PHY reset, post-reset configuration, low-power link-up ---- */
ZEL_API s32 tavo_phy_hw_reset_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_post_phy_reset_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_ekw_phy_workarounds_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_wvq_phy_workarounds_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_ekw_phy_tuning_workaround_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_set_mdio_slow_mode_ekw(struct tavo_hw *hw);
ZEL_API s32 tavo_sw_lcd_config_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_oem_bits_config_ykh8lan(struct tavo_hw *hw, bool d0_state);
ZEL_API s32 tavo_write_smbus_addr(struct tavo_hw *hw);
ZEL_API s32 tavo_set_lplu_state_wkhlan(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d0_lplu_state_ykh8lan(struct tavo_hw *hw, bool active);
ZEL_API s32 tavo_set_d3_lplu_state_ykh8lan(struct tavo_hw *hw, bool active);
ZEL_API void tavo_power_down_phy_copper_ykh8lan(struct tavo_hw *hw);

/* ---- Link set-up, link-up supervision, platform power values ---- */
ZEL_API s32 tavo_setup_link_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_setup_copper_link_wkh_gwq(struct tavo_hw *hw);
ZEL_API s32 tavo_check_for_copper_link_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_get_link_up_info_ykh8lan(struct tavo_hw *hw, u16 *speed, u16 *duplex);
ZEL_API s32 tavo_configure_k1_ykh8lan(struct tavo_hw *hw, bool enable);
ZEL_API s32 tavo_k1_gig_workaround_ekw(struct tavo_hw *hw, bool link);
ZEL_API s32 tavo_k1_workaround_wvq(struct tavo_hw *hw);
ZEL_API s32 tavo_k1_workaround_gwq_lp(struct tavo_hw *hw, bool link);
ZEL_API s32 tavo_set_eee_wkhlan(struct tavo_hw *hw);
ZEL_API void tavo_set_tlsk_lock_loss_workaround_ykh8lan(struct tavo_hw *hw, bool state);
ZEL_API bool tavo_get_tlsk_lock_loss_workaround_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_tlsk_lock_loss_workaround_ykh8lan(struct tavo_hw *hw);
ZEL_API void tavo_gig_downshift_workaround_ykh8lan(struct tavo_hw *hw);
ZEL_API s32 tavo_platform_pm_wkh_gwq(struct tavo_hw *hw, bool link);
ZEL_API s32 tavo_set_obff_timer_wkh_gwq(struct tavo_hw *hw, u32 itr);

/* ---- Receive addresses, their PHY copies, the jumbo-frame workaround ---- */
ZEL_API s32 tavo_rar_set_wkh2lan(struct tavo_hw *hw, u8 *addr, u32 index);
ZEL_API s32 tavo_rar_set_wkh_gwq(struct tavo_hw *hw, u8 *addr, u32 index);
ZEL_API void tavo_update_mc_addr_list_wkh2lan(struct tavo_hw *hw, u8 *list, u32 count);
ZEL_API void tavo_copy_rx_addrs_to_phy_ykh8lan(struct tavo_hw *hw);
ZEL_API u32 tavo_calc_rx_da_crc(const u8 addr[6]);
ZEL_API s32 tavo_wvq_jumbo_workaround_ykh8lan(struct tavo_hw *hw, bool enable);

#endif
