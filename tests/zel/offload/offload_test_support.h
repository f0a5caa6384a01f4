// Fixture of the offload tests: the simulated gigabit port as a given MAC
// kind (by device ID), opened with transmit and receive so the offload
// capabilities and defaults are in place, its units on and MAC loopback set;
// the port's offload units (SA tables, classification, timer) at hand.
#ifndef ZKT_TESTS_ZEL_OFFLOAD_OFFLOAD_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_OFFLOAD_OFFLOAD_TEST_SUPPORT_H

#include <string>

#include "../debug_capture_support.h"
#include "../queues/queue_test_support.h"
#include "sim/gigabit/gbe_security_offloads.h"
#include "zel/adapters/module0/kzq6x_offload.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_timesync_calls.h"
#include "tests/support/test_paths.h"

namespace zkt::test {

// Device IDs of the MAC kinds these tests use (module-0 codes 61, 62, 64, 68).
constexpr u16 kZv15Id = 0x12D1;
constexpr u16 kZv16Id = 0x12E1;
constexpr u16 kZv20Id = 0x12F1;
constexpr u16 kJq40Id = 0x1321;

class OffloadUnitTest : public QueueTest {
protected:
    // Opens the port as the given kind with transmit and receive, starts it,
    // switches on its units and MAC loopback.
    void OpenAs(u16 device_id)
    {
        SetDeviceId(device_id);
        OpenLooped();
    }
    zkt::sim::GbeOffloadUnits &units() { return model().offloads(); }
    u32 Reg(u32 offset) { return regs().Peek(offset); }
    u32 Code() { return ZEL_MAC_TYPE_FAMILY_INDEX(adapter().MacType); }
};

} // namespace zkt::test

#endif
