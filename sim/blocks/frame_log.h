// The log of frames a model sent, for tests to read back. Frames run to
// kilobytes each, so a count alone does not hold the log's size: it keeps
// the most recent frames within a count and a byte budget (the frames'
// bytes). At either limit the older frames go until the log is within half
// of both, so a long run pays a copy now and then, not one per frame; the
// newest frame is always kept, even one larger than the budget. A test
// that reads back more than the budget holds asks for a larger one
// (SetLimits) in its set-up.
#ifndef ZKT_SIM_BLOCKS_FRAME_LOG_H
#define ZKT_SIM_BLOCKS_FRAME_LOG_H

#include <cstddef>
#include <utility>
#include <vector>

#include "sim/blocks/model_log.h"
#include "sim/blocks/packets.h"

namespace zkt::sim {

constexpr size_t kModelFrameLogBytes = size_t(2) << 20;

class FrameLog {
  public:
    explicit FrameLog(size_t entries = kModelFrameLogEntries, size_t bytes = kModelFrameLogBytes)
        : entries_limit_(entries), bytes_limit_(bytes)
    {
    }

    // New limits, applied to the frames already kept as well.
    void SetLimits(size_t entries, size_t bytes)
    {
        entries_limit_ = entries;
        bytes_limit_ = bytes;
        if (!frames_.empty() && (frames_.size() > entries_limit_ || bytes_ > bytes_limit_))
            MakeRoom(0);
    }

    void Append(Frame frame)
    {
        if (frames_.size() >= entries_limit_ || bytes_ + frame.size() > bytes_limit_)
            MakeRoom(frame.size());
        bytes_ += frame.size();
        frames_.push_back(std::move(frame));
    }

    void Clear()
    {
        frames_.clear();
        bytes_ = 0;
    }

    const std::vector<Frame> &frames() const { return frames_; }
    size_t bytes() const { return bytes_; }
    size_t entries_limit() const { return entries_limit_; }
    size_t bytes_limit() const { return bytes_limit_; }

  private:
    // Drops the oldest frames until the log, with `incoming` bytes more,
    // is within half of both limits.
    void MakeRoom(size_t incoming)
    {
        size_t drop = 0, kept = bytes_;
        while (drop < frames_.size() &&
               (frames_.size() - drop > entries_limit_ / 2 || kept + incoming > bytes_limit_ / 2)) {
            kept -= frames_[drop].size();
            drop++;
        }
        frames_.erase(frames_.begin(), frames_.begin() + (std::ptrdiff_t)drop);
        bytes_ = kept;
    }

    std::vector<Frame> frames_;
    size_t bytes_ = 0;
    size_t entries_limit_, bytes_limit_;
};

} // namespace zkt::sim

#endif
