// Plain MAC register steps of the families' tests: a 32-bit read that answers
// the value (0 when the read fails), a 32-bit write and the 1 µs pause the
// tests leave after a register write.
#ifndef DORV_MAC_STEPS_H
#define DORV_MAC_STEPS_H

#include "zel_adapter.h"
#include "zel_os.h"

namespace dorv::mac {

inline u32 Read(ADAPTER_HANDLE handle, u32 offset)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, offset, &value);
    return value;
}

inline void Write(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ZelWriteMacRegister32(handle, offset, value);
}

inline void Pause()
{
    ZelDelayMicroseconds(1);
}

} // namespace dorv::mac

#endif
