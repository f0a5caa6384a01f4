// The side-band window of the embedded WQ72 models and the firmware's
// internal-PHY register command over the same TESK space.
#include "sim/dulme/dulme_side_band.h"

#include <stdio.h>

#include "sim/core/virtual_clock.h"
#include "sim/dulme/dulme_firmware.h"

namespace zkt::sim {

void DulmeSideBand::Install(RegisterFile *registers, VirtualClock *clock, TeskSpace *space)
{
    registers_ = registers;
    clock_ = clock;
    space_ = space;
    registers->OnWrite(kControl, [this](u64, u32, u32 after) { Start(after); });
    registers->OnWrite(kData, [this](u64, u32 before, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        data_ = after;
        unread_ = false;
        registers_->Poke(kData, before);
        if (running_)
            write_ = true;
    });
    registers->OnRead(kData, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!unread_)
            return stored;
        unread_ = false;
        return data_;
    });
}

void DulmeSideBand::LogTo(const std::string &file)
{
    OnAccess([file](bool write, u32 target, u32 reg, u32 value) {
        if (FILE *out = fopen(file.c_str(), "a")) {
            fprintf(out, "%c %u %x %x\n", write ? 'W' : 'R', target, reg, value);
            fclose(out);
        }
    });
}

void DulmeSideBand::Start(u32 control)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    running_ = true;
    write_ = false;
    unread_ = false;
    target_ = control >> 28;
    reg_ = control & 0x0FFFFFFFu;
    registers_->Poke(kControl, control | kBusy);
    if (busy_ns_ == ~0ull)
        return;
    if (busy_ns_ && clock_)
        clock_->ScheduleAfter(busy_ns_, [this] { Complete(); });
    else
        Complete();
}

void DulmeSideBand::Complete()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_)
        return;
    running_ = false;
    accesses_++;
    u32 control = reg_ | target_ << 28;
    // A failed access answers the response status with its completion error:
    // the one asked for, or the low byte of a fault of the space.
    u32 fault = 0;
    u8 error = error_;
    if (failures_) {
        failures_--;
        fault = ~0u;
    } else if (write_) {
        fault = space_->WriteField(target_, reg_, 31, 0, data_);
        error = (u8)fault;
    } else {
        u32 value = 0;
        fault = space_->Read(target_, reg_, 31, 0, value);
        error = (u8)fault;
        if (!fault) {
            data_ = value;
            unread_ = true;
        }
    }
    if (fault)
        control = (control & ~0x0FFFFFFFu) | 0x40000 | (u32)error << 20;
    else if (observer_)
        observer_(write_, target_, reg_, data_);
    registers_->Poke(kControl, control & ~kBusy);
}

u32 DulmeSideBand::Get(u32 target, u32 reg) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return space_->Peek(target, reg);
}

void DulmeSideBand::Set(u32 target, u32 reg, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    space_->Poke(target, reg, value);
}

void DulmeSideBand::AnswerFirmware(DulmeFirmware *firmware)
{
    constexpr u8 kRefused = 2;
    // Command bytes: header, LAN id, read 0 / write 1, register (big-endian
    // u16), two zero bytes, write data (big-endian u32); the reply carries the
    // read value big-endian in bytes 4 to 7.
    firmware->SetAnswer(kInternalPhyCommand, [this](const std::vector<u8> &command, u8 status) {
        std::vector<u8> reply(8, 0);
        reply[0] = command[0];
        reply[1] = 4;
        reply[2] = status;
        if (command.size() < 14 || status != 1)
            return reply;
        const u32 reg = (u32)command[6] << 8 | command[7];
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A fault injected into the space: the firmware could not carry the
        // access out and answers status 2 with no data.
        if (command[5] == 1) {
            const u32 value = (u32)command[10] << 24 | (u32)command[11] << 16 | (u32)command[12] << 8 | command[13];
            if (space_->WriteField(0, reg, 31, 0, value) != 0)
                reply[2] = kRefused;
        } else {
            u32 value = 0;
            if (space_->Read(0, reg, 31, 0, value) != 0) {
                reply[2] = kRefused;
                return reply;
            }
            for (int i = 0; i < 4; i++)
                reply[4 + i] = (u8)(value >> (24 - 8 * i));
        }
        return reply;
    });
}

} // namespace zkt::sim
