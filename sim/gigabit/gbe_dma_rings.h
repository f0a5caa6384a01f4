// The DMA engine of the simulated gigabit port. A write to a transmit queue's
// tail register makes it fetch the descriptors from DMA memory (legacy,
// extended/advanced data and context descriptors), gather the frame, apply
// the offloads (checksums, TCP segmentation, VLAN tag, congestion-management
// tag behind it, padding, FCS), write
// the done bits, head and head write-back, count the statistics and send the
// frame: back into its own receiver in MAC or transceiver loopback (receive
// control bits 7:6 = 01 or 11) or PHY loopback (PHY control bit 14), or onto
// the cable. Received
// frames pass the receive filters (enable, promiscuous modes, receive
// addresses, broadcast, VLAN filter table, bad frames, long packets) and land
// in the next free receive descriptor with status, errors, length and VLAN
// tag; frames for a queue that has no ring yet wait in the packet buffer
// until the queue's tail is first written. The packet buffer is reachable through the FIFO access register.
//
// Topology settings:
//   cable NAME    ports with the same cable name are connected to each other;
//                 "loopback" is a loopback plug (frames come back to the port)
//   pcap PATH     every frame the port sends is written to this pcap file
// and the data-path faults, each for the N-th frame the port sends from the
// moment the setting is made (N from 1; the pcap file still shows the frame
// as it was sent): drop-frame, drop-every and corrupt-frame of the shared
// block (sim/blocks/sent_frame_faults.h), and
//   foreign-frame N[:broadcast] a frame of another station (to the same
//                             destination, or to the broadcast address)
//                             arrives just before it
//   crc-error-frame N         the frame arrives with a CRC error
//   misroute-frame N:QUEUE    the N-th frame the port receives (counted from
//                             the setting) goes to receive queue QUEUE
//                             whatever its classification says
//                             (sim/blocks/misroute_fault.h)
//   transmit-hang on|off      on: the transmit DMA fetches nothing, every
//                             queue's descriptors wait with their done bits
//                             clear (a hung transmit unit); off: the next
//                             tail write sends what waits
// and the receive-filter faults:
//   vlan-filter-leak ID       frames tagged with that VLAN ID pass the VLAN
//                             filter table whatever it holds
//   accept-address MAC        frames to that address pass the address filter
//                             as if a receive-address entry held it
// and a source on the cable:
//   bpdu-after-ms N           N virtual milliseconds after the setting, a
//                             bridge sends a configuration BPDU to the port
#ifndef ZKT_SIM_GBE_DMA_RINGS_H
#define ZKT_SIM_GBE_DMA_RINGS_H

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/misroute_fault.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/sent_frame_faults.h"

namespace zkt::sim {

class PhysicalMemory;
class VirtualClock;
class GbePhy;

class GbeDmaEngine : public CableEnd {
public:
    static constexpr u32 kQueues = 16;
    static constexpr u32 kPacketBufferBytes = 256 * 1024;
    // Receive error bits (the legacy descriptor's error byte).
    static constexpr u8 kCrcError = 0x01;
    static constexpr u8 kSymbolError = 0x02;
    static constexpr u8 kL4ChecksumError = 0x20;
    static constexpr u8 kIpChecksumError = 0x40;
    static constexpr u8 kReceiveError = 0x80;

    GbeDmaEngine();
    ~GbeDmaEngine();
    GbeDmaEngine(const GbeDmaEngine &) = delete;
    GbeDmaEngine &operator=(const GbeDmaEngine &) = delete;

    // Binds the engine to the port's registers, DMA memory, PHY and clock and
    // hooks the tail and FIFO registers.
    void Attach(RegisterFile *registers, PhysicalMemory *memory, GbePhy *phy, VirtualClock *clock);
    void Reset();
    // Another place where the port loops its transmit back (the JQ84's mPHY).
    void SetLoopbackProbe(std::function<bool()> probe) { loopback_probe_ = std::move(probe); }
    // A switch in front of the wire and the loopbacks: true when it took
    // the frame.
    void SetSwitch(std::function<bool(const Frame &, u8 errors)> sw) { switch_ = std::move(sw); }
    // Whether the port sends its frames back to itself (MAC or PHY loopback).
    bool Looped() { return MacLoopback() || PhyLoopback(); }
    // What a read of a packet-buffer dword through the window returns, given
    // the dword's index and its stored value (the port's faults).
    void SetFifoReadFilter(std::function<u32(u32, u32)> filter) { fifo_read_filter_ = std::move(filter); }
    // Offsets inside the packet buffer's register window that another block
    // owns on this port (they act as plain registers there).
    void SetWindowOwner(std::function<bool(u32 offset)> owner) { window_owner_ = std::move(owner); }
    // Told the index of each packet-buffer dword written through the window.
    void SetFifoWriteObserver(std::function<void(u32)> observer) { fifo_write_observer_ = std::move(observer); }
    // The direct window of the older MACs: the whole 64 KiB from 0x10000
    // onward is the packet buffer's first 64 KiB, without a page register.
    static constexpr u32 kDirectWindow = 0x10000, kDirectWindowBytes = 0x10000;
    u32 DirectWindowRead(u32 byte);
    void DirectWindowWrite(u32 byte, u32 value);
    // Registers the engine reads from elsewhere than its own register file
    // (a virtual function sees the enables and filters of its physical
    // function): the view answers true with the value for such an offset.
    using RegisterView = std::function<bool(u32 offset, u32 *value)>;
    void SetRegisterView(RegisterView view) { view_ = std::move(view); }
    // "cable" and "pcap" settings; false when the key is not the engine's.
    // The topology settings Configure takes.
    // (with the sent-frame faults of SentFrameFaults::kSettings).
    static constexpr const char *kSettings[] = {"cable",          "pcap",
                                                "foreign-frame",  "crc-error-frame",
                                                "misroute-frame", "checksum-insertion",
                                                "vlan-filter-leak", "accept-address",
                                                "bpdu-after-ms",  "transmit-hang"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);

    // A shaper in front of the transmit queues: when the gate answers true
    // for a queue whose tail moved, its descriptors wait; the shaper sends
    // them with TransmitFrames when their time comes. The observer is told
    // the queue of every frame sent.
    void SetTransmitGate(std::function<bool(u32 queue)> gate) { gate_ = std::move(gate); }
    void SetSentObserver(std::function<void(u32 queue)> observer) { sent_observer_ = std::move(observer); }
    // Told of every frame the engine moves between host memory and the port:
    // each one fetched from a transmit ring and each one written into a
    // receive ring.
    void SetDmaObserver(std::function<void()> observer) { dma_observer_ = std::move(observer); }
    // Whether descriptors wait on the queue; the launch time a launch context
    // descriptor (second quadword 0x20200000) at the head carries; sending up
    // to the given number of frames (the number sent).
    bool HasPending(u32 queue);
    bool PeekLaunchTime(u32 queue, u32 *launch);
    u32 TransmitFrames(u32 queue, u32 frames);
    static constexpr u32 kLaunchContext = 0x20200000u;

    // A frame arriving from the wire (without FCS); errors as the receive
    // error byte reports them (a CRC error frame, for instance).
    void Receive(const Frame &frame, u8 errors = 0);
    void FromCable(const Frame &frame, u8 errors) override { Receive(frame, errors); }
    // The receive queue incoming frames go to (0 at reset).
    void SteerTo(u32 queue);
    // Frames this port has sent (without FCS), the latest at the end: the
    // most recent 4096 at most, within the frame log's byte budget (frame_log.h).
    std::vector<Frame> SentFrames();
    void SetSentLogLimits(size_t entries, size_t bytes);
    void ClearSentFrames();
    u64 sent_count();
    u64 dropped_count();
    void SetTap(FrameTap *tap) { tap_ = tap; }
    // The port's security unit: protect stamps a frame sent under the IPsec
    // association of the given index; inspect gives the bits a received
    // frame adds to words 0 and 2 of an advanced receive descriptor.
    // The classification adds the RSS hash (word 1) and its type.
    struct SecurityMarks {
        u32 word0 = 0;
        u32 word2 = 0;
        u32 word1 = 0;
    };
    // Told every frame the receive filters let in (the wake-up logic).
    void SetReceiveObserver(std::function<void(const Frame &)> observer) { receive_observer_ = std::move(observer); }
    // The manageability filters in front of the port (the circuit breaker):
    // a transmit frame the first answers true for never leaves (nor counts);
    // a received frame the second answers true for counts but goes to the
    // manageability path instead of the host's ring.
    void SetManageabilityFilter(std::function<bool(const Frame &)> block, std::function<bool(const Frame &)> divert)
    {
        block_ = std::move(block);
        divert_ = std::move(divert);
    }
    void SetSecurity(std::function<void(Frame &, u32)> protect, std::function<SecurityMarks(const Frame &)> inspect)
    {
        protect_ = std::move(protect);
        inspect_ = std::move(inspect);
    }
    // The PHY of the port at the other end of this port's cable; null
    // without a cable, on a loopback plug or while the other end is missing.
    GbePhy *CablePeerPhy();

private:
    struct Context {
        bool valid = false;
        TxOffload offload;
        u32 sa_index = 0; // IPsec association of the advanced context
    };
    struct Pending {
        Frame bytes;
        bool vlan = false;
        u16 tag = 0;
        TxOffload offload;
        bool crc = true;
        bool stamp = false;
        bool ipsec = false;
        u32 sa_index = 0;
        bool cm_tag = false;
    };
    void InstallHooks();
    void TailWritten(u32 queue);
    u32 ProcessQueue(u32 queue, u32 frames);
    void FinishFrame(u32 queue, Pending &pending);
    void Send(Frame frame);
    void Deliver(Frame frame, u8 errors);
    bool Accepted(const Frame &frame);
    void WriteReceive(u32 queue, const Frame &frame, u8 errors, bool vlan, u16 tag, const SecurityMarks &marks);
    void CountTransmit(const Frame &wire);
    void CountReceive(const Frame &wire);
    void Count(u32 offset, u64 amount);
    void Count64(u32 low_offset, u64 amount);
    void FifoAccess(u32 value);
    u32 Reg(u32 offset);
    void SetReg(u32 offset, u32 value);
    static u32 TxBlock(u32 queue);
    static u32 RxBlock(u32 queue);
    bool MacLoopback();
    bool PhyLoopback();
    bool ConfigureFault(const std::string &key, const std::string &value, std::string *error);
    bool ConfigureFilterLeak(const std::string &key, const std::string &value, std::string *error);
    bool ScheduleBpdu(const std::string &value, std::string *error);
    void StartBpduSource(u64 ms);
    // The frame (and any foreign frame before it) as the faults let it
    // arrive; false when it is lost.
    bool ApplyFaults(Frame &frame, u8 *errors, Frame *foreign);
    void Carry(Frame frame, u8 errors);

    // The data-path faults: the frame number (counted by sent_faults_, which
    // also loses and corrupts frames) each one hits, 0 when unset.
    struct Faults {
        u64 foreign = 0;
        bool foreign_broadcast = false;
        u64 crc_error = 0;
    };
    Faults faults_;
    SentFrameFaults sent_faults_;
    MisrouteFault misroute_; // the receive side's wrong-queue fault
    bool checksum_insertion_ = true; // off: checksum requests of descriptors are ignored
    bool transmit_hung_ = false;     // on: no descriptor is fetched
    int vlan_leak_ = -1;             // a VLAN ID the filter table lets through
    std::vector<u8> accept_address_; // an address the filter accepts besides its entries
    long long bpdu_pending_ms_ = -1; // a BPDU source set before the clock was attached

    std::recursive_mutex mutex_;
    RegisterFile *registers_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    GbePhy *phy_ = nullptr;
    std::function<bool()> loopback_probe_;
    std::function<bool(const Frame &, u8)> switch_;
    std::function<u32(u32, u32)> fifo_read_filter_;
    std::function<void(u32)> fifo_write_observer_;
    RegisterView view_;
    std::function<bool(u32)> gate_;
    std::function<bool(u32)> window_owner_;
    std::function<void(u32)> sent_observer_;
    std::function<void()> dma_observer_;
    VirtualClock *clock_ = nullptr;
    Context contexts_[kQueues];
    Pending pending_[kQueues];
    u32 steer_ = 0;
    std::string cable_;
    PcapWriter pcap_;
    FrameLog sent_{4096};
    u64 sent_count_ = 0;
    u64 dropped_count_ = 0;
    std::vector<u8> packet_buffer_;
    int depth_ = 0; // nested deliveries through loopback cables
    FrameTap *tap_ = nullptr;
    std::function<void(Frame &, u32)> protect_;
    std::function<SecurityMarks(const Frame &)> inspect_;
    std::function<void(const Frame &)> receive_observer_;
    std::function<bool(const Frame &)> block_, divert_;
    // Frames for a receive queue that has no ring yet wait in the packet
    // buffer (at most kHeldFrames a queue) until its tail is written. With
    // transmit flow control on, frames for a full ring wait on the paused
    // wire (at most kPausedFrames a queue) and go in, in order, as the host
    // gives descriptors back.
    static constexpr size_t kHeldFrames = 64;
    static constexpr size_t kPausedFrames = 65536;
    bool releasing_ = false;
    // Descriptors a frame of `bytes` takes on the queue's ring; the ring's
    // buffer size and its free descriptors beside.
    u32 Room(u32 queue, size_t bytes, u32 *buffer_size, u32 *available);
    struct Held {
        Frame frame;
        u8 errors;
        bool vlan;
        u16 tag;
        SecurityMarks marks;
    };
    std::deque<Held> held_[kQueues];
    void ReleaseHeld(u32 queue);
};

} // namespace zkt::sim

#endif
