// The simulated Halvik PHY firmware's command mailbox: a command code written
// to 30.4005 takes the argument registers 30.4038-30.403C, is logged, and is
// answered from the firmware's state (EEE modes and counters, the SerDes
// mode, transmit filter and polarity, jumbo frames, limited reach, line-fault
// substitution, pause frames, temperature warnings, temperature, voltages,
// IEEE 1588, the SNR refresh). The status register 30.4037 reads 2 (busy) for
// `busy_reads` reads after a command, then 4 (done) or 8 (firmware error: a
// code it does not know, or one set to fail). Knobs: a mailbox that never
// becomes ready, a code that fails, an SNR refresh that gives out-of-range
// margins.
#ifndef ZKT_SIM_HALVIK_HALVIK_MAILBOX_H
#define ZKT_SIM_HALVIK_HALVIK_MAILBOX_H

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace zkt::sim {

class HalvikPhy;

class HalvikMailbox {
public:
    static constexpr std::uint16_t kCommand = 0x4005, kStatus = 0x4037, kArgs = 0x4038;
    static constexpr std::uint16_t kBusy = 2, kDone = 4, kError = 8;

    explicit HalvikMailbox(HalvikPhy &phy) : phy_(phy) {}

    // The firmware's state, as its commands set and report it.
    struct State {
        std::array<std::uint16_t, 4> eee{0, 0, 0, 0x0480}; // modes, word 2, threshold, latency
        std::uint32_t eee_tx_count = 0, eee_tx_duration = 0, eee_rx_count = 0, eee_rx_duration = 0;
        std::array<std::uint16_t, 2> serdes_mode{};
        std::array<std::uint16_t, 3> tx_filter{}; // argument words 2 to 4
        std::array<std::uint16_t, 2> serdes_polarity{};
        std::array<std::uint16_t, 2> jumbo{};
        std::array<std::uint16_t, 3> limited_reach{};
        std::uint16_t sub_lf_rf = 0;
        std::uint16_t pause = 0;
        std::array<std::uint16_t, 3> lower_warning{}, upper_warning{};
        std::int16_t temperature = 45;
        std::array<std::uint16_t, 4> voltages{10000, 12000, 33000, 8500}; // tenths of a millivolt
        std::uint16_t ieee1588 = 0;
        // What a refresh puts into the four operating SNR margins.
        std::array<std::uint16_t, 4> refreshed_snr{0x8064, 0x8064, 0x8064, 0x8064};
    };
    State state;

    // One command as the firmware took it: the code and the five argument
    // registers at that moment.
    struct Logged {
        std::uint16_t code;
        std::array<std::uint16_t, 5> args;
    };
    const std::vector<Logged> &log() const { return log_; }
    void ClearLog() { log_.clear(); }

    // Knobs.
    std::uint32_t busy_reads = 1;
    void SetNeverReady(bool never) { never_ready_ = never; }
    // The code answers a firmware error after `passes` more good answers.
    void FailCode(std::uint16_t code, std::uint32_t passes = 0) { failing_[code] = passes; }
    void SetSnrOutOfRange(bool out) { snr_out_of_range_ = out; }

    // Register side (HalvikPhy).
    void Command(std::uint16_t code);
    std::uint16_t ReadStatus();
    std::uint16_t PeekStatus() const;

private:
    // Runs the command on the argument words; false for an unknown code.
    bool Run(std::uint16_t code, std::array<std::uint16_t, 5> &args);
    HalvikPhy &phy_;
    std::vector<Logged> log_;
    std::uint16_t result_ = kDone;
    std::uint32_t busy_left_ = 0;
    bool never_ready_ = false;
    bool snr_out_of_range_ = false;
    std::map<std::uint16_t, std::uint32_t> failing_;
    bool Fails(std::uint16_t code);
};

} // namespace zkt::sim

#endif
