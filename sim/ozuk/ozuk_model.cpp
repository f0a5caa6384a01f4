// The 100-gigabit controller model: the identity, revision, flash-status and
// recovery registers from the settings, and reads a test marks dead.
#include "sim/ozuk/ozuk_model.h"

#include <stdio.h>

#include "sim/core/model_settings.h"

namespace zkt::sim {

std::vector<std::string> OzukModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    return names;
}

bool OzukModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "pf") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "pf is 0 to 7");
        pf_ = (u32)number;
        return true;
    }
    if (key == "revision") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "revision is a 32-bit number");
        revision_ = (u32)number;
        return true;
    }
    if (key == "sr-size-code") {
        if (!ParseSettingNumber(value, 7, &number))
            return RefuseSetting(error, "sr-size-code is 0 to 7");
        sr_size_code_ = (u32)number;
        return true;
    }
    if (key == "recovery") {
        const size_t colon = value.find(':');
        unsigned long detail = 0;
        if (!ParseSettingNumber(value.substr(0, colon), 0xFF, &number) ||
            (colon != std::string::npos && !ParseSettingNumber(value.substr(colon + 1), 0xFFFFFFFFul, &detail)))
            return RefuseSetting(error, "recovery is byte[:detail]");
        recovery_byte_ = (u32)number;
        recovery_detail_ = (u32)detail;
        return true;
    }
    if (key == "blank-flash" || key == "debug-nvm") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, key + " is yes or no");
        (key == "blank-flash" ? blank_flash_ : debug_nvm_) = value == "yes";
        return true;
    }
    return RegisterFileModel::Configure(key, value, error);
}

void OzukModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    RegisterFile &r = registers();
    r.Poke(kPfNumber, pf_);
    r.Poke(kRevision, revision_);
    r.Poke(kProgrammingMode, debug_nvm_ ? 1u : 0u);
    r.Poke(kFlashStatus, 0x1u | sr_size_code_ << 5 | 0x100u | 0x2000000u);
    r.Poke(kFlashAccess, blank_flash_ ? 0u : 0x40u);
    r.Poke(kRecovery, recovery_byte_ << 16);
    r.Poke(kRecoveryDetail, recovery_detail_);
}

u64 OzukModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar == 0)
        bar_reads_++;
    if (bar == 0 && dead_.count((u32)offset))
        return 0xDEADBEEFu;
    return RegisterFileModel::Read(bar, offset, width);
}

} // namespace zkt::sim
