// The 100-megabit family's step of the flash test. The family offers the
// flash test only on a board whose flash answered its identification with a
// known part (its list of supported tests): there the step shows the part it
// judged; on any other board (no flash window, or one where no known chip
// answers) there is nothing to test, and the step answers "not supported"
// instead of a pass that judged nothing.
#include "dorv_family_table.h"
#include "dorv_register_tests.h"
#include "kzq7x_d.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

STATUS_CODE _DorvKzq7xTestFlash(_ADAPTER_NODE *node)
{
    constexpr u32 kTestMask = 0x100000;
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (!dorv::family::HasFlash(node->AdapterHandle)) {
        ZelMaskedDebugPrint(kTestMask, "FLASH test not run: no known flash answered its identification\n");
        return DORV_TEST_NOT_SUPPORTED;
    }
    alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    ZelGetFlashInfoStructure(node->AdapterHandle, block);
    const auto *information = reinterpret_cast<const ZEL_FLASH_INFORMATION *>(block);
    ZelMaskedDebugPrint(kTestMask, "FLASH test: flash 0x%04X identified, 0x%X bytes mapped\n", information->FlashId,
                        information->FlashSize);
    return ZEL_SUCCESS;
}
