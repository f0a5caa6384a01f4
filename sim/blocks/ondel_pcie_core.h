// The Ondel PCIe core of a simulated function (the 40-gigabit family and
// the second PCIe-LTSSM family) as its LCB register space shows it: the link state with the LTSSM position (0x7068: bit 0 up,
// 12:5 link number, 27:24 sub-state, 31:28 main state), width control
// (0x70B8: bit 7 override, 6:1 width, bit 0 apply), speed control (0x7160:
// 19:16 target, bit 20 retrain, 29:28 limit), ASPM (0x304C the device's Link
// Capabilities with its ASPM support, 0x3050 control) and the LTSSM logger (0x7100 control and start trigger, 0x7108
// stop trigger, 0x7110 record index and start-active bit, 0x7118 the
// selected one of 32 record slots, 0xFFFFFFFF when empty), and the error
// latches 0x71EC (framing), 0x7180 (LTSSM) and 0x7174 (elastic buffer),
// whose bits a written 1 clears (0x7184 stores what is written), the AER
// status registers 0x3104 and 0x3110 (a written 1 clears), the CRC error
// count 0x3320 (14:0) and the recovery receiver-detect status 0x3324
// (30:16), whose written bits clear them (their clear words 0xFFFF and
// 0xFFFF0000 empty them; sim/blocks/clear_by_write.h). The lanes'
// equalisation reads as trained: presets 0x320C + 2n, negotiated and
// partner TXFFE 0x7580 + 4n and 0x75C0 + 4n, signal detect 0x7168.
//
// A retrain or a width change walks the LTSSM through named positions
// (recovery, and configuration for a width change) back to UP_L0; each
// position left while the logger runs becomes a record with its duration
// (2 ns counts, or 512 ns counts when longer). The logger starts at an
// internal start trigger's position and stops at an internal stop trigger's
// position (fields whose four mask bits are clear take part); turning its
// enable bit on empties the slots. Every other register stores what is
// written. The link's speed, width and training are reported to a sink
// (the function's PCI Express Link Status).
#ifndef ZKT_SIM_BLOCKS_ONDEL_PCIE_CORE_H
#define ZKT_SIM_BLOCKS_ONDEL_PCIE_CORE_H

#include <functional>
#include <vector>

#include "sim/blocks/tesk_space.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

class SimFunction;

class OndelPcieCore : public TeskSpace {
public:
    static constexpr u32 kLinkState = 0x7068, kLinkWidth = 0x70B8, kLinkSpeed = 0x7160;
    static constexpr u32 kAspmSupport = 0x304C, kAspmControl = 0x3050;
    static constexpr u32 kLoggerControl = 0x7100, kStopTrigger = 0x7108, kRecordIndex = 0x7110, kRecord = 0x7118;
    static constexpr u32 kFramingErrors = 0x71EC, kLtssmErrors = 0x7180, kLtssmErrors2 = 0x7184,
                         kElasticBuffer = 0x7174;
    static constexpr u32 kAerUncorrectable = 0x3104, kAerCorrectable = 0x3110, kCrcErrors = 0x3320,
                         kReceiverDetect = 0x3324;
    static constexpr u32 kPresets = 0x320C, kNegotiatedTxffe = 0x7580, kPartnerTxffe = 0x75C0, kSignalDetect = 0x7168;
    static constexpr u32 kSlots = 32;
    static constexpr u32 kEmptySlot = 0xFFFFFFFFu;

    // One LTSSM position: main-state and sub-state codes.
    struct Position {
        u32 main, sub;
        u32 ns; // time spent there when walked through
    };

    OndelPcieCore();
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    // Told the link's current speed code, width and training flag.
    void SetLinkSink(std::function<void(u32 speed, u32 width, bool training)> sink);
    // The function's PCI Express Link Status (speed, width, training) follows
    // the link; 0x304C takes the speed, width and exit-latency fields of its
    // Link Capabilities.
    void ReportTo(SimFunction *function);

    // The window's accesses.
    u32 ReadRegister(u32 address);
    void WriteRegister(u32 address, u32 value);

    u32 speed() const { return speed_; }
    u32 width() const { return width_; }
    void SetLinkNumber(u32 number) { linkNumber_ = number & 0xFF; }
    // The record slots (tests may fill them).
    std::vector<u32> &slots() { return slots_; }

private:
    void Walk(const std::vector<Position> &positions);
    void Enter(u32 main, u32 sub);
    void Leave(u64 ns);
    // Where a trigger register keeps its enable bit and its fields (code
    // low bit and mask low bit, four bits each).
    struct Trigger {
        u32 reg, enable, subCode, subMask, mainCode, mainMask, arcCode, arcMask;
    };
    bool Matches(const Trigger &trigger) const;
    void Report(bool training);
    u64 Now() const { return clock_ ? clock_->Peek() : 0; }

    VirtualClock *clock_ = nullptr;
    std::function<void(u32, u32, bool)> sink_;
    u32 main_ = 3, sub_ = 0; // UP_L0
    u64 since_ = 0;
    u32 speed_ = 3, width_ = 4;
    u32 linkNumber_ = 24;
    u32 index_ = 0;
    bool started_ = false, stopped_ = false;
    std::vector<u32> slots_;
};

} // namespace zkt::sim

#endif
