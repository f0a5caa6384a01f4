// Names the FreeBSD layer takes as settings: the kernel driver's module and
// device node, its log file, the device files, the programs it runs and the
// OS network drivers of the families.
#ifndef ZEL_FREEBSD_SETTINGS_H
#define ZEL_FREEBSD_SETTINGS_H

#include <string>

namespace zel::freebsd {

struct BsdSettings {
    std::string driver_device = "/dev/zel";
    std::string module_directory = "/boot/kernel";
    std::string module_name = "ovkfreebsd.ko";
    std::string log_file = "/var/log/ovkfreebsd.log";
    std::string io_device = "/dev/io";
    std::string mem_device = "/dev/mem";
    std::string pci_device = "/dev/pci";
    std::string machine_type = "amd64";
    int driver_version_major = 1;
    int driver_version_minor = 2;

    // Programs, by absolute path.
    std::string kldstat = "/sbin/kldstat";
    std::string kldload = "/sbin/kldload";
    std::string kldunload = "/sbin/kldunload";
    std::string ls = "/bin/ls";
    std::string shell = "/bin/sh";
    std::string clear = "/usr/bin/clear";
    std::string reboot = "/sbin/reboot";
    std::string tail = "/usr/bin/tail";
    std::string ifconfig = "/sbin/ifconfig";
    std::string devctl = "/usr/sbin/devctl";
    std::string sysctl = "/sbin/sysctl";

    // The OS network drivers of the families (the 100-gigabit and 40-gigabit
    // ones leave and come back by detach and attach of the PCI device).
    std::string gigabit_driver = "pyrk";
    std::string ten_gigabit_driver = "dulme";
    std::string forty_gigabit_driver = "dwq";
    std::string hundred_gigabit_driver = "ozuk";

    std::string ModuleFile() const { return module_directory + "/" + module_name; }
};

BsdSettings &Settings();

} // namespace zel::freebsd

#endif
