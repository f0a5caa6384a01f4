// A simulated Quillon PHY behind Clause 45 MDIO callbacks: one MDIO port with
// MMDs 1, 3, 4, 7, 30 and 31 of 16-bit registers. Registers with meaning:
//   1.0000  PMA/PMD control 1 (`pma-control`, 0 or 0xFFFF for a mute PHY);
//   3.1002, 3.1003  the identifier (`identifier` = 3.1002 << 8 | 3.1003 >> 10)
//           with the device type in 3.1003 bits 2:0 (`device-type`);
//   31.F411 bits 5:4  the revision field (`revision-field`);
//   31.F408  firmware major (bits 14:8) and minor (7:0);
//   31.F404  chip and Z80 reset control: bit 15 clears itself after
//           `reset-reads` reads;
//   31.F003  port resets and power controls: bits 15, 13, 7, 5 clear
//           themselves after `reset-reads` reads; a write with bits 14 and 6
//           (a port power cycle) holds bit 4 of 3.F200, 3.F280, 3.F300 and
//           3.F380 (power-up readiness) clear for `ready-reads` reads of them;
//   S.F000-F003 (S = 3, 4)  lane mode registers: bit 15 clears itself after
//           `reset-reads` reads; the lane's link follows the mode word
//           written (speed in bits 2:0, autonegotiation bit 4, FEC bits 7:6,
//           sub-mode bits 9:8): a non-zero mode brings the side's lane up
//           against the partner at the far end: bit 2 (link) of the PCS
//           status of that speed (S.3001 + 0x200 x lane for 1G and 2.5G,
//           S.2001 + 0x200 x lane for 5G to 25G, S.1001 for 40G, S.0001 for
//           100G), bit 0 (block lock) of S.2020 + 0x200 x lane (5G to 25G) or
//           S.0020 (100G), bit 2 of the lane's autonegotiation status (7.1 +
//           AN block; the AN block is 0x200 x lane, plus 0x1000 on the host
//           side) and, for a mode that runs autonegotiation, bit 5 (complete)
//           there and the resolved technology and FEC in 7.30 + AN block;
//           a mode of 0, or `link-partner no`, leaves the lane down;
//   31.F003 a port power cycle (bits 14 and 6) also clears the lane mode
//           registers of both sides and takes every lane down;
//   31.F440-F449  the indirect SBus window onto an SBus chip model of eight
//           SerDes (1-8) and an SBus master (0xFD): command 0x20 reset, 0x21
//           write, 0x22 read in F441, address << 8 | register in F442, data
//           in F444/F445; writing 1 to F443 runs it; F443 bits 1:0 stay busy
//           for `sbus-busy-reads` reads; F446 holds status 1 after a write, 4
//           after a read (or a forced status), F448/F449 the read data.
//   W.F840-F844 (W = 31, or 30 for device type 5)  the Z80 RAM window:
//           address, write data, read data, strobe (2 writes F841, 1 reads
//           into F842, each advancing the address), access mode;
//   the Z80: released (31.F404 bit 13 falling) in download mode (31.F418 =
//           1) with a program at RAM 0 and loader command 1 (W.F856 bits
//           1:0), it programs W.F860/F861 bytes from RAM 0x0800 (two a word,
//           low first) into the EEPROM store (appended when W.F866 bit 0 is
//           set) and shows W.F846 bit 0 after `loader-reads` reads of it
//           (`loader-first-reads` for a first pass, when set);
//           released outside download mode it boots from an EEPROM whose
//           header checksum holds and shows state 0x2D in W.F845.
// The SBus master answers the temperature interrupts (code 0x17, data 0x0009
// the core sensor, 0x1009 the SerDes sensor) with `core-temperature` and
// `serdes-temperature` (thousandths of a degree, steps of 125) as 12-bit
// two's-complement readings, and the firmware revision interrupt with
// `sbm-fw-rev`; SerDes 1 answers its revision with `serdes-fw-rev`.
// As the QSM PHY of a 40-gigabit port it also has counter banks: a write of
// bits 0x4040 to a bank's control register (MMD 3 0x8100, 0x9010, 0xA010 to
// 0xA610 and 0xB010 to 0xB610 by 0x200) zeroes the bank's counters (MMD 3
// and 4, control + 0x11 to + 0x19) and keeps bit 6 set for
// `qsm_counter_busy_reads` reads; and a temperature sensor: with 31.F006 bit
// 15 set, a write of 31.F705 with bit 5 puts `core-temperature` (in whole
// degrees) + 75 into the low byte of 31.F707, whose high byte is the alarm
// threshold + 75; a reading at or above it latches the alarm, shown in
// 31.F705 bit 6 until its next read (a write never stores that bit).
// Forced transmit taps reach the SerDes on a lane soft reset (quillon_tx_eq.h).
// Every other register is plain storage. Latched registers (PCS link bits
// latched low, fault and interrupt bits latched high) are set up by tests as
// one value the next read returns before the live one. The model logs every access and can
// fail chosen accesses (the callback then answers 1). Later PHY components
// extend it.
#ifndef ZKT_SIM_QUILLON_QUILLON_PHY_MODEL_H
#define ZKT_SIM_QUILLON_QUILLON_PHY_MODEL_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/serdes/sbus_chip_model.h"

namespace zkt::sim {

class QuillonPhyModel {
public:
    static constexpr const char *kKind = "quillon-phy";
    static constexpr const char *kSettings[] = {"port",        "identifier",  "device-type",    "revision-field",
                                                "fw-major",    "fw-minor",    "pma-control",    "reset-reads",
                                                "ready-reads", "sbus-busy-reads", "loader-reads", "loader-first-reads",
                                                "serdes-fw-rev", "sbm-fw-rev", "core-temperature",
                                                "serdes-temperature", "link-partner"};

    QuillonPhyModel();

    std::vector<std::string> Settings() const;
    bool Configure(const std::string &key, const std::string &value, std::string *error);

    // The MDIO callbacks: 0 done, 1 failed (another port, an injected failure).
    int Read(unsigned port, unsigned mmd, unsigned reg, std::uint16_t *value);
    int Write(unsigned port, unsigned mmd, unsigned reg, std::uint16_t value);

    std::uint16_t Peek(unsigned mmd, unsigned reg) const;
    void Poke(unsigned mmd, unsigned reg, std::uint16_t value);
    // The next read of the register answers this once, then the stored value.
    void Latch(unsigned mmd, unsigned reg, std::uint16_t value) { latched_[Key(mmd, reg)] = value; }

    struct Access {
        bool write;
        unsigned mmd, reg;
        std::uint16_t value;
        bool operator==(const Access &o) const
        {
            return write == o.write && mmd == o.mmd && reg == o.reg && value == o.value;
        }
    };
    const std::vector<Access> &Log() const { return log_; }
    // The writes of the log, as (mmd << 16 | reg, value).
    std::vector<std::pair<std::uint32_t, std::uint16_t>> Writes() const;
    void ClearLog() { log_.clear(); }

    // Accesses of one register fail from now on (reads, writes or both);
    // writes can fail only `count` times once `skip` of them have passed.
    void FailRead(unsigned mmd, unsigned reg) { fail_reads_.insert(Key(mmd, reg)); }
    static constexpr unsigned kEvery = ~0u;
    void FailWrite(unsigned mmd, unsigned reg, unsigned count = kEvery, unsigned skip = 0)
    {
        fail_writes_[Key(mmd, reg)] = {count, skip};
    }
    void ClearFailures();
    // The status the window reports after every command (-1: the real one).
    void ForceSbusStatus(int status) { forced_status_ = status; }

    SbusChipModel &Chip() { return chip_; }
    // Reads a cleared counter bank stays busy for.
    unsigned qsm_counter_busy_reads = 1;
    // The Z80 RAM (16-bit words by address) and a word that reads back wrong.
    std::uint16_t Z80Word(unsigned address) const;
    std::size_t Z80Words() const { return z80_.size(); }
    void CorruptZ80Word(unsigned address) { corrupt_.insert(address); }
    const std::vector<std::uint8_t> &Eeprom() const { return eeprom_; }
    int LoaderRuns() const { return loader_runs_; }
    // The QSM PHY's own EEPROM behind its I2C registers (31.F848 command, bit
    // 8 read; F849 byte address; F84A status, bits 8-10 code: 2 busy, 1
    // done, bits 0-7 the byte; F84B the byte to write; F428 bit 1 fitted).
    std::vector<std::uint8_t> &QsmEeprom() { return qsm_eeprom_; }
    // Status reads an operation stays busy for; the code a finished one shows.
    unsigned qsm_eeprom_busy_reads = 0;
    unsigned qsm_eeprom_done_code = 1;
    bool qsm_eeprom_fitted = true;
    unsigned QsmEepromOperations() const { return qsm_eeprom_operations_; }

private:
    static std::uint32_t Key(unsigned mmd, unsigned reg) { return (mmd & 0xFFFF) << 16 | (reg & 0xFFFF); }
    std::uint16_t Load(unsigned mmd, unsigned reg) const;
    void Identify();
    void Execute();
    void Z80Strobe(unsigned window, std::uint16_t value);
    void Z80Released();
    // A lane's link following its mode word; the lane's link registers down.
    void LaneModeWritten(unsigned mmd, unsigned lane, std::uint16_t mode);
    void LaneLinkDown(unsigned mmd, unsigned lane);
    void PortPowerCycled();
    unsigned Window() const { return device_type_ == 5 ? 30 : 31; }
    bool SelfClearing(unsigned mmd, unsigned reg, std::uint16_t *mask) const;
    // The QSM PHY's counter banks and temperature sensor.
    void QsmWrite(unsigned mmd, unsigned reg, std::uint16_t value);
    void QsmRead(unsigned mmd, unsigned reg, std::uint16_t *word);
    std::map<std::uint32_t, unsigned> bank_busy_;
    void QsmEepromWrite(unsigned reg, std::uint16_t value);
    void QsmEepromRead(unsigned reg, std::uint16_t *word);
    std::vector<std::uint8_t> qsm_eeprom_ = std::vector<std::uint8_t>(0x10000, 0xFF);
    unsigned qsm_eeprom_busy_left_ = 0;
    unsigned qsm_eeprom_operations_ = 0;
    long core_milli_ = 25000;
    // A measurement at or above the threshold latched the alarm (31.F705
    // bit 6) until its next read.
    bool temperature_alarm_ = false;

    unsigned port_ = 0;
    bool link_partner_ = true; // something at the far end of every lane
    std::uint16_t identifier_ = 0x2B02;
    unsigned device_type_ = 4;
    unsigned revision_field_ = 0;
    unsigned reset_reads_ = 0;
    unsigned ready_reads_ = 0;
    unsigned sbus_busy_reads_ = 0;
    std::map<std::uint32_t, std::uint16_t> regs_;
    std::map<std::uint32_t, unsigned> countdown_;
    std::map<std::uint32_t, std::uint16_t> latched_; // reads before self-clearing bits clear
    unsigned ready_countdown_ = 0;
    unsigned busy_ = 0;
    int forced_status_ = -1;
    std::set<std::uint32_t> fail_reads_;
    struct WriteFailure {
        unsigned count, skip;
    };
    std::map<std::uint32_t, WriteFailure> fail_writes_;
    bool WriteFails(std::uint32_t key);
    std::vector<Access> log_;
    std::map<unsigned, std::uint16_t> z80_;
    std::vector<std::uint8_t> eeprom_;
    unsigned loader_reads_ = 0;
    int loader_first_reads_ = -1; // -1: the first pass takes loader_reads_ too
    unsigned done_countdown_ = 0;
    bool loader_busy_ = false;
    int loader_runs_ = 0;
    std::set<unsigned> corrupt_;
    SbusChipModel chip_;
};

} // namespace zkt::sim

#endif
