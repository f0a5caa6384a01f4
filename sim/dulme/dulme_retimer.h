// The OR4227 retimer of the WQ72EM_x SFP board and the board's I2C port
// expander, both slaves on the cage's two-wire bus.
//
// The retimer answers at 0xBE in the combined 16-bit register protocol: a
// read sends the register's high byte (bits 14:8 in bits 7:1, bit 0 set),
// its low byte and the ones-complement checksum of both, then after a
// repeated start reads the value's high and low byte and a checksum; a write
// sends high byte (bit 0 clear), low byte, the value's two bytes and the
// checksum of all four. A byte that breaks the checksum is not acknowledged
// and nothing is written. Registers: 0x0000 the part's identity 0x03E5 (read
// only, kept through a reset), 0x0002 scratch, 0x0181 fuse load status
// (1 once loaded), 0x019F part variant, 0x5001 EEPROM status (bit 0 load
// done), the per-port slice registers and the rest storage.
//
// The port expander at 0xE0 has byte registers 1 (output) and 3
// (configuration, a clear bit drives the pin); pin 1 (0x2) is the retimer's
// reset line: driven low and released, it resets the retimer (scratch 0,
// fuse load status 0 until the load time passed, then 1). The two LAN
// functions of one adapter share the board's retimer and expander.
#ifndef ZKT_SIM_DULME_RETIMER_H
#define ZKT_SIM_DULME_RETIMER_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/blocks/i2c_slave.h"
#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class DulmeRetimer : public I2cSlave {
public:
    static constexpr u8 kAddress = 0xBE;
    static constexpr u16 kIdentityRegister = 0x0000, kIdentity = 0x03E5;
    static constexpr u16 kScratch = 0x0002, kFuseLoad = 0x0181, kVariant = 0x019F, kEepromStatus = 0x5001;

    explicit DulmeRetimer(VirtualClock *clock = nullptr);

    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override;
    void Stop() override;

    // The reset line: low holds the retimer in reset, the rising edge starts the fuse load.
    void ResetLine(bool high);
    void SetFuseLoadTimeNs(u64 nanoseconds) { fuse_ns_ = nanoseconds; }
    void SetClock(VirtualClock *clock) { clock_ = clock; }

    u16 Get(u16 reg) const;
    void Set(u16 reg, u16 value);
    u32 resets() const { return resets_; }
    u32 bad_checksums() const { return bad_checksums_; }

private:
    mutable std::recursive_mutex mutex_;
    VirtualClock *clock_ = nullptr;
    std::map<u16, u16> regs_;
    std::vector<u8> bytes_;
    bool selected_ = false, reading_ = false;
    u8 out_[3] = {0, 0, 0};
    u32 out_index_ = 0;
    bool line_high_ = true;
    u64 fuse_ns_ = 100000000; // 100 ms
    u64 generation_ = 0;
    u32 resets_ = 0, bad_checksums_ = 0;
};

class DulmePortExpander : public I2cSlave {
public:
    static constexpr u8 kAddress = 0xE0, kOutput = 1, kConfig = 3, kRetimerReset = 0x2;

    explicit DulmePortExpander(DulmeRetimer *retimer) : retimer_(retimer) {}

    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override;
    void Stop() override;

    u8 Get(u8 reg) const { return regs_[reg & 7]; }

private:
    void Apply();

    DulmeRetimer *retimer_;
    u8 regs_[8] = {0, 0xFF, 0, 0xFF, 0, 0, 0, 0};
    bool selected_ = false, have_register_ = false;
    u8 reg_ = 0;
};

// The board parts both LAN functions of one adapter reach: one retimer and
// the port expander on its reset line.
struct DulmeRetimerBoard {
    DulmeRetimer retimer;
    DulmePortExpander expander{&retimer};
    // The board of the adapter named by `adapter` (its PCI segment, bus and
    // device), shared while any of its functions holds it.
    static std::shared_ptr<DulmeRetimerBoard> Of(const std::string &adapter);
};

} // namespace zkt::sim

#endif
