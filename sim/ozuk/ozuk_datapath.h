// The data path of the simulated 100-gigabit function.
//   - Queue allocation: 0x1D2580 (transmit) and 0x1D2500 (receive) hold the
//     function's first and last queue with the valid bit 31 (setting
//     `queues first-last`, or `queues invalid` for none); 0xBC82C bit 0 says
//     transmit is enabled; 0x2941F8 is the PXE register; 0x1D2400 + 4 x PF
//     holds the PF's LAN port (its PF number).
//   - Transmit: the firmware's LAN queue commands (0x0C30 add, return code
//     13 for a queue that exists; 0x0C31 disable; 0x0C32 move) give a queue
//     its packed context, read here by its own bit positions. A tail write at
//     0x2C0000 + 4q fetches the 16-byte descriptors from the head on, gathers
//     their buffers into frames, writes type 0xF into each and advances the
//     head 0xE0000 + 4q. A queue bound to a completion queue (context bit
//     101, queue ID in bits 105-113) also gets a completion cache entry
//     (queue, generation, descriptor index, type 1) at 0xF3800 + 0x800k + 4n
//     and its generation bit 0xF2000 + 4n flips.
//   - Receive: a queue's context comes from its eight registers at 0x280000
//     + 0x2000i + 4q; the enable request (bit 0 of 0x120000 + 4q) is followed
//     by the status bit 2 after 1 ms of virtual time; frames go into the
//     lowest enabled queue's buffers up to the tail 0x290000 + 4q with the
//     write-back: done, end of packet, length, VLAN tag (a second tag on
//     32-byte descriptors).
//   - Frames sent come back in MAC loopback (the firmware's 0x0620), or go
//     onto the cable named by the `cable` setting (sim/blocks/cable.h;
//     "loopback" is a loopback plug); `pcap` writes every frame sent. On
//     their way back frames may be lost, damaged or come with a failing CRC,
//     which the receiving MAC discards and counts (sim/blocks/frame_faults.h,
//     by the frame's number since the start); the faults counted from the
//     moment they are set, one frame or every N-th, are the gigabit ports'
//     (sim/blocks/sent_frame_faults.h: drop-frame, drop-every, corrupt-frame,
//     corrupt-every).
//   - Every frame the port receives passes its wake-up unit
//     (sim/ozuk/ozuk_wake_up.h), the `wake-up-events` setting.
//   - The port's counters from 0x380000 (CRC errors at 0x380100 + 8 x port) and the VSI's at 0x3B0000,
//     0x294C04, 0x300000, 0x30A000 and 0x312000 count what passes.
#ifndef ZKT_SIM_OZUK_DATAPATH_H
#define ZKT_SIM_OZUK_DATAPATH_H

#include <map>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/frame_faults.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/sent_frame_faults.h"
#include "sim/ozuk/ozuk_wake_up.h"
#include "zel_types.h"

namespace zkt::sim {

class OzukFirmware;
class PhysicalMemory;
class RegisterFile;
class VirtualClock;

class OzukDatapath : public CableEnd {
public:
    static constexpr const char *kSettings[] = {"queues", "cable", "pcap", "lose-frame", "damage-frame", "crc-error-frame",
                                                 OzukWakeUp::kSetting};
    static constexpr u32 kTxQueueAlloc = 0x1D2580, kRxQueueAlloc = 0x1D2500, kTxEnabled = 0xBC82C,
                         kPxe = 0x2941F8, kTxHead = 0xE0000, kTxTail = 0x2C0000, kRxControl = 0x120000,
                         kRxTail = 0x290000, kRxContext = 0x280000, kCqGeneration = 0xF2000, kLanPort = 0x1D2400,
                         kCqCache = 0xF3800, kCrcErrors = 0x380100;
    static constexpr u64 kSettleNs = 1000000;

    ~OzukDatapath() override;
    static bool Handles(const std::string &key);
    bool Configure(const std::string &key, const std::string &value, std::string *error);
    void Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, OzukFirmware *firmware,
                 u32 port);
    // The firmware's LAN queue commands.
    u8 LanQueueCommand(u16 opcode, QueueDescriptor &desc, std::vector<u8> &buffer);

    // PHY capabilities (0x0600) as far as the data path's users read them:
    // the PHY types and byte 16 (bit 4: autonegotiation).
    u8 phy_caps_byte16 = 0x13;
    u8 PhyCaps(std::vector<u8> &buffer) const;

    void SetMacLoopback(bool on) { mac_loopback_ = on; }
    bool mac_loopback() const { return mac_loopback_; }
    // A frame arriving from the wire; false when no queue took it.
    bool Inject(const Frame &frame);
    void FromCable(const Frame &frame, u8 errors) override;

    // Transmit queues the firmware knows, by queue number.
    struct TxQueue {
        u64 ring = 0;
        u32 length = 0;
        u32 teid = 0;
        bool completion = false;
        u32 completion_queue = 0;
    };
    const std::map<u32, TxQueue> &tx_queues() const { return tx_queues_; }
    const std::vector<Frame> &sent() const { return sent_.frames(); }
    FrameLog &sent_log() { return sent_; }
    u32 received() const { return received_; }
    u32 dropped() const { return dropped_; }
    u32 crc_errors() const { return crc_errors_; } // looped frames discarded for their CRC
    u32 queue_count() const { return last_ >= first_ && valid_ ? last_ - first_ + 1 : 0; }

private:
    struct RxContext {
        u64 ring = 0;
        u32 length = 0;
        u32 buffer_size = 0;
        bool wide = false;
        u32 max_frame = 0;
    };
    void Transmit(u32 queue);
    void Complete(const TxQueue &queue, u32 number, u32 index);
    void Carry(const Frame &frame);
    bool Deliver(const Frame &frame);
    RxContext ReadRxContext(u32 queue) const;
    void Count(const Frame &frame, bool transmit);
    void Add(u32 reg, u64 amount, bool wide);

    RegisterFile *registers_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    OzukFirmware *firmware_ = nullptr;
    u32 port_ = 0;
    bool valid_ = true;
    u32 first_ = 0, last_ = 3;
    bool mac_loopback_ = false;
    std::string cable_;
    PcapWriter pcap_;
    std::map<u32, TxQueue> tx_queues_;
    std::map<u32, u32> rx_head_;
    FrameLog sent_;
    u64 sent_count_ = 0; // frames sent, numbering them for the frame faults
    FrameFaults frame_faults_;
    SentFrameFaults sent_faults_;
    OzukWakeUp wake_up_;
    u32 received_ = 0, dropped_ = 0, crc_errors_ = 0;
    int depth_ = 0;
};

} // namespace zkt::sim

#endif
