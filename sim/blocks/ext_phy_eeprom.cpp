// The simulated fibre PHY and its EEPROM.
#include "sim/blocks/ext_phy_eeprom.h"

#include "sim/blocks/model_log.h"

namespace zkt::sim {

namespace {

// Software puts an address, and for a write a data byte, into plain registers and then writes a
// command. Polling the status register moves that command forward and finally carries it out on
// the byte array.
constexpr u32 kCommand = 0x5005;
constexpr u32 kStatus = 0x5006;
constexpr u32 kAddress = 0x5007;
constexpr u32 kReadData = 0x5008;
constexpr u32 kWriteData = 0x5009;
constexpr u32 kReload = 0x000D;
constexpr u32 kVersion = 0x0024;

} // namespace

u16 PhyEepromModel::Read(u32 reg)
{
    switch (reg) {
    case 0x0000:
        return identity_;
    case kVersion:
        return version_;
    case kStatus: {
        status_reads_++;
        if (!pending_)
            return 1;
        // With done_at_read_ at 3, two polls return 0 and the third goes on. The count is tested
        // last, so polls of a stuck model do not advance it.
        if (stuck_ || bytes_written_ >= stuck_after_writes_ || ++reads_since_command_ < done_at_read_)
            return 0;
        // The command is carried out when its end is seen.
        pending_ = false;
        // Address and data are taken at this finishing poll, so values changed after the command
        // was written are the ones used.
        const u16 address = registers_[kAddress];
        if (command_ == 1) {
            registers_[kReadData] = bytes_[address];
        } else if (command_ == 2) {
            const u8 value = (u8)registers_[kWriteData];
            bytes_[address] = value;
            bytes_written_++;
            AppendToLog(writes_, {address, value});
        }
        return 1;
    }
    default: {
        const auto found = registers_.find(reg);
        return found == registers_.end() ? 0 : found->second;
    }
    }
}

void PhyEepromModel::Write(u32 reg, u16 value)
{
    registers_[reg] = value;
    if (reg == kCommand && (value == 1 || value == 2)) {
        command_ = value;
        pending_ = true;
        reads_since_command_ = 0;
    } else if (reg == kReload && value == 0xDEAD) {
        reloads_++;
    }
}

} // namespace zkt::sim
