// The control engine of an iWARP cluster function: the control queue, the
// control WQEs that create and destroy the CQs, the CE queue and the queue
// pair, control CQEs and CE entries with their faults on demand, and the
// queue-status ready bits. The NIC engine is in vanq_engine_nic.cpp.
#include "sim/vanq/vanq_engine.h"

#include <stdio.h>
#include <string.h>

#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace vanq_engine {

constexpr u32 kControlValid = 0x80000000u, kControlCompletion = 0x100;
constexpr u32 kBadWqe = 0x0F;    // error code of a WQE the engine cannot carry out
// "<opcode>[:<a>][:<b>]" as numbers; false when malformed.
bool ParseFields(const std::string &value, std::vector<unsigned long> *fields, size_t least, size_t most)
{
    fields->clear();
    size_t start = 0;
    while (true) {
        const size_t colon = value.find(':', start);
        unsigned long number = 0;
        // Without a further colon the length is far larger than the text, so substr takes the
        // rest: "5:200:3" gives 5, 200 and 3.
        if (!ParseSettingNumber(value.substr(start, colon - start), 0xFFFFFFFFul, &number))
            return false;
        fields->push_back(number);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return fields->size() >= least && fields->size() <= most;
}

// Settings reports these names, while Configure compares keys with literals of its own, so a new
// name has to stand in both.
const char *const kSettings[] = {"control-late",   "control-wrong", "control-silent", "control-foreign",
                                 "queue-never-ready", "send-error",  "send-lost"};

} // namespace vanq_engine

using namespace vanq_engine;

std::unique_ptr<VanqEngineHooks> CreateVanqEngines(VanqModel &model)
{
    return std::make_unique<VanqEngine>(model);
}

VanqEngine::VanqEngine(VanqModel &model) : model_(model) {}

VanqEngine::~VanqEngine() = default;

u64 VanqEngine::now() const
{
    return model_.host().clock ? model_.host().clock->Peek() : 0;
}

void VanqEngine::Log(const std::string &line)
{
    model_.Log("port " + std::to_string(port()) + ": " + line);
}

bool VanqEngine::ReadDma(u64 address, void *bytes, u64 length)
{
    // Address 0 counts as no address, so a ring that was never set fails in the same way as
    // unreadable memory and callers need one test for both.
    PhysicalMemory *memory = model_.host().memory;
    return memory && address && memory->Read(address, bytes, length);
}

bool VanqEngine::WriteDma(u64 address, const void *bytes, u64 length)
{
    PhysicalMemory *memory = model_.host().memory;
    return memory && address && memory->Write(address, bytes, length);
}

// ---- Hooks ----

bool VanqEngine::WindowWrite(u32 offset, u32 value)
{
    if (offset == kDoorbell) {
        Doorbell(value);
        return false; // the window keeps the last value written
    }
    if (offset == kCqDoorbell) {
        // Bits 31:28 must be 2, bits 14:0 name the CQ and bits 27:16 carry the credits: 0x20050003
        // gives CQ 3 five. The sum stops at the queue's size, so 30 + 5 in a queue of 32 entries
        // leaves 32. An unknown CQ is ignored.
        if ((value & 0xF0000000u) == 0x20000000u) {
            auto it = cqs_.find(value & 0x7FFF);
            if (it != cqs_.end()) {
                const u32 count = (value >> 16) & 0xFFF;
                it->second.credits = it->second.credits + count < it->second.entries ? it->second.credits + count
                                                                                      : it->second.entries;
            }
        }
        return false;
    }
    return false;
}

bool VanqEngine::IndexedWrite(u32 reg, u32 value)
{
    const u32 bank = model_.bank();
    // The high half is only noted; the write of the low half starts the set-up and uses it, so the
    // high half has to be written first. Port 1 has them at registers 12 and 8.
    if (reg == 8 * port() + 4) {
        control_.context_high = value;
        return false;
    }
    if (reg == 8 * port()) {
        model_.SetIndexed(reg, value);
        ControlQueueAddress(value);
        return true;
    }
    if (reg == kTxEnable + bank) {
        model_.SetIndexed(reg, value);
        RunSends();
        return true;
    }
    return false;
}

bool VanqEngine::IndexedRead(u32 reg, u32 *value)
{
    // Worked out at each read, because ready bits appear as time passes, without any write that
    // could update a stored value.
    if (reg == kQueueStatus + 8 * port()) {
        *value = QueueStatus();
        return true;
    }
    return false;
}

void VanqEngine::Reset()
{
    // Queues and ready times go, but armed faults, never-ready bits and the count of sends stay,
    // so a fault armed before a reset still strikes after it. A late completion that comes due
    // while there is no control CQ is counted as dropped.
    control_ = {};
    cqs_.clear();
    ceq_ = {};
    qp_ = {};
    ready_at_.clear();
}

// ---- Settings and faults ----

std::vector<std::string> VanqEngine::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kSettings);
    return names;
}

// The handled flag tells two kinds of false apart: a known key with a bad value leaves it true, an
// unknown key sets it to false.
bool VanqEngine::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    std::vector<unsigned long> f;
    if (key == "control-late") {
        if (!ParseFields(value, &f, 2, 3) || f[0] > 0x3F)
            return RefuseSetting(error, "control-late is <opcode>:<microseconds>[:<count>]");
        // "5:200:3" delays the next three completions of opcode 5 by 200000 ns each; without the
        // third field one completion is delayed.
        ArmControlFault((u32)f[0], ControlFault::Late, (u64)f[1] * 1000, f.size() > 2 ? (u32)f[2] : 1);
        return true;
    }
    const std::pair<const char *, ControlFault> simple[] = {{"control-wrong", ControlFault::WrongOpcode},
                                                            {"control-silent", ControlFault::Silent},
                                                            {"control-foreign", ControlFault::ForeignEvent}};
    for (const auto &[name, fault] : simple) {
        if (key != name)
            continue;
        if (!ParseFields(value, &f, 1, 2) || f[0] > 0x3F)
            return RefuseSetting(error, key + " is <opcode>[:<count>]");
        ArmControlFault((u32)f[0], fault, 0, f.size() > 1 ? (u32)f[1] : 1);
        return true;
    }
    if (key == "queue-never-ready") {
        const u32 bit = value == "control-queue" ? kControlQueueReady
                        : value == "control-cq"  ? kControlCqReady
                        : value == "ce-queue"    ? kCeqReady
                                                 : 0;
        if (!bit)
            return RefuseSetting(error, "queue-never-ready is control-queue, control-cq or ce-queue");
        SetNeverReady(bit);
        return true;
    }
    if (key == "send-error") {
        if (!ParseFields(value, &f, 2, 2) || f[0] == 0 || f[1] == 0 || f[1] > 0xFF)
            return RefuseSetting(error, "send-error is N:<error bits 1-255>");
        ArmSendFault((u32)f[0], (u8)f[1]);
        return true;
    }
    if (key == "send-lost") {
        if (!ParseFields(value, &f, 1, 1) || f[0] == 0)
            return RefuseSetting(error, "send-lost is N (from 1)");
        ArmSendFault((u32)f[0], 0, true);
        return true;
    }
    *handled = false;
    return false;
}

void VanqEngine::ArmControlFault(u32 opcode, ControlFault fault, u64 value, u32 count)
{
    // An opcode holds one fault, so arming it again replaces the earlier one and its count. A
    // count of 0 becomes 1, because the uses are decremented before they are compared with 0.
    control_faults_[opcode & 0x3F] = {fault, value, count ? count : 1};
}

void VanqEngine::SetNeverReady(u32 bit, bool never)
{
    never_ready_[bit] = never;
}

void VanqEngine::ArmSendFault(u32 nth, u8 error_bits, bool lost)
{
    // The position counts from the sends seen so far: with ten behind it, nth = 2 means the
    // twelfth.
    send_faults_.push_back({sends_seen_ + nth, error_bits, lost});
}

bool VanqEngine::TakeControlFault(u32 opcode, ArmedControl *fault)
{
    auto it = control_faults_.find(opcode);
    if (it == control_faults_.end())
        return false;
    *fault = it->second;
    if (--it->second.remaining == 0)
        control_faults_.erase(it);
    return true;
}

u32 VanqEngine::cq_credits(u32 id) const
{
    auto it = cqs_.find(id);
    return it == cqs_.end() ? 0 : it->second.credits;
}

// ---- Ready bits ----

void VanqEngine::MarkReady(u32 bit)
{
    // The bit is not set here but gets a due time that QueueStatus compares with the clock. A
    // queue-ready-us of 50 makes it show 50000 ns from now.
    ready_at_[bit] = now() + model_.queue_ready_ns();
}

void VanqEngine::ClearReady(u32 bit)
{
    ready_at_.erase(bit);
}

u32 VanqEngine::QueueStatus() const
{
    u32 status = 0;
    const u64 t = now();
    for (const auto &[bit, when] : ready_at_) {
        auto never = never_ready_.find(bit);
        // A never-ready bit is only hidden from the status: the queue itself is set up and works,
        // and the due time is kept, so lifting the mark shows the bit at once if its time has
        // passed.
        if (t >= when && (never == never_ready_.end() || !never->second))
            status |= bit;
    }
    return status;
}

// ---- Control queue ----

// The low half of the context's address ends the set-up: the context names
// the WQE ring, which the engine reads from its first slot on.
void VanqEngine::ControlQueueAddress(u32 low)
{
    const u64 address = (u64)control_.context_high << 32 | low;
    u8 context[16] = {};
    // Address 0 takes the queue down, and so does a context that cannot be read. Clearing control_
    // also forgets the high half, so the next set-up has to write it again even if it is
    // unchanged.
    if (!address || !ReadDma(address, context, sizeof(context))) {
        control_ = {};
        ClearReady(kControlQueueReady);
        Log("control queue gone");
        return;
    }
    control_.present = true;
    control_.ring = Get64(context, 8);
    control_.consumer = 0;
    MarkReady(kControlQueueReady);
    Log("create control queue " + std::to_string(port()));
}

void VanqEngine::RunControl(u32 count)
{
    for (u32 i = 0; i < count && control_.present; i++) {
        u8 wqe[kWqeBytes] = {};
        const u32 slot = control_.consumer;
        // The consumer moves on before the WQE is read, so an unreadable slot is logged and
        // skipped and the next one is still tried. The index wraps at kControlWqes, and without a
        // control queue the count is ignored.
        control_.consumer = (control_.consumer + 1) % kControlWqes;
        if (!ReadDma(control_.ring + (u64)slot * kWqeBytes, wqe, sizeof(wqe))) {
            Log("slot " + std::to_string(slot) + ": unreadable WQE");
            continue;
        }
        RunControlWqe(slot, wqe);
    }
}

void VanqEngine::RunControlWqe(u32 slot, const u8 *wqe)
{
    // Bits 5:0 of the first word are the opcode for every WQE; its upper bits and the second word
    // differ by opcode. The context is returned unchanged in the CQE, which lets the host match an
    // answer to its request.
    const u32 word0 = Get32(wqe, 0), word1 = Get32(wqe, 4);
    const u32 opcode = word0 & 0x3F;
    const u64 context = Get64(wqe, 8);
    const u64 address = Get64(wqe, 24);
    const std::string at = "slot " + std::to_string(slot) + ": ";
    switch (opcode) {
    case kCreateCq: {
        Cq cq;
        cq.id = word1 & 0xFFFF;
        cq.ring = address;
        cq.entries = word0 >> 16;
        cq.context = Get64(wqe, 32);
        const std::string what = "create CQ " + std::to_string(cq.id);
        // The CQ numbered like the port is the control CQ: on port 1 that is CQ 1. Control CQEs
        // are written into it, so it has to exist before any other request can be answered.
        if (cq.id == port()) {
            // The control CQ answers with its ready bit, not with a CQE.
            if (!cq.entries || !cq.ring) {
                Log(at + what + " refused");
                return;
            }
            cqs_[cq.id] = cq;
            MarkReady(kControlCqReady);
        } else {
            // Zero entries must not get into cqs_, because the write index is later taken modulo
            // that number.
            if (!cq.entries || !cq.ring || cq.id != nic_id()) {
                Log(at + what + " refused");
                Complete(opcode, context, 0, kBadWqe);
                return;
            }
            // Asked before the CQ is entered, so an injected error leaves no CQ behind. Refused
            // has then written the CQE itself, and a call of Complete would give a second one.
            if (Refused(at + what, opcode, context, 0))
                return;
            cqs_[cq.id] = cq;
        }
        Log(at + what + ", " + std::to_string(cq.entries) + " entries, CE queue " + std::to_string(word1 >> 16));
        if (cq.id != port())
            Complete(opcode, context, 0, 0);
        return;
    }
    case kDestroyCq: {
        const u32 id = word1 & 0xFFFF;
        const bool known = cqs_.count(id) != 0;
        const std::string what = "destroy CQ " + std::to_string(id);
        if (id == port()) {
            Log(at + what);
            cqs_.erase(id); // nothing is left to complete into
            ClearReady(kControlCqReady);
            return;
        }
        if (Refused(at + what, opcode, context, 0))
            return;
        Log(at + what + (known ? "" : " (unknown)"));
        Complete(opcode, context, 0, known ? 0 : kBadWqe);
        cqs_.erase(id);
        return;
    }
    case kCreateCeq: {
        const std::string what = "create CE queue " + std::to_string((word0 >> 8) & 0x3F);
        // The last argument keeps an injected error as quiet as a successful creation: a CQE but
        // no CE entry.
        if (Refused(at + what, opcode, context, 0, false))
            return;
        ceq_.present = true;
        ceq_.ring = address;
        // A size of 0 stands for 32 entries, which also keeps the modulo in RaiseEvent valid.
        ceq_.entries = word1 ? word1 : 32;
        ceq_.write_index = 0;
        MarkReady(kCeqReady);
        Log(at + what);
        // The CE queue announces nothing of its own creation.
        Complete(opcode, context, 0, 0, false);
        return;
    }
    case kDestroyCeq:
        Log(at + "destroy CE queue " + std::to_string((word0 >> 8) & 0x3F));
        ceq_ = {};
        ClearReady(kCeqReady); // nothing is awaited: the control CQ is gone by now
        return;
    case kCreateQp: {
        const u32 id = word1;
        const std::string what = "create QP " + std::to_string(id);
        u8 qp_context[24] = {};
        // The queue pair shares its number with the NIC CQ, which has to be created first. The
        // context read here supplies both ring addresses, so an unreadable one is refused as well.
        if (id != nic_id() || !ReadDma(address, qp_context, sizeof(qp_context)) || !cqs_.count(id)) {
            Log(at + what + " refused");
            Complete(opcode, context, id, kBadWqe);
            return;
        }
        if (Refused(at + what, opcode, context, id))
            return;
        // Starting from an empty state drops whatever an earlier queue pair left behind.
        qp_ = {};
        qp_.present = true;
        qp_.id = id;
        qp_.send_ring = Get64(qp_context, 8);
        qp_.receive_ring = Get64(qp_context, 16);
        Log(at + what);
        Complete(opcode, context, id, 0);
        return;
    }
    case kDestroyQp: {
        const u32 id = word1;
        const bool known = qp_.present && qp_.id == id;
        const std::string what = "destroy QP " + std::to_string(id);
        if (Refused(at + what, opcode, context, id))
            return;
        Log(at + what + (known ? "" : " (unknown)"));
        if (known)
            qp_ = {};
        Complete(opcode, context, id, known ? 0 : kBadWqe);
        return;
    }
    default:
        Log(at + "opcode " + Hex(opcode) + " refused");
        // An unknown opcode is answered too, so the host gets an error and does not wait for a CQE
        // in vain.
        Complete(opcode, context, 0, kBadWqe);
        return;
    }
}

// An error code armed for the opcode: the WQE is not carried out and its
// CQE carries the code.
bool VanqEngine::Refused(const std::string &what, u32 opcode, u64 context, u32 qp_id, bool event)
{
    u32 code = 0;
    // The model's injected faults come first; when one applies, a fault armed here for the same
    // opcode is not used up.
    if (!model_.injected_faults().TakeCommand("control", opcode, &code)) {
        auto it = control_faults_.find(opcode);
        // Only error codes act before the WQE is carried out. The other kinds stay armed for
        // Complete, so their WQE takes effect and just its completion goes astray.
        if (it == control_faults_.end() || it->second.fault != ControlFault::ErrorCode)
            return false;
        code = (u32)it->second.value;
        if (--it->second.remaining == 0)
            control_faults_.erase(it);
    }
    Log(what + " answered with error " + std::to_string(code));
    // Written directly and not through Complete, which could take another fault for the same
    // request.
    WriteControlCqe(opcode, context, qp_id, code, event, false);
    return true;
}

// A control completion, with the completion faults armed for its opcode.
void VanqEngine::Complete(u32 opcode, u64 context, u32 qp_id, u32 error, bool event)
{
    ArmedControl fault = {};
    if (!TakeControlFault(opcode, &fault)) {
        WriteControlCqe(opcode, context, qp_id, error, event, false);
        return;
    }
    switch (fault.fault) {
    // Reached by requests that go to Complete without asking Refused, such as a CQ with no
    // entries; elsewhere Refused has already used the code.
    case ControlFault::ErrorCode:
        WriteControlCqe(opcode, context, qp_id, (u32)fault.value, event, false);
        return;
    case ControlFault::WrongOpcode:
        // Flipping all six opcode bits always gives a different opcode that still fits the field:
        // 0x05 becomes 0x3A.
        WriteControlCqe(opcode ^ 0x3F, context, qp_id, error, event, false);
        return;
    case ControlFault::Silent:
        Log("completion of opcode " + Hex(opcode) + " withheld");
        return;
    case ControlFault::ForeignEvent:
        // The event is forced on, even for a CE queue creation, since without a CE entry there
        // would be no foreign context to show.
        WriteControlCqe(opcode, context, qp_id, error, true, true);
        return;
    case ControlFault::Late: {
        VirtualClock *clock = model_.host().clock;
        if (!clock) {
            WriteControlCqe(opcode, context, qp_id, error, event, false);
            return;
        }
        // The engine may be gone when the timer fires, so the callback tests a weak pointer before
        // it touches any member. It then takes the model's lock, as it runs apart from the request
        // that scheduled it. The control CQ is looked up only at that point.
        std::weak_ptr<bool> alive = alive_;
        clock->ScheduleAfter(fault.value, [this, alive, opcode, context, qp_id, error, event] {
            if (alive.expired())
                return;
            std::lock_guard<std::recursive_mutex> guard(model_.lock());
            WriteControlCqe(opcode, context, qp_id, error, event, false);
        });
        return;
    }
    }
}

void VanqEngine::WriteControlCqe(u32 opcode, u64 context, u32 qp_id, u32 error, bool event, bool foreign_event)
{
    auto it = cqs_.find(port());
    if (it == cqs_.end()) {
        dropped_cqes_++;
        return;
    }
    Cq &cq = it->second;
    // A credit is one entry the host has room for. Without this stop the ring would wrap onto CQEs
    // not yet consumed.
    if (cq.credits == 0) {
        dropped_cqes_++;
        Log("control CQ full: completion of opcode " + Hex(opcode) + " dropped");
        return;
    }
    u8 cqe[kControlCqeBytes] = {};
    // Bit 31 marks the entry valid, bit 8 is set in every control CQE and bits 5:0 hold the
    // opcode, so opcode 5 gives 0x80000105.
    const u32 state = kControlValid | kControlCompletion | (opcode & 0x3F);
    memcpy(cqe + 8, &context, 8);
    memcpy(cqe + 20, &qp_id, 4);
    memcpy(cqe + 24, &error, 4);
    memcpy(cqe + 28, &state, 4);
    WriteDma(cq.ring + (u64)cq.write_index * kControlCqeBytes, cqe, sizeof(cqe));
    cq.write_index = (cq.write_index + 1) % cq.entries;
    cq.credits--;
    // Raised after the CQE is in memory, so a host that follows the event finds it there.
    if (event)
        RaiseEvent(cq, foreign_event);
}

// A CE entry naming the CQ; an entry the host has not cleared yet stays,
// and the event is lost.
void VanqEngine::RaiseEvent(const Cq &cq, bool foreign)
{
    if (!ceq_.present || !ceq_.entries)
        return;
    const u64 slot = ceq_.ring + (u64)ceq_.write_index * 8;
    u64 entry = 0;
    // Bit 63 marks an entry still owned by the host. The write index does not move in that case,
    // so the next event tries the same slot; the CQE itself is already written and only its
    // announcement is missing.
    if (!ReadDma(slot, &entry, 8) || (entry >> 63)) {
        dropped_events_++;
        return;
    }
    // A context of 0x1000 gives 0x8000000000001000. The foreign variant flips bit 0 and gives
    // 0x8000000000001001, which does not match the CQ's own context.
    entry = 1ull << 63 | ((foreign ? cq.context ^ 1 : cq.context) & 0x7FFFFFFFFFFFFFFFull);
    WriteDma(slot, &entry, 8);
    ceq_.write_index = (ceq_.write_index + 1) % ceq_.entries;
}

} // namespace zkt::sim
