// The PHYs of an iWARP cluster board on its MDIO bus. A clause-22 1-gigabit
// PHY (types 2 and 5): 32 registers, the reset bit 0.15 that clears itself,
// loopback 0.14. A clause-45 10-gigabit PHY (the other types) with firmware
// of its own: started by 1.0xC300 = 0x0002 (a reset 1.0.15 stops it), its
// heartbeat 3.0xD7EE counts milliseconds while it runs, its ready value
// 3.0xD7FD rises in steps of 0x10 every 10 ms to 0x70, 3.0x21 bit 15 is the
// link, 7.0x30 the speed and 4.0xC000 bit 14 PHY loopback. The bus decodes
// the management frames written to the MDIO command register and raises
// MDIO done (bit 0 of 0x21F0) after each clause-45 frame.
#ifndef ZKT_SIM_VANQ_PHY_H
#define ZKT_SIM_VANQ_PHY_H

#include <map>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class VanqPhy {
public:
    enum class Firmware { Running, Stopped, Dead };
    enum class Ready { Rising, Kick, Never, Zero };

    void Setup(u32 type, VirtualClock *clock);
    bool clause22() const { return clause22_; }
    u32 type() const { return type_; }
    void SetFirmware(Firmware firmware) { firmware_ = firmware; }
    void SetReady(Ready ready) { ready_ = ready; }
    void SetSpeed(u16 speed) { speed_ = speed; }
    void SetResetStuck(bool stuck) { reset_stuck_ = stuck; }
    void SetLink(bool up) { link_ = up; }

    // Clause-45 access of a device's register, clause-22 access of a register.
    u16 Read45(u32 device, u32 reg);
    void Write45(u32 device, u32 reg, u16 value);
    u16 Read22(u32 reg);
    void Write22(u32 reg, u16 value);
    // The clause-45 address register of a device.
    u32 &address(u32 device) { return address_[device & 31]; }

    bool Loopback() const;
    bool FirmwareRunning() const { return started_; }
    // Registers as the PHY holds them (tests).
    u16 Peek45(u32 device, u32 reg) const;
    void Poke45(u32 device, u32 reg, u16 value) { regs45_[Key(device, reg)] = value; }
    u16 Peek22(u32 reg) const { return regs22_[reg & 31]; }
    void Poke22(u32 reg, u16 value) { regs22_[reg & 31] = value; }
    // The clause-45 writes taken, in order: device << 16 | register, value.
    const std::vector<std::pair<u32, u16>> &writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }

private:
    static u32 Key(u32 device, u32 reg) { return (device & 31) << 16 | (reg & 0xFFFF); }
    u64 Now() const;
    void Start();
    u16 ReadyValue() const;

    VirtualClock *clock_ = nullptr;
    u32 type_ = 0;
    bool clause22_ = false;
    Firmware firmware_ = Firmware::Running;
    Ready ready_ = Ready::Rising;
    u16 speed_ = 9;
    bool reset_stuck_ = false;
    bool link_ = true;
    bool started_ = false;
    u64 started_at_ = 0;
    bool kicked_ = false;
    u64 kicked_at_ = 0;
    u16 last_e854_ = 0;
    std::map<u32, u16> regs45_;
    u16 regs22_[32] = {};
    u32 address_[32] = {};
    std::vector<std::pair<u32, u16>> writes_;
};

// The board's MDIO bus: a PHY per port at its bus address.
class VanqMdioBus {
public:
    void Attach(VanqPhy *phys, const u32 *addresses, u32 count)
    {
        phys_ = phys;
        addresses_ = addresses;
        count_ = count;
    }
    void SetResponsive(bool responsive) { responsive_ = responsive; }
    // A frame written to the MDIO command register; gives the register's new
    // value (read data in bits 0-15) and whether MDIO done rises.
    u32 Frame(u32 frame, bool *done);
    // The frames written, the most recent ones (model_log.h).
    const std::vector<u32> &frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }

private:
    VanqPhy *PhyAt(u32 address);

    VanqPhy *phys_ = nullptr;
    const u32 *addresses_ = nullptr;
    u32 count_ = 0;
    bool responsive_ = true;
    std::vector<u32> frames_;
};

} // namespace zkt::sim

#endif
