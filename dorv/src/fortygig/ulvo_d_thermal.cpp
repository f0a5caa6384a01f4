// The 40-gigabit family's temperature-alarm test of the QSM PHY: the alarm
// threshold set 20 degrees below the temperature must raise the alarm bit
// (31.F705 bit 6, cleared by its read), and the threshold put back must
// leave it quiet; the threshold is restored on every path after it was read.
#include "dorv_internal.h"
#include "dorv_register_tests.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_ext_phy.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoDThermalFailMask = 0x800000;
constexpr u32 kRegisterMask = 0x180;
constexpr u32 kAlarmDevice = 31, kAlarmRegister = 0xF705, kAlarmBit = 0x40;
constexpr u32 kSettleMs = 500;
constexpr STATUS_CODE kAlarmTestFailed = 0xC86B8021u;

bool UlvoDThermalFail(const char *line, u32 mask = kUlvoDThermalFailMask)
{
    ZelMaskedDebugPrint(mask, "%s", line);
    return false;
}

// The alarm bit, or false with the message when the register cannot be read.
bool ReadAlarm(ADAPTER_HANDLE handle, bool *alarm)
{
    u16 value = 0;
    if (ZelReadPhyRegister16Ex(handle, kAlarmDevice, kAlarmRegister, &value) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't read temperature configuration register.\n", kRegisterMask);
    *alarm = (value & kAlarmBit) != 0;
    return true;
}

// The steps after the threshold was read (in *threshold, *read_threshold set).
bool AlarmComesAndGoes(ADAPTER_HANDLE handle, s8 *threshold, bool *read_threshold)
{
    s8 temperature = 0;
    if (_ZelUlvoQsmGetPhyTemperature(handle, &temperature) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't read PHYs temperature.\n");
    if (_ZelUlvoQsmGetPhyTemperatureThreshold(handle, threshold) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't read PHYs temperature threshold.\n");
    *read_threshold = true;
    if (_ZelUlvoQsmSetPhyTemperatureThreshold(handle, temperature - 20) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't write PHYs temperature threshold for test.\n");
    ZelDelayMilliseconds(kSettleMs);
    if (_ZelUlvoQsmGetPhyTemperature(handle, &temperature) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't read PHYs temperature.\n");
    bool alarm = false;
    if (!ReadAlarm(handle, &alarm))
        return false;
    if (!alarm)
        return UlvoDThermalFail("Alarm bit is not set in control register, despite that Temperature threshold is below curent "
                    "temperature reading\n");
    if (!ReadAlarm(handle, &alarm))
        return false;
    if (alarm)
        return UlvoDThermalFail("Alarm bit is not cleared in control register, despite that it was cleared and should be ceared "
                    "on read\n");
    if (_ZelUlvoQsmSetPhyTemperatureThreshold(handle, *threshold) != ZEL_SUCCESS)
        return UlvoDThermalFail("Can't restore PHYs temperature threshold.\n");
    *read_threshold = false; // restored
    ZelDelayMilliseconds(kSettleMs);
    if (!ReadAlarm(handle, &alarm))
        return false;
    if (alarm)
        return UlvoDThermalFail("Alarm bit should go back to normal state, instead of that is sillsignalize temperature alarm.\n");
    return true;
}

} // namespace

STATUS_CODE _DorvUlvoQsmTemperatureThresholdTest(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    // Without the PHY the test does not run, and a test that did not run
    // does not read as passed.
    if (ZelAcquirePhyInterfaceOwnership(handle) != ZEL_SUCCESS) {
        ZelReleasePhyInterfaceOwnership(handle);
        return kAlarmTestFailed;
    }
    s8 threshold = 0;
    bool restore = false;
    const bool passed = AlarmComesAndGoes(handle, &threshold, &restore);
    if (!passed && restore && _ZelUlvoQsmSetPhyTemperatureThreshold(handle, threshold) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoDThermalFailMask, "Can't restore PHYs temperature threshold.\n");
    ZelReleasePhyInterfaceOwnership(handle);
    return passed ? ZEL_SUCCESS : kAlarmTestFailed;
}
