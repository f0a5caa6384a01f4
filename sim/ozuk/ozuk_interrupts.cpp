// The 100-gigabit function's interrupt registers.
#include "sim/ozuk/ozuk_interrupts.h"

#include "sim/blocks/model_log.h"
#include "sim/blocks/software_interrupt.h"
#include "sim/core/device_model.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

bool OzukInterrupts::Configure(const std::string &key, const std::string &value, std::string *error)
{
    (void)key;
    if (value != "yes" && value != "no")
        return RefuseSetting(error, "interrupt-cause-read-clears is yes or no");
    cause_clears_on_read_ = value == "yes";
    return true;
}

void OzukInterrupts::Install(RegisterFile *registers, const DeviceHost &host)
{
    SimFunction *function = host.function;
    PhysicalMemory *memory = host.memory;
    SoftwareInterrupt::Install(registers, kCause, kDynamicControl0, cause_clears_on_read_, [this, function, memory] {
        if (function && memory)
            AppendToLog(signals_, SignalInterrupt(*function, *memory, 0));
    });
}

} // namespace zkt::sim
