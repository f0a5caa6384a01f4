// The WQ70 family's software/firmware semaphore: the register semaphore (SMBI
// between drivers, then REGSMP in SW_FW_SYNC), resource acquisition with the
// forced take-over after the last attempt, release and the start-up
// clean-up of stale bits.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeWq70SyncSmbi = 0x1, kRegsmp = 0x80000000u;
constexpr u32 kDulmeWq70SyncSemaphoreTries = 10000, kDulmeWq70SyncSemaphoreWaitUs = 50;
constexpr u32 kSoftwareBits = 0x1C0F, kSoftwareBitsWithoutI2c = 0x40F, kI2cBits = 0x1800, kEepromBit = 0x1,
              kFlashHardwareBit = 0x10;
constexpr u32 kAttempts = 200, kAttemptsFromWq72 = 1000, kAttemptWaitMs = 5;

u32 DulmeWq70SyncSwsm(dulme_hw *hw)
{
    return hw->rvals[DULME_RV_SWSM];
}

u32 Sync(dulme_hw *hw)
{
    return hw->rvals[DULME_RV_SW_FW_SYNC];
}

// The resource bits a request stands for, per owner.
struct SyncMasks {
    u32 software, firmware, hardware;
};

SyncMasks MasksOf(u32 mask)
{
    return {mask & kSoftwareBits, (mask & 0xF) << 5 | (mask & kI2cBits) << 2,
            (mask & kEepromBit) ? kFlashHardwareBit : 0u};
}

} // namespace

s32 dulme_get_swfw_sync_semaphore(dulme_hw *hw)
{
    DULME_TRACE();
    if (!hw->mac.smbi_bypass) {
        bool granted = false;
        // Only a read that was made takes a semaphore: one the OS layer
        // could not make counts as a try that found it held.
        for (u32 i = 0; i < kDulmeWq70SyncSemaphoreTries && !granted; i++) {
            u32 swsm = 0;
            granted = DULME_READ_REG_STATUS(hw, DulmeWq70SyncSwsm(hw), &swsm) == DULME_OK &&
                      !(swsm & kDulmeWq70SyncSmbi); // that read took it
            if (!granted)
                ZelDelayMicroseconds(kDulmeWq70SyncSemaphoreWaitUs);
        }
        if (!granted) {
            DULME_DEBUG("%s: Software semaphore SMBI between device drivers not granted.\n\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
    }
    for (u32 i = 0; i < kDulmeWq70SyncSemaphoreTries; i++) {
        u32 sync = 0;
        if (DULME_READ_REG_STATUS(hw, Sync(hw), &sync) == DULME_OK && !(sync & kRegsmp)) // that read took it
            return DULME_OK;
        ZelDelayMicroseconds(kDulmeWq70SyncSemaphoreWaitUs);
    }
    DULME_DEBUG("%s: REGSMP Software NVM semaphore not granted.\n\n");
    dulme_release_swfw_sync_semaphore(hw);
    return DULME_ERR_EEPROM_ACCESS;
}

void dulme_release_swfw_sync_semaphore(dulme_hw *hw)
{
    DULME_TRACE();
    // REGSMP is cleared in the word read. Over a read the OS layer could
    // not make nothing is written: the write would clear every holder's
    // resource bits. The register semaphore then stays taken until the next
    // take, which finds it held, times out and clears it.
    u32 sync = 0;
    if (DULME_READ_REG_STATUS(hw, Sync(hw), &sync) == DULME_OK)
        DULME_WRITE_REG(hw, Sync(hw), sync & ~kRegsmp);
    if (!hw->mac.smbi_bypass)
        DULME_WRITE_REG(hw, DulmeWq70SyncSwsm(hw), DULME_READ_REG(hw, DulmeWq70SyncSwsm(hw)) & ~kDulmeWq70SyncSmbi);
    DULME_WRITE_FLUSH(hw);
}

s32 dulme_acquire_swfw_sync_WQ70(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    const SyncMasks want = MasksOf(mask);
    const u32 attempts = hw->mac.type >= zel::dulme::kMacWq72 ? kAttemptsFromWq72 : kAttempts;
    for (u32 i = 0; i < attempts; i++) {
        if (dulme_get_swfw_sync_semaphore(hw) != DULME_OK) {
            DULME_DEBUG("%s: Failed to get NVM access and register semaphore, returning DULME_ERR_SWFW_SYNC\n");
            return DULME_ERR_SWFW_SYNC;
        }
        // The claim is written over the bits read: a read the OS layer
        // could not make would have it clear every other holder's bits.
        u32 sync = 0;
        if (DULME_READ_REG_STATUS(hw, Sync(hw), &sync) != DULME_OK) {
            dulme_release_swfw_sync_semaphore(hw);
            DULME_DEBUG("%s: SW_FW_SYNC not read, returning DULME_ERR_SWFW_SYNC\n");
            return DULME_ERR_SWFW_SYNC;
        }
        if (!(sync & (want.software | want.firmware | want.hardware))) {
            // A claim the OS layer could not write is no resource.
            const s32 claimed = DULME_WRITE_REG_STATUS(hw, Sync(hw), sync | want.software);
            dulme_release_swfw_sync_semaphore(hw);
            if (claimed != DULME_OK) {
                DULME_DEBUG("%s: SW_FW_SYNC not written, returning DULME_ERR_SWFW_SYNC\n");
                return DULME_ERR_SWFW_SYNC;
            }
            return DULME_OK;
        }
        dulme_release_swfw_sync_semaphore(hw);
        ZelDelayMilliseconds(kAttemptWaitMs);
    }
    if (dulme_get_swfw_sync_semaphore(hw) != DULME_OK) {
        DULME_DEBUG("%s: Failed to get NVM sempahore and register semaphore while forcefully ignoring FW "
                    "sempahore bit(s) and setting SW semaphore bit(s), returning DULME_ERR_SWFW_SYNC\n");
        return DULME_ERR_SWFW_SYNC;
    }
    const u32 sync = DULME_READ_REG(hw, Sync(hw));
    if (sync & (want.firmware | want.hardware)) {
        // The firmware is taken to have abandoned the resource.
        const s32 claimed = DULME_WRITE_REG_STATUS(hw, Sync(hw), sync | want.software);
        dulme_release_swfw_sync_semaphore(hw);
        if (claimed != DULME_OK) {
            DULME_DEBUG("%s: SW_FW_SYNC not written, returning DULME_ERR_SWFW_SYNC\n");
            return DULME_ERR_SWFW_SYNC;
        }
        ZelDelayMilliseconds(kAttemptWaitMs);
        return DULME_OK;
    }
    if (sync & want.software) {
        const u32 others = (want.software & kI2cBits) ? kSoftwareBits : kSoftwareBitsWithoutI2c;
        dulme_release_swfw_sync_WQ70(hw, others);
        dulme_release_swfw_sync_semaphore(hw);
        DULME_DEBUG("%s: Resource not released by other SW, returning DULME_ERR_SWFW_SYNC\n");
        return DULME_ERR_SWFW_SYNC;
    }
    dulme_release_swfw_sync_semaphore(hw);
    DULME_DEBUG("%s: Returning error DULME_ERR_SWFW_SYNC\n");
    return DULME_ERR_SWFW_SYNC;
}

void dulme_release_swfw_sync_WQ70(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    (void)dulme_get_swfw_sync_semaphore(hw);
    // Nothing is written over bits that could not be read.
    u32 sync = 0;
    if (DULME_READ_REG_STATUS(hw, Sync(hw), &sync) == DULME_OK)
        DULME_WRITE_REG(hw, Sync(hw), sync & ~(mask & kSoftwareBits));
    dulme_release_swfw_sync_semaphore(hw);
}

void dulme_init_swfw_sync_WQ70(dulme_hw *hw)
{
    DULME_TRACE();
    // A stale register semaphore is cleared whether or not it was granted.
    (void)dulme_get_swfw_sync_semaphore(hw);
    dulme_release_swfw_sync_semaphore(hw);
    if (dulme_acquire_swfw_sync_WQ70(hw, kSoftwareBits) == DULME_OK)
        dulme_release_swfw_sync_WQ70(hw, kSoftwareBits);
}
