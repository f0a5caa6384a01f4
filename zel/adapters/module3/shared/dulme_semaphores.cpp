// The software semaphore of the software semaphore register (SMBI between
// drivers, SWESMBI between software and firmware) and the software/firmware
// resource bits in SW_FW_SYNC built on it.
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kSmbi = 0x1, kSwesmbi = 0x2;
constexpr u32 kSemaphoreTries = 2000, kSemaphoreWaitUs = 50;
constexpr u32 kSyncTries = 200, kSyncWaitMs = 5;

u32 Swsm(dulme_hw *hw)
{
    return hw->rvals[DULME_RV_SWSM];
}

// Only a read that was made takes SMBI: a read the OS layer could not make
// counts as a try that found it held.
bool TakeSmbi(dulme_hw *hw)
{
    for (u32 i = 0; i < kSemaphoreTries; i++) {
        u32 value = 0;
        if (DULME_READ_REG_STATUS(hw, Swsm(hw), &value) == DULME_OK && !(value & kSmbi))
            return true;
        ZelDelayMicroseconds(kSemaphoreWaitUs);
    }
    return false;
}

bool TakeSwesmbi(dulme_hw *hw)
{
    // A try whose SWSM read failed writes nothing (SMBI and the other bits
    // would be cleared) and counts as a failed try.
    for (u32 i = 0; i < kSemaphoreTries; i++) {
        if (DULME_MODIFY_REG(hw, Swsm(hw), 0, kSwesmbi) == DULME_OK && (DULME_READ_REG(hw, Swsm(hw)) & kSwesmbi))
            return true;
        ZelDelayMicroseconds(kSemaphoreWaitUs);
    }
    return false;
}

} // namespace

s32 dulme_get_eeprom_semaphore(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->mac.smbi_bypass)
        return DULME_OK;
    if (!TakeSmbi(hw)) {
        DULME_DEBUG("%s: Driver can't access the Eeprom - SMBI Semaphore not granted.\n");
        // A driver that died holding SMBI leaves it set: free it and try once more.
        dulme_release_eeprom_semaphore(hw);
        ZelDelayMicroseconds(kSemaphoreWaitUs);
        u32 value = 0;
        if (DULME_READ_REG_STATUS(hw, Swsm(hw), &value) != DULME_OK || (value & kSmbi)) {
            DULME_DEBUG("%s: Software semaphore SMBI between device drivers not granted.\n\n");
            return DULME_ERR_EEPROM_ACCESS;
        }
    }
    if (!TakeSwesmbi(hw)) {
        DULME_DEBUG("%s: SWESMBI Software EEPROM semaphore not granted.\n\n");
        dulme_release_eeprom_semaphore(hw);
        return DULME_ERR_EEPROM_ACCESS;
    }
    return DULME_OK;
}

void dulme_release_eeprom_semaphore(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->mac.smbi_bypass)
        return;
    DULME_WRITE_REG(hw, Swsm(hw), DULME_READ_REG(hw, Swsm(hw)) & ~(kSmbi | kSwesmbi));
    DULME_WRITE_FLUSH(hw);
}

s32 dulme_acquire_swfw_sync(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    const u32 fw_mask = mask << 5;
    const u32 sync = hw->rvals[DULME_RV_SW_FW_SYNC];
    for (u32 i = 0; i < kSyncTries; i++) {
        if (dulme_get_eeprom_semaphore(hw) != DULME_OK)
            return DULME_ERR_SWFW_SYNC;
        // The claim is written over the bits read: a read the OS layer
        // could not make would have it clear every other holder's bits.
        u32 value = 0;
        if (DULME_READ_REG_STATUS(hw, sync, &value) != DULME_OK) {
            dulme_release_eeprom_semaphore(hw);
            DULME_DEBUG("%s: SW_FW_SYNC not read\n");
            return DULME_ERR_SWFW_SYNC;
        }
        if (!(value & (mask | fw_mask))) {
            // A claim the OS layer could not write holds nothing: the
            // caller would go on without the resource.
            const s32 claimed = DULME_WRITE_REG_STATUS(hw, sync, value | mask);
            dulme_release_eeprom_semaphore(hw);
            if (claimed != DULME_OK) {
                DULME_DEBUG("%s: SW_FW_SYNC claim not written\n");
                return DULME_ERR_SWFW_SYNC;
            }
            return DULME_OK;
        }
        dulme_release_eeprom_semaphore(hw);
        ZelDelayMilliseconds(kSyncWaitMs);
    }
    // The holder is taken to have abandoned the resource: free its bits.
    const u32 stuck = DULME_READ_REG(hw, sync) & (mask | fw_mask);
    if (stuck)
        dulme_release_swfw_sync(hw, stuck);
    ZelDelayMilliseconds(kSyncWaitMs);
    return DULME_ERR_SWFW_SYNC;
}

void dulme_release_swfw_sync(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    const u32 sync = hw->rvals[DULME_RV_SW_FW_SYNC];
    (void)dulme_get_eeprom_semaphore(hw);
    // Nothing is written over bits that could not be read: the other
    // holders keep theirs, and a claim left set is freed as abandoned by
    // the next acquire.
    u32 value = 0;
    if (DULME_READ_REG_STATUS(hw, sync, &value) == DULME_OK)
        DULME_WRITE_REG(hw, sync, value & ~mask);
    dulme_release_eeprom_semaphore(hw);
}
