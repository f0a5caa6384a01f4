// The DMA engine of the simulated 10-gigabit port. A write to a transmit
// queue's tail register (0x6018 + 0x40n) makes it fetch the descriptors from
// DMA memory while the transmit DMA (0x4A80 bit 0, not on ZV58) and the
// queue (0x6028 + 0x40n bit 25) are enabled: legacy, advanced data and
// context descriptors, complemented ones on a ZV58 of revision 0. It gathers
// the frame, applies the offloads (IP, TCP and UDP checksums, TCP
// segmentation, SCTP CRC, FC CRC of FCoE frames (sim/dulme/dulme_fcoe.h),
// VLAN insertion), writes the done bits, the head
// and the head write-back word (0x6038 bit 0), counts the statistics and
// sends the frame: back into its own receiver in MAC loopback (0x4240 bit
// 15) or when the model's probe says the PHY or transceiver loops, else onto the cable
// (sim/blocks/cable.h) or a loopback plug. Received frames need the receive
// enable (0x3000 bit 0) and pass the filters (unicast and multicast
// promiscuous, broadcast, receive addresses, store bad frames, the VLAN
// filter table 0xA000 while 0x5088 bit 30 is set); their queue is an
// EtherType filter's (0x5128/0xEC00 + 4e), a 5-tuple filter's (0xE000-0xE800
// + 4n), the traffic class of their VLAN priority in DCB (0x5818 bit 1 with
// the map 0x3020, ZV58: 0x50A0 bit 31) times 16 (ZV58: 8), in
// virtualisation (0x5818 low bits 0xA) 4 x the pool of their address entry
// (0xA600 + 8e; SRRCTL 0-15 answer at 0x1014 + 0x40n too), the RSS
// redirection table's entry for their Toeplitz hash over the IPv4 addresses
// (and TCP ports, 0x5818 bit 16) with the key 0x5C80-0x5CA4 (0x5818 bit 0),
// else 0. They land in that receive queue (rings at 0x1000/0xC000 + 0x40n,
// SRRCTL for the buffer size
// and the descriptor type, queue enable bit 25) with status, errors, length
// and the VLAN tag stripped when the queue asks (RXDCTL bit 30); frames for
// a queue without free descriptors wait (64 at most) until its tail moves.
// The write-back carries the packet type and checksum-computed bits of
// sim/dulme/dulme_rx_checks.h; an FCoE EtherType filter's frame may go on to
// the FCoE redirector's queue. With VMDq pools of two queues (0x5818 low bits
// 8, plus bit 0 for RSS in the pool; 0xB: RSS in 64 pools of two) a frame
// lands on 2 x pool plus its redirection-table entry, with 32 pools of four
// (0xA, RSS once the hash fields of bits 16-21 are on) on 4 x pool plus it; of several matching 5-tuple filters the highest
// priority wins; on a ZV58 with pools (0x581C bit 0) in DCB the pool is
// added to its class's first queue.
// From the ZV59 on a queue coalesces received TCP segments while its RSCCTL
// (0x102C + 0x40n; 0xD02C + 0x40(n - 64)) bit 0 is set: a TCP/IPv4 segment
// with payload and no error joins the flow of its addresses and ports that
// waits on the queue when its sequence number is the next one (another
// number writes the waiting flow out first), else opens a flow of its own
// (16 a queue; the oldest is written out for a seventeenth). A waiting flow
// is written to the ring as one frame (its IPv4 length and checksums made
// right, the segment count in bits 20:17 of write-back dword 2) when the
// throttle timer of vector 0 (EITR 0x820, interval in bits 11:3, 2 us units)
// expires, which runs while the interval is not 0; when a segment with PSH
// joins it or it holds 15 segments; and before the next frame the queue
// receives once its RSCCTL bit 0 is clear. SYN, FIN, RST and URG segments
// are not coalesced.
// Receive markers (the security engines, the flow director) add packet-info
// and status bits to a frame's advanced write-back and may steer it.
//
// From the WQ72 on the port knows tunnels (sim/blocks/tunnel_frames.h): a data
// descriptor with the tunnel bit (dword 2 bit 17; bit 26 on the WQ72em_a)
// gets its inner and outer checksums at the offsets of its context (dword 1:
// outer IP header length in bits 23:16, tunnel length in bits 31:24), and a
// received VXLAN or NVGRE frame has its inner headers checked: the IPv4 and
// layer-4 checksum-error bits speak of the inner headers, advanced
// write-back bit 26 of the outer IPv4 header.
//
// Topology settings:
//   pcap PATH     every frame the port sends is written to this pcap file
//   loopback-drop-every N  every N-th frame the port loops back (its own
//                 loopback or a loopback plug) is lost (default 0: none)
//   inner-checksum-insertion on|off  off: a tunnelled transmit leaves the
//                 inner checksums as they are (default on)
//   checksum-insertion on|off  off: no transmit has its IPv4 or TCP/UDP
//                 checksum inserted, whatever its descriptor asks (default on)
//   crc-insertion on|off  off: no transmit has its SCTP or FC CRC inserted
//                 (an FCoE frame sent without its trailer leaves without one)
//   receive-checksum-check on|off  off: the receive path checks no IPv4,
//                 TCP, UDP or SCTP checksum: no checksum-computed status bit
//                 and no checksum-error bit in any write-back
//   drop-frame, drop-every, corrupt-frame, corrupt-every  the sent-frame
//                 faults of sim/blocks/sent_frame_faults.h on every frame the
//                 port sends, looped back or on the cable (loopback-drop-every
//                 touches only the looped ones)
// (the "cable" setting of dulme_link.h joins the data path too).
#ifndef ZKT_SIM_DULME_DMA_H
#define ZKT_SIM_DULME_DMA_H

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/toeplitz.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"
#include "sim/blocks/sent_frame_faults.h"

namespace zkt::sim {

class PhysicalMemory;
class VirtualClock;

class DulmeDma : public CableEnd {
public:
    static constexpr const char *kSettings[] = {"pcap", "loopback-drop-every", "inner-checksum-insertion",
                                                "checksum-insertion", "crc-insertion", "receive-checksum-check"};
    struct Options {
        u32 tx_queues = 128;
        u32 rx_queues = 128;
        bool zv58 = false;
        bool inverted = false; // descriptors complemented (ZV58 revision 0)
        u32 fcoe_entries = 8;  // of the FCoE redirector's table (sim/dulme/dulme_fcoe.h)
        bool fcoe_legacy_only = false;
        u32 tunnel_bit = 0; // the data descriptor's tunnel bit (0: no tunnels)
    };

    DulmeDma() = default;
    ~DulmeDma() override;
    DulmeDma(const DulmeDma &) = delete;
    DulmeDma &operator=(const DulmeDma &) = delete;

    // Binds the engine to the port's registers, DMA memory and clock; the
    // probe tells whether the PHY or the transceiver loops frames back.
    void Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, const Options &options,
                 std::function<bool()> phy_loopback);
    // "pcap"; false with *handled when the key is not the engine's.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void SetCable(const std::string &name);
    // The port's cable carries a loopback plug.
    bool plugged() const { return cable_ == "loopback"; }
    // Descriptors complemented (a revision setting after the attach).
    void SetInverted(bool inverted);

    void FromCable(const Frame &frame, u8 errors) override;
    // A frame arriving from the wire (without FCS).
    void Receive(const Frame &frame, u8 errors = 0);
    // Called for every frame a queue sends (true) or receives (false); the
    // VFs' counters follow their pools' queues through it.
    void OnQueueFrame(std::function<void(bool sent, u32 queue, const Frame &frame)> hook) { on_queue_ = std::move(hook); }
    // What a receive marker adds to a frame: packet-info bits (advanced
    // write-back dword 0), status bits (dword 2) and, when it steers, the queue.
    struct RxMark {
        u32 info = 0;
        u32 status = 0;
        bool steer = false;
        u32 queue = 0;
    };
    // Markers run in the order added, on every frame that passed the filters.
    void AddRxMarker(std::function<void(const Frame &frame, RxMark &mark)> marker);
    // Called for every frame whose data descriptor asks for IPsec, with its
    // context's SA index, before the frame leaves (the IPsec engine's ICV).
    void SetIpsecProtector(std::function<void(Frame &frame, u32 sa_index)> protector)
    {
        ipsec_protector_ = std::move(protector);
    }
    // Frames this port has sent (without FCS), the latest last: the most
    // recent 4096 at most, within the frame log's byte budget (frame_log.h).
    std::vector<Frame> SentFrames();
    void SetSentLogLimits(size_t entries, size_t bytes);

private:
    struct Context {
        u32 mac_length = 0, ip_length = 0, l4_length = 0, mss = 0, type = 0;
        u32 outer_ip_length = 0, tunnel_length = 0;
        u32 sa_index = 0; // the IPsec transmit SA (dword 1 bits 9:0)
        u16 vlan = 0;
    };
    struct Pending {
        Frame bytes;
        bool vlan = false, segment = false, ip_checksum = false, l4_checksum = false, fcoe = false;
        bool cm_tag = false; // the data descriptor checks a context that is no FCoE one
        bool tunnel = false;
        bool linksec = false; // the data descriptor asks for LinkSec
        bool ipsec = false;   // the data descriptor asks for IPsec (dword 3 bit 10)
        u16 tag = 0;
        Context context;
    };
    // Where a received frame goes and what its advanced write-back tells.
    struct Classified {
        u32 queue = 0;
        u32 info = 0; // packet info: RSS type, EtherType filter match and index
        u32 hash = 0; // RSS hash
        u32 status = 0; // status bits the markers added
        u32 coalesced = 0; // segments a coalesced frame holds (write-back dword 2 bits 20:17)
    };
    struct Held {
        Frame frame;
        u8 errors;
        Classified where;
    };
    // A TCP flow waiting on a receive queue to be coalesced (dulme_rsc.cpp).
    struct RscFlow {
        Frame frame;
        u8 errors = 0;
        Classified where;
        Frame key; // addresses and ports
        u32 next_sequence = 0;
        u32 segments = 1;
    };
    bool VlanPasses(const Frame &frame) const;
    // The frame the receive checks read: behind a CTS layer-2 or SIA header
    // the port's settings describe, the frame without it (in `storage`).
    const Frame &Checked(const Frame &frame, Frame *storage) const;
    Classified Classify(const Frame &frame) const;
    // The 5-tuple filters whose control (0xE600 + 4n) has its enable bit,
    // in index order; read again only after a store into those controls.
    const std::vector<u32> &TupleFiltersOn() const;
    u32 Reg(u32 offset) const;
    void SetReg(u32 offset, u32 value);
    void Count(u32 offset, u64 amount);
    void Count64(u32 low, u64 amount);
    void TailWritten(u32 queue);
    void Finish(u32 queue, Pending &pending);
    void Send(u32 queue, Frame frame);
    void Deliver(const Frame &frame, u8 errors);
    bool Accepted(const Frame &frame, u8 errors) const;
    // The wake-up logic: the events of a frame that reaches the port (magic
    // 0x02, directed 0x04, multicast 0x08, broadcast 0x10) that the wake-up
    // filter control 0x5808 enables are set in the wake-up status 0x5810.
    void NoteWakeUp(const Frame &frame);
    static constexpr u32 kWakeUpControl = 0x5808, kWakeUpStatus = 0x5810;
    // The valid receive-address entry holding the frame's destination, or -1.
    int AddressEntry(const Frame &frame) const;
    bool Write(const Classified &where, const Frame &frame, u8 errors);
    // Writes the frame to its queue, or holds it while the queue is full.
    void Land(const Classified &where, const Frame &frame, u8 errors);
    // Receive-side coalescing: true when the frame joined or opened a
    // waiting flow of its queue.
    bool Coalesce(const Classified &where, const Frame &frame, u8 errors);
    void WriteRscFlow(RscFlow &flow);
    void FlushRsc();
    void ScheduleRscFlush();
    static u32 RscControl(u32 queue) { return RxBlock(queue) + 0x2C; }
    void ReleaseHeld(u32 queue);
    bool Loopback() const;
    // The VXLAN UDP port the receive path recognises (0: none).
    u16 VxlanPort() const;
    static u32 TxBlock(u32 queue) { return 0x6000 + 0x40 * queue; }
    static u32 RxBlock(u32 queue) { return queue < 64 ? 0x1000 + 0x40 * queue : 0xC000 + 0x40 * queue; }
    static u32 Srrctl(u32 queue) { return queue < 16 ? 0x2100 + 4 * queue : RxBlock(queue) + 0x14; }

    std::recursive_mutex mutex_;
    RegisterFile *registers_ = nullptr;
    mutable std::vector<u32> tuple_filters_on_;
    mutable u64 tuple_filters_stores_ = ~0ull; // the register file's watched stores they were read at
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    Options options_;
    std::function<bool()> phy_loopback_;
    std::function<void(bool, u32, const Frame &)> on_queue_;
    std::vector<std::function<void(const Frame &, RxMark &)>> markers_;
    std::function<void(Frame &, u32)> ipsec_protector_;
    std::vector<Context> contexts_;
    std::vector<Pending> pending_;
    std::vector<std::deque<Held>> held_;
    std::vector<std::deque<RscFlow>> rsc_;
    FrameLog sent_{4096};
    std::string cable_;
    PcapWriter pcap_;
    int depth_ = 0;
    u32 drop_every_ = 0, looped_ = 0;
    bool inner_checksums_ = true;
    bool checksums_ = true; // IPv4 and TCP/UDP checksum insertion on transmit
    bool crcs_ = true;      // SCTP and FC CRC insertion on transmit
    bool receive_checks_ = true; // the receive path's checksum checks
    SentFrameFaults sent_faults_; // on every frame sent, looped back or on the cable
};

// The CRC-32C (Castagnoli) an SCTP packet carries.
u32 Crc32c(const u8 *bytes, size_t length);

} // namespace zkt::sim

#endif
