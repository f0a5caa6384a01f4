// The checksums the simulated 10-gigabit port inserts into a frame whose
// context descriptor marks its payload as ESP (type bit 0x2000). The IPv4
// header's protocol names ESP, so the layer-4 header is found from the
// context instead: behind the context's IP length (which counts what lies
// between the IPv4 header and layer 4, a CTS layer-3 header among them), of
// the context's layer-4 type (0x800 TCP, else UDP); its checksum covers the
// bytes up to the ESP trailer, whose length the context's low nine bits
// give. The IPv4 header checksum covers the header's own length.
#ifndef ZKT_SIM_DULME_ESP_CHECKSUM_H
#define ZKT_SIM_DULME_ESP_CHECKSUM_H

#include "sim/blocks/packets.h"

namespace zkt::sim {

constexpr u32 kDulmeEspContext = 0x2000u;

// Inserts the IPv4 header checksum and the TCP or UDP checksum of an ESP
// frame, as asked; a frame too short for its headers and trailer, or not
// IPv4, is left as it is.
void InsertEspChecksums(Frame &frame, u32 mac_length, u32 ip_length, u32 context_type, bool ip_checksum,
                        bool l4_checksum);

} // namespace zkt::sim

#endif
