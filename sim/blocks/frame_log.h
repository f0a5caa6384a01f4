// The log of frames a model sent, for tests to read back: the most recent
// frames within a count and a byte budget (model_log.h's BudgetedLog). A
// test that reads back more than the budget holds asks for a larger one
// (SetLimits) in its set-up.
#ifndef ZKT_SIM_BLOCKS_FRAME_LOG_H
#define ZKT_SIM_BLOCKS_FRAME_LOG_H

#include <cstddef>
#include <vector>

#include "sim/blocks/model_log.h"
#include "sim/blocks/packets.h"

namespace zkt::sim {

constexpr size_t kModelFrameLogBytes = size_t(2) << 20;

struct FrameBytes {
    size_t operator()(const Frame &frame) const { return frame.size(); }
};

class FrameLog : public BudgetedLog<Frame, FrameBytes> {
  public:
    explicit FrameLog(size_t entries = kModelFrameLogEntries, size_t bytes = kModelFrameLogBytes)
        : BudgetedLog(entries, bytes)
    {
    }
    const std::vector<Frame> &frames() const { return entries(); }
};

} // namespace zkt::sim

#endif
