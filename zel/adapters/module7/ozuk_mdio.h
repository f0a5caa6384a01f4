/* Clause-22 and clause-45 registers of a device of the port's link topology
 * through the firmware's MDIO commands. */
#ifndef ZKT_ZEL_ADAPTERS_MODULE7_OZUK_MDIO_H
#define ZKT_ZEL_ADAPTERS_MODULE7_OZUK_MDIO_H

#include "ozuk_i2c_tlv.h"

#define OZUK_AQC_READ_MDIO 0x06E4u
#define OZUK_AQC_WRITE_MDIO 0x06E5u

/* device: the MMD (clause 45) or PHY address (clause 22), at most 0x1F. */
s32 ozuk_aq_read_mdio(hw_100g *hw, ozuk_link_topo_addr topo_addr, u8 device, bool clause45, u16 reg, u16 *value,
                      ozuk_send_details *details = nullptr);
s32 ozuk_aq_write_mdio(hw_100g *hw, ozuk_link_topo_addr topo_addr, u8 device, bool clause45, u16 reg, u16 value,
                       ozuk_send_details *details = nullptr);

#endif
