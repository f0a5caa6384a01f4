// Module 8's function table: one run at open over a table of (slot,
// operation, condition) rows; every slot no row names answers "not
// implemented".
#include "ozukx_i.h"

namespace {

enum class SimWhen { Always, Queues, Eeprom };

struct SimRow {
    u32 slot;
    ZEL_SLOT_FUNCTION function;
    SimWhen when;
};

template <typename F> ZEL_SLOT_FUNCTION Slot(F *function)
{
    return reinterpret_cast<ZEL_SLOT_FUNCTION>(function);
}

const SimRow kSimRows[] = {
    {0, Slot(&_ZelOzukxInitializeAdapter), SimWhen::Always},
    {1, Slot(&_ZelOzukxReleaseAdapter), SimWhen::Always},
    {2, Slot(&_ZelOzukxStartAdapter), SimWhen::Always},
    {3, Slot(&_ZelOzukxStopAdapter), SimWhen::Always},
    {4, Slot(&_ZelOzukxResetAdapter), SimWhen::Always},
    {5, Slot(&_ZelOzukxResetAdapterEx), SimWhen::Always},
    {9, Slot(&_ZelOzukxInitializeAdminQ), SimWhen::Queues},
    {10, Slot(&_ZelOzukxShutdownAdminQ), SimWhen::Queues},
    {11, Slot(&_ZelOzukxSendAdminQCmd), SimWhen::Queues},
    {13, Slot(&_ZelOzukxReceiveAdminQCmd), SimWhen::Queues},
    {20, Slot(&_ZelOzukxGetRegisterSetAddress), SimWhen::Always},
    {21, Slot(&_ZelOzukxReadMacRegister32), SimWhen::Always},
    {24, Slot(&_ZelOzukxWriteMacRegister32), SimWhen::Always},
    {93, Slot(&_ZelOzukxGetShadowRamSize), SimWhen::Eeprom},
    {98, Slot(&_ZelOzukxReadShadowRam16), SimWhen::Eeprom},
    {99, Slot(&_ZelOzukxReadShadowRamBuffer16), SimWhen::Eeprom},
    {100, Slot(&_ZelOzukxWriteShadowRam16), SimWhen::Eeprom},
    {102, Slot(&_ZelOzukxUpdateShadowRamSwChecksum), SimWhen::Eeprom},
    {103, Slot(&_ZelOzukxVerifyShadowRamSwChecksum), SimWhen::Eeprom},
    {104, Slot(&_ZelOzukxCalculateShadowRamSwChecksum), SimWhen::Eeprom},
    {107, Slot(&_ZelOzukxWriteShadowRamImage), SimWhen::Eeprom},
    {109, Slot(&_ZelOzukxWriteSharedShadowRamImage), SimWhen::Eeprom},
    {114, Slot(&_ZelOzukxReadPartNumberString), SimWhen::Eeprom},
    {115, Slot(&_ZelOzukxReadETrackId), SimWhen::Eeprom},
    {116, Slot(&_ZelOzukxWriteETrackId), SimWhen::Eeprom},
    {122, Slot(&_ZelOzukxGetFlashProgrammingMode), SimWhen::Always},
    {223, Slot(&_ZelOzukxInitAdapterFunctions), SimWhen::Always},
    {257, Slot(&_ZelOzukxGetAdapterFamily), SimWhen::Always},
    {288, Slot(&_ZelOzukxGetEepromVersion), SimWhen::Eeprom},
    {292, Slot(&_ZelOzukxIsShadowRamWordAPointer), SimWhen::Eeprom},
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
