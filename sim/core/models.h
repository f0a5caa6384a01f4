// The kinds of device model a topology can name.
#ifndef ZKT_SIM_MODELS_H
#define ZKT_SIM_MODELS_H

#include <memory>
#include <string>
#include <vector>

#include "sim/core/device_model.h"

namespace zkt::sim {

// A new model of that kind, or null for an unknown kind.
std::unique_ptr<DeviceModel> CreateModel(const std::string &kind);
std::vector<std::string> ModelKinds();

} // namespace zkt::sim

#endif
