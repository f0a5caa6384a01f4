// FCoE on the simulated 10-gigabit port: the receive redirector (the FC CRC
// the transmit offload puts on a frame is sim/blocks/fc_crc.h).
//
// The redirector (0xED00 bit 0) steers a frame that an FCoE EtherType filter
// (bit 27) matched to the queue its table entry 0xED10 + 4n names, n the low
// bits of the exchange ID (eight entries, 64 from the WQ72 on): the
// originator's exchange ID, or in legacy mode (0xED00 bit 1; the ZV59 knows
// no other) the responder's for frames of the exchange's originator (F_CTL
// bit 23 clear).
#ifndef ZKT_SIM_DULME_FCOE_H
#define ZKT_SIM_DULME_FCOE_H

#include <functional>

#include "sim/blocks/fc_crc.h"
#include "sim/blocks/packets.h"

namespace zkt::sim {

// The redirector's queue for an FCoE frame; false when it does not steer.
bool FcoeRedirectQueue(const Frame &frame, const std::function<u32(u32)> &reg, u32 entries, bool legacy_only,
                       u32 *queue);

} // namespace zkt::sim

#endif
