// The simulated kernel driver: descriptors, request dispatch with its checks,
// failure injection, and the handlers of every request group.
#include "sim/core/kernel_driver.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "driver_request.h"
#include "os_settings.h"
#include "sim/blocks/model_log.h"
#include "sim/core/interrupt_delivery.h"
#include "sim/core/kernel_platform.h"
#include "sim/core/operation_faults.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "zel_device.h"
#include "zel_status.h"

namespace zkt::sim {

using zel::os::GetField;
using zel::os::PutField;

// Whether a configuration-space fault of the function (its model's, or a
// bridge's own) catches an access of `width` bytes at `offset` (spending
// one): the request then fails with EIO and makes no access, as a register
// access does. A scan's probes of empty slots find no function and no fault.
bool ConfigAccessFails(SimFunction *function, u32 offset, unsigned width, bool write, const VirtualClock &clock)
{
    // An empty slot cannot fail, so the callers answer its reads with all ones and drop its
    // writes.
    if (!function)
        return false;
    if (OperationFaults::Fails(write ? OperationKind::RegisterWrite : OperationKind::RegisterRead))
        return true;
    const u64 now_ns = clock.Peek();
    // Every byte of the access is checked, so a fault on offset 0x06 also catches a dword access
    // at 0x04. The loop stops at the first hit, which leaves any further faults for later
    // requests.
    for (unsigned byte = 0; byte < width; byte++) {
        if (function->injected_faults().TakeRegister(Faults::kConfigSpace, offset + byte, write, now_ns))
            return true;
    }
    return false;
}

namespace {

constexpr u64 kPage = 4096;

// The group fills the upper half and the function number the lower, so both must fit 32 bits.
// Ioctl turns away wider groups, and Dispatch turns away wider function numbers before it looks
// for a handler.
u64 Key(u32 group, u64 function)
{
    return ((u64)group << 32) | (function & 0xFFFFFFFFull);
}

// Lets a handler set errno and return -1 in one statement, as a failing system call would. A
// status in the payload is the other way to report failure, and then the request itself returns 0.
int Fail(int error)
{
    errno = error;
    return -1;
}

PciAddress LocationAddress(const DEVICE_LOCATION &location)
{
    return PciAddress{location.Segment, location.Bus, ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location)};
}

// The dword index of a configuration request (at 24); an index past the
// 4 KiB space answers status 1.
bool ConfigIndex(DRIVER_REQUEST &request, u32 *index)
{
    *index = GetField<u32>(request, 24);
    // On false the status is already in the payload, so callers just return 0. The index counts
    // dwords; callers multiply it by 4 for the byte offset.
    if (*index < ConfigSpace::kSize / 4)
        return true;
    PutField<u32>(request, 0, ZEL_INVALID_PARAMETER);
    return false;
}

// Width 8 is handled apart because shifting a 64-bit value by 64 is undefined. Width 2 gives
// 0xFFFF.
u64 AllOnes(unsigned width)
{
    return width >= 8 ? ~0ull : ((1ull << (8 * width)) - 1);
}

} // namespace

SimulatedDriver::SimulatedDriver(VirtualClock &clock, PhysicalMemory &memory, Machine &machine,
                                 SimulatedKernel &kernel)
    : clock_(clock), memory_(memory), machine_(machine), kernel_(kernel)
{
    // Register replaces an earlier handler of the same number, so where two groups of
    // registrations overlap the later call wins.
    RegisterOsServices();
    RegisterPci();
    RegisterInterrupts();
    RegisterManagement();
#if defined(_WIN32)
    RegisterWindowsDialect();
#endif
}

void SimulatedDriver::SetVersion(const std::string &text)
{
    version_text = text;
    u32 number = 0;
    size_t at = 0;
    for (int field = 0; field < 4; field++) {
        const size_t dot = text.find('.', at);
        const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        number = number << 8 | (u32)(strtoul(part.c_str(), nullptr, 10) & 0xFF);
        at = dot == std::string::npos ? text.size() : dot + 1;
    }
    version_number = number;
}

// Packs the address into the low half under a fixed tag. Segment 1, bus 2, device 3, function 1
// gives 0xD0D0000000010219. FunctionOfReference takes it apart again, so the two layouts must
// change together.
u64 SimulatedDriver::DeviceReference(const PciAddress &address)
{
    return 0xD0D0000000000000ull | ((u64)address.segment << 16) | ((u64)address.bus << 8) |
           ((u64)address.device << 3) | address.function;
}

SimFunction *SimulatedDriver::FunctionOfReference(u64 reference)
{
    const u64 tag = DeviceReference(PciAddress{});
    // A value without the tag, such as the owner 0 of a block no function owns, is no reference
    // and finds nothing.
    if ((reference & ~0xFFFFFFFFull) != tag)
        return nullptr;
    const PciAddress address{(u16)(reference >> 16), (u8)(reference >> 8), (u8)((reference >> 3) & 0x1F),
                             (u8)(reference & 0x7)};
    return machine_.Find(address);
}

// Numbers that have a table slot go into the array and the others into the map. Register,
// Unregister and Lookup must all ask TableSlot, or a handler stored in one place would be sought
// in the other.
void SimulatedDriver::Register(u32 group, u64 function, u32 size, Handler handler)
{
    const int slot = TableSlot(group, function);
    if (slot >= 0)
        table_[(size_t)slot] = Entry{size, std::move(handler)};
    else
        handlers_[Key(group, function)] = Entry{size, std::move(handler)};
}

void SimulatedDriver::Unregister(u32 group, u64 function)
{
    const int slot = TableSlot(group, function);
    if (slot >= 0)
        table_[(size_t)slot] = Entry{};
    else
        handlers_.erase(Key(group, function));
}

SimulatedDriver::Entry *SimulatedDriver::Lookup(u32 group, u64 function)
{
    const int slot = TableSlot(group, function);
    // A table slot exists whether or not it is in use; an empty handler marks it as unregistered.
    if (slot >= 0)
        return table_[(size_t)slot].handler ? &table_[(size_t)slot] : nullptr;
    auto entry = handlers_.find(Key(group, function));
    return entry == handlers_.end() ? nullptr : &entry->second;
}

// Picks the kind of descriptor by comparing the path with the configured device names. The
// driver's node can be absent (ENOENT) or present without a usable driver (ENXIO); the memory
// device has neither check.
int SimulatedDriver::Open(const char *path, int /*flags*/)
{
    if (!path)
        return Fail(EFAULT);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Kind kind;
    if (path == zel::os::Settings().driver_device) {
        if (!kernel_.node_exists)
            return Fail(ENOENT);
        if (!kernel_.DriverNodeUsable())
            return Fail(ENXIO);
        kind = Kind::Driver;
    } else if (path == zel::os::Settings().memory_device) {
        kind = Kind::Memory;
    } else {
        return Fail(ENOENT);
    }
    // Numbers only count up, so a closed descriptor is not mistaken for a newer one. The
    // generation stored with it lets Ioctl notice that DropState ran since the open.
    const int descriptor = next_descriptor_++;
    descriptors_[descriptor] = Descriptor{kind, generation_};
    return descriptor;
}

int SimulatedDriver::Close(int descriptor)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Ioctl keeps a pointer to the entry it used last. It must be dropped before the entry is
    // erased, or the next request on that number would follow a dangling pointer.
    if (descriptor == last_descriptor_)
        last_open_ = nullptr;
    return descriptors_.erase(descriptor) ? 0 : Fail(EBADF);
}

// Hands out the simulation's own host memory rather than a copy, so the process and the device
// models see each other's writes at once. Failure returns null with errno set.
void *SimulatedDriver::Map(int descriptor, size_t length, off_t offset)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = descriptors_.find(descriptor);
    if (it == descriptors_.end()) {
        errno = EBADF;
        return nullptr;
    }
    // The driver's device cannot be mapped; through the memory device only
    // DMA memory can (device memory is behind device models).
    if (it->second.kind == Kind::Driver || offset < 0 || length == 0) {
        errno = ENODEV;
        return nullptr;
    }
    u8 *host = memory_.Resolve((u64)offset, length);
    if (!host) {
        errno = EPERM;
        return nullptr;
    }
    // Asked only once the range has proved valid, because the question can spend an injected
    // fault.
    if (MappingRefused((u64)offset)) {
        errno = ENOMEM;
        return nullptr;
    }
    process_mappings_++;
    return host;
}

// Finds the function a mapping concerns: the one whose BAR decodes the address, or the one that
// owns the DMA block there. For DMA memory the BAR stays -1.
bool SimulatedDriver::MappingRefused(u64 physical)
{
    DeviceModel *model = nullptr;
    int bar = -1;
    Machine::Target target;
    if (machine_.DecodeMemory(physical, 1, &target)) {
        model = target.function->model();
        bar = target.bar;
    } else if (const u64 owner = memory_.OwnerOf(physical)) {
        if (SimFunction *function = FunctionOfReference(owner))
            model = function->model();
    }
    // The sources are asked in turn and the first refusal ends the search, so one mapping spends
    // at most one fault. The machine's own faults apply even when no function was found.
    return OperationFaults::Fails(OperationKind::Mapping) || (model && model->injected_faults().TakeMapping(bar)) ||
           machine_.injected_faults().TakeMapping(bar);
}

// Nothing is torn down, as Map gave out existing memory; only the count of mappings changes. A
// length of 0 is checked as one byte, and the count stops at 0.
int SimulatedDriver::Unmap(void *address, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!memory_.BusFromHost(address, length ? length : 1))
        return Fail(EINVAL);
    if (process_mappings_)
        process_mappings_--;
    return 0;
}

// A second rule for the same request replaces the first. A positive count is the number of
// requests to fail; with 0 or less the rule stays until ClearFailures.
void SimulatedDriver::InjectFailure(u32 group, u64 function, Failure kind, u32 value, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_[Key(group, function)] = FailureRule{kind, value, count};
}

void SimulatedDriver::ClearFailures()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failures_.clear();
}

int SimulatedDriver::Ioctl(int descriptor, unsigned long group, void *record)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Counted before any check, so refused requests are included.
    requests_++;
    // Remembers the last descriptor used, which spares a run of requests on one descriptor the
    // lookup. Close resets it.
    if (!last_open_ || descriptor != last_descriptor_) {
        auto found = descriptors_.find(descriptor);
        if (found == descriptors_.end())
            return Fail(EBADF);
        last_descriptor_ = descriptor;
        last_open_ = &found->second;
    }
    const Descriptor &open = *last_open_;
    // The checks run from the descriptor to the record: unknown descriptor, wrong device, module
    // gone, null record. When several apply, the first decides the errno.
    if (open.kind != Kind::Driver)
        return Fail(ENOTTY);
    if (open.generation != generation_ || !kernel_.module_loaded)
        return Fail(ENODEV); // the module went away under this descriptor
    if (!record)
        return Fail(EFAULT);
    DRIVER_REQUEST &request = *(DRIVER_REQUEST *)record;
    if (group > 0xFFFFFFFFul)
        return Fail(ENOTTY);
    return Dispatch((u32)group, request);
}

// An injected failure comes before the search for a handler, so it also works for requests nobody
// registered. Otherwise the handler runs with mutex_ held by Ioctl.
int SimulatedDriver::Dispatch(u32 group, DRIVER_REQUEST &request)
{
    const u64 key = Key(group, request.FunctionId);

    auto rule = failures_.empty() ? failures_.end() : failures_.find(key);
    if (rule != failures_.end()) {
        // Copied because the rule may be erased on the next lines. With a count of 2, the first
        // request leaves 1 and the second reaches 0 and removes the rule.
        const FailureRule failure = rule->second;
        if (rule->second.remaining > 0 && --rule->second.remaining == 0)
            failures_.erase(rule);
        switch (failure.kind) {
        case Failure::Unimplemented:
            return Fail(EINVAL);
        case Failure::SystemCall:
            return Fail((int)failure.value);
        case Failure::Status:
            // The status is written only if the payload has room for it; the request returns 0
            // either way.
            if (request.PayloadSize >= 4 && request.PayloadSize <= ZEL_DRIVER_PAYLOAD_SIZE)
                PutField<u32>(request, 0, failure.value);
            return 0;
        }
    }

    Entry *entry = request.FunctionId > 0xFFFFFFFFull ? nullptr : Lookup(group, request.FunctionId);
    if (!entry)
        return Fail(EINVAL);
    // Handlers use fixed payload offsets without checking them, so the size given to Register must
    // cover the last byte its handler touches. A longer payload is accepted up to the record's
    // limit.
    if (request.PayloadSize < entry->size || request.PayloadSize > ZEL_DRIVER_PAYLOAD_SIZE)
        return Fail(EINVAL);
    return entry->handler(request);
}

// Charges the virtual time of one register access; with a cost of 0 the clock stands still.
// Accesses that fail return before this and cost nothing.
void SimulatedDriver::Tick()
{
    if (register_access_ns)
        clock_.Advance(register_access_ns);
}

// Finds host memory behind a driver address, first in the direct map of DMA memory, then through
// the mappings made by request. A length of 0 is checked as one byte, so even an empty copy needs
// a valid address.
u8 *SimulatedDriver::ResolveKernel(u64 address, u64 length)
{
    if (length == 0)
        length = 1;
    if (u8 *direct = memory_.ResolveKernel(address, length))
        return direct;
    u64 physical;
    if (Translate(address, length, &physical))
        return memory_.Resolve(physical, length);
    return nullptr;
}

bool SimulatedDriver::Translate(u64 address, u64 length, u64 *physical)
{
    // upper_bound gives the first mapping that starts above the address, so the one before it is
    // the only one that can contain it. If there is none before it, the address is unmapped.
    auto it = mappings_.upper_bound(address);
    if (it == mappings_.begin())
        return false;
    --it;
    const u64 offset = address - it->first;
    // Subtracting the offset, rather than adding the length to it, avoids overflow with huge
    // lengths. In a mapping of 0x2000 bytes, 4 bytes at offset 0x1FFC fit and 8 do not.
    if (offset >= it->second.length || length > it->second.length - offset)
        return false;
    *physical = it->second.physical + offset;
    return true;
}

// Copies the location out because a payload offset need not be aligned for the structure.
// `address` is filled in even when no function is there, which lets callers count or look up empty
// slots.
SimFunction *SimulatedDriver::FunctionAt(const DRIVER_REQUEST &request, u32 offset, PciAddress *address)
{
    DEVICE_LOCATION location;
    memcpy(&location, request.Payload + offset, sizeof(location));
    const PciAddress at = LocationAddress(location);
    if (address)
        *address = at;
    return machine_.Find(at);
}

void SimulatedDriver::RegisterOsServices()
{
    const u32 os = ZEL_GROUP_OS;
    Register(os, 0, 8, [this](DRIVER_REQUEST &r) {
        PutField<u32>(r, 0, ZEL_SUCCESS);
        PutField<u32>(r, 4, version_number);
        return 0;
    });

    // Ports: value at 0, port at 8 (reads); result at 0, port at 2, value at 8 (writes).
    for (unsigned width : {1u, 2u, 4u}) {
        // Widths 1, 2 and 4 read with requests 1, 2 and 3; the matching writes are six higher, 7
        // to 9.
        const u64 read_id = width == 1 ? 1 : width == 2 ? 2 : 3;
        Register(os, read_id, 16, [this, width](DRIVER_REQUEST &r) {
            if (OperationFaults::Fails(OperationKind::RegisterRead))
                return Fail(EIO);
            const u32 value = machine_.ReadPort(GetField<u16>(r, 8), width);
            // Only `width` bytes of the payload change; the rest keep what the caller sent.
            memcpy(r.Payload, &value, width);
            Tick();
            return 0;
        });
        Register(os, read_id + 6, 16, [this, width](DRIVER_REQUEST &r) {
            if (OperationFaults::Fails(OperationKind::RegisterWrite))
                return Fail(EIO);
            // Starts at 0 so that a one- or two-byte write leaves the upper bytes clear.
            u32 value = 0;
            memcpy(&value, r.Payload + 8, width);
            machine_.WritePort(GetField<u16>(r, 2), width, value);
            PutField<u8>(r, 0, 1);
            Tick();
            return 0;
        });
    }

    // Registers at driver-mapped addresses (a register its model refuses fails
    // the request with EIO, untouched): value at 0 and address at 8
    // (reads); result at 0, address at 8 and value at 16 (writes).
    for (unsigned width : {1u, 2u, 4u}) {
        // The same pattern as for ports: reads are 13 to 15 and writes 19 to 21.
        const u64 read_id = width == 1 ? 13 : width == 2 ? 14 : 15;
        Register(os, read_id, 16, [this, width](DRIVER_REQUEST &r) {
            u64 physical;
            // The address must lie in a mapping made by request 25 or 57 and not yet removed; the
            // whole width has to fit.
            if (!Translate(GetField<u64>(r, 8), width, &physical))
                return Fail(EFAULT);
            u64 value;
            if (OperationFaults::Fails(OperationKind::RegisterRead) ||
                !machine_.ReadMemoryUnlessRefused(physical, width, &value))
                return Fail(EIO);
            value &= AllOnes(width);
            memcpy(r.Payload, &value, width);
            Tick();
            return 0;
        });
        Register(os, read_id + 6, 24, [this, width](DRIVER_REQUEST &r) {
            u64 physical;
            if (!Translate(GetField<u64>(r, 8), width, &physical))
                return Fail(EFAULT);
            u64 value = 0;
            memcpy(&value, r.Payload + 16, width);
            if (OperationFaults::Fails(OperationKind::RegisterWrite) ||
                !machine_.WriteMemoryUnlessRefused(physical, width, value))
                return Fail(EIO);
            PutField<u8>(r, 0, 1);
            Tick();
            return 0;
        });
    }

    // Mapping: status at 0, mapped address at 8, physical at 16, length at 24.
    auto map = [this](DRIVER_REQUEST &r) {
        const u64 physical = GetField<u64>(r, 16);
        const u32 length = GetField<u32>(r, 24);
        // The second test catches a range that wraps past the end of the 64-bit address space.
        if (length == 0 || physical + length < physical) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        if (MappingRefused(physical)) {
            PutField<u32>(r, 0, ZEL_OS_MAPPING_FAILED);
            return 0;
        }
        // Mappings cover whole pages, while the caller gets an address with its own offset in the
        // page. Physical 0x1FF8 with length 16 has offset 0xFF8 and crosses a page end, so the
        // span is 0x2000 and the mapping starts at physical 0x1000.
        const u64 offset = physical % kPage;
        const u64 span = (offset + length + kPage - 1) / kPage * kPage;
        const u64 base = next_mapping_;
        // The gap makes an access that runs off the end of a mapping fail in Translate instead of
        // reaching the next one. Addresses of removed mappings are not handed out again here.
        next_mapping_ += span + kPage; // a guard page between mappings
        mappings_[base] = KernelMapping{physical - offset, span};
        PutField<u64>(r, 8, base + offset);
        PutField<u32>(r, 24, length);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    };
    auto unmap = [this](DRIVER_REQUEST &r) {
        const u64 address = GetField<u64>(r, 8);
        // Dropping the low 12 bits turns the address the caller was given back into the
        // page-aligned base that is the key. An address in a later page of the mapping finds
        // nothing and is refused.
        auto it = mappings_.find(address & ~(kPage - 1));
        if (it == mappings_.end()) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        mappings_.erase(it);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    };
    // Each operation answers under two request numbers with the same payload layout.
    Register(os, 25, 40, map);
    Register(os, 26, 40, unmap);
    Register(os, 57, 40, map);
    Register(os, 58, 40, unmap);

    Register(os, 27, 8, [this](DRIVER_REQUEST &r) {
        u64 now = 0;
        clock_.Now(&now);
        PutField<u64>(r, 0, now);
        return 0;
    });
    Register(os, 36, 4, [this](DRIVER_REQUEST &r) {
        // The clock counts nanoseconds, so an argument of 50 advances it by 50000. Widening first
        // keeps large delays from overflowing 32 bits.
        clock_.Advance((u64)GetField<u32>(r, 0) * 1000ull);
        return 0;
    });

    // Tries the direct map of DMA memory first and the mappings second. An address in neither
    // gives 0, and the request still succeeds, so callers must test the answer.
    auto translate = [this](DRIVER_REQUEST &r) {
        const u64 address = GetField<u64>(r, 8);
        u64 physical = memory_.BusFromKernel(address);
        if (!physical && !Translate(address, 1, &physical))
            physical = 0;
        PutField<u64>(r, 0, physical);
        return 0;
    };
    Register(os, 37, 24, translate);
    Register(os, 59, 24, translate);

    // DMA blocks: kernel address at 0, count at 8, alignment at 12, physical at 16.
    auto allocate = [this](DRIVER_REQUEST &r) {
        // A refusal returns 0 and leaves the payload alone, so the caller recognises it by the
        // values it put there beforehand. The size limit stands before the machine's faults, so an
        // oversized request does not spend one of those.
        if (OperationFaults::Fails(OperationKind::DmaAllocation) || GetField<u32>(r, 8) > largest_dma_block ||
            machine_.injected_faults().TakeAllocation(clock_.Peek()))
            return 0; // presets: no block
        const u64 bus = memory_.Allocate(GetField<u32>(r, 8), GetField<u32>(r, 12));
        if (!bus)
            return 0; // presets: no block
        PutField<u64>(r, 0, PhysicalMemory::KernelAddress(bus));
        PutField<u64>(r, 16, bus);
        return 0;
    };
    // Turns the kernel address back into a bus address; anything below the direct map becomes 0
    // and is refused. Blocks owned by a function are refused too and must go back through adapter
    // request 11.
    auto release = [this](DRIVER_REQUEST &r) {
        const u64 address = GetField<u64>(r, 0);
        const u64 bus = address >= PhysicalMemory::kDirectMapBase ? address - PhysicalMemory::kDirectMapBase : 0;
        if (!bus || memory_.OwnerOf(bus) != 0 || !memory_.Free(bus))
            return Fail(EINVAL);
        return 0;
    };
    Register(os, 38, 32, allocate);
    Register(os, 55, 32, allocate);
    Register(os, 39, 16, release);
    Register(os, 56, 16, release);

    // Atomics on DMA memory: result at 0, address at 8, values at 16 and 20.
    Register(os, 40, 16, [this](DRIVER_REQUEST &r) {
        // Ioctl holds mutex_ for the whole request, which makes the read, change and write one
        // step for other requests. Code that reaches the memory by a Map pointer takes no such
        // lock.
        u8 *word = ResolveKernel(GetField<u64>(r, 8), 4);
        if (!word)
            return Fail(EFAULT);
        u32 value;
        memcpy(&value, word, 4);
        value++;
        memcpy(word, &value, 4);
        // The answer is the new value; 0xFFFFFFFF wraps to 0.
        PutField<u32>(r, 0, value);
        return 0;
    });
    Register(os, 41, 16, [this](DRIVER_REQUEST &r) {
        u8 *word = ResolveKernel(GetField<u64>(r, 8), 4);
        if (!word)
            return Fail(EFAULT);
        u32 value;
        memcpy(&value, word, 4);
        // Unsigned arithmetic, so 0 wraps to 0xFFFFFFFF.
        value--;
        memcpy(word, &value, 4);
        PutField<u32>(r, 0, value);
        return 0;
    });
    Register(os, 42, 24, [this](DRIVER_REQUEST &r) {
        u8 *word = ResolveKernel(GetField<u64>(r, 8), 4);
        if (!word)
            return Fail(EFAULT);
        // The answer is the old value, whether or not the exchange took place. With 5 in memory,
        // comparing with 5 and replacing by 9 stores 9 and answers 5; comparing with 4 changes
        // nothing and also answers 5.
        u32 old;
        memcpy(&old, word, 4);
        if (old == GetField<u32>(r, 16)) {
            const u32 replacement = GetField<u32>(r, 20);
            memcpy(word, &replacement, 4);
        }
        PutField<u32>(r, 0, old);
        return 0;
    });

    Register(os, 47, 204, [this](DRIVER_REQUEST &r) {
        const char *text = (const char *)r.Payload + 4;
        const size_t length = strnlen(text, 200);
        // The terminator must be among the 200 bytes, so the longest text is 199 characters.
        if (length >= 200) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER); // not terminated
            return 0;
        }
        AppendToLog(debug_lines_, std::string(text, length), kModelCommandLogEntries);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });

    // Copies and fills: source (or fill) at 0, destination at 8, length at 16.
    Register(os, 48, 24, [this](DRIVER_REQUEST &r) {
        const u64 length = GetField<u64>(r, 16);
        u8 *destination = ResolveKernel(GetField<u64>(r, 8), length);
        if (!destination)
            return Fail(EFAULT);
        memset(destination, GetField<u8>(r, 0), length);
        return 0;
    });
    Register(os, 49, 24, [this](DRIVER_REQUEST &r) {
        const u64 length = GetField<u64>(r, 16);
        u8 *source = ResolveKernel(GetField<u64>(r, 0), length);
        // The destination is a pointer of the calling process and is used directly, so it must be
        // writable for the whole length. Only null is caught.
        void *destination = (void *)(uintptr_t)GetField<u64>(r, 8);
        if (!source || (!destination && length))
            return Fail(EFAULT);
        if (length)
            memcpy(destination, source, length);
        return 0;
    });
    Register(os, 50, 24, [this](DRIVER_REQUEST &r) {
        const u64 length = GetField<u64>(r, 16);
        u8 *source = ResolveKernel(GetField<u64>(r, 0), length);
        u8 *destination = ResolveKernel(GetField<u64>(r, 8), length);
        if (!source || !destination)
            return Fail(EFAULT);
        // Both ranges are driver memory and may overlap, hence memmove.
        memmove(destination, source, length);
        return 0;
    });
    // The counterpart of request 49: the source is a process pointer and the destination driver
    // memory or a register mapping.
    Register(os, 51, 24, [this](DRIVER_REQUEST &r) {
        const u64 length = GetField<u64>(r, 16);
        const void *source = (const void *)(uintptr_t)GetField<u64>(r, 0);
        u8 *destination = ResolveKernel(GetField<u64>(r, 8), length);
        // A copy to a register mapping reaches the device as 4-byte writes
        // (doorbells).
        u64 physical = 0;
        // Taken when no host memory lies behind the destination but a mapping covers it. The
        // length must be a multiple of 4: 8 bytes become two register writes, each charged its
        // time, while 6 bytes fail with EFAULT.
        if (!destination && source && length && length % 4 == 0 &&
            Translate(GetField<u64>(r, 8), length, &physical)) {
            for (u64 done = 0; done < length; done += 4) {
                u32 value;
                memcpy(&value, (const u8 *)source + done, 4);
                machine_.WriteMemory(physical + done, 4, value);
                Tick();
            }
            return 0;
        }
        if (!destination || (!source && length))
            return Fail(EFAULT);
        if (length)
            memcpy(destination, source, length);
        return 0;
    });

    Register(os, 54, 1, [this](DRIVER_REQUEST &r) {
        logs_enabled_ = GetField<u8>(r, 0) != 0;
        return 0;
    });
}

void SimulatedDriver::RegisterPci()
{
    const u32 pci = ZEL_GROUP_PCI;
    Register(pci, 1, 2, [this](DRIVER_REQUEST &r) {
        PutField<u16>(r, 0, (u16)machine_.Present().size());
        return 0;
    });
    Register(pci, 2, ZEL_DRIVER_PAYLOAD_SIZE, [this](DRIVER_REQUEST &r) {
        // The field at 4 works both ways: the caller's capacity comes in and the number listed
        // goes out. When there are more functions than room, the rest are left out and the status
        // is still success.
        u16 capacity = GetField<u16>(r, 4);
        if (capacity > 255)
            capacity = 255; // the record holds 255 locations
        u16 listed = 0;
        for (SimFunction *function : machine_.Present()) {
            if (listed == capacity)
                break;
            DEVICE_LOCATION location = {};
            const PciAddress &at = function->address();
            location.Bus = at.bus;
            location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(at.device, at.function);
            location.Segment = (u8)at.segment;
            memcpy(r.Payload + 8 + listed * sizeof(location), &location, sizeof(location));
            listed++;
        }
        PutField<u16>(r, 4, listed);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 3, 288, [this](DRIVER_REQUEST &r) {
        SimFunction *function = FunctionAt(r, 8);
        // One request covers the first 256 bytes, so a fault on any of them fails it as a whole
        // and no register is read.
        if (ConfigAccessFails(function, 0, 256, false, clock_))
            return Fail(EIO);
        for (u32 i = 0; i < 256; i += 4) {
            const u32 value = function ? function->ConfigRead(i, 4) : 0xFFFFFFFFu;
            memcpy(r.Payload + 28 + i, &value, 4);
        }
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 4, 32, [this](DRIVER_REQUEST &r) {
        u32 index;
        if (!ConfigIndex(r, &index))
            return 0;
        PciAddress at;
        SimFunction *function = FunctionAt(r, 8, &at);
        // Counted by segment, empty slots and injected failures included; an index out of range
        // has already returned.
        config_reads_[at.segment]++;
        if (ConfigAccessFails(function, index * 4, 4, false, clock_))
            return Fail(EIO);
        PutField<u32>(r, 28, function ? function->ConfigRead(index * 4, 4) : 0xFFFFFFFFu);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 5, 32, [this](DRIVER_REQUEST &r) {
        u32 index;
        if (!ConfigIndex(r, &index))
            return 0;
        SimFunction *function = FunctionAt(r, 8);
        if (ConfigAccessFails(function, index * 4, 4, true, clock_))
            return Fail(EIO);
        // A write to an empty slot is dropped and still reports success.
        if (function)
            function->ConfigWrite(index * 4, 4, GetField<u32>(r, 28));
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 6, 40, [this](DRIVER_REQUEST &r) {
        u32 index;
        if (!ConfigIndex(r, &index))
            return 0;
        const u8 mask = GetField<u8>(r, 28);
        const u32 value = GetField<u32>(r, 32);
        SimFunction *function = FunctionAt(r, 8);
        if (ConfigAccessFails(function, index * 4, 4, true, clock_))
            return Fail(EIO);
        if (function) {
            // Writes only the bytes the mask selects: mask 0x5 with value 0x11223344 puts 0x44 in
            // byte 0 and 0x22 in byte 2. Rewriting the whole dword instead could clear status bits
            // beside them that are cleared by writing one.
            for (u32 byte = 0; byte < 4; byte++) {
                if (mask & (1u << byte))
                    function->ConfigWrite(index * 4 + byte, 1, (value >> (8 * byte)) & 0xFF);
            }
        }
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 7, 24, [this](DRIVER_REQUEST &r) {
        SimFunction *function = FunctionAt(r, 8);
        if (!function) {
            PutField<u32>(r, 0, ZEL_PCI_NOT_VALID_SLOT);
            return 0;
        }
        // Adds the bits the function needs to decode its BARs and keeps the other command bits,
        // such as bus mastering, as they were.
        function->ConfigWrite(0x04, 2, function->ConfigRead(0x04, 2) | function->DecodeEnableBits());
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
}

void SimulatedDriver::RegisterInterrupts()
{
    const u32 group = ZEL_GROUP_INTERRUPT;
    Register(group, 1, 16, [this](DRIVER_REQUEST &r) {
        const u64 context = GetField<u64>(r, 8);
        // The context is a 24-byte record in driver memory, with the interrupt line at 16 and the
        // flag MarkInterrupt sets at 4. The line is read here once, so changing it in the record
        // later has no effect.
        u8 *record = ResolveKernel(context, 24);
        if (!record) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        u32 line;
        memcpy(&line, record + 16, 4);
        interrupt_contexts_[context] = line;
        record[4] = 0; // no interrupt seen yet for this registration
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(group, 3, 16, [this](DRIVER_REQUEST &r) {
        // The erase count tells whether the context was registered, so removing it twice reports
        // an invalid parameter the second time.
        PutField<u32>(r, 0, interrupt_contexts_.erase(GetField<u64>(r, 8)) ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER);
        return 0;
    });
}

void SimulatedDriver::RegisterManagement()
{
    const u32 group = ZEL_GROUP_ADAPTER;
    Register(group, 1, 24, [this](DRIVER_REQUEST &r) {
        PciAddress at;
        // Called only for the address: the answer comes from the set of marks, whether or not a
        // function is present.
        FunctionAt(r, 0, &at);
        PutField<u8>(r, 16, in_use_.count(at) ? 1 : 0);
        return 0;
    });
    Register(group, 2, 24, [this](DRIVER_REQUEST &r) {
        PciAddress at;
        if (!FunctionAt(r, 0, &at))
            return 0; // no such function: the mark is not done
        // Byte 17 chooses between setting and clearing the mark. Clearing one that is not set also
        // counts as done.
        if (GetField<u8>(r, 17))
            in_use_.insert(at);
        else
            in_use_.erase(at);
        PutField<u8>(r, 16, 1);
        return 0;
    });
    // Shared by requests 3 and 8, which give the same answer; only request 3 records the claim.
    // Claiming a function again is not refused.
    auto resources = [this](DRIVER_REQUEST &r, bool claim) {
        PciAddress at;
        SimFunction *function = FunctionAt(r, 8, &at);
        if (!function) {
            PutField<u32>(r, 0, ZEL_PCI_NOT_VALID_SLOT);
            return 0;
        }
        // One resource per BAR register; the upper half of a 64-bit BAR is empty.
        for (int i = 0; i < 6; i++) {
            u32 type = 0;
            u64 start = 0;
            // BAR numbers beyond the function's own count are reported as empty too, so all six
            // entries are written and no old payload bytes pass for a resource.
            if (i < function->bar_count() && function->bar(i).kind != BarKind::None) {
                type = function->bar(i).kind == BarKind::Io ? ZEL_RESOURCE_IO : ZEL_RESOURCE_MEMORY;
                start = function->BarAddress(i);
            }
            PutField<u32>(r, 24 + 12 * (u32)i, type);
            PutField<u64>(r, 28 + 12 * (u32)i, start);
        }
        // The caller must hand this reference back to allocate and free DMA memory for the
        // function and to release the claim.
        PutField<u64>(r, 96, DeviceReference(at));
        if (claim)
            claimed_.insert(at);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    };
    Register(group, 3, 104, [resources](DRIVER_REQUEST &r) { return resources(r, true); });
    Register(group, 8, 104, [resources](DRIVER_REQUEST &r) { return resources(r, false); });
    Register(group, 4, 104, [this](DRIVER_REQUEST &r) {
        PciAddress at;
        SimFunction *function = FunctionAt(r, 8, &at);
        // The claim is erased last, so a wrong reference leaves it in place. Releasing without a
        // claim is an invalid parameter.
        if (!function || GetField<u64>(r, 96) != DeviceReference(at) || !claimed_.erase(at)) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(group, 5, 4, [this](DRIVER_REQUEST &r) {
        PutField<u32>(r, 0, references_);
        return 0;
    });
    Register(group, 6, 4, [this](DRIVER_REQUEST &) {
        references_++;
        return 0;
    });
    Register(group, 7, 4, [this](DRIVER_REQUEST &) {
        // Stops at 0, so a surplus release does not wrap the unsigned count.
        if (references_ > 0)
            references_--;
        return 0;
    });
    Register(group, 9, 32, [this](DRIVER_REQUEST &r) {
        memset(r.Payload, 0, 32);
        // At most 31 characters are copied into 32 cleared bytes, so the text always ends in a
        // zero.
        memcpy(r.Payload, version_text.data(), std::min<size_t>(version_text.size(), 31));
        return 0;
    });
    Register(group, 10, 40, [this](DRIVER_REQUEST &r) {
        const u64 reference = GetField<u64>(r, 0);
        SimFunction *function = FunctionOfReference(reference);
        const bool known = function != nullptr;
        // Devices limited to 32-bit addresses pass that on to the allocator. The reference becomes
        // the block's owner, which request 11 and MappingRefused look up later.
        const bool dma32 = function && function->model() && function->model()->Dma32();
        const bool refused = OperationFaults::Fails(OperationKind::DmaAllocation) ||
                             (function && function->model() && function->model()->injected_faults().TakeAllocation(clock_.Peek()));
        // As with request 38, a refusal returns 0 with the payload unchanged. The tests stop at
        // the first fault that applies, so one request spends at most one.
        if (!known || refused || machine_.injected_faults().TakeAllocation(clock_.Peek()) || GetField<u32>(r, 16) > largest_dma_block)
            return 0; // presets: no block
        const u64 bus = memory_.Allocate(GetField<u32>(r, 16), GetField<u32>(r, 20), reference, dma32);
        if (!bus)
            return 0;
        PutField<u64>(r, 8, PhysicalMemory::KernelAddress(bus));
        PutField<u64>(r, 24, bus);
        return 0;
    });
    Register(group, 11, 32, [this](DRIVER_REQUEST &r) {
        const u64 reference = GetField<u64>(r, 0);
        const u64 address = GetField<u64>(r, 8);
        const u64 bus = address >= PhysicalMemory::kDirectMapBase ? address - PhysicalMemory::kDirectMapBase : 0;
        // The reference, the kernel address and the bus address must all belong to the same block.
        // Free comes last, so a mismatch leaves the block allocated.
        if (!bus || bus != GetField<u64>(r, 16) || memory_.OwnerOf(bus) != reference || !memory_.Free(bus))
            return Fail(EINVAL);
        return 0;
    });
    Register(group, 12, 32, [this](DRIVER_REQUEST &r) {
        // Requests 12 and 13 take a byte offset, not the dword index of the PCI group, so the
        // limit is the full size of the space.
        const u32 offset = GetField<u32>(r, 24);
        if (offset >= ConfigSpace::kSize) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        SimFunction *function = FunctionAt(r, 8);
        if (ConfigAccessFails(function, offset, 1, false, clock_))
            return Fail(EIO);
        PutField<u8>(r, 28, function ? (u8)function->ConfigRead(offset, 1) : 0xFF);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(group, 13, 32, [this](DRIVER_REQUEST &r) {
        const u32 offset = GetField<u32>(r, 24);
        if (offset >= ConfigSpace::kSize) {
            PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
            return 0;
        }
        SimFunction *function = FunctionAt(r, 8);
        if (ConfigAccessFails(function, offset, 1, true, clock_))
            return Fail(EIO);
        if (function)
            function->ConfigWrite(offset, 1, GetField<u8>(r, 28));
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(group, 14, 8, [this](DRIVER_REQUEST &r) {
        PutField<u32>(r, 0, ZEL_SUCCESS);
        PutField<u32>(r, 4, (u32)run_domain);
        return 0;
    });
    Register(group, 15, 4, [this](DRIVER_REQUEST &r) {
        PutField<u32>(r, 0, iommu_answer);
        return 0;
    });
}

// Signals the vector as the configuration space says and marks the waiting contexts only if the
// processor was reached. A masked vector or a message written to DMA memory marks none. The mutex
// is recursive, so a call from inside a request on the same thread does not deadlock.
void SimulatedDriver::RaiseInterrupt(SimFunction &function, unsigned vector)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!SignalInterrupt(function, memory_, vector).to_processor)
        return;
    MarkInterrupt(function);
}

// To be called once masks have been lifted. Each message that reaches the processor marks the
// contexts; marking one twice changes nothing, as the mark is a flag and not a count.
void SimulatedDriver::SendPendingInterrupts(SimFunction &function)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only messages the processor receives reach the interrupt contexts.
    for (const InterruptSignal &signal : SendPendingMsix(function, memory_)) {
        if (signal.to_processor)
            MarkInterrupt(function);
    }
}

void SimulatedDriver::MarkInterrupt(SimFunction &function)
{
    // Contexts are matched by the interrupt line register, not by function, so functions that
    // share a line mark each other's contexts.
    const u32 line = function.ConfigRead(0x3C, 1);
    for (const auto &[context, context_line] : interrupt_contexts_) {
        if (context_line != line)
            continue;
        // A context whose memory has since been released no longer resolves and is skipped.
        if (u8 *record = ResolveKernel(context, 24))
            record[4] = 1;
    }
}

// Forgets what the driver held for its clients. Raising the generation makes requests on older
// descriptors fail with ENODEV, while the descriptors themselves stay listed so that Close still
// accepts them. Handlers, injected failures and debug lines are kept.
void SimulatedDriver::DropState()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    generation_++;
    references_ = 0;
    logs_enabled_ = false;
    mappings_.clear();
    in_use_.clear();
    claimed_.clear();
    interrupt_contexts_.clear();
}

unsigned SimulatedDriver::reference_count() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return references_;
}

std::vector<std::string> SimulatedDriver::debug_lines() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while requests add more lines.
    return debug_lines_;
}

} // namespace zkt::sim
