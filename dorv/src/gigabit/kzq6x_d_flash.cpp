// The gigabit family's step of the flash test. The entry point has judged
// an identified flash by its size; this step judges the ports where the
// identification found nothing: a port whose flash window holds no chip
// that answers fails (the window is there, so a flash was fitted), and a
// port without a flash window has nothing to test: it answers "not
// supported" instead of a pass that judged nothing.
#include "dorv_register_tests.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_flash.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kKzq6xDFlashTestMask = 0x100000;
constexpr u32 kKzq6xDFlashErrorMask = 0x900000;
constexpr STATUS_CODE kErrorSeverity = 0xC0000000u;

} // namespace

STATUS_CODE _DorvKzq6xTestFlash(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    alignas(8) u8 block[ZEL_FLASH_INFORMATION_SIZE] = {};
    const auto *information = reinterpret_cast<const ZEL_FLASH_INFORMATION *>(block);
    // The chipset LANs' flash answers with an information status (its chip
    // is the platform's, of no known identity) and a full record.
    const STATUS_CODE status = ZelGetFlashInfoStructure(handle, block);
    const bool identified = (status & kErrorSeverity) != kErrorSeverity && information->FlashPhysicalAddress != 0 &&
                            information->FlashSize != 0;
    if (!identified) {
        if (_ZelKzq6xHasFlashWindow(handle)) {
            ZelMaskedDebugPrint(kKzq6xDFlashErrorMask, "FLASH test failed: the flash window holds no flash that answers\n");
            return DORV_FLASH_TEST_FAILED;
        }
        ZelMaskedDebugPrint(kKzq6xDFlashTestMask, "FLASH test not run: the port has no flash window\n");
        return DORV_TEST_NOT_SUPPORTED;
    }
    return ZEL_SUCCESS;
}
