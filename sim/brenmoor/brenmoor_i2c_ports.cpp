// The 40-gigabit model's I2C ports: bit-banged lines with the checksummed
// retimer on them, the word command engines, the flush register and the
// side-band window.
#include "sim/brenmoor/brenmoor_i2c_ports.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kRead = 1u << 27, kReady = 1u << 29, kError = 1u << 31;
constexpr u8 kRetimerAddress = 0x50, kPhyIdNvmAddress = 0x54;

} // namespace

// A write start opens a new request frame, and a read start evaluates the frame collected so far.
// The frame survives the read, so another read start without a new write carries out the same
// request again.
bool RetimerI2cSlave::Start(u8 address, bool read)
{
    if (address != address_)
        return false;
    if (read) {
        Answer();
    } else {
        frame_.clear();
    }
    return true;
}

bool RetimerI2cSlave::WriteByte(u8 value)
{
    frame_.push_back(value);
    received_.push_back(value);
    return true;
}

// Reading past the prepared answer yields 0xFF.
u8 RetimerI2cSlave::ReadByte() { return answered_ < answer_.size() ? answer_[answered_++] : 0xFF; }

// The first byte holds the upper register bits shifted left by one, with bit 0 set for a read.
// Register 0x123 is thus 0x03 0x23 for a read and 0x02 0x23 for a write. An empty frame leaves no
// answer.
void RetimerI2cSlave::Answer()
{
    requests_++;
    answered_ = 0;
    answer_.clear();
    if (frame_.empty())
        return;
    const u8 high = frame_[0];
    const u16 reg = (u16)((high >> 1) << 8 | (frame_.size() > 1 ? frame_[1] : 0));
    if (!(high & 1)) {
        const bool whole = frame_.size() == 5;
        // The length test comes first, so a short frame is never indexed past its end. The last
        // byte must be the complement of the sum over the four before it.
        const bool good =
            whole && (u8)~SumAdd(SumAdd(SumAdd(frame_[0], frame_[1]), frame_[2]), frame_[3]) == frame_[4];
        // The configured answers take precedence over the checksum verdict and skip the EEPROM
        // write; 0 turns either of them off.
        if (write_answer_ != 0) {
            answer_.push_back(write_answer_);
        } else if (refused_answer_ != 0 && reg == refused_register_) {
            answer_.push_back(refused_answer_);
        } else if (good) {
            const u16 value = (u16)(frame_[2] << 8 | frame_[3]);
            eeprom_.Write(reg, value);
            writes_.emplace_back(reg, value);
            answer_.push_back(0xFF);
        } else {
            answer_.push_back(0x00);
        }
        return;
    }
    const bool good = frame_.size() == 3 && (u8)~SumAdd(frame_[0], frame_[1]) == frame_[2];
    // Only well-formed reads use up the configured rejections; a malformed frame gets the fixed
    // third byte and leaves the count alone.
    if (!good || reject_reads_ > 0) {
        const u8 checksum = good ? reject_checksum_ : 0xBD;
        if (good)
            reject_reads_--;
        answer_ = {0xBA, 0xDA, checksum};
        return;
    }
    const u16 value = eeprom_.Read(reg);
    const u8 hi = (u8)(value >> 8), lo = (u8)value;
    answer_ = {hi, lo, (u8)~SumAdd(hi, lo)};
}

bool I2cByteMemory::Start(u8 address, bool read)
{
    if (!present_ || address != address_)
        return false;
    // After a write start the next byte sets the pointer and later ones are data. A read start
    // leaves the pointer where it was, which allows setting an offset first and reading from it
    // afterwards.
    addressed_ = !read;
    return true;
}

bool I2cByteMemory::WriteByte(u8 value)
{
    if (addressed_) {
        pointer_ = value;
        addressed_ = false;
    } else {
        bytes_[pointer_++ % bytes_.size()] = value;
    }
    return true;
}

BrenmoorI2cPorts::BrenmoorI2cPorts()
{
    for (Port &port : ports_) {
        port.bus = std::make_unique<I2cLineBus>();
        port.lines = std::make_unique<I2cRegisterPort>(port.bus.get());
        port.retimer = std::make_unique<RetimerI2cSlave>(kRetimerAddress);
        port.module = std::make_unique<SfpModule>();
        port.nvm = std::make_unique<I2cByteMemory>(kPhyIdNvmAddress, 256);
        // Only the retimer is put on the bit-banged bus here; EngineCommand calls the module and
        // the NVM memory directly.
        port.bus->Attach(port.retimer.get());
    }
}

bool BrenmoorI2cPorts::Configure(const std::string &key, const std::string &value, std::string *error,
                                 bool *handled)
{
    *handled = key == "i2c-port-trace" || key == "i2c-retimer-address";
    if (!*handled)
        return false;
    if (key == "i2c-retimer-address") {
        unsigned long device = 0;
        // The setting is the 8-bit device byte with a clear read bit, while the slave compares
        // 7-bit addresses: 0xA0 becomes 0x50.
        if (!ParseSettingNumber(value, 0xFE, &device) || (device & 1))
            return RefuseSetting(error, "i2c-retimer-address is an even device byte");
        for (Port &port : ports_)
            port.retimer->SetAddress((u8)(device >> 1));
        return true;
    }
    if (!OpenTrace(0, value))
        return RefuseSetting(error, "i2c-port-trace: the file cannot be written");
    return true;
}

void BrenmoorI2cPorts::Install(RegisterFile *registers, VirtualClock *clock)
{
    registers_ = registers;
    for (unsigned p = 0; p < kPorts; p++) {
        Port &port = ports_[p];
        // Port 3's lines are the module bus of brenmoor_i2c.h.
        if (p != kPorts - 1)
            port.lines->Install(registers, clock,
                            {kParameters + 4 * p, 1u << 14, 1u << 9, 1u << 12, 1u << 10, 1u << 11, 1u << 8, 1u << 13});
        registers->Poke(kCommand + 4 * p, kReady);
        // The engine finishes within the write itself: the register then holds the outcome instead
        // of the written command.
        registers->OnWrite(kCommand + 4 * p,
                           [this, p](u64 offset, u32, u32 after) { registers_->Poke(offset, EngineCommand(ports_[p], after)); });
    }
    registers->Poke(kFlush, 0);
    registers->OnWrite(kSideBandCommand, [this](u64, u32, u32 after) { SideBandCommand(after); });
    // Busy is counted in reads, not in time: bit 31 shows for the configured number of reads, then
    // clears.
    registers->OnRead(kSideBandCommand, [this](u64, u32 value) {
        if (side_band_busy_left_ > 0) {
            side_band_busy_left_--;
            return value | kError;
        }
        return value & ~kError;
    });
    // The target comes from the command register, so the command must be written before the data.
    // The stored value is what a later command to the same target loads.
    registers->OnWrite(kSideBandData, [this](u64, u32, u32 after) {
        const u32 command = registers_->Peek(kSideBandCommand);
        side_band_registers_[command & 0x7001FFFFu] = after;
        AppendToLog(side_band_writes_, {command & 0x7001FFFFu, after});
        side_band_busy_left_ = side_band_busy_;
    });
}

u32 BrenmoorI2cPorts::EngineCommand(Port &port, u32 command)
{
    port.commands++;
    const u32 kept = command & ~(kReady | kError);
    // A stuck engine reports neither ready nor error, so a poller sees it as unfinished.
    if (port.stuck)
        return kept;
    // Command 0x0C100000 is a read (bit 27) of device 0x54 at offset 0x10. If the bytes there are
    // 0x34 and 0x12, the register ends as 0x2C101234.
    const u8 address = (u8)(0x50 | ((command >> 24) & 7));
    const u8 offset = (u8)(command >> 16);
    I2cSlave *slaves[] = {port.module.get(), port.nvm.get()};
    // The module is asked first, and the first device to complete the transfer ends the search. If
    // none does, ready and error are set together.
    for (I2cSlave *slave : slaves) {
        if (command & kRead) {
            u8 bytes[2] = {};
            if (I2cReadAt(*slave, address, offset, bytes, 2))
                return (kept & 0xFFFF0000u) | (u32)bytes[1] << 8 | bytes[0] | kReady;
        } else {
            const u8 bytes[3] = {offset, (u8)command, (u8)(command >> 8)};
            if (I2cWrite(*slave, address, bytes, 3))
                return kept | kReady;
        }
    }
    return kept | kReady | kError;
}

// Data is loaded for every command, even one that precedes a write, and a target not yet written
// gives 0. Bits 18 and 19 are forced to the configured error state, whatever the driver wrote
// there.
void BrenmoorI2cPorts::SideBandCommand(u32 command)
{
    side_band_busy_left_ = side_band_busy_;
    const auto found = side_band_registers_.find(command & 0x7001FFFFu);
    registers_->Poke(kSideBandData, found == side_band_registers_.end() ? 0 : found->second);
    registers_->Poke(kSideBandCommand, side_band_error_ ? command | 0xC0000 : command & ~0xC0000u);
}

} // namespace zkt::sim
