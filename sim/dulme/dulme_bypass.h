// The bypass controller of a 10-gigabit controller model, on three pins of
// the SDP register 0x20 (ZV59: clock 0x80, data in 0x1, data out 0x40;
// WQ70: clock 0x4, data in 0x1, data out 0x2). A start (data falling while
// the clock is high) opens a 32-bit exchange: each clock rise samples a
// command bit (most significant first), each clock fall puts the next bit of
// the answer on the data-out pin. The answer is the addressed page's
// register (known after the two page bits; the controller sends ones before
// that and in bits 31:30). A stop (data rising while the clock is high)
// after 32 bits carries out the command: with write enable (bit 29) pages 0
// and 1 take bits 28:0 of the command (bits 3:2 of page 0 stay the
// controller's status, 0x4 at power-up); every page-2 command latches the
// EEPROM address of bits 15:8, and with write enable and bit 16 it writes
// bits 7:0 there; page 2 answers the latched address and its byte, with the
// index of the event log's newest entry in bits 27:20 (the log's base is the
// byte at EEPROM address 1; 44 entries of 5 bytes, valid bit 26 and end
// marker bit 27 in the little-endian word of each).
//
// Setting: bypass-controller on | off (default off: nobody drives data out).
#ifndef ZKT_SIM_DULME_BYPASS_H
#define ZKT_SIM_DULME_BYPASS_H

#include <array>
#include <string>

#include "zel_types.h"

namespace zkt::sim {

class DulmeBypass {
public:
    static constexpr const char *kSettings[] = {"bypass-controller"};
    struct Pins {
        u32 sck, sdi, sdo;
    };
    static constexpr Pins kZv59Pins = {0x80, 0x1, 0x40}, kWq70Pins = {0x4, 0x1, 0x2};

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    void SetPins(const Pins &pins) { pins_ = pins; }
    void SetPresent(bool present) { present_ = present; }
    bool present() const { return present_; }

    // The SDP register was written (the pins as they were and are).
    void PinsWritten(u32 before, u32 after);
    // A read of the SDP register: the data-out pin as the controller drives it.
    u32 PinsRead(u32 value) const;

    u32 page(u32 index) const { return pages_[index & 1]; }
    void SetPage(u32 index, u32 value) { pages_[index & 1] = value; }
    u8 eeprom(u8 address) const { return eeprom_[address]; }
    void SetEeprom(u8 address, u8 value) { eeprom_[address] = value; }
    void SetLogNewest(u8 index) { log_newest_ = index; }
    u32 commands() const { return commands_; }
    u32 eeprom_writes() const { return eeprom_writes_; }
    u32 last_command() const { return last_command_; }

private:
    u32 Answer(u32 page) const;
    void Execute(u32 command);

    Pins pins_ = kZv59Pins;
    bool present_ = false;
    bool open_ = false;
    u32 bits_ = 0, command_ = 0, answer_ = 0xFFFFFFFFu;
    bool sdo_ = true;
    u32 pages_[2] = {0x4, 0};
    u8 latched_ = 0, log_newest_ = 0;
    std::array<u8, 256> eeprom_{};
    u32 commands_ = 0, last_command_ = 0, eeprom_writes_ = 0;
};

} // namespace zkt::sim

#endif
