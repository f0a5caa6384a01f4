// The system types that the typed classes of the PCIe and receive/transmit
// group accept.
#include "pcie_rxtx_commands.h"

namespace {

// Bit (type - 1) of mask, for types 1 to last.
bool InMask(u32 type, u32 mask, u32 last)
{
    return type >= 1 && type <= last && ((mask >> (type - 1)) & 1u) != 0;
}

} // namespace

bool PcieTypedAccepts(u32 type)
{
    return InMask(type, 0x2007u, 14);
}

bool RxTypedAccepts(u32 type)
{
    return InMask(type, 0x7FFFu, 15);
}

bool TxTypedAccepts(u32 type)
{
    return InMask(type, 0x5FFFu, 15);
}
