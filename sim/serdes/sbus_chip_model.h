// A simulated SerDes-bearing chip behind an SBus: one or two chips of one or
// two rings, each ring with its SBus controller (0xFE), SBus master (0xFD) and
// numbered devices. Every register is 32-bit storage; the ones with meaning:
//   controller 0xFE: reg 2 = devices + 1 (or the `count-register` value),
//     reg 0xFE = process code, reg 0xFF = 2 (its IP type), regs 0x80/0x81 the
//     IDCODE byte window (0x80 bits 1-0 select byte 0, 1 or 2 read at 0x81),
//     0x0A/0x0B the clock divider, 0x13 the read/write test register;
//   master 0xFD: reg 0xFF = 3;
//   device n: reg 0xFF = its IP type, reg 0xFE = its revision.
// Settings (topology keys, see sim/README.md "SBus chips"):
//   chips           1 or 2
//   rings           1 or 2 per chip
//   devices         devices on each ring (1-223)
//   count-register  raw value of controller register 2 (0-255)
//   process         controller register 0xFE
//   idcode          the IDCODE served through the byte window (0: none)
//   ip-types        comma list of IP types of devices 1..n (the last repeats)
//   revision        register 0xFE of every device
//   fail-address    SBus address whose commands fail (the routine answers 0)
// The model counts the commands it serves, by command code.
#ifndef ZKT_SIM_SERDES_SBUS_CHIP_MODEL_H
#define ZKT_SIM_SERDES_SBUS_CHIP_MODEL_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zkt::sim {

class SbusChipModel {
public:
    static constexpr const char *kKind = "sbus-chip";
    static constexpr const char *kSettings[] = {"chips",   "rings",    "devices",  "count-register", "process",
                                                "idcode",  "ip-types", "revision", "fail-address"};

    SbusChipModel();

    std::vector<std::string> Settings() const;
    // Takes one topology setting; false with the reason for an unknown key or
    // a bad value.
    bool Configure(const std::string &key, const std::string &value, std::string *error);

    // One SBus command on the 16-bit address (chip, ring, SBus address):
    // 0 reset, 1 write, 2 read, 3 core reset. False when the command failed.
    bool Command(std::uint32_t address, std::uint8_t reg, std::uint8_t command, std::uint32_t *data);
    std::uint32_t Peek(std::uint32_t address, std::uint8_t reg) const;
    void Poke(std::uint32_t address, std::uint8_t reg, std::uint32_t value);

    std::uint64_t Commands(std::uint8_t command) const;
    std::uint64_t TotalCommands() const;
    // Writes seen on one register, in order.
    std::vector<std::uint32_t> WritesTo(std::uint32_t address, std::uint8_t reg) const;
    unsigned chips() const { return chips_; }

private:
    void Rebuild();
    static std::uint32_t Key(std::uint32_t address, std::uint8_t reg) { return (address & 0xFFFF) << 8 | reg; }

    mutable std::mutex mutex_;
    unsigned chips_ = 1;
    unsigned rings_ = 1;
    unsigned devices_ = 5;
    int count_register_ = -1;
    std::uint32_t process_ = 190;
    std::uint32_t idcode_ = 0;
    std::vector<std::uint32_t> ip_types_{1};
    std::uint32_t revision_ = 0;
    int fail_address_ = -1;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> writes_;
    std::uint64_t counts_[4] = {};
};

} // namespace zkt::sim

#endif
