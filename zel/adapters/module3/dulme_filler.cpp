// The 10-gigabit function-table filler: one declarative table of (slot,
// operation, condition) rows in the order of the filling steps; a later row
// overrides an earlier one. A row whose operation a later issue builds is
// pending: its slot is left empty and the name is kept for the listing.
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "zel_generic.h"

#include "netdriver.h"

namespace {

using namespace zel::dulme;

struct FillState {
    u32 code;
    u16 device_id;
    u32 path;
    bool base_driver;
};

enum class When { Always, MemoryPath, WindowPath, PortPath, BaseDriver, Zv59On, Vf };

bool Holds(When when, const FillState &s)
{
    switch (when) {
    case When::Always:
        return true;
    case When::MemoryPath:
        return true; // the memory rows come first; the path rows below replace them
    case When::WindowPath:
        return s.path == DULME_FLAG_CONFIG_WINDOW && s.code >= 0x30003;
    case When::PortPath:
        return s.path == DULME_FLAG_PORT_IO;
    case When::BaseDriver:
        return s.base_driver;
    case When::Zv59On:
        return s.code >= 0x30002;
    case When::Vf:
        return _ZelDulmeIsVirtualFunction(s.device_id) != 0;
    }
    return false;
}

struct Row {
    u32 slot;
    const char *name;
    When when;
};

#define DULME_OP(function) {#function, reinterpret_cast<ZEL_SLOT_FUNCTION>(&function)}
struct Operation {
    const char *name;
    ZEL_SLOT_FUNCTION function;
};
const Operation kBuilt[] = {
    DULME_OP(_ZelDulmeInitializeAdapter),
    DULME_OP(_ZelDulmeReleaseAdapter),
    DULME_OP(_ZelDulmeStartAdapter),
    DULME_OP(_ZelDulmeStopAdapter),
    DULME_OP(_ZelDulmeResetAdapter),
    DULME_OP(_ZelDulmeVfResetAdapter),
    DULME_OP(_ZelDulmeResetPhy),
    DULME_OP(_ZelDulmeInitAdapterFunctions),
    DULME_OP(_ZelDulmeGetAdapterFamily),
    DULME_OP(_ZelDulmeGetRegisterSetAddress),
    DULME_OP(_ZelDulmeReadMacRegister32),
    DULME_OP(_ZelDulmeWriteMacRegister32),
    DULME_OP(_ZelDulmeReadMacRegisterIo32),
    DULME_OP(_ZelDulmeWriteMacRegisterIo32),
    DULME_OP(_ZelGenericReadMacRegister32Pci),
    DULME_OP(_ZelGenericWriteMacRegister32Pci),
    DULME_OP(_ZelBaseDriverReadRegister32),
    DULME_OP(_ZelBaseDriverWriteRegister32),
    DULME_OP(_ZelDulmeIsPciCsrSupported),
    DULME_OP(_ZelDulmeGetRegisterSetIoAddress),
    DULME_OP(_ZelGenericReadMsixMemory32),
    DULME_OP(_ZelGenericWriteMsixMemory32),
    DULME_OP(_ZelDulmeGetMsixMemorySize),
    DULME_OP(_ZelGenericGetMsiXCapabilities),
    DULME_OP(_ZelGenericGetMsiCapabilities),
    DULME_OP(_ZelDulmeGetPhyAddress),
    DULME_OP(_ZelDulmeReadPhyRegister16),
    DULME_OP(_ZelDulmeReadPhyRegister16Ex),
    DULME_OP(_ZelDulmeWritePhyRegister16),
    DULME_OP(_ZelDulmeWritePhyRegister16Ex),
    DULME_OP(_ZelDulmeReadI2CEeprom8),
    DULME_OP(_ZelDulmeWriteI2CEeprom8),
    DULME_OP(_ZelDulmeReadI2CByte),
    DULME_OP(_ZelDulmeReadI2CCombined),
    DULME_OP(_ZelDulmeWriteI2CByte),
    DULME_OP(_ZelDulmeWriteI2CCombined),
    DULME_OP(_ZelDulmeReadAnalogReg8Ex),
    DULME_OP(_ZelDulmeWriteAnalogReg8Ex),
    DULME_OP(_ZelDulmeCheckIfPhyResetIsBlocked),
    DULME_OP(_ZelDulmeReadAdapterMacAddress),
};

// Steps 1, 2, 6 and 7 of the filling for the lifecycle, register, PHY, I2C
// and analog slots, and the first rows of the later steps.
const Row kRows[] = {
    {0, "_ZelDulmeInitializeAdapter", When::Always},
    {1, "_ZelDulmeReleaseAdapter", When::Always},
    {2, "_ZelDulmeStartAdapter", When::Always},
    {3, "_ZelDulmeStopAdapter", When::Always},
    {4, "_ZelDulmeResetAdapter", When::Always},
    {6, "_ZelDulmeResetPhy", When::Always},
    {7, "_ZelDulmeSetIoMode", When::Always},
    {8, "_ZelDulmeToggleAdapterLed", When::Always},
    {212, "_ZelDulmeBlinkAdapterLed", When::Always},
    {223, "_ZelDulmeInitAdapterFunctions", When::Always},
    {228, "_ZelDulmeForceAccessToFlashByRegisters", When::Always},
    {257, "_ZelDulmeGetAdapterFamily", When::Always},
    {20, "_ZelDulmeGetRegisterSetAddress", When::Always},
    {21, "_ZelDulmeReadMacRegister32", When::MemoryPath},
    {24, "_ZelDulmeWriteMacRegister32", When::MemoryPath},
    {27, "_ZelDulmeGetRegisterSetIoAddress", When::Always},
    {28, "_ZelGenericReadMsixMemory32", When::Always},
    {29, "_ZelGenericWriteMsixMemory32", When::Always},
    {30, "_ZelDulmeGetMsixMemorySize", When::Always},
    {235, "_ZelGenericGetMsiXCapabilities", When::Always},
    {239, "_ZelGenericGetMsiCapabilities", When::Always},
    {247, "_ZelDulmeGetAdapterMsiXInterruptMask", When::Always},
    {31, "_ZelDulmeGetPhyAddress", When::Always},
    {32, "_ZelDulmeGetPhyId", When::Always},
    {33, "_ZelDulmeReadPhyRegister16", When::Always},
    {34, "_ZelDulmeReadPhyRegister16Ex", When::Always},
    {35, "_ZelDulmeWritePhyRegister16", When::Always},
    {36, "_ZelDulmeWritePhyRegister16Ex", When::Always},
    {43, "_ZelDulmeReadI2CEeprom8", When::Always},
    {44, "_ZelDulmeWriteI2CEeprom8", When::Always},
    {45, "_ZelDulmeReadI2CByte", When::Always},
    {46, "_ZelDulmeReadI2CCombined", When::Always},
    {48, "_ZelDulmeWriteI2CByte", When::Always},
    {49, "_ZelDulmeWriteI2CCombined", When::Always},
    {50, "_ZelDulmeReadAnalogReg8Ex", When::Always},
    {51, "_ZelDulmeWriteAnalogReg8Ex", When::Always},
    {92, "_ZelDulmeReadAdapterMacAddress", When::Always},
    {327, "_ZelDulmeCheckIfPhyResetIsBlocked", When::Zv59On},
    // Step 2: the register path.
    {21, "_ZelGenericReadMacRegister32Pci", When::WindowPath},
    {24, "_ZelGenericWriteMacRegister32Pci", When::WindowPath},
    {309, "_ZelDulmeIsPciCsrSupported", When::WindowPath},
    {21, "_ZelDulmeReadMacRegisterIo32", When::PortPath},
    {24, "_ZelDulmeWriteMacRegisterIo32", When::PortPath},
    // Step 6: the OS base driver.
    {21, "_ZelBaseDriverReadRegister32", When::BaseDriver},
    {24, "_ZelBaseDriverWriteRegister32", When::BaseDriver},
    // Step 7: device-ID specials.
    {4, "_ZelDulmeVfResetAdapter", When::Vf},
};

ZEL_SLOT_FUNCTION Find(const char *name)
{
    for (const Operation &operation : kBuilt) {
        if (strcmp(operation.name, name) == 0)
            return operation.function;
    }
    return nullptr;
}

} // namespace

void _ZelDulmeInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    if (!adapter)
        return;
    FillState state{CodeOf(adapter), adapter->DeviceId, flags & DULME_FLAG_REGISTER_PATH,
                    (flags & DULME_FLAG_BASE_DRIVER) ||
                        ((flags & DULME_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive)};
    DULME_PRIVATE *block = PrivateOf(adapter);
    for (const Row &row : kRows) {
        if (!Holds(row.when, state))
            continue;
        ZEL_SLOT_FUNCTION function = Find(row.name);
        adapter->Functions.Slot[row.slot] = function;
        if (block) {
            block->FilledNames[row.slot] = row.name;
            block->FilledPending[row.slot] = function ? 0 : 1;
        }
    }
}

const char *_ZelDulmeFilledName(const ADAPTER_STRUCTURE *adapter, u32 slot)
{
    DULME_PRIVATE *block = PrivateOf(adapter);
    return block && slot < ZEL_FUNCTION_TABLE_SIZE ? block->FilledNames[slot] : nullptr;
}
