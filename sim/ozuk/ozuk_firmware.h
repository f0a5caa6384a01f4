// The firmware peer of the simulated 100-gigabit function: it answers the
// admin commands arriving on any of its control-queue register sets and on
// the register window, and keeps a log of every command.
//
// Commands: version (0x0001), driver version (0x0002), queue shutdown
// (0x0003), PF context (0x0004), function and device capabilities
// (0x000A/0x000B, 32-byte elements; return code 9 with the count needed in
// bytes 20-23 when the buffer is short), PXE clear (0x0110), the switch
// configuration (0x0200: 6-byte elements from a cursor, ports then the
// default VSI), resources (0x0008/0x0009: the NVM, the change lock and the
// global configuration lock with an owner, the firmware's time-out, busy
// with the time left, "no work" for the global lock, return code 12), ID
// pools per resource type (0x0208/0x0209), side-band messages (0x0C00: a
// register file per destination), the NVM (sim/ozuk/ozuk_nvm.h): read of the
// shadow RAM, of a module by its pointer word or of the flash itself (flag
// 0x80) (0x0701), erase and update with their completion events (0x0702,
// 0x0703; read-only words answer return code 1), configuration (0x0704,
// 0x0705), checksum verify and recalculate (0x0706), write activate with its
// event (0x0707), factory settings (0x0708) and the firmware log (0xFF11);
// the EMP reset (0x0709, the model's hook runs after the answer), package
// data and component tables (0x070A/0x070B); the link and PHY commands, the
// alternate RAM, managed MACs and RSS tables (sim/ozuk/ozuk_link.h); package
// downloads (0x0C40, under the global configuration lock; the last buffer
// makes later takers of the lock find no work), section upload from the
// active package (0x0C41), package updates (0x0C42, under the change lock)
// and the package list (0x0C43) (sim/ozuk/ozuk_pkg_store.h).
// An unknown opcode answers return code 3.
#ifndef ZKT_SIM_OZUK_FIRMWARE_H
#define ZKT_SIM_OZUK_FIRMWARE_H

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/firmware_capabilities.h"
#include "sim/blocks/model_log.h"
#include "sim/blocks/sfp_module.h"
#include "sim/core/faults.h"
#include "sim/ozuk/ozuk_dfx_peer.h"
#include "sim/ozuk/ozuk_link.h"
#include "sim/ozuk/ozuk_nvm.h"
#include "sim/ozuk/ozuk_pkg_store.h"

namespace zkt::sim {

// Return codes of the peer's answers.
namespace ozuk_rc {
constexpr u8 kOk = 0, kNoEntry = 2, kExists = 13, kInvalid = 14, kNoSpace = 16;
} // namespace ozuk_rc

class VirtualClock;

class OzukFirmware {
public:
    // Where a command arrived: one of the register sets, or the window.
    enum Channel {
        kAdmin,
        kTools,
        kType6,
        kType7,
        kMailbox,
        kSideband,
        kType8,
        kType9,
        kWindow,
        kChannels,
    };
    static constexpr u16 kNoVsi = 0xFFFF;

    struct Command {
        Channel channel;
        QueueDescriptor request{}; // as the host sent it
        QueueDescriptor answer{};  // as the peer answered it (before the transport's flags)
        std::vector<u8> buffer_in;
        std::vector<u8> buffer_out;
    };

    // What the firmware reports; set from the model's settings.
    u16 fw_major = 1, fw_minor = 17, fw_patch = 0;
    u16 api_major = 1, api_minor = 5, api_patch = 0;
    u32 fw_build = 0x00012345;
    CapabilityList device_caps;
    CapabilityList function_caps;
    u32 switch_ports = 1;
    u16 switch_id = 0x10;
    u16 default_vsi = 8;
    u16 default_vsi_type = 2; // the default VSI element's type (2 a VSI; a knob for tests)
    u32 switch_page = 64; // elements per answer at most
    u16 pf = 0;
    // Knob: capability and switch answers claim this many more elements
    // than they carry.
    u32 overstated_count = 0;

    OzukNvm nvm;
    // The simulator model's layouts (sim/ozuk/ozuk_traxim_peer.cpp): NVM
    // read, erase and update with byte 16 the command flags, byte 17 the
    // module pointer, bytes 18-19 the length and 20-23 the byte offset (and
    // their events alike), and "no work" on a resource request answered as
    // return code 13.
    bool simulator_layout = false;
    // Knob: in the simulator's layout, the checksum command (0x0706)
    // answers this value in bytes 18-19 (0: as computed).
    u16 simulator_checksum_answer = 0;
    u32 resource_timeout_ms = 180000; // how long a grant lasts, as its answer reports
    u8 activation_flags = 0;          // of the last write activate
    u8 reset_type_perst = 0;          // bit 0 of byte 19 in update events

    OzukFirmware();
    void SetClock(VirtualClock *clock)
    {
        clock_ = clock;
        link.SetClock(clock);
    }
    // Events go to the receive ring of the channel the command came on.
    void SetEventSink(std::function<void(Channel, const QueueDescriptor &)> sink) { events_ = std::move(sink); }
    // The NVM answers busy (return code 12) to the next n reads, erases and
    // updates of a flash module; the hook tells the model (which mirrors it
    // in a register).
    void SetNvmBusy(u32 commands) { nvm_busy_ = commands; }
    std::function<void(bool busy)> on_nvm_busy;
    // Knob: this many events of another opcode (0x0680) go before each
    // completion event.
    u32 interleaved_events = 0;
    // Knobs: a resource held by someone else for this long; the global lock
    // answers "no work needed".
    void HoldResource(u16 resource, u64 remaining_ms);
    void SetGlobalLockNoWork(bool no_work) { device_->global_no_work = no_work; }
    // The channel holding a resource: -1 for none, -2 for someone outside
    // this function (another function of the device, or a knob's holder);
    // -1 too once the holder's grant has run its time.
    int ResourceOwner(u16 resource) const;
    // The functions of one device share the package store and the change
    // and global configuration locks: this function joins the other's.
    void ShareDeviceWith(OzukFirmware &other) { device_ = other.device_; }
    // Side-band registers per destination device.
    std::map<u64, u32> sideband_registers;
    // Side-band messages for the SerDes chips (sim/ozuk/ozuk_serdes.h): true
    // when the message was theirs, ok whether it succeeded.
    std::function<bool(u8 destination, bool write, u32 address, u32 *value, bool *ok)> serdes;

    // Another family's firmware on the same device (a personality of this
    // peer) takes a command before the peer does: true with *rc set when it
    // answered it.
    std::function<bool(Channel, QueueDescriptor &, std::vector<u8> &, u8 *rc)> personality;
    // The function's faults: a "firmware" command fault answers the command
    // with its status before anyone else sees it, carrying nothing out; a
    // "firmware" event fault withholds the completion event of a command
    // that was carried out (erase, update, write activate).
    Faults *faults = nullptr;
    DescriptorQueueEngine::Outcome Answer(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer);
    // The PHY firmware's DFX lane commands (0x0682).
    OzukDfxPeer dfx;

    // A text file that gets one line per command ("<channel> 0x<opcode>")
    // and per note, as they happen (none when empty).
    std::string trace_path;
    void Trace(const std::string &line) const;
    static const char *ChannelName(Channel channel);

    // The most recent commands (model_log.h's CommandLog).
    const std::vector<Command> &commands() const { return commands_.entries(); }
    void ClearCommands() { commands_.Clear(); }
    void SetCommandLogLimits(size_t entries, size_t bytes) { commands_.SetLimits(entries, bytes); }
    // Opcodes of the log in order.
    std::vector<u16> Opcodes() const;
    // Writes the log for an outside decoder: per command the channel (u32),
    // the request and the answer (32 bytes each), then the buffer in and the
    // buffer out, each as a u32 length and its bytes.
    bool WriteLog(const std::string &path) const;

    // The embedded switch's VSIs (0x0210 to 0x0213): number → the 128-byte
    // properties block as last sent. The function's pool holds this many;
    // numbers it hands out start at vsi_pool_base. The default VSI exists
    // from the start.
    u32 vsi_pool_size = 16;
    u16 vsi_pool_base = 16;
    std::map<u16, std::vector<u8>> vsis;
    std::set<u16> kept_vsis; // freed with the allocation kept

    // The switch's rule table (0x02A0 add, 0x02A1 update, 0x02A2 remove) by
    // rule index: lookup elements as sent; VSI and prune lists by list ID.
    struct Rule {
        u16 type = 0; // 0 receive, 1 transmit
        u16 recipe = 0;
        u16 source = 0;
        u32 action = 0;
        std::vector<u8> header;
    };
    std::map<u16, Rule> rules;
    // Whether the switch hands a frame arriving at the port to the VSI: a
    // MAC, MAC VLAN or ethertype rule matching it, a receive promiscuous
    // rule of its address class, or a receive default-VSI rule, each
    // forwarding to the VSI (itself, a list holding it, or a queue). Without
    // one the frame is dropped.
    bool Accepts(const std::vector<u8> &frame, u16 vsi) const;
    std::map<u16, std::set<u16>> vsi_lists; // ID → hardware VSI numbers
    std::map<u16, std::set<u16>> prune_lists;
    u16 max_rules = 512;
    // Large actions (element type 2) by ID, against IDs handed out for
    // resource types 0x0A-0x0C; mirror rules (0x0260/0x0261) by rule ID;
    // storm control (0x0280/0x0281): broadcast and multicast thresholds and
    // control bits. 0x0204 lists the resource types handed out (8 bytes
    // each: type, count in use), 0x020A the IDs of one type from a cursor.
    std::map<u16, std::vector<u32>> large_actions;
    struct MirrorRule {
        u16 type = 0;
        u16 destination = 0;
        std::vector<u16> vsis; // as sent: index, bit 15 = added
    };
    std::map<u16, MirrorRule> mirror_rules;
    // The plug-in module behind the I2C commands of the link topology
    // (0x06E2/0x06E3, any topology address) and the module-EEPROM command
    // 0x06EE (with its page select).
    SfpModule module;
    // The transmit scheduler's elements by TEID (0x0401 add, 0x0403
    // configure, 0x0404 query, 0x0409/0x040A suspend and resume, 0x040F
    // delete) and its default topology (0x0400): the element types of each
    // branch, element k on layer k, every branch starting at the shared root.
    // A parent takes at most sched_fanout children.
    struct SchedElement {
        std::array<u8, 24> record{}; // parent TEID, node TEID, data part
        bool suspended = false;
    };
    std::map<u32, SchedElement> sched;
    // Elements added (0x0401, queue leaves) take TEIDs from here on; the
    // default topology's are below.
    static constexpr u32 kFirstAddedTeid = 0x1000;
    std::vector<std::vector<u8>> sched_branches = {{1, 2, 4, 3, 3, 3, 3, 3, 5}};
    u32 sched_fanout = 8;
    // Rate-limit profiles (0x0410 add, 0x0411 query, 0x0415 remove) by
    // (level, profile ID): the 12-byte records as added; IDs per level from 1.
    std::map<std::pair<u8, u16>, std::array<u8, 12>> rl_profiles;
    u32 storm[3] = {};
    // IDs handed out per resource type (shared bit cleared), until freed.
    std::map<u16, std::set<u16>> allocated_ids;

    // LLDP and DCB: the local and remote MIBs (frames of up to 1500 bytes,
    // the LLDPDU at byte 14), the mode (the CEE configuration answers "no
    // such element" in IEEE mode), the agents and the PFC settings.
    struct Lldp {
        std::vector<u8> local_mib;
        std::vector<u8> remote_mib;
        bool ieee_mode = true;
        std::array<u8, 32> cee_cfg{};
        bool agent_running = true;
        bool agent_persist = false;
        bool mib_change_events = true;
        bool dcbx_running = true;
        u8 last_set_mib_type = 0;
        u8 pfc_mode = 0;
        u8 ignored_tcs = 0;
        bool dcb_enabled = false;
        // TEIDs of TCs 0-7 in the port-ETS answer; empty: the root's
        // children in TEID order.
        std::vector<u32> port_ets_teids;
    } lldp;

    // Modules in the cages of the logical ports (sim/ozuk/ozuk_port_modules.cpp),
    // by port: the module-EEPROM command (0x06EE) of a port that has one, and
    // the I2C commands (0x06E2/0x06E3) on its cage's node handle, reach it
    // instead of the plug-in module above. An SFP cage (17, 18) holds the
    // serial-ID block, a QSFP cage (19, 20) the lower page and upper page 00h;
    // only page 0 is held. Reads of an absent module or of a failing offset
    // answer return code 2.
    struct PortModule {
        u16 cage_type = 17;
        u16 node_handle = 0;
        std::array<u8, 256> image{};
        bool present = true;
        std::set<u32> failing;
    };
    std::map<u8, PortModule> port_modules;
    // The node handle of a port's cage that holds the plug-in module.
    static constexpr u16 kPlugInCageHandle = 0x00F0;
    // DNL P-Stores (0x0683): (store, index) → word; store 30 is the global
    // one, the others are the logical ports'. A word never set reads 0.
    std::map<std::pair<u8, u16>, u32> dnl_pstores;
    // The DNL engine's status (0x0680): its state (parameter byte 1, bits
    // 2-0), error code (answer bytes 2-3) and library version (bytes 8-9).
    u8 dnl_state = 0;
    u16 dnl_error = 0;
    u8 dnl_version_major = 1, dnl_version_minor = 0;

    // Link management (0x0622): byte 19 of each command, in order. Link
    // topology (0x06E0, sim/ozuk/ozuk_link_topology.cpp): the cage of a
    // logical port below topology_ports is its port module's node handle and
    // cage type (return code 2 without one); a port at or past the count
    // answers 18; a query naming no port asks for the function's own port
    // (topology_own_port, or the PF number when negative).
    std::vector<u8> link_management;
    // PHY and pin commands (sim/ozuk/ozuk_phy_commands.cpp): autonegotiation
    // restarts (0x0605), the last PHY and MAC loopback bytes (0x0619 byte 19,
    // 0x0620 byte 16), DNL engine runs (0x0681: bytes 17-19 of each), the
    // clause-45 registers by (device, register) (0x06E4/0x06E5; a register
    // never written reads 0) and the GPIO pins by (controller handle, pin)
    // (0x06EC/0x06ED).
    u32 an_restarts = 0;
    u8 phy_loopback = 0, mac_loopback = 0;
    std::vector<std::array<u8, 3>> dnl_runs;
    std::map<std::pair<u8, u16>, u16> mdio;
    std::map<std::pair<u16, u8>, bool> gpio;
    // The GPIO controllers the link topology names: context, handle, part
    // number and pins (a pin past them answers return code 2): the IO block
    // and the expander (part 0x21 unless setting `gpio-expander-part`).
    struct GpioController {
        u8 context;
        u16 handle;
        u8 part;
        u8 pins;
    };
    std::array<GpioController, 2> gpio_controllers = {{{0, 0x0101, 0, 24}, {3, 0x0121, 0x21, 16}}};
    u32 topology_ports = 8;
    int topology_own_port = -1;
    // Commands answered outside this file (the data path's LAN queue
    // commands and the MAC loopback), consulted for opcodes the switch above
    // does not know; and observers told of every command once answered.
    std::map<u16, std::function<u8(Channel, QueueDescriptor &, std::vector<u8> &)>> extra_commands;
    std::vector<std::function<void(const Command &)>> observers;
    // A leaf element (a transmit queue) under the parent; its new TEID.
    u32 AddSchedLeaf(u32 parent);
    // The link commands per logical port, the alternate RAM, managed MAC
    // addresses and RSS tables (sim/ozuk/ozuk_link.h).
    OzukLinkPeer link;
    Channel link_event_channel = kAdmin; // the channel of the last link-status query
    // The EMP reset command (0x0709) is answered, then this runs.
    std::function<void()> on_emp_reset;
    // Update preparation: the package data (0x070A) and the component tables
    // (0x070B) with their transfer flags; each table is answered with
    // component_response and response_code (bytes 16 and 17).
    std::vector<u8> package_data;
    std::vector<std::pair<u8, std::vector<u8>>> component_tables;
    u8 component_response = 0, response_code = 0;
    // Write activate announces pending updates (capabilities 73, 75, 77)
    // until the EMP reset ends; a rollback drops them and brings back the
    // previous copy of each module erased since the last EMP reset.
    void SetPendingUpdates(u8 activation);
    void ClearPendingUpdates();
    // After an EMP reset the firmware runs what the active NVM module holds:
    // the version record at module byte 0x400 (major, minor, patch, then
    // 0x5A), when the module carries one.
    static constexpr u32 kVersionRecord = 0x400;
    void AdoptModuleVersion();

    std::vector<u8> driver_version; // the last 0x0002's four bytes and text
    u32 shutdown_requests = 0;
    u8 last_unloading = 0;
    int pf_context = -1;
    u32 pxe_clears = 0;
    OzukPkgStore &pkg_store() { return device_->pkg_store; }

    // Switch recipes (sim/ozuk/ozuk_recipes.cpp): 64-byte elements by recipe
    // ID (0x0290 add; 0x0292 get answers a root's chain, the recipes of its
    // recipe set with the root last, return code 2 for an unknown recipe;
    // recipe 1 holds the template element), the recipe set of each of 256
    // profiles (0x0291 map, 0x0293 get), and counts of the gets for tests.
    // The firmware's own recipes 0-9 each match one word; recipe IDs handed
    // out (resource type 5) start after them.
    std::map<u8, std::array<u8, 64>> recipes = DefaultRecipes();
    std::array<u64, 256> profile_recipes{};
    u32 recipe_gets = 0, profile_map_gets = 0;
    static std::map<u8, std::array<u8, 64>> DefaultRecipes();
    // What a firmware reset makes the switch forget, for tests of replay:
    // rules, VSI and prune lists, large actions, the recipes the host made
    // with their IDs, and the profiles' recipe sets.
    void ForgetSwitch();
    // What a whole firmware reset makes it forget besides the switch
    // (sim/ozuk/ozuk_firmware_reset.cpp): the scheduler's elements beyond
    // the default topology (a fresh one answers the next 0x0400), its
    // rate-limit profiles, the classification profiles and VSI groups
    // updates wrote (the tables go back to the active package's), and the
    // resource IDs handed out.
    void ForgetAfterReset();

private:
    u8 SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer) const;
    u8 RecipeCommand(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Resource(Channel channel, QueueDescriptor &desc, bool request);
    u8 IdPool(QueueDescriptor &desc, std::vector<u8> &buffer, bool allocate);
    u8 Sideband(std::vector<u8> &buffer);
    u8 VsiCommand(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 SwitchRules(QueueDescriptor &desc, std::vector<u8> &buffer);
    bool LargeActionIdKnown(u16 id) const;
    u8 Scheduler(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 I2cCommand(QueueDescriptor &desc, std::vector<u8> &buffer);
    bool PortModuleCommand(QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc);
    u8 DnlRead(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 DnlStatus(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 LinkTopology(QueueDescriptor &desc);
    u8 PhyCommand(QueueDescriptor &desc);
    u8 LldpCommand(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 PortEts(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 MirrorCommand(QueueDescriptor &desc, const std::vector<u8> &buffer);
    u8 ResourceQuery(QueueDescriptor &desc, std::vector<u8> &buffer);
    bool SimulatorCommand(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer, u8 *rc);
    u8 NvmCommand(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 NvmRead(const QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 NvmUpdate(const QueueDescriptor &desc, const std::vector<u8> &buffer);
    u8 NvmErase(const QueueDescriptor &desc);
    // Module contents before their first erase since the last EMP reset,
    // by byte offset: the copies a rollback returns to.
    std::map<u32, std::vector<u8>> previous_copies_;
    void Event(Channel channel, const QueueDescriptor &desc, u16 retval);
    u64 NowMs() const;

    struct Owner {
        int channel = -1; // -2: someone outside
        u64 until_ms = 0;
        const OzukFirmware *who = nullptr; // the function holding it
    };
    // What the functions of one device share.
    struct Device {
        OzukPkgStore pkg_store;
        std::map<u16, Owner> locks; // the change and global configuration locks
        bool global_no_work = false;
    };
    std::map<u16, Owner> &OwnersOf(u16 resource) const;
    mutable std::map<u16, Owner> owners_;
    std::shared_ptr<Device> device_ = std::make_shared<Device>();
    std::map<u16, u16> next_ids_;
    bool vsis_seeded_ = false;
    u16 next_rule_ = 0;
    u32 next_teid_ = kFirstAddedTeid;
    std::map<u8, u16> next_profile_;
    u32 nvm_busy_ = 0;
    VirtualClock *clock_ = nullptr;
    std::function<void(Channel, const QueueDescriptor &)> events_;
    CommandLog<Command> commands_;
};

} // namespace zkt::sim

#endif
