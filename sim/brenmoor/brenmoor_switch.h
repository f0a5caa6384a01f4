// The internal switch behind the simulated 40-gigabit firmware: switch
// elements named by SEIDs (a default MAC, PF and VSI element; VEBs, VSIs and
// port virtualisers made and deleted), the 128-byte VSI properties kept,
// statistics, port parameters, resource allocation, switch configuration,
// receive-control registers through the firmware, and the filter tables of
// the VSIs: MAC/VLAN, VLAN, tag, E-tag, control-packet and cloud filters
// with used and free counts and a "no space" answer, promiscuous flags per
// VSI and VLAN, mirror rules, wake-up filters and reason, proxy buffers;
// the MAC/VLAN filters of other VSIs (a VF's), and the main VSI's that name a
// queue, steer frames to their queue, and a cloud filter steers a
// tunnelled frame whose inner destination it names (all ones: any) to the
// queue in its bytes 40-41;
// the firmware's own filter of the port address.
#ifndef ZKT_SIM_BRENMOOR_SWITCH_H
#define ZKT_SIM_BRENMOOR_SWITCH_H

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/tunnel_frames.h"

namespace zkt::sim {

class BrenmoorSwitch {
public:
    static constexpr u16 kMacSeid = 2, kPfSeid = 16, kVsiSeid = 512;
    enum ElementType : u8 { kMac = 1, kPf = 2, kVeb = 17, kPv = 18, kVsi = 19 };
    struct Element {
        u8 type = 0;
        u16 uplink = 0, downlink = 0;
        u16 vsi_number = 0;
        bool floating = false;
        std::vector<u8> properties;
    };
    // Table sizes; an add beyond one answers "no space" (16).
    struct Limits {
        u32 macvlan = 512, vlan = 64, tags = 16, etags = 16, mac_etype = 8, etype = 8, cloud = 32, mirror = 4,
            vsis = 384, vebs = 16;
    };

    Limits limits;
    u16 wake_reason = 0;
    u16 port_flags = 0, bad_frame_vsi = 0;
    u16 switch_flags = 0, switch_valid = 0, switch_tags[3] = {};
    u8 switch_mode = 0;
    std::vector<u8> arp_proxy, ns_proxy;

    BrenmoorSwitch();
    // The filter the firmware keeps for the port's LAN address on the main
    // VSI (perfect match, any VLAN): a remove names it only with the
    // ignore-VLAN flag, so one for VLAN 0 leaves it in place.
    void SetDefaultAddress(const u8 *address) { default_address_ = address; }
    bool default_filter() const { return default_filter_; }
    void SetRegisterAccess(std::function<u32(u32)> read, std::function<void(u32, u32)> write)
    {
        read_register_ = std::move(read);
        write_register_ = std::move(write);
    }
    // Answers a switch or filter opcode: false when the opcode is not one.
    bool Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc);

    const std::map<u16, Element> &elements() const { return elements_; }
    // VSI updates that changed the port VLAN tag alone (sim/brenmoor/brenmoor_port_vlan.h).
    u32 port_tag_changes() const { return port_tag_changes_; }
    u16 Promiscuous(u16 seid, u16 vlan) const;
    // Whether a frame reaches the VSI: its promiscuous flags, its MAC/VLAN
    // filters, and, while VLAN filters are installed, only frames tagged
    // with one of their VLANs (unless VLAN promiscuous).
    bool Accepts(u16 seid, const std::vector<u8> &frame) const;
    // The statistics index of a VSI element (0 when there is none).
    u16 VsiNumber(u16 seid) const;
    // The queue a MAC/VLAN filter of a VSI other than the main one sends a
    // frame to (its destination address and the filter's queue number), or
    // -1: how a VF's VSI takes its frames.
    int SteeredQueue(const std::vector<u8> &frame) const;
    // The queue the first cloud filter that meets a tunnelled frame's inner
    // destination sends it to, or -1.
    int CloudQueue(const FoundTunnel &tunnel) const;
    size_t macvlans() const { return macvlan_.size(); }
    size_t vlans() const { return vlan_.size(); }
    size_t cloud_filters() const { return cloud_.size(); }
    size_t mirror_rules() const { return mirror_.size(); }
    const std::vector<std::vector<u8>> &wol_filters() const { return wol_; }
    const std::vector<u8> &replace_record() const { return replace_record_; }

private:
    u32 port_tag_changes_ = 0;
    u16 NewSeid() { return next_seid_++; }
    u32 Count(u8 type) const;
    u8 SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Vsi(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode);
    u8 Filters(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode);
    u8 Tags(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode);
    u8 Mirror(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode);
    u8 Wake(QueueDescriptor &desc, std::vector<u8> &buffer, u16 opcode);

    bool DefaultAddress(const std::vector<u8> &frame) const;

    const u8 *default_address_ = nullptr;
    bool default_filter_ = true;
    std::function<u32(u32)> read_register_;
    std::function<void(u32, u32)> write_register_;
    std::map<u16, Element> elements_;
    u16 next_seid_ = 513;
    u16 next_vsi_number_ = 1;
    u16 next_statistic_ = 1;
    std::map<std::pair<u16, u16>, u16> promiscuous_; // (SEID, VLAN or 0xFFFF) -> flags
    std::vector<std::vector<u8>> macvlan_, vlan_, cloud_;
    struct Steer {
        u16 seid;
        std::vector<u8> row;
    };
    std::vector<Steer> steering_; // MAC/VLAN filters of VSIs other than the main one
    std::map<std::pair<u16, u16>, u16> tags_;  // (SEID, tag) -> queue
    std::map<std::pair<u16, u16>, u16> etags_;
    std::map<std::vector<u8>, u16> control_;   // MAC and Ethertype -> VSI
    std::map<u16, std::vector<u16>> mirror_;   // rule ID -> list
    u16 next_rule_ = 1;
    std::vector<std::vector<u8>> wol_;
    std::vector<u8> replace_record_;
};

} // namespace zkt::sim

#endif
