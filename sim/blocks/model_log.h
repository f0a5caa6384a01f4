// The logs device models keep of what the host did to them (commands,
// descriptors, writes), for tests to read back. A program on the simulated
// host may run for days, so a log keeps the most recent entries only: at
// kModelLogEntries the older half goes.
#ifndef ZKT_SIM_BLOCKS_MODEL_LOG_H
#define ZKT_SIM_BLOCKS_MODEL_LOG_H

#include <cstddef>
#include <utility>
#include <vector>

namespace zkt::sim {

constexpr size_t kModelLogEntries = 4096;

template <typename T> void AppendToLog(std::vector<T> &log, T entry)
{
    if (log.size() >= kModelLogEntries)
        log.erase(log.begin(), log.begin() + (std::ptrdiff_t)(kModelLogEntries / 2));
    log.push_back(std::move(entry));
}

} // namespace zkt::sim

#endif
