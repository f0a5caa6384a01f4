// The faults the switch host interface PEP's data path arms on demand, each
// a setting: checksum insertion off or a wrong TCP/UDP checksum inserted, a
// VLAN tag the descriptor asks for left out, a looped frame steered to
// another receive queue, and the segments of the frames the engine cuts
// lost on their way back.
//
// Settings: checksum-insertion on|off|wrong-l4 (on), vlan-insert-lose n
// (the n-th frame, from 1, whose descriptor carries a VLAN tag leaves
// without it; one line a frame), misroute-frame n:queue (the n-th frame the
// switch loopback carries back from the setting on, from 1, lands on that
// receive queue below 128; sim/blocks/misroute_fault.h), segments-lost on|off (off; on: every segment of a frame cut in two
// or more is lost on the way back).
#ifndef ZKT_SIM_PN40R_PN40R_RING_FAULTS_H
#define ZKT_SIM_PN40R_PN40R_RING_FAULTS_H

#include <set>
#include <string>

#include "sim/blocks/misroute_fault.h"
#include "sim/blocks/packets.h"
#include "zel_types.h"

namespace zkt::sim {

class Pn40rRingFaults {
public:
    static constexpr const char *kSettings[] = {"checksum-insertion", "vlan-insert-lose", "misroute-frame",
                                                "segments-lost"};
    enum class Checksums { On, Off, WrongL4 };

    // False with the reason for a value the key does not take; `handled`
    // tells whether the key is one of these.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);

    bool checksums_off() const { return checksums_ == Checksums::Off; }
    // Spoils the TCP or UDP checksum the engine inserted, when armed.
    void AfterInsertion(Frame &frame) const;
    // The tag a frame leaves with: none for the armed ones of the frames
    // whose descriptors carry one.
    u16 TagSent(u16 tag);
    // Counts one looped frame steered: the queue it lands on (`queue` unless
    // misrouted).
    u32 Steer(u32 queue);
    bool segments_lost() const { return segments_lost_; }

private:
    Checksums checksums_ = Checksums::On;
    std::set<u64> tags_lost_;
    u64 tagged_ = 0; // frames whose descriptors carried a tag
    MisrouteFault misroute_;
    bool segments_lost_ = false;
};

} // namespace zkt::sim

#endif
