// The firmware side of the 10-gigabit controller model: semaphores, the
// firmware's SW_FW_SYNC holder and the host-interface peer.
#include "sim/dulme/dulme_firmware.h"

#include <algorithm>

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// The driver-information command answers with its header only.
std::vector<u8> HeaderOnly(const std::vector<u8> &command, u8 status)
{
    return {command.empty() ? (u8)0 : command[0], 0, status, 0};
}

} // namespace

void DulmeFirmware::Install(RegisterFile *registers, VirtualClock *clock, u32 swsm, u32 sync, bool regsmp)
{
    registers_ = registers;
    clock_ = clock;
    swsm_ = swsm;
    sync_ = sync;
    regsmp_ = regsmp;
    if (regsmp_) {
        registers_->OnRead(sync_, [this](u64, u32 value) {
            if (!(value & kRegsmp))
                registers_->Poke(sync_, value | kRegsmp); // the read took it
            return value;
        });
        // A driver's write does not free the register semaphore the firmware holds.
        registers_->OnWrite(sync_, [this](u64, u32, u32 after) {
            if (firmware_regsmp_)
                registers_->Poke(sync_, after | kRegsmp);
        });
    }
    answers_[0xDD] = HeaderOnly;
    registers_->Poke(kHicr, enabled_ ? kHicrEnabled : 0);
    registers_->OnRead(swsm_, [this](u64, u32 value) {
        if (smbi_held_)
            return value | kSmbi;
        if (!(value & kSmbi))
            registers_->Poke(swsm_, value | kSmbi); // the read took it
        return value;
    });
    registers_->OnWrite(swsm_, [this](u64, u32 before, u32 after) {
        if (swesmbi_refused_)
            registers_->Poke(swsm_, after & ~kSwesmbi);
        (void)before;
    });
    RegisterSpec fwsts;
    fwsts.offset = kFwsts;
    fwsts.write_one_to_clear = kFwstsResetIndication;
    fwsts.write_mask = ~kFwstsResetIndication;
    registers_->Define(fwsts, nullptr);
    registers_->Poke(kFwsts, kFwstsResetIndication);
    registers_->OnWrite(kHicr, [this](u64, u32 before, u32 after) { OnControlWrite(before, after); });
}

void DulmeFirmware::SetHostInterfaceEnabled(bool enabled)
{
    enabled_ = enabled;
    if (registers_) {
        const u32 value = registers_->Peek(kHicr);
        registers_->Poke(kHicr, enabled ? value | kHicrEnabled : value & ~kHicrEnabled);
    }
}

void DulmeFirmware::HoldSync(u32 bits, u64 nanoseconds)
{
    registers_->Poke(sync_, registers_->Peek(sync_) | bits);
    if (bits & kRegsmp)
        firmware_regsmp_ = true;
    if (nanoseconds != ~0ull && clock_)
        clock_->ScheduleAfter(nanoseconds, [this, bits] {
            if (bits & kRegsmp)
                firmware_regsmp_ = false;
            registers_->Poke(sync_, registers_->Peek(sync_) & ~bits);
        });
}

std::vector<DulmeFirmware::Command> DulmeFirmware::log() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void DulmeFirmware::OnControlWrite(u32 before, u32 after)
{
    // The enable bit belongs to the firmware.
    registers_->Poke(kHicr, (after & ~kHicrEnabled) | (enabled_ ? kHicrEnabled : 0));
    if (!(after & kHicrCommand) || (before & kHicrCommand) || !enabled_)
        return;
    registers_->Poke(kHicr, registers_->Peek(kHicr) & ~kHicrStatusValid);
    const u32 first = registers_->Peek(kFlex);
    const u32 body = long_header_.count((u8)first) ? ((first >> 8) & 0xFF) << 8 | ((first >> 16) & 0xFF)
                                                   : (first >> 8) & 0xFF;
    const u32 length = std::min<u32>(4 + body, kFlexBytes);
    std::vector<u8> command(length);
    for (u32 i = 0; i < length; i++)
        command[i] = (u8)(registers_->Peek(kFlex + (i & ~3u)) >> (8 * (i & 3)));
    u8 sum = 0;
    for (u8 byte : command)
        sum = (u8)(sum + byte);
    // 0xFF in the checksum byte: the sender computed none, the command stands.
    const bool checksum_ok = sum == 0 || command[3] == 0xFF;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AppendToLog(log_, {command, checksum_ok}, kModelCommandLogEntries);
        if (log_file_) {
            fprintf(log_file_, "0x%02x %u\n", command[0], (unsigned)command.size());
            fflush(log_file_);
        }
    }
    if (pending_never_cleared_)
        return;
    if (delay_ns_ && clock_)
        clock_->ScheduleAfter(delay_ns_, [this, command, checksum_ok] { Finish(command, checksum_ok); });
    else
        Finish(command, checksum_ok);
}

void DulmeFirmware::Finish(const std::vector<u8> &command, bool checksum_ok)
{
    const u8 code = command[0];
    auto answer = answers_.find(code);
    // An answer with no reply at all is a command the firmware could not
    // carry out: it gives no valid status.
    bool answered = false;
    if (answer != answers_.end()) {
        auto status = statuses_.find(code);
        // A command whose header checksum fails is refused (status 0).
        const u8 value = !checksum_ok ? 0 : status != statuses_.end() ? status->second : 1;
        const std::vector<u8> reply = answer->second(command, value);
        answered = !reply.empty();
        for (u32 i = 0; i < reply.size() && i < kFlexBytes; i += 4) {
            u32 word = 0;
            for (u32 j = 0; j < 4 && i + j < reply.size(); j++)
                word |= (u32)reply[i + j] << (8 * j);
            registers_->Poke(kFlex + i, word);
        }
    }
    u32 hicr = registers_->Peek(kHicr) & ~kHicrCommand;
    if (status_valid_ && answered)
        hicr |= kHicrStatusValid;
    registers_->Poke(kHicr, hicr);
}

} // namespace zkt::sim
