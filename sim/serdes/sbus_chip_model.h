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
//   scpu            "running" (default) or "stopped": the processors at power-on
//   int-latency     status reads an SCPU interrupt stays in progress (0)
//   fw-rev, fw-build, fw-eng   the firmware's identity answers
//   lsb-rev         LSB revision of every SerDes (LSB register 38 bits 15-12)
//   sdi-start       the SBus master's appended-area start (interrupt 0x1C)
//   tap-gen         JTAG TAP generation, 3 or 4 (jtag_tap_model.h)
//   config-bits     length of the JTAG configuration register: 830, 883, 1293
//   sensor-temp, sensor-volt, sensor-delay   the sensor blocks' readings and
//                   their done delay (sensor_model.h)
//   pmro-metric     register 6 of a process monitor (IP type 11) once it
//                   is started (register 0 <- 1)
//   pmro-soft-reset "1" (default) or "0": a monitor without a working soft
//                   reset measures only after register 5 <- 0xFFF000
//   supervisor-settle  status reads before the SBus master's supervisor
//                   follows an enable or disable
// Writes to a broadcast address (0xFF all SerDes, 0xEE and 0xED the M4 and
// P1 SerDes, 0xE0-0xEC group members) reach every device it covers, except
// writes of register 0xFD (group membership, ignore-broadcast bit 0).
// The processors of the SerDes and the SBus master are in scpu_model.h.
// The model counts the commands it serves, by command code.
#ifndef ZKT_SIM_SERDES_SBUS_CHIP_MODEL_H
#define ZKT_SIM_SERDES_SBUS_CHIP_MODEL_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/serdes/scpu_model.h"
#include "sim/serdes/sensor_model.h"

namespace zkt::sim {

class SbusChipModel {
public:
    static constexpr const char *kKind = "sbus-chip";
    static constexpr const char *kSettings[] = {"chips",   "rings",    "devices",  "count-register", "process",
                                                "idcode",  "ip-types", "revision", "fail-address",
                                                "scpu",    "int-latency", "fw-rev", "fw-build",
                                                "fw-eng",  "lsb-rev",  "sdi-start", "tap-gen",
                                                "config-bits", "sensor-temp", "sensor-volt",
                                                "sensor-delay", "supervisor-settle", "pmro-metric",
                                                "pmro-soft-reset"};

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
    // Every command served, as command << 24 | 16-bit address << 8 | register.
    std::vector<std::uint32_t> Accesses() const;
    void ClearAccesses();
    // Writes seen on one register, in order.
    std::vector<std::uint32_t> WritesTo(std::uint32_t address, std::uint8_t reg) const;
    unsigned chips() const { return chips_; }
    unsigned rings() const { return rings_; }
    std::uint32_t idcode() const { return idcode_; }
    unsigned tap_gen() const { return tap_gen_; }
    unsigned config_bits() const { return config_bits_; }
    // The processors (test views and fault settings).
    ScpuModel &Scpu() { return scpu_; }

private:
    class View;
    void Rebuild();
    std::uint32_t TypeOf(std::uint32_t address);
    std::uint32_t SensorType(std::uint32_t address);
    void Store(std::uint32_t address, std::uint8_t reg, std::uint32_t value);
    std::uint32_t Load(std::uint32_t address, std::uint8_t reg);
    bool Covers(std::uint32_t broadcast, std::uint32_t device);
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
    unsigned tap_gen_ = 3;
    unsigned config_bits_ = 883;
    std::map<std::uint32_t, std::uint32_t> registers_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> writes_;
    std::uint64_t counts_[4] = {};
    std::vector<std::uint32_t> accesses_;
    ScpuFirmware firmware_;
    ScpuModel scpu_{&firmware_};
    std::uint32_t pmro_metric_ = 0x1234;
    bool pmro_soft_reset_ = true;
    SensorSettings sensor_settings_;
    SensorModel sensors_{&sensor_settings_};
};

} // namespace zkt::sim

#endif
