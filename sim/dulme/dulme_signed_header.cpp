// The simulated WQ72 firmware's checks of a signed module header.
#include "sim/dulme/dulme_signed_header.h"

namespace zkt::sim {

namespace {

u32 Field(const FlashStore &flash, u32 at, u32 bytes)
{
    u32 value = 0;
    for (u32 i = 0; i < bytes; i++)
        value |= (u32)flash.Byte(at + i) << (8 * i);
    return value;
}

bool Present(u32 size)
{
    return size != 0 && size != 0xFFFFFFFFu;
}

} // namespace

u32 DulmeSignedHeader::FirstRefusedField(const FlashStore &flash, u32 fresh, u32 running, u8 behaviour)
{
    if (!Present(Field(flash, fresh + kSize, 4)))
        return kSize;
    if (!Present(Field(flash, running + kSize, 4)))
        return 0;
    if (behaviour != kBehaviourAcceptsLower && Field(flash, fresh + kRevision, 4) < Field(flash, running + kRevision, 4))
        return kRevision;
    if (Field(flash, fresh + kModuleId, 4) != Field(flash, running + kModuleId, 4))
        return kModuleId;
    for (u32 i = 0; i < kKeyBytes; i++) {
        if (flash.Byte(fresh + kKey + i) != flash.Byte(running + kKey + i))
            return kKey;
    }
    if (Field(flash, fresh + kDeviceId, 2) != Field(flash, running + kDeviceId, 2))
        return kDeviceId;
    return 0;
}

} // namespace zkt::sim
