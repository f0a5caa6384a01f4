// The iWARP engine peer's control side: its registers, the CQP host-context
// handshake, the CQP ring read by valid bit and polarity, the commands and
// the objects they make, and the completions on the control CQ.
#include "sim/brenmoor/brenmoor_iwarp.h"

#include <stdio.h>

#include <fstream>

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

constexpr auto Field = &BrenmoorIwarp::Field;

bool Bit(u64 word, unsigned bit)
{
    return (word >> bit) & 1;
}

// Engine error codes of a completion.
constexpr u16 kMajorBadObject = 0x0001, kMajorUnknownCommand = 0x0002;

} // namespace

// Each word is printed with its own leading space, so the result can be appended straight to a log
// prefix. A word takes 17 characters plus the terminator, which fits the 24-byte buffer.
std::string BrenmoorIwarp::HexWords(const u64 *words, unsigned count)
{
    std::string text;
    char word[24];
    for (unsigned i = 0; i < count; i++) {
        snprintf(word, sizeof(word), " %016llx", (unsigned long long)words[i]);
        text += word;
    }
    return text;
}

// Settings act on members that Install and the command loop read later, so iwarp-engine and
// iwarp-pe-enable must be configured before Install. A refused value leaves the member as it was.
// Keys not matched here go on to ConfigureFpm together with the handled pointer.
bool BrenmoorIwarp::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    if (key == "iwarp-engine") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "iwarp-engine is yes or no");
        enabled_ = value == "yes";
        return true;
    }
    if (key == "iwarp-pe-enable") {
        if (value != "1" && value != "0")
            return RefuseSetting(error, "iwarp-pe-enable is 1 or 0");
        enable_bit_ = value == "1";
        return true;
    }
    if (key == "iwarp-refuse-op") {
        // OPCODE, or OPCODE:AFTER (the first AFTER commands of it complete).
        const size_t colon = value.find(':');
        unsigned long op = 0, after = 0;
        // With no colon, substr(0, npos) yields the whole value, so both forms share this parse.
        // "0x05:2" gives op 5 and after 2: two such commands run and the third is refused. The
        // limit 0x3F matches the six opcode bits of a WQE.
        if (!ParseSettingNumber(value.substr(0, colon), 0x3F, &op) ||
            (colon != std::string::npos && !ParseSettingNumber(value.substr(colon + 1), 0xFFFF, &after)))
            return RefuseSetting(error, "iwarp-refuse-op is an opcode 0x00-0x3F, or OPCODE:AFTER (0-65535)");
        if (colon == std::string::npos)
            refused_ops.insert((u8)op);
        else
            refused_after[(u8)op] = (u32)after;
        return true;
    }
    if (key == "iwarp-lose-sends") {
        unsigned long count = 0;
        if (!ParseSettingNumber(value, 0xFFFF, &count))
            return RefuseSetting(error, "iwarp-lose-sends is a count 0-65535");
        lost_sends = (u32)count;
        return true;
    }
    if (key == "iwarp-log") {
        log_path_ = value;
        // Opening a temporary stream with trunc empties the file at once, because Log only ever
        // appends to it.
        std::ofstream(log_path_, std::ios::trunc);
        return true;
    }
    return ConfigureFpm(key, value, error, handled);
}

// Defines the VSI registers, sets the enable state and hooks the doorbells. Both pointers are kept
// and used by nearly every other method, so they must outlive this object, and no register access
// may reach the engine before this has run.
void BrenmoorIwarp::Install(RegisterFile *file, PhysicalMemory *memory, bool enabled)
{
    file_ = file;
    memory_ = memory;
    // Either source can switch the engine on, and neither can switch off what the other asked for:
    // "iwarp-engine no" has no effect when the caller passes true.
    enabled_ = enabled_ || enabled;
    for (u32 vsi = 0; vsi < kVsiCount; vsi++) {
        RegisterSpec enable;
        enable.offset = kVsiEnable + 4 * vsi;
        // Mask 0x2E is bits 1, 2, 3 and 5, exactly the ones rdma_enabled and uda_enabled test.
        enable.write_mask = 0x2Eu;
        file->Define(enable, nullptr);
        RegisterSpec loopback;
        loopback.offset = kVsiLoopback + 4 * vsi;
        loopback.write_mask = 1u << 20;
        file->Define(loopback, nullptr);
    }
    if (enabled_) {
        if (enable_bit_)
            file->Poke(kPeEnable, file->Peek(kPeEnable) | 1u);
        // Clears the two-bit field at bits 4-5 and then sets it to 1, keeping the other bits of
        // the register.
        file->Poke(kDoorbellConfig, (file->Peek(kDoorbellConfig) & ~0x30u) | 0x10u);
    }
    hmc.Install(file, memory);
    // Only the low half has a hook, so the write of the low half is what triggers the handshake.
    // The host must have written the high half by then.
    file->OnWrite(kCqpContextLow, [this](u64, u32, u32) { ContextWritten(); });
    file->OnRead(kCqpTail, [this](u64, u32 value) {
        // The read that finds the error still gets it, since the old value is returned after the
        // register is changed. A first read gives 0x80000005 and the next one 0x00000005. Without
        // the flag the bit stays until the next command rewrites the tail.
        if (tail_error_read_once_ && (value & 0x80000000u)) {
            tail_error_read_once_ = false;
            file_->Poke(kCqpTail, value & ~0x80000000u);
        }
        return value;
    });
    file->OnWrite(kCqpDoorbell, [this](u64, u32, u32 head) { CqpDoorbell(head); });
    file->OnWrite(kCqArm, [this](u64, u32, u32 id) { Arm(id); });
    file->OnWrite(kCqDoorbell, [this](u64, u32, u32 id) { Arm(id); });
    file->OnWrite(kCqAck, [this](u64, u32, u32 id) { AppendToLog(acknowledged, id); });
    file->OnWrite(kAeqAlloc, [this](u64, u32, u32 count) { aeq_allocated += count; });
    file->OnWrite(kSqDoorbell, [this](u64, u32, u32 id) {
        sq_doorbells++;
        SqDoorbell(id);
    });
}

u64 BrenmoorIwarp::Read64(u64 bus)
{
    // The zero start value is what the caller gets if the memory read leaves the buffer untouched.
    u64 value = 0;
    memory_->Read(bus, &value, 8);
    return value;
}

void BrenmoorIwarp::Write64(u64 bus, u64 value)
{
    memory_->Write(bus, &value, 8);
}

void BrenmoorIwarp::Log(const std::string &line)
{
    AppendToLog(log, line, kModelCommandLogEntries);
    // The stream is opened and closed for each line, so a line is handed to the file before the
    // next step of the model runs.
    if (!log_path_.empty())
        std::ofstream(log_path_, std::ios::app) << line << "\n";
}

bool BrenmoorIwarp::rdma_enabled(u32 vsi) const
{
    // The range test comes first, so an index of 384 or more reads as disabled and never peeks at
    // a register beyond the array.
    return vsi < kVsiCount && (file_->Peek(kVsiEnable + 4 * vsi) & 0x2u);
}

bool BrenmoorIwarp::uda_enabled(u32 vsi) const
{
    // All three UDA bits (2, 3 and 5) must be set; a partial setting counts as disabled.
    return vsi < kVsiCount && (file_->Peek(kVsiEnable + 4 * vsi) & 0x2Cu) == 0x2Cu;
}

bool BrenmoorIwarp::vsi_loopback(u32 vsi) const
{
    return vsi < kVsiCount && (file_->Peek(kVsiLoopback + 4 * vsi) & (1u << 20));
}

// Handles both directions of the handshake: a zero address destroys the control queue pair and a
// nonzero one creates it from the 64-byte host context there. The status register goes to 0 or 1
// as the answer. A destroy is honoured even with the engine disabled, a create is not.
void BrenmoorIwarp::ContextWritten()
{
    if (refuse_context)
        return;
    const u64 address = (u64)file_->Peek(kCqpContextHigh) << 32 | file_->Peek(kCqpContextLow);
    if (!address) {
        cqp_live_ = false;
        ccq_exists_ = false;
        file_->Poke(kCqpStatus, 0);
        Log("cqp-destroy");
        return;
    }
    if (!enabled_)
        return;
    u64 context[8];
    for (unsigned i = 0; i < 8; i++)
        context[i] = Read64(address + 8 * i);
    // The four-bit field holds log2 of the ring size less one, so a field of 10 gives 1u << 11 =
    // 2048 WQEs. The result is always a power of two and at least 2, which keeps the modulo
    // operations on it valid.
    cqp_size_ = 1u << (Field(context[0], 8, 4) + 1);
    cqp_sq_pa_ = context[1];
    cqp_context_ = context[3];
    cqp_tail_ = 0;
    // The first lap of a new ring expects valid bit 1. Tail and polarity must be reset together,
    // or WQEs of the new ring would be taken for stale ones.
    cqp_polarity_ = 1;
    cqp_live_ = true;
    file_->Poke(kCqpTail, 0);
    file_->Poke(kCqpStatus, 1);
    Log("cqp-create size " + std::to_string(cqp_size_) + HexWords(context, 8));
}

// Runs WQEs from the tail up to the given head, each one fetched, executed and completed before
// the next. If it returns early because commands are held, nothing is lost: the WQEs stay in the
// ring and the next doorbell picks them up.
void BrenmoorIwarp::CqpDoorbell(u32 head)
{
    if (!cqp_live_ || hold_commands)
        return;
    // Bringing head into the ring's range guarantees that the advancing tail can meet it and the
    // loop ends.
    head %= cqp_size_;
    while (cqp_tail_ != head) {
        u64 w[8];
        const u64 at = cqp_sq_pa_ + 64ull * cqp_tail_;
        // Word 3 carries the valid bit, so it is read and checked before the other seven words are
        // fetched. On a mismatch the tail stays put and a later doorbell retries the same slot.
        w[3] = Read64(at + 24);
        if ((u8)(w[3] >> 63) != cqp_polarity_)
            break; // a stale WQE: the host has not written this one
        for (unsigned i = 0; i < 8; i++)
            if (i != 3)
                w[i] = Read64(at + 8 * i);
        const u32 index = cqp_tail_;
        char head_text[64];
        snprintf(head_text, sizeof(head_text), "cqp %u op %02x", index, Field(w[3], 32, 6));
        Log(head_text + HexWords(w, 8));
        commands++;
        const u8 op = (u8)Field(w[3], 32, 6);
        bool refused = refused_ops.count(op) != 0;
        // The countdown is spent only by commands that refused_ops does not already refuse. At
        // zero the entry stays in the map, so all later commands with this opcode are refused too.
        if (const auto late = refused_after.find(op); late != refused_after.end() && !refused) {
            if (late->second == 0)
                refused = true;
            else
                late->second--;
        }
        // A refusal the control completion queue reports leaves the tail
        // register clean; one awaited on the registers (no CCQ yet, or the
        // CCQ's own destroy) shows there.
        const bool on_ccq = ccq_exists_ && cqs.count(0) && !(op == 0x05 && Field(w[3], 0, 17) == 0);
        Completion done = refused ? Completion{true, kMajorUnknownCommand, 0, 0} : Execute(index, w);
        // An error that Execute finds always shows in the tail register; only a configured refusal
        // can be hidden there, when the control completion queue carries it. The read-once
        // clearing likewise applies to refusals alone.
        done.tail_error = done.error && !(refused && on_ccq);
        tail_error_read_once_ = refused && done.tail_error;
        if (op == 0x21 && !done.error)
            hmc.Committed((u8)(w[2] & 0x3F), w[4]);
        // Injected failures are applied after Execute, so the command's effects remain although it
        // reports an error. One entry is used up per command, whatever its opcode.
        if (!command_failures.empty()) {
            done.error = true;
            done.tail_error = true;
            done.major = command_failures.front().first;
            done.minor = command_failures.front().second;
            command_failures.pop_front();
        }
        cqp_tail_ = (cqp_tail_ + 1) % cqp_size_;
        // Each wrap to slot 0 starts a new lap, on which the host writes the opposite valid bit.
        // In a ring of 4, slots 0-3 are accepted with bit 1, then with bit 0, then with 1 again.
        if (cqp_tail_ == 0)
            cqp_polarity_ ^= 1;
        CompleteCommand(index, done);
    }
}

// Publishes the result in the tail register first and then, if CQ 0 exists, as a completion entry.
// The caller must already have advanced cqp_tail_, since the register shows the next slot while
// the entry carries the index of the finished WQE.
void BrenmoorIwarp::CompleteCommand(u32 index, const Completion &done)
{
    u32 tail = cqp_tail_ & 0x7FF;
    if (done.tail_error) {
        tail |= 0x80000000u;
        file_->Poke(kCqpErrorCodes, (u32)done.major << 16 | done.minor);
    }
    file_->Poke(kCqpTail, tail);
    if (!ccq_exists_ || !cqs.count(0))
        return;
    // The last word packs minor code in bits 0-15, major code in 16-31, WQE index from bit 32 and
    // the error flag at bit 55. Minor 0, major 1 and index 5 with an error give
    // 0x0080000500010000.
    const u64 words[4] = {0, cqp_context_, done.ret,
                          (u64)done.minor | (u64)done.major << 16 | (u64)index << 32 |
                              (done.error ? 1ull << 55 : 0)};
    WriteCqe(0, words, "ccq");
}

// Dispatches on the opcode in bits 32-37 of word 3 and changes the object maps directly. Commands
// naming an object that must exist return the bad-object code before changing anything.
BrenmoorIwarp::Completion BrenmoorIwarp::Execute(u32, const u64 *w)
{
    Completion done;
    const u64 h = w[3];
    switch (Field(h, 32, 6)) {
    case 0x00:
        return CreateQp(w);
    case 0x01: {
        auto it = qps.find(Field(h, 0, 18));
        if (it == qps.end())
            return {true, kMajorBadObject, 0, 0};
        // Only the state is taken from the WQE; the host context saved at creation is not read
        // again.
        it->second.state = (u8)Field(h, 60, 3);
        return done;
    }
    case 0x02:
        if (!qps.erase(Field(h, 0, 18)))
            return {true, kMajorBadObject, 0, 0};
        return done;
    case 0x03: {
        Cq cq;
        cq.id = Field(h, 0, 17);
        if (cqs.count(cq.id))
            return {true, kMajorBadObject, 0, 0};
        cq.size = (u32)w[0];
        cq.context = w[1];
        cq.pa = w[4];
        cq.shadow_pa = w[5];
        cq.ceq_valid = Bit(h, 49);
        cq.ceq_id = Field(h, 24, 7);
        cq.entry_64 = Bit(h, 61);
        cqs[cq.id] = cq;
        // CQ 0 is the control completion queue. From here on commands are reported there, starting
        // with this very one, as CompleteCommand runs after Execute.
        if (cq.id == 0)
            ccq_exists_ = true;
        return done;
    }
    case 0x04: {
        auto it = cqs.find(Field(h, 0, 17));
        if (it == cqs.end())
            return {true, kMajorBadObject, 0, 0};
        // With bit 43 the queue moves to a new ring, so head and polarity restart as for a fresh
        // one. The event queue binding below is replaced either way.
        if (Bit(h, 43)) {
            it->second.size = (u32)w[0];
            it->second.pa = w[4];
            it->second.head = 0;
            it->second.polarity = 1;
        }
        it->second.ceq_valid = Bit(h, 49);
        it->second.ceq_id = Field(h, 24, 7);
        return done;
    }
    case 0x05:
        if (!cqs.erase(Field(h, 0, 17)))
            return {true, kMajorBadObject, 0, 0};
        // Once CQ 0 is gone its own destroy can no longer be reported there, so the host sees that
        // completion only in the tail register.
        if (Field(h, 0, 17) == 0)
            ccq_exists_ = false;
        return done;
    case 0x09: {
        Stag stag;
        // Word 2 holds the key in bits 0-7 and the index in bits 8-31: 0x1234 is index 0x12 with
        // key 0x34. The entry stays unregistered, so it cannot yet serve as a parent for opcode
        // 0x0C.
        stag.index = (u32)(w[2] >> 8) & 0xFFFFFF;
        stag.memory_region = Bit(h, 43);
        stag.pd = (u16)Field(w[1], 48, 15);
        stag.length = w[1] & ((1ull << 46) - 1);
        stag.access = (u16)Field(h, 48, 5);
        stags[stag.index] = stag;
        return done;
    }
    case 0x0A: {
        // The reference creates the entry if the index was never allocated, and it lets
        // RegisterPbl fill in the stored object itself.
        Stag &stag = stags[(u32)(w[2] >> 8) & 0xFFFFFF];
        stag.index = (u32)(w[2] >> 8) & 0xFFFFFF;
        stag.key = (u8)w[2];
        stag.memory_region = true;
        stag.registered = true;
        stag.va_based = Bit(h, 59);
        stag.va = w[0];
        stag.length = w[1] & ((1ull << 46) - 1);
        stag.pd = (u16)Field(w[1], 48, 15);
        stag.pa = w[4];
        stag.access = (u16)Field(h, 48, 5);
        // Pages left from an earlier registration must go, since this one may describe a single
        // contiguous region.
        stag.pages.clear();
        if (Field(h, 44, 2))
            return RegisterPbl(stag, w);
        return done;
    }
    case 0x0B:
        done.ret = stags.count((u32)(w[2] >> 8) & 0xFFFFFF) ? 1 : 0;
        return done;
    case 0x0C: {
        auto parent = stags.find((u32)(w[2] >> 8) & 0xFFFFFF);
        if (parent == stags.end() || !parent->second.registered)
            return {true, kMajorBadObject, 0, 0};
        // Copying the parent brings along its bus address, page list, length and protection
        // domain; only the identity, address base and access rights are replaced. The new index
        // comes from bits 32-55, the parent's from bits 8-31.
        Stag copy = parent->second;
        copy.index = Field(w[2], 32, 24);
        copy.key = (u8)w[2];
        copy.va_based = Bit(h, 59);
        copy.va = w[0];
        copy.access = (u16)Field(h, 48, 5);
        stags[copy.index] = copy;
        return done;
    }
    case 0x0D:
        if (!stags.erase((u32)(w[2] >> 8) & 0xFFFFFF))
            return {true, kMajorBadObject, 0, 0};
        return done;
    case 0x0E:
        if (Bit(h, 62))
            local_macs.erase((u8)Field(h, 0, 6));
        else
            local_macs[(u8)Field(h, 0, 6)] = w[4];
        return done;
    case 0x0F: {
        const u16 index = (u16)Field(h, 0, 12);
        // Bit 44 makes this a query and wins over bit 42, which adds the entry. With neither set
        // the entry is deleted, and deleting an absent one is no error.
        if (Bit(h, 44))
            done.ret = arp.count(index) ? 1 : 0;
        else if (Bit(h, 42))
            arp[index] = w[2] | (Bit(h, 43) ? 1ull << 63 : 0);
        else
            arp.erase(index);
        return done;
    }
    case 0x11:
        if (Bit(h, 62))
            push_pages.erase(Field(h, 0, 10));
        else
            push_pages[Field(h, 0, 10)] = (u16)w[2];
        return done;
    case 0x13: {
        auto it = qps.find(Field(h, 0, 18));
        if (it == qps.end())
            return {true, kMajorBadObject, 0, 0};
        for (unsigned i = 0; i < 31; i++)
            Write64(w[2] + 8 * i, it->second.context[i]);
        return done;
    }
    case 0x14:
        done.ret = next_local_entry++;
        return done;
    case 0x16: {
        EventQueue ceq;
        ceq.pa = w[4];
        ceq.size = (u32)w[2];
        ceqs[Field(h, 0, 7)] = ceq;
        return done;
    }
    case 0x18:
        if (!ceqs.erase(Field(h, 0, 7)))
            return {true, kMajorBadObject, 0, 0};
        return done;
    case 0x19:
        aeq = EventQueue{};
        aeq.pa = w[4];
        aeq.size = (u32)w[2];
        aeq.entry_bytes = 16;
        aeq_exists = true;
        return done;
    case 0x1B:
        aeq_exists = false;
        return done;
    case 0x1F: {
        // Three entries in the WQE (the first always, the others by their
        // valid bits), the rest in the buffer.
        std::vector<std::pair<u32, u64>> entries;
        // An all-zero first pair is skipped, so a command can carry its entries in the buffer
        // alone.
        if (w[0] || w[1])
            entries.push_back({(u32)w[0], w[1]});
        if (Bit(w[4], 63))
            entries.push_back({(u32)w[4], w[5]});
        if (Bit(w[6], 63))
            entries.push_back({(u32)w[6], w[7]});
        // The low six bits of word 2 are the HMC function, so they are masked off to get the
        // 64-byte aligned buffer address. Up to 15 further entries of 16 bytes each follow there.
        const u64 buffer = w[2] & ~0x3Full;
        for (u32 i = 0; i < Field(h, 0, 4); i++)
            entries.push_back({(u32)Read64(buffer + 16 * i), Read64(buffer + 16 * i + 8)});
        for (const auto &[command, data] : entries) {
            segment_descriptors[command] = data;
            hmc.UpdateSd((u8)(w[2] & 0x3F), command, data);
        }
        return done;
    }
    case 0x22:
        return Flush(w);
    case 0x23:
        if (Bit(h, 62))
            ports.insert((u16)w[2]);
        else
            ports.erase((u16)w[2]);
        return done;
    case 0x29:
    case 0x2A: {
        auto it = qps.find(Field(h, 0, 18));
        if (it == qps.end())
            return {true, kMajorBadObject, 0, 0};
        it->second.suspended = Field(h, 32, 6) == 0x29;
        return done;
    }
    case 0x2B:
        hmc.StaticPages((u8)(w[2] & 0x3F));
        return done;
    case 0x20:
        return QueryFpm(w);
    case 0x21:
        return CommitFpm(w);
    case 0x15: // function table: a VF's entry is its HMC function index, 16 on
        // Bit 62 marks the release of an entry and returns 0. Otherwise entry 3, for example,
        // returns 16 + 3 = 19.
        done.ret = Field(h, 62, 1) ? 0 : kFirstVfFunction + Field(h, 0, 7);
        return done;
    case 0x10: // VF backing pages
    case 0x24: // NOP
    case 0x25: // quad hash
    case 0x2D: // resource profile
        return done;
    default:
        return {true, kMajorUnknownCommand, 0, 0};
    }
}

// Builds the QP from the 31-word host context and stores it only at the end, so a refused create
// leaves no trace. Id 0 and ids already in use are refused.
BrenmoorIwarp::Completion BrenmoorIwarp::CreateQp(const u64 *w)
{
    Qp qp;
    qp.id = Field(w[3], 0, 18);
    if (!qp.id || qps.count(qp.id))
        return {true, kMajorBadObject, 0, 0};
    qp.context_pa = w[2];
    qp.shadow_pa = w[5];
    for (unsigned i = 0; i < 31; i++)
        qp.context[i] = Read64(qp.context_pa + 8 * i);
    const auto &c = qp.context;
    qp.sq_pa = c[1];
    qp.rq_pa = c[2];
    qp.rq_wqe_bytes = 32u << Field(c[0], 8, 2);
    qp.sq_quanta = 1u << (Field(c[3], 12, 4) + 2);
    // The ring size is given in 32-byte quanta and converted to WQEs. A size field of 5 gives 128
    // quanta; with 64-byte WQEs that is 128 / 2 = 64 entries.
    qp.rq_entries = (1u << (Field(c[3], 8, 4) + 2)) / (qp.rq_wqe_bytes / 32);
    qp.send_cq = Field(c[17], 0, 17);
    qp.receive_cq = Field(c[17], 32, 17);
    qp.completion_context = c[21];
    qp.local_port = (u16)Field(c[3], 32, 16);
    qp.remote_port = (u16)Field(c[3], 48, 16);
    qp.remote_ip = (u32)c[4];
    qp.local_ip = (u32)c[23];
    qp.state = (u8)Field(w[3], 60, 3);
    // A connection set-up WQE in quantum 0 is the connection's own.
    const u64 setup = Read64(qp.sq_pa + 24);
    // The set-up WQE is only logged, and only when its valid bit is set; the QP is created either
    // way.
    if (Bit(setup, 63)) {
        u64 words[4] = {Read64(qp.sq_pa), Read64(qp.sq_pa + 8), Read64(qp.sq_pa + 16), setup};
        char text[64];
        snprintf(text, sizeof(text), "sq %u 0 op %02x setup", qp.id, Field(setup, 32, 6));
        Log(text +
            HexWords(words, 4));
    }
    // The engine starts past quantum 0 and says so in the shadow area.
    if (qp.shadow_pa)
        Write64(qp.shadow_pa, qp.sq_tail);
    qps[qp.id] = qp;
    return {};
}

} // namespace zkt::sim
