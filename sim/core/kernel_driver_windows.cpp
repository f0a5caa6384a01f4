// The Windows dialect of the simulated kernel driver: the records that the
// Windows layer sends through its driver port, with the Windows driver's
// locations, DMA addresses and device-group numbering.
#include "sim/core/kernel_driver.h"

#if defined(_WIN32)

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "driver_request.h"
#include "sim/core/kernel_platform.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/operation_faults.h"
#include "zel_device.h"
#include "zel_status.h"

namespace zkt::sim {

using zel::os::GetField;
using zel::os::PutField;

namespace {

// The location takes 264 bytes, so 8 + 264 puts the index at 272 and what follows it at 276. A
// variable write has its mask at 276, which pushes its value to 280.
constexpr u32 kLocationAt = 8;      // the location in the PCI group's records
constexpr u32 kIndexAt = 272;       // the dword index after it
constexpr u32 kValueAt = 276;       // the value after the index
constexpr u32 kMaskAt = 276;        // the byte-enable mask of a variable write
constexpr u32 kMaskedValueAt = 280; // and its value

// Lets a handler set errno and refuse the request in one return statement.
int Fail(int error)
{
    errno = error;
    return -1;
}

// Only the four address fields count: the instance ID and tag of a caller's location are ignored
// in every lookup.
PciAddress AddressOf(const DEVICE_LOCATION &location)
{
    return PciAddress{location.Segment, location.Bus, ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location)};
}

// Copies the bytes out, so the payload needs no particular alignment. The caller must leave room
// for a whole location after the offset.
DEVICE_LOCATION ReadLocation(const DRIVER_REQUEST &request, u32 offset)
{
    DEVICE_LOCATION location;
    memcpy(&location, request.Payload + offset, sizeof(location));
    return location;
}

} // namespace

std::string SimulatedDriver::InstanceId(SimFunction &function)
{
    // One dword holds both IDs: vendor in the low half, device in the high half. The subsystem
    // dword at 0x2C is split the same way but printed high half first.
    const u32 ids = function.ConfigRead(0x00, 4);
    const u32 subsystem = function.ConfigRead(0x2C, 4);
    const u8 revision = (u8)function.ConfigRead(0x08, 1);
    const PciAddress &at = function.address();
    char text[ZEL_LOCATION_INSTANCE_ID_BYTES];
    // The tail tells apart functions with equal IDs: segment 0, bus 0x41, device 3, function 1
    // ends in 3&000041&0&19, where 0x19 is 3 << 3 | 1.
    snprintf(text, sizeof(text), "VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\3&%04X%02X&0&%02X", ids & 0xFFFF,
             ids >> 16, subsystem >> 16, subsystem & 0xFFFF, revision, at.segment, at.bus,
             (unsigned)(at.device << 3 | at.function));
    return text;
}

int SimulatedDriver::Control(u32 code, void *record, u32 length)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Counted before the checks, so refused records count too.
    requests_++;
    if (!record)
        return Fail(EFAULT);
    // With vendor 0x1E5A, group 0x804 arrives as code 0x1E5A2013: 0x804 << 2 is 0x2010, plus the
    // low bits 3.
    if ((code & 3) != 3 || (code >> 16) != control_vendor)
        return Fail(EINVAL);
    const u32 group = (code >> 2) & 0xFFF;
    DRIVER_REQUEST &request = *(DRIVER_REQUEST *)record;
    // The order matters: the length test comes before PayloadSize is read, and the payload limit
    // before the sum, so a huge size cannot wrap around to match the length.
    if (length < 16 || request.PayloadSize > ZEL_DRIVER_PAYLOAD_SIZE || length != 16 + request.PayloadSize)
        return Fail(EINVAL);
    if (!kernel_.module_loaded)
        return Fail(ENODEV);
    return Dispatch(group, request);
}

// The handlers return 0 for an answered request, even when the record carries a failure status,
// and -1 through Fail for a refused one.
void SimulatedDriver::RegisterWindowsDialect()
{
    const u32 os = ZEL_GROUP_OS;
    // DMA memory mapped into the process: the address at 0 is this
    // process's own, the physical address at 16.
    Register(os, 55, 32, [this](DRIVER_REQUEST &r) {
        const u32 size = GetField<u32>(r, 8);
        // A failed allocation still returns 0 and leaves both address fields as the caller preset
        // them. The injected fault is asked last, so a request turned down by an earlier test does
        // not reach it.
        if (OperationFaults::Fails(OperationKind::DmaAllocation) || size > largest_dma_block ||
            machine_.injected_faults().TakeAllocation(clock_.Peek()))
            return 0;
        const u64 bus = memory_.Allocate(size, GetField<u32>(r, 12));
        if (!bus)
            return 0;
        // A zero-byte request still resolves one byte, so Resolve is never asked for an empty
        // range.
        PutField<u64>(r, 0, (u64)(uintptr_t)memory_.Resolve(bus, size ? size : 1));
        PutField<u64>(r, 16, bus);
        return 0;
    });
    Register(os, 56, 16, [this](DRIVER_REQUEST &r) {
        // The caller knows the block by its process address, which has to be turned back into the
        // bus address that Free takes.
        const u64 bus = memory_.BusFromHost((void *)(uintptr_t)GetField<u64>(r, 0), 1);
        if (!bus || !memory_.Free(bus))
            return Fail(EINVAL);
        return 0;
    });

    const u32 pci = ZEL_GROUP_PCI;
    Register(pci, 1, 2, [this](DRIVER_REQUEST &r) {
        PutField<u16>(r, 0, (u16)machine_.Present().size());
        return 0;
    });
    Register(pci, 2, ZEL_DRIVER_PAYLOAD_SIZE, [this](DRIVER_REQUEST &r) {
        // The field at 4 is the caller's capacity on the way in and the number listed on the way
        // out.
        u16 capacity = GetField<u16>(r, 4);
        if (capacity > 255)
            capacity = 255;
        u16 listed = 0;
        for (SimFunction *function : machine_.Present()) {
            if (listed == capacity)
                break;
            DEVICE_LOCATION location = {};
            const PciAddress &at = function->address();
            location.Bus = at.bus;
            location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(at.device, at.function);
            location.Segment = (u8)at.segment;
            const std::string id = InstanceId(*function);
            // The location starts zeroed and its last ID byte is never written, so the ID stays
            // terminated even when cut short.
            memcpy(location.InstanceId, id.c_str(), std::min(id.size(), sizeof(location.InstanceId) - 1));
            location.Tag = ZEL_LOCATION_TAG;
            memcpy(r.Payload + 8 + listed * sizeof(location), &location, sizeof(location));
            listed++;
        }
        PutField<u16>(r, 4, listed);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 3, 536, [this](DRIVER_REQUEST &r) {
        SimFunction *function = machine_.Find(AddressOf(ReadLocation(r, kLocationAt)));
        // 64 dwords fill payload bytes 276 to 531. An absent function reads as all ones with a
        // success status, as an empty PCI slot does.
        for (u32 i = 0; i < 256; i += 4) {
            const u32 value = function ? function->ConfigRead(i, 4) : 0xFFFFFFFFu;
            memcpy(r.Payload + 276 + i, &value, 4);
        }
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    // A dword index past the 4 KiB space answers status 1.
    auto index_of = [](DRIVER_REQUEST &r, u32 *index) {
        *index = GetField<u32>(r, kIndexAt);
        if (*index < ConfigSpace::kSize / 4)
            return true;
        PutField<u32>(r, 0, ZEL_INVALID_PARAMETER);
        return false;
    };
    Register(pci, 4, 280, [this, index_of](DRIVER_REQUEST &r) {
        u32 index;
        // The status is already in the record, so the request counts as answered.
        if (!index_of(r, &index))
            return 0;
        SimFunction *function = machine_.Find(AddressOf(ReadLocation(r, kLocationAt)));
        PutField<u32>(r, kValueAt, function ? function->ConfigRead(index * 4, 4) : 0xFFFFFFFFu);
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 5, 280, [this, index_of](DRIVER_REQUEST &r) {
        u32 index;
        if (!index_of(r, &index))
            return 0;
        // A write to an absent function is dropped and still reports success.
        if (SimFunction *function = machine_.Find(AddressOf(ReadLocation(r, kLocationAt))))
            function->ConfigWrite(index * 4, 4, GetField<u32>(r, kValueAt));
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 6, 288, [this, index_of](DRIVER_REQUEST &r) {
        u32 index;
        if (!index_of(r, &index))
            return 0;
        const u8 mask = GetField<u8>(r, kMaskAt);
        const u32 value = GetField<u32>(r, kMaskedValueAt);
        if (SimFunction *function = machine_.Find(AddressOf(ReadLocation(r, kLocationAt)))) {
            // Each selected byte is written on its own, so the others see no access; rewriting
            // them could clear write-one-to-clear bits. Index 1, mask 0x5 and value 0x11223344
            // write 0x44 at offset 4 and 0x22 at offset 6.
            for (u32 byte = 0; byte < 4; byte++)
                if (mask & (1u << byte))
                    function->ConfigWrite(index * 4 + byte, 1, (value >> (8 * byte)) & 0xFF);
        }
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });
    Register(pci, 7, 272, [this](DRIVER_REQUEST &r) {
        SimFunction *function = machine_.Find(AddressOf(ReadLocation(r, kLocationAt)));
        if (!function) {
            PutField<u32>(r, 0, ZEL_PCI_NOT_VALID_SLOT);
            return 0;
        }
        // Two bytes only: a four-byte write would reach the status register at 0x06, whose bits
        // clear when written with one.
        function->ConfigWrite(0x04, 2, function->ConfigRead(0x04, 2) | function->DecodeEnableBits());
        PutField<u32>(r, 0, ZEL_SUCCESS);
        return 0;
    });

    // The device group, numbered for Windows (id 5 is not used).
    const u32 group = ZEL_GROUP_ADAPTER;
    Unregister(group, 5);
    Register(group, 3, 8, [this](DRIVER_REQUEST &r) {
        const u64 context = next_device_context_;
        next_device_context_ += 0x100;
        // The context names a default address until request 1 binds it to a function.
        device_contexts_[context] = PciAddress{};
        PutField<u64>(r, 0, context);
        return 0;
    });
    Register(group, 1, 272, [this](DRIVER_REQUEST &r) {
        auto it = device_contexts_.find(GetField<u64>(r, 0));
        if (it == device_contexts_.end())
            return Fail(EINVAL);
        const u8 *bytes = r.Payload + 8;
        // Byte 1 holds the device in its low five bits and the function in the top three: 0x23 is
        // device 3, function 1.
        it->second = PciAddress{bytes[3], bytes[0], (u8)(bytes[1] & 0x1F), (u8)(bytes[1] >> 5)};
        return 0;
    });
    Register(group, 2, 272, [this](DRIVER_REQUEST &r) {
        auto it = device_contexts_.find(GetField<u64>(r, 0));
        if (it == device_contexts_.end())
            return Fail(EINVAL);
        char name[64];
        snprintf(name, sizeof(name), "\\Device\\ZEL_%04X%02X%02X%u", it->second.segment, it->second.bus,
                 it->second.device, it->second.function);
        // Clearing the whole field terminates the name and removes what the caller left there.
        memset(r.Payload + 8, 0, 264);
        memcpy(r.Payload + 8, name, strlen(name));
        return 0;
    });
    Register(group, 4, 8, [this](DRIVER_REQUEST &r) {
        // Releasing a context twice, or an unknown one, is refused.
        return device_contexts_.erase(GetField<u64>(r, 0)) ? 0 : Fail(EINVAL);
    });
    Register(group, 6, 4, [this](DRIVER_REQUEST &r) {
        PutField<u32>(r, 0, references_);
        return 0;
    });
    Register(group, 7, 272, [this](DRIVER_REQUEST &r) {
        // In this group the location starts at payload offset 0, so the bytes after it are the
        // result at 264 and the wanted mark at 265.
        const PciAddress at = AddressOf(ReadLocation(r, 0));
        if (!machine_.Find(at))
            return 0; // no such function: the mark is not done
        if (GetField<u8>(r, 265))
            in_use_.insert(at);
        else
            in_use_.erase(at);
        PutField<u8>(r, 264, 1);
        return 0;
    });
    Register(group, 8, 272, [this](DRIVER_REQUEST &r) {
        // Presence is not checked: an address without a mark answers 0, whether or not a function
        // is there.
        PutField<u8>(r, 264, in_use_.count(AddressOf(ReadLocation(r, 0))) ? 1 : 0);
        return 0;
    });
}

} // namespace zkt::sim

#endif
