// The switch behind the switch host interface's PEPs (model `pn40r`): one
// object shared by every PEP of a topology that names the same switch key.
// It holds the PF/VF mailbox memories, each cross-wired between the PF's
// 0x18000 + 16n words and VF n's 0x20-0x2F words, and the PF's
// switch-manager window 0x18400-0x187FF, whose peer half the switch-manager
// firmware peer writes.
//
// The peer answers each header the PF posts at 0x18600: a version-0 header
// (the PF connecting) is answered with a version-0 header after winding its
// own indexes back to 1; a version-1 header has the PF's words taken up to
// its tail, every whole message handled and the answers written behind the
// peer's tail (whole messages only, while the PF's head leaves room). It
// answers an lport map request (0x100) with the map (default 0xFF007000),
// records every message with its words, and sends what a test queues (PVID
// updates, error records, any message). Knobs: a bad version (its headers
// carry version 2), bad indexes (head 0) and silence (it posts nothing).
#ifndef ZKT_SIM_PN40R_PN40R_SWITCH_H
#define ZKT_SIM_PN40R_PN40R_SWITCH_H

#include <deque>
#include <mutex>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class Pn40rSwitch {
public:
    static constexpr u32 kVfWindowBase = 0x18000, kSmWindowBase = 0x18400, kSmHostHeader = 0x18600;
    static constexpr u32 kSmWindowEnd = 0x18800, kVfWindowWords = 16, kMaxVfs = 64, kSmHalf = 512;
    enum class PeerMode { kNormal, kBadVersion, kBadIndexes, kSilent };

    // One message the switch manager received: its header word first.
    using Message = std::vector<u32>;

    // PF words 0x18000-0x187FF and VF n's 0x20-0x2F.
    u32 ReadPf(u32 word);
    void WritePf(u32 word, u32 value);
    u32 ReadVf(u32 vf, u32 word);
    void WriteVf(u32 vf, u32 word, u32 value);

    void SetPeerMode(PeerMode mode);
    void SetPeerActive(bool active);
    void SetLportMap(u32 map);
    // Every message the peer took, in order.
    std::vector<Message> received();
    // Messages the peer sends with its next header.
    void Send(const Message &message);
    void SendPvidUpdate(u16 glort, u16 vlan);
    void SendErrorRecord(u32 message_id, const u32 (&record)[7]);

private:
    void HostHeader(u32 header);
    void Handle(const Message &message);
    u32 &SmWord(u32 word) { return sm_window_[(word - kSmWindowBase) % (2 * kSmHalf)]; }
    static u32 NextIndex(u32 index) { return index == kSmHalf - 1 ? 1 : index + 1; }

    std::recursive_mutex mutex_;
    u32 vf_windows_[kMaxVfs][kVfWindowWords] = {};
    u32 sm_window_[2 * kSmHalf] = {};
    PeerMode mode_ = PeerMode::kNormal;
    bool active_ = true;
    u32 lport_map_ = 0xFF007000;
    u32 peer_tail_ = 1; // end of the words the peer wrote into its half
    u32 peer_head_ = 1; // end of the words it took from the PF's half
    std::vector<u32> partial_;
    std::vector<Message> received_;
    std::deque<Message> outgoing_;
};

} // namespace zkt::sim

#endif
