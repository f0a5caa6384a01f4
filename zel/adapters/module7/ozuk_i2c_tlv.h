/* I2C devices of the port's link topology and the plug-in module's EEPROM
 * through the firmware; a TLV of the NVM's preserved-field area and the
 * part-number string in it; the LLDP persistence words. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_I2C_TLV_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_I2C_TLV_H

#include "ozuk_hw.h"

#define OZUK_AQC_READ_I2C 0x06E2u
#define OZUK_AQC_WRITE_I2C 0x06E3u
#define OZUK_AQC_SFF_EEPROM 0x06EEu
#define OZUK_SR_PBA_BLOCK_TLV 0x16u

/* The link-topology address of an I2C device (its six low bytes are sent). */
struct ozuk_link_topo_addr {
    u8 bytes[8];
};

s32 ozuk_aq_read_i2c(hw_100g *hw, ozuk_link_topo_addr topo_addr, u16 bus_addr, u16 mem_addr, u8 params, u8 *data,
                     ozuk_send_details *details);
s32 ozuk_aq_write_i2c(hw_100g *hw, ozuk_link_topo_addr topo_addr, u16 bus_addr, u16 mem_addr, u8 params,
                      const u8 *data, ozuk_send_details *details);
s32 ozuk_aq_sff_eeprom(hw_100g *hw, u16 lport, u8 bus_addr, u16 mem_addr, u8 page, u8 set_page, u8 *data, u8 length,
                       bool write, ozuk_send_details *details);
s32 ozuk_get_pfa_module_tlv(hw_100g *hw, u16 *tlv_offset, u16 *tlv_len, u16 tlv_type);
s32 ozuk_read_pba_string(hw_100g *hw, u8 *buf, u32 len);
s32 ozuk_get_dflt_lldp_persist_status(hw_100g *hw, u32 *status);
s32 ozuk_get_cur_lldp_persist_status(hw_100g *hw, u32 *status);

#endif
