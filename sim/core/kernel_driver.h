// The simulated kernel driver behind the OS layer's driver transport. It
// answers every request group of the kernel driver (OS services, PCI
// configuration, interrupts, adapter and driver management) on the simulated
// machine and its DMA memory, byte-exact on the request records. It cannot map
// memory into the process and reports the IOMMU as on, so the OS layer reaches
// every register through requests. Tests inject failures per request.
#ifndef ZKT_SIM_KERNEL_DRIVER_H
#define ZKT_SIM_KERNEL_DRIVER_H

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "os_platform.h"
#include "sim/core/machine.h"
#include "sim/core/physical_memory.h"

struct _DRIVER_REQUEST;

namespace zkt::sim {

class PhysicalMemory;
class SimulatedKernel;
class VirtualClock;
class SimFunction;

// Whether a configuration-space fault of the function catches an access of
// `width` bytes at `offset` (spending one): every road to configuration
// space (the driver's requests, the FreeBSD stand-in's /dev/pci) then fails
// the access and makes none.
bool ConfigAccessFails(SimFunction *function, u32 offset, unsigned width, bool write, const VirtualClock &clock);

class SimulatedDriver final : public zel::os::DriverTransport {
public:
    SimulatedDriver(VirtualClock &clock, PhysicalMemory &memory, Machine &machine, SimulatedKernel &kernel);

    // zel::os::DriverTransport
    int Open(const char *path, int flags) override;
    int Ioctl(int descriptor, unsigned long group, void *record) override;
    int Close(int descriptor) override;
    void *Map(int descriptor, size_t length, off_t offset) override;
    int Unmap(void *address, size_t length) override;

    // The Windows dialect: one record handed over as DeviceIoControl sends it
    // (control code vendor << 16 | function << 2 | 3, 16 + payload bytes),
    // answered in place: the same OS-services answers except DMA memory
    // (requests 55 and 56 answer addresses of this process), 264-byte
    // locations at payload offset 8 with the devices' instance IDs, and the
    // Windows numbering of the device group 0x804 (device context and name,
    // client count, in-use marks). 0, or -1 with errno set when the record
    // is refused.
    int Control(u32 code, void *record, u32 length);
    // The clients of the Windows device: each open handle counts one.
    void AddClient() { std::lock_guard<std::recursive_mutex> lock(mutex_); references_++; }
    void DropClient()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (references_)
            references_--;
    }
    // A location's instance ID as the Windows device list gives it.
    static std::string InstanceId(SimFunction &function);
    // The Windows device's vendor of the control codes.
    u16 control_vendor = 0x1E5A;

    // How a request can be made to fail.
    enum class Failure {
        Unimplemented, // the driver does not know it: the record keeps its presets
        SystemCall,    // the system call fails with the given errno
        Status,        // the request's status field gets the given value, nothing is done
    };
    // Fails the next count requests of that group and function (-1: all).
    void InjectFailure(u32 group, u64 function, Failure kind, u32 value = 0, int count = -1);
    void ClearFailures();

    // Signals a vector of the function as its configuration says (MSI-X,
    // MSI or its legacy line). What reaches the processor marks the
    // interrupt in every interrupt context registered for the function's
    // interrupt line; a message to another address lands in DMA memory.
    void RaiseInterrupt(SimFunction &function, unsigned vector = 0);
    // Sends the MSI-X vectors of the function whose pending bits are set and
    // whose masks were lifted.
    void SendPendingInterrupts(SimFunction &function);
    // The driver's state goes with its module.
    void DropState();

    unsigned reference_count() const;
    bool logs_enabled() const { return logs_enabled_; }
    std::vector<std::string> debug_lines() const;
    u64 request_count() const { return requests_; }
    // The configuration dword reads (0x802/4) asked of a segment, and of all.
    u64 config_reads(u16 segment) const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return config_reads_[segment];
    }
    u64 config_reads() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        u64 total = 0;
        for (u64 reads : config_reads_)
            total += reads;
        return total;
    }
    // Register mappings handed out and not yet taken back.
    size_t mapping_count() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return mappings_.size();
    }
    // Whether a mapping fault refuses mapping this memory: one armed on the
    // function it belongs to (a BAR the function decodes, or a DMA block
    // bound to it), else one armed on the host; spends the fault. The
    // memory devices of the OS stand-ins ask it too.
    bool MappingRefused(u64 physical);
    // The process's mappings of DMA memory through the memory device not yet
    // taken back, and the descriptors open on the driver and memory devices.
    size_t process_mapping_count() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return process_mappings_;
    }
    size_t descriptor_count() const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return descriptors_.size();
    }
    // The kernel device reference the resource requests give for a function.
    static u64 DeviceReference(const PciAddress &address);

    // Sets the version the driver reports, as text and as the number of its
    // dotted fields (a byte each, the first in the top byte).
    void SetVersion(const std::string &text);

    // Answers the tests can change.
    std::string version_text = "1.2.0.15";
    u32 version_number = 0x0102000F;
    s32 run_domain = 0;
    u32 iommu_answer = 1;        // 1 on, 2 cannot tell, other off
    u64 register_access_ns = 500; // virtual time each register or port access takes
    // The largest DMA block the driver hands out in one piece; a larger
    // request gets no block (as a kernel that cannot find that much
    // contiguous memory), a smaller one is served as before.
    u64 largest_dma_block = PhysicalMemory::kMaxBlock;

    // Addresses the driver hands out for its register mappings.
    static constexpr u64 kMappingBase = 0xFFFFC90000000000ull;

private:
    using Handler = std::function<int(_DRIVER_REQUEST &)>;
    struct Entry {
        u32 size;
        Handler handler;
    };
    struct FailureRule {
        Failure kind;
        u32 value;
        int remaining;
    };
    struct KernelMapping {
        u64 physical; // page-aligned physical base
        u64 length;   // bytes from the base
    };
    enum class Kind { Driver, Memory };
    struct Descriptor {
        Kind kind;
        u64 generation;
    };

    void Register(u32 group, u64 function, u32 size, Handler handler);
    void Unregister(u32 group, u64 function);
    // The handler of a request: the groups' usual ids straight from a table,
    // others from the map; null when there is none.
    Entry *Lookup(u32 group, u64 function);
    void RegisterOsServices();
    void RegisterPci();
    void RegisterInterrupts();
    void RegisterManagement();
    void RegisterWindowsDialect();
    int Dispatch(u32 group, _DRIVER_REQUEST &request);

    // DMA-side addresses: a block's kernel address, or a driver mapping of memory.
    u8 *ResolveKernel(u64 address, u64 length);
    // Register addresses: the physical address behind a driver mapping.
    bool Translate(u64 address, u64 length, u64 *physical);
    SimFunction *FunctionAt(const _DRIVER_REQUEST &request, u32 offset, PciAddress *address = nullptr);
    // The function a kernel device reference names (DeviceReference), or null.
    SimFunction *FunctionOfReference(u64 reference);
    void Tick();
    void MarkInterrupt(SimFunction &function);

    VirtualClock &clock_;
    PhysicalMemory &memory_;
    Machine &machine_;
    SimulatedKernel &kernel_;

    // The request groups 0x800-0x80F with ids below 64 have a slot each.
    static constexpr u32 kTableGroups = 16, kTableIds = 64;
    static int TableSlot(u32 group, u64 function)
    {
        if (group < 0x800 || group >= 0x800 + kTableGroups || function >= kTableIds)
            return -1;
        return (int)((group - 0x800) * kTableIds + function);
    }

    mutable std::recursive_mutex mutex_;
    std::vector<Entry> table_ = std::vector<Entry>(kTableGroups * kTableIds);
    std::unordered_map<u64, Entry> handlers_;
    std::map<u64, FailureRule> failures_;
    std::map<int, Descriptor> descriptors_;
    // The descriptor the last request came on (a run of requests uses one).
    int last_descriptor_ = -1;
    const Descriptor *last_open_ = nullptr;
    int next_descriptor_ = 1000;
    u64 generation_ = 1;
    u64 requests_ = 0;
    std::vector<u64> config_reads_ = std::vector<u64>(0x10000); // by segment

    unsigned references_ = 0;
    bool logs_enabled_ = false;
    std::vector<std::string> debug_lines_;
    std::map<u64, KernelMapping> mappings_;
    size_t process_mappings_ = 0;
    u64 next_mapping_ = kMappingBase;
    std::set<PciAddress> in_use_;
    std::set<PciAddress> claimed_;
    std::map<u64, u32> interrupt_contexts_; // kernel address -> interrupt line
    std::map<u64, PciAddress> device_contexts_; // Windows device contexts -> their function
    u64 next_device_context_ = 0xC0C0000000001000ull;
};

} // namespace zkt::sim

#endif
