// The bypass controller's serial link of the shared 10-gigabit code: three
// software-definable pins clocked at 1 ms per step carry a 32-bit command
// out and the addressed page's register back; the read-back test, the
// verified setting write and the controller's EEPROM byte build on it.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kEsdp = 0x00020, kPageMask = 0xC0000000u, kWriteEnable = 0x20000000u;
constexpr u32 kPageReadTries = 6, kSettleMs = 100;

// The pins of one MAC type: value bit and direction bit of each signal.
struct BypassPins {
    u32 sck, sck_dir, sdi, sdi_dir, sdo, sdo_dir;
};
constexpr BypassPins kZv59Pins = {0x80, 0x8000, 0x1, 0x100, 0x40, 0x4000};
constexpr BypassPins kWq70Pins = {0x4, 0x400, 0x1, 0x100, 0x2, 0x200};

void WriteStep(dulme_hw *hw, u32 esdp, bool wait = true)
{
    DULME_WRITE_REG(hw, kEsdp, esdp);
    DULME_WRITE_FLUSH(hw);
    if (wait)
        ZelDelayMilliseconds(1);
}

u32 PageOf(u32 word)
{
    return word >> 30;
}

} // namespace

s32 dulme_bypass_rw_generic(dulme_hw *hw, u32 cmd, u32 *status)
{
    DULME_TRACE();
    if (!status)
        return DULME_ERR_RANGE;
    const BypassPins *pins = hw->mac.type == zel::dulme::kMacZv59   ? &kZv59Pins
                             : hw->mac.type == zel::dulme::kMacWq70 ? &kWq70Pins
                                                                    : nullptr;
    if (!pins)
        return DULME_ERR_UNSUPPORTED_DEVICE;
    *status = 0;
    // The pins are written over the word read: one that could not be read
    // would clear every other pin of the register (the laser and rate
    // select among them), so the exchange does not start.
    u32 esdp = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, kEsdp, &esdp);
    if (read != DULME_OK)
        return read;
    esdp = ((esdp | pins->sck_dir | pins->sdi_dir) & ~pins->sdo_dir) | pins->sck | pins->sdi;
    WriteStep(hw, esdp);
    // Start: data falls while the clock is high, then the clock falls.
    esdp &= ~pins->sdi;
    WriteStep(hw, esdp);
    esdp &= ~pins->sck;
    WriteStep(hw, esdp);
    // A bit whose pins could not be read keeps the word last written and
    // makes the status unknown: the exchange is finished so that the
    // controller sees its stop condition, and then answers the failure.
    s32 failed = DULME_OK;
    for (int bit = 31; bit >= 0; bit--) {
        esdp = (cmd >> bit) & 1 ? esdp | pins->sdi : esdp & ~pins->sdi;
        WriteStep(hw, esdp);
        WriteStep(hw, esdp | pins->sck);
        WriteStep(hw, esdp & ~pins->sck);
        u32 pins_read = 0;
        const s32 sampled = DULME_READ_REG_STATUS(hw, kEsdp, &pins_read);
        if (sampled == DULME_OK) {
            esdp = pins_read;
        } else {
            esdp &= ~pins->sck;
            if (failed == DULME_OK)
                failed = sampled;
        }
        *status = *status << 1 | ((sampled == DULME_OK && (esdp & pins->sdo)) ? 1 : 0);
        ZelDelayMilliseconds(1);
    }
    // Stop: data rises while the clock is high.
    esdp = (esdp | pins->sck) & ~pins->sdi;
    WriteStep(hw, esdp);
    WriteStep(hw, esdp | pins->sdi, false);
    *status = (*status & ~kPageMask) | (cmd & kPageMask);
    return failed;
}

bool dulme_bypass_valid_rd_generic(u32 cmd, u32 status)
{
    if (PageOf(cmd) != PageOf(status))
        return false;
    switch (PageOf(cmd)) {
    case 0:
        return ((cmd ^ status) & 0x00073FF0u) == 0 && (status & 0xC) != 0;
    case 1:
        return ((cmd ^ status) & 0x03FFFFFFu) == 0;
    default:
        return true;
    }
}

s32 dulme_bypass_set_generic(dulme_hw *hw, u32 cmd, u32 mask, u32 bits)
{
    DULME_TRACE();
    u32 current = 0;
    if (dulme_bypass_rw_generic(hw, cmd, &current) != DULME_OK)
        return DULME_ERR_BAD_ARGUMENT;
    const u32 wanted = (current & ~mask) | kWriteEnable | bits;
    u32 answer = 0;
    if (dulme_bypass_rw_generic(hw, wanted, &answer) != DULME_OK)
        return DULME_ERR_BAD_ARGUMENT;
    if (PageOf(cmd) != 0) {
        ZelDelayMilliseconds(kSettleMs);
        return DULME_OK;
    }
    // The controller writes page 0 to its own EEPROM, which takes a while.
    for (u32 i = 0; i < kPageReadTries; i++) {
        if (dulme_bypass_rw_generic(hw, 0, &answer) != DULME_OK)
            return DULME_ERR_BAD_ARGUMENT;
        if (dulme_bypass_valid_rd_generic(wanted, answer))
            return DULME_OK;
    }
    return DULME_ERR_BYPASS_WRITE;
}

s32 dulme_bypass_rd_eep_generic(dulme_hw *hw, u32 addr, u8 *value)
{
    DULME_TRACE();
    const u32 cmd = 0xA0000000u | (addr & 0xFF) << 8;
    u32 status = 0;
    if (dulme_bypass_rw_generic(hw, cmd, &status) != DULME_OK)
        return DULME_ERR_BAD_ARGUMENT;
    ZelDelayMilliseconds(kSettleMs);
    if (dulme_bypass_rw_generic(hw, cmd & 0x8000FF00u, &status) != DULME_OK)
        return DULME_ERR_BAD_ARGUMENT;
    if (value)
        *value = (u8)status;
    return DULME_OK;
}

void dulme_init_bypass_ops_generic(dulme_hw *hw)
{
    hw->mac.ops.bypass_rw = dulme_bypass_rw_generic;
    hw->mac.ops.bypass_valid_rd = dulme_bypass_valid_rd_generic;
    hw->mac.ops.bypass_set = dulme_bypass_set_generic;
    hw->mac.ops.bypass_rd_eep = dulme_bypass_rd_eep_generic;
}
