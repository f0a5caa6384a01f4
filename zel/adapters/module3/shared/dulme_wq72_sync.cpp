// Semaphores of the embedded WQ72 variants: on WQ72EM_x an I2C bit also
// switches the board's I2C multiplexer (SDP pin 1 of LAN 1) to this port;
// on WQ72EM_a the firmware's PHY token (0x40000000) is a further lock taken
// with the PHY-token command (0x0A) and retried while the firmware says so.
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kDulmeWq72SyncEsdp = 0x00020, kPin1Data = 0x2, kPin0Direction = 0x100, kPin1Direction = 0x200,
              kPin0Native = 0x10000, kPin1Native = 0x20000;
constexpr u32 kDulmeWq72SyncI2cBits = 0x1800, kTokenBit = 0x40000000u;
constexpr u8 kPhyTokenCommand = 0x0A, kTokenRequest = 0, kTokenRelease = 1, kTokenGranted = 1, kTokenRetry = 0x80;
constexpr int kTokenAttempts = 999;

// Sends the PHY-token command (request or release); the reply's status byte
// comes back in `answer`.
s32 TokenCommand(dulme_hw *hw, u8 type, u8 *answer)
{
    u8 bytes[8] = {kPhyTokenCommand, 2, 0, 0xFF, hw->bus.lan_id, type, 0, 0};
    u32 words[2];
    memcpy(words, bytes, sizeof(words));
    const s32 status = dulme_host_interface_command(hw, words, sizeof(words), 500, true);
    memcpy(bytes, words, sizeof(bytes));
    *answer = bytes[2];
    return status;
}

} // namespace

void dulme_set_mux(dulme_hw *hw, u8 state)
{
    if (hw->bus.lan_id != 1)
        return;
    // The other SDP pins stay as they are: a pin word that could not be read
    // is not written.
    (void)DULME_MODIFY_REG(hw, kDulmeWq72SyncEsdp, state ? 0 : kPin1Data, state ? kPin1Data : 0);
    DULME_WRITE_FLUSH(hw);
}

void dulme_setup_mux_ctl(dulme_hw *hw)
{
    u32 clear = kPin0Native | kPin0Direction, set = 0;
    if (hw->bus.lan_id == 1) {
        clear |= kPin1Data | kPin1Native;
        set = kPin1Direction;
    }
    (void)DULME_MODIFY_REG(hw, kDulmeWq72SyncEsdp, clear, set);
    DULME_WRITE_FLUSH(hw);
}

s32 dulme_acquire_swfw_sync_WQ72em(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    const s32 status = dulme_acquire_swfw_sync_WQ70(hw, mask);
    if (status == DULME_OK && (mask & kDulmeWq72SyncI2cBits))
        dulme_set_mux(hw, 1);
    return status;
}

void dulme_release_swfw_sync_WQ72em(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    if (mask & kDulmeWq72SyncI2cBits)
        dulme_set_mux(hw, 0);
    dulme_release_swfw_sync_WQ70(hw, mask);
}

s32 dulme_get_phy_token(dulme_hw *hw)
{
    DULME_TRACE();
    u8 answer = 0;
    const s32 status = TokenCommand(hw, kTokenRequest, &answer);
    if (status != DULME_OK) {
        DULME_DEBUG("%s: Issuing host interface command failed with Status = %d\n", (int)status);
        return status;
    }
    if (answer == kTokenGranted)
        return DULME_OK;
    if (answer == kTokenRetry) {
        DULME_DEBUG("%s: Returning  DULME_ERR_TOKEN_RETRY\n");
        return DULME_ERR_TOKEN_RETRY;
    }
    DULME_DEBUG("%s: Host interface command returned 0x%08x , returning DULME_ERR_FW_RESP_INVALID\n",
                (unsigned)answer);
    return DULME_ERR_FW_RESP_INVALID;
}

s32 dulme_put_phy_token(dulme_hw *hw)
{
    DULME_TRACE();
    u8 answer = 0;
    const s32 status = TokenCommand(hw, kTokenRelease, &answer);
    if (status != DULME_OK)
        return status;
    if (answer == kTokenGranted)
        return DULME_OK;
    DULME_DEBUG("%s: Put PHY Token host interface command failed");
    return DULME_ERR_FW_RESP_INVALID;
}

s32 dulme_acquire_swfw_sync_WQ72a(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    const u32 hardware = mask & ~kTokenBit;
    s32 status = DULME_OK;
    for (int attempt = 0; attempt < kTokenAttempts; attempt++) {
        if (hardware) {
            status = dulme_acquire_swfw_sync_WQ70(hw, hardware);
            if (status != DULME_OK) {
                DULME_DEBUG("%s: Could not acquire SWFW semaphore, Status = %d\n", (int)status);
                return status;
            }
        }
        if (!(mask & kTokenBit))
            return DULME_OK;
        status = dulme_get_phy_token(hw);
        if (status == DULME_ERR_TOKEN_RETRY)
            DULME_DEBUG("%s: Could not acquire PHY token, Status = %d\n", (int)status);
        if (status == DULME_OK)
            return DULME_OK;
        if (hardware)
            dulme_release_swfw_sync_WQ70(hw, hardware);
        if (status != DULME_ERR_TOKEN_RETRY) {
            DULME_DEBUG("%s: Unable to retry acquiring the PHY token, Status = %d\n", (int)status);
            return status;
        }
    }
    DULME_DEBUG("%s: Semaphore acquisition retries failed!: PHY ID = 0x%08X\n", (unsigned)hw->phy.id);
    return status;
}

void dulme_release_swfw_sync_WQ72a(dulme_hw *hw, u32 mask)
{
    DULME_TRACE();
    if (mask & kTokenBit)
        (void)dulme_put_phy_token(hw);
    if (mask & ~kTokenBit)
        dulme_release_swfw_sync_WQ70(hw, mask & ~kTokenBit);
}
