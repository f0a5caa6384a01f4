// The bit-banged I2C bus and the thermal sensors on the simulated JQ80 port:
// transactions with the EMC chip, retries on a device that never
// acknowledges, clock stretching, a stuck data line, and the temperatures and
// thresholds from the NVM's sensor block.
#include <utility>
#include <vector>

#include "zv15_test_support.h"

namespace zkt::test {
namespace {

using zkt::sim::ThermalSensor;

class BusTest : public FibrePortTest {
protected:
    void SetUp() override
    {
        FibrePortTest::SetUp();
        SetUpSharedCode();
        ASSERT_EQ(tavo_set_i2c_bb(&hw_), TAVO_OK);
    }
};

TEST_F(BusTest, ByteWriteAndReadWithTheSensorChip)
{
    ASSERT_EQ(tavo_write_i2c_byte_generic(&hw_, 0x20, 0xF8, 0x4B), TAVO_OK);
    EXPECT_EQ(model().thermal().Register(0x20), 0x4B);
    model().thermal().SetTemperature(2, 61);
    u8 value = 0;
    ASSERT_EQ(tavo_read_i2c_byte_generic(&hw_, 0x23, 0xF8, &value), TAVO_OK);
    EXPECT_EQ(value, 61);
    EXPECT_EQ(model().i2c_bus().nacks(), 0u);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x2u, 0u);
}

TEST_F(BusTest, ADeviceThatNeverAcknowledgesIsTriedNineTimes)
{
    const unsigned starts = model().i2c_bus().starts();
    const u64 start = Now();
    u8 value = 0x5A;
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0, 0xB0, &value), TAVO_ERR_I2C);
    EXPECT_GE(Now() - start, 900000000ull) << "nine attempts 100 ms apart";
    EXPECT_LT(Now() - start, 1100000000ull);
    EXPECT_GE(model().i2c_bus().nacks(), 9u);
    // Each attempt: one start, then the bus clear's two.
    EXPECT_EQ(model().i2c_bus().starts() - starts, 27u);
    EXPECT_EQ(value, 0x5A);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x2u, 0u) << "released after every attempt";

    // A missing sensor chip: the write fails once, with the bus cleared.
    model().thermal().SetPresent(false);
    EXPECT_EQ(tavo_write_i2c_byte_generic(&hw_, 0x20, 0xF8, 1), TAVO_ERR_I2C);
    // The bus still works for the module afterwards.
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0, 0xA0, &value), TAVO_OK);
    EXPECT_EQ(value, 0x03);
}

TEST_F(BusTest, ClockStretching)
{
    // A short stretch is waited out.
    model().i2c_bus().SetStretchEveryEdge(0);
    u8 value = 0;
    tavo_i2c_start(&hw_);
    ASSERT_EQ(tavo_clock_out_i2c_byte(&hw_, 0xF8), TAVO_OK);
    model().i2c_bus().StretchClock(5);
    EXPECT_EQ(tavo_get_i2c_ack(&hw_), TAVO_OK);
    tavo_i2c_stop(&hw_);

    // More than ten polls: 19 with the clock left high.
    tavo_i2c_start(&hw_);
    ASSERT_EQ(tavo_clock_out_i2c_byte(&hw_, 0xF8), TAVO_OK);
    model().i2c_bus().StretchClock(11);
    EXPECT_EQ(tavo_get_i2c_ack(&hw_), TAVO_ERR_I2C);
    EXPECT_TRUE(regs().Peek(TAVO_ZV15_I2CPARAMS) & TAVO_I2C_CLK_OUT);
    tavo_i2c_bus_clear(&hw_);
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0x00, 0xF8, &value), TAVO_OK) << "the bus clear released the bus";
}

// A device address nobody answers: 19, and the clock is low again.
TEST_F(BusTest, ANackLeavesTheClockLow)
{
    tavo_i2c_start(&hw_);
    ASSERT_EQ(tavo_clock_out_i2c_byte(&hw_, 0x42), TAVO_OK);
    EXPECT_EQ(tavo_get_i2c_ack(&hw_), TAVO_ERR_I2C);
    EXPECT_FALSE(regs().Peek(TAVO_ZV15_I2CPARAMS) & TAVO_I2C_CLK_OUT);
    tavo_i2c_stop(&hw_);
}

TEST_F(BusTest, AStuckDataLineFailsEveryHighLevel)
{
    model().i2c_bus().SetDataStuckLow(true);
    u32 i2cctl = tavo_read_reg(&hw_, TAVO_ZV15_I2CPARAMS);
    EXPECT_EQ(tavo_set_i2c_data(&hw_, &i2cctl, true), TAVO_ERR_I2C);
    EXPECT_EQ(tavo_set_i2c_data(&hw_, &i2cctl, false), TAVO_OK);
    EXPECT_EQ(tavo_clock_out_i2c_bit(&hw_, true), TAVO_ERR_I2C);
    const u64 start = Now();
    u8 value = 0;
    EXPECT_EQ(tavo_write_i2c_byte_generic(&hw_, 0x20, 0xF8, 1), TAVO_ERR_I2C);
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0x20, 0xF8, &value), TAVO_ERR_I2C);
    EXPECT_LT(Now() - start, 2000000000ull) << "no hang";
    model().i2c_bus().SetDataStuckLow(false);
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0x20, 0xF8, &value), TAVO_OK);
}

TEST_F(BusTest, SemaphoreHeldByTheFirmwareGives13)
{
    model().SetFirmwareSyncBits(0x2);
    u8 value = 0;
    EXPECT_EQ(tavo_read_i2c_byte_generic(&hw_, 0, 0xA0, &value), TAVO_ERR_SWFW_SYNC);
    EXPECT_EQ(tavo_write_i2c_byte_generic(&hw_, 0, 0xF8, 0), TAVO_ERR_SWFW_SYNC);
    model().SetFirmwareSyncBits(0);
}

// ---- Thermal sensors ----

TEST_F(BusTest, ThresholdsAndTemperaturesOfTheConfiguredSensors)
{
    model().SetInternalTemperature(52, 110, 100);
    // Two sensors: limit 0x60 at chip index 1, location 1; limit 0x62 at index 2, location 2.
    ASSERT_EQ(tavo_init_thermal_sensor_thresh(&hw_), TAVO_OK);
    const tavo_thermal_sensor *data = hw_.mac.thermal_data;
    EXPECT_EQ(data[0].location, 1);
    EXPECT_EQ(data[0].caution_threshold, 110);
    EXPECT_EQ(data[0].max_operating_threshold, 100);
    EXPECT_EQ(data[1].location, 1);
    EXPECT_EQ(data[1].caution_threshold, 0x60);
    EXPECT_EQ(data[1].max_operating_threshold, 0x60 - 3);
    EXPECT_EQ(data[2].location, 2);
    EXPECT_EQ(data[2].caution_threshold, 0x62);
    EXPECT_EQ(model().thermal().Limit(1), 0x60);
    EXPECT_EQ(model().thermal().Limit(2), 0x62);

    model().thermal().SetTemperature(1, 57);
    model().thermal().SetTemperature(2, 66);
    ASSERT_EQ(tavo_get_thermal_sensor_data(&hw_), TAVO_OK);
    EXPECT_EQ(data[0].temperature, 52);
    EXPECT_EQ(data[1].temperature, 57);
    EXPECT_EQ(data[2].temperature, 66) << "the last configured sensor is read as well";
}

// Every configured sensor's limit goes to the chip, however many the record
// holds; the record keeps the first two external sensors, and its low
// threshold is the byte the limit less the delta gives. Only the recorded
// sensors' temperatures are read.
TEST_F(BusTest, EveryConfiguredLimitReachesTheChipAndTheRecordKeepsTwo)
{
    struct Case {
        const char *name;
        u16 config;
        std::vector<u16> sensors; // limit | chip index << 8 | location << 10
        unsigned limit_writes;
        u8 low1;
        std::vector<std::pair<unsigned, u8>> limits; // chip index, limit register afterwards
        unsigned recorded;
    };
    const Case cases[] = {
        // delta 10 and a limit of 3: the byte wraps round.
        {"one sensor, limit below the delta", (u16)(1 | (10 << 6)), {0x0403}, 1, 0xF9, {{0, 0x03}}, 1},
        {"five sensors, three chip registers beyond the record", (u16)(5 | (2 << 6)),
         {0x0550, 0x0A51, 0x0F52, 0x0053, 0x0554}, 5, 0x4E, {{0, 0x53}, {1, 0x54}, {2, 0x51}, {3, 0x52}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model().WriteSensorBlock(c.config, c.sensors);
        const unsigned before = model().thermal().limit_writes();
        ASSERT_EQ(tavo_init_thermal_sensor_thresh_generic(&hw_), TAVO_OK);
        EXPECT_EQ(model().thermal().limit_writes() - before, c.limit_writes);
        for (const auto &[index, limit] : c.limits)
            EXPECT_EQ(model().thermal().Limit(index), limit) << "chip index " << index;
        EXPECT_EQ(hw_.mac.thermal_data[1].max_operating_threshold, c.low1);
        const unsigned starts = model().i2c_bus().starts();
        ASSERT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_OK);
        // A read is a start and a repeated start.
        EXPECT_EQ(model().i2c_bus().starts() - starts, 2 * c.recorded);
    }
}

TEST_F(BusTest, NoSensorBlockOrABadOne)
{
    model().eeprom().SetWord(TAVO_NVM_ETS_CFG, 0xFFFF);
    const unsigned starts = model().i2c_bus().starts();
    EXPECT_EQ(tavo_init_thermal_sensor_thresh_generic(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_OK);
    EXPECT_EQ(model().i2c_bus().starts(), starts);
    EXPECT_EQ(hw_.mac.thermal_data[1].location, 0);

    model().WriteSensorBlock(0x0008 | 1, {0x0450}); // reserved bits set
    EXPECT_EQ(tavo_init_thermal_sensor_thresh_generic(&hw_), TAVO_NOT_SUPPORTED);
    EXPECT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_NOT_SUPPORTED);

    // A missing chip: the routines end in bounded time and keep what they had.
    model().WriteSensorBlock(1, {0x0450});
    model().thermal().SetPresent(false);
    hw_.mac.thermal_data[1].temperature = 0;
    const u64 start = Now();
    EXPECT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.mac.thermal_data[1].temperature, 0);
    EXPECT_LT(Now() - start, 2000000000ull);
}

TEST_F(BusTest, OtherPortsAndMacTypesAreNotSupported)
{
    const unsigned starts = model().i2c_bus().starts();
    hw_.bus.func = 1;
    EXPECT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_NOT_SUPPORTED);
    EXPECT_EQ(tavo_init_thermal_sensor_thresh_generic(&hw_), TAVO_NOT_SUPPORTED);
    hw_.bus.func = 0;
    hw_.mac.type = tavo_jq84;
    EXPECT_EQ(tavo_get_thermal_sensor_data_generic(&hw_), TAVO_NOT_SUPPORTED);
    EXPECT_EQ(tavo_init_thermal_sensor_thresh_generic(&hw_), TAVO_NOT_SUPPORTED);
    EXPECT_EQ(model().i2c_bus().starts(), starts);
}

} // namespace
} // namespace zkt::test
