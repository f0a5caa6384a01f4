// The protocol engine's statistics block: register offsets per function
// (one set for a PF, one for a VF), the first raw reads, and the running
// totals that each read advances by the counter's change since the last one.
#include "ulviw_pestat.h"

#include "ulviw_osdep.h"
#include "zel_adapter.h"

namespace {

struct CounterBase {
    u32 pf;
    u32 vf;
};

constexpr CounterBase kBase32[ULVIW_PESTAT_COUNT_32] = {
    {0x10600, 0x18600}, {0x10700, 0x18700}, {0x12E00, 0x1AE00}, {0x11200, 0x19200}, {0x11300, 0x19300},
    {0x12F00, 0x1AF00}, {0x13600, 0x1B600}, {0x13200, 0x1B200}, {0x13300, 0x1B300},
};

// Counter 15 has no register in either set; it stays at 0.
constexpr CounterBase kBase64[ULVIW_PESTAT_COUNT_64] = {
    {0x10200, 0x18200}, {0x10400, 0x18400}, {0x10800, 0x18800}, {0x10C00, 0x18C00}, {0x11A00, 0x19A00},
    {0x11C00, 0x19C00}, {0x11E00, 0x19E00}, {0x12200, 0x1A200}, {0x10E00, 0x18E00}, {0x11000, 0x19000},
    {0x11400, 0x19400}, {0x11800, 0x19800}, {0x12400, 0x1A400}, {0x12600, 0x1A600}, {0x12800, 0x1A800},
    {0, 0},             {0x13000, 0x1B000}, {0x13400, 0x1B400}, {0x13E00, 0x1BE00}, {0x14000, 0x1C000},
    {0x13C00, 0x1BC00}, {0x14400, 0x1C400}, {0x14600, 0x1C600}, {0x14200, 0x1C200}, {0x14800, 0x1C800},
    {0x14A00, 0x1CA00},
};

// One counter register; false when the read fails (no value of the counter).
bool ReadWord(ulviw_dev_pestat *pestat, u32 offset, u64 *word)
{
    u32 value = 0;
    if (!pestat->hw || ZelReadMacRegister32(pestat->hw->back, offset, &value) != ZEL_SUCCESS)
        return false;
    *word = value;
    return true;
}

bool Raw32(ulviw_dev_pestat *pestat, u32 index, u64 *raw)
{
    return ReadWord(pestat, pestat->reg_offset_32[index] & ~3u, raw);
}

bool Raw64(ulviw_dev_pestat *pestat, u32 index, u64 *raw)
{
    const u32 offset = pestat->reg_offset_64[index] & ~7u;
    u64 low = 0, high = 0;
    if (offset == 0) {
        *raw = 0;
        return true;
    }
    if (!ReadWord(pestat, offset, &low) || !ReadWord(pestat, offset + 4, &high))
        return false;
    *raw = high << 32 | low;
    return true;
}

// Adds the counter's change since the last read, taken modulo its width so
// that a wrap between two reads counts only the steps really made. A read
// that failed changes nothing: taken as 0 it would count as a wrap through
// nearly the whole width.
ulviw_status Advance(ulviw_dev_pestat *pestat, u32 slot, bool read, u64 raw, u64 mask)
{
    if (!read)
        return ULVIW_ERR_NOT_READY;
    pestat->hw_stats[slot] += (raw - pestat->last_read_hw_stats[slot]) & mask;
    pestat->last_read_hw_stats[slot] = raw;
    return ULVIW_SUCCESS;
}

const ulviw_pestat_ops kOps = {
    ulviw_hw_stat_init, ulviw_hw_stat_read_32, ulviw_hw_stat_read_64,
    ulviw_hw_stat_read_all, ulviw_hw_stat_refresh_all,
};

} // namespace

const ulviw_pestat_ops *ulviw_pestat_ops_table(void)
{
    return &kOps;
}

ulviw_status ulviw_device_init_pestat(ulviw_dev_pestat *pestat)
{
    if (!pestat)
        return ULVIW_ERR_BAD_PTR;
    pestat->signature = ULVIW_SIG_PESTAT;
    pestat->ops = &kOps;
    return ULVIW_SUCCESS;
}

void ulviw_hw_stat_init(ulviw_dev_pestat *pestat, u8 fcn_idx, ulviw_hw *hw, bool is_pf)
{
    if (!pestat)
        return;
    pestat->hw = hw;
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_32; ++i)
        pestat->reg_offset_32[i] = (is_pf ? kBase32[i].pf : kBase32[i].vf) + 4u * fcn_idx;
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_64; ++i) {
        const u32 base = is_pf ? kBase64[i].pf : kBase64[i].vf;
        pestat->reg_offset_64[i] = base ? base + 8u * fcn_idx : 0;
    }
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT; ++i)
        pestat->hw_stats[i] = 0;
    // A first read that fails leaves 0 as the last value.
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_64; ++i) {
        u64 raw = 0;
        pestat->last_read_hw_stats[ULVIW_PESTAT_COUNT_32 + i] = Raw64(pestat, i, &raw) ? raw : 0;
    }
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_32; ++i) {
        u64 raw = 0;
        pestat->last_read_hw_stats[i] = Raw32(pestat, i, &raw) ? raw : 0;
    }
}

ulviw_status ulviw_hw_stat_read_32(ulviw_dev_pestat *pestat, u32 index, u64 *value)
{
    if (!pestat || !pestat->hw || !value)
        return ULVIW_ERR_BAD_PTR;
    if (index >= ULVIW_PESTAT_COUNT_32)
        return ULVIW_ERR_PARAM;
    u64 raw = 0;
    const bool read = Raw32(pestat, index, &raw);
    const ulviw_status status = Advance(pestat, index, read, raw, 0xFFFFFFFFull);
    *value = pestat->hw_stats[index];
    return status;
}

ulviw_status ulviw_hw_stat_read_64(ulviw_dev_pestat *pestat, u32 index, u64 *value)
{
    if (!pestat || !pestat->hw || !value)
        return ULVIW_ERR_BAD_PTR;
    if (index >= ULVIW_PESTAT_COUNT_64)
        return ULVIW_ERR_PARAM;
    const u32 slot = ULVIW_PESTAT_COUNT_32 + index;
    u64 raw = 0;
    const bool read = Raw64(pestat, index, &raw);
    const ulviw_status status = Advance(pestat, slot, read, raw, ~0ull);
    *value = pestat->hw_stats[slot];
    return status;
}

// Every counter is read; one that cannot be read gives its total as it was,
// and the first failure is the answer.
ulviw_status ulviw_hw_stat_read_all(ulviw_dev_pestat *pestat, u64 *values)
{
    if (!values)
        return ULVIW_ERR_BAD_PTR;
    ulviw_status first = ULVIW_SUCCESS;
    const auto note = [&first](ulviw_status status) {
        if (first == ULVIW_SUCCESS)
            first = status;
        return status;
    };
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_32; ++i) {
        const ulviw_status status = note(ulviw_hw_stat_read_32(pestat, i, &values[i]));
        if (status != ULVIW_SUCCESS && status != ULVIW_ERR_NOT_READY)
            return status;
    }
    for (u32 i = 0; i < ULVIW_PESTAT_COUNT_64; ++i) {
        const ulviw_status status = note(ulviw_hw_stat_read_64(pestat, i, &values[ULVIW_PESTAT_COUNT_32 + i]));
        if (status != ULVIW_SUCCESS && status != ULVIW_ERR_NOT_READY)
            return status;
    }
    return first;
}

ulviw_status ulviw_hw_stat_refresh_all(ulviw_dev_pestat *pestat)
{
    u64 discarded[ULVIW_PESTAT_COUNT];
    return ulviw_hw_stat_read_all(pestat, discarded);
}
