// The port state behind the simulated 40-gigabit firmware and its PHY and
// link commands: abilities (0x0600, 536 bytes), PHY configuration (0x0601),
// MAC configuration (0x0603), autonegotiation restart (0x0605), link status
// (0x0607, bytes 16-31), interrupt mask (0x0613), advertisement registers
// (0x0614 write, 0x0615 local read, 0x0616 partner read), loopback (0x0618),
// PHY debug (0x0622), PHY activities (0x0626: activity 16 answers the LPI
// counters, durations and the LPI command with status 4; parameter byte 3
// with activity 0 answers the external PHY's link in byte 26 bit 0) and the PHY
// registers (0x0628/0x0629: select 0 internal, 1 the external PHY over MDIO,
// 2 the module over I2C, 3 the Orrimo retimer). Set-loopback values 0, 1, 5 and 6
// become the loopback byte; 8 and 16 switch a BASE-T PHY's external
// loopback on and off. A change of the link posts an 0x0607 event when
// link events are enabled.
//
// A restart of an up link takes it down for the retrain time and brings it
// back at the speed it had (sim/blocks/link_retrain.h; a link-up delay
// replaces the time).
//
// The link model (on once a link-up delay is set): a set-PHY-config takes the
// link down and brings it up the delay later at the speed it resolves to —
// with autonegotiation the fastest speed asked for, without it the one
// speed forced (two or none: no link) — with the FEC the request names
// (RS before KR; automatic takes what the abilities offer). The link sink
// hears every change (the model mirrors it into the link status register).
#ifndef ZKT_SIM_BRENMOOR_PORT_H
#define ZKT_SIM_BRENMOOR_PORT_H

#include <functional>
#include <map>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/link_retrain.h"
#include "sim/brenmoor/brenmoor_mdio.h"

namespace zkt::sim {

struct BrenmoorPortState {
    u8 phy_type = 0x19;       // the link's PHY type: 40GBASE-SR4, as the PHY-type set
    u8 link_speed = 0x10;     // speed code
    u8 link_info = 0x41;      // bit 0 up, bit 6 media available
    u8 an_info = 0x01;        // bits 5/6 transmit/receive pause
    u8 ext_info = 0;
    u8 loopback = 0;
    u16 max_frame_size = 9728;
    u8 config = 0x04;         // byte 26: FEC bits 0-1, CRC bit 2, pacing bits 3-6
    u64 phy_types = 0x2000000ull; // the PHY-type set, 40 bits
    u8 speeds = 0x3C;         // abilities byte 4
    u8 abilities = 0x18;      // abilities byte 5
    u16 eee_capability = 0x0;
    u32 eee_control = 0;
    u8 low_power_ctrl = 0;
    u8 fec_config = 0x0C;     // abilities byte 14
    u8 module_type[3] = {0x01, 0x02, 0x03};
    u16 initial_eee_capability = 0; // reported with "report initial values"
    bool lse_enabled = false;
    u64 local_advt = 0, partner_advt = 0x0000C0DE0001ull;
    u16 int_mask = 0;
    u8 phy_debug = 0;
    u8 lb_bytes[4] = {};
    u32 lpi_tx_count = 0, lpi_rx_count = 0, lpi_tx_duration = 0, lpi_rx_duration = 0;
    u32 activity_status = 4;
    // The plugged module's EEPROM at I2C address 0xA0 (PHY select 2): a
    // QSFP+ identifier (0x0D) in byte 0; writes change it.
    u8 module_eeprom[256] = {0x0D};
};

class BrenmoorPort {
public:
    BrenmoorPortState state;
    BrenmoorMdio *mdio = nullptr; // the external PHY of PHY select 1
    // Set-loopback values the firmware refuses ("not permitted").
    std::function<bool(u8 value)> refuse_loopback;
    // Whether a dropped link holds the link down (the link status answer
    // reads down while it does).
    std::function<bool()> link_held_down;

    // Answers a PHY or link opcode: false when the opcode is not one of them.
    bool Answer(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc);
    void SetEventSink(std::function<void(const QueueDescriptor &)> sink) { events_ = std::move(sink); }
    // Called when an 0x0605 command asks for an autonegotiation restart.
    void SetRestartSink(std::function<void()> sink) { restart_ = std::move(sink); }
    // Brings the link up or down; posts the link event when enabled.
    void SetLink(bool up);
    // The link model: its delay (0: off, the link staying up at the speed
    // each configuration resolves to), how it waits on virtual time, and
    // who hears the link change (up, firmware speed bit).
    u64 link_up_delay_ns = 0;
    void SetScheduler(std::function<void(u64, std::function<void()>)> schedule)
    {
        retrain_.SetScheduler(schedule);
        schedule_ = std::move(schedule);
    }
    void SetLinkSink(std::function<void(bool, u8)> sink) { link_sink_ = std::move(sink); }
    // A restart of an up link (an autonegotiation restart by 0x0605 or by
    // the MAC's link-mode configuration): the link goes down and comes back
    // at the same speed the retrain time later (`link-up-delay` when set,
    // else the SerDes media's time at that speed). A link that is down
    // stays down.
    void RestartLink();
    // The speed code in Mb/s (0: none).
    static u32 SpeedMbps(u8 speed);
    // The speed a configuration resolves to (0: no link).
    static u8 ResolvedSpeed(u8 abilities, u8 speeds);
    u16 Register(u8 select, u8 device, u32 reg) const;
    // A register of PHY select 0, 2 or 3 (3: the Orrimo retimer).
    void PokeRegister(u8 select, u8 device, u32 reg, u32 value) { registers_[Key(select, device, reg)] = value; }

private:
    void LinkStatus(QueueDescriptor &desc) const;
    u8 PhyRegister(QueueDescriptor &desc, bool write);
    static u64 Key(u8 select, u8 device, u32 reg) { return (u64)select << 40 | (u64)device << 32 | reg; }

    std::function<void(const QueueDescriptor &)> events_;
    std::function<void()> restart_;
    std::function<void(u64, std::function<void()>)> schedule_;
    std::function<void(bool, u8)> link_sink_;
    u32 configs_ = 0; // set-PHY-configs so far: a later one overrides a pending link-up
    LinkRetrain retrain_;
    void Configured();
    std::map<u64, u32> registers_; // PHY selects 0, 2 and 3
};

} // namespace zkt::sim

#endif
