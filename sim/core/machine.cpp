// Functions, their BARs and configuration headers, resource placement and the
// decoding of memory and port accesses.
#include "sim/core/machine.h"
#include "sim/core/port_link.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>

#include "sim/core/config_dump.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/virtual_functions.h"

namespace zkt::sim {

namespace {

// Keeps the simulated machine's PCI functions, gives their BARs addresses and turns memory and
// port accesses into calls on device models. A memory access is tried against the configuration
// window first, then against a map of BAR ranges, then against physical memory, and a read that
// nothing answers gives all ones. The map is derived from the functions' configuration registers
// and is rebuilt on the next access after anything marks it stale. Configuration writes also act
// on the machine: they can move BARs, switch slot power and trigger the bridge and link watchers.
u64 AllOnes(unsigned width)
{
    // Eight bytes is a case of its own because shifting a 64-bit value by 64 is undefined. A width
    // of 2 gives 0xFFFF.
    return width >= 8 ? ~0ull : ((1ull << (8 * width)) - 1);
}

// Rounds up by division, so the alignment must not be zero: 0x2010 aligned to 0x100 gives 0x2100.
u64 AlignUp(u64 value, u64 alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool PowerOfTwo(u64 value)
{
    // Zero needs its own test, since 0 & (0 - 1) is 0 as well.
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

std::string PciAddress::ToString() const
{
    char text[32];
    snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", segment, bus, device, function);
    return text;
}

bool PciAddress::Parse(const std::string &text, PciAddress *address)
{
    unsigned segment = 0, bus = 0, device = 0, function = 0;
    int used = 0;
    const char *c = text.c_str();
    // %n stores how many characters were consumed, so text with anything after the function number
    // is rejected. The short form has to reset the segment: for "3a:00.1" this first attempt has
    // already stored 0x3a there before it fails at the dot.
    if (sscanf(c, "%x:%x:%x.%x%n", &segment, &bus, &device, &function, &used) == 4 && (size_t)used == text.size()) {
    } else if (segment = 0, sscanf(c, "%x:%x.%x%n", &bus, &device, &function, &used) == 3 &&
                                (size_t)used == text.size()) {
    } else {
        return false;
    }
    // Checked before the casts below, which would otherwise cut bus 0x100 down to bus 0.
    if (segment > 0xFFFF || bus > 0xFF || device > 31 || function > 7)
        return false;
    *address = PciAddress{(u16)segment, (u8)bus, (u8)device, (u8)function};
    return true;
}

// Sets the header type and declares which registers software may change. A bridge has type 1,
// where offsets 0x18 to 0x2F hold bus numbers and forwarding windows instead of further BARs and
// the subsystem ids.
SimFunction::SimFunction(Machine *machine, PciAddress address, bool bridge)
    : machine_(machine), address_(address), bridge_(bridge)
{
    config_.Set(0x0E, 1, bridge ? 0x01 : 0x00);
    config_.SetWritable(0x04, 2, 0x0547);        // command
    config_.SetWriteOneToClear(0x06, 2, 0xF900); // status error bits
    config_.SetWritable(0x0C, 1, 0xFF);          // cache line size
    config_.SetWritable(0x0D, 1, 0xFF);          // latency timer
    config_.SetWritable(0x3C, 1, 0xFF);          // interrupt line
    if (bridge) {
        config_.SetWritable(0x18, 4, 0xFFFFFFFFu);   // bus numbers, secondary latency
        config_.SetWritable(0x1C, 2, 0xF0F0);        // I/O base and limit
        config_.Set(0x1C, 2, 0x0101);                // 32-bit I/O addressing
        config_.SetWriteOneToClear(0x1E, 2, 0xF900); // secondary status
        config_.SetWritable(0x20, 4, 0xFFF0FFF0u);   // memory base and limit
        config_.SetWritable(0x24, 4, 0xFFF0FFF0u);   // prefetchable base and limit
        config_.Set(0x24, 4, 0x00010001u);           // 64-bit prefetchable window
        config_.SetWritable(0x28, 4, 0xFFFFFFFFu);
        config_.SetWritable(0x2C, 4, 0xFFFFFFFFu);
        config_.SetWritable(0x30, 4, 0xFFFFFFFFu);
        config_.SetWritable(0x3E, 2, 0x0FFF);        // bridge control
    }
}

void SimFunction::SetIds(u16 vendor, u16 device, u16 subsystem_vendor, u16 subsystem)
{
    config_.Set(0x00, 2, vendor);
    config_.Set(0x02, 2, device);
    // In a bridge header these offsets hold the upper half of the prefetchable limit, so writing
    // subsystem ids there would damage the window.
    if (!bridge_) {
        config_.Set(0x2C, 2, subsystem_vendor);
        config_.Set(0x2E, 2, subsystem);
    }
}

// The code is stored low byte first from 0x09: 0x020000 gives interface 0x00, subclass 0x00 and
// base class 0x02.
void SimFunction::SetClass(u32 class_code)
{
    config_.Set(0x09, 1, class_code & 0xFF);
    config_.Set(0x0A, 1, (class_code >> 8) & 0xFF);
    config_.Set(0x0B, 1, (class_code >> 16) & 0xFF);
}

void SimFunction::SetRevision(u8 revision)
{
    config_.Set(0x08, 1, revision);
}

void SimFunction::SetInterruptPin(u8 pin)
{
    config_.Set(0x3D, 1, pin);
}

void SimFunction::SetBusNumbers(u8 primary, u8 secondary, u8 subordinate)
{
    config_.Set(0x18, 1, primary);
    config_.Set(0x19, 1, secondary);
    config_.Set(0x1A, 1, subordinate);
}

u8 SimFunction::secondary_bus() const
{
    return (u8)config_.Get(0x19, 1);
}

u8 SimFunction::subordinate_bus() const
{
    return (u8)config_.Get(0x1A, 1);
}

// Every check comes before the first change, so a refused BAR leaves the function as it was. An
// address of zero means not placed yet, and AssignResources then picks one.
bool SimFunction::SetBar(int index, const BarSpec &spec, std::string *error)
{
    auto fail = [&](const std::string &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (index < 0 || index >= bar_count())
        return fail("BAR " + std::to_string(index) + " does not exist on this function (BARs 0-" +
                    std::to_string(bar_count() - 1) + ")");
    if (bars_[index].kind != BarKind::None)
        return fail("BAR " + std::to_string(index) + " is declared twice");
    // A 64-bit BAR marks only its lower index, so the clash has to be caught from both sides: here
    // when the upper index is declared second, and further down when it was declared first.
    if (index > 0 && bars_[index - 1].kind == BarKind::Memory64)
        return fail("BAR " + std::to_string(index) + " holds the upper half of 64-bit BAR " + std::to_string(index - 1));
    if (spec.kind == BarKind::Memory64 && index + 1 >= bar_count())
        return fail("a 64-bit BAR needs the next BAR for its upper half");
    if (spec.kind == BarKind::Memory64 && bars_[index + 1].kind != BarKind::None)
        return fail("BAR " + std::to_string(index + 1) + " is taken: a 64-bit BAR needs it");
    // This must pass before the remainder below, which a size of zero would turn into a division
    // by zero. The size mask also relies on a power of two.
    if (!PowerOfTwo(spec.size))
        return fail("BAR size must be a power of two");
    if (spec.kind == BarKind::Io && (spec.size < 4 || spec.size > 256))
        return fail("an I/O BAR is 4 to 256 bytes");
    if (spec.kind != BarKind::Io && spec.size < 16)
        return fail("a memory BAR is 16 bytes or more");
    if (spec.kind == BarKind::Memory32 && spec.size > 0x80000000ull)
        return fail("a 32-bit BAR is at most 2 GiB");
    if (spec.address % spec.size != 0)
        return fail("BAR address must be aligned to its size");
    if (spec.kind == BarKind::Memory32 && spec.address + spec.size > 0x100000000ull)
        return fail("a 32-bit BAR lies below 4 GiB");
    if (spec.kind == BarKind::Io && spec.address + spec.size > 0x10000)
        return fail("an I/O BAR lies below port 0x10000");

    bars_[index] = spec;
    const u32 reg = 0x10 + 4 * (u32)index;
    // The address bits software can change. A 0x4000-byte BAR gets 0xFFFFC000 in the low half, so
    // writing all ones and reading the register back reveals the size.
    const u64 size_mask = ~(spec.size - 1);
    switch (spec.kind) {
    case BarKind::Memory32:
        config_.Set(reg, 4, spec.prefetchable ? 0x8 : 0x0);
        config_.SetWritable(reg, 4, (u32)size_mask & ~0xFu);
        break;
    case BarKind::Memory64:
        config_.Set(reg, 4, 0x4 | (spec.prefetchable ? 0x8 : 0x0));
        config_.SetWritable(reg, 4, (u32)size_mask & ~0xFu);
        config_.SetWritable(reg + 4, 4, (u32)(size_mask >> 32));
        break;
    case BarKind::Io:
        config_.Set(reg, 4, 0x1);
        config_.SetWritable(reg, 4, (u32)size_mask & ~0x3u);
        break;
    case BarKind::None:
        break;
    }
    if (spec.address)
        PlaceBar(index, spec.address);
    return true;
}

// The result uses the command register's layout: 0x1 for I/O decoding, 0x2 for memory decoding.
// The upper half of a 64-bit BAR has kind None and adds nothing.
u32 SimFunction::DecodeEnableBits() const
{
    u32 enable = 0;
    for (int i = 0; i < bar_count(); i++) {
        if (bars_[i].kind == BarKind::Io)
            enable |= 0x1;
        else if (bars_[i].kind != BarKind::None)
            enable |= 0x2;
    }
    return enable;
}

// The address comes from the configuration registers and not from the declared spec, so a BAR that
// software has moved is seen at its new place. The type bits are masked off; 0 stands for an
// unplaced BAR or none at all.
u64 SimFunction::BarAddress(int index) const
{
    const u32 reg = 0x10 + 4 * (u32)index;
    switch (bars_[index].kind) {
    case BarKind::Memory32:
        return config_.Get(reg, 4) & ~0xFu;
    case BarKind::Memory64:
        return (config_.Get(reg, 4) & ~0xFull) | ((u64)config_.Get(reg + 4, 4) << 32);
    case BarKind::Io:
        return config_.Get(reg, 4) & ~0x3u;
    case BarKind::None:
        break;
    }
    return 0;
}

void SimFunction::PlaceBar(int index, u64 address)
{
    const u32 reg = 0x10 + 4 * (u32)index;
    // The type bits must survive the move: placing a prefetchable 32-bit BAR at 0xE0000000 stores
    // 0xE0000008.
    const u32 flags = config_.Get(reg, 4) & (bars_[index].kind == BarKind::Io ? 0x3u : 0xFu);
    config_.Set(reg, 4, (u32)address | flags);
    if (bars_[index].kind == BarKind::Memory64)
        config_.Set(reg + 4, 4, (u32)(address >> 32));
    if (machine_)
        machine_->InvalidateDecoding();
}

// A function without power answers all ones, as an empty slot would. Otherwise the model may
// supply the value itself, and the stored registers serve whatever it leaves.
u32 SimFunction::ConfigRead(u32 offset, unsigned width)
{
    if (!powered_)
        return (u32)AllOnes(width);
    u32 value = 0;
    if (model_ && model_->ConfigRead(offset, width, &value))
        return value;
    return config_.Read(offset, width);
}

// Returns the offset of the PCI Express capability if its slot-implemented bit (0x0100 at +0x02)
// is set, and 0 otherwise. Callers can therefore use the result both as a test and as the base of
// the slot registers.
u8 SimFunction::SlotCapability() const
{
    if (!bridge_)
        return 0;
    const u8 pcie = config_.FindCapability(kCapPciExpress);
    return pcie && (config_.Get(pcie + 0x02, 2) & 0x0100) ? pcie : 0;
}

void SimFunction::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    if (!powered_)
        return;
    // A write the model takes ends here, so none of the slot, bridge, decoding or dump steps below
    // run for it.
    if (model_ && model_->ConfigWrite(offset, width, value))
        return;
    const u8 slot = SlotCapability();
    // The old values are read before the write because the steps below react to a change and not
    // to a value. Writing the same power bit again must not power the slot's functions on or off.
    const u32 power_before = slot ? config_.Get(slot + 0x18, 2) & 0x0400 : 0;
    const u8 express = bridge_ ? config_.FindCapability(kCapPciExpress) : 0;
    const u32 bridge_control_before = bridge_ ? config_.Get(0x3E, 2) : 0;
    const u32 link_control_before = express ? config_.Get(express + 0x10, 2) : 0;
    config_.Write(offset, width, value);
    const u32 end = offset + width;
    // These are overlap tests on the bytes from offset up to, but not including, end. A 4-byte
    // write at 0x04 touches the command register, while a 2-byte write at 0x06 touches only the
    // status.
    const bool command = offset < 0x06 && end > 0x04;
    const bool bars = offset < 0x10 + 4 * (u32)bar_count() && end > 0x10;
    if ((command || bars) && machine_)
        machine_->InvalidateDecoding();
    if (slot && machine_) {
        const u32 power_after = config_.Get(slot + 0x18, 2) & 0x0400;
        if (power_after != power_before)
            machine_->SetSlotPower(*this, power_after == 0); // the bit set means power off
    }
    if (bridge_ && machine_) {
        WatchBridgeControlWrite(*machine_, *this, bridge_control_before);
        if (express)
            WatchLinkControlWrite(*machine_, *this, express, offset, width, value, link_control_before);
    }
    // Does nothing while no dump path is set. With one, the whole file is rewritten for every
    // write that gets this far.
    if (machine_)
        machine_->WriteConfigDump();
}

bool SimFunction::LoadConfig(const std::vector<u8> &bytes, std::string *error)
{
    // The length test goes first so that byte 0x0E exists. Bit 0x80 of the header type only marks
    // a multi-function device and is masked off, so 0x81 still counts as a bridge.
    if (bytes.size() < 64 || ((bytes[0x0E] & 0x7F) == 1) != bridge_) {
        if (error)
            *error = std::string("the dump's header type does not fit a ") + (bridge_ ? "bridge" : "function");
        return false;
    }
    // A dump longer than the configuration space is cut off, and a 64-byte one leaves the
    // registers above it as they were.
    for (u32 i = 0; i < bytes.size() && i < ConfigSpace::kSize; i++)
        config_.Set(i, 1, bytes[i]);
    // BARs and the expansion ROM are declared with "bar" lines.
    for (int i = 0; i < bar_count(); i++)
        config_.Set(0x10 + 4 * (u32)i, 4, 0);
    config_.Set(bridge_ ? 0x38 : 0x30, 4, 0);
    ApplyCapabilityMasks(config_);
    return true;
}

// Works on a copy, so the running function keeps its addresses. The copy has the command register
// cleared, the BARs unplaced with their type bits kept, and a bridge's bus numbers at zero.
// PowerOn restores it, after which the BARs stay undecoded until software sets them up again.
void SimFunction::RecordPowerOnState()
{
    express_ = config_.FindCapability(kCapPciExpress) != 0;
    auto state = std::make_unique<ConfigSpace>(config_);
    state->Set(0x04, 2, 0); // command
    for (int i = 0; i < bar_count(); i++) {
        const u32 reg = 0x10 + 4 * (u32)i;
        const u32 flags = bars_[i].kind == BarKind::Io ? 0x3u : 0xFu;
        state->Set(reg, 4, state->Get(reg, 4) & flags);
        if (bars_[i].kind == BarKind::Memory64)
            state->Set(reg + 4, 4, 0);
    }
    if (bridge_)
        state->Set(0x18, 3, 0); // bus numbers: assigned by software
    power_on_ = std::move(state);
}

void SimFunction::PowerOff()
{
    powered_ = false;
    if (machine_)
        machine_->InvalidateDecoding();
}

// Makes the function unreachable without touching its registers. When the link returns,
// configuration and model state are as before, whereas PowerOff followed by PowerOn resets both.
void SimFunction::SetLinkDown(bool down)
{
    powered_ = !down;
    if (machine_)
        machine_->InvalidateDecoding();
}

void SimFunction::PowerOn()
{
    // Without this test, releasing a reset or powering a slot would wipe functions that were
    // running all along.
    if (powered_)
        return;
    // The registers go back first, so the model's Reset already finds the power-on configuration.
    if (power_on_)
        config_ = *power_on_;
    powered_ = true;
    if (model_)
        model_->Reset();
    if (machine_)
        machine_->InvalidateDecoding();
}

// functions_ owns the function, while index_ holds a plain pointer to it by routing id for quick
// lookup. The two must change together. On a duplicate address the first function stays and null
// is returned.
SimFunction *Machine::AddFunction(const PciAddress &address, bool bridge, std::string *error)
{
    if (functions_.count(address)) {
        if (error)
            *error = "function " + address.ToString() + " is declared twice";
        return nullptr;
    }
    auto function = std::make_unique<SimFunction>(this, address, bridge);
    SimFunction *raw = function.get();
    functions_[address] = std::move(function);
    std::unique_ptr<SegmentIndex> &segment = index_[address.segment];
    // The segment's table is made on first use, and the empty braces clear its entries so that
    // Find can take null for absent.
    if (!segment)
        segment = std::make_unique<SegmentIndex>(SegmentIndex{});
    (*segment)[RoutingId(address)] = raw;
    InvalidateDecoding();
    return raw;
}

bool Machine::RemoveFunction(const PciAddress &address)
{
    // The erase destroys the function, so its index entry has to be cleared right after, or Find
    // would return a dangling pointer. The decoding map holds such pointers too, hence the
    // invalidation.
    if (!functions_.erase(address))
        return false;
    (*index_[address.segment])[RoutingId(address)] = nullptr;
    InvalidateDecoding();
    return true;
}

SimFunction *Machine::Find(const PciAddress &address)
{
    // Larger numbers do not fit the routing id's five device bits and three function bits and
    // would not name an entry of their own.
    if (address.device > 31 || address.function > 7)
        return nullptr;
    const std::unique_ptr<SegmentIndex> &segment = index_[address.segment];
    return segment ? (*segment)[RoutingId(address)] : nullptr;
}

std::vector<SimFunction *> Machine::Functions()
{
    std::vector<SimFunction *> list;
    for (auto &[address, function] : functions_)
        list.push_back(function.get());
    return list;
}

void Machine::SetConfigDumpPath(const std::string &path)
{
    config_dump_path_ = path;
    WriteConfigDump();
}

// Bytes are taken from the stored registers and not through ConfigRead. Values a model supplies
// itself do not show, and a function without power appears with its stored contents instead of all
// ones.
void Machine::WriteConfigDump()
{
    if (config_dump_path_.empty())
        return;
    std::string text;
    std::vector<u8> bytes(ConfigSpace::kSize);
    for (auto &[address, function] : functions_) {
        for (u32 i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<u8>(function->config().Get(i, 1));
        text += FormatConfigDump(address, function->is_bridge() ? "PCI bridge" : "Device", bytes.data(), bytes.size());
    }
    // The temporary stream is flushed and closed at the end of this statement, after replacing the
    // previous dump.
    std::ofstream(config_dump_path_, std::ios::trunc) << text;
}

std::vector<SimFunction *> Machine::Present()
{
    std::vector<SimFunction *> list;
    list.reserve(functions_.size());
    for (auto &[address, function] : functions_) {
        if (function->powered())
            list.push_back(function.get());
    }
    return list;
}

namespace {

// Functions behind a bridge: its segment, its secondary to subordinate buses.
bool Behind(const SimFunction &bridge, const PciAddress &address)
{
    return address.segment == bridge.address().segment && address.bus >= bridge.secondary_bus() &&
           address.bus <= bridge.subordinate_bus() && bridge.secondary_bus() > bridge.address().bus;
}

} // namespace

// Bus ranges nest, so functions behind bridges further down are reached too. Only the given
// bridge's numbers are tested, so an inner bridge that loses its own on PowerOn does not cut the
// walk short. A bridge whose secondary bus is still 0 has nothing behind it.
void Machine::HoldInReset(SimFunction &bridge, bool hold)
{
    for (auto &[address, function] : functions_) {
        if (function.get() == &bridge || !Behind(bridge, address))
            continue;
        if (hold)
            function->PowerOff();
        else
            function->PowerOn();
    }
}

void Machine::SetLinkDown(SimFunction &bridge, bool down)
{
    for (auto &[address, function] : functions_)
        if (function.get() != &bridge && Behind(bridge, address))
            function->SetLinkDown(down);
}

// The bridge must have a slot capability: with an offset of 0, the status updates at the end would
// land in the configuration header.
void Machine::SetSlotPower(SimFunction &bridge, bool on)
{
    bool occupied = false;
    for (auto &[address, function] : functions_) {
        if (function.get() == &bridge || !Behind(bridge, address))
            continue;
        occupied = true;
        if (on)
            function->PowerOn();
        else
            function->PowerOff();
    }
    // The link comes up with power when a card is in the slot; either way the
    // data-link state changed.
    const u8 slot = bridge.SlotCapability();
    ConfigSpace &config = bridge.config();
    // Bit 0x2000 at +0x12 says the data link is active, and 0x0100 at +0x1A records that this
    // changed. Powering an empty slot sets the second but not the first.
    const u32 link_status = config.Get(slot + 0x12, 2) & ~0x2000u;
    config.Set(slot + 0x12, 2, link_status | (on && occupied ? 0x2000 : 0));
    config.Set(slot + 0x1A, 2, config.Get(slot + 0x1A, 2) | 0x0100);
}

// The order of the passes matters. Bridge windows are computed from placed BARs, and the power-on
// states are recorded last so that they include the windows and the slot and link bits.
void Machine::AssignResources()
{
    u64 memory32 = kMemory32Base;
    u64 memory64 = 0x4000000000ull;
    u64 io = 0x2000;
    for (auto &[address, function] : functions_) {
        bool has_memory = false, has_io = false;
        for (int i = 0; i < function->bar_count(); i++) {
            const BarSpec &bar = function->bar(i);
            if (bar.kind == BarKind::None)
                continue;
            if (bar.kind == BarKind::Io)
                has_io = true;
            else
                has_memory = true;
            if (function->BarAddress(i) != 0)
                continue;
            // A reference, so aligning and advancing move the chosen pool's own cursor. With I/O
            // at 0x2000, a 4-byte and then a 256-byte BAR land at 0x2000 and 0x2100, and the ports
            // between them stay unused.
            u64 &cursor = bar.kind == BarKind::Io ? io : bar.kind == BarKind::Memory64 ? memory64 : memory32;
            cursor = AlignUp(cursor, bar.size);
            function->PlaceBar(i, cursor);
            cursor += bar.size;
        }
        // Firmware enables what it placed, unless the topology set the command.
        if (function->config().Get(0x04, 2) == 0)
            function->config().Set(0x04, 2, (has_io ? 0x1 : 0) | (has_memory ? 0x2 : 0) | 0x4);
        // The functions of a device with more than one say so in their header type.
        for (u8 f = 0; f < 8; f++) {
            if (f != address.function && functions_.count(PciAddress{address.segment, address.bus, address.device, f})) {
                // Bit 0x80 is the multi-function flag. Enumeration that finds it clear in function
                // 0 does not probe functions 1 to 7.
                function->config().Set(0x0E, 1, function->config().Get(0x0E, 1) | 0x80);
                break;
            }
        }
    }

    // Bridge windows over the BARs behind each bridge.
    for (auto &[address, bridge] : functions_) {
        if (!bridge->is_bridge())
            continue;
        // With low at the maximum and high at zero, the first BAR sets both. A high that is still
        // zero afterwards means no BAR needs that window.
        u64 low[3] = {~0ull, ~0ull, ~0ull}, high[3] = {0, 0, 0}; // memory, prefetchable, I/O
        for (auto &[child_address, child] : functions_) {
            if (child_address.segment != address.segment || child_address.bus < bridge->secondary_bus() ||
                child_address.bus > bridge->subordinate_bus() || child_address.bus == address.bus)
                continue;
            for (int i = 0; i < child->bar_count(); i++) {
                const BarSpec &bar = child->bar(i);
                if (bar.kind == BarKind::None)
                    continue;
                // The window follows the BAR's width and not its prefetchable flag: 64-bit BARs go
                // to the prefetchable window, the only one with upper address halves, and 32-bit
                // ones go to the plain window.
                const int window = bar.kind == BarKind::Io ? 2 : bar.kind == BarKind::Memory64 ? 1 : 0;
                const u64 start = child->BarAddress(i);
                low[window] = std::min(low[window], start);
                high[window] = std::max(high[window], start + bar.size - 1);
            }
        }
        ConfigSpace &config = bridge->config();
        if (high[0]) {
            // The registers hold address bits 31 to 20, so a window is a multiple of 1 MiB. BARs
            // from 0xE0100000 to 0xE0103FFF give 0xE010 as both base and limit, which opens
            // 0xE0100000 to 0xE01FFFFF.
            config.Set(0x20, 2, (u32)(low[0] >> 16) & 0xFFF0);
            config.Set(0x22, 2, (u32)(high[0] >> 16) & 0xFFF0);
        } else {
            // The base 0xFFF0 lies above the limit 0, and such a window forwards nothing.
            config.Set(0x20, 4, 0x0000FFF0u); // closed
        }
        if (high[1]) {
            config.Set(0x24, 2, ((u32)(low[1] >> 16) & 0xFFF0) | 1);
            config.Set(0x26, 2, ((u32)(high[1] >> 16) & 0xFFF0) | 1);
            config.Set(0x28, 4, (u32)(low[1] >> 32));
            config.Set(0x2C, 4, (u32)(high[1] >> 32));
        } else {
            // Closed in the same way, with the base 0xFFF1 above the limit 0x0001. The low 1 in
            // each half still marks a 64-bit window.
            config.Set(0x24, 4, 0x0001FFF1u);
        }
        if (high[2]) {
            // I/O windows are multiples of 4 KiB, and the low 1 marks 32-bit addressing. Ports
            // 0x2100 to 0x21FF give 0x21 for both base and limit, which opens 0x2000 to 0x2FFF.
            config.Set(0x1C, 1, ((u32)(low[2] >> 8) & 0xF0) | 1);
            config.Set(0x1D, 1, ((u32)(high[2] >> 8) & 0xF0) | 1);
        }
    }

    // Slots: presence and the link follow what sits behind the port.
    for (auto &[address, bridge] : functions_) {
        const u8 slot = bridge->SlotCapability();
        if (!slot)
            continue;
        bool occupied = false;
        for (auto &[child_address, child] : functions_)
            occupied = occupied || (child.get() != bridge.get() && Behind(*bridge, child_address));
        ConfigSpace &config = bridge->config();
        // Bit 0x0040 of the slot status reports that a card is present. It is set apart from the
        // link bit, because presence does not depend on slot power.
        config.Set(slot + 0x1A, 2, (config.Get(slot + 0x1A, 2) & ~0x0040u) | (occupied ? 0x0040 : 0));
        config.Set(slot + 0x12, 2, (config.Get(slot + 0x12, 2) & ~0x2000u) | (occupied ? 0x2000 : 0));
    }
    for (auto &[address, function] : functions_)
        function->RecordPowerOnState();
    InvalidateDecoding();
}

// Starts the fault timing of the machine and of each function from the same clock reading, or from
// 0 without a clock, then connects each model to its host services.
void Machine::Attach(VirtualClock *clock, PhysicalMemory *memory, std::function<void(SimFunction &)> raise_interrupt)
{
    memory_ = memory;
    clock_ = clock;
    const u64 start = clock ? clock->Peek() : 0;
    faults_.Start(start);
    for (auto &[address, function] : functions_) {
        function->injected_faults().Start(start);
        if (!function->model())
            continue;
        DeviceHost host;
        host.clock = clock;
        host.memory = memory;
        host.function = function.get();
        SimFunction *raw = function.get();
        // The callback is copied and the function is held by plain pointer, so a model can raise
        // interrupts after Attach has returned, for as long as its function exists.
        host.raise_interrupt = [raise_interrupt, raw] {
            if (raise_interrupt)
                raise_interrupt(*raw);
        };
        function->model()->Attach(host);
    }
    // The functions are gathered first, so EnableVirtualFunctions, which gets the whole machine,
    // never runs while functions_ is being walked here. By then every model is attached.
    std::vector<SimFunction *> enabling;
    for (auto &[address, function] : functions_) {
        if (function->vfs_at_start())
            enabling.push_back(function.get());
    }
    for (SimFunction *pf : enabling)
        EnableVirtualFunctions(*this, *pf, pf->vfs_at_start());
}

// Only marks the map stale. The next decode rebuilds it, so a run of BAR writes with no access in
// between costs one rebuild. It takes decode_mutex_, so it must not be called with that lock held.
void Machine::InvalidateDecoding()
{
    std::lock_guard<std::mutex> lock(decode_mutex_);
    decode_valid_ = false;
}

// The caller must hold decode_mutex_. last_region_ points into memory_regions_, so it is dropped
// before the map is cleared. Functions without power and BARs whose decoding is disabled get no
// region.
void Machine::RebuildDecoding()
{
    last_region_ = nullptr;
    memory_regions_.clear();
    io_regions_.clear();
    for (auto &[address, function] : functions_) {
        if (!function->powered())
            continue;
        for (int i = 0; i < function->bar_count(); i++) {
            const BarSpec &bar = function->bar(i);
            const u64 start = function->BarAddress(i);
            if (bar.kind == BarKind::None || start == 0)
                continue;
            if (bar.kind == BarKind::Io) {
                if (function->io_enabled())
                    io_regions_[start] = Region{start + bar.size, function.get(), i};
            } else if (function->memory_enabled()) {
                // Regions are keyed by start address and their end is exclusive. If two BARs share
                // a start, the one visited later replaces the other.
                memory_regions_[start] = Region{start + bar.size, function.get(), i};
            }
        }
    }
    decode_valid_ = true;
}

bool Machine::DecodeMemory(u64 physical, u64 length, Target *target)
{
    std::lock_guard<std::mutex> lock(decode_mutex_);
    if (!decode_valid_)
        RebuildDecoding();
    // Rejects a range that wraps past the top of the address space, since its small sum would pass
    // the end tests below: 0xFFFFFFFFFFFFFFF8 plus 16 gives 8.
    if (physical + length < physical)
        return false;
    // Repeated accesses to one BAR are answered from the last hit without searching the map.
    if (last_region_ && physical >= last_region_start_ && physical + length <= last_region_->end) {
        *target = Target{last_region_->function, last_region_->bar, physical - last_region_start_};
        return true;
    }
    // Finds the first region that starts above the address, so the one before it is the only
    // candidate. With regions at 0x1000 and 0x3000, address 0x1800 finds 0x3000 and steps back to
    // 0x1000. Landing on begin means the address lies below all regions or the map is empty.
    auto it = memory_regions_.upper_bound(physical);
    if (it == memory_regions_.begin())
        return false;
    --it;
    // The access must fit into one region as a whole. One that runs over the end is not decoded,
    // even if its first bytes lie inside.
    if (physical + length > it->second.end)
        return false;
    last_region_start_ = it->first;
    last_region_ = &it->second;
    *target = Target{it->second.function, it->second.bar, physical - it->first};
    return true;
}

bool Machine::DecodeIo(u32 port, unsigned width, Target *target)
{
    std::lock_guard<std::mutex> lock(decode_mutex_);
    if (!decode_valid_)
        RebuildDecoding();
    auto it = io_regions_.upper_bound(port);
    if (it == io_regions_.begin())
        return false;
    --it;
    // Widened to 64 bits so that a port near the top of the 32-bit range cannot wrap to a small
    // sum.
    if ((u64)port + width > it->second.end)
        return false;
    *target = Target{it->second.function, it->second.bar, port - it->first};
    return true;
}

// True means the address lies in the window, even if nothing answers there. The function is then
// null, and callers must test it before use.
bool Machine::DecodeConfigWindow(u64 physical, SimFunction **function, u32 *offset)
{
    if (physical < kConfigWindowBase || physical - kConfigWindowBase >= kConfigWindowSize)
        return false;
    const u64 at = physical - kConfigWindowBase;
    // The bus is in bits 20 and up, the device in 19 to 15, the function in 14 to 12 and the
    // register in the rest. Window offset 0x1F8010 is register 0x10 of 0000:01:1f.0. The window
    // covers segment 0 only.
    const PciAddress address{0, (u8)(at >> 20), (u8)((at >> 15) & 31), (u8)((at >> 12) & 7)};
    SimFunction *found = Find(address);
    *function = found && found->powered() ? found : nullptr;
    *offset = (u32)(at & 0xFFF);
    return true;
}

u64 Machine::ReadMemory(u64 physical, unsigned width)
{
    SimFunction *function;
    u32 offset;
    if (DecodeConfigWindow(physical, &function, &offset)) {
        u64 value = 0;
        // ConfigRead returns at most 32 bits, so an 8-byte read is made of two, with the second
        // shifted up by 32. Parts with no function behind them are filled with ones.
        for (unsigned done = 0; done < width; done += 4) {
            const unsigned part = width - done < 4 ? width - done : 4;
            const u64 read = function && offset + done < ConfigSpace::kSize ? function->ConfigRead(offset + done, part)
                                                                             : AllOnes(part);
            value |= read << (8 * done);
        }
        return value;
    }
    Target target;
    if (DecodeMemory(physical, width, &target)) {
        DeviceModel *model = target.function->model();
        return model ? model->Read(target.bar, target.offset, width) & AllOnes(width) : AllOnes(width);
    }
    u64 value = 0;
    if (memory_ && memory_->Read(physical, &value, width))
        return value;
    return AllOnes(width);
}

void Machine::WriteMemory(u64 physical, unsigned width, u64 value)
{
    SimFunction *function;
    u32 offset;
    if (DecodeConfigWindow(physical, &function, &offset)) {
        // An 8-byte write becomes two ConfigWrite calls, low half first. Writes to an absent
        // function are dropped.
        for (unsigned done = 0; function && done < width && offset + done < ConfigSpace::kSize; done += 4) {
            const unsigned part = width - done < 4 ? width - done : 4;
            function->ConfigWrite(offset + done, part, (u32)(value >> (8 * done)));
        }
        return;
    }
    Target target;
    if (DecodeMemory(physical, width, &target)) {
        if (DeviceModel *model = target.function->model())
            model->Write(target.bar, target.offset, width, value & AllOnes(width));
        return;
    }
    if (memory_)
        memory_->Write(physical, &value, width);
}

// Injected faults are asked first, and the model's own FailsAccess only if none applies. Without a
// clock, kAnyTime stands in for the current time.
bool Machine::Refuses(DeviceModel *model, const Target &target, bool write)
{
    if (!model)
        return false;
    if (Faults &faults = model->injected_faults(); faults.RegisterFaultsArmed()) {
        const u64 now = clock_ ? clock_->Peek() : Faults::kAnyTime;
        if (faults.TakeRegister(target.bar, target.offset, write, now))
            return true;
    }
    return model->FailsAccess(target.bar, target.offset, write);
}

// Only accesses that decode to a BAR can fail. The configuration window and plain memory always
// report false here.
bool Machine::MemoryAccessFails(u64 physical, unsigned width, bool write)
{
    SimFunction *function;
    u32 offset;
    if (DecodeConfigWindow(physical, &function, &offset))
        return false;
    Target target;
    return DecodeMemory(physical, width, &target) && Refuses(target.function->model(), target, write);
}

// Decodes the address and asks Refuses once, then reads the model at that same target. Anything
// that is not a BAR goes through ReadMemory and counts as success. On a refusal the value is left
// untouched.
bool Machine::ReadMemoryUnlessRefused(u64 physical, unsigned width, u64 *value)
{
    SimFunction *function;
    u32 offset;
    Target target;
    if (DecodeConfigWindow(physical, &function, &offset) || !DecodeMemory(physical, width, &target)) {
        *value = ReadMemory(physical, width);
        return true;
    }
    DeviceModel *model = target.function->model();
    if (Refuses(model, target, false))
        return false;
    *value = model ? model->Read(target.bar, target.offset, width) & AllOnes(width) : AllOnes(width);
    return true;
}

bool Machine::WriteMemoryUnlessRefused(u64 physical, unsigned width, u64 value)
{
    SimFunction *function;
    u32 offset;
    Target target;
    if (DecodeConfigWindow(physical, &function, &offset) || !DecodeMemory(physical, width, &target)) {
        WriteMemory(physical, width, value);
        return true;
    }
    DeviceModel *model = target.function->model();
    // The question comes before the write, so a refused write never reaches the model.
    if (Refuses(model, target, true))
        return false;
    if (model)
        model->Write(target.bar, target.offset, width, value & AllOnes(width));
    return true;
}

// Ports have no physical memory to fall back on: with no BAR or no model behind the port, a
// one-byte read gives 0xFF.
u32 Machine::ReadPort(u32 port, unsigned width)
{
    Target target;
    if (DecodeIo(port, width, &target)) {
        DeviceModel *model = target.function->model();
        return (u32)(model ? model->Read(target.bar, target.offset, width) & AllOnes(width) : AllOnes(width));
    }
    return (u32)AllOnes(width);
}

// A write that no I/O BAR decodes, or whose function has no model, is dropped and the caller is
// not told.
void Machine::WritePort(u32 port, unsigned width, u32 value)
{
    Target target;
    if (DecodeIo(port, width, &target)) {
        if (DeviceModel *model = target.function->model())
            model->Write(target.bar, target.offset, width, value & AllOnes(width));
    }
}

} // namespace zkt::sim
