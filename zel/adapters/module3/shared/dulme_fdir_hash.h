/* The flow director's hashing, shared by the module and the simulated
 * controller (which must hash as the hardware does): the two hash keys, the
 * flow input record, the signature and bucket hashes and the port-mask bit
 * reversal. Header-only, so the simulated controller needs no module code. */
#ifndef ZEL_MODULE3_DULME_FDIR_HASH_H
#define ZEL_MODULE3_DULME_FDIR_HASH_H

#include "zel_net_order.h"

#include "dulme_hw.h"

/* The two hash keys: any pair works, as long as the hardware and the
 * software hash with the same one. */
#define DULME_ATR_BUCKET_HASH_KEY 0x5A3C91E7u
#define DULME_ATR_SIGNATURE_HASH_KEY 0x2B86D40Fu

/* Flow types: bits 1:0 the L4 type, bit 2 IPv6, bit 4 tunnelled. */
#define DULME_ATR_L4TYPE_UDP 0x1u
#define DULME_ATR_L4TYPE_TCP 0x2u
#define DULME_ATR_L4TYPE_SCTP 0x3u
#define DULME_ATR_L4TYPE_IPV6 0x4u
#define DULME_ATR_L4TYPE_TUNNEL 0x10u

/* One flow as the hashes see it: 14 words, every multi-byte field in
 * network byte order (the bucket hash excepted, which the perfect hash
 * stores in host order). */
typedef union dulme_atr_input {
    struct {
        u8 vm_pool;
        u8 flow_type;
        u16 vlan_id;
        u32 dst_ip[4];
        u32 src_ip[4];
        u8 inner_mac[6];
        u16 tunnel_type;
        u32 tni_vni;
        u16 src_port;
        u16 dst_port;
        u16 flex_bytes;
        u16 bkt_hash;
    } formatted;
    u32 dword_stream[14];
} dulme_atr_input;

#ifdef __cplusplus
static_assert(sizeof(dulme_atr_input) == 56, "the flow input is 14 words");
#endif

#ifdef __cplusplus
namespace zel::dulme::fdir {

inline u32 SwapHalves(u32 value)
{
    return value >> 16 | value << 16;
}

// Reverses the bit order inside each 16-bit half.
inline u32 ReverseHalves(u32 v)
{
    v = ((v & 0x55555555u) << 1) | ((v & 0xAAAAAAAAu) >> 1);
    v = ((v & 0x33333333u) << 2) | ((v & 0xCCCCCCCCu) >> 2);
    v = ((v & 0x0F0F0F0Fu) << 4) | ((v & 0xF0F0F0F0u) >> 4);
    return ((v & 0x00FF00FFu) << 8) | ((v & 0xFF00FF00u) >> 8);
}

// The signature hash (signature << 16 | 15-bit bucket) of the input word and
// the common word, both as they lie in memory.
inline u32 SignatureHash(u32 input_word, u32 common_word)
{
    const u32 input = ntohl(input_word);
    u32 hi = ntohl(common_word);
    u32 lo = SwapHalves(hi);
    hi ^= input ^ (input >> 16);
    u32 common = 0, bucket = 0, signature = 0;
    // One key bit of a half: set in both keys, the bucket key only or the
    // signature key only.
    auto fold = [&](u32 bit, u32 half, u32 n) {
        const bool in_bucket = (DULME_ATR_BUCKET_HASH_KEY >> bit) & 1;
        const bool in_signature = (DULME_ATR_SIGNATURE_HASH_KEY >> bit) & 1;
        if (in_bucket && in_signature)
            common ^= half >> n;
        else if (in_bucket)
            bucket ^= half >> n;
        else if (in_signature)
            signature ^= half << (16 - n);
    };
    auto step = [&](u32 n) {
        fold(n, lo, n);
        fold(n + 16, hi, n);
    };
    step(0);
    lo ^= input ^ (input << 16);
    for (u32 n = 1; n < 16; n++)
        step(n);
    bucket = (bucket ^ common) & 0x7FFF;
    signature = (signature ^ (common << 16)) & 0x7FFF0000u;
    return signature ^ bucket;
}

// The 13-bit bucket hash of an input already masked.
inline u16 BucketHash(const dulme_atr_input &input)
{
    const u32 flow = ntohl(input.dword_stream[0]);
    u32 folded = 0;
    for (u32 i = 1; i < 14; i++)
        folded ^= input.dword_stream[i];
    u32 hi = ntohl(folded);
    u32 lo = SwapHalves(hi);
    hi ^= flow ^ (flow >> 16);
    u32 bucket = 0;
    auto step = [&](u32 n) {
        if ((DULME_ATR_BUCKET_HASH_KEY >> n) & 1)
            bucket ^= lo >> n;
        if ((DULME_ATR_BUCKET_HASH_KEY >> (n + 16)) & 1)
            bucket ^= hi >> n;
    };
    step(0);
    lo ^= flow ^ (flow << 16);
    for (u32 n = 1; n < 16; n++)
        step(n);
    return (u16)(bucket & 0x1FFF);
}

} // namespace zel::dulme::fdir
#endif

#endif
