// The gigabit family's management-firmware checks and the JQ80's
// thermal-alarm test on simulated ports: the host interface's NULL command,
// the RVM test and report on a part without RVM; the state walk through the
// three thresholds, an overheated part, a sensor below zero, an alarm that
// comes one degree early, with the override off and the thresholds back as
// they were on every road; the RVM test and report against the simulated
// RVM firmware and each fault it can show.
#include <gtest/gtest.h>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "dorv_tests.h"
#include "kzq6x_d.h"
#include "kzq6x_port_support.h"
#include "sim/core/faults.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"

namespace {

using zkt::test::RunTest;

class Kzq6xFirmwareThermalTest : public zkt::test::Kzq6xPortFixture {
protected:
    static zkt::sim::GbeZv15Model &Jq80()
    {
        return *static_cast<zkt::sim::GbeZv15Model *>(zkt::sim::Current()->Function("02:00.0")->model());
    }
    // The sensor reading, thresholds 0x11, 0x22 and 0x33 and an override left
    // on before the test; `writes` counts the threshold writes that land.
    static void PrepareThermal(u32 sensor, int *writes)
    {
        zkt::sim::RegisterFile &bar = Jq80().registers();
        bar.Poke(0x8100, sensor);
        bar.Poke(0x8104, 0x11);
        bar.Poke(0x8108, 0x22);
        bar.Poke(0x810C, 0x33);
        bar.Poke(0x811C, 0x80000000u | 30);
        for (u32 offset : {0x8104u, 0x8108u, 0x810Cu})
            bar.OnWrite(offset, [writes](u64, u32, u32) { (*writes)++; });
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
        bool alarms_unreadable = false;
    } cases[] = {
        {"a cool part walks all seven states", 45, false, ZEL_SUCCESS, true},
        // The sign is decoded before the overheat check: -5 degrees walks too.
        {"below zero", 0x105, false, ZEL_SUCCESS, true},
        {"overheated at 91", 91, false, KZQ6X_OVERHEATED, false},
        {"the first alarm one degree early", 45, true, KZQ6X_THERMAL_ALARM_FAILED, true},
        // A failed read of the alarm register answers "no alarm": the forced
        // temperature then runs past the first threshold and the test fails
        // instead of waiting or passing.
        {"the alarms cannot be read", 45, false, KZQ6X_THERMAL_ALARM_FAILED, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 0), DORV_INIT_TXRX);
        zkt::sim::RegisterFile &bar = Jq80().registers();
        Jq80().thermal_alarms().SetEarly(c.early);
        int writes = 0;
        PrepareThermal(c.sensor, &writes);
        if (c.alarms_unreadable)
            Jq80().injected_faults().FailRegisters(0, 0x8110, 0x8110, zkt::sim::Faults::Access::Read, 1000);
        EXPECT_EQ(DorvTestOverheatingAlarms(node), c.result);
        if (c.alarms_unreadable) {
            EXPECT_LT(Jq80().injected_faults().RegisterFaultsLeft(0, 0x8110), 1000u);
        }
        EXPECT_EQ(bar.Peek(0x811C) & 0x80000000u, 0u) << "the override ends switched off";
        EXPECT_EQ(bar.Peek(0x8104), 0x11u);
        EXPECT_EQ(bar.Peek(0x8108), 0x22u);
        EXPECT_EQ(bar.Peek(0x810C), 0x33u);
        EXPECT_EQ(writes, c.thresholds_touched ? 6 : 0) << "written, then put back";
        TearDown();
    }
}

// Each of the test's own register accesses failing once: the test fails
// (it passed before, walking from a temperature it never read, judging an
// alarm state it never forced or read, or putting back a threshold it never
// read), ends with the override off, and writes no threshold over a value
// it did not read.
TEST_F(Kzq6xFirmwareThermalTest, ARegisterAccessThatFailsFailsTheTest)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        u32 offset;
        Access access;
        u32 skip;          // accesses of that kind let through first
        int writes;        // threshold writes that landed
        bool put_back;     // every threshold ends as it was
    } cases[] = {
        {"the override read before the walk", 0x811C, Access::Read, 0, 0, true},
        {"the sensor read", 0x8100, Access::Read, 0, 0, true},
        {"the second threshold's read", 0x8108, Access::Read, 0, 2, true},
        {"the override forcing the current temperature", 0x811C, Access::Write, 1, 6, true},
        {"the first alarm read", 0x8110, Access::Read, 0, 6, true},
        {"the override read of the clean-up", 0x811C, Access::Read, 1, 6, true},
        {"the first threshold put back", 0x8104, Access::Write, 1, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartHost();
        _ADAPTER_NODE *node = OpenNode(Location(2, 0, 0), DORV_INIT_TXRX);
        zkt::sim::RegisterFile &bar = Jq80().registers();
        int writes = 0;
        PrepareThermal(45, &writes);
        Jq80().injected_faults().FailRegisters(0, c.offset, c.offset, c.access, 1, c.skip);
        EXPECT_EQ(DorvTestOverheatingAlarms(node), KZQ6X_THERMAL_ALARM_FAILED);
        EXPECT_EQ(Jq80().injected_faults().RegisterFaultsLeft(0, c.offset), 0u) << "the access was made";
        EXPECT_EQ(bar.Peek(0x811C) & 0x80000000u, 0u) << "the override ends switched off";
        EXPECT_EQ(writes, c.writes);
        if (c.put_back) {
            EXPECT_EQ(bar.Peek(0x8104), 0x11u);
            EXPECT_EQ(bar.Peek(0x8108), 0x22u);
            EXPECT_EQ(bar.Peek(0x810C), 0x33u);
        }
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

// Firmware that runs in no management mode (mode field 0) leaves the part
// without a host interface to test: the port is healthy and passes, and no
// command goes out.
TEST_F(Kzq6xFirmwareThermalTest, FirmwareInterfacePassesAPortWithoutAManagementMode)
{
    StartHost();
    zkt::sim::GigabitModel &model = PortModel("01:00.2");
    model.SetFirmwareMode(0);
    _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
    const size_t commands = model.commands().size();
    EXPECT_EQ(_DorvKzq6xTestFirmwareInterface(node), ZEL_SUCCESS);
    EXPECT_EQ(model.commands().size(), commands);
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

// The ZV13 RVM part (01:00.1) with the RVM firmware and flash-based NVM,
// its NVM word 0x10 enabling RVM, and the firmware's faults.
class Kzq6xRvmTest : public zkt::test::Kzq6xPortFixture {
protected:
    _ADAPTER_NODE *OpenRvmPort(const std::string &settings)
    {
        StartHost(zkt::test::PortsTopology() +
                  Port(1, 0x11F1, "  setting nvm-flash on\n  setting config-done on\n  setting firmware present\n" + settings,
                       "gigabit"));
        zkt::sim::GigabitModel &model = PortModel("01:00.1");
        model.eeprom().SetWord(0x10, model.eeprom().Word(0x10) | 0xC);
        model.FixNvmChecksum();
        return OpenNode(Location(1, 0, 1), DORV_INIT_TXRX | DORV_INIT_EEPROM);
    }
};

TEST_F(Kzq6xRvmTest, TestAndReportByTheFirmwaresState)
{
    constexpr u32 kManageability = 0x5820;
    const struct {
        const char *name;
        const char *settings;
        u32 manageability; // 0x5820 as the firmware leaves it (0: as it is)
        STATUS_CODE report_status;
        u32 state, code;
        STATUS_CODE test_status; // of the RVM test alone, run on a fresh port
    } cases[] = {
        {"self-test passes", "rvm on\n  setting firmware-mode 6", 0, ZEL_SUCCESS, 1, 0x119, ZEL_SUCCESS},
        {"self-test fails", "rvm on\n  setting firmware-mode 6\n  setting rvm-fault bist", 0, ZEL_SUCCESS, 2, 0x0F0,
         KZQ6X_RVM_BIST_FAILED},
        {"not an RVM part", "rvm off\n  setting firmware-mode 6", 0, ZEL_SUCCESS, 2, 1, KZQ6X_RVM_NOT_POSSIBLE},
        {"RVM disabled", "rvm on\n  setting firmware-mode 2\n  setting rvm-fault bist", 0, ZEL_SUCCESS, 2, 3,
         KZQ6X_RVM_BIST_FAILED},
        {"firmware reset loop", "rvm on\n  setting firmware-mode 6\n  setting rvm-fault bist,reset-loop", 0,
         ZEL_SUCCESS, 2, 6, KZQ6X_RVM_BIST_FAILED},
        {"firmware clock stopped", "rvm on\n  setting firmware-mode 6\n  setting rvm-fault bist,clock-stopped", 0,
         ZEL_SUCCESS, 2, 5, KZQ6X_RVM_BIST_FAILED},
        // The test passes, then the report's own self-test gets no answer:
        // the manageability control register tells why.
        {"LAN connectivity off", "rvm on\n  setting firmware-mode 6\n  setting rvm-fault hang", 0x000000FC,
         KZQ6X_FIRMWARE_COMMAND_FAILED, 1, 8, ZEL_SUCCESS},
        {"packet type filters off", "rvm on\n  setting firmware-mode 6\n  setting rvm-fault hang", 0x00028000,
         KZQ6X_FIRMWARE_COMMAND_FAILED, 1, 9, ZEL_SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool report : {true, false}) {
            _ADAPTER_NODE *node = OpenRvmPort(std::string("  setting ") + c.settings + "\n");
            ASSERT_TRUE(DorvIsTestSupported(node, 16));
            if (c.manageability)
                PortModel("01:00.1").registers().Poke(kManageability, c.manageability);
            if (report) {
                u32 state = 9, code = 9, firmware = 9;
                EXPECT_EQ(_DorvKzq6xGetRvmStatus(node, &state, &code, &firmware, 0, 0), c.report_status);
                EXPECT_EQ(state, c.state);
                EXPECT_EQ(code, c.code);
                EXPECT_EQ(firmware, 0u);
            } else {
                EXPECT_EQ(RunTest(node, 16), c.test_status);
            }
            TearDown();
        }
    }
}

} // namespace
