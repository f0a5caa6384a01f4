// Setting and clearing bits of a PHY register over the value it holds, for
// the modules' link and PHY steps: a register whose read failed is not
// written over, as its other bits are not known.
#ifndef ZEL_PHY_MODIFY_H
#define ZEL_PHY_MODIFY_H

#include "mapped_register.h"
#include "zel_phy_calls.h"

namespace zel::core {

// A PHY register read whose register accesses all went through: some PHY
// paths answer 0 whatever their data read met, so the access watch tells a
// value from one never read. The caller's value stays on a failure.
inline STATUS_CODE ReadPhyRegister16Checked(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    const RegisterAccessWatch watch;
    u16 read = 0;
    const STATUS_CODE status = watch.Checked(ZelReadPhyRegister16(handle, reg, &read));
    if (status == ZEL_SUCCESS)
        *value = read;
    return status;
}

// The register with the `clear` bits cleared and the `set` bits set,
// answering the write's status; a read that failed writes nothing and is the
// answer.
inline STATUS_CODE ModifyPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 clear, u16 set)
{
    u16 value = 0;
    const STATUS_CODE read = ReadPhyRegister16Checked(handle, reg, &value);
    if (read != ZEL_SUCCESS)
        return read;
    return ZelWritePhyRegister16(handle, reg, (u16)((value & ~clear) | set));
}

} // namespace zel::core

#endif
