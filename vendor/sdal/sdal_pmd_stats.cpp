// PMD training statistics: the record with its tap statistics, the firmware
// reads that fill it, the printed table and the one-line memory-log form.
#include <string.h>

#include "sdal.h"

namespace {

// Collects the firmware's PMD training statistics for a lane and writes them out as a table or as
// one memory-log line. The record owns a local and a remote statistics block, and each block owns
// three per-tap counter sets, so construction and destruction walk the same tree. Filling is a run
// of firmware reads whose codes combine a counter code with a tap number. Both output forms use
// just the record, so it has to be filled before they show anything but zeros.
constexpr const char *kDebugTag = "Kelvra_serdes_pmd_debug_t struct";
constexpr const char *kTapTag = "Kelvra_serdes_pmd_tap_stats_t struct";
constexpr const char *kRequestTag = "Kelvra_serdes_pmd_request_t struct";
constexpr const char *kSeparator = "+------+----------------------+----------------------+\n";

// Returns null when the allocation fails. The zeroing lets the destructors walk a half-built
// record, since pointers not yet set are null.
template <typename T> T *Zeroed(Sdal_t *sdal, const char *tag)
{
    auto *record = static_cast<T *>(sdal_malloc(sdal, sizeof(T), tag));
    if (record)
        memset(record, 0, sizeof(T));
    return record;
}

// The position here is also the firmware's tap number and the index into the printed tap names, so
// the order pre1, atten, post must not change alone.
Kelvra_serdes_pmd_request_t *Kelvra_serdes_pmd_tap_stats_t::*const kTaps[3] = {
    &Kelvra_serdes_pmd_tap_stats_t::pre1, &Kelvra_serdes_pmd_tap_stats_t::atten, &Kelvra_serdes_pmd_tap_stats_t::post};

// The tap records go before the block, because the block holds the pointers to them.
void TapStatsDestruct(Sdal_t *sdal, Kelvra_serdes_pmd_tap_stats_t *stats)
{
    if (!stats)
        return;
    for (auto tap : kTaps)
        sdal_free(sdal, stats->*tap, kRequestTag);
    sdal_free(sdal, stats, kTapTag);
}

// Yields a block with its three tap records or null; a failure halfway releases what was already
// built.
Kelvra_serdes_pmd_tap_stats_t *TapStatsConstruct(Sdal_t *sdal)
{
    auto *stats = Zeroed<Kelvra_serdes_pmd_tap_stats_t>(sdal, kTapTag);
    if (!stats)
        return nullptr;
    for (auto tap : kTaps) {
        stats->*tap = Zeroed<Kelvra_serdes_pmd_request_t>(sdal, kRequestTag);
        if (!(stats->*tap)) {
            TapStatsDestruct(sdal, stats);
            return nullptr;
        }
    }
    return stats;
}

uint Read(Sdal_t *sdal, uint addr, uint code) { return kelvra_scpu_int(sdal, addr, 0x3D, (int)code); }

// The counters of one tap and their firmware codes (OR tap << 8).
struct TapCounter {
    uint Kelvra_serdes_pmd_request_t::*field;
    bool remote;
    uint code;
};
// For tap 2, remote inc becomes 0xD008 | 0x200 = 0xD208; for tap 1, local max becomes 0xD10F.
constexpr TapCounter kTapCounters[] = {
    {&Kelvra_serdes_pmd_request_t::inc, true, 0xD008}, {&Kelvra_serdes_pmd_request_t::dec, true, 0xD009},
    {&Kelvra_serdes_pmd_request_t::min, true, 0xD00C}, {&Kelvra_serdes_pmd_request_t::max, true, 0xD00D},
    {&Kelvra_serdes_pmd_request_t::inc, false, 0xD00A}, {&Kelvra_serdes_pmd_request_t::dec, false, 0xD00B},
    {&Kelvra_serdes_pmd_request_t::min, false, 0xD00E}, {&Kelvra_serdes_pmd_request_t::max, false, 0xD00F},
};

void Info(Sdal_t *sdal, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Gives the table rows one function name in the log. The line number is the one in this helper, so
// it is the same for each row.
void Info(Sdal_t *sdal, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    sdal_log_vprintf(sdal, SDAL_INFO, "kelvra_serdes_pmd_debug_print", __LINE__, fmt, ap);
    va_end(ap);
}

// The member pointer picks one counter, which is then read from the six tap records, remote side
// first to match the table's heading.
void CountRow(Sdal_t *sdal, const char *label, uint Kelvra_serdes_pmd_request_t::*field,
              const Kelvra_serdes_pmd_debug_t *r)
{
    const auto *rem = r->remote_stats, *loc = r->local_stats;
    Info(sdal, "| %4s | %6d %6d %6d | %6d %6d %6d |\n", label, (int)(rem->pre1->*field), (int)(rem->atten->*field),
         (int)(rem->post->*field), (int)(loc->pre1->*field), (int)(loc->atten->*field), (int)(loc->post->*field));
}

} // namespace

extern "C" {

// Preset outranks initialize, and both concern the whole word, so they are named in the tap 0
// column and the other columns stay blank. Otherwise each tap has two bits: 0x12 reads as DEC for
// tap 0, HOLD for tap 1 and INC for tap 2. The strings are static and must not be freed.
const char *kelvra_serdes_pmd_request_name(uint word, int tap)
{
    static const char *const kHold[4] = {"HOLD", "INC", "DEC", "RSVD"};
    if (word & 0x2000)
        return tap == 0 ? "PRESET" : " ";
    if (word & 0x1000)
        return tap == 0 ? "INITIALIZE" : " ";
    return kHold[word >> (2 * tap) & 3];
}

Kelvra_serdes_pmd_debug_t *kelvra_serdes_pmd_debug_construct(Sdal_t *sdal)
{
    auto *record = Zeroed<Kelvra_serdes_pmd_debug_t>(sdal, kDebugTag);
    if (!record)
        return nullptr;
    // Both blocks are attempted before the check, as the destructor accepts a record in which
    // either is null.
    record->local_stats = TapStatsConstruct(sdal);
    record->remote_stats = TapStatsConstruct(sdal);
    if (!record->local_stats || !record->remote_stats) {
        kelvra_serdes_pmd_debug_destruct(sdal, record);
        return nullptr;
    }
    return record;
}

void kelvra_serdes_pmd_debug_destruct(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record)
{
    if (!record)
        return;
    // The blocks must be released while the record that points to them still exists.
    TapStatsDestruct(sdal, record->local_stats);
    TapStatsDestruct(sdal, record->remote_stats);
    sdal_free(sdal, record, kDebugTag);
}

// Fills a record made by the construct call; the statistics blocks and their tap records must
// exist, as they are written through without a check.
void kelvra_serdes_pmd_debug(Sdal_t *sdal, uint addr, Kelvra_serdes_pmd_debug_t *record)
{
    for (uint t = 0; t < 3; t++) {
        for (const TapCounter &c : kTapCounters) {
            // The table entry chooses side and field, the loop index chooses the tap, so one
            // statement serves all 24 tap counters.
            Kelvra_serdes_pmd_tap_stats_t *stats = c.remote ? record->remote_stats : record->local_stats;
            (stats->*kTaps[t])->*c.field = Read(sdal, addr, c.code | t << 8);
        }
    }
    record->remote_stats->initialize = Read(sdal, addr, 0xD004);
    record->remote_stats->preset = Read(sdal, addr, 0xD005);
    record->local_stats->preset = Read(sdal, addr, 0xD006);
    record->rx_metric = Read(sdal, addr, 0xD003);
    record->local_cmd = Read(sdal, addr, 0xD002);
    for (uint j = 0; j < 8; j++)
        record->remote_cmd[j] = Read(sdal, addr, 0xD300 | j);
    // The clearing read must stay last, because it wipes the statistics that the reads above
    // fetch.
    if (record->reset)
        Read(sdal, addr, 0xD000);
}

// Columns are sized to the separator: three 6-wide fields with two spaces make the 20 characters
// of a side's heading.
void kelvra_serdes_pmd_debug_print(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record)
{
    const auto *rem = record->remote_stats, *loc = record->local_stats;
    Info(sdal, "Rx Eq Metric: %d (0x%04x)\n", (int)record->rx_metric, record->rx_metric);
    Info(sdal, "%s", kSeparator);
    Info(sdal, "| %4s | %20s | %20s |\n", " ", "Remote Tx Requests", "Local Tx Requests");
    Info(sdal, "| %4s | %6s %6s %6s | %6s %6s %6s |\n", "REQ", "PRE", "CURSOR", "POST", "PRE", "CURSOR", "POST");
    Info(sdal, "%s", kSeparator);
    // Preset and initialize have one count per side, not per tap, so the count stands in the PRE
    // column and the other two are blank.
    Info(sdal, "| %4s | %6d %6s %6s | %6d %6s %6s |\n", "PRE", (int)rem->preset, " ", " ", (int)loc->preset, " ", " ");
    Info(sdal, "| %4s | %6d %6s %6s | %6d %6s %6s |\n", "INIT", (int)rem->initialize, " ", " ", (int)loc->initialize,
         " ", " ");
    CountRow(sdal, "INC", &Kelvra_serdes_pmd_request_t::inc, record);
    CountRow(sdal, "DEC", &Kelvra_serdes_pmd_request_t::dec, record);
    CountRow(sdal, "MAX", &Kelvra_serdes_pmd_request_t::max, record);
    CountRow(sdal, "MIN", &Kelvra_serdes_pmd_request_t::min, record);
    Info(sdal, "%s", kSeparator);
    for (int j = 0; j < 8; j++) {
        const uint remote = record->remote_cmd[j];
        const char *local[3] = {" ", " ", " "};
        // There are eight remote command words but one local word, so the local columns are filled
        // in the first row and blank in the other seven.
        if (j == 0) {
            for (int tap = 0; tap < 3; tap++)
                local[tap] = kelvra_serdes_pmd_request_name(record->local_cmd, tap);
        }
        Info(sdal, "| %4s | %6s %6s %6s | %6s %6s %6s |\n", "CMD", kelvra_serdes_pmd_request_name(remote, 0),
             kelvra_serdes_pmd_request_name(remote, 1), kelvra_serdes_pmd_request_name(remote, 2), local[0], local[1],
             local[2]);
    }
    Info(sdal, "%s", kSeparator);
}

// Writes 28 entries, 14 per side, with labels such as REMOTE_POST_MAX. No entry ends in a newline,
// just a space, so they join into one line.
void kelvra_serdes_pmd_debug_print_repeat(Sdal_t *sdal, Kelvra_serdes_pmd_debug_t *record)
{
    static const char *const kTapNames[3] = {"PRE1", "ATTN", "POST"};
    static const struct {
        const char *name;
        uint Kelvra_serdes_pmd_request_t::*field;
    } kCounters[4] = {{"INC", &Kelvra_serdes_pmd_request_t::inc},
                      {"DEC", &Kelvra_serdes_pmd_request_t::dec},
                      {"MIN", &Kelvra_serdes_pmd_request_t::min},
                      {"MAX", &Kelvra_serdes_pmd_request_t::max}};
    // Built on each call rather than static, since it holds pointers taken from the record passed
    // in.
    const struct {
        const char *side;
        const Kelvra_serdes_pmd_tap_stats_t *stats;
    } kSides[2] = {{"REMOTE", record->remote_stats}, {"LOCAL", record->local_stats}};
    for (const auto &s : kSides) {
        sdal_log_printf(sdal, SDAL_MEM_LOG, nullptr, 0, "%s_PRESET: %d ", s.side, (int)s.stats->preset);
        sdal_log_printf(sdal, SDAL_MEM_LOG, nullptr, 0, "%s_INITIALIZE: %d ", s.side, (int)s.stats->initialize);
        for (int t = 0; t < 3; t++) {
            for (const auto &c : kCounters)
                sdal_log_printf(sdal, SDAL_MEM_LOG, nullptr, 0, "%s_%s_%s: %d ", s.side, kTapNames[t], c.name,
                                (int)(s.stats->*kTaps[t]->*c.field));
        }
    }
}

} // extern "C"
