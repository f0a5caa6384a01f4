// The receive packet-type table: 256 rows, bits 0-7 the row's own number,
// bit 8 a known type, bits 9-10 the outer IP version (0 none, 1 IPv4, 2 IPv6),
// bits 11-13 the tunnel kind, bits 14-16 the inner protocol, bits 18-19 the
// inner protocol's class as the diagnostics library reads it.
#include "ulvo_common.h"

namespace {

constexpr u32 Row(u32 index)
{
    // Types 1-21 are layer-2 only, 22-87 outer IPv4, 88-153 outer IPv6; the
    // rest are reserved and carry only their number.
    u32 row = index;
    if (index >= 1 && index <= 153)
        row |= 1u << 8;
    u32 ip = 0, within = 0;
    if (index >= 22 && index <= 87) {
        ip = 1;
        within = index - 22;
    } else if (index >= 88 && index <= 153) {
        ip = 2;
        within = index - 88;
    }
    row |= ip << 9;
    if (ip) {
        const u32 tunnel = within / 11;
        const u32 protocol = within % 11;
        row |= (tunnel & 0x7) << 11;
        row |= (protocol & 0x7) << 14;
        row |= (protocol >= 3 ? (protocol % 4) : 0) << 18;
    }
    return row;
}

struct Table {
    u32 rows[256];
    constexpr Table() : rows()
    {
        for (u32 i = 0; i < 256; i++)
            rows[i] = Row(i);
    }
};

constexpr Table ulvo_ptype_lookup;

} // namespace

const u32 *ulvo_ptype_table(void)
{
    return ulvo_ptype_lookup.rows;
}
