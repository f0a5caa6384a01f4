// The Linux OS layer's part of opening and releasing an adapter: the
// kernel-driver and driverless roads, the shared record for interrupts, and
// what the open asks of the OS network driver bound to the device.
#ifndef ZEL_OS_ADAPTER_H
#define ZEL_OS_ADAPTER_H

#include "adapter_os.h"
#include "device_context.h"

ZEL_API STATUS_CODE _ZelOsSpecInitializeAdapterWithZktDriver(DEVICE_LOCATION location, ZEL_DEVICE *device,
                                                             ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelOsSpecInitializeAdapterInDriverlessMode(DEVICE_LOCATION location, ZEL_DEVICE *device,
                                                                ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelOsSpecReleaseAdapterInZktMode(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelOsSpecReleaseAdapterInDriverlessMode(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelFillDeviceContext(ADAPTER_STRUCTURE *adapter, DEVICE_LOCATION location,
                                          DEVICE_CONTEXT *context);

namespace zel::os {

// What the adapter open needs of the OS network driver of a device: its name
// and interface, whether it is bound, stopping and starting it, and the
// driverless connection. Unless others are installed, the open uses the OS
// network driver found through sysfs (OsNetworkDriver in netdriver.h);
// NoBaseDriver() finds none, so every open goes on without one.
struct BaseDriverOperations {
    STATUS_CODE (*find_name)(DEVICE_LOCATION location, char *name, u64 size);
    STATUS_CODE (*find_interface)(DEVICE_LOCATION location, const char *driver, char *interface_name);
    u8 (*is_available)(const DEVICE_LOCATION *location);
    u8 (*is_bound)(DEVICE_LOCATION location, const char *driver);
    STATUS_CODE (*stop)(ADAPTER_STRUCTURE *adapter);
    STATUS_CODE (*start)(ADAPTER_STRUCTURE *adapter);
    STATUS_CODE (*connect)(ADAPTER_STRUCTURE *adapter);
    STATUS_CODE (*disconnect)(ADAPTER_STRUCTURE *adapter);
};

const BaseDriverOperations &NoBaseDriver();
// Installs the operations the adapter open uses; null puts the OS network driver back.
void SetBaseDriverOperations(const BaseDriverOperations *operations);

} // namespace zel::os

#endif
