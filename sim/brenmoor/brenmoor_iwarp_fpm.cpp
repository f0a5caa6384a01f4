// The iWARP engine peer's function memory and statistics: the settings that
// describe the function's SDs and object limits, the query answer written
// into the host's 128-byte buffer, the commit that keeps the host's counts,
// lays the objects out in 512-byte units and refuses a layout beyond the
// function's SDs, and the protocol counters the data path advances.
#include <stdio.h>

#include "sim/blocks/register_file.h"
#include "sim/brenmoor/brenmoor_iwarp.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

constexpr u64 kFpmSdBytes = 2ull << 20;
constexpr u64 kFpmCommitUnit = 512;
constexpr u16 kMajorFpmTooLarge = 0x0008;
// Word of each type in the query answer (type 5 has none).
constexpr unsigned kQueryWord[BrenmoorIwarp::kFpmTypes] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Register bases of the counters the data path advances: set A (PF) and set
// B (VF); 32-bit counters step 4 bytes per function, 64-bit ones 8.
struct IwarpCounterLayout {
    u32 pf, vf;
    bool wide;
};
constexpr IwarpCounterLayout kIwarpCounters[] = {
    {0x10600, 0x18600, false}, // work requests taken from send queues
    {0x10700, 0x18700, false}, // work requests completed with an error
    {0x10200, 0x18200, true},  // frames sent
    {0x10400, 0x18400, true},  // octets sent
    {0x10800, 0x18800, true},  // frames received
    {0x10C00, 0x18C00, true},  // octets received
};

} // namespace

BrenmoorIwarp::FpmValues BrenmoorIwarp::DefaultFpm()
{
    FpmValues values;
    // Maximum and log2 size per type; type 5 is sized by the engine alone and
    // types 8 and 10 carry the block sizes where their size would be.
    const FpmObject objects[kFpmTypes] = {{16384, 9}, {32768, 5}, {1024, 6},  {131072, 5}, {256, 6},
                                          {1, 13},    {8192, 12}, {32768, 7}, {32768, 2},  {524288, 6},
                                          {32768, 2}, {4096, 6},  {1024, 6},  {1024, 6},   {0x80000, 3}};
    for (unsigned i = 0; i < kFpmTypes; i++)
        values.objects[i] = objects[i];
    return values;
}

// A VF's function: one SD, the fewest that hold an object of every type
// (1.8 MB at these maxima). The maxima follow the sizing rules for 16 queue
// pairs: 32 completion queues, 64 hash entries (16 x the multiplier 4), 32
// of type 7 and one block of them (type 8), 512 of type 9 and its 8 blocks
// (type 10), one timer-bucket set of 128 (type 11); 16 of type 4, 64 of
// type 6, none of types 2, 12 and 13, and 0x30000 PBLEs (1.5 MB). The object
// sizes are the PF's.
BrenmoorIwarp::FpmValues BrenmoorIwarp::DefaultVfFpm()
{
    FpmValues values = DefaultFpm();
    values.first_sd = 0;
    values.sd_count = 1;
    const u32 maxima[kFpmTypes] = {16, 32, 0, 64, 16, 1, 64, 32, 1, 512, 8, 128, 0, 0, 0x30000};
    for (unsigned i = 0; i < kFpmTypes; i++)
        values.objects[i].max = maxima[i];
    return values;
}

u64 BrenmoorIwarp::FpmObjectSize(const FpmValues &values, unsigned type) const
{
    switch (type) {
    case 5:
        return 8192;
    case 8:
    case 10:
        return 4;
    case 14:
        return 8;
    default:
        return 1ull << values.objects[type].log2_size;
    }
}

bool BrenmoorIwarp::ConfigureFpm(const std::string &key, const std::string &value, std::string *error,
                                 bool *handled)
{
    *handled = true;
    unsigned long number = 0;
    std::uint64_t parts[3] = {};
    if (key == "iwarp-fpm-sds") {
        if (!SplitSettingNumbers(value, parts, 2) || parts[0] > 0x3FFF || parts[1] > 0x3FFF)
            return RefuseSetting(error, "iwarp-fpm-sds is FIRST:COUNT, each 0-16383");
        fpm.first_sd = (u32)parts[0];
        fpm.sd_count = (u32)parts[1];
        return true;
    }
    if (key == "iwarp-fpm-object") {
        if (!SplitSettingNumbers(value, parts, 3) || parts[0] >= kFpmTypes || parts[0] == 5 ||
            parts[1] > 0xFFFFFFFFull || parts[2] > 63)
            return RefuseSetting(error, "iwarp-fpm-object is TYPE:MAX:LOG2-SIZE (type 0-14 but 5, size 0-63)");
        const u64 widths[] = {1ull << 19, 1ull << 18};
        if (parts[0] < 2 && parts[1] >= widths[parts[0]])
            return RefuseSetting(error, "iwarp-fpm-object: the maximum of type 0 has 19 bits, of type 1 18");
        fpm.objects[parts[0]] = {(u32)parts[1], (u8)parts[2]};
        return true;
    }
    if (key == "iwarp-fpm-blocks") {
        if (!SplitSettingNumbers(value, parts, 2) || parts[0] > 0xFFFFFFFFull || parts[1] > 0xFFFFFFFFull)
            return RefuseSetting(error, "iwarp-fpm-blocks is XF:Q1 (32-bit numbers)");
        fpm.xf_block = (u32)parts[0];
        fpm.q1_block = (u32)parts[1];
        return true;
    }
    struct Limited {
        const char *name;
        unsigned long max;
        u32 *field;
    };
    const Limited limited[] = {{"iwarp-fpm-hash-multiplier", 15, &fpm.hash_multiplier},
                               {"iwarp-fpm-timer-buckets", 0xFFFF, &fpm.timer_buckets},
                               {"iwarp-fpm-ceqs", 0xFF, &fpm.max_ceqs}};
    for (const Limited &item : limited) {
        if (key != item.name)
            continue;
        if (!ParseSettingNumber(value, item.max, &number))
            return RefuseSetting(error, std::string(item.name) + " is 0-" + std::to_string(item.max));
        *item.field = (u32)number;
        return true;
    }
    if (key == "iwarp-stats") {
        const bool vf = value.rfind("vf:", 0) == 0;
        if ((!vf && value.rfind("pf:", 0) != 0) || !ParseSettingNumber(value.substr(3), 63, &number))
            return RefuseSetting(error, "iwarp-stats is pf:N or vf:N (N 0-63)");
        stats_vf = vf;
        stats_function = (u32)number;
        return true;
    }
    *handled = false;
    return true;
}

BrenmoorIwarp::Completion BrenmoorIwarp::QueryFpm(const u64 *w)
{
    const FpmValues &fpm = FunctionFpm(Field(w[2], 0, 8));
    u64 answer[16] = {};
    answer[0] = (u64)(fpm.first_sd & 0x3FFF) | (u64)(fpm.sd_count & 0x3FFF) << 32;
    for (unsigned type = 0; type < kFpmTypes; type++) {
        if (!kQueryWord[type])
            continue;
        answer[kQueryWord[type]] = (u64)fpm.objects[type].max | (u64)(fpm.objects[type].log2_size & 0x3F) << 32;
    }
    answer[8] = (answer[8] & 0xFFFFFFFFull) | (u64)fpm.xf_block << 32;
    answer[10] = (answer[10] & 0xFFFFFFFFull) | (u64)fpm.q1_block << 32;
    answer[15] = (u64)(fpm.max_ceqs & 0xFF) | (u64)(fpm.hash_multiplier & 0xF) << 16 |
                 (u64)(fpm.timer_buckets & 0xFFFF) << 32;
    for (unsigned i = 0; i < 16; i++)
        Write64(w[4] + 8 * i, answer[i]);
    fpm_queries++;
    char text[64];
    snprintf(text, sizeof(text), "fpm-query function %u", Field(w[2], 0, 8));
    Log(text + HexWords(answer, 16));
    return {};
}

BrenmoorIwarp::Completion BrenmoorIwarp::CommitFpm(const u64 *w)
{
    const u32 function = Field(w[2], 0, 8);
    const FpmValues &fpm = FunctionFpm(function);
    std::array<FpmCommitted, kFpmTypes> layout{};
    u64 answer[kFpmTypes] = {};
    u64 end = 0;
    for (unsigned type = 0; type < kFpmTypes; type++) {
        FpmCommitted &item = layout[type];
        item.requested = (u32)Read64(w[4] + 8 * type);
        // The accelerated-port table is the engine's own: always one.
        const u32 max = type == 5 ? 1 : fpm.objects[type].max;
        item.count = type == 5 ? 1 : item.requested < max ? item.requested : max;
        item.base = (end + kFpmCommitUnit - 1) / kFpmCommitUnit * kFpmCommitUnit;
        end = item.base + item.count * FpmObjectSize(fpm, type);
        answer[type] = (item.base / kFpmCommitUnit) << 32 | (item.count != item.requested ? item.count : 0);
    }
    char text[80];
    snprintf(text, sizeof(text), "fpm-commit function %u bytes %llu", function, (unsigned long long)end);
    if (refuse_fpm_commit || end > (u64)fpm.sd_count * kFpmSdBytes) {
        Log(std::string(text) + " refused");
        return {true, kMajorFpmTooLarge, 0, 0};
    }
    for (unsigned type = 0; type < kFpmTypes; type++)
        Write64(w[4] + 8 * type, answer[type]);
    if (function >= kFirstVfFunction)
        vf_committed[function] = layout;
    else
        committed = layout;
    fpm_commits++;
    Log(text + HexWords(answer, kFpmTypes));
    return {};
}

u32 BrenmoorIwarp::CounterRegister(Counter counter) const
{
    const IwarpCounterLayout &layout = kIwarpCounters[(unsigned)counter];
    return (stats_vf ? layout.vf : layout.pf) + (layout.wide ? 8 : 4) * stats_function;
}

void BrenmoorIwarp::Count(Counter counter, u64 amount)
{
    if (!file_)
        return;
    const u32 reg = CounterRegister(counter);
    if (!kIwarpCounters[(unsigned)counter].wide) {
        // A 32-bit counter wraps past 0xFFFFFFFF.
        file_->Poke(reg, (u32)(file_->Peek(reg) + amount));
        return;
    }
    const u64 value = ((u64)file_->Peek(reg + 4) << 32 | file_->Peek(reg)) + amount;
    file_->Poke(reg, (u32)value);
    file_->Poke(reg + 4, (u32)(value >> 32));
}

} // namespace zkt::sim
