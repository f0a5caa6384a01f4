// The Jastro command port: whole-register TESK access, the ownership
// handshake and the two-half DRAM read.
#include "jastro_cpi.h"

#include "adapter.h"
#include "zel_os.h"

namespace {

constexpr u32 kSpace = 2;
constexpr u32 kNoAnswer = 0xC86B8001u;
constexpr u32 kAttempts = 5;
constexpr u32 kTakeCommand = 0xA06D0030u, kGiveCommand = 0xA06E0030u;
constexpr u32 kUpperCommand = 0xB0F50000u, kLowerCommand = 0xA0F40000u;
constexpr u32 kHandshakeStepMs = 50, kDramStepMs = 100;

} // namespace

u32 JastroCPI::ReadRegisterCPI(u32 address, u32 *value)
{
    return adapter_->ReadTesk(kSpace, address, 31, 0, value);
}

u32 JastroCPI::WriteRegisterCPI(u32 address, u32 value)
{
    return adapter_->WriteTesk(kSpace, address, 31, 0, value);
}

u32 JastroCPI::Ask(u32 command, u32 stepMs, u32 answerMask, u32 answer, u32 *data)
{
    for (u32 attempt = 1; attempt <= kAttempts; attempt++) {
        *data = 0;
        if (const u32 status = WriteCPIControlRegister(command))
            return status;
        ZelDelayMilliseconds(attempt * stepMs);
        if (const u32 status = ReadCPIDataRegister(data))
            return status;
        if ((*data & answerMask) == answer)
            return 0;
    }
    return kNoAnswer;
}

u32 JastroCPI::Handshake(u32 command)
{
    u32 owner = 0;
    if (const u32 status = ReadCPIOwnerRegister(&owner))
        return status;
    if ((owner & 0xFF) == kIdentity)
        return 0;
    u32 data = 0;
    return Ask(command, kHandshakeStepMs, 0xFF, kIdentity, &data);
}

u32 JastroCPI::RequestCpiOwnership()
{
    return Handshake(kTakeCommand);
}

u32 JastroCPI::ReleaseCpiOwnership()
{
    return Handshake(kGiveCommand);
}

u32 JastroCPI::AskHalf(u32 command, u32 code, u32 *answer)
{
    u32 data = 0;
    const u32 status = Ask(command, kDramStepMs, 0xFF0000u, code << 16, &data);
    if (status == 0)
        *answer = data & 0xFFFF;
    return status;
}

u32 JastroCPI::ReadDram(u32 address, u32 *value)
{
    *value = 0;
    if (const u32 status = RequestCpiOwnership())
        return status;
    const u32 word = address & 0xFFFF;
    u32 upper = 0, lower = 0;
    u32 status = AskHalf(kUpperCommand | word, 0xF5, &upper);
    if (status == 0)
        status = AskHalf(kLowerCommand | word, 0xF4, &lower);
    // The port is shared with the firmware's other clients: give it back
    // whether or not the read went through.
    ReleaseCpiOwnership();
    if (status == 0)
        *value = upper << 16 | lower;
    return status;
}
