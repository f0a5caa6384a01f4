/* The protocol types an advanced switch rule matches (protocol ID, the word
 * offsets a lookup may use, the sample words its values overwrite) and the
 * sample packets an advanced rule carries as its header, with the offset of
 * each protocol type inside them. */
#ifndef ZEL_MODULE7_OZUK_ADV_PACKETS_H
#define ZEL_MODULE7_OZUK_ADV_PACKETS_H

#include "ozuk_hw.h"

enum ozuk_protocol_kind {
    OZUK_MAC_OFOS,
    OZUK_MAC_IL,
    OZUK_ETYPE_OL,
    OZUK_IPV4_OFOS,
    OZUK_IPV4_IL,
    OZUK_IPV6_OFOS,
    OZUK_IPV6_IL,
    OZUK_TCP_IL,
    OZUK_UDP_OF,
    OZUK_UDP_ILOS,
    OZUK_SCTP_IL,
    OZUK_VXLAN,
    OZUK_GENEVE,
    OZUK_VXLAN_GPE,
    OZUK_NVGRE,
    OZUK_PROTOCOL_LAST,
};

#define OZUK_ADV_LOOKUP_WORDS 20u

/* One lookup of an advanced rule: header word values in packet byte order
 * and their masks (a zero mask: the word is not used). */
struct ozuk_adv_lookup {
    u32 type;
    u16 header_bytes[OZUK_ADV_LOOKUP_WORDS];
    u16 mask_bytes[OZUK_ADV_LOOKUP_WORDS];
};
static_assert(sizeof(ozuk_adv_lookup) == 84, "a lookup is 84 bytes");

struct ozuk_protocol_info {
    u8 protocol_id;
    u8 word_count; /* word offsets a lookup may use */
    u8 offsets[OZUK_ADV_LOOKUP_WORDS];
    u8 sample_words; /* 16-bit words of the sample packet a lookup overwrites */
};
/* The protocol type's information; none above 14. */
const ozuk_protocol_info *ozuk_protocol_of(u32 type);

enum ozuk_sample_id {
    OZUK_SAMPLE_UDP,
    OZUK_SAMPLE_TCP,
    OZUK_SAMPLE_UDP_IPV6,
    OZUK_SAMPLE_TCP_IPV6,
    OZUK_SAMPLE_GRE_UDP,
    OZUK_SAMPLE_GRE_TCP,
    OZUK_SAMPLE_UDP_TUN_UDP,
    OZUK_SAMPLE_UDP_TUN_TCP,
    OZUK_SAMPLE_COUNT,
};

struct ozuk_sample_offset {
    u32 type;
    u16 offset;
};

struct ozuk_sample_packet {
    const u8 *bytes;
    u16 length;
    const ozuk_sample_offset *offsets;
    u8 offset_count;
};

const ozuk_sample_packet *ozuk_sample_packet_of(u32 id);
/* The sample packet a rule of the tunnel type with these lookups carries. */
u32 ozuk_choose_sample(u32 tunnel_kind, const ozuk_adv_lookup *lookups, u16 count);

#endif
