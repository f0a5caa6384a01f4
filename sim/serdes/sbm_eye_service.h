// The SBus master's eye-gather service of the simulated chip (interrupt 0x2F):
// lane select, DAC or phase start, count, step, phase multiplier, options,
// mean-eye threshold bytes, row (0xA000), test-column (0xB000) and mission
// (0xC000) gathers, and the reads of the option word (7), the phase centre
// (8) and the current phase (0x26). A gather computes every point's errors
// from a synthetic eye (Gaussian jitter and noise around a settable centre,
// width and height, per eye for PAM4) scaled by the lane's dwell, and
// publishes them four entries per block in the SBus controller's registers:
// the host writes the block it expects to 0x11, the service answers with the
// ready count in 0x12 and the block in 0x13 (entries 0, 1) and 0x16 (2, 3).
// Entries up to 0x1FFF are plain counts, larger ones floating
// (mantissa 0x1000-0x1FFF, exponent + 1 in bits 12-15), 0xFFFF a time-out.
// Time-outs can be injected per point, a stall keeps the ready count at 0
// and a burst readies every block at once, showing only the last; a hold
// keeps results back until another thread releases them. On a virtual
// clock a gather takes time: the lane counts each point's dwell at its bit
// rate, one point after the other from the gather command on, and a block
// is ready once its four points are counted (until then the ready count
// shows the block before).
#ifndef ZKT_SIM_SERDES_SBM_EYE_SERVICE_H
#define ZKT_SIM_SERDES_SBM_EYE_SERVICE_H

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

namespace zkt::sim {

class SbusRegisters;
class VirtualClock;

// One eye of the synthetic receiver: the errors of a point are
// dwell x min(0.5, Q((w/2 - |p - cp|)/sp) + Q((h/2 - |d - cd|)/sd)), p the
// phase and d the DAC offset from the middle.
struct SyntheticEye {
    double center_phase = 0, width = 48, sigma_phase = 2;
    double center_dac = 0, height = 80, sigma_dac = 3;
};

class SbmEyeService {
public:
    static constexpr int kEyes = 6;

    SyntheticEye eyes[kEyes];
    int phase_center = 0;         // answer of read 8
    std::uint64_t bits_per_word = 20; // dwell bits per error-timer word
    bool stall = false;           // the ready count never reaches the host's request
    bool burst = false;           // every block is ready at once and only the last one is shown
    std::set<unsigned> timeouts;  // points (in gather order) that read 0xFFFF
    // From this gather on results are held back until released (for a
    // cancel set from another thread while the host waits); 0 never.
    std::uint64_t hold_from = 0;
    std::atomic<bool> holding{false}, released{false};
    // The clock gathers take their time on (none: results are ready at
    // once) and the lane's bit rate.
    VirtualClock *clock = nullptr;
    std::uint64_t bits_per_second = 25'781'250'000ull;
    // Whether the host waits on a block the lane is still counting.
    bool counting() const { return counting_; }
    // The virtual time the points of the last gather take.
    std::uint64_t gather_ns() const { return point_ns_ * entries_.size(); }

    // Interrupt 0x2F; dwell_words the lane's error timer, eye the lane's
    // selected comparator (0-5, or -1 for NRZ).
    std::uint16_t Command(std::uint16_t data, std::uint64_t dwell_words, int eye);
    // The host wrote controller register 0x11, or reads the ready count
    // while results are held back.
    void Poll(SbusRegisters &regs, std::uint32_t controller) { Expect(regs, controller, requested_); }
    void Expect(SbusRegisters &regs, std::uint32_t controller, std::uint32_t block);

    static std::uint16_t Encode(std::uint64_t errors);
    std::uint64_t ErrorsAt(int eye, double phase, double dac, std::uint64_t bits) const;

    unsigned lane() const { return lane_; }
    unsigned options() const { return options_; }
    std::uint32_t mean_threshold() const { return mean_threshold_; }
    std::uint64_t gathers() const { return gathers_; }

private:
    unsigned lane_ = 0, options_ = 0, phase_mult_ = 1;
    int start_ = 0, step_ = 1;
    unsigned count_ = 1;
    std::uint32_t mean_threshold_ = 0;
    std::uint64_t gathers_ = 0;
    std::vector<std::uint16_t> entries_;
    std::uint32_t requested_ = 0;
    std::uint64_t started_ns_ = 0, point_ns_ = 0;
    bool counting_ = false;
};

} // namespace zkt::sim

#endif
