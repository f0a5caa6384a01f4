// Gigabit power, LED and wake-up features: the Energy Efficient Ethernet
// parameters in the EEE control and set-up registers, EEE support and
// status, packet-buffer ECC, the LED toggle and the two blink forms (the
// generic one over the shared code's LED routines, the JQ80 generation's
// binary count over four LEDs), and the wake-up filter and status registers.
#include "kzq6x_loopback.h"

#include <algorithm>

#include "kzq6x_eeprom.h"
#include "kzq6x_flash.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_access.h"
#include "shared/tavo_phy_paths.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_zv15.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::module0;

constexpr u32 kLedControl = TAVO_LEDCTL;
constexpr u32 kSolgraveLedBits = 0x404040;
constexpr u32 kDefaultIdLed = 0x1981;
constexpr u32 kJq84LedMux = 0x8130;

// Parameters 1-17; index 0 unused.
constexpr EeeField kEeeFields[18] = {
    {0, 0, 0, false},
    {KZQ6X_EEE_CONTROL, 16, 1, true},  {KZQ6X_EEE_CONTROL, 17, 1, true},  {KZQ6X_EEE_CONTROL, 18, 1, true},
    {KZQ6X_EEE_CONTROL, 19, 1, true},  {KZQ6X_EEE_CONTROL, 28, 1, true},  {KZQ6X_EEE_CONTROL, 29, 1, false},
    {KZQ6X_EEE_CONTROL, 31, 1, false}, {KZQ6X_EEE_CONTROL, 30, 1, false}, {KZQ6X_EEE_SETUP, 8, 8, true},
    {KZQ6X_EEE_SETUP, 0, 8, true},     {KZQ6X_EEE_SETUP, 16, 6, true},    {KZQ6X_EEE_SETUP, 22, 1, true},
    {KZQ6X_EEE_SETUP, 23, 1, true},    {KZQ6X_EEE_SETUP, 24, 2, true},    {KZQ6X_EEE_SETUP, 26, 6, true},
    {0, 0, 0, false},                  {KZQ6X_EEE_EXTRA, 0, 8, true},
};

u32 FieldMask(const EeeField &field)
{
    return field.width >= 32 ? 0xFFFFFFFFu : ((1u << field.width) - 1u) << field.shift;
}

// The three EEE registers (the extra one on code 70 only).
struct EeeRegisters {
    u32 control = 0;
    u32 setup = 0;
    u32 extra = 0;
    u32 &Of(u32 reg) { return reg == KZQ6X_EEE_CONTROL ? control : reg == KZQ6X_EEE_SETUP ? setup : extra; }
};

// The three EEE registers as read now (the extra one on code 70 only); the
// first read that failed is the answer, and its register is no value.
STATUS_CODE ReadEee(ADAPTER_STRUCTURE *adapter, EeeRegisters *regs)
{
    STATUS_CODE status = ZelReadMacRegister32(adapter, KZQ6X_EEE_CONTROL, &regs->control);
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(adapter, KZQ6X_EEE_SETUP, &regs->setup);
    if (status == ZEL_SUCCESS && CodeOf(adapter) == 70)
        status = ZelReadMacRegister32(adapter, KZQ6X_EEE_EXTRA, &regs->extra);
    return status;
}

bool TogglesLed(ADAPTER_STRUCTURE *adapter, u32 code)
{
    return code <= 19 || code == 31 || (code >= 53 && code <= 55) || (code >= 57 && code <= 60) ||
           HwOf(adapter)->phy.type == tavo_phy_zfq;
}

bool CleansUpLed(u32 code)
{
    return (code >= 53 && code <= 55) || (code >= 57 && code <= 60);
}

// The LED modes built from the default ID-LED word when the NVM is not set up.
void DefaultLedModes(tavo_hw *hw, u32 saved)
{
    hw->mac.led_config_default = saved;
    hw->mac.led_config_mode1 = saved;
    hw->mac.led_config_mode2 = saved;
    for (u32 i = 0; i < 4; i++) {
        const u32 nibble = (kDefaultIdLed >> (4 * i)) & 0xF;
        const u32 shift = 8 * i;
        auto put = [shift](u32 &mode, u32 value) { mode = (mode & ~(0xFu << shift)) | (value << shift); };
        if (nibble >= 4 && nibble <= 6)
            put(hw->mac.led_config_mode1, 0xE);
        else if (nibble >= 7 && nibble <= 9)
            put(hw->mac.led_config_mode1, 0xF);
        if (nibble == 3 || nibble == 6 || nibble == 9)
            put(hw->mac.led_config_mode2, 0xF);
        else if (nibble == 2 || nibble == 5 || nibble == 8)
            put(hw->mac.led_config_mode2, 0xE);
    }
}

} // namespace

namespace zel::module0 {

const EeeField *EeeParameterField(u32 parameter)
{
    if (parameter == 0 || parameter > 17 || kEeeFields[parameter].width == 0)
        return nullptr;
    return &kEeeFields[parameter];
}

} // namespace zel::module0

STATUS_CODE _ZelKzq6xGetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const EeeField *field = EeeParameterField(parameter);
    if (!field || !value)
        return ZEL_INVALID_PARAMETER;
    // A register that cannot be read gives no value: its 0 would read as a
    // state or setting the device does not have.
    EeeRegisters regs;
    if (const STATUS_CODE read = ReadEee(adapter, &regs); read != ZEL_SUCCESS)
        return read;
    *value = (regs.Of(field->reg) & FieldMask(*field)) >> field->shift;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const EeeField *field = EeeParameterField(parameter);
    if (!field || !field->settable)
        return ZEL_INVALID_PARAMETER;
    // The parameter's bits are replaced in the registers as read: a register
    // that cannot be read is not written back as the bits of 0, and a write
    // that does not reach the device is the answer.
    EeeRegisters regs;
    if (const STATUS_CODE read = ReadEee(adapter, &regs); read != ZEL_SUCCESS)
        return read;
    u32 &reg = regs.Of(field->reg);
    reg = (reg & ~FieldMask(*field)) | ((value << field->shift) & FieldMask(*field));
    STATUS_CODE status = WriteRegister(adapter, KZQ6X_EEE_SETUP, regs.setup);
    if (status == ZEL_SUCCESS)
        status = WriteRegister(adapter, KZQ6X_EEE_CONTROL, regs.control);
    // Parameter 17 lives in a register of its own: written when it is the one set.
    if (status == ZEL_SUCCESS && field->reg == KZQ6X_EEE_EXTRA && CodeOf(adapter) == 70)
        status = WriteRegister(adapter, KZQ6X_EEE_EXTRA, regs.extra);
    return status;
}

STATUS_CODE _ZelKzq6xSetEeeParametersDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) == 70)
        _ZelKzq6xSetEeeParameter(handle, 17, 59);
    static const u32 kDefaults[][2] = {{10, 60}, {11, 0}, {12, 1}, {13, 1}, {14, 3}, {15, 2}};
    for (const auto &entry : kDefaults)
        _ZelKzq6xSetEeeParameter(handle, entry[0], entry[1]);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetEeeSupport(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    hw->family_data.zv15.eee_disable = !enable;
    const u32 code = CodeOf(adapter);
    if (code == 67)
        tavo_set_eee_jq84(hw, true, true);
    else if (code == 70)
        tavo_set_eee_jq63(hw, true, true, true);
    else
        tavo_set_eee_jq80(hw, true, true);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetEeeStatus(ADAPTER_HANDLE handle, u8 *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!status)
        return ZEL_INVALID_PARAMETER;
    u16 value = 0;
    if (tavo_read_xmdio_reg(HwOf(adapter), 0x3C, 7, &value) != TAVO_OK)
        return ZEL_INVALID_PARAMETER;
    *status = (value & 0x6) ? 1 : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWkhConfigureEcc(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, KZQ6X_PACKET_BUFFER_ECC, &value);
    if (status != ZEL_SUCCESS)
        return status;
    value = enable == 1 ? value | (1u << 16) : value & ~(1u << 16);
    return ZelWriteMacRegister32(handle, KZQ6X_PACKET_BUFFER_ECC, value);
}

STATUS_CODE _ZelKzq6xToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) == 31) {
        // An LED control that cannot be read is left as it is rather than
        // written as the LED bits over 0.
        (void)ModifyRegister(adapter, kLedControl, on ? 0 : kSolgraveLedBits, on ? kSolgraveLedBits : 0);
    } else if (on) {
        tavo_led_on(HwOf(adapter));
    } else {
        tavo_led_off(HwOf(adapter));
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    if (!IsChipsetLan(code) && !(adapter->InitFlags & KZQ6X_FLAG_NVM)) {
        _ZelKzq6xInitNvmParams(adapter);
        adapter->InitFlags |= KZQ6X_FLAG_NVM;
    }
    if (CleansUpLed(code) && !(adapter->InitFlags & KZQ6X_FLAG_NVM)) {
        adapter->InitFlags |= KZQ6X_FLAG_NVM | KZQ6X_FLAG_FLASH;
        _ZelKzq6xMapAndIdFlash(handle);
    }
    if (code >= 53 && code <= 60)
        hw->phy.ops.write_reg = tavo_write_phy_reg_ekw;
    // The LED modes are put back from the value saved here; when it cannot
    // be read the LEDs are neither blinked nor written (not left as 0).
    u32 saved = 0;
    const bool restores = code > 5 && !CleansUpLed(code);
    if (restores && ZelReadMacRegister32(adapter, kLedControl, &saved) != ZEL_SUCCESS)
        return seconds && interval_ms ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
    if (adapter->InitFlags & KZQ6X_FLAG_NVM) {
        u32 size = 0;
        ZelGetEepromSize(handle, &size);
        tavo_id_led_init(hw);
        tavo_setup_led(hw);
    } else {
        DefaultLedModes(hw, saved);
    }
    STATUS_CODE result = ZEL_INVALID_PARAMETER;
    if (seconds && interval_ms) {
        const u64 total_ms = (u64)seconds * 1000;
        if (TogglesLed(adapter, code)) {
            u64 waited = 0;
            for (u32 count = 0; waited < total_ms; count++) {
                ZelToggleAdapterLed(handle, (u8)(count & 1));
                ZelDelayMilliseconds(interval_ms);
                waited += interval_ms;
            }
        } else {
            tavo_blink_led(hw);
            ZelDelayMilliseconds((u32)total_ms);
            tavo_cleanup_led(hw);
        }
        result = ZEL_SUCCESS;
    }
    if (CleansUpLed(code))
        tavo_cleanup_led(hw);
    else if (restores)
        WriteRegister(adapter, kLedControl, saved);
    return result;
}

STATUS_CODE _ZelJQ80BlinkAdapterLeds(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    // LEDs whose control cannot be saved are not blinked: the blink would
    // leave them as its last step, or as 0.
    u32 saved = 0;
    if (ZelReadMacRegister32(adapter, kLedControl, &saved) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    const u32 step_ms = interval_ms >= 1600 ? interval_ms / 16 : 100;
    const u32 pass_ms = interval_ms >= 1600 ? interval_ms & ~15u : 1600;
    u64 remaining = std::max<u64>(64ull * step_ms, (u64)seconds * 1000);
    // The LED routing and the PHY's LED registers are switched only when
    // saved, so each is put back as it was or left alone.
    u32 saved_mux = 0;
    u16 saved16 = 0, saved18 = 0;
    bool mux_saved = false, phy16_saved = false, phy18_saved = false;
    if (code == 67) {
        mux_saved = ZelReadMacRegister32(adapter, kJq84LedMux, &saved_mux) == ZEL_SUCCESS;
        if (mux_saved)
            WriteRegister(adapter, kJq84LedMux, 0x3210);
        phy16_saved = ZelReadPhyRegister16Ex(handle, 3, 16, &saved16) == ZEL_SUCCESS;
        phy18_saved = ZelReadPhyRegister16Ex(handle, 3, 18, &saved18) == ZEL_SUCCESS;
        if (phy16_saved)
            ZelWritePhyRegister16Ex(handle, 3, 16, (u16)((saved16 & 0xF0) | 0xBB0B));
        if (phy18_saved)
            ZelWritePhyRegister16Ex(handle, 3, 18, (u16)((saved18 & 0xF8FF) | 0x400));
        remaining *= 5;
    }
    bool led_off = true;
    while (remaining > pass_ms) {
        if (code == 67) {
            WriteRegister(adapter, kLedControl, led_off ? 0xF : 0xE);
            led_off = !led_off;
            ZelDelayMilliseconds(5 * step_ms);
        } else {
            for (u32 step = 0; step < 16; step++) {
                u32 value = 0;
                for (u32 led = 0; led < 4; led++)
                    value |= (0x0Eu | ((step >> led) & 1u)) << (8 * led);
                WriteRegister(adapter, kLedControl, value);
                ZelDelayMilliseconds(step_ms);
            }
        }
        remaining -= pass_ms;
    }
    WriteRegister(adapter, kLedControl, saved);
    if (mux_saved)
        WriteRegister(adapter, kJq84LedMux, saved_mux);
    if (phy16_saved)
        ZelWritePhyRegister16Ex(handle, 3, 16, saved16);
    if (phy18_saved)
        ZelWritePhyRegister16Ex(handle, 3, 18, saved18);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetWakeUpFilters(ADAPTER_HANDLE handle, u32 value)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelWriteMacRegister32(handle, KZQ6X_WAKEUP_CONTROL, value);
}

STATUS_CODE _ZelKzq6xClearWakeUpStatus(ADAPTER_HANDLE handle)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZelWriteMacRegister32(handle, KZQ6X_WAKEUP_STATUS, 0xFFFFFFFFu);
}

STATUS_CODE _ZelKzq6xGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *value)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return ZelReadMacRegister32(handle, KZQ6X_WAKEUP_STATUS, value);
}
