// The device-model base and the generic register-file model.
#include "sim/core/device_model.h"

#include "sim/core/machine.h"

namespace zkt::sim {

bool DeviceModel::Configure(const std::string &key, const std::string & /*value*/, std::string *error)
{
    if (error)
        *error = "model \"" + Kind() + "\" has no setting \"" + key + "\"";
    return false;
}

bool DeviceModel::DefineRegister(int /*bar*/, const RegisterSpec & /*spec*/, std::string *error)
{
    if (error)
        *error = "model \"" + Kind() + "\" takes no register declarations";
    return false;
}

void RegisterFileModel::Attach(const DeviceHost &host)
{
    DeviceModel::Attach(host);
    for (int i = 0; i < 6; i++) {
        const BarSpec &bar = host.function->bar(i);
        present_[i] = bar.kind != BarKind::None;
        bars_[i].SetSize(present_[i] ? bar.size : 0);
        bars_[i].SetClock(host.clock);
    }
    for (const auto &[bar, spec] : pending_)
        bars_[bar].Define(spec, nullptr);
    pending_.clear();
}

bool RegisterFileModel::DefineRegister(int bar, const RegisterSpec &spec, std::string *error)
{
    if (bar < 0 || bar > 5) {
        if (error)
            *error = "BAR " + std::to_string(bar) + " does not exist";
        return false;
    }
    if (!host_.function) {
        pending_.emplace_back(bar, spec); // checked against the BAR when the model is attached
        return true;
    }
    if (!present_[bar]) {
        if (error)
            *error = "the function has no BAR " + std::to_string(bar);
        return false;
    }
    return bars_[bar].Define(spec, error);
}

u64 RegisterFileModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar < 0 || bar > 5 || !present_[bar])
        return ~0ull;
    return bars_[bar].Read(offset, width);
}

void RegisterFileModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar >= 0 && bar <= 5 && present_[bar])
        bars_[bar].Write(offset, width, value);
}

void RegisterFileModel::Reset()
{
    for (RegisterFile &file : bars_)
        file.Reset();
}

RegisterFile *RegisterFileModel::Bar(int bar)
{
    return bar >= 0 && bar <= 5 && present_[bar] ? &bars_[bar] : nullptr;
}

} // namespace zkt::sim
