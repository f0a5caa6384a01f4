// SR-IOV on the simulated ZV59 and WQ70 physical functions: the SR-IOV
// capability at 0x160 of the configuration space (behind a PCI Express
// capability at 0xA0 when the topology declares none) (control 0x168, total VFs
// 0x16E, NumVFs 0x170, first-VF offset 0x180 and stride 2 at 0x174, the VF
// device ID at 0x17A), the VFs that appear on the bus while VF enable and VF
// memory enable are set (placed where the host software's VF locations say:
// the PF's bus, the device/function byte (first offset / 8 + j x stride, 7
// bits) with the PF's function bit 0 as bit 7) and go when they are cleared,
// the VF configuration window (address 0x11088 = 0x80000000 | pool << 16 |
// dword << 2, data 0x1108C), a VF function-level reset (bit 26 of 0x0300 +
// 4p) that raises the PF's reset indication, the VF statistics registers
// (received packets 0x101C + 64p, received bytes 0x1020 + 64p, received
// multicast 0xD01C + 64p, transmitted packets 0x8300 + 4p, transmitted bytes
// 0x8400 + 8p; 32-bit counters that wrap), and the PF peer: the PF's driver,
// which answers a VF's request 0.1 ms of virtual time after it (reset with
// the VF's address from receive-address entry p + 1 and the multicast filter
// type of 0x5090, MAC address, multicast
// hashes, VLAN, unicast address), or, on demand, stays silent, refuses every
// request or holds the PF lock.
#ifndef ZKT_SIM_DULME_SRIOV_H
#define ZKT_SIM_DULME_SRIOV_H

#include <array>
#include <mutex>
#include <vector>

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"
#include "sim/core/device_model.h"
#include "sim/core/machine.h"
#include "sim/dulme/dulme_mailbox.h"

namespace zkt::sim {

class DulmeSriov {
public:
    static constexpr u32 kCapability = 0x160, kTotalVfs = 64, kFirstVfOffset = 0x180, kVfStride = 2;
    static constexpr u64 kPeerDelayNs = 100000;
    enum class Peer { Answering, Silent, Refusing, HoldingLock };
    struct Received {
        u32 vf;
        std::vector<u32> words;
    };

    DulmeSriov() = default;
    DulmeSriov(const DulmeSriov &) = delete;
    DulmeSriov &operator=(const DulmeSriov &) = delete;

    // Puts the capability into the PF's configuration space and hooks the
    // registers; the VF device ID is the family's.
    void Install(const DeviceHost &host, RegisterFile *registers, DulmeMailbox *mailbox, u16 vf_device);
    // A write inside the capability (true), or not the capability's.
    bool ConfigWrite(u32 offset, unsigned width, u32 value);
    // A frame a queue sent or received, counted for the queue's pool.
    void CountFrame(bool sent, u32 queue, const Frame &frame);

    u32 vf_count();
    void SetPeer(Peer peer);
    std::vector<Received> received();
    // The last VLAN request of a VF: (add flag, VLAN ID), and its multicast hashes.
    std::pair<u32, u32> vlan(u32 vf);
    std::vector<u16> multicast_hashes(u32 vf);

private:
    struct VfState {
        bool clear_to_send = false;
        std::pair<u32, u32> vlan{0, 0};
        std::vector<u16> hashes;
    };
    void Update();
    void CreateVfs(u32 count);
    void RemoveVfs();
    void Serve(u32 vf);
    std::vector<u32> Answer(u32 vf, const u32 *message);
    static u32 RarLow(u32 entry) { return entry <= 15 ? 0x5400 + 8 * entry : 0xA200 + 8 * entry; }

    std::recursive_mutex mutex_;
    DeviceHost host_;
    RegisterFile *registers_ = nullptr;
    DulmeMailbox *mailbox_ = nullptr;
    Peer peer_ = Peer::Answering;
    std::vector<PciAddress> vfs_;
    std::vector<bool> placed_; // false: another function holds the VF's place
    std::array<VfState, kTotalVfs> state_{};
    std::vector<Received> received_;
};

} // namespace zkt::sim

#endif
