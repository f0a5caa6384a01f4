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

u32 DulmeSetups::LinkSecMark(const RegisterFile &registers, const Frame &frame)
{
    size_t at = 12;
    if (frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00)
        at = 16;
    const bool macsec = frame.size() >= at + 2 && frame[at] == 0x88 && frame[at + 1] == 0xE5;
    return macsec && (registers.Peek(kLinkSecRxControl) & 0xCu) ? kSecurityProcessed : 0;
}

} // namespace zkt::sim
