// The descriptor-queue engine: doorbell handling on the send ring, buffer and
// flag checks, write-back, head movement and events on the receive ring.
#include "sim/blocks/descriptor_queue.h"

#include <stdio.h>

#include "sim/blocks/register_file.h"
#include "sim/core/physical_memory.h"
#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

void DescriptorQueueEngine::Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock,
                                    const RingRegisters &send, const RingRegisters &receive, Handler handler)
{
    registers_ = registers;
    memory_ = memory;
    clock_ = clock;
    send_ = send;
    receive_ = receive;
    handler_ = std::move(handler);
    // The callbacks hold `this`, so the engine must stay alive while they can run. With a delay,
    // each doorbell schedules its own pass, and a pass that finds head equal to tail does nothing.
    registers_->OnWrite(send_.tail, [this](u64, u32, u32) {
        if (delay_ns_ && clock_)
            clock_->ScheduleAfter(delay_ns_, [this] { Process(); });
        else
            Process();
    });
}

u64 DescriptorQueueEngine::Base(const RingRegisters &ring) const
{
    return (u64)registers_->Peek(ring.bah) << 32 | registers_->Peek(ring.bal);
}

// Head and tail are read afresh on every call, which lets a doorbell, a delayed answer and an
// armed delay all enter here. Returning before the head is poked leaves the command in its slot
// for a later pass.
void DescriptorQueueEngine::Process()
{
    const u32 len = registers_->Peek(send_.len);
    const u32 count = len & kLenMask;
    if (!(len & kLenEnable) || (len & kLenCritical) || count == 0)
        return;
    const u64 base = Base(send_);
    const u32 tail = registers_->Peek(send_.tail);
    u32 head = registers_->Peek(send_.head);
    // Equal indices mean an empty ring. An index at or past the count ends the pass, so no slot
    // outside the ring is read.
    while (head != tail && head < count && tail < count) {
        const u64 slot = base + (u64)head * 32;
        LogEntry entry;
        if (!memory_->Read(slot, entry.written.data(), 32))
            return;
        QueueDescriptor desc = entry.written;
        const u16 flags = DescGet16(desc, 0);
        const u16 datalen = DescGet16(desc, 4);
        const u64 address = (u64)DescGet32(desc, 24) << 32 | DescGet32(desc, 28);
        std::vector<u8> buffer;
        u8 refused = 0;
        // A zero length or an unresolvable address gives code 20. Otherwise the large-buffer flag
        // must agree with the length: 512 bytes go without it and 513 need it, or the code is 14.
        // A refused command never reaches the handler.
        if (flags & kFlagBuf) {
            if (datalen == 0 || !memory_->Resolve(address, datalen))
                refused = kRcBadAddress;
            else if (((flags & kFlagLb) != 0) != (datalen > kLargeBuffer) &&
                     !(large_flag_on_small_ok_ && datalen <= kLargeBuffer))
                refused = kRcInvalid;
            if (!refused) {
                buffer.assign(datalen, 0);
                if (flags & kFlagRd) {
                    memory_->Read(address, buffer.data(), datalen);
                    entry.buffer_in = buffer;
                }
            }
        }
        std::optional<QueueFault> fault;
        // A refused command takes no fault from the table, nor does the slot whose delay has just
        // run, so that command goes on to its answer.
        if (faults_ && !refused && delayed_slot_ != (int)head)
            fault = faults_->Take(DescGet16(desc, 2));
        delayed_slot_ = -1;
        using Kind = QueueFault::Kind;
        // The head has not moved and nothing is logged yet, so the scheduled pass reads this
        // descriptor from memory again. Without a clock the delay is ignored and the command is
        // answered at once.
        if (fault && fault->kind == Kind::Delay && clock_) {
            delayed_slot_ = (int)head;
            clock_->ScheduleAfter(fault->delay_ns, [this] { Process(); });
            return;
        }
        // The first match decides: a refusal, then an armed return code, then an armed missing
        // write-back. The handler runs only when none of them applies.
        Outcome outcome = Outcome::Complete;
        if (refused)
            DescPut16(desc, 6, refused);
        else if (fault && fault->kind == Kind::ReturnCode)
            DescPut16(desc, 6, fault->return_code);
        else if (fault && fault->kind == Kind::NoWriteBack)
            outcome = Outcome::NoWriteBack;
        else
            outcome = handler_(desc, buffer);
        // Changed after the handler ran, so the peer still acts on the opcode the host wrote.
        if (fault && fault->kind == Kind::ChangedOpcode)
            DescPut16(desc, 2, (u16)(DescGet16(desc, 2) + 1));
        if (fault && fault->kind == Kind::LongDatalen)
            DescPut16(desc, 4, fault->datalen);
        if (fault && fault->kind == Kind::HeadBeyondRing && outcome == Outcome::Complete)
            outcome = Outcome::HeadOutOfRange;
        // The head stays on this slot, so the next doorbell presents the same command again. The
        // log keeps it as unanswered.
        if (outcome == Outcome::NoWriteBack) {
            log_.Append(entry);
            return;
        }
        // The critical bit in the length register makes later passes return at once for as long as
        // it stays set.
        if (outcome == Outcome::Critical) {
            log_.Append(entry);
            registers_->Poke(send_.len, registers_->Peek(send_.len) | kLenCritical);
            return;
        }
        // The completion bits are added to the flags the handler left, and any non-zero return
        // value also raises the error flag.
        u16 answered_flags = (u16)(DescGet16(desc, 0) | kFlagDd | kFlagCmp);
        if (DescGet16(desc, 6))
            answered_flags |= kFlagErr;
        DescPut16(desc, 0, answered_flags);
        // Answer bytes go back for a buffer the firmware fills, and for a
        // buffer the host filled when the peer answered into it.
        if ((flags & kFlagBuf) && !refused && (!(flags & kFlagRd) || buffer != entry.buffer_in)) {
            // The handler may have resized the buffer, so the copy is cut to the length the host
            // first gave. A datalen changed by the handler or a fault cannot widen it.
            const size_t room = datalen;
            const size_t length = buffer.size() < room ? buffer.size() : room;
            memory_->Write(address, buffer.data(), length);
            entry.buffer_out.assign(buffer.begin(), buffer.begin() + (long)length);
        }
        // Written after the answer bytes and before the head moves, so a host that sees the done
        // flag or the new head finds the buffer already filled.
        memory_->Write(slot, desc.data(), 32);
        entry.write_back = desc;
        entry.answered = true;
        log_.Append(entry);
        // Normally the head wraps, from 31 to 0 in a ring of 32. The fault sets it to 37 there,
        // and the loop condition then stops later passes until the head register is set back
        // within the ring.
        head = outcome == Outcome::HeadOutOfRange ? count + 5 : (head + 1) % count;
        registers_->Poke(send_.head, head);
        if (outcome == Outcome::HeadOutOfRange)
            return;
    }
}

// Calls the same handler as the ring but touches no registers or host memory, and applies neither
// armed faults nor the buffer checks. The caller gets the answer in `desc` and `buffer`, and must
// act on the returned outcome itself.
DescriptorQueueEngine::Outcome DescriptorQueueEngine::Carry(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    LogEntry entry;
    entry.written = desc;
    const u16 flags = DescGet16(desc, 0);
    if (flags & kFlagRd)
        entry.buffer_in = buffer;
    const Outcome outcome = handler_(desc, buffer);
    if (outcome == Outcome::NoWriteBack || outcome == Outcome::Critical) {
        log_.Append(entry);
        return outcome;
    }
    u16 answered_flags = (u16)(DescGet16(desc, 0) | kFlagDd | kFlagCmp);
    if (DescGet16(desc, 6))
        answered_flags |= kFlagErr;
    DescPut16(desc, 0, answered_flags);
    if ((flags & kFlagBuf) && (!(flags & kFlagRd) || buffer != entry.buffer_in))
        entry.buffer_out = buffer;
    entry.write_back = desc;
    entry.answered = true;
    log_.Append(entry);
    return outcome;
}

bool DescriptorQueueEngine::PostEvent(const QueueDescriptor &event, const std::vector<u8> &payload, u16 datalen)
{
    const u32 len = registers_->Peek(receive_.len);
    const u32 count = len & kLenMask;
    if (!(len & kLenEnable) || count == 0)
        return false;
    const u32 head = registers_->Peek(receive_.head) & kLenMask;
    const u32 tail = registers_->Peek(receive_.tail);
    // Head equal to tail means here that the host has no buffer posted, so the event is not
    // delivered and the ring is unchanged.
    if (head == tail || head >= count)
        return false;
    const u64 slot = Base(receive_) + (u64)head * 32;
    QueueDescriptor posted{};
    if (!memory_->Read(slot, posted.data(), 32))
        return false;
    // The posted descriptor's datalen is the buffer's size. A payload of 600 bytes into 512 is cut
    // to 512, while the descriptor still reports the datalen passed in.
    const u16 room = DescGet16(posted, 4);
    const u64 address = (u64)DescGet32(posted, 24) << 32 | DescGet32(posted, 28);
    const size_t length = payload.size() < room ? payload.size() : room;
    if (length && !memory_->Write(address, payload.data(), length))
        return false;
    QueueDescriptor desc = event;
    // The event's flags are joined with the posted ones and no done flag is added here, so the
    // event must bring its own. The posted address is kept in the descriptor.
    DescPut16(desc, 0, (u16)(DescGet16(event, 0) | DescGet16(posted, 0)));
    DescPut16(desc, 4, datalen);
    DescPut32(desc, 24, DescGet32(posted, 24));
    DescPut32(desc, 28, DescGet32(posted, 28));
    memory_->Write(slot, desc.data(), 32);
    // The head moves last, once the payload and descriptor are in memory.
    registers_->Poke(receive_.head, (head + 1) % count);
    return true;
}

// Entries follow one another with no header or count, and integers are little-endian whatever the
// machine.
bool WriteQueueLog(const std::string &path, const std::vector<DescriptorQueueEngine::LogEntry> &entries,
                   const std::vector<u32> *channels)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    auto put32 = [file](u32 value) {
        const u8 bytes[4] = {(u8)value, (u8)(value >> 8), (u8)(value >> 16), (u8)(value >> 24)};
        fwrite(bytes, 1, 4, file);
    };
    auto put_bytes = [&](const std::vector<u8> &bytes) {
        put32((u32)bytes.size());
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), file);
    };
    for (size_t i = 0; i < entries.size(); i++) {
        // An entry beyond the end of the channel list gets channel 0, which keeps the layout the
        // same for every entry.
        if (channels)
            put32(i < channels->size() ? (*channels)[i] : 0);
        fwrite(entries[i].written.data(), 1, 32, file);
        fwrite(entries[i].write_back.data(), 1, 32, file);
        put_bytes(entries[i].buffer_in);
        put_bytes(entries[i].buffer_out);
    }
    // Closing flushes what is still buffered, so a failure at that point also returns false.
    return fclose(file) == 0;
}

} // namespace zkt::sim
