// The simulated 100-gigabit device's PCIe LTSSM logger, as seen in LCB
// space 0: start triggers 0xB08..0xB14, stop triggers 0xB18..0xB24, log
// control 0xB40 (record number 5:0, auto-increment 15, selector 17:16) and
// the selected log record at 0xB44 (0xFFFFFFFF when that record is empty;
// with auto-increment each read moves the record number on by one). The LTSSM path is
// scripted: each step is a record word (codes and duration) that the
// machine passes through. The log runs while bit 0 of start trigger 0 is
// set; an armed start trigger holds the log back until the machine reaches
// its position, an armed stop trigger ends the log when the machine reaches
// its position and sets the stop trigger's bit 31, which a write of 1
// clears. Up to 64 records are kept, record 0 the newest (reading 63 down
// to 0 goes oldest first).
#ifndef ZKT_SIM_OZUK_LTSSM_LOGGER_H
#define ZKT_SIM_OZUK_LTSSM_LOGGER_H

#include <array>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class OzukLtssmLogger {
public:
    static constexpr u32 kStartTrigger = 0xB08, kStopTrigger = 0xB18, kLogControl = 0xB40, kLogRecord = 0xB44;
    static constexpr u32 kEmpty = 0xFFFFFFFFu, kAutoIncrement = 1u << 15;
    static constexpr unsigned kRecords = 64;

    // True when the address belongs to the logger.
    static bool Holds(u32 address);
    u32 Read(u32 address);
    void Write(u32 address, u32 value);

    // Runs the machine along the given record words.
    void Walk(const std::vector<u32> &path);
    unsigned recorded() const { return static_cast<unsigned>(log_.size()); }

private:
    void Step(u32 record);

    std::array<u32, 4> start_{};
    std::array<u32, 4> stop_{};
    u32 control_ = 0;
    bool started_ = false; // an armed start trigger has fired
    std::vector<u32> log_;
};

} // namespace zkt::sim

#endif
