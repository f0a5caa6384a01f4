// The packet builder's arithmetic: the reflected CRC-32 and CRC-32c tables
// and routines, the internet checksum sum, and the byte-order swap tables of
// the header kinds. CRC-32 is zlib's; CRC-32c runs on the processor's CRC32
// instruction where the machine has one (three interleaved streams, joined
// by shift tables; from 256 bytes on, folded by carry-less multiplication
// on 64- or 32-byte vectors where the machine has it on them), else on
// slicing-by-8 tables.
#include <zlib.h>

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <nmmintrin.h>
#define DORVPKT_CRC32_INSTRUCTION 1
#endif

#include "dorvpkt_internal.h"

namespace {

constexpr std::array<u32, 256> ReflectedTable(u32 polynomial)
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; i++) {
        u32 crc = i;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto kStandard = ReflectedTable(0xEDB88320u);
constexpr auto kCastagnoli = ReflectedTable(0x82F63B78u);
static_assert(kStandard[1] == 0x77073096u && kStandard[255] == 0x2D02EF8Du, "the published CRC-32 table");
static_assert(kCastagnoli[1] == 0xF26B8303u && kCastagnoli[255] == 0xAD7D5351u, "the published CRC-32c table");

// Slicing-by-8: table k gives the contribution of a byte that has k more
// bytes behind it in the same eight-byte word.
constexpr std::array<std::array<u32, 256>, 8> SlicingTables(const std::array<u32, 256> &first)
{
    std::array<std::array<u32, 256>, 8> tables{};
    tables[0] = first;
    for (u32 k = 1; k < 8; k++)
        for (u32 i = 0; i < 256; i++)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ first[tables[k - 1][i] & 0xFF];
    return tables;
}

constexpr auto kCastagnoliSlices = SlicingTables(kCastagnoli);

u32 ByteLoop(const u32 *table, u32 crc, const u8 *bytes, size_t length)
{
    for (size_t i = 0; i < length; i++)
        crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

#ifdef DORVPKT_CRC32_INSTRUCTION
// A CRC-32c register moved over `bytes` zero bytes, as four byte tables: the
// move is linear, so each byte of the register contributes on its own.
struct Shift {
    u32 table[4][256];
    explicit Shift(u32 bytes)
    {
        const u8 zero[1] = {0};
        for (u32 k = 0; k < 4; k++)
            for (u32 i = 0; i < 256; i++) {
                u32 crc = i << (8 * k);
                for (u32 n = 0; n < bytes; n++)
                    crc = ByteLoop(kCastagnoli.data(), crc, zero, 1);
                table[k][i] = crc;
            }
    }
    u32 operator()(u32 crc) const
    {
        return table[0][crc & 0xFF] ^ table[1][(crc >> 8) & 0xFF] ^ table[2][(crc >> 16) & 0xFF] ^ table[3][crc >> 24];
    }
};

// Three streams of `block` bytes each at once (the instruction's latency is
// three times its issue rate), joined as crc(A B) = shift(crc(A), |B|) ^ crc(B).
template <size_t block>
__attribute__((target("sse4.2"))) inline u32 Triple(u32 crc, const u8 *&bytes, size_t &length, const Shift &shift)
{
    while (length >= 3 * block) {
        u64 a = crc, b = 0, c = 0;
        for (size_t i = 0; i < block; i += 8) {
            u64 x, y, z;
            std::memcpy(&x, bytes + i, 8);
            std::memcpy(&y, bytes + block + i, 8);
            std::memcpy(&z, bytes + 2 * block + i, 8);
            a = _mm_crc32_u64(a, x);
            b = _mm_crc32_u64(b, y);
            c = _mm_crc32_u64(c, z);
        }
        crc = shift(shift(static_cast<u32>(a)) ^ static_cast<u32>(b)) ^ static_cast<u32>(c);
        bytes += 3 * block;
        length -= 3 * block;
    }
    return crc;
}
#endif

} // namespace

namespace dorv::pkt {

u32 Crc32cSliced(u32 crc, const u8 *bytes, size_t length)
{
    const auto &t = kCastagnoliSlices;
    while (length >= 8) {
        const u32 low = crc ^ (static_cast<u32>(bytes[0]) | bytes[1] << 8 | bytes[2] << 16 | static_cast<u32>(bytes[3]) << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
              t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes += 8;
        length -= 8;
    }
    return ByteLoop(kCastagnoli.data(), crc, bytes, length);
}

bool Crc32cInstructionAvailable()
{
#ifdef DORVPKT_CRC32_INSTRUCTION
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

#ifdef DORVPKT_CRC32_INSTRUCTION
__attribute__((target("sse4.2"))) u32 Crc32cInstruction(u32 crc, const u8 *bytes, size_t length)
{
    // Streams halved down to 32 bytes: a frame of 1.5 KB runs mostly in
    // three streams with few joins, and fewer than 96 bytes in one.
    static const Shift kLong(512), kHalf(256), kQuarter(128), kShort(64), kShortest(32);
    crc = Triple<512>(crc, bytes, length, kLong);
    crc = Triple<256>(crc, bytes, length, kHalf);
    crc = Triple<128>(crc, bytes, length, kQuarter);
    crc = Triple<64>(crc, bytes, length, kShort);
    crc = Triple<32>(crc, bytes, length, kShortest);
    u64 wide = crc;
    for (; length >= 8; bytes += 8, length -= 8) {
        u64 word;
        std::memcpy(&word, bytes, 8);
        wide = _mm_crc32_u64(wide, word);
    }
    crc = static_cast<u32>(wide);
    for (; length; bytes++, length--)
        crc = _mm_crc32_u8(crc, *bytes);
    return crc;
}
#else
u32 Crc32cInstruction(u32 crc, const u8 *bytes, size_t length) { return Crc32cSliced(crc, bytes, length); }
#endif

bool Crc32cFoldAvailable()
{
#ifdef DORVPKT_CRC32_INSTRUCTION
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("vpclmulqdq");
    }();
    return available;
#else
    return false;
#endif
}

#ifdef DORVPKT_CRC32_INSTRUCTION
#define DORVPKT_FOLD __attribute__((target("sse4.2,pclmul,avx512f,vpclmulqdq")))

namespace {

// Folding: 16 bytes X followed by D zero bytes move the register as the 16
// bytes clmul(X low, x^(8D+31)) ^ clmul(X high, x^(8D-33)) do (powers modulo
// the polynomial, bit-reflected), so a block folded D bytes on is added to
// the block there and the CRC of the whole is that of the last 16 bytes.
constexpr u32 kPolynomialNormal = 0x1EDC6F41;

constexpr u32 Reflect32(u32 v)
{
    u32 r = 0;
    for (int i = 0; i < 32; i++)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

constexpr u64 PowerOfX(u32 exponent)
{
    u64 r = 1;
    for (u32 i = 0; i < exponent; i++) {
        r <<= 1;
        if (r >> 32)
            r = (r ^ kPolynomialNormal) & 0xFFFFFFFFu;
    }
    return r;
}

struct FoldConstants {
    u64 low, high;
};

constexpr FoldConstants FoldBy(u32 bytes)
{
    return {Reflect32(static_cast<u32>(PowerOfX(8 * bytes + 31))), Reflect32(static_cast<u32>(PowerOfX(8 * bytes - 33)))};
}

constexpr FoldConstants kFold256 = FoldBy(256), kFold64 = FoldBy(64), kFold48 = FoldBy(48), kFold32 = FoldBy(32),
                        kFold16 = FoldBy(16);
static_assert(kFold64.low == 0x740EEF02u && kFold64.high == 0x9E4ADDF8u);

DORVPKT_FOLD inline __m512i Lanes(FoldConstants k)
{
    return _mm512_broadcast_i32x4(_mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low)));
}

// Each 16-byte lane of `a` folded on by its constants and added to `b`.
DORVPKT_FOLD inline __m512i Fold(__m512i a, __m512i k, __m512i b)
{
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b,
                                     0x96);
}

// The 16-byte fold and the finish both wide folds end with, on the
// instructions they share (so either inlines them).
#define DORVPKT_FOLD_16 __attribute__((target("sse4.2,pclmul")))

DORVPKT_FOLD_16 inline __m128i Fold(__m128i a, FoldConstants k, __m128i b)
{
    const __m128i c = _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, c, 0x00), _mm_clmulepi64_si128(a, c, 0x11)), b);
}

// The last 16-byte blocks folded into `x`, the register taken from `x`'s 16
// bytes, then the tail of fewer than 16 bytes.
DORVPKT_FOLD_16 inline u32 FinishFolded(__m128i x, const u8 *bytes, size_t length)
{
    for (; length >= 16; bytes += 16, length -= 16)
        x = Fold(x, kFold16, _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)));
    u64 wide = _mm_crc32_u64(0, static_cast<u64>(_mm_cvtsi128_si64(x)));
    wide = _mm_crc32_u64(wide, static_cast<u64>(_mm_extract_epi64(x, 1)));
    return Crc32cInstruction(static_cast<u32>(wide), bytes, length);
}

} // namespace

DORVPKT_FOLD u32 Crc32cFolded(u32 crc, const u8 *bytes, size_t length)
{
    if (length < 256)
        return Crc32cInstruction(crc, bytes, length);
    // Four accumulators of 64 bytes, the register added into the first bytes.
    __m512i a0 = _mm512_xor_si512(_mm512_loadu_si512(bytes), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i a1 = _mm512_loadu_si512(bytes + 64), a2 = _mm512_loadu_si512(bytes + 128);
    __m512i a3 = _mm512_loadu_si512(bytes + 192);
    bytes += 256;
    length -= 256;
    const __m512i k256 = Lanes(kFold256), k64 = Lanes(kFold64);
    for (; length >= 256; bytes += 256, length -= 256) {
        a0 = Fold(a0, k256, _mm512_loadu_si512(bytes));
        a1 = Fold(a1, k256, _mm512_loadu_si512(bytes + 64));
        a2 = Fold(a2, k256, _mm512_loadu_si512(bytes + 128));
        a3 = Fold(a3, k256, _mm512_loadu_si512(bytes + 192));
    }
    __m512i a = Fold(Fold(Fold(a0, k64, a1), k64, a2), k64, a3);
    for (; length >= 64; bytes += 64, length -= 64)
        a = Fold(a, k64, _mm512_loadu_si512(bytes));
    // The four lanes into the last: lane i folded 48 - 16 i bytes on.
    const __m512i mixed = _mm512_set_epi64(0, 0, static_cast<long long>(kFold16.high), static_cast<long long>(kFold16.low),
                                           static_cast<long long>(kFold32.high), static_cast<long long>(kFold32.low),
                                           static_cast<long long>(kFold48.high), static_cast<long long>(kFold48.low));
    const __m512i folded = _mm512_mask_blend_epi64(0xC0, Fold(a, mixed, _mm512_setzero_si512()), a);
    // The four 128-bit lanes through memory: g++'s lane-extract intrinsics
    // start from an undefined value it then warns about.
    alignas(64) u8 lanes[64];
    _mm512_store_si512(lanes, folded);
    const __m128i *lane = reinterpret_cast<const __m128i *>(lanes);
    __m128i x = _mm_xor_si128(_mm_xor_si128(_mm_load_si128(lane), _mm_load_si128(lane + 1)),
                              _mm_xor_si128(_mm_load_si128(lane + 2), _mm_load_si128(lane + 3)));
    return FinishFolded(x, bytes, length);
}

#define DORVPKT_FOLD_256 __attribute__((target("sse4.2,pclmul,avx2,vpclmulqdq")))

namespace {

constexpr FoldConstants kFold128 = FoldBy(128);

DORVPKT_FOLD_256 inline __m256i Lanes256(FoldConstants k)
{
    return _mm256_broadcastsi128_si256(_mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low)));
}

DORVPKT_FOLD_256 inline __m256i Fold(__m256i a, __m256i k, __m256i b)
{
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x00), _mm256_clmulepi64_epi128(a, k, 0x11)),
                            b);
}

DORVPKT_FOLD_256 inline __m256i Load256(const u8 *at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)); }

} // namespace

DORVPKT_FOLD_256 u32 Crc32cFolded256(u32 crc, const u8 *bytes, size_t length)
{
    if (length < 256)
        return Crc32cInstruction(crc, bytes, length);
    // Four accumulators of 32 bytes, the register added into the first bytes.
    __m256i a0 = _mm256_xor_si256(Load256(bytes), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m256i a1 = Load256(bytes + 32), a2 = Load256(bytes + 64), a3 = Load256(bytes + 96);
    bytes += 128;
    length -= 128;
    const __m256i k128 = Lanes256(kFold128), k32 = Lanes256(kFold32);
    for (; length >= 128; bytes += 128, length -= 128) {
        a0 = Fold(a0, k128, Load256(bytes));
        a1 = Fold(a1, k128, Load256(bytes + 32));
        a2 = Fold(a2, k128, Load256(bytes + 64));
        a3 = Fold(a3, k128, Load256(bytes + 96));
    }
    __m256i a = Fold(Fold(Fold(a0, k32, a1), k32, a2), k32, a3);
    for (; length >= 32; bytes += 32, length -= 32)
        a = Fold(a, k32, Load256(bytes));
    // The low lane folded 16 bytes on into the high one.
    return FinishFolded(Fold(_mm256_castsi256_si128(a), kFold16, _mm256_extracti128_si256(a, 1)), bytes, length);
}

bool Crc32cFold256Available()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("vpclmulqdq");
    }();
    return available;
}
#else
u32 Crc32cFolded(u32 crc, const u8 *bytes, size_t length) { return Crc32cSliced(crc, bytes, length); }
u32 Crc32cFolded256(u32 crc, const u8 *bytes, size_t length) { return Crc32cSliced(crc, bytes, length); }
bool Crc32cFold256Available() { return false; }
#endif

} // namespace dorv::pkt

namespace {

using dorv::pkt::Crc32cFoldAvailable;
using dorv::pkt::Crc32cFold256Available;
using dorv::pkt::Crc32cFolded;
using dorv::pkt::Crc32cFolded256;
using dorv::pkt::Crc32cInstruction;
using dorv::pkt::Crc32cInstructionAvailable;
using dorv::pkt::Crc32cSliced;

// The CRC-32c register moved over the bytes, on the instruction when the
// machine has it.
u32 Castagnoli(u32 crc, const u8 *bytes, size_t length)
{
    static u32 (*const update)(u32, const u8 *, size_t) = Crc32cFoldAvailable()          ? Crc32cFolded
                                                          : Crc32cFold256Available()     ? Crc32cFolded256
                                                          : Crc32cInstructionAvailable() ? Crc32cInstruction
                                                                                         : Crc32cSliced;
    return update(crc, bytes, length);
}

// The CRC-32 register (not inverted) moved over the bytes; zlib's crc32
// takes and gives the inverted register.
u32 Standard(u32 crc, const u8 *bytes, size_t length)
{
    if (length == 0) // zlib answers 0 for a missing buffer
        return crc;
    return ~static_cast<u32>(crc32_z(~crc & 0xFFFFFFFFu, bytes, length));
}

using dorv::pkt::SwapField;

constexpr SwapField kEthII[] = {{12, 2}};
constexpr SwapField kSnap[] = {{12, 2}, {20, 2}};
constexpr SwapField kVlanEthII[] = {{12, 2}, {14, 2}, {16, 2}};
constexpr SwapField kVlanSnap[] = {{12, 2}, {14, 2}, {16, 2}, {24, 2}};
constexpr SwapField kIpV4[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}};
constexpr SwapField kIpV6[] = {{0, 4},  {4, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 2},
                               {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 2}};
constexpr SwapField kIcmp[] = {{2, 2}, {4, 2}, {6, 2}};
constexpr SwapField kTcp[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}};
constexpr SwapField kUdp[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}};
constexpr SwapField kSctp[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}};
constexpr SwapField kGre[] = {{0, 2}, {2, 2}};
constexpr SwapField kPtp[] = {{2, 2}, {6, 2}, {28, 2}};
constexpr SwapField kAh[] = {{2, 2}, {4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {28, 4}, {32, 4}};
constexpr SwapField kEsp[] = {{0, 4}, {4, 4}, {8, 8}};

// A kind's conversion as one byte permutation of its first `extent` bytes:
// byte i of the converted header is byte index[i] of the header as it
// stands (the fields do not overlap).
struct SwapPlan {
    u8 extent;
    alignas(64) u8 index[64];
};

template <size_t N> constexpr SwapPlan MakePlan(const SwapField (&fields)[N])
{
    SwapPlan plan{};
    for (u32 i = 0; i < 64; i++)
        plan.index[i] = static_cast<u8>(i);
    for (const SwapField &field : fields) {
        for (u32 b = 0; b < field.width; b++)
            plan.index[field.offset + b] = static_cast<u8>(field.offset + field.width - 1 - b);
        if (field.offset + field.width > plan.extent)
            plan.extent = static_cast<u8>(field.offset + field.width);
    }
    return plan;
}

constexpr SwapPlan kEthIIPlan = MakePlan(kEthII), kSnapPlan = MakePlan(kSnap), kVlanEthIIPlan = MakePlan(kVlanEthII),
                   kVlanSnapPlan = MakePlan(kVlanSnap), kIpV4Plan = MakePlan(kIpV4), kIpV6Plan = MakePlan(kIpV6),
                   kIcmpPlan = MakePlan(kIcmp), kTcpPlan = MakePlan(kTcp), kUdpPlan = MakePlan(kUdp),
                   kSctpPlan = MakePlan(kSctp), kGrePlan = MakePlan(kGre), kPtpPlan = MakePlan(kPtp),
                   kAhPlan = MakePlan(kAh), kEspPlan = MakePlan(kEsp);

const SwapPlan *SwapPlanOf(u32 kind)
{
    switch (kind) {
    case DORV_HDR_ETHII:
    case DORV_HDR_8023_RAW:
    case DORV_HDR_8023_LLC:
        return &kEthIIPlan;
    case DORV_HDR_SNAP:
        return &kSnapPlan;
    case DORV_HDR_VLAN_ETHII:
        return &kVlanEthIIPlan;
    case DORV_HDR_VLAN_SNAP:
        return &kVlanSnapPlan;
    case DORV_HDR_IPV4:
        return &kIpV4Plan;
    case DORV_HDR_IPV6:
        return &kIpV6Plan;
    case DORV_HDR_ICMPV4:
        return &kIcmpPlan;
    case DORV_HDR_TCP:
        return &kTcpPlan;
    case DORV_HDR_UDP:
        return &kUdpPlan;
    case DORV_HDR_SCTP:
        return &kSctpPlan;
    case DORV_HDR_GRE:
        return &kGrePlan;
    case DORV_HDR_PTPV2:
        return &kPtpPlan;
    case DORV_HDR_AH:
        return &kAhPlan;
    case DORV_HDR_ESP:
        return &kEspPlan;
    default:
        return nullptr;
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void SwapWide(u8 *header, const SwapPlan &plan)
{
    const u64 lanes = (1ull << plan.extent) - 1; // extents are below 64
    const __m512i bytes = _mm512_maskz_loadu_epi8(lanes, header);
    _mm512_mask_storeu_epi8(header, lanes, _mm512_permutexvar_epi8(_mm512_load_si512(plan.index), bytes));
}
#endif

} // namespace

// The published 256-entry tables of the two polynomials.
const u32 *const Global_StandardCrc32Table = kStandard.data();
const u32 *const Global_CastagnoliCrc32Table = kCastagnoli.data();

u32 _DorvGenericCrcCalculate(const u32 *table, u32 crc, const void *data, u32 length)
{
    const u8 *bytes = static_cast<const u8 *>(data);
    if (table == kStandard.data())
        return Standard(crc, bytes, length);
    if (table == kCastagnoli.data())
        return Castagnoli(crc, bytes, length);
    return ByteLoop(table, crc, bytes, length);
}

u32 _DorvCrc32Calculate(const void *data, u32 length)
{
    return static_cast<u32>(crc32_z(0, static_cast<const u8 *>(data), length));
}

u32 _DorvSctpCrc32Calculate(const void *data, u32 length)
{
    return __builtin_bswap32(~Castagnoli(0xFFFFFFFFu, static_cast<const u8 *>(data), length));
}

namespace dorv::pkt {

std::span<const SwapField> SwapFieldsOf(u32 kind)
{
    switch (kind) {
    case DORV_HDR_ETHII:
    case DORV_HDR_8023_RAW:
    case DORV_HDR_8023_LLC:
        return kEthII;
    case DORV_HDR_SNAP:
        return kSnap;
    case DORV_HDR_VLAN_ETHII:
        return kVlanEthII;
    case DORV_HDR_VLAN_SNAP:
        return kVlanSnap;
    case DORV_HDR_IPV4:
        return kIpV4;
    case DORV_HDR_IPV6:
        return kIpV6;
    case DORV_HDR_ICMPV4:
        return kIcmp;
    case DORV_HDR_TCP:
        return kTcp;
    case DORV_HDR_UDP:
        return kUdp;
    case DORV_HDR_SCTP:
        return kSctp;
    case DORV_HDR_GRE:
        return kGre;
    case DORV_HDR_PTPV2:
        return kPtp;
    case DORV_HDR_AH:
        return kAh;
    case DORV_HDR_ESP:
        return kEsp;
    default:
        return {};
    }
}

void SwapKind(u8 *header, u32 kind)
{
#if defined(__x86_64__) || defined(__i386__)
    if (WideWalkAvailable()) {
        if (const SwapPlan *plan = SwapPlanOf(kind))
            SwapWide(header, *plan);
        return;
    }
#endif
    SwapFields(header, SwapFieldsOf(kind));
}

void SwapFields(u8 *header, std::span<const SwapField> fields)
{
    for (const SwapField &field : fields) {
        if (field.width == 2)
            Swap16At(header + field.offset);
        else if (field.width == 4)
            Swap32At(header + field.offset);
        else
            Swap64At(header + field.offset);
    }
}

// Summed as host-order 32-bit words into 64-bit sums (sixteen bytes a step
// where the machine has vectors), the carries folded once at the end; the one's-complement sum of byte-swapped words is the
// byte-swapped sum.
u32 InternetSum(const u8 *data, u32 length, u32 sum)
{
    u64 total = 0;
    u32 i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: the four 32-bit words widened into two 64-bit
    // lanes each.
    const __m128i zero = _mm_setzero_si128();
    __m128i even = zero, odd = zero;
    for (; i + 16 <= length; i += 16) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        even = _mm_add_epi64(even, _mm_unpacklo_epi32(words, zero));
        odd = _mm_add_epi64(odd, _mm_unpackhi_epi32(words, zero));
    }
    u64 lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi64(even, odd));
    total = lanes[0] + lanes[1];
#endif
    for (; i + 4 <= length; i += 4) {
        u32 word;
        std::memcpy(&word, data + i, 4);
        total += word;
    }
    for (; i + 1 < length; i += 2)
        total += Get16(data + i);
    while (total >> 16)
        total = (total & 0xFFFF) + (total >> 16);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    total = __builtin_bswap16(static_cast<u16>(total));
#endif
    if (i < length)
        total += static_cast<u32>(data[i]) << 8;
    total += sum;
    while (total >> 32)
        total = (total & 0xFFFFFFFFu) + (total >> 32);
    return static_cast<u32>(total);
}

u16 FoldSum(u32 sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<u16>(sum);
}

} // namespace dorv::pkt
