// The register window's command cycle: request and data read, the peer's
// answer, the answer written to one of the two windows, the control bits'
// phases and the faults armed per opcode.
#include "sim/blocks/register_window.h"

#include "sim/blocks/register_file.h"
#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Commands run from the control register: a write that leaves bit 1 set on its own leads to Start,
// which copies the request out of the registers, gathers the data and asks the handler or an armed
// fault for a result. Answer then stores the data, the descriptor and, last, the control bits,
// either at once or later from the clock. A command that gets no answer leaves the control
// register alone and is still logged.
constexpr u32 kGo = 0x2, kAccepted = 0x4, kDoneOther = 0x8;

} // namespace

void RegisterWindow::Install(RegisterFile *registers, VirtualClock *clock, const Layout &layout,
                             DescriptorQueueEngine::Handler handler, QueueFaults *faults)
{
    registers_ = registers;
    clock_ = clock;
    layout_ = layout;
    handler_ = std::move(handler);
    faults_ = faults;
    registers_->OnWrite(layout_.control, [this](u64, u32 before, u32 after) {
        (void)before;
        // Only the value after the write counts: 0x2 starts a command, while 0x6 or 0xA does not,
        // so the host must have cleared the old completion bits.
        if ((after & kGo) && !(after & (kAccepted | kDoneOther)))
            Start();
    });
}

void RegisterWindow::SetEnabled(bool enabled)
{
    registers_->Poke(layout_.enable, enabled ? 1u : 0u);
}

void RegisterWindow::SetBusy(bool busy)
{
    // Reading first keeps the other bits: clearing busy turns 0x6 into 0x4.
    const u32 control = registers_->Peek(layout_.control);
    registers_->Poke(layout_.control, busy ? control | kGo : control & ~kGo);
}

void RegisterWindow::Start()
{
    DescriptorQueueEngine::LogEntry entry;
    for (u32 i = 0; i < 8; i++)
        DescPut32(entry.written, 4 * i, registers_->Peek(layout_.request + 4 * i));
    // The handler and the faults change this copy, so entry.written keeps the request as the host
    // wrote it.
    QueueDescriptor desc = entry.written;
    const u16 flags = DescGet16(desc, 0);
    const u16 datalen = DescGet16(desc, 4);
    std::vector<u8> buffer;
    if (flags & DescriptorQueueEngine::kFlagBuf) {
        // The data window bounds the length: a datalen of 4096 with a window of 1024 bytes gives a
        // buffer of 1024.
        const u32 length = datalen < layout_.data_bytes ? datalen : layout_.data_bytes;
        buffer.assign(length, 0);
        if (flags & DescriptorQueueEngine::kFlagRd) {
            // Bytes lie in each word lowest first: byte 6 is bits 16-23 of the word at offset 4.
            for (u32 at = 0; at < length; at++)
                buffer[at] = (u8)(registers_->Peek(layout_.data + (at & ~3u)) >> (8 * (at & 3)));
            entry.buffer_in = buffer;
        }
    }
    // The armed fault as a plain value (no fault: the default, unused).
    const std::optional<QueueFault> taken = faults_ ? faults_->Take(DescGet16(desc, 2)) : std::nullopt;
    const bool armed = taken.has_value();
    const QueueFault fault = taken.value_or(QueueFault{});
    using Kind = QueueFault::Kind;
    if (armed && fault.kind == Kind::NoWriteBack) {
        AppendToLog(log_, entry, kModelCommandLogEntries);
        return; // busy for good: the host times out
    }
    // This fault stands in for the handler, which is not called; Answer turns a nonzero code into
    // the error flag.
    if (armed && fault.kind == Kind::ReturnCode) {
        DescPut16(desc, 6, fault.return_code);
    } else if (handler_(desc, buffer) == DescriptorQueueEngine::Outcome::NoWriteBack) {
        AppendToLog(log_, entry, kModelCommandLogEntries);
        return;
    }
    const bool other = armed && fault.kind == Kind::OtherWindow;
    const bool changed = armed && fault.kind == Kind::ChangedOpcode;
    // The handler has already run here, so only the write-back waits. The callback holds copies of
    // the locals but a plain pointer to the window, which must still exist when it fires. Without
    // a clock the answer comes at once.
    if (armed && fault.kind == Kind::Delay && clock_) {
        registers_->Poke(layout_.control, kGo | kAccepted);
        clock_->ScheduleAfter(fault.delay_ns, [this, entry, desc, buffer, other, changed] {
            Answer(entry, desc, buffer, other, changed);
        });
        return;
    }
    Answer(entry, desc, buffer, other, changed);
}

void RegisterWindow::Answer(DescriptorQueueEngine::LogEntry entry, QueueDescriptor desc, std::vector<u8> buffer,
                            bool other_window, bool changed_opcode)
{
    u16 flags = (u16)(DescGet16(desc, 0) | DescriptorQueueEngine::kFlagDd | DescriptorQueueEngine::kFlagCmp);
    if (DescGet16(desc, 6))
        flags |= DescriptorQueueEngine::kFlagErr;
    DescPut16(desc, 0, flags);
    if (changed_opcode)
        DescPut16(desc, 2, (u16)(DescGet16(desc, 2) + 1));
    if ((flags & DescriptorQueueEngine::kFlagBuf) && !buffer.empty()) {
        const u32 length = buffer.size() < layout_.data_bytes ? (u32)buffer.size() : layout_.data_bytes;
        for (u32 at = 0; at < length; at += 4) {
            // Reading the word first preserves bytes beyond the answer: with a length of 6, the
            // second word changes only in its low two bytes.
            u32 word = registers_->Peek(layout_.data + at);
            for (u32 b = 0; b < 4 && at + b < length; b++)
                word = (word & ~(0xFFu << (8 * b))) | (u32)buffer[at + b] << (8 * b);
            registers_->Poke(layout_.data + at, word);
        }
        entry.buffer_out.assign(buffer.begin(), buffer.begin() + length);
    }
    const u32 window = other_window ? layout_.answer : layout_.request;
    for (u32 i = 0; i < 8; i++)
        registers_->Poke(window + 4 * i, DescGet32(desc, 4 * i));
    entry.write_back = desc;
    entry.answered = true;
    AppendToLog(log_, entry, kModelCommandLogEntries);
    // Control goes last and is replaced whole, which clears bit 1: a host waiting for that finds
    // data and descriptor in place.
    registers_->Poke(layout_.control, other_window ? kDoneOther : kAccepted);
}

} // namespace zkt::sim
