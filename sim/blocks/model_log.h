// The logs device models keep of what the host did to them (commands,
// descriptors, writes, frames sent), for tests to read back. A program on
// the simulated host may run for days, so a log keeps the most recent
// entries only: at its limit the older half goes. Logs of a few words per
// entry keep many (a firmware load writes tens of thousands of words); logs
// of commands with their buffers, and of frames, fewer.
#ifndef ZKT_SIM_BLOCKS_MODEL_LOG_H
#define ZKT_SIM_BLOCKS_MODEL_LOG_H

#include <cstddef>
#include <utility>
#include <vector>

namespace zkt::sim {

constexpr size_t kModelLogEntries = 65536;
constexpr size_t kModelCommandLogEntries = 16384;
constexpr size_t kModelFrameLogEntries = 8192;

template <typename T> void AppendToLog(std::vector<T> &log, T entry, size_t limit = kModelLogEntries)
{
    if (log.size() >= limit)
        log.erase(log.begin(), log.begin() + (std::ptrdiff_t)(limit / 2));
    log.push_back(std::move(entry));
}

} // namespace zkt::sim

#endif
