// The names the filler finds the module's flash operations by, the JQ40 and
// JQ63 flash-module operations after them.
#include <string.h>

#include "kzq6x_flash.h"
#include "kzq6x_flash_modules.h"
#include "zel_flash.h"

using namespace zel::module0;

namespace {

#define KZQ6X_FLASH_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kFlashOperations[] = {
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetFlashSize),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetFlashChipId),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetFlashInfoStructure),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetFlashAddress),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetEepromFlashSize),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xGetFlashVerifyStartOffset),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xForceAccessToFlashByRegisters),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xEnableFlashWrites),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xDisableFlashWrites),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xReadFlashIo8),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xReadFlashIo16),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xReadFlashIo32),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xWriteFlashIo8),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xWriteFlashIo16),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xWriteFlashIo32),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xRegisterSetEraseFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xBramilEraseFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xSolgraveEraseFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelKzq6xSolgraveWriteFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelZQ6xUpdateChecksumInImage),
    KZQ6X_FLASH_OPERATION(_ZelYkh8ReadFlash32),
    KZQ6X_FLASH_OPERATION(_ZelYkh8ReadFlash16),
    KZQ6X_FLASH_OPERATION(_ZelYkh8ReadFlash8),
    KZQ6X_FLASH_OPERATION(_ZelYkh8WriteFlash32),
    KZQ6X_FLASH_OPERATION(_ZelYkh8WriteFlash16),
    KZQ6X_FLASH_OPERATION(_ZelYkh8WriteFlash8),
    KZQ6X_FLASH_OPERATION(_ZelYkh8EraseFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelYkh8EraseFlashRegion),
    // The access layer's flash routines the filler names for this module.
    KZQ6X_FLASH_OPERATION(ZelSerialReadFlash32),
    KZQ6X_FLASH_OPERATION(ZelSerialReadFlash16),
    KZQ6X_FLASH_OPERATION(ZelSerialReadFlash8),
    KZQ6X_FLASH_OPERATION(ZelSerialWriteFlash32),
    KZQ6X_FLASH_OPERATION(ZelSerialWriteFlash16),
    KZQ6X_FLASH_OPERATION(ZelSerialWriteFlash8),
    KZQ6X_FLASH_OPERATION(ZelMemReadFlash32),
    KZQ6X_FLASH_OPERATION(ZelMemReadFlash16),
    KZQ6X_FLASH_OPERATION(ZelMemReadFlash8),
    KZQ6X_FLASH_OPERATION(ZelMemWriteFlash32),
    KZQ6X_FLASH_OPERATION(ZelMemWriteFlash16),
    KZQ6X_FLASH_OPERATION(ZelMemWriteFlash8),
    KZQ6X_FLASH_OPERATION(_ZelSerialEraseFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelSerialEraseFlashRegion),
    KZQ6X_FLASH_OPERATION(ZelGenericEraseFlashImage),
    KZQ6X_FLASH_OPERATION(ZelGenericWriteFlashImage),
    KZQ6X_FLASH_OPERATION(_ZelSerialFlashWriteStatusRegister),
};

} // namespace

namespace zel::module0 {

const Operation *FindFlashOperation(const char *name)
{
    for (const Operation &operation : kFlashOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return FindFlashModuleOperation(name);
}

const char *FlashOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kFlashOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return FlashModuleOperationName(function);
}

} // namespace zel::module0
