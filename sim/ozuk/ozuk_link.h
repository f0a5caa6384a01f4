// The link side of the 100-gigabit firmware peer, per logical port: the PHY
// types and capabilities it reports (per report mode), media and media
// cage, the configuration last set (0x0601), link up or down with its speed
// after a restart (0x0605) decided by the configuration and the media,
// link-status events (0x0607) when enabled, the event mask (0x0613), MAC
// configuration (0x0603), port parameters (0x0203), MAC loopback (0x0620),
// PHY debug mode (0x0622) and the identify LED (0x06E9). Beside it the
// function's alternate RAM (0x0900-0x0906, 2048 words, the alternate MAC of
// each PF at 64 x PF), the managed MAC addresses (0x0107/0x0108) and the RSS
// keys and lookup tables (0x0B02-0x0B05).
#ifndef ZKT_SIM_OZUK_LINK_H
#define ZKT_SIM_OZUK_LINK_H

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/core/faults.h"

namespace zkt::sim {

class VirtualClock;

class OzukLinkPeer {
public:
    static constexpr u32 kPorts = 8;
    static constexpr u32 kAltRamWords = 2048;
    struct Port {
        // Reported PHY types: the default, and per report mode (0, 2, 4).
        u64 phy_low = 0x0018000000000000ull; // 100 Gb/s CR4 and SR4
        u64 phy_high = 0;
        std::map<u8, std::pair<u64, u64>> mode_types;
        u8 caps = 0x03;
        u8 low_power = 0;
        u16 eee_cap = 0;
        u16 eeer = 0;
        u8 fec_options = 0x0E;
        u8 byte35 = 1; // bit 0 clear: lenient link mode
        std::array<u8, 3> module_type = {0x11, 0x00, 0x01};
        u32 phy_oui = 0;
        u8 extended_compliance = 0;
        u8 qualified_modules = 0;
        bool media = true;
        bool cage = true;
        bool link_allowed = true;
        // The configuration last set.
        bool configured = false;
        std::array<u8, 24> cfg{};
        // The link.
        bool up = false;
        u16 speed = 0;       // firmware link speed
        u64 active_low = 0;  // the PHY type the link runs on
        u64 active_high = 0;
        bool lse = false;
        // Bytes of the link-status answer a setting or test holds at a
        // value (-1: the link's own).
        std::array<int, 32> status_bytes = MakeFreeStatus();
        u16 event_mask = 0;
        u16 port_params = 0;
        u16 port_vsi = 0;
        bool identify_led = false;
        std::vector<std::pair<u64, bool>> led_history; // (virtual ms, on)
    };
    std::array<Port, kPorts> ports;
    u16 max_frame_size = 0;
    bool mac_loopback = false;
    std::array<u8, 4> phy_debug{};
    std::vector<u32> alt_ram = std::vector<u32>(kAltRamWords);
    bool alt_written = false;
    std::array<std::array<u8, 6>, kPorts> macs{};
    std::map<u16, std::vector<u8>> rss_keys;                    // by VSI
    std::map<std::pair<u16, u8>, std::vector<u8>> rss_luts;      // by VSI and table type
    u32 pf = 0;
    // A restart (0x0605) takes an up link down for this long (0: at once);
    // unset, for the time the port's media takes to train at its speed.
    std::optional<u64> link_up_delay_ms;
    // The down time of a restart on the port.
    u64 RestartDownMs(const Port &port) const;

    OzukLinkPeer();
    static std::array<int, 32> MakeFreeStatus()
    {
        std::array<int, 32> bytes;
        bytes.fill(-1);
        return bytes;
    }
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    // The function's faults: a dropped link reads down, and comes back the
    // retrain time after the drop.
    Faults *faults = nullptr;
    bool HeldDown(u32 lport);
    // Events to the admin receive ring; the link of a port as it changes.
    std::function<void(const QueueDescriptor &)> on_event;
    std::function<void(u32 lport, const Port &)> on_link;
    std::function<void(const std::string &)> trace;

    static bool Handles(u16 opcode);
    u8 Answer(QueueDescriptor &desc, std::vector<u8> &buffer);
    // The link as the port's configuration and media decide it; an event
    // when it changed and events are enabled.
    void Settle(u32 lport);
    // The alternate MAC of each PF from the managed addresses.
    void SeedAlternateMacs();
    // The PHY types a report mode answers.
    std::pair<u64, u64> Reported(const Port &port, u8 mode) const;
    // Firmware link speed of a single PHY type (0x8000 unknown).
    static u16 SpeedOfType(u64 low, u64 high);

private:
    u8 PhyCaps(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 LinkStatus(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Alternate(QueueDescriptor &desc);
    u8 ManageMac(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Rss(QueueDescriptor &desc, std::vector<u8> &buffer);
    Port &PortOf(const QueueDescriptor &desc) { return ports[desc[16] % kPorts]; }
    u64 NowMs() const;
    VirtualClock *clock_ = nullptr;
};

} // namespace zkt::sim

#endif
