// The lane-control part of a simulated SerDes processor's firmware: enables
// with ready bits after a settable number of polls, inversion and data-path
// coding, widths and line encoding, loopback, termination, the clock word,
// transmit equalisation, pattern generator and comparator with settable
// refusals, the 32-bit error counter (BIG_REG_32 register 3: 0 while the
// transmitted and compared PRBS match in internal loopback, injected and
// modelled errors otherwise), signal detection and its calibration, equaliser
// parameters and tuning with status-word sequences, and loss of signal on
// demand. Register locations follow each design revision; ESB registers live
// in the ESB store on designs 1 and 4 and in the LSB store elsewhere.
#ifndef ZKT_SIM_SERDES_LANE_FIRMWARE_H
#define ZKT_SIM_SERDES_LANE_FIRMWARE_H

#include <cstdint>
#include <map>
#include <vector>

namespace zkt::sim {

using LaneStore = std::map<std::uint32_t, std::uint16_t>;

struct LaneState {
    unsigned ready_polls = 0;          // LSB 38 reads before the ready bits follow an enable
    bool never_ready = false;          // the ready bits never follow
    unsigned ready_countdown = 0;
    std::uint16_t ready_target = 0;
    unsigned refusals_02 = 0;          // pattern interrupts still to refuse
    int tx_pattern = -1, cmp_pattern = -1;
    bool internal_loopback = false;
    bool loss_of_signal = false;
    std::uint32_t errors = 0;
    std::uint32_t modelled_errors = 1000; // per counter read while the comparison cannot match
    std::map<std::uint16_t, std::uint16_t> params;  // equaliser parameters of int 0x26
    std::map<std::uint16_t, std::int16_t> tx_eq;    // int 0x15 fields by selector
    std::vector<std::uint16_t> tuning_words;        // status words after a tuning start
    std::size_t tuning_at = 0;
    bool tuning = false;
    std::uint32_t aux_count = 0; // the auxiliary counter (LSB 71 high, LSB 70 low)
    std::uint32_t aux_step = 0;  // counts added before each read of its low half
    bool ei_calibrated = false;
    std::uint64_t timer_words = 0; // the error timer (int 0x103 low, 0x203 high half)
    int eye_select = 6;             // comparator eye of int 0x03: 0-5 PAM4 eyes, 6 NRZ
    std::uint16_t ei_threshold = 0;
};

struct LaneMemory {
    LaneStore &esb; // where ESB registers live for this design
    LaneStore &lsb;
    LaneStore &fw;
    unsigned design;
    std::uint16_t fw_revision;
};

// Answers one lane-control interrupt; false when the code is not one of them.
bool LaneAnswer(LaneState &lane, LaneMemory mem, std::uint16_t code, std::uint16_t data, std::uint32_t *answer);
// An LSB read of register 38 by the library: the ready bits catch up.
void LaneReadyPoll(LaneState &lane, LaneStore &lsb);
// An LSB read of the auxiliary counter's halves; false for other registers.
bool LaneAuxRead(LaneState &lane, std::uint32_t reg, std::uint16_t *value);
// Loss of signal on demand: the sticky flag, the live bit and tuning status.
void LaneLossOfSignal(LaneState &lane, LaneStore &lsb, bool lost);

} // namespace zkt::sim

#endif
