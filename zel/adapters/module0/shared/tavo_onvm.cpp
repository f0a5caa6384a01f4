// The version records at the top of the on-chip oNVM of the flash-less
// parts, and whether such a part has an external flash fitted.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

u32 FirstVersion(u32 dword)
{
    return (dword >> 3) & 0x3FF;
}

u32 SecondVersion(u32 dword)
{
    return (dword >> 13) & 0x3FF;
}

u32 ImageType(u32 dword)
{
    return (dword >> 23) & 0x3F;
}

bool Used(u32 dword)
{
    return (dword & 0x3) != 0;
}

} // namespace

s32 tavo_read_onvm_version(tavo_hw *hw, tavo_fw_version *version)
{
    TAVO_DEBUGFUNC();
    if (!version)
        return TAVO_E_INVALID_ARGUMENT;
    u32 d[TAVO_ONVM_DWORDS];
    for (u32 i = 0; i < TAVO_ONVM_DWORDS; i++)
        d[i] = tavo_read_reg(hw, TAVO_ONVM + 4 * i);

    // The version: the records are searched from dword 61 downward.
    bool found = false;
    u32 found_version = 0;
    for (u32 i = 1; i <= 61 && !found; i++) {
        const u32 current = d[62 - i];
        const u32 previous = d[63 - i];
        if (i == 1) {
            if (FirstVersion(current) == 0) {
                found = true;
                found_version = 0;
                break;
            }
            if (SecondVersion(current) == 0) {
                found = true;
                found_version = FirstVersion(current);
                break;
            }
        }
        if (!Used(current) && FirstVersion(current) == 0) {
            found = true;
            found_version = SecondVersion(previous);
        } else if (i > 1 && Used(current)) {
            found = true;
            found_version = SecondVersion(previous);
        } else if (!Used(current) && SecondVersion(current) == 0) {
            found = true;
            found_version = FirstVersion(current);
        }
    }
    if (!found) {
        TAVO_DEBUGOUT("%s: oNVM version record not found\n");
        return TAVO_E_ONVM_NOT_FOUND; // the version is left as it was
    }
    version->otp_major = (u8)(found_version >> 4);
    version->otp_minor = (u8)(found_version & 0xF);

    // The image type, the same walk again.
    for (u32 i = 1; i <= 61; i++) {
        const u32 current = d[62 - i];
        const u32 previous = d[63 - i];
        if (i == 1 && ImageType(current) == 0) {
            version->otp_image_type = 0;
            return TAVO_OK;
        }
        if ((!Used(current) && ImageType(current) == 0) || (i > 1 && Used(current))) {
            version->otp_image_type = (u8)ImageType(previous);
            return TAVO_OK;
        }
    }
    return TAVO_OK;
}

bool tavo_get_flash_presence_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return (tavo_read_reg(hw, TAVO_EECD) & TAVO_EECD_FLASH_PRESENT) != 0;
}
