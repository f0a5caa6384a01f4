// Module 8's function table: one run at open over a table of (slot,
// operation, condition) rows; every slot no row names answers "not
// implemented".
#include "ozukx_i.h"
#include "zel_slot_signatures.h"

namespace {

enum class SimWhen { Always, Queues, Eeprom };

struct SimRow {
    u32 slot;
    ZEL_SLOT_FUNCTION function;
    SimWhen when;
};

const SimRow kSimRows[] = {
    {0, ZEL_SLOT_OPERATION(0, _ZelOzukxInitializeAdapter), SimWhen::Always},
    {1, ZEL_SLOT_OPERATION(1, _ZelOzukxReleaseAdapter), SimWhen::Always},
    {2, ZEL_SLOT_OPERATION(2, _ZelOzukxStartAdapter), SimWhen::Always},
    {3, ZEL_SLOT_OPERATION(3, _ZelOzukxStopAdapter), SimWhen::Always},
    {4, ZEL_SLOT_OPERATION(4, _ZelOzukxResetAdapter), SimWhen::Always},
    {5, ZEL_SLOT_OPERATION(5, _ZelOzukxResetAdapterEx), SimWhen::Always},
    {9, ZEL_SLOT_OPERATION(9, _ZelOzukxInitializeAdminQ), SimWhen::Queues},
    {10, ZEL_SLOT_OPERATION(10, _ZelOzukxShutdownAdminQ), SimWhen::Queues},
    {11, ZEL_SLOT_OPERATION(11, _ZelOzukxSendAdminQCmd), SimWhen::Queues},
    {13, ZEL_SLOT_OPERATION(13, _ZelOzukxReceiveAdminQCmd), SimWhen::Queues},
    {20, ZEL_SLOT_OPERATION(20, _ZelOzukxGetRegisterSetAddress), SimWhen::Always},
    {21, ZEL_SLOT_OPERATION(21, _ZelOzukxReadMacRegister32), SimWhen::Always},
    {24, ZEL_SLOT_OPERATION(24, _ZelOzukxWriteMacRegister32), SimWhen::Always},
    {93, ZEL_SLOT_OPERATION(93, _ZelOzukxGetShadowRamSize), SimWhen::Eeprom},
    {98, ZEL_SLOT_OPERATION(98, _ZelOzukxReadShadowRam16), SimWhen::Eeprom},
    {99, ZEL_SLOT_OPERATION(99, _ZelOzukxReadShadowRamBuffer16), SimWhen::Eeprom},
    {100, ZEL_SLOT_OPERATION(100, _ZelOzukxWriteShadowRam16), SimWhen::Eeprom},
    {102, ZEL_SLOT_OPERATION(102, _ZelOzukxUpdateShadowRamSwChecksum), SimWhen::Eeprom},
    {103, ZEL_SLOT_OPERATION(103, _ZelOzukxVerifyShadowRamSwChecksum), SimWhen::Eeprom},
    {104, ZEL_SLOT_OPERATION(104, _ZelOzukxCalculateShadowRamSwChecksum), SimWhen::Eeprom},
    {107, ZEL_SLOT_OPERATION(107, _ZelOzukxWriteShadowRamImage), SimWhen::Eeprom},
    {109, ZEL_SLOT_OPERATION(109, _ZelOzukxWriteSharedShadowRamImage), SimWhen::Eeprom},
    {114, ZEL_SLOT_OPERATION(114, _ZelOzukxReadPartNumberString), SimWhen::Eeprom},
    {115, ZEL_SLOT_OPERATION(115, _ZelOzukxReadETrackId), SimWhen::Eeprom},
    {116, ZEL_SLOT_OPERATION(116, _ZelOzukxWriteETrackId), SimWhen::Eeprom},
    {122, ZEL_SLOT_OPERATION(122, _ZelOzukxGetFlashProgrammingMode), SimWhen::Always},
    {223, ZEL_SLOT_OPERATION(223, _ZelOzukxInitAdapterFunctions), SimWhen::Always},
    {257, ZEL_SLOT_OPERATION(257, _ZelOzukxGetAdapterFamily), SimWhen::Always},
    {288, ZEL_SLOT_OPERATION(288, _ZelOzukxGetEepromVersion), SimWhen::Eeprom},
    {292, ZEL_SLOT_OPERATION(292, _ZelOzukxIsShadowRamWordAPointer), SimWhen::Eeprom},
};

bool SimHolds(SimWhen when, INIT_FLAGS flags)
{
    switch (when) {
    case SimWhen::Always:
        return true;
    case SimWhen::Queues:
        return (flags & OZUK_FLAG_QUEUES) != 0;
    case SimWhen::Eeprom:
        return (flags & OZUK_FLAG_EEPROM) != 0;
    }
    return false;
}

} // namespace

void _ZelOzukxInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    for (const SimRow &row : kSimRows) {
        if (SimHolds(row.when, flags))
            adapter->Functions.Slot[row.slot] = row.function;
    }
}
