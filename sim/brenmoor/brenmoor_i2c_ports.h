// The four I2C/MDIO ports of the 40-gigabit controller model as the module
// drives them: the I2C parameters register 0x881AC + 4p of ports 0-2 carries
// open-drain clock and data lines (bit 8 bit-bang enable, 9 clock out, 10
// data out, 11 data released, 12 data in, 13 clock released, 14 clock in)
// on a line bus of its own (port 3's register is the module bus of
// brenmoor_i2c.h), and each port's I2C command engine 0x881E0 + 4p
// moves one 16-bit word to or from a device (bits 0-15 data, 16-23 offset,
// 24-26 device field, 27 read, 29 ready, 31 error). Also the flush register
// 0xB612C and the side-band window 0xBE708/0xBE70C.
//
// On every line bus sits a retimer that speaks the checksummed register
// protocol over its EEPROM model: a write of H L, then value and checksum
// bytes for a write (H bit 0 clear) or the checksum alone for a read (H bit
// 0 set), then a repeated start for reading: 0xFF accepts a write, another
// byte refuses it; a read answers high, low and a checksum, or 0xBADA and
// 0xBD when the request's checksum is wrong. The command engines reach the
// module EEPROM (0xA0/0xA2) and a PHY ID NVM (0xA8) of their port.
//
// Settings:
//   i2c-port-trace  a VCD file of the lines of port 0's I2C parameters register
//   i2c-retimer-address  the retimers' device byte (0xA0)
#ifndef ZKT_SIM_BRENMOOR_I2C_PORTS_H
#define ZKT_SIM_BRENMOOR_I2C_PORTS_H

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/ext_phy_eeprom.h"
#include "sim/blocks/i2c_line_bus.h"
#include "sim/blocks/i2c_register_port.h"
#include "sim/blocks/sfp_module.h"

namespace zkt::sim {

// The retimer's register interface on a line bus.
class RetimerI2cSlave : public I2cSlave {
public:
    explicit RetimerI2cSlave(u8 address) : address_(address) {}
    // The 7-bit bus address it answers.
    void SetAddress(u8 address) { address_ = address; }

    static u8 SumAdd(u8 a, u8 b)
    {
        const unsigned s = (unsigned)a + b;
        return (u8)((s & 0xFF) + (s >> 8));
    }

    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override;
    void Stop() override {}

    PhyEepromModel &eeprom() { return eeprom_; }
    // Faults: every write is answered with this byte (0 = normal); or only
    // the writes of one register (answer 0 clears it), which are not taken.
    void SetWriteAnswer(u8 answer) { write_answer_ = answer; }
    void SetWriteAnswerFor(u16 reg, u8 answer) { refused_register_ = reg, refused_answer_ = answer; }
    // The next n reads are answered 0xBADA with this checksum byte.
    void RejectReads(unsigned n, u8 checksum) { reject_reads_ = n, reject_checksum_ = checksum; }
    // What happened, for tests: the register writes taken (register, value).
    const std::vector<std::pair<u16, u16>> &writes() const { return writes_; }
    // Every byte the master sent after an address, and the answers given.
    const std::vector<u8> &received() const { return received_; }
    unsigned requests() const { return requests_; }

private:
    void Answer();

    u8 address_;
    PhyEepromModel eeprom_;
    std::vector<u8> frame_;
    std::vector<u8> answer_;
    size_t answered_ = 0;
    u8 write_answer_ = 0;
    u16 refused_register_ = 0;
    u8 refused_answer_ = 0;
    unsigned reject_reads_ = 0;
    u8 reject_checksum_ = 0xBD;
    std::vector<std::pair<u16, u16>> writes_;
    std::vector<u8> received_;
    unsigned requests_ = 0;
};

// A plain byte memory on an I2C address (the PHY ID NVM).
class I2cByteMemory : public I2cSlave {
public:
    I2cByteMemory(u8 address, size_t size) : address_(address), bytes_(size, 0xFF) {}
    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override { return bytes_[pointer_++ % bytes_.size()]; }
    void Stop() override {}
    std::vector<u8> &bytes() { return bytes_; }
    void SetPresent(bool present) { present_ = present; }

private:
    u8 address_;
    std::vector<u8> bytes_;
    size_t pointer_ = 0;
    bool addressed_ = false;
    bool present_ = true;
};

class BrenmoorI2cPorts {
public:
    static constexpr const char *kSettings[] = {"i2c-port-trace", "i2c-retimer-address"};
    static constexpr u32 kParameters = 0x881AC, kCommand = 0x881E0, kFlush = 0xB612C, kSideBandCommand = 0xBE708,
                         kSideBandData = 0xBE70C;
    static constexpr unsigned kPorts = 4;

    BrenmoorI2cPorts();
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void Install(RegisterFile *registers, VirtualClock *clock);

    I2cLineBus &bus(unsigned port) { return *ports_[port].bus; }
    RetimerI2cSlave &retimer(unsigned port) { return *ports_[port].retimer; }
    SfpModule &module(unsigned port) { return *ports_[port].module; }
    I2cByteMemory &phy_id_nvm(unsigned port) { return *ports_[port].nvm; }
    bool OpenTrace(unsigned port, const std::string &path) { return ports_[port].lines->OpenTrace(path); }
    // Faults: the command engine of a port never shows ready.
    void SetEngineStuck(unsigned port, bool stuck) { ports_[port].stuck = stuck; }
    // The side band answers busy for this many reads after each command.
    void SetSideBandBusyReads(unsigned reads) { side_band_busy_ = reads, side_band_busy_left_ = 0; }
    void SetSideBandError(bool error) { side_band_error_ = error; }
    // The side-band registers by destination and address.
    std::map<u32, u32> &side_band() { return side_band_registers_; }
    // The side-band writes so far, in order: (destination and address as
    // the map's key, value).
    const std::vector<std::pair<u32, u32>> &side_band_writes() const { return side_band_writes_; }
    unsigned engine_commands(unsigned port) const { return ports_[port].commands; }

private:
    struct Port {
        std::unique_ptr<I2cLineBus> bus;
        std::unique_ptr<I2cRegisterPort> lines;
        std::unique_ptr<RetimerI2cSlave> retimer;
        std::unique_ptr<SfpModule> module;
        std::unique_ptr<I2cByteMemory> nvm;
        bool stuck = false;
        unsigned commands = 0;
    };
    u32 EngineCommand(Port &port, u32 command);
    void SideBandCommand(u32 command);

    std::array<Port, kPorts> ports_;
    RegisterFile *registers_ = nullptr;
    std::map<u32, u32> side_band_registers_;
    std::vector<std::pair<u32, u32>> side_band_writes_;
    unsigned side_band_busy_ = 0, side_band_busy_left_ = 0;
    bool side_band_error_ = false;
};

} // namespace zkt::sim

#endif
