// The thermal-alarm test of the JQ80 and JQ84: the temperature the sensor
// reports is forced up through the three alarm thresholds and down again
// past their hysteresis, and every change of the alarm bits must come at the
// temperature of the next row of the state table.
#include "dorv_internal.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "../../zel/adapters/module0/shared/tavo_api.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kInfoMask = 0x100000;
constexpr u32 kFailMask = 0x900000;
constexpr u32 kSensor = 0x8100;
constexpr u32 kThresholds[3] = {0x8104, 0x8108, 0x810C};
constexpr u32 kThresholdValues[3] = {0x030A006E, 0x100A0073, 0x800A0078};
constexpr u32 kAlarms = 0x8110;
constexpr u32 kOverride = 0x811C;
constexpr u32 kOverrideOn = 0x80000000u;
constexpr int kOverheated = 90;

struct Observation {
    int temperature;
    bool first, second, third; // alarm bits 30, 1 and 0
    bool operator==(const Observation &) const = default;
};

// The sensor's nine bits: bit 8 the sign, the low byte the magnitude.
int Decode(u32 value)
{
    return (value & 0x100) ? -(int)(value & 0xFF) : (int)(value & 0xFF);
}
u32 Encode(int temperature)
{
    return temperature < 0 ? 0x100u | (u32)(-temperature & 0xFF) : (u32)temperature & 0xFF;
}

const char *Flag(bool on)
{
    return on ? " TRUE " : "FALSE ";
}

// The test's own register accesses: the first that fails is remembered, so
// that the test never judges or puts back a value it did not read.
struct Registers {
    _ADAPTER_NODE *node;
    bool failed = false;
    u32 Read(u32 offset)
    {
        u32 value = 0;
        if (ZelReadMacRegister32(node->AdapterHandle, offset, &value) != ZEL_SUCCESS) {
            failed = true;
            return 0;
        }
        return value;
    }
    void Write(u32 offset, u32 value)
    {
        if (ZelWriteMacRegister32(node->AdapterHandle, offset, value) != ZEL_SUCCESS)
            failed = true;
    }
};

// The shared code's hardware semaphore of the node's adapter.
struct Semaphore {
    tavo_hw *hw;
    bool Take() { return hw && tavo_get_hw_semaphore_generic(hw) == 0; }
    void Give() { tavo_put_hw_semaphore_generic(hw); }
};

} // namespace

STATUS_CODE _DorvKzq6xTestOverheatingAlarms(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    Semaphore semaphore{adapter ? zel::module0::HwOf(adapter) : nullptr};
    ZelMaskedDebugPrint(kInfoMask, "Entering _DorvKzq6xTestOverheatingAlarms Test\n");
    bool held = semaphore.Take();
    STATUS_CODE result = held ? ZEL_SUCCESS : KZQ6X_THERMAL_ALARM_FAILED;
    Registers io{node};
    u32 saved[3] = {};
    u32 thresholds_written = 0;
    const u32 override_value = io.Read(kOverride);
    if (!io.failed && (override_value & kOverrideOn)) {
        io.Write(kOverride, override_value & ~kOverrideOn);
        ZelDelayMilliseconds(10);
    }
    // The sign first: a temperature below zero is not an overheated part.
    const int current = io.failed ? 0 : Decode(io.Read(kSensor) & 0x1FF);
    if (io.failed) {
        // A temperature not read is neither judged nor walked from.
        result = KZQ6X_THERMAL_ALARM_FAILED;
        if (held)
            semaphore.Give();
        held = false;
    } else if (current > kOverheated) {
        ZelMaskedDebugPrint(kFailMask, "The adapter is overheated. Restart the computer or replace the network "
                                       "adapter if the problem persists.");
        result = KZQ6X_OVERHEATED;
        if (held)
            semaphore.Give();
        held = false;
    } else if (held) {
        const Observation states[7] = {{current, false, false, false}, {111, true, false, false},
                                       {116, true, true, false},       {121, true, true, true},
                                       {109, true, true, false},       {104, true, false, false},
                                       {99, false, false, false}};
        Observation previous = {current - 1, false, false, false};
        // A threshold whose value could not be read is not written, so
        // that none is put back over what it held.
        for (u32 i = 0; i < 3 && !io.failed; i++) {
            saved[i] = io.Read(kThresholds[i]);
            if (io.failed)
                break;
            io.Write(kThresholds[i], kThresholdValues[i]);
            thresholds_written = i + 1;
        }
        if (!io.failed)
            io.Write(kOverride, Encode(current) | kOverrideOn);
        semaphore.Give();
        held = false;
        if (io.failed)
            result = KZQ6X_THERMAL_ALARM_FAILED;
        else
            ZelDelayMilliseconds(500);
        int forced = current;
        u32 s = 0;
        while (result == ZEL_SUCCESS && s < 7) {
            if (!semaphore.Take()) {
                result = KZQ6X_THERMAL_ALARM_FAILED;
                break;
            }
            io.Write(kOverride, Encode(forced) | kOverrideOn);
            ZelDelayMilliseconds(50);
            const u32 alarms = io.failed ? 0 : io.Read(kAlarms);
            semaphore.Give();
            // An alarm state not forced or not read is no observation.
            if (io.failed) {
                result = KZQ6X_THERMAL_ALARM_FAILED;
                break;
            }
            const Observation seen = {forced, (alarms >> 30 & 1) != 0, (alarms >> 1 & 1) != 0, (alarms & 1) != 0};
            ZelMaskedDebugPrint(kInfoMask, "Thermal state : %d\t%03d\t%s\t%s\t%s\n", s, forced, Flag(seen.first),
                                Flag(seen.second), Flag(seen.third));
            if (!(seen == previous)) {
                if (!(seen == states[s])) {
                    result = KZQ6X_THERMAL_ALARM_FAILED;
                    break;
                }
                if (++s == 7)
                    break;
            }
            const bool rising = s <= 3;
            forced += rising ? 1 : -1;
            if (rising ? forced > states[s].temperature : forced < states[s].temperature) {
                result = KZQ6X_THERMAL_ALARM_FAILED;
                break;
            }
            previous = seen;
            previous.temperature = forced;
        }
        if (result == KZQ6X_THERMAL_ALARM_FAILED)
            ZelMaskedDebugPrint(kFailMask, "Thermal alarm test failed\n");
    }
    // On every road: the override off and the thresholds as they were. An
    // override that cannot be read is switched off all the same; a clean-up
    // access that fails is the answer of a test that had passed.
    if (held || semaphore.Take()) {
        Registers cleanup{node};
        cleanup.Write(kOverride, cleanup.Read(kOverride) & ~kOverrideOn);
        for (u32 i = 0; i < thresholds_written; i++)
            cleanup.Write(kThresholds[i], saved[i]);
        semaphore.Give();
        if (cleanup.failed && result == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFailMask, "Thermal alarm test failed\n");
            result = KZQ6X_THERMAL_ALARM_FAILED;
        }
    }
    return result;
}
