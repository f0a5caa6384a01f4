/* The WQ72 family's own operations beyond the WQ70 set: the shadow RAM
 * through host-interface commands, its checksum and protected blocks, the
 * receive disable, clause-22 MDIO, the embedded MAC reset with its MDIO clock
 * and management-interface selection, malicious-driver detection and DMA
 * coalescing. */
#ifndef ZEL_MODULE3_DULME_WQ72_API_H
#define ZEL_MODULE3_DULME_WQ72_API_H

#include "dulme_hw.h"

/* Shadow RAM through the firmware. */
s32 dulme_read_ee_hostif_WQ72(dulme_hw *hw, u16 offset, u16 *data);
s32 dulme_read_ee_hostif_buffer_WQ72(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_write_ee_hostif_data_WQ72(dulme_hw *hw, u16 offset, u16 data);
s32 dulme_write_ee_hostif_WQ72(dulme_hw *hw, u16 offset, u16 data);
s32 dulme_write_ee_hostif_buffer_WQ72(dulme_hw *hw, u16 offset, u16 words, u16 *data);
s32 dulme_update_flash_WQ72(dulme_hw *hw);
/* The checksum: 0..0xFFFF or a negative status. */
s32 dulme_calc_checksum_WQ72(dulme_hw *hw, u16 *image, u32 size);
s32 dulme_checksum_ptr_wq72(dulme_hw *hw, u16 pointer, u16 size, u16 *sum, u16 *image, u32 image_size);
s32 dulme_calc_eeprom_checksum_WQ72(dulme_hw *hw);
s32 dulme_update_eeprom_checksum_WQ72(dulme_hw *hw);
s32 dulme_validate_eeprom_checksum_WQ72(dulme_hw *hw, u16 *checksum);
s32 dulme_init_eeprom_params_WQ72(dulme_hw *hw);
s32 dulme_get_protected_blocks_WQ72(dulme_hw *hw, dulme_nvm_protected_block *blocks, u16 *count, u32 kinds,
                                    u16 *image, u32 size);
/* Installs the host-interface NVM routines (WQ72 parameters or, on the
 * embedded variants, the WQ70 ones). */
void dulme_init_hostif_nvm_ops_WQ72(dulme_hw *hw, bool embedded);

/* Receive disable through the firmware, falling back to the register. */
void dulme_disable_rx_wq72(dulme_hw *hw);

/* Clause-22 MDIO of the 1GBASE-T devices. */
s32 dulme_read_phy_reg_mdi_22(dulme_hw *hw, u32 reg, u32 device, u16 *data);
s32 dulme_write_phy_reg_mdi_22(dulme_hw *hw, u32 reg, u32 device, u16 data);

/* Embedded MAC reset and its helpers. */
s32 dulme_reset_hw_WQ72em(dulme_hw *hw);
s32 dulme_get_bus_info_WQ72em(dulme_hw *hw);
void dulme_set_mdio_speed(dulme_hw *hw);
s32 dulme_read_mng_if_sel_wq72em(dulme_hw *hw);
s32 dulme_init_ext_t_wq72em(dulme_hw *hw);

/* Malicious-driver detection. */
void dulme_enable_mdd_WQ72(dulme_hw *hw);
void dulme_disable_mdd_WQ72(dulme_hw *hw);
void dulme_mdd_event_WQ72(dulme_hw *hw, u32 *vf_bitmap);
void dulme_restore_mdd_vf_WQ72(dulme_hw *hw, u32 vf);

/* DMA coalescing. */
s32 dulme_dmac_config_WQ72(dulme_hw *hw);
s32 dulme_dmac_config_tcs_WQ72(dulme_hw *hw);
s32 dulme_dmac_update_tcs_WQ72(dulme_hw *hw);

#endif
