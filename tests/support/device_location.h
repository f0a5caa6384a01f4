// The location record of a simulated function, as the tests name them.
#ifndef ZKT_TESTS_SUPPORT_DEVICE_LOCATION_H
#define ZKT_TESTS_SUPPORT_DEVICE_LOCATION_H

#include "zel_device.h"

namespace zkt::test {

inline DEVICE_LOCATION DeviceAt(u8 bus, u8 device, u8 function, u8 segment = 0)
{
    DEVICE_LOCATION location = {};
    location.Bus = bus;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
    location.Segment = segment;
    return location;
}

} // namespace zkt::test

#endif
