// Fuzzing harness of the diagnostics library's readers of received frames:
// the input is one frame as it came off the wire, in a buffer of exactly its
// length, so any read past it is a sanitizer finding. It goes through the
// layer-2/3/4 walks (VLAN tags, nested IP, IPv6 extensions, AH and ESP,
// tunnels), the SCTP chunk walk, the NFS header end, the data offset, the
// ICMP checksum and the diagnostic frame's CRC check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dorv.h"
#include "dorv_traffic.h"
#include "dorv_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    const u32 length = static_cast<u32>(size);
    std::unique_ptr<u8[]> frame(new u8[size ? size : 1]);
    std::memcpy(frame.get(), data, size);
    const u8 *p = frame.get();

    u32 kind = 0;
    // Offsets are where a header would begin by the frame's kind, and may
    // lie past a cut frame; the walks that read must stop inside it.
    _DorvGetL2HeaderOffsetInNwByteOrderedPacket(p, length, &kind);
    const u16 l3 = _DorvGetL3HeaderOffsetInNwByteOrderedPacket(p, length, &kind);

    u16 l3_offset = 0, l4_offset = 0, l3_length = 0;
    u32 l4_protocol = 0, l2_kind = 0, ip_kind = 0;
    const u8 present = _DorvIsLayer3HeaderPresentInNwByteOrderedPacket(p, length, &l3_offset, &l4_protocol, &l4_offset,
                                                                       &l3_length, &l2_kind, &ip_kind);
    if (present && l3_offset >= length)
        abort();

    u32 l4_kind = 0;
    u64 chain = 0;
    _DorvGetL4HeaderOffsetIpV4InNwByteOrderedPacket(p, length, &l4_kind, &chain);
    chain = 0;
    _DorvGetL4HeaderOffsetIpV6InNwByteOrderedPacket(p, length, &l4_kind, &chain);

    u32 next_header = 0;
    _DorvGetIpv6HdrLengthWithExtensionsFromPacket(p, length, l3, &next_header);
    if (present) {
        _DorvGetSctpHdrLenWithChunksFromPacket(p, length, l4_offset);
        u32 nfs_kind = 0;
        _DorvMarkEndOfNfsHeaderInNwByteOrderedPacket(p, length, l4_offset, l4_protocol, &nfs_kind);
    }
    chain = 0;
    _DorvFindDataOffsetInNwByteOrderedPacket(p, length, &chain);
    _DorvFindLayer3Version(p, length, 0);

    u16 position = 0;
    _DorvGetIcmpChecksum(p, &position, length);

    // A received diagnostic frame: its signature and its CRC.
    if (size >= 64) {
        _DorvPacketHasDiagnosticSignature(p);
        static _ADAPTER_NODE *node = new _ADAPTER_NODE();
        _DorvCheckPacketDataCrc(node, ~0ull, p, length);
    }
    return 0;
}
