// The RVM (remote management) firmware of a gigabit part, as the host sees
// it: register 0x34 bit 27 marks a part that carries it; the firmware
// answers the host interface's self-test command (0x42) 100 ms later with
// its result word in the low 16 bits of 0x5B6C (0x119: passed); its tick
// 0x8F14 counts milliseconds; bits 16-18 of the firmware status register
// 0x5B54 count its resets. The firmware mode itself is the model's
// firmware-mode setting (6 is RVM).
//
// Topology settings:
//   rvm         on | off: the part carries the RVM firmware (default off)
//   rvm-fault   none, or a comma-separated list of: bist (the self-test
//               answers 0x0F0), reset-loop (the firmware resets every
//               400 ms), clock-stopped (the tick stands still), hang (after
//               its first self-test the firmware answers no host command)
#ifndef ZKT_SIM_GBE_RVM_H
#define ZKT_SIM_GBE_RVM_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class RegisterFile;
class VirtualClock;

class GbeRvm {
public:
    static constexpr u32 kCapable = 0x0034;
    static constexpr u32 kCapableBit = 1u << 27;
    static constexpr u32 kResult = 0x5B6C;
    static constexpr u32 kTick = 0x8F14;
    static constexpr u32 kStatus = 0x5B54;
    static constexpr u8 kSelfTest = 0x42;
    static constexpr u16 kPassed = 0x119;
    static constexpr u16 kFailed = 0x0F0;

    static constexpr const char *kSettings[] = {"rvm", "rvm-fault"};
    // *mine tells whether the key is one of these.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);
    void Attach(RegisterFile &registers, VirtualClock *clock);
    bool present() const { return present_; }
    // A host-interface command the firmware answered.
    void CommandAnswered(u8 command);
    // True once the firmware answers no more commands.
    bool hung() const { return hung_; }
    unsigned self_tests() const { return self_tests_; }

private:
    RegisterFile *bar_ = nullptr;
    VirtualClock *clock_ = nullptr;
    bool present_ = false;
    bool bist_fails_ = false, reset_loop_ = false, clock_stopped_ = false, hangs_ = false;
    bool hung_ = false;
    unsigned self_tests_ = 0;
};

} // namespace zkt::sim

#endif
