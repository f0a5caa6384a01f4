// The data path of one switch host interface PEP: its transmit and receive
// descriptor rings and the switch loopback between them. Registers are
// words of the PEP's register file (index x 4 = byte offset), q a queue
// below 128:
//
// - transmit ring q: base 0x8000/0x8001 + 64q, length in bytes 0x8002
//   (16-byte descriptors), head `TDH` 0x8004, tail `TDT` 0x8005, control
//   0x8006 (bit 14 enable, bit 28 push mode). In pull mode a tail write
//   hands the descriptors from the head up to the tail to the engine; in
//   push mode the four words of a descriptor written to the push window
//   0x40000 + 1024q + 4i + k (slot i below 256, word k) hand over slot i
//   once word 3 arrives. After `tx-delay-us` of virtual time (0: at once;
//   `never`: not at all) the engine reads each descriptor's buffer by its
//   bus address (bytes 0-7) and length (bytes 8-9); with flag bit 2 (byte
//   15) it inserts the IPv4 header and TCP or UDP checksums, with bits 2
//   and 3 it cuts a TCP frame into segments of the size in bytes 12-13
//   behind the headers whose length byte 14 holds; it inserts the VLAN tag
//   of bytes 10-11 when it is not 0, sends the frame (or each segment),
//   sets the done bit (bit 7 of byte 15) in the ring and moves `TDH` past
//   it, writing the new head
//   to the head write-back word whose bus address 0x8010/0x8011 + 64q hold
//   (none while they are 0);
// - a frame sent while switch loopback is on (register 1 bit 2) comes back
//   to a receive queue: with RSS on (register 0x2100 non-zero) an IP frame
//   is hashed with the Toeplitz hash over the ten key words 0x800-0x809
//   (byte 4i lowest of word i) and its queue is the redirection-table entry
//   (0x1000-0x101F, one byte each) of the hash's low `rss_width` bits
//   (decoder 0x38 bits 24-26) plus the decoder's first queue (bits 16-23);
//   otherwise the receive queue map entry 0x3000 + q of the sending queue
//   (bits 0-7) names it. A frame's VLAN is its descriptor's tag field when
//   flag bit 5 is set (the module sets it in every descriptor; 0: no VLAN,
//   and a tag the frame carries itself stays in its data), else the
//   frame's own outer tag; a frame on a VLAN loses that tag into the
//   write-back and passes only when its VLAN's bit is set in the table
//   0x14000-0x1407F;
// - receive ring q: base 0x4000/0x4001 + 64q, length in bytes 0x4002
//   (32-byte descriptors), head 0x4004, tail 0x4005, control 0x4006 (bit 0
//   enable), buffer size `SRRCTL` 0x4009 bits 0-7 in units of 256 bytes. A
//   frame lands at the head when the head is not at the tail, in the buffer
//   of the descriptor's bytes 0-7, and the descriptor becomes the 32-byte
//   write-back: RSS type in bits 0-3 (1 TCP/IPv4, 2 IPv4, 3 TCP/IPv6, 5
//   IPv6, 7 UDP/IPv4, 8 UDP/IPv6; 0 without a hash), the hash in bytes 4-7,
//   status bits 0 (done) and 1 (end of packet) in bytes 8-9 with the
//   checksum checks (bit 3 IPv4 header checked, bit 15 its checksum wrong,
//   bit 4 TCP or UDP checked, bit 14 its checksum wrong), the length in
//   bytes 12-13 and the VLAN tag in bytes 14-15;
// - per-queue counters, free-running: transmitted packets 0x8009 + 64q and
//   bytes 0x800A/0x800B (48-bit), received packets 0x400A, drops 0x400B and
//   bytes 0x400C/0x400D (48-bit). A frame no queue can take (disabled, full,
//   buffer too small, VLAN filtered) counts as a drop of its queue.
//
// Settings: tx-delay-us n|never (0), pcap PATH (every frame sent is
// written there), loopback-lose n (the n-th frame the switch loopback would
// carry back, counted from 1, is lost; one line a frame), loopback-corrupt n
// (that frame comes back with its last byte inverted; one line a frame).
#ifndef ZKT_SIM_PN40R_PN40R_RINGS_H
#define ZKT_SIM_PN40R_PN40R_RINGS_H

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sim/blocks/frame_log.h"
#include "sim/blocks/packets.h"
#include "sim/pn40r/pn40r_ring_faults.h"
#include "zel_types.h"

namespace zkt::sim {

class PhysicalMemory;
class VirtualClock;

class Pn40rRings {
public:
    static constexpr u32 kQueues = 128;
    static constexpr u32 kPushWindow = 0x40000, kPushWindowEnd = 0x40000 + 1024 * kQueues;
    static constexpr u64 kNever = ~0ull;
    static constexpr const char *kSettings[] = {"tx-delay-us", "pcap", "loopback-lose", "loopback-corrupt"};

    // The register file (words), a read of a word with its side effects
    // (the queue enables' stop delay) and the lock the model's accesses hold.
    void Attach(std::vector<u32> *regs, std::function<u32(u32)> read, PhysicalMemory *memory, VirtualClock *clock,
                std::recursive_mutex *lock);
    // The settings above; false when the key is not the data path's.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);

    // Called by the model after it stored a register write.
    void Written(u32 word, u32 value);
    static bool IsPushWindow(u32 word) { return word >= kPushWindow && word < kPushWindowEnd; }

    // For tests: the frames sent (without FCS, the most recent 4096 at most,
    // within the frame log's byte budget: frame_log.h), the frames
    // lost on the receive side, the transmit delay.
    const std::vector<Frame> &sent() const { return sent_.frames(); }
    FrameLog &sent_log() { return sent_; }
    u64 dropped() const { return dropped_; }
    void SetTxDelay(u64 ns) { delay_ns_ = ns; }

private:
    using TxDescriptor = std::array<u8, 16>;
    // A slot handed to the engine: a ring slot (pull), or a slot with the
    // descriptor written through the push window.
    struct Handed {
        u32 slot;
        bool pushed;
        TxDescriptor descriptor;
    };
    u32 Reg(u32 word) const { return (*regs_)[word]; }
    void Set(u32 word, u32 value) { (*regs_)[word] = value; }
    void Add48(u32 low_word, u64 amount);
    bool TxEnabled(u32 queue);
    void Hand(u32 queue, std::vector<Handed> work);
    void Process(u32 queue, const std::vector<Handed> &work);
    void Send(u32 queue, const Handed &handed);
    TxOffload Offload(const u8 *descriptor, const Frame &frame) const;
    // What a descriptor says of its frame's VLAN: whether it names one
    // (flag bit 5) and the tag it inserts (0: none).
    struct Sending {
        bool host_vlan;
        u16 tag;
    };
    void Put(u32 queue, Frame frame, const Sending &sending, bool lost);
    void Loop(u32 queue, Frame frame, const Sending &sending);
    bool Land(u32 queue, const Frame &frame, u16 tag, u32 hash, u8 rss_type);

    std::vector<u32> *regs_ = nullptr;
    std::function<u32(u32)> read_;
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::recursive_mutex *lock_ = nullptr;
    u64 delay_ns_ = 0;
    std::array<u32, kQueues> handed_{}; // per queue: the next ring slot not handed over yet
    FrameLog sent_{4096};
    u64 dropped_ = 0;
    Pn40rRingFaults faults_;
    u64 looped_ = 0;   // frames sent in switch loopback
    std::set<u64> lose_;    // the ones of them lost
    std::set<u64> corrupt_; // the ones of them carried back with their last byte inverted
    PcapWriter pcap_;
};

} // namespace zkt::sim

#endif
