// The firmware side of a 10-gigabit controller model: the software semaphore
// register (a read that finds SMBI clear takes it; SWESMBI set by a write),
// SW_FW_SYNC with a firmware actor that holds chosen bits for a chosen
// virtual time, and the host-interface peer: the manageability RAM, the
// control register (enable, pending cleared after a set virtual delay,
// status valid), the firmware status register's write-one-to-clear reset
// indication, the header checksum check (0xFF: not computed, accepted), the answer by command code and a log
// of every command. Later command codes add an entry to the answer table.
#ifndef ZKT_SIM_DULME_FIRMWARE_H
#define ZKT_SIM_DULME_FIRMWARE_H

#include <stdio.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeFirmware {
public:
    static constexpr u32 kFlex = 0x15800, kFlexBytes = 1792, kHicr = 0x15F00, kFwsts = 0x15F0C;
    static constexpr u32 kHicrEnabled = 0x1, kHicrCommand = 0x2, kHicrStatusValid = 0x4,
                         kFwstsResetIndication = 0x200;
    static constexpr u32 kSmbi = 0x1, kSwesmbi = 0x2;

    // One command the peer took: its bytes (header first) and whether the
    // header checksum held.
    struct Command {
        std::vector<u8> bytes;
        bool checksum_ok = false;
    };
    // An answer: fills the reply (header included) from the command; the
    // return status goes into byte 2. An empty reply leaves the command
    // without a valid status.
    using Answer = std::function<std::vector<u8>(const std::vector<u8> &command, u8 status)>;

    // Installs the registers in the file; swsm and sync are the MAC type's
    // software semaphore and SW_FW_SYNC offsets. With regsmp, bit 31 of
    // SW_FW_SYNC is the register semaphore: a read that finds it clear takes
    // it (WQ70 and later).
    void Install(RegisterFile *registers, VirtualClock *clock, u32 swsm, u32 sync, bool regsmp = false);

    // Knobs.
    void SetHostInterfaceEnabled(bool enabled);
    void SetPendingNeverCleared(bool never) { pending_never_cleared_ = never; }
    void SetStatusValid(bool valid) { status_valid_ = valid; }
    void SetDelayNs(u64 nanoseconds) { delay_ns_ = nanoseconds; }
    void SetCommandStatus(u8 code, u8 status) { statuses_[code] = status; }
    void SetAnswer(u8 code, Answer answer) { answers_[code] = std::move(answer); }
    // The command's header carries a 16-bit length (bytes 1 and 2, big-endian).
    void UseLongHeader(u8 code) { long_header_.insert(code); }
    // Another driver keeps SMBI; the firmware keeps SWESMBI.
    void SetSmbiHeld(bool held) { smbi_held_ = held; }
    void SetSwesmbiRefused(bool refused) { swesmbi_refused_ = refused; }
    // The firmware sets bits in SW_FW_SYNC and clears them after the time
    // (~0: never); REGSMP (bit 31) held this way is never granted to a read.
    void HoldSync(u32 bits, u64 nanoseconds);
    // Another driver sets its software bits in SW_FW_SYNC (kept until cleared).
    void SetSyncBits(u32 bits) { registers_->Poke(sync_, registers_->Peek(sync_) | bits); }
    static constexpr u32 kRegsmp = 0x80000000u;

    std::vector<Command> log() const;
    // Every command also goes to this file as a line "<code> <length>" (hex
    // code, decimal byte count); null: none. The caller owns the file.
    void SetLogFile(FILE *file) { log_file_ = file; }
    u32 sync_value() const { return registers_->Peek(sync_); }

private:
    void OnControlWrite(u32 before, u32 after);
    void Finish(const std::vector<u8> &command, bool checksum_ok);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    u32 swsm_ = 0, sync_ = 0;
    bool regsmp_ = false;
    bool firmware_regsmp_ = false;
    mutable std::mutex mutex_;
    bool enabled_ = true;
    bool pending_never_cleared_ = false;
    bool status_valid_ = true;
    u64 delay_ns_ = 0;
    bool smbi_held_ = false;
    bool swesmbi_refused_ = false;
    std::map<u8, u8> statuses_;
    std::map<u8, Answer> answers_;
    std::set<u8> long_header_;
    std::vector<Command> log_;
    FILE *log_file_ = nullptr;
};

} // namespace zkt::sim

#endif
