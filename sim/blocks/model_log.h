// The logs device models keep of what the host did to them (commands,
// descriptors, writes, frames sent), for tests to read back. A program on
// the simulated host may run for days, so a log keeps the most recent
// entries only: at its limit the older half goes. Logs of a few words per
// entry keep many (a firmware load writes tens of thousands of words); logs
// of commands with their buffers, and of frames, fewer, and within a byte
// budget as well (BudgetedLog).
#ifndef ZKT_SIM_BLOCKS_MODEL_LOG_H
#define ZKT_SIM_BLOCKS_MODEL_LOG_H

#include <cstddef>
#include <utility>
#include <vector>

namespace zkt::sim {

constexpr size_t kModelLogEntries = 65536;
constexpr size_t kModelCommandLogEntries = 16384;
constexpr size_t kModelFrameLogEntries = 8192;
constexpr size_t kModelCommandLogBytes = size_t(2) << 20;

template <typename T> void AppendToLog(std::vector<T> &log, T entry, size_t limit = kModelLogEntries)
{
    if (log.size() >= limit)
        log.erase(log.begin(), log.begin() + (std::ptrdiff_t)(limit / 2));
    log.push_back(std::move(entry));
}

// A log whose entries run to kilobytes each (frames, commands with their
// buffers), where a count alone does not hold its size: it keeps the most
// recent entries within a count and a byte budget (the entries' bytes, as
// Bytes counts them). At either limit the older entries go until the log
// is within half of both, so a long run pays a copy now and then, not one
// per entry; the newest entry is always kept, even one larger than the
// budget. A log that is appended copies keeps the entries it drops as
// spares and copies the next entries into their storage, so a long run
// stops allocating (and freeing) the storage of every copy.
template <typename T, typename Bytes> class BudgetedLog {
  public:
    BudgetedLog(size_t entries, size_t bytes) : entries_limit_(entries), bytes_limit_(bytes) {}

    // New limits, applied to the entries already kept as well.
    void SetLimits(size_t entries, size_t bytes)
    {
        entries_limit_ = entries;
        bytes_limit_ = bytes;
        if (!entries_.empty() && (entries_.size() > entries_limit_ || bytes_ > bytes_limit_))
            MakeRoom(0);
    }

    void Append(T &&entry)
    {
        const size_t size = Bytes()(entry);
        if (entries_.size() >= entries_limit_ || bytes_ + size > bytes_limit_)
            MakeRoom(size);
        bytes_ += size;
        entries_.push_back(std::move(entry));
    }

    // A copy of the entry, in a spare's storage when one is kept.
    void Append(const T &entry)
    {
        copies_ = true;
        if (spares_.empty()) {
            Append(T(entry));
            return;
        }
        T copy = std::move(spares_.back());
        spares_.pop_back();
        copy = entry;
        Append(std::move(copy));
    }

    void Clear()
    {
        entries_.clear();
        spares_.clear();
        bytes_ = 0;
    }

    const std::vector<T> &entries() const { return entries_; }
    size_t bytes() const { return bytes_; }
    size_t entries_limit() const { return entries_limit_; }
    size_t bytes_limit() const { return bytes_limit_; }

  private:
    // Drops the oldest entries until the log, with `incoming` bytes more,
    // is within half of both limits.
    void MakeRoom(size_t incoming)
    {
        size_t drop = 0, kept = bytes_;
        while (drop < entries_.size() &&
               (entries_.size() - drop > entries_limit_ / 2 || kept + incoming > bytes_limit_ / 2)) {
            kept -= Bytes()(entries_[drop]);
            drop++;
        }
        spares_.clear();
        if (copies_) {
            for (size_t i = 0; i < drop; i++)
                spares_.push_back(std::move(entries_[i]));
        }
        entries_.erase(entries_.begin(), entries_.begin() + (std::ptrdiff_t)drop);
        bytes_ = kept;
    }

    std::vector<T> entries_;
    // Dropped entries whose storage the next copies reuse (only in a log
    // appended copies; at most the entries of the last drop).
    std::vector<T> spares_;
    bool copies_ = false;
    size_t bytes_ = 0;
    size_t entries_limit_, bytes_limit_;
};

// The bytes of a logged command with the buffers it carried in and out.
struct CommandBytes {
    template <typename C> size_t operator()(const C &command) const
    {
        return sizeof(C) + command.buffer_in.size() + command.buffer_out.size();
    }
};

// A log of commands with their buffers: the most recent within
// kModelCommandLogEntries and kModelCommandLogBytes unless set otherwise.
template <typename C> class CommandLog : public BudgetedLog<C, CommandBytes> {
  public:
    CommandLog() : BudgetedLog<C, CommandBytes>(kModelCommandLogEntries, kModelCommandLogBytes) {}
};

} // namespace zkt::sim

#endif
