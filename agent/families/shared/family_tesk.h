// The side-band TESK field access the SerDes-register families share: a
// field read (the field taken from whatever the word holds, also after a
// failed read) and a read-modify-write that writes nothing after a failed
// read. A field wider than 31 bits is the whole register.
#ifndef AGENT_FAMILIES_FAMILY_TESK_H
#define AGENT_FAMILIES_FAMILY_TESK_H

#include "reg_helper.h"
#include "zel_adapter.h"

inline u32 ReadTeskField(ADAPTER_HANDLE handle, u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 *value)
{
    const u32 status = ZelReadSideBandOxbrRegister32(handle, offset, sideBandPort, value);
    if (value)
        *value = RegHelper::getField(*value, msb, lsb);
    return status;
}

// `read` reads the whole register (the family's virtual ReadTesk).
template <typename Read>
u32 WriteTeskField(ADAPTER_HANDLE handle, u32 sideBandPort, u32 offset, u32 msb, u32 lsb, u32 value, Read read)
{
    const u32 width = msb - lsb + 1;
    const u32 shifted = lsb < 32 ? value << lsb : 0;
    u32 word = shifted;
    if (width <= 31) {
        u32 current = 0;
        if (const u32 status = read(&current))
            return status;
        word = (current & ~(((1u << width) - 1) << lsb)) | shifted;
    }
    return ZelWriteSideBandOxbrRegister32(handle, offset, sideBandPort, word);
}

#endif
