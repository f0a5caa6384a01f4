// Rearranging a 40-gigabit flash for a flat or a structured NVM: the
// firmware's rearrangement command, watched by its completion event (or the
// OS driver's status in driverless mode) and its progress, in up to three
// attempts sharing one time budget.
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_common.h"
#include "ulvo_eeprom.h"
#include "ulvo_flash.h"
#include "ulvo_glue.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoFlashRearrangeErrors = 0x80000;
constexpr u32 kAttempts = 3;
constexpr u32 kPollMs = 100, kEventPauseMs = 2, kBudgetMs = 180000, kRetryPauseMs = 2000;
constexpr u16 kUpdateEvent = 0x0703;
constexpr STATUS_CODE kUlvoFlashRearrangeWriteFailed = 0xC86A2051u;

} // namespace

STATUS_CODE _ZelUlvoRearrangeFlash(ADAPTER_HANDLE handle, u8 selector)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const bool driverless = _ZelUlvoIsDriverless();
    STATUS_CODE status = ZEL_SUCCESS;
    u32 polled_ms = 0;
    for (u32 attempt = 0; attempt < kAttempts; attempt++) {
        status = _ZelUlvoAcquireFlashOwnership(handle, 1);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Can't acquire flash ownership for write.\n");
            return status;
        }
        if (ulvo_aq_rearrange_nvm(hw, selector, nullptr) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Error during execution of rearrangement command.\n");
            _ZelUlvoReleaseFlashOwnership(handle);
            return kUlvoFlashRearrangeWriteFailed;
        }
        bool done = false, ended = false;
        status = ZEL_TIMEOUT_ERROR;
        while (!done && !ended && polled_ms < kBudgetMs) {
            ZelDelayMilliseconds(kPollMs);
            polled_ms += kPollMs;
            if (driverless) {
                const STATUS_CODE driver = _ZelUlvoBaseDriverGetDriverStatus(handle);
                done = driver == ZEL_SUCCESS;
                ended = driver != ZEL_SUCCESS && driver != ZEL_FLASH_BUSY;
                if (ended)
                    status = driver;
            } else {
                ZelDelayMilliseconds(kEventPauseMs);
                const STATUS_CODE event = _ZelUlvoWaitForAqEvent(handle, kUpdateEvent, 0, nullptr, 0);
                done = event == ZEL_SUCCESS;
                ended = event != ZEL_SUCCESS && event != ULVO_STATUS_NO_EVENT;
                if (ended)
                    status = event;
            }
            u8 progress = 0;
            if (ulvo_aq_nvm_progress(hw, &progress, nullptr) == ULVO_SUCCESS)
                ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Flash rearrangemet progress: %d%%.\n", progress);
            else
                ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Can't read rearrangemet progress.\n");
        }
        if (done) {
            ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Flash rearrangement finished successfully.\n");
            _ZelUlvoReleaseFlashOwnership(handle);
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kUlvoFlashRearrangeErrors, "Flash rearrangement failed, %d attempts left.\n", attempt);
        _ZelUlvoReleaseFlashOwnership(handle);
        if (attempt + 1 < kAttempts)
            ZelDelayMilliseconds(kRetryPauseMs);
    }
    return status;
}
