// Address arithmetic of the 40-gigabit family's shared SerDes block and the
// port-to-lane mapping that its two lane multiplexers and the ports' PCS
// configuration give: the lanes of each of the four ports, and the name of
// the configuration when it is a known one.
#ifndef AGENT_PHY_BRENMOOR_PHYACCESS_H
#define AGENT_PHY_BRENMOOR_PHYACCESS_H

#include "adapter_types.h"

struct PortLanes {
    u8 valid = 0;       // 1 when the entry was filled
    u32 count = 0;      // lanes of the entry: 1, 2 or 4; 0 when not valid
    u32 lanes[4] = {};  // physical lanes; 0 beyond count, 0xFFFFFFFF where the mux names none
};

struct PortLaneMap {
    const char *configName = "Unknown";
    PortLanes ports[4];
};

// The low 16 bits of an external address (0x8C004 gives 0xC004).
u32 getAddr(int address);
u32 getAddr(int address, int hi, int lo);
// lane << 12 | register.
u32 getLaneAddr(int lane, int reg, int hi, int lo);
// The internal address of an external one of the block.
u32 ext2intAddr(u32 external);
// 0xC000 + port * 0x800 + (ext2intAddr(external) & 0x7FF).
u32 getPCSAddr(int port, int external);
u32 getPCSAddr(int port, int external, int hi, int lo);
int getLoBit(int reg, int hi, int lo);
int getHiBit(int reg, int hi, int lo);
// Bits hi..lo of the value (one bit when hi <= lo).
u32 getFieldValue(int reg, int hi, int lo, u32 value);
// One multiplexer decode stage: the value of the row's field of the
// register, looked up in the row; 0 for an index above 7, the row's first
// value for a row without a field.
int getMuxValue(const int table[][4], const int fields[][3], int registerValue, int index);
// Physical lane of first-stage index i: both stages on the two mux values.
int muxLane(u32 mux0, u32 mux1, int index);
// The name of a known configuration of the ten values, else "Unknown".
const char *getCfgID(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                     u32 ext1);
const char *getKR2CfgID(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                        u32 ext1);
PortLaneMap getPortMapping(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u32 pcs0, u32 pcs1, u32 pcs2, u32 pcs3, u32 ext0,
                           u32 ext1, bool kr2);

#endif
