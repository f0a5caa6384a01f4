// The data path of the simulated 40-gigabit function: on a transmit tail
// write it fetches the data and context descriptors of the queue's ring (the
// ring found through the queue's context in the host memory cache), builds
// the frame with CRC and VLAN insertion, checksum and segmentation offloads
// (on the inner headers behind a tunnel context, whose outer IPv4 header gets
// its checksum), marks each descriptor done (type 0xF) or writes the head back, and hands
// the frames to the port. A frame the port loops back (MAC, PHY or switch
// loopback, or a loopback plug), one from the port at the cable's other
// end, or one injected by a test, goes into the posted buffers of the
// lowest enabled receive queue with the 16- or 32-byte write-back (length,
// end of packet, VLAN tag, packet type, IP and layer-4 checksum errors, and
// the RSS hash with filter status 3 when the frame's class is enabled for
// hashing in 0x245900/0x245980, under the key in 0x244800 + 0x80 × i) when
// the switch accepts it: the queue a VF's filter names, else for a VXLAN
// (UDP to a port of the firmware's UDP tunnel table) or NVGRE frame the
// queue of the cloud filter its inner address meets, else with FCoE on
// (0x1C0AC0 bit 18) for an FCoE frame queue n of the eight-queue FCoE region
// from queue 0, n its originator's exchange ID modulo 8, else for a hashed
// frame the queue of the RSS lookup table, else the lowest enabled queue.
// With FCoE on, an FCoE frame sent gets its FC CRC (sim/blocks/fc_crc.h)
// and one received keeps its VLAN tag. A tunnelled frame's IP and layer-4 error bits (22, 23) speak of its inner
// headers and error bit 24 of its outer IPv4 header
// (sim/blocks/tunnel_frames.h). The
// port's and the VSI's statistics registers count the frames sent, received
// and dropped. Frames sent are written to the pcap file when one is set. A
// frame sent may be lost or damaged on its way back, by its number, or come
// back behind a frame of another station, and a frame received steered
// to another queue (sim/blocks/misroute_fault.h).
#ifndef ZKT_SIM_BRENMOOR_DATAPATH_H
#define ZKT_SIM_BRENMOOR_DATAPATH_H

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "sim/blocks/cable.h"
#include "sim/blocks/fc_crc.h"
#include "sim/blocks/frame_faults.h"
#include "sim/blocks/frame_log.h"
#include "sim/blocks/misroute_fault.h"
#include "sim/blocks/packets.h"
#include "sim/blocks/tunnel_frames.h"
#include "zel_types.h"

namespace zkt::sim {

class BrenmoorHmc;
class BrenmoorQueues;
class PhysicalMemory;
class RegisterFile;
class VirtualClock;

class BrenmoorDatapath : public CableEnd {
public:
    ~BrenmoorDatapath() override { UnplugCable(this); }
    void Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock, BrenmoorHmc *hmc,
                 BrenmoorQueues *queues);
    // Whether frames sent come back to this port's receive side.
    void SetLoopback(std::function<bool()> loopback) { loopback_ = std::move(loopback); }
    // A frame arriving from the wire (an LLDP frame, a partner's frame).
    bool Inject(const Frame &frame);
    // The cable the port is plugged into: frames sent without loopback go
    // to the port at its other end ("loopback": a plug sending them back).
    void SetCable(const std::string &name)
    {
        cable_ = name;
        PlugCable(this, name);
    }
    void FromCable(const Frame &frame, u8) override { Deliver(frame); }
    // Whether the loopback plug carries frames back at the port's speed.
    void SetPlug(std::function<bool()> carries) { plug_ = std::move(carries); }
    // Whether the VSI takes a frame (its filters and promiscuous modes).
    void SetAcceptance(std::function<bool(const Frame &)> accept) { accept_ = std::move(accept); }
    // Given every frame the port's queues send before its offloads (the
    // VSI's port VLAN tag).
    void SetTransmitTagger(std::function<void(Frame &)> tagger) { tagger_ = std::move(tagger); }
    // True while received frames keep their VLAN tag (else it goes into the
    // write-back).
    void SetTagKeeping(std::function<bool()> keep) { keep_tag_ = std::move(keep); }
    // Told how many frames one pass over a transmit ring sent.
    void SetBurstSink(std::function<void(u32 frames)> sink) { burst_ = std::move(sink); }
    // Told of every frame sent and every frame received (timestamps).
    void SetTimestamper(std::function<void(bool transmit, const Frame &)> stamp) { stamp_ = std::move(stamp); }
    // The queue the switch steers a frame to (a VF's VSI), or -1.
    void SetSteering(std::function<int(const Frame &)> steer) { steer_ = std::move(steer); }
    // The UDP ports that carry VXLAN, asked as each frame arrives.
    void SetVxlanPorts(std::function<std::vector<u16>()> ports) { vxlan_ports_ = std::move(ports); }
    // The queue the cloud filters send a tunnelled frame to, or -1.
    void SetCloudSteering(std::function<int(const FoundTunnel &)> steer) { cloud_ = std::move(steer); }
    // The queue the RSS lookup table names for a hash (0x240000 + 0x80 x k,
    // four one-byte entries each; 512 entries with 0x1C0AC0 bit 16, else 128).
    u32 LookupQueue(u32 hash) const;
    // The port and the VSI statistics index the counters are kept for.
    void SetCounterPlaces(std::function<u32()> port, std::function<u32()> vsi)
    {
        port_ = std::move(port);
        vsi_ = std::move(vsi);
    }
    bool OpenPcap(const std::string &path) { return pcap_.Open(path); }
    void ClosePcap() { pcap_.Close(); }

    // Frames the port loses, damages or sends with a failing CRC on their
    // way back, by their number among the frames sent (1 for the first).
    FrameFaults &frame_faults() { return frame_faults_; }
    // The receive side's wrong-queue fault, past every classification.
    MisrouteFault &misroute() { return misroute_; }
    // Off: the transmit path ignores the descriptors' IP and layer-4
    // checksum (and SCTP CRC) requests, outer and inner.
    void SetChecksumInsertion(bool on) { checksum_insertion_ = on; }
    void LoseFrame(u64 number) { frame_faults_.Lose(number); }
    // A frame of another station to the same destination arrives just
    // before the frame of that number among those sent comes back (its
    // loopback or the plug).
    void ForeignBefore(u64 number) { foreign_before_.insert(number); }
    void DamageFrame(u64 number) { frame_faults_.Damage(number); }

    const std::vector<Frame> &sent() const { return sent_.frames(); }
    // Frames sent since the model started (the number the next one loses by).
    u64 frames_sent() const { return sent_count_; }
    FrameLog &sent_log() { return sent_; }
    u32 received() const { return received_; }
    u32 dropped() const { return dropped_; }

private:
    void Transmit(u32 queue);
    void ApplyTunnel(Frame &frame, TxOffload *offload) const;
    void Deliver(const Frame &frame);
    static Frame ForeignFrameTo(const Frame &frame);
    u64 RxStatus(const Frame &frame, u64 *q0);
    // FCoE on (0x1C0AC0 bit 18): FC CRC insertion and the exchange steering.
    bool FcoeEnabled() const;
    FoundTunnel TunnelOf(const Frame &frame) const;
    void Count(const Frame &frame, bool transmit);
    void Add(u32 reg, u64 amount, bool wide);
    RegisterFile *registers_ = nullptr;
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    BrenmoorHmc *hmc_ = nullptr;
    BrenmoorQueues *queues_ = nullptr;
    std::function<bool()> loopback_;
    std::function<void(Frame &)> tagger_;
    std::function<bool()> keep_tag_;
    std::function<bool(const Frame &)> accept_;
    std::function<int(const Frame &)> steer_;
    std::function<std::vector<u16>()> vxlan_ports_;
    std::function<int(const FoundTunnel &)> cloud_;
    std::function<void(bool, const Frame &)> stamp_;
    std::function<void(u32)> burst_;
    bool DeliverTo(u32 q, const Frame &frame);
    std::function<u32()> port_, vsi_;
    std::map<u32, u32> tx_head_, rx_head_;
    // Fields of the last context descriptor, for the data descriptors after it.
    u64 context_qword0_ = 0, context_qword1_ = 0;
    bool context_pending_ = false;
    Frame assembling_;
    FrameLog sent_;            // the most recent frames sent (frame_log.h)
    u64 sent_count_ = 0;       // frames sent, numbering them
    FrameFaults frame_faults_;
    std::set<u64> foreign_before_;
    MisrouteFault misroute_;
    bool checksum_insertion_ = true;
    u32 received_ = 0, dropped_ = 0;
    PcapWriter pcap_;
    std::string cable_;
    std::function<bool()> plug_;
    int depth_ = 0; // frames handed along cables, against loops
};

} // namespace zkt::sim

#endif
