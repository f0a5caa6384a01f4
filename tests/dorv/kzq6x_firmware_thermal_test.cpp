// The gigabit family's management-firmware checks and the JQ80's
// thermal-alarm test on simulated ports: the host interface's NULL command,
// the RVM test and report on a part without RVM; the state walk through the
// three thresholds, an overheated part, a sensor below zero, an alarm that
// comes one degree early, with the override off and the thresholds back as
// they were on every road.
#include <gtest/gtest.h>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/gigabit/gbe_zv15_model.h"

namespace {

class Kzq6xFirmwareThermalTest : public zkt::test::Kzq6xPortFixture {
protected:
    static zkt::sim::GbeZv15Model &Jq80()
    {
        return *static_cast<zkt::sim::GbeZv15Model *>(zkt::sim::Current()->Function("02:00.0")->model());
    }
};

// The simulated alarms: set above a threshold, cleared below it less the
// hysteresis.
TEST_F(Kzq6xFirmwareThermalTest, AlarmModel)
{
    StartHost();
    zkt::sim::RegisterFile &bar = Jq80().registers();
    for (u32 i = 0; i < 3; i++)
        bar.Write32(0x8104 + 4 * i, 0x0A006E + 5 * i); // 110, 115, 120; hysteresis 10
    bar.Write32(0x811C, 0x80000000u | 111);
    EXPECT_EQ(bar.Peek(0x8110), 1u << 30);
    EXPECT_EQ(bar.Read32(0x8100), 111u) << "the sensor reads the override";
    bar.Write32(0x811C, 0x80000000u | 101);
    EXPECT_EQ(bar.Peek(0x8110), 1u << 30) << "held down to the threshold less the hysteresis";
    bar.Write32(0x811C, 0x80000000u | 99);
    EXPECT_EQ(bar.Peek(0x8110), 0u);
}

TEST_F(Kzq6xFirmwareThermalTest, StateWalkByTheSensorReading)
{
    const struct {
        const char *name;
        u32 sensor;  // 0x8100 before the test (sign in bit 8)
        bool early;
        STATUS_CODE result;
        bool thresholds_touched;
    } cases[] = {
        {"a cool part walks all seven states", 45, false, ZEL_SUCCESS, true},
        // The sign is decoded before the overheat check: -5 degrees walks too.
        {"below zero", 0x105, false, ZEL_SUCCESS, true},
        {"overheated at 91", 91, false, KZQ6X_OVERHEATED, false},
        {"the first alarm one degree early", 45, true, KZQ6X_THERMAL_ALARM_FAILED, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 0), DORV_INIT_TXRX);
        zkt::sim::RegisterFile &bar = Jq80().registers();
        Jq80().thermal_alarms().SetEarly(c.early);
        bar.Poke(0x8100, c.sensor);
        bar.Poke(0x8104, 0x11);
        bar.Poke(0x8108, 0x22);
        bar.Poke(0x810C, 0x33);
        bar.Poke(0x811C, 0x80000000u | 30); // an override left on
        int writes = 0;
        for (u32 offset : {0x8104u, 0x8108u, 0x810Cu})
            bar.OnWrite(offset, [&writes](u64, u32, u32) { writes++; });
        EXPECT_EQ(DorvTestOverheatingAlarms(node), c.result);
        EXPECT_EQ(bar.Peek(0x811C) & 0x80000000u, 0u) << "the override ends switched off";
        EXPECT_EQ(bar.Peek(0x8104), 0x11u);
        EXPECT_EQ(bar.Peek(0x8108), 0x22u);
        EXPECT_EQ(bar.Peek(0x810C), 0x33u);
        EXPECT_EQ(writes, c.thresholds_touched ? 6 : 0) << "written, then put back";
        TearDown();
    }
}

// The NULL command goes out only where the host interface says it is
// there (register 0x8F00 bit 0, set while the firmware is present).
TEST_F(Kzq6xFirmwareThermalTest, FirmwareInterfaceByItsPresenceBit)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    zkt::sim::GigabitModel &model = PortModel("01:00.2");
    const size_t commands = model.commands().size();
    EXPECT_EQ(_DorvKzq6xTestFirmwareInterface(node), ZEL_SUCCESS);
    ASSERT_EQ(model.commands().size(), commands + 1);
    EXPECT_EQ(model.commands().back().bytes[0], 0u) << "the NULL command";
    model.SetFirmwarePresent(false);
    EXPECT_EQ(_DorvKzq6xTestFirmwareInterface(node), ZEL_SUCCESS);
    EXPECT_EQ(model.commands().size(), commands + 1) << "no interface: no command";
    EXPECT_EQ(_DorvKzq6xTestFirmwareInterface(nullptr), ZEL_NOT_IMPLEMENTED);
}

// A part that is not the RVM part does not list test 16: the test is not
// implemented there and the report says so (state 0, code 1).
TEST_F(Kzq6xFirmwareThermalTest, RvmOnAPartWithoutIt)
{
    StartHost();
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    EXPECT_EQ(_DorvKzq6xTestRvm(node), ZEL_NOT_IMPLEMENTED);
    u32 state = 9, code = 9, firmware = 9;
    EXPECT_EQ(_DorvKzq6xGetRvmStatus(node, &state, &code, &firmware, 0, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(firmware, 0u);
    EXPECT_EQ(_DorvKzq6xTestRvm(nullptr), ZEL_INVALID_PARAMETER);
}

} // namespace
