// What the two ports of an iWARP cluster board share: the indexed register
// space with its per-port banks, the link, the log of the engines and the
// board-wide settings. One object per board, found by SharedByKey.
#ifndef ZKT_SIM_VANQ_BOARD_H
#define ZKT_SIM_VANQ_BOARD_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

struct VanqBoard {
    // Counter registers of a bank (bank 0 numbers), each clear-on-read.
    static constexpr u32 kCountersFirst = 0x2100;
    static constexpr u32 kCountersLast = 0x2188;

    std::recursive_mutex mutex;
    std::map<u32, u32> indexed;
    std::vector<std::string> log;
    bool link_up = true;
    u64 queue_ready_ns = 0;

    u32 Get(u32 reg) const
    {
        auto it = indexed.find(reg);
        return it == indexed.end() ? 0 : it->second;
    }
    // Whether a register is one of a bank's clear-on-read counters.
    static bool IsCounter(u32 reg)
    {
        const u32 in_bank = reg >= 0x2200 && reg < 0x2400 ? reg - 0x200 : reg;
        return in_bank >= kCountersFirst && in_bank <= kCountersLast && (in_bank & 3) == 0;
    }
    void Add(u32 reg, u64 amount)
    {
        indexed[reg] = (u32)(Get(reg) + amount);
    }
    // A 64-bit counter in a low/high register pair.
    void Add64(u32 low, u64 amount)
    {
        const u64 value = ((u64)Get(low + 4) << 32 | Get(low)) + amount;
        indexed[low] = (u32)value;
        indexed[low + 4] = (u32)(value >> 32);
    }
};

} // namespace zkt::sim

#endif
