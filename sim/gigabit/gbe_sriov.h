// SR-IOV on the simulated gigabit physical function: the SR-IOV capability's
// VF enable, VF count and VF BARs decoded from configuration writes; the
// virtual functions that appear on the bus while VFs are enabled (and go when
// they are disabled); the PF/VF mailbox of up to eight VFs (a 16-dword buffer
// each, ownership bits, read-to-clear flags on the VF side, the PF's
// interrupt-cause and VF-reset registers); and a PF peer, the physical
// function's driver, that answers the VFs' messages (reset, station address,
// multicast, VLAN, largest packet, promiscuous modes) a short virtual time
// after a VF posts them; and the internal switch between the VFs.
#ifndef ZKT_SIM_GBE_SRIOV_H
#define ZKT_SIM_GBE_SRIOV_H

#include <array>
#include <mutex>
#include <vector>

#include "sim/core/device_model.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/machine.h"

namespace zkt::sim {

class GbeVfModel;

class GbeSriov {
public:
    static constexpr u32 kMaxVfs = 8;
    static constexpr u32 kMailboxDwords = 16;
    static constexpr u32 kVfWindowSize = 0x4000;
    static constexpr u64 kPeerDelayNs = 100000; // the PF driver answers 0.1 ms after a request
    static constexpr u32 kExtendedControlResetDone = 0x4000; // extended device control bit 14

    // The VF functions belong to the machine and go with it.
    explicit GbeSriov(GigabitModel &pf) : pf_(pf) {}
    GbeSriov(const GbeSriov &) = delete;
    GbeSriov &operator=(const GbeSriov &) = delete;

    // What the physical function's model calls.
    void Attach(const DeviceHost &host);
    void InstallHooks(RegisterFile &bar);
    bool ConfigWrite(u32 offset, unsigned width, u32 value);
    void PfReset();

    // The VF side, for the VF models.
    u32 VfMailboxRead(u32 vf);
    void VfMailboxWrite(u32 vf, u32 value);
    u32 BufferRead(u32 vf, u32 index);
    void BufferWrite(u32 vf, u32 index, u32 value);
    void VfFunctionReset(u32 vf);
    u32 VfStatus();
    u32 PfRegister(u32 offset);
    // The internal switch: a frame VF `from` sends to another enabled VF's
    // station address goes to that VF (true) instead of the wire.
    bool SwitchFrame(u32 from, const Frame &frame, u8 errors);
    // Whether the PF is in MAC or PHY loopback.
    bool PfLooped() { return pf_.dma().Looped(); }

    // What tests look at and change.
    u32 vf_count();
    GbeVfModel *Vf(u32 index);     // null past the enabled VFs
    SimFunction *VfFunction(u32 index);
    void SetPeer(bool answering);  // off: nobody serves the PF end
    void SetRefuseMacAddress(bool refuse) { refuse_mac_ = refuse; }
    void HoldPfLock(u32 vf, bool held); // the PF keeps the buffer
    void SetPfResetting(bool resetting);
    struct Received {
        u32 vf;
        std::vector<u32> words;
    };
    std::vector<Received> received();
    // The station address the peer keeps for a VF (its receive-address entry).
    std::array<u8, 6> VfAddress(u32 vf);
    u32 multicast_count(u32 vf);
    std::vector<u16> multicast_hashes(u32 vf);
    u32 promiscuous(u32 vf);

private:
    struct Mailbox {
        u32 buffer[kMailboxDwords] = {};
        bool vf_owns = false;
        bool pf_owns = false;
        bool pf_held = false; // a test holds the PF lock
        u32 pending = 0;      // VF-side flags not read yet (posted, acked, reset done)
    };
    struct VfState {
        bool clear_to_send = false;
        std::vector<u16> hashes;
        u32 multicast_count = 0;
        u32 promiscuous = 0;
        u32 vlan = 0;
        u32 max_packet = 0;
    };

    void Update();
    void TakePfResetDone();
    void CreateVfs(u32 count);
    void RemoveVfs();
    void Serve(u32 vf);
    std::vector<u32> Answer(u32 vf, const u32 *message);
    std::array<u8, 6> ReceiveAddress(u32 entry, bool *valid);
    void SetReceiveAddress(u32 entry, const u8 address[6], u32 pool);

    GigabitModel &pf_;
    DeviceHost host_;
    std::recursive_mutex mutex_;
    u16 cap_ = 0;
    bool peer_ = true;
    bool refuse_mac_ = false;
    bool pf_resetting_ = true;
    u32 cause_ = 0;
    u32 reset_events_ = 0;
    Mailbox mailbox_[kMaxVfs];
    VfState state_[kMaxVfs];
    std::vector<PciAddress> vfs_;
    u64 vf_base_ = 0;
    u64 vf_stride_ = 0;
    std::vector<Received> received_;
};

// The gigabit model of a physical function with SR-IOV (topology kind
// "gigabit-sriov"): the gigabit model with the SR-IOV part above behind its
// configuration space and mailbox registers.
class GigabitSriovModel : public GigabitModel {
public:
    static constexpr const char *kKind = "gigabit-sriov";

    std::string Kind() const override { return kKind; }
    void Attach(const DeviceHost &host) override;
    void Reset() override;
    bool ConfigWrite(u32 offset, unsigned width, u32 value) override;
    GbeSriov &sriov() { return sriov_; }

private:
    GbeSriov sriov_{*this};
};

// A topology with an SR-IOV capable ZV16 physical function at 01:00.0
// behind a root port: its SR-IOV capability at 0x160 with eight VFs and the
// VFs' device ID, BAR 1 the memory handed to the VFs.
std::string GigabitSriovTopology();
// That physical function at a location, with as many of its VFs enabled at
// the machine's start (topology text).
std::string GigabitSriovFunction(const std::string &location, const std::string &mac_address, u32 enabled_vfs = 0);

} // namespace zkt::sim

#endif
