// The simulated machine: PCI segments, buses, devices and functions, each
// function with its configuration space, its BARs and the device model behind
// them, and the address decoding of memory and I/O-port accesses.
#ifndef ZKT_SIM_MACHINE_H
#define ZKT_SIM_MACHINE_H

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/config_space.h"
#include "sim/core/device_model.h"
#include "zel_types.h"

namespace zkt::sim {

class Machine;
class PhysicalMemory;

// The memory-mapped configuration window of segment 0 (buses 0-255, 1 MiB a
// bus), where the firmware's MCFG table says it is; 32-bit BARs are placed
// below it.
constexpr u64 kConfigWindowBase = 0xE0000000ull;
constexpr u64 kConfigWindowSize = 256ull << 20;
constexpr u64 kMemory32Base = 0xC0000000ull;
class VirtualClock;

struct PciAddress {
    u16 segment = 0;
    u8 bus = 0;
    u8 device = 0;   // 0-31
    u8 function = 0; // 0-7

    auto operator<=>(const PciAddress &) const = default;
    std::string ToString() const;
    // "[segment:]bus:device.function" in hexadecimal; false for a bad text.
    static bool Parse(const std::string &text, PciAddress *address);
};

enum class BarKind { None, Memory32, Memory64, Io };

struct BarSpec {
    BarKind kind = BarKind::None;
    u64 size = 0;           // a power of two: memory 16 bytes and up, I/O 4 to 256 bytes
    bool prefetchable = false;
    u64 address = 0;        // 0: placed by the machine
};

class SimFunction {
public:
    SimFunction(Machine *machine, PciAddress address, bool bridge);

    const PciAddress &address() const { return address_; }
    Machine *machine() const { return machine_; }
    bool is_bridge() const { return bridge_; }
    ConfigSpace &config() { return config_; }

    void SetIds(u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem);
    void SetClass(u32 class_code); // base << 16 | sub << 8 | interface
    void SetRevision(u8 revision);
    void SetInterruptPin(u8 pin);
    // Bridges: bus numbers (also writable through configuration space).
    void SetBusNumbers(u8 primary, u8 secondary, u8 subordinate);
    u8 secondary_bus() const;
    u8 subordinate_bus() const;

    // Declares a BAR; false with the reason for a bad declaration.
    bool SetBar(int index, const BarSpec &spec, std::string *error);
    const BarSpec &bar(int index) const { return bars_[index]; }
    int bar_count() const { return bridge_ ? 2 : 6; }
    // The address the BAR decodes now (from its configuration registers).
    u64 BarAddress(int index) const;
    void PlaceBar(int index, u64 address);

    // Accesses from the bus: these go through the masks, and BAR and command
    // writes change the machine's address decoding. A function without power
    // reads all ones and ignores writes; a write of a slot's power-controller
    // bit switches the power of what sits behind the bridge.
    u32 ConfigRead(u32 offset, unsigned width);
    void ConfigWrite(u32 offset, unsigned width, u32 value);

    // Replaces the configuration bytes with a dump's (no BARs: those are
    // declared) and sets the masks of the capabilities it holds. False with
    // the reason when the dump's header type does not fit the function.
    bool LoadConfig(const std::vector<u8> &bytes, std::string *error);

    // Slot power: without it the function is gone from the bus; back on, its
    // configuration is at its power-on state (no BARs, command and bus numbers
    // cleared) until software restores it.
    bool powered() const { return powered_; }
    // The link above the function down (it reads all ones, keeping its
    // state) or up again.
    void SetLinkDown(bool down);
    void PowerOff();
    void PowerOn();
    // Keeps the configuration as the power-on state (the machine does this
    // once the topology is built).
    void RecordPowerOnState();
    // Whether the function has the 4096-byte space of a PCI Express function
    // (it had the capability when the machine was built), or 256 bytes.
    u32 config_size() const { return express_ ? ConfigSpace::kSize : 256; }

    // The OS driver bound to the function (shown as its "driver" link in sysfs).
    const std::string &os_driver() const { return os_driver_; }
    void SetOsDriver(const std::string &name) { os_driver_ = name; }

    // The VFs of its SR-IOV capability enabled when the machine starts
    // (sim/core/virtual_functions.h).
    u16 vfs_at_start() const { return vfs_at_start_; }
    void SetVfsAtStart(u16 count) { vfs_at_start_ = count; }

    // The offset of the PCI Express capability when the function is a port
    // with a slot, else 0.
    u8 SlotCapability() const;

    // The command bits (I/O 0x1, memory 0x2) that turn on the decoding of
    // the BARs the function declares.
    u32 DecodeEnableBits() const;

    bool memory_enabled() const { return (config_.Get(0x04, 2) & 0x2) != 0; }
    bool io_enabled() const { return (config_.Get(0x04, 2) & 0x1) != 0; }
    bool bus_master() const { return (config_.Get(0x04, 2) & 0x4) != 0; }

    DeviceModel *model() { return model_.get(); }
    void SetModel(std::unique_ptr<DeviceModel> model) { model_ = std::move(model); }
    // The faults armed on the function: its model's, or, for a function
    // without a model (a bridge), its own, which only configuration-space
    // faults reach.
    Faults &injected_faults() { return model_ ? model_->injected_faults() : faults_; }

private:
    Machine *machine_;
    PciAddress address_;
    bool bridge_;
    ConfigSpace config_;
    BarSpec bars_[6];
    std::unique_ptr<DeviceModel> model_;
    Faults faults_;
    bool powered_ = true;
    bool express_ = false;
    std::unique_ptr<ConfigSpace> power_on_;
    std::string os_driver_;
    u16 vfs_at_start_ = 0;
};

class Machine {
public:
    Machine() = default;
    Machine(const Machine &) = delete;
    Machine &operator=(const Machine &) = delete;

    // A new function; null with the reason when the address is taken.
    SimFunction *AddFunction(const PciAddress &address, bool bridge, std::string *error);
    // The function at an address, in the same time whatever the machine's
    // size (every configuration request of the simulated driver asks).
    SimFunction *Find(const PciAddress &address);
    // Takes a function off the bus (a virtual function that goes away); false
    // when there is none at the address.
    bool RemoveFunction(const PciAddress &address);
    // Every function in address order.
    std::vector<SimFunction *> Functions();
    // The functions that have power, in address order: what the bus shows.
    std::vector<SimFunction *> Present();

    // Switches the power of the functions behind a bridge's slot.
    void SetSlotPower(SimFunction &bridge, bool on);
    // Holds the functions behind a bridge in reset (a secondary bus reset):
    // they read all ones until released, and come back from reset, in
    // their power-on state.
    void HoldInReset(SimFunction &bridge, bool hold);
    // Takes the link of the functions behind a bridge down (Link Disable):
    // they read all ones until it is up again.
    void SetLinkDown(SimFunction &bridge, bool down);

    // Places the BARs that have no address and opens the bridges' windows
    // over what lies behind them, as firmware does; then hands every model
    // its host.
    void AssignResources();
    // Hands every model its host, then enables the VFs the functions start
    // with.
    void Attach(VirtualClock *clock, PhysicalMemory *memory, std::function<void(SimFunction &)> raise_interrupt);
    VirtualClock *clock() const { return clock_; }
    // The faults of the host itself: what belongs to no function (the OS
    // layer's own DMA blocks).
    Faults &injected_faults() { return faults_; }

    // A BAR access target.
    struct Target {
        SimFunction *function = nullptr;
        int bar = 0;
        u64 offset = 0;
    };
    bool DecodeMemory(u64 physical, u64 length, Target *target);
    bool DecodeIo(u32 port, unsigned width, Target *target);

    // Memory and port accesses as the processor makes them: the configuration
    // window reaches the functions' configuration spaces, BARs reach their
    // device model, DMA memory is read and written, anything else reads all
    // ones and drops writes.
    u64 ReadMemory(u64 physical, unsigned width);
    void WriteMemory(u64 physical, unsigned width, u64 value);
    // Whether the device model behind a BAR address refuses the access
    // (a register fault armed on it, then DeviceModel::FailsAccess); false
    // for anything else.
    bool MemoryAccessFails(u64 physical, unsigned width, bool write);
    // A driver's access: false, with nothing read or written, where
    // MemoryAccessFails says the model refuses it; else ReadMemory or
    // WriteMemory, with the one address decode serving both.
    bool ReadMemoryUnlessRefused(u64 physical, unsigned width, u64 *value);
    bool WriteMemoryUnlessRefused(u64 physical, unsigned width, u64 value);
    u32 ReadPort(u32 port, unsigned width);
    void WritePort(u32 port, unsigned width, u32 value);

    // Called by functions when a BAR or the command register changed.
    void InvalidateDecoding();

    // A file that holds every function's configuration in the PCI lister's
    // dump form, written anew after each configuration write (none: empty).
    void SetConfigDumpPath(const std::string &path);
    void WriteConfigDump();

private:
    struct Region {
        u64 end; // exclusive
        SimFunction *function;
        int bar;
    };
    void RebuildDecoding();
    // Whether the model behind a decoded BAR address refuses the access: a
    // register fault armed on it (the clock read only while one is), then
    // its own FailsAccess.
    bool Refuses(DeviceModel *model, const Target &target, bool write);
    // The function and register of a configuration-window address; false
    // outside the window.
    bool DecodeConfigWindow(u64 physical, SimFunction **function, u32 *offset);

    // A segment's functions by routing ID (bus << 8 | device << 3 | function).
    using SegmentIndex = std::array<SimFunction *, 0x10000>;
    static u16 RoutingId(const PciAddress &address)
    {
        return (u16)(address.bus << 8 | (address.device & 0x1F) << 3 | (address.function & 0x7));
    }

    std::map<PciAddress, std::unique_ptr<SimFunction>> functions_;
    std::vector<std::unique_ptr<SegmentIndex>> index_ = std::vector<std::unique_ptr<SegmentIndex>>(0x10000);
    std::string config_dump_path_;
    PhysicalMemory *memory_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::mutex decode_mutex_;
    bool decode_valid_ = false;
    std::map<u64, Region> memory_regions_;
    // The memory region the last decode found (start at its key): the
    // accesses of a run mostly go to one BAR.
    u64 last_region_start_ = 0;
    const Region *last_region_ = nullptr;
    std::map<u64, Region> io_regions_;
    Faults faults_;
};

} // namespace zkt::sim

#endif
