// The iWARP cluster board's PHYs and MDIO bus.
#include "sim/vanq/vanq_phy.h"

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace vanq_phy {

// Answers management frames as the board's PHYs would. VanqMdioBus::Frame decodes a frame, finds
// the PHY by its bus address and runs a clause-22 or clause-45 access on it. Nothing is scheduled:
// heartbeat, ready value and link are worked out from the clock at each read, using the start and
// kick times. Setup acts on the firmware state chosen earlier, so SetFirmware comes before it.
constexpr u64 kMillisecond = 1000000ull;
constexpr u32 kHeartbeat = 0xD7EE, kReady = 0xD7FD, kKick = 0xE854, kLinkStatus = 0x21, kSpeed = 0x30,
              kLoopbackControl = 0xC000, kFirmwareControl = 0xC300;

} // namespace vanq_phy

using namespace vanq_phy;

void VanqPhy::Setup(u32 type, VirtualClock *clock)
{
    clock_ = clock;
    type_ = type;
    clause22_ = type == 2 || type == 5;
    regs45_.clear();
    for (u16 &reg : regs22_)
        reg = 0;
    if (clause22_) {
        regs22_[0] = 0x1140;
        regs22_[1] = 0x796D;
        regs22_[2] = 0x0141;
        regs22_[3] = 0x0CC2;
        regs22_[4] = 0x01E1;
        regs22_[9] = 0x0300;
    } else {
        regs45_[Key(1, 2)] = 0x0043;
        regs45_[Key(1, 3)] = 0xA406; // identifier 0x0043A400, revision 6
    }
    // Stopped leaves the firmware waiting for the firmware-control write; with Dead, Start ignores
    // that write as well.
    started_ = false;
    if (firmware_ == Firmware::Running)
        Start();
    // Powered up long ago: a running firmware is ready already.
    if (started_)
        started_at_ = 0;
}

u64 VanqPhy::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

void VanqPhy::Start()
{
    if (firmware_ == Firmware::Dead)
        return;
    started_ = true;
    started_at_ = Now();
    // A restart forgets the earlier kick, so in Kick mode the ready value is 0 again until a new
    // one.
    kicked_ = false;
}

u16 VanqPhy::ReadyValue() const
{
    if (!started_)
        return 0;
    if (ready_ == Ready::Never)
        return 0x20;
    if (ready_ == Ready::Zero)
        return 0;
    u64 from = started_at_;
    if (ready_ == Ready::Kick) {
        if (!kicked_)
            return 0;
        from = kicked_at_;
    }
    // The first step counts at once: 0 ms gives 0x10, 25 ms gives 2 + 1 = 3 steps or 0x30, and
    // from 60 ms on it stays at 0x70. In Kick mode the time runs from the kick instead of the
    // start.
    const u64 steps = (Now() - from) / (10 * kMillisecond) + 1;
    return steps >= 7 ? 0x70 : (u16)(0x10 * steps);
}

bool VanqPhy::Loopback() const
{
    if (clause22_)
        return regs22_[0] & 0x4000;
    return Peek45(4, kLoopbackControl) & 0x4000;
}

u16 VanqPhy::Peek45(u32 device, u32 reg) const
{
    auto it = regs45_.find(Key(device, reg));
    return it == regs45_.end() ? 0 : it->second;
}

u16 VanqPhy::Read45(u32 device, u32 reg)
{
    device &= 31;
    if (device == 3 && reg == kHeartbeat)
        return started_ ? (u16)((Now() - started_at_) / kMillisecond) : 0;
    if (device == 3 && reg == kReady)
        return ReadyValue();
    // Bit 15 is computed and the other bits are as stored. With Rising firmware the link therefore
    // shows 60 ms after the start at the earliest, even if link_ is true throughout.
    if (device == 3 && reg == kLinkStatus)
        return (u16)((Peek45(3, kLinkStatus) & 0x7FFF) | (link_ && ReadyValue() == 0x70 ? 0x8000 : 0));
    if (device == 7 && reg == kSpeed)
        return speed_;
    return Peek45(device, reg);
}

void VanqPhy::Write45(u32 device, u32 reg, u16 value)
{
    device &= 31;
    AppendToLog(writes_, {device << 16 | reg, value});
    if (device == 1 && reg == 0 && (value & 0x8000)) {
        started_ = false; // a reset stops the firmware
        // Stored without bit 15, so the next read already shows the reset finished. The other
        // registers keep their values.
        regs45_[Key(1, 0)] = value & 0x7FFF;
        return;
    }
    if (device == 1 && reg == kFirmwareControl && value == 0x0002)
        Start();
    if (device == 3 && reg == kKick) {
        // A kick is 0x00C0 followed directly by 0x0040 in this register while the firmware runs;
        // 0x00C0, 0, 0x0040 is none.
        if (last_e854_ == 0x00C0 && value == 0x0040 && started_) {
            kicked_ = true;
            kicked_at_ = Now();
        }
        last_e854_ = value;
    }
    regs45_[Key(device, reg)] = value;
}

u16 VanqPhy::Read22(u32 reg)
{
    reg &= 31;
    if (reg == 0 && !reset_stuck_)
        regs22_[0] &= 0x7FFF; // the reset is over by the next read
    if (reg == 1)
        return (u16)((regs22_[1] & ~0x0004) | (link_ ? 0x0004 : 0));
    return regs22_[reg];
}

void VanqPhy::Write22(u32 reg, u16 value)
{
    regs22_[reg & 31] = value;
}

VanqPhy *VanqMdioBus::PhyAt(u32 address)
{
    // These are the arrays given to Attach, not copies, so they must outlive the bus.
    for (u32 i = 0; i < count_; i++) {
        if (addresses_[i] == address)
            return &phys_[i];
    }
    return nullptr;
}

u32 VanqMdioBus::Frame(u32 frame, bool *done)
{
    AppendToLog(frames_, frame);
    *done = false;
    // 0x00860003 decodes to start 0, operation 0, PHY address 1, device 1, data 3, and so selects
    // register 1.3. A following 0x30860000 is operation 3 and returns 0x3086A406 while that
    // register holds its Setup value.
    const u32 start = frame >> 30, operation = (frame >> 28) & 3;
    const u32 address = (frame >> 23) & 31, field = (frame >> 18) & 31;
    const u16 data = (u16)frame;
    VanqPhy *phy = PhyAt(address);
    if (start == 1) {
        // Clause 22: no completion is reported.
        if (!phy || !phy->clause22())
            return operation == 2 ? (frame & 0xFFFF0000u) | 0xFFFF : frame;
        if (operation == 1) {
            phy->Write22(field, data);
            return frame;
        }
        return (frame & 0xFFFF0000u) | phy->Read22(field);
    }
    // A silent bus leaves *done false for clause-45 frames. A missing PHY below still completes,
    // and its read gives 0xFFFF.
    if (!responsive_)
        return frame;
    *done = true;
    if (!phy || phy->clause22())
        return operation == 3 ? (frame & 0xFFFF0000u) | 0xFFFF : frame;
    switch (operation) {
    case 0:
        phy->address(field) = data;
        return frame;
    case 1:
        phy->Write45(field, phy->address(field), data);
        return frame;
    default:
        // The address register is not advanced, so repeated reads return the same register.
        return (frame & 0xFFFF0000u) | phy->Read45(field, phy->address(field));
    }
}

} // namespace zkt::sim
