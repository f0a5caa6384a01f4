// A simulated fibre PHY with the serial EEPROM it loads its microcode from,
// answering 16-bit registers: 0x0000 its identity 0x03E5, 0x0024 its
// firmware version, the EEPROM command 0x5005 (1 read, 2 write a byte),
// status 0x5006 (bit 0 done), address 0x5007, read data 0x5008 and write
// data 0x5009, the host-writing flag 0x0011, the image-written mark 0x0014
// and the reload register 0x000D (0xDEAD reloads the EEPROM). Each command's
// done bit shows at a chosen status read; faults: a command that never ends.
#ifndef ZKT_SIM_EXT_PHY_EEPROM_H
#define ZKT_SIM_EXT_PHY_EEPROM_H

#include <map>
#include <utility>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class PhyEepromModel {
public:
    static constexpr u16 kIdentity = 0x03E5;
    static constexpr u32 kSize = 0x10000;

    PhyEepromModel() : bytes_(kSize, 0xFF) {}

    u16 Read(u32 reg);
    void Write(u32 reg, u16 value);

    std::vector<u8> &bytes() { return bytes_; }
    void SetVersion(u16 version) { version_ = version; }
    // The identity register 0x0000 answers this instead of 0x03E5.
    void SetIdentity(u16 identity) { identity_ = identity; }
    // The status read (1 = the first) at which a command shows done.
    void SetDoneAtRead(u32 read) { done_at_read_ = read == 0 ? 1 : read; }
    void SetStuck(bool stuck) { stuck_ = stuck; }
    // Commands stop ending once this many bytes were written.
    void SetStuckAfterWrites(u32 writes) { stuck_after_writes_ = writes; }

    // What happened, for tests: the bytes written (address, value) in order,
    // the most recent ones (sim/blocks/model_log.h), and how many in all.
    const std::vector<std::pair<u16, u8>> &writes() const { return writes_; }
    u64 bytes_written() const { return bytes_written_; }
    u32 reloads() const { return reloads_; }
    u16 host_writing() const { return registers_.count(0x0011) ? registers_.at(0x0011) : 0; }
    u16 image_mark() const { return registers_.count(0x0014) ? registers_.at(0x0014) : 0; }
    u32 status_reads() const { return status_reads_; }

private:
    std::vector<u8> bytes_;
    std::map<u32, u16> registers_;
    u16 version_ = 0;
    u16 identity_ = kIdentity;
    u32 done_at_read_ = 1;
    bool stuck_ = false;
    u32 stuck_after_writes_ = 0xFFFFFFFFu;
    bool pending_ = false;
    u32 reads_since_command_ = 0;
    u16 command_ = 0;
    std::vector<std::pair<u16, u8>> writes_;
    u64 bytes_written_ = 0;
    u32 reloads_ = 0;
    u32 status_reads_ = 0;
};

} // namespace zkt::sim

#endif
