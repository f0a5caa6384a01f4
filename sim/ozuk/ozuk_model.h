// The 100-gigabit controller model (kind "ozuk") and the simulator model's
// function (kind "ozuk-traxim", a plain register file for now).
//   - BAR 0 (32 MiB; the registers in its first 8 MiB): the PF number 0x9E880
//     (bits 0-2), the revision register 0x9E9AC, the programming-mode
//     register 0x75750 (bit 0), the flash status 0xB6100 (NVM present, the
//     shadow-RAM size code in bits 7:5, bank 1 valid, shadow RAM ready), the
//     flash access register 0xB6108 (bit 6: a valid flash), the recovery
//     byte in bits 16-23 of 0x83048 and the recovery detail 0xB6134; the rest
//     is storage.
//
// Topology settings ("setting <key> <value>"):
//   pf            0-7: the PF number                                  (default 0)
//   revision      32-bit: the value of register 0x9E9AC                (default 0)
//   recovery      byte[:detail]: the recovery byte of 0x83048 and the
//                 value of 0xB6134                                     (default 0:0)
//   blank-flash   yes | no: flash access bit 6 clear                   (default no)
//   sr-size-code  0-7: the shadow-RAM size code of 0xB6100             (default 4)
//   debug-nvm     yes | no: programming-mode bit 0 of 0x75750          (default no)
//
// Knob (tests): a register whose reads answer 0xDEADBEEF.
#ifndef ZKT_SIM_OZUK_MODEL_H
#define ZKT_SIM_OZUK_MODEL_H

#include <set>
#include <string>
#include <vector>

#include "sim/core/device_model.h"

namespace zkt::sim {

class OzukModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "ozuk";
    static constexpr const char *kOwnSettings[] = {"pf",           "revision",    "recovery", "blank-flash",
                                                   "sr-size-code", "debug-nvm"};
    static constexpr u32 kPfNumber = 0x9E880, kRevision = 0x9E9AC, kProgrammingMode = 0x75750,
                         kFlashStatus = 0xB6100, kFlashAccess = 0xB6108, kRecovery = 0x83048,
                         kRecoveryDetail = 0xB6134;

    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;

    RegisterFile &registers() { return *Bar(0); }
    // Knob: reads of this register answer 0xDEADBEEF.
    void SetDeadRegister(u32 offset) { dead_.insert(offset); }
    u32 bar_reads() const { return bar_reads_; }

private:
    u32 pf_ = 0;
    u32 revision_ = 0;
    u32 recovery_byte_ = 0;
    u32 recovery_detail_ = 0;
    bool blank_flash_ = false;
    u32 sr_size_code_ = 4;
    bool debug_nvm_ = false;
    std::set<u32> dead_;
    u32 bar_reads_ = 0;
};

class OzukTraximModel : public RegisterFileModel {
public:
    static constexpr const char *kKind = "ozuk-traxim";
    std::string Kind() const override { return kKind; }
};

// The 100-gigabit functions of the built-in machine (topology text).
std::string OzukDefaultTopology();

} // namespace zkt::sim

#endif
