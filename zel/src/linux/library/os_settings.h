// Values the OS layer takes as settings: paths and names of the platform.
#ifndef ZEL_OS_SETTINGS_H
#define ZEL_OS_SETTINGS_H

#include <string>

#include "zel_os.h"

namespace zel::os {

struct OsSettings {
    // The OS layer's own log, appended when debug lines go to no other file.
    std::string log_file = "/var/log/ovklinux.log";

    // The kernel driver.
    std::string driver_device = "/dev/zel";
    std::string driver_proc_devices_name = " zel"; // with the leading blank
    std::string driver_module_name = "ovklinux";
    // The module file; %s stands for the kernel release.
    std::string driver_module_path = "/lib/modules/%s/kernel/drivers/net/ovklinux.ko";
    // The module file on the special platform, a host whose node name equals
    // special_platform_node (empty: no such platform).
    std::string driver_module_path_special = "/lib/modules/%s/kernel/drivers/net/ovklinux/ovklinux.ko";
    std::string special_platform_node;
    // The required driver version prefix "major.minor".
    int driver_version_major = ZEL_DRIVER_VERSION_MAJOR;
    int driver_version_minor = ZEL_DRIVER_VERSION_MINOR;
    // The kernel log line that tells that the processor's IOMMU is on.
    std::string iommu_banner = "Corvane-IOMMU: enabled";

    // The memory device used to map device memory without the kernel driver.
    std::string memory_device = "/dev/mem";

    // Where the kernel's device file system is mounted; the PCI devices and
    // slots are found below it ("bus/pci/devices", "bus/pci/slots").
    std::string sysfs_root = "/sys";

    // The module names of the OS network drivers, by base-driver id: 0 the
    // gigabit, 1 the 10-gigabit, 3 the 40-gigabit and 5 the 100-gigabit driver.
    std::string base_driver_gigabit = "pyrk";
    std::string base_driver_10_gigabit = "dulme";
    std::string base_driver_40_gigabit = "ulvo";
    std::string base_driver_100_gigabit = "ozuk";
    // Where the kernel's module files and their indexes are found (the
    // kernel release is appended), for the versions of modules not loaded.
    std::string modules_directory = "/lib/modules";

    // The maker's OEM ID in the iSCSI boot firmware table (5 characters).
    std::string ibft_oem_id = "CORVN";
};

OsSettings &Settings();

struct SystemIdentity;
// The kernel driver's module file for a system: the special platform's path
// when the node name says so, the kernel release in place of "%s".
std::string DriverModuleFilePath(const SystemIdentity &identity);

} // namespace zel::os

#endif
