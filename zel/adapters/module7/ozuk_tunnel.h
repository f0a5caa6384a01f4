/* UDP tunnel ports of a function: the tunnel table built from the package's
 * labels, programming a port into a boost TCAM entry, restoring it, replay
 * after a reset and the queries on ports in use. */
#ifndef ZEL_MODULE7_OZUK_TUNNEL_H
#define ZEL_MODULE7_OZUK_TUNNEL_H

#include "ozuk_hw.h"

#define OZUK_TNL_VXLAN 0u
#define OZUK_TNL_GENEVE 1u
#define OZUK_TNL_ANY 0xFFu

void ozuk_init_pkg_hints(hw_100g *hw, void *seg);
s32 ozuk_create_tunnel(hw_100g *hw, u32 type, u16 port);
s32 ozuk_destroy_tunnel(hw_100g *hw, u16 port, bool all);
s32 ozuk_replay_tunnels(hw_100g *hw);
bool ozuk_tunnel_port_in_use(hw_100g *hw, u16 port, u16 *index);
bool ozuk_tunnel_get_type(hw_100g *hw, u16 port, u32 *type);
bool ozuk_get_open_tunnel_port(hw_100g *hw, u32 type, u16 *port);

#endif
