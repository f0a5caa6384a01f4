// The 100-gigabit function's interrupt registers.
#include "sim/ozuk/ozuk_interrupts.h"

#include "sim/blocks/model_log.h"
#include "sim/core/device_model.h"

namespace zkt::sim {

// Connects the shared software interrupt block to this function's cause and control registers and
// logs what each message did.
bool OzukInterrupts::Configure(const std::string &key, const std::string &value, std::string *error)
{
    return SoftwareInterrupt::Configure(key, value, &behaviour_, error);
}

void OzukInterrupts::Install(RegisterFile *registers, const DeviceHost &host)
{
    // The pointers are copied out because the callback can run after the host reference has gone.
    SimFunction *function = host.function;
    PhysicalMemory *memory = host.memory;
    SoftwareInterrupt::Install(registers, kCause, kDynamicControl0, behaviour_, [this, function, memory] {
        if (function && memory)
            AppendToLog(signals_, SignalInterrupt(*function, *memory, 0));
    });
}

} // namespace zkt::sim
