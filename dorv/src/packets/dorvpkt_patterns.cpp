// Payload patterns of test packets and random packet lengths, over the
// process-wide pseudo-random generator.
#include <array>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "dorvpkt_internal.h"
#include "zel_os.h"

namespace {

bool g_seeded = false;

} // namespace

namespace dorv::pkt {

// Table positions are kept reduced modulo 251: a step of 251 to 255 moves
// as one of 0 to 4.
inline u32 AddModulo251(u32 position, u32 step)
{
    position += step;
    return position >= 251 ? position - 251 : position;
}

// One run of the walk: table[p], table[p + s], ... with positions modulo
// 251 (p and s below 251). Four lanes a step apart, each moving four steps
// at a time, so that the position updates do not wait on each other.
void WalkRun(const u8 *table, u8 *out, u32 run, u32 p, u32 s)
{
    u32 lane[4] = {p, AddModulo251(p, s), 0, 0};
    lane[2] = AddModulo251(lane[1], s);
    lane[3] = AddModulo251(lane[2], s);
    u32 four = 0;
    for (u32 j = 0; j < 4; j++)
        four = AddModulo251(four, s);
    u32 i = 0;
    for (; i + 4 <= run; i += 4) {
        for (u32 j = 0; j < 4; j++) {
            out[i + j] = table[lane[j]];
            lane[j] = AddModulo251(lane[j], four);
        }
    }
    for (u32 position = lane[0]; i < run; i++) {
        out[i] = table[position];
        position = AddModulo251(position, s);
    }
}

// The sums of the bytes at even and at odd addresses: eight bytes a word
// from an address of eight on, the even and odd bytes in four 16-bit lanes
// each (256 words fill a lane at most).
void AddressParitySums(const u8 *bytes, u32 length, u64 *sums)
{
    u64 at[2] = {0, 0};
    u32 i = 0;
    auto one = [&](u32 k) { at[(reinterpret_cast<uintptr_t>(bytes) + k) & 1] += bytes[k]; };
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i < length && (reinterpret_cast<uintptr_t>(bytes + i) & 7); i++)
        one(i);
    constexpr u64 kLow = 0x00FF00FF00FF00FFull;
    auto lanes = [](u64 v) { return (v & 0xFFFF) + (v >> 16 & 0xFFFF) + (v >> 32 & 0xFFFF) + (v >> 48); };
    while (i + 8 <= length) {
        u64 even = 0, odd = 0;
        for (u32 n = 0; n < 256 && i + 8 <= length; n++, i += 8) {
            u64 word;
            std::memcpy(&word, bytes + i, 8);
            even += word & kLow;
            odd += word >> 8 & kLow;
        }
        at[0] += lanes(even);
        at[1] += lanes(odd);
    }
#endif
    for (; i < length; i++)
        one(i);
    sums[0] = at[0];
    sums[1] = at[1];
}

void WalkPortable(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums)
{
    for (u32 r = 0, done = 0; done < length; r++, done += 250)
        WalkRun(table, out + done, length - done < 250 ? length - done : 250, starts[r], steps[r]);
    if (sums)
        AddressParitySums(out, length, sums);
}

#if defined(__x86_64__) || defined(__i386__)
#define DORVPKT_WIDE_WALK __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Adds k (below 251) modulo 251 to every byte lane: of v + k (saturated)
// and v + k - 251 (wrapped) the smaller is the sum reduced.
DORVPKT_WIDE_WALK inline __m512i AddModulo251(__m512i v, u32 k)
{
    return _mm512_min_epu8(_mm512_adds_epu8(v, _mm512_set1_epi8(static_cast<char>(k))),
                           _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(251 - k))));
}

// Lane i of row s holds i s modulo 251, i = 0 to 63.
constexpr auto kLaneOffsets = [] {
    std::array<std::array<u8, 64>, 251> rows{};
    for (u32 s = 0; s < 251; s++)
        for (u32 i = 0; i < 64; i++)
            rows[s][i] = static_cast<u8>(i * s % 251);
    return rows;
}();

// The walk 64 bytes at a time on the cache-line grid (a store that splits
// two lines costs twice; the first and last vectors are masked to the
// payload, vectors that straddle two runs are blended from both). The
// table's 256 bytes are looked up as two 128-byte halves chosen by the high
// bit. With kSum the bytes are summed from the vectors as they are stored
// (lane parity is address parity on the grid), so that a checksum over them
// need not read them back.
template <bool kSum>
DORVPKT_WIDE_WALK void WalkWideRuns(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps,
                                    [[maybe_unused]] u64 *sums)
{
    [[maybe_unused]] const __m512i zero = _mm512_setzero_si512(), even_lanes = _mm512_set1_epi16(0x00FF);
    [[maybe_unused]] __m512i all_sum = zero, even_sum = zero;
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    // Payload offset of lane 0: negative for the first vector when the
    // payload does not start on a line.
    const s32 skew = static_cast<s32>(reinterpret_cast<uintptr_t>(out) & 63);
    s32 at = -skew;
    u32 r = 0;
    s32 run_end = 250;
    u32 base = AddModulo251(starts[0], 251 - kLaneOffsets[steps[0]][skew]); // the position of lane 0
    const s32 end = static_cast<s32>(length);
    // The lanes' positions in the run, moved on 64 steps a vector.
    u32 s = steps[0];
    __m512i run_positions = AddModulo251(_mm512_loadu_si512(kLaneOffsets[s].data()), base);
    u32 sixty_four = AddModulo251(kLaneOffsets[s][63], s);
    __m512i add = _mm512_set1_epi8(static_cast<char>(sixty_four));
    __m512i wrap = _mm512_set1_epi8(static_cast<char>(251 - sixty_four));
    for (; at < end; at += 64) {
        __m512i positions = run_positions;
        const s32 boundary = run_end - at; // lanes from here on are in the next run
        if (boundary < 64 && run_end < end) {
            const u32 next = steps[r + 1];
            // Lane i of the next run sits i - boundary steps from its start.
            const u32 next_base = AddModulo251(starts[r + 1], 251 - kLaneOffsets[next][boundary]);
            positions = _mm512_mask_blend_epi8(~0ull << boundary, positions,
                                               AddModulo251(_mm512_loadu_si512(kLaneOffsets[next].data()), next_base));
        }
        const __m512i low = _mm512_permutex2var_epi8(t0, positions, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, positions, t3);
        const __m512i bytes = _mm512_mask_blend_epi8(_mm512_movepi8_mask(positions), low, high);
        u64 lanes = ~0ull;
        if (at < 0)
            lanes <<= -at;
        if (end - at < 64)
            lanes &= (1ull << (end - at)) - 1;
        if (lanes == ~0ull)
            _mm512_store_si512(out + at, bytes);
        else
            _mm512_mask_storeu_epi8(out + at, lanes, bytes);
        if constexpr (kSum) {
            const __m512i laid = lanes == ~0ull ? bytes : _mm512_maskz_mov_epi8(lanes, bytes);
            all_sum = _mm512_add_epi64(all_sum, _mm512_sad_epu8(laid, zero));
            even_sum = _mm512_add_epi64(even_sum, _mm512_sad_epu8(_mm512_and_si512(laid, even_lanes), zero));
        }
        if (boundary <= 64) {
            if (run_end >= end)
                break;
            r++;
            s = steps[r];
            base = AddModulo251(starts[r], kLaneOffsets[s][64 - boundary]);
            run_end += 250;
            run_positions = AddModulo251(_mm512_loadu_si512(kLaneOffsets[s].data()), base);
            sixty_four = AddModulo251(kLaneOffsets[s][63], s);
            add = _mm512_set1_epi8(static_cast<char>(sixty_four));
            wrap = _mm512_set1_epi8(static_cast<char>(251 - sixty_four));
        } else {
            // 64 steps on: of v + k (saturated) and v + k - 251 the smaller.
            run_positions = _mm512_min_epu8(_mm512_adds_epu8(run_positions, add), _mm512_sub_epi8(run_positions, wrap));
        }
    }
    if constexpr (kSum) {
        u64 even[8], all[8];
        _mm512_storeu_si512(even, even_sum);
        _mm512_storeu_si512(all, all_sum);
        sums[0] = sums[1] = 0;
        for (u32 i = 0; i < 8; i++) {
            sums[0] += even[i];
            sums[1] += all[i] - even[i];
        }
    }
}

DORVPKT_WIDE_WALK void WalkWide(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums)
{
    if (length == 0) {
        if (sums)
            sums[0] = sums[1] = 0;
        return;
    }
    if (sums)
        WalkWideRuns<true>(table, out, length, starts, steps, sums);
    else
        WalkWideRuns<false>(table, out, length, starts, steps, nullptr);
}

bool WideWalkAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return available;
}
#else
bool WideWalkAvailable() { return false; }
void WalkWide(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums)
{
    WalkPortable(table, out, length, starts, steps, sums);
}
#endif

namespace {

// Run r of the walk is table[p], table[p + s], ... modulo 251, a prime: with
// j = p / s modulo 251 that is row s of the stepped table, row_s[k] =
// table[k s mod 251], read from k = j on. Each row is laid out twice over so
// that a run of up to 250 bytes is one copy.
// Beside each row its running byte sums: sums[s][i] holds the sum of row
// bytes 0 to i-1 at even indexes in its low half and at odd ones in its high
// half (251 bytes of each at most, so neither half carries into the other),
// so that a run's sums for the checksums are two reads.
struct SteppedRows {
    u8 table[251];  // the table the rows were made from
    u8 ready[251];  // row s made
    u8 rows[251][512];
    u32 sums[251][503];
};

constexpr auto kInverse251 = [] {
    std::array<u8, 251> inverse{};
    for (u32 s = 1; s < 251; s++)
        for (u32 t = 1; t < 251; t++)
            if (s * t % 251 == 1)
                inverse[s] = static_cast<u8>(t);
    return inverse;
}();

// This thread's rows, made anew when the table is not the one they were made
// from; null when they cannot be allocated.
SteppedRows *RowsFor(const u8 *table)
{
    thread_local std::unique_ptr<SteppedRows> rows;
    thread_local bool refused = false;
    if (!rows) {
        if (refused)
            return nullptr;
        rows.reset(new (std::nothrow) SteppedRows);
        if (!rows) {
            refused = true;
            return nullptr;
        }
        std::memcpy(rows->table, table, sizeof(rows->table));
        std::memset(rows->ready, 0, sizeof(rows->ready));
    } else if (std::memcmp(rows->table, table, sizeof(rows->table)) != 0) {
        std::memcpy(rows->table, table, sizeof(rows->table));
        std::memset(rows->ready, 0, sizeof(rows->ready));
    }
    return rows.get();
}

// The library's copy (wide moves) rather than the string instruction the
// compiler puts in for a copy it knows to be short.
DORVPKT_OUT_OF_LINE void CopyRun(u8 *to, const u8 *from, u32 length) { std::memcpy(to, from, length); }

const u8 *RowOf(SteppedRows &rows, u32 s)
{
    u8 *row = rows.rows[s];
    if (!rows.ready[s]) {
        u32 *sums = rows.sums[s];
        sums[0] = 0;
        for (u32 k = 0, position = 0; k < 2 * 251; k++) {
            row[k] = rows.table[position];
            sums[k + 1] = sums[k] + (static_cast<u32>(row[k]) << (k & 1 ? 16 : 0));
            position = AddModulo251(position, s);
        }
        rows.ready[s] = 1;
    }
    return row;
}

} // namespace

bool WalkRows(const u8 *table, u8 *out, u32 length, const u8 *starts, const u8 *steps, u64 *sums)
{
    SteppedRows *rows = RowsFor(table);
    if (!rows)
        return false;
    // The sums at even and at odd addresses, from the rows' running sums
    // (reading the bytes back just after they were stored would wait on the
    // stores).
    u64 at_parity[2] = {0, 0};
    for (u32 r = 0, done = 0; done < length; r++, done += 250) {
        const u32 run = length - done < 250 ? length - done : 250;
        const u32 s = steps[r], p = starts[r];
        const u32 odd_address = static_cast<u32>(reinterpret_cast<uintptr_t>(out + done) & 1);
        if (s == 0) {
            std::memset(out + done, table[p], run);
            at_parity[odd_address] += static_cast<u64>(table[p]) * ((run + 1) / 2);
            at_parity[odd_address ^ 1] += static_cast<u64>(table[p]) * (run / 2);
        } else {
            const u32 j = p * kInverse251[s] % 251;
            CopyRun(out + done, RowOf(*rows, s) + j, run);
            if (!sums)
                continue;
            const u32 range = rows->sums[s][j + run] - rows->sums[s][j];
            // Row byte j + t lands at the address parity of the run's start
            // plus t.
            const u32 flip = odd_address ^ (j & 1);
            at_parity[flip] += range & 0xFFFF;
            at_parity[flip ^ 1] += range >> 16;
        }
    }
    if (sums) {
        sums[0] = at_parity[0];
        sums[1] = at_parity[1];
    }
    return true;
}

} // namespace dorv::pkt

namespace {

using dorv::pkt::AddModulo251;

u32 DrawStep()
{
    const u32 step = static_cast<u32>(std::rand()) & 0xFF;
    return step ? step : 1u;
}

// The random-walk payload over the node's shuffled table: only positions
// 0 to 250 are used; a new step is drawn after every 250 bytes. The draws
// are made first, in the same order: the start, then a step for each run
// and one more after a last run of a whole 250 bytes. With `sum`, it
// becomes InternetSum of the bytes, taken from the walk's own sums.
void RandomWalk(const _ADAPTER_NODE *node, u8 *out, u32 length, u32 *sum = nullptr)
{
    static void (*const walk)(const u8 *, u8 *, u32, const u8 *, const u8 *, u64 *) =
        dorv::pkt::WideWalkAvailable() ? dorv::pkt::WalkWide : dorv::pkt::WalkPortable;
    constexpr u32 kRuns = 65535 / 250 + 1;
    u8 starts[kRuns + 1], steps[kRuns + 1];
    u32 position = static_cast<u32>(std::rand()) & 0xFF;
    if (position > 250)
        position -= 251;
    const u32 draws = length / 250 + 1;
    for (u32 r = 0; r < draws; r++) {
        const u32 step = DrawStep();
        steps[r] = static_cast<u8>(step >= 251 ? step - 251 : step);
        starts[r] = static_cast<u8>(position);
        position = AddModulo251(position, 251 - steps[r]); // 250 steps on: 250 s = -s modulo 251
    }
    u64 sums[2];
    if (!dorv::pkt::WalkRows(node->RandomTable, out, length, starts, steps, sum ? sums : nullptr))
        walk(node->RandomTable, out, length, starts, steps, sum ? sums : nullptr);
    if (sum) {
        // The payload's words start at its first byte: their high bytes lie
        // at that byte's address parity.
        const u32 first = reinterpret_cast<uintptr_t>(out) & 1;
        u64 total = (sums[first] << 8) + sums[first ^ 1];
        while (total >> 32)
            total = (total & 0xFFFFFFFFu) + (total >> 32);
        *sum = static_cast<u32>(total);
    }
}

// The unit repeated to `length` bytes: one copy, then the filled part
// doubled (it always holds whole units).
void Repeat(u8 *out, u32 length, const u8 *unit, u32 unit_length)
{
    u32 filled = unit_length < length ? unit_length : length;
    std::memcpy(out, unit, filled);
    while (filled < length) {
        const u32 n = filled < length - filled ? filled : length - filled;
        std::memcpy(out + filled, out, n);
        filled += n;
    }
}

constexpr auto kSequence = [] {
    std::array<u8, 256> bytes{};
    for (u32 i = 0; i < 256; i++)
        bytes[i] = static_cast<u8>(i);
    return bytes;
}();

} // namespace

void DorvSeedRandomGenerator(u32 seed)
{
    std::srand(seed);
    g_seeded = true;
}

// The seed is the access layer's clock, the one every delay and time-out
// of a test runs on: on a simulated host that clock is virtual, so the same
// run draws the same random sizes and data and comes to the same verdict.
void _DorvSeedRandomGeneratorOnce(void)
{
    if (!g_seeded) {
        const u64 now = ZelGetTimeStamp();
        DorvSeedRandomGenerator(static_cast<u32>(now ^ (now >> 32)));
    }
}

namespace {

// The pattern into `length` bytes; `covered` is how many leading bytes it
// wrote (fewer than `length` for user data without data and the wake-up
// pattern without a node).
u32 PatternInto(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                u16 user_data_length, u32 &covered, u32 *walk_sum = nullptr)
{
    covered = length;
    static const u8 kAce53[] = {0x0A, 0x0C, 0x0E, 0x05, 0x03};
    static const u8 k0880[] = {0x00, 0x08, 0x80};
    switch (pattern) {
    case DORV_DATA_SEQUENTIAL:
        Repeat(buffer, length, kSequence.data(), static_cast<u32>(kSequence.size()));
        break;
    case DORV_DATA_RANDOM:
    case DORV_DATA_RANDOM_TOO:
        _DorvSeedRandomGeneratorOnce();
        if (node) {
            RandomWalk(node, buffer, length, walk_sum);
        } else {
            for (u32 i = 0; i < length; i++)
                buffer[i] = static_cast<u8>(std::rand());
        }
        break;
    case DORV_DATA_USER:
        if (!user_data || user_data_length == 0) {
            covered = 0;
            return 0;
        }
        Repeat(buffer, length, user_data, user_data_length);
        break;
    case DORV_DATA_FF:
        std::memset(buffer, 0xFF, length);
        break;
    case DORV_DATA_AA:
        std::memset(buffer, 0xAA, length);
        break;
    case DORV_DATA_5A:
        std::memset(buffer, 0x5A, length);
        break;
    case DORV_DATA_55:
        std::memset(buffer, 0x55, length);
        break;
    case DORV_DATA_ACE53:
        Repeat(buffer, length, kAce53, sizeof(kAce53));
        break;
    case DORV_DATA_0_8_80:
        Repeat(buffer, length, k0880, sizeof(k0880));
        break;
    case DORV_DATA_PACKETSIZE: {
        const u8 size[] = {static_cast<u8>(length), static_cast<u8>(length >> 8)};
        Repeat(buffer, length, size, 2);
        break;
    }
    case DORV_DATA_BROADCAST_WUP: {
        const u32 ones = length < 6 ? length : 6;
        std::memset(buffer, 0xFF, ones);
        if (node && length > 6)
            Repeat(buffer + 6, length - 6, node->PermanentNetAddress, 6);
        else
            covered = ones;
        break;
    }
    default: // 00, the K-codes and unknown patterns
        std::memset(buffer, 0, length);
        break;
    }
    return length;
}

} // namespace

u32 _DorvBuildPacketData(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                         u16 user_data_length)
{
    if (!buffer)
        return 0;
    u32 covered = 0;
    return PatternInto(node, pattern, buffer, length, user_data, user_data_length, covered);
}

bool dorv::pkt::PayloadInto(_ADAPTER_NODE *node, u16 pattern, u8 *buffer, u16 length, const u8 *user_data,
                            u16 user_data_length, u32 *sum)
{
    u32 covered = 0;
    const bool walked = sum && node && (pattern == DORV_DATA_RANDOM || pattern == DORV_DATA_RANDOM_TOO);
    PatternInto(node, pattern, buffer, length, user_data, user_data_length, covered, walked ? sum : nullptr);
    if (covered < length)
        std::memset(buffer + covered, 0, length - covered);
    return walked;
}

u16 _DorvGenerateRandomPacketLength(const _DORV_TXRX_PARAMETERS *parameters)
{
    if (!parameters)
        return 0;
    _DorvSeedRandomGeneratorOnce();
    const u32 minimum = parameters->MinRandomPacketSize;
    const u32 maximum = parameters->MaxRandomPacketSize;
    const double span = static_cast<double>(maximum) + 1.0 - static_cast<double>(minimum);
    const double x = static_cast<double>(std::rand()) * span / 2147483648.0;
    u32 length = static_cast<u32>(static_cast<s64>(x) + minimum);
    if (length > maximum)
        length = maximum;
    return static_cast<u16>(length);
}
