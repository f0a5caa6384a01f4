// The cable behind a simulated copper port as its PHY's time-domain
// reflectometer sees it, and the TDR engine that measures it: each of the
// four pairs is good, open, short or mismatched at a distance (or gives a
// test error, or is busy with the partner's traffic); a measurement started
// by the PHY finishes kMeasureNs of virtual time later, and its results are
// read back in the encoding of the PHY kind that asks:
//   M88 kinds     one word a pair: bits 14:13 the state (00 good, 01 short,
//                 10 open, 11 test error), bits 7:0 a count with
//                 metres = count x 0.8018 - 28.751
//   Yorsk         one word a pair: 0 good; else bit 15 set for an open,
//                 clear for a short, bits 7:0 a count with metres =
//                 count x 0.8018 - 8.751 (never with bits 3:0 all clear;
//                 mismatches, errors and busy pairs read good)
//   JQ40          four 4-bit codes (1 good, 2 open, 3 short, 0 invalid,
//                 9 busy, 5 mismatch) and the counts of the M88 kinds
//   Ekw (Skarn)   a status a pair: bits 9:8 (00 good, 10 open, 01 short,
//                 11 invalid), bits 7:0 metres
//   Ekw (Lodric)  four words: bits 15:14 (00 good, 10 open or short,
//                 01 mismatch, 11 invalid), bits 9:2 metres, bits 1:0 pair
//   Ysk           four 4-bit codes (0 invalid, 1 good, 2 open, 3 short,
//                 9 busy) and the metres of each pair
//   Odrin         no verdict at all: a pulse into one pair gives a capture
//                 of 270 bytes, sent as two frames: the sync byte 0x7F, four
//                 zero bytes, ten bytes of the DC level, four zero bytes and
//                 251 samples at the DC level, where the sample of the
//                 fault's distance (the first whose distance reaches it,
//                 0.8 m a sample with a 0.9 m step every seventh) holds a
//                 peak (open, 110 above the level), a dip (short, 120 below
//                 it) or a small peak within the open threshold (mismatch,
//                 30 above), each sample with the noise added
//
// Topology settings (of the gigabit and 10-gigabit models, for their PHY):
//   tdr-pairs    four comma-separated pairs, pair 0 first: good | open@M |
//                short@M | mismatch@M | error | busy (default all good)
//   tdr-finish   normal | never (the measurement never finishes) | invalid
//                (it finishes with data the PHY flags as invalid)
//   odrin-dc     the Odrin capture's DC level, -128 to 127 (default 0)
//   odrin-noise  0 to 20: each Odrin sample moves by up to that much, from a
//                fixed pseudo-random sequence (default 0)
//   odrin-link   drops | stays-up: whether the Odrin PHY's link drops once
//                its TDR set-up is written (default drops)
//   tdr-flicker  on | off: the fast-Ethernet PHY's TDR reading changes on
//                every read, never settling (default off)
#ifndef ZKT_SIM_BLOCKS_CABLE_TDR_H
#define ZKT_SIM_BLOCKS_CABLE_TDR_H

#include <array>
#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class CableTdr {
public:
    enum class State { Good, Open, Short, Mismatch, Error, Busy };
    struct Pair {
        State state = State::Good;
        u32 metres = 0;
    };
    enum class Finish { Normal, Never, Invalid };
    static constexpr u64 kMeasureNs = 200000000ull;
    static constexpr const char *kSettings[] = {"tdr-pairs", "tdr-finish",  "odrin-dc",
                                                "odrin-noise", "odrin-link", "tdr-flicker"};
    static constexpr u32 kOdrinSamples = 251;
    static constexpr u32 kOdrinCaptureBytes = 270;

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    void SetPair(u32 pair, State state, u32 metres) { pairs_[pair & 3] = {state, metres}; }
    void SetFinish(Finish finish) { finish_ = finish; }

    // A measurement begins now (a running one starts over).
    void Start();
    bool started() const { return started_; }
    bool running() const;
    bool done() const { return started_ && !running(); }
    bool invalid() const { return finish_ == Finish::Invalid; }
    // Forgets the measurement (a PHY reset).
    void Clear() { started_ = false; }
    u32 measurements() const { return measurements_; }

    // Results, read once the measurement is done.
    u16 M88Word(u32 pair) const;
    u16 YorskWord(u32 pair) const;
    u16 Jq40Codes() const;
    u16 Jq40Word(u32 pair) const { return M88Count(pairs_[pair & 3]); }
    u16 EkwSkarnStatus(u32 pair) const;
    u16 LodricWord(u32 pair) const;
    u16 YskCodes() const;
    u16 YskMetres(u32 pair) const { return (u16)pairs_[pair & 3].metres; }
    // The 10 GbE copper PHY: two bits a pair (pair A in bits 1:0, 2 open,
    // 3 short, 1 mismatch or error) and each pair's distance in decimetres.
    u16 Copper10gStatus() const;
    u16 Copper10gWord(u32 pair) const { return (u16)(pairs_[pair & 3].metres * 10); }
    // The Nerida PHY: three bits a pair (pair D in bits 2:0 up to pair A in
    // bits 14:12; 0 good, 4 short, 7 open, 5 mismatch, 1 test error, 6 busy)
    // and the worst reflection of a pair in metres (bits 15:8).
    u16 NeridaStatus() const;
    u16 NeridaWord(u32 pair) const { return (u16)((pairs_[pair & 3].metres & 0xFF) << 8); }
    // The fast-Ethernet PHY's register 29 for a pair: a count of 4/5 m in
    // bits 8:0, open bit 9, short bit 10 (both for the other states); with
    // the flicker on, every second reading (odd `read`) differs in bit 0.
    u16 FastEthernetWord(u32 pair, u32 read) const;

    // The Odrin PHY's echo of a pulse into the pair.
    std::vector<u8> OdrinCapture(u32 pair);
    bool odrin_link_stays_up() const { return odrin_link_up_; }
    // The sample whose distance first reaches the metres.
    static u32 OdrinSampleOf(u32 metres);

private:
    // The count of the M88 formula that gives the pair's metres.
    static u16 M88Count(const Pair &pair);
    State StateOf(u32 pair) const { return invalid() ? State::Error : pairs_[pair & 3].state; }
    u64 Now() const;

    VirtualClock *clock_ = nullptr;
    std::array<Pair, 4> pairs_{};
    Finish finish_ = Finish::Normal;
    bool started_ = false;
    u64 started_at_ = 0;
    u32 measurements_ = 0;
    s32 odrin_dc_ = 0;
    u32 odrin_noise_ = 0;
    bool odrin_link_up_ = false;
    u32 noise_state_ = 12345;
    bool flicker_ = false;
};

} // namespace zkt::sim

#endif
