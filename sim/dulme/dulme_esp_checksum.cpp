// The simulated 10-gigabit port's layer-4 checksum of an ESP frame.
#include "sim/dulme/dulme_esp_checksum.h"

#include <algorithm>

namespace zkt::sim {

namespace {

// The checksum is computed on a shortened copy and only its two bytes are copied back, so the
// frame keeps its ESP protocol number, its total length and its trailer. The context gives the
// layer-4 type and the trailer length.
void InsertL4(Frame &frame, u32 mac_length, u32 ip_length, u32 context_type)
{
    const bool tcp = (context_type & 0x800u) != 0;
    const u32 trailer = context_type & 0x1FFu;
    const u32 l4 = mac_length + ip_length;
    // The smallest TCP or UDP header must fit in front of the trailer, which also keeps the cut
    // below within the frame.
    if (l4 + (tcp ? 20u : 8u) + trailer > frame.size())
        return;
    // The frame as the checksum sees it: the layer-4 protocol in the IPv4
    // header, the trailer cut off.
    Frame view(frame.begin(), frame.end() - (long)trailer);
    view[mac_length + 9] = tcp ? 6 : 17;
    const u32 total = (u32)view.size() - mac_length;
    view[mac_length + 2] = (u8)(total >> 8);
    view[mac_length + 3] = (u8)total;
    TxOffload offload;
    offload.l4_checksum = true;
    offload.mac_length = mac_length;
    offload.ip_length = ip_length;
    const std::vector<Frame> out = ApplyTxOffload(std::move(view), offload);
    // With a 14-byte MAC and a 20-byte IP length, layer 4 starts at 34, so the checksum lies at 50
    // for TCP and 40 for UDP.
    const u32 at = l4 + (tcp ? 16 : 6);
    if (out.size() == 1 && out[0].size() >= at + 2)
        std::copy(out[0].begin() + at, out[0].begin() + at + 2, frame.begin() + at);
}

} // namespace

void InsertEspChecksums(Frame &frame, u32 mac_length, u32 ip_length, u32 context_type, bool ip_checksum,
                        bool l4_checksum)
{
    if (mac_length + 20 > frame.size() || frame[mac_length] >> 4 != 4)
        return;
    if (l4_checksum)
        InsertL4(frame, mac_length, ip_length, context_type);
    if (!ip_checksum)
        return;
    TxOffload offload;
    offload.ip_checksum = true;
    offload.mac_length = mac_length;
    // The header's own length nibble counts, not the context's IP length, which may cover more:
    // 0x45 gives 20 bytes.
    offload.ip_length = (u32)(frame[mac_length] & 0xF) * 4;
    std::vector<Frame> out = ApplyTxOffload(std::move(frame), offload);
    frame = std::move(out[0]);
}

} // namespace zkt::sim
