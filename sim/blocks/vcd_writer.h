// A value-change-dump file of one-bit signals, as logic analysers read it:
// the header names the signals in one scope; each sample at a time stamp
// writes the signals that changed (all of them at the first sample).
#ifndef ZKT_SIM_BLOCKS_VCD_WRITER_H
#define ZKT_SIM_BLOCKS_VCD_WRITER_H

#include <stdio.h>

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VcdWriter {
public:
    VcdWriter() = default;
    ~VcdWriter() { Close(); }
    VcdWriter(const VcdWriter &) = delete;
    VcdWriter &operator=(const VcdWriter &) = delete;

    // Starts the file (an open one is closed first); false when it cannot be
    // written. The time scale is VCD's ("1 ns", "1 us").
    bool Open(const std::string &path, const char *timescale, const char *scope,
              const std::vector<std::string> &signals);
    bool is_open() const { return file_ != nullptr; }
    // The levels (0 or 1, in the order of the signals) at a time.
    void Sample(u64 time, const std::vector<int> &levels);
    // A time stamp alone: a reader takes the last levels as lasting to it.
    void Mark(u64 time);
    void Close();

private:
    FILE *file_ = nullptr;
    std::vector<int> levels_;
};

} // namespace zkt::sim

#endif
