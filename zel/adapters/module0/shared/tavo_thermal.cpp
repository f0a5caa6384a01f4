// The JQ80's thermal sensors: the internal sensor of the MAC and up to two
// external sensors of the EMC thermal-sensor chip on the I2C bus, configured
// by the NVM's external-sensor block.
#include "tavo_osdep.h"
#include "tavo_regs.h"
#include "tavo_zv15.h"

namespace {

constexpr u8 tavo_emc_temp_data[4] = {0x00, 0x01, 0x23, 0x2A};
constexpr u8 tavo_emc_therm_limit[4] = {0x20, 0x19, 0x1A, 0x30};
constexpr u16 kCfgReservedMask = 0x0038;
constexpr u16 kCfgCountMask = 0x0007;
constexpr u16 kCfgDeltaShift = 6;
constexpr u16 kCfgDeltaMask = 0x1F;
// The record has room for the internal sensor and two external ones, the
// first ones of the block.
constexpr u32 kExternalSensors = TAVO_THERMAL_SENSORS - 1;

struct SensorWord {
    u8 limit;
    u8 index;
    u8 location;
};

SensorWord Decode(u16 word)
{
    return {(u8)(word & 0xFF), (u8)((word >> 8) & 0x3), (u8)((word >> 10) & 0xF)};
}

bool Supported(const tavo_hw *hw)
{
    return hw->mac.type == tavo_jq80 && hw->bus.func == 0;
}

// The external-sensor block: its pointer and configuration word. False when
// there is none; *status then says what the routine answers.
bool ReadBlock(tavo_hw *hw, u16 *pointer, u16 *config, s32 *status)
{
    *status = TAVO_OK;
    *pointer = 0;
    tavo_read_nvm(hw, TAVO_NVM_ETS_CFG, 1, pointer);
    if (*pointer == 0x0000 || *pointer == 0xFFFF)
        return false;
    *config = 0;
    tavo_read_nvm(hw, *pointer, 1, config);
    if (*config & kCfgReservedMask) {
        *status = TAVO_NOT_SUPPORTED;
        return false;
    }
    return true;
}

u32 WalkedSensors(u16 config)
{
    const u32 count = config & kCfgCountMask;
    return count < kExternalSensors ? count : kExternalSensors;
}

} // namespace

s32 tavo_get_thermal_sensor_data_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!Supported(hw))
        return TAVO_NOT_SUPPORTED;
    tavo_thermal_sensor *data = hw->mac.thermal_data;
    data[0].temperature = (u8)(tavo_read_reg(hw, TAVO_ZV15_THERMAL_TEMP) & 0xFF);
    u16 pointer = 0, config = 0;
    s32 status;
    if (!ReadBlock(hw, &pointer, &config, &status))
        return status;
    const u32 sensors = WalkedSensors(config);
    for (u32 i = 1; i <= sensors; i++) {
        u16 word = 0;
        tavo_read_nvm(hw, (u16)(pointer + i), 1, &word);
        const SensorWord sensor = Decode(word);
        if (!sensor.location)
            continue;
        u8 temperature = 0;
        if (hw->phy.ops.read_i2c_byte &&
            hw->phy.ops.read_i2c_byte(hw, tavo_emc_temp_data[sensor.index], TAVO_EMC_DEVICE_ADDRESS, &temperature) ==
                TAVO_OK)
            data[i].temperature = temperature;
    }
    return TAVO_OK;
}

s32 tavo_init_thermal_sensor_thresh_generic(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (!Supported(hw))
        return TAVO_NOT_SUPPORTED;
    tavo_thermal_sensor *data = hw->mac.thermal_data;
    for (u32 i = 0; i < TAVO_THERMAL_SENSORS; i++)
        data[i] = {};
    data[0].location = 1;
    data[0].caution_threshold = (u8)(tavo_read_reg(hw, TAVO_ZV15_THERMAL_HIGH) & 0xFF);
    data[0].max_operating_threshold = (u8)(tavo_read_reg(hw, TAVO_ZV15_THERMAL_LOW) & 0xFF);
    u16 pointer = 0, config = 0;
    s32 status;
    if (!ReadBlock(hw, &pointer, &config, &status))
        return status;
    const u8 delta = (u8)((config >> kCfgDeltaShift) & kCfgDeltaMask);
    // Every configured sensor gets its limit in the chip; the record holds
    // the first external ones only.
    const u32 configured = config & kCfgCountMask;
    for (u32 j = 1; j <= configured; j++) {
        u16 word = 0;
        tavo_read_nvm(hw, (u16)(pointer + j), 1, &word);
        const SensorWord sensor = Decode(word);
        if (hw->phy.ops.write_i2c_byte)
            hw->phy.ops.write_i2c_byte(hw, tavo_emc_therm_limit[sensor.index], TAVO_EMC_DEVICE_ADDRESS, sensor.limit);
        if (j > kExternalSensors || !sensor.location)
            continue;
        data[j].location = sensor.location;
        data[j].caution_threshold = sensor.limit;
        // The chip's registers are bytes: the difference is taken as one.
        data[j].max_operating_threshold = (u8)(sensor.limit - delta);
    }
    return TAVO_OK;
}
