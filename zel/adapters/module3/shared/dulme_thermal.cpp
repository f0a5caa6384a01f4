// The external thermal sensors of ZV59 adapters: their configuration block
// in the EEPROM (the ETS block) and the sensor chip's temperature and limit
// registers over I2C. Only LAN 0 serves them.
#include <string.h>

#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u16 kEtsPointerWord = 0x26;
constexpr u8 kSensorAddress = 0xF8;
constexpr u8 kTemperatureRegister[4] = {0x00, 0x01, 0x23, 0x2A};
constexpr u8 kLimitRegister[4] = {0x20, 0x19, 0x1A, 0x30};

// DULME_OK when this function serves the sensors: a ZV59 whose status
// register names LAN 0. A status that could not be read tells neither
// function, and the read's failure is the answer.
s32 ServesSensors(dulme_hw *hw)
{
    if (hw->mac.type != zel::dulme::kMacZv59)
        return DULME_OP_ABSENT;
    u32 status = 0;
    const s32 read = DULME_READ_REG_STATUS(hw, DULME_STATUS, &status);
    if (read != DULME_OK)
        return read;
    return (status & 0x4) ? DULME_OP_ABSENT : DULME_OK;
}

struct EtsHeader {
    u16 pointer;
    u16 count;
    u16 delta;
};

} // namespace

s32 dulme_get_thermal_sensor_data_generic(dulme_hw *hw)
{
    DULME_TRACE();
    const s32 served = ServesSensors(hw);
    if (served != DULME_OK)
        return served;
    u16 pointer = 0;
    s32 status = dulme_read_eeprom(hw, kEtsPointerWord, &pointer);
    if (status != DULME_OK)
        return status;
    if (pointer == 0 || pointer == 0xFFFF)
        return DULME_OP_ABSENT;
    u16 config = 0;
    status = dulme_read_eeprom(hw, pointer, &config);
    if (status != DULME_OK)
        return status;
    if ((config >> 3) & 0x7)
        return DULME_OP_ABSENT;
    u32 count = config & 0x7;
    if (count == 0)
        return DULME_OK;
    if (count > DULME_MAX_SENSORS)
        count = DULME_MAX_SENSORS;
    for (u32 i = 0; i < count; i++) {
        u16 word = 0;
        status = dulme_read_eeprom(hw, (u16)(pointer + 1 + i), &word);
        if (status != DULME_OK)
            return status;
        const u8 index = (u8)((word >> 8) & 0x3);
        if ((word >> 10) & 0xF) {
            const s32 read = dulme_read_i2c_byte(hw, kTemperatureRegister[index], kSensorAddress,
                                                 &hw->mac.thermal_sensor_data.sensor[i].temp);
            if (read != DULME_OK)
                return read;
        }
    }
    return status;
}

s32 dulme_init_thermal_sensor_thresh_generic(dulme_hw *hw)
{
    DULME_TRACE();
    memset(&hw->mac.thermal_sensor_data, 0, sizeof(hw->mac.thermal_sensor_data));
    const s32 served = ServesSensors(hw);
    if (served != DULME_OK)
        return served;
    u16 pointer = 0;
    if (dulme_read_eeprom(hw, kEtsPointerWord, &pointer) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)kEtsPointerWord);
        return DULME_OP_ABSENT;
    }
    if (pointer == 0 || pointer == 0xFFFF)
        return DULME_OP_ABSENT;
    u16 config = 0;
    if (dulme_read_eeprom(hw, pointer, &config) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)pointer);
        return DULME_OP_ABSENT;
    }
    if ((config >> 3) & 0x7)
        return DULME_OP_ABSENT;
    const u8 delta = (u8)((config >> 6) & 0x1F);
    const u32 count = config & 0x7;
    for (u32 i = 0; i < count; i++) {
        u16 word = 0;
        const u16 at = (u16)(pointer + 1 + i);
        if (dulme_read_eeprom(hw, at, &word) != DULME_OK) {
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
            continue;
        }
        const u8 index = (u8)((word >> 8) & 0x3);
        const u8 location = (u8)((word >> 10) & 0xF);
        const u8 threshold = (u8)word;
        (void)dulme_write_i2c_byte(hw, kLimitRegister[index], kSensorAddress, threshold);
        if (i < DULME_MAX_SENSORS && location) {
            dulme_thermal_diode_data &sensor = hw->mac.thermal_sensor_data.sensor[i];
            sensor.location = location;
            sensor.caution_thresh = threshold;
            sensor.max_op_thresh = (u8)(threshold - delta);
        }
    }
    return DULME_OK;
}
