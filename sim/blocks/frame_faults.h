// Faults on the way back of the frames a port sends (its loopback, or the
// cable to its peer), by the frame's number among those sent, 1 for the
// first: a frame lost, one damaged (its last byte inverted) or one whose CRC
// fails at the receiver, which discards it and counts it as a CRC error.
// The 40- and 100-gigabit models carry these settings, each repeatable:
//   lose-frame N        the N-th frame sent is lost on its way back
//   damage-frame N      the N-th frame comes back with its last byte inverted
//   crc-error-frame N   the N-th frame comes back with a CRC that fails
#ifndef ZKT_SIM_BLOCKS_FRAME_FAULTS_H
#define ZKT_SIM_BLOCKS_FRAME_FAULTS_H

#include <set>
#include <string>

#include "sim/blocks/packets.h"

namespace zkt::sim {

class FrameFaults {
public:
    static constexpr const char *kSettings[] = {"lose-frame", "damage-frame", "crc-error-frame"};
    static bool Handles(const std::string &key);

    // What becomes of a frame on its way back.
    enum class Fate { kDelivered, kLost, kCrcError };

    // Takes one of the settings above.
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    // The same through the API, by the frame's number.
    void Lose(u64 number) { lose_.insert(number); }
    void Damage(u64 number) { damage_.insert(number); }
    void FailCrc(u64 number) { crc_error_.insert(number); }
    // The fate of the frame of that number; a damaged frame is changed in
    // place and delivered.
    Fate Apply(u64 number, Frame &frame) const;

private:
    std::set<u64> lose_, damage_, crc_error_;
};

} // namespace zkt::sim

#endif
