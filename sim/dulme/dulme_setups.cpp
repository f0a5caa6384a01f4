// The device set-ups' registers of the 10-gigabit model.
#include "sim/dulme/dulme_setups.h"

namespace zkt::sim {

void DulmeSetups::Install(RegisterFile *registers)
{
    RegisterSpec wake;
    wake.offset = kWakeUpStatus;
    wake.write_one_to_clear = 0xFFFFFFFFu;
    wake.write_mask = 0;
    registers->Define(wake, nullptr);
}

} // namespace zkt::sim
