// The FreeBSD stand-in's /dev/pci (the function list and configuration
// registers of the simulated machine, segments as domains) and /dev/io (the
// models' ports).
#include <errno.h>
#include <string.h>

#include <algorithm>

#include "freebsd_records.h"
#include "sim/freebsd/freebsd_standin.h"

namespace zkt::sim {

namespace {

int RefuseBus(int error)
{
    errno = error;
    return -1;
}

bool ValidWidth(u32 width)
{
    return width == 1 || width == 2 || width == 4;
}

} // namespace

int FreeBsdStandIn::PortRequest(void *record)
{
    BSD_PIO_REQUEST &request = *(BSD_PIO_REQUEST *)record;
    if (port_requests_fail)
        return RefuseBus(EIO);
    if (!ValidWidth(request.width) || request.port > 0xFFFF)
        return RefuseBus(EINVAL);
    if (request.access == BSD_IODEV_PIO_READ) {
        request.val = sim_.machine.ReadPort(request.port, request.width);
        return 0;
    }
    if (request.access == BSD_IODEV_PIO_WRITE) {
        sim_.machine.WritePort(request.port, request.width, request.val);
        return 0;
    }
    return RefuseBus(EINVAL);
}

int FreeBsdStandIn::PciRequest(unsigned long request, void *record)
{
    if (request == BSD_PCIOCGETCONF)
        return ListFunctions(record);
    if (request != BSD_PCIOCREAD && request != BSD_PCIOCWRITE)
        return RefuseBus(ENOTTY);
    BSD_PCI_IO &io = *(BSD_PCI_IO *)record;
    const u32 width = (u32)io.pi_width;
    if (!ValidWidth(width) || io.pi_reg < 0 || (io.pi_reg & (io.pi_width - 1)) != 0)
        return RefuseBus(EINVAL);
    const PciAddress at{(u16)io.pi_sel.pc_domain, io.pi_sel.pc_bus, io.pi_sel.pc_dev, io.pi_sel.pc_func};
    SimFunction *function = sim_.machine.Find(at);
    if (!function || !function->powered())
        return RefuseBus(ENODEV);
    const u32 offset = (u32)io.pi_reg;
    if (offset + width > function->config_size())
        return RefuseBus(EINVAL);
    if (ConfigAccessFails(function, offset, width, request == BSD_PCIOCWRITE, sim_.clock))
        return RefuseBus(EIO);
    if (request == BSD_PCIOCREAD)
        io.pi_data = function->ConfigRead(offset, width);
    else
        function->ConfigWrite(offset, width, io.pi_data);
    return 0;
}

// One listing request: the functions from the request's offset on, as many
// as the match buffer holds; the offset and generation go back for the next.
int FreeBsdStandIn::ListFunctions(void *record)
{
    BSD_PCI_CONF_IO &io = *(BSD_PCI_CONF_IO *)record;
    // One location pattern at most (the OS network driver lookup).
    const BSD_PCI_MATCH_PATTERN *pattern = nullptr;
    if (io.num_patterns == 1 && io.pat_buf_len == sizeof(BSD_PCI_MATCH_PATTERN) && io.patterns &&
        ((const BSD_PCI_MATCH_PATTERN *)io.patterns)->Flags == ZEL_BSD_MATCH_LOCATION)
        pattern = (const BSD_PCI_MATCH_PATTERN *)io.patterns;
    else if (io.num_patterns != 0 || io.pat_buf_len != 0)
        return RefuseBus(EINVAL);
    if (!io.matches || io.match_buf_len < sizeof(BSD_PCI_CONF))
        return RefuseBus(EINVAL);
    io.num_matches = 0;
    if (list_changed || (io.offset != 0 && io.generation != generation_)) {
        io.status = BSD_PCI_GETCONF_LIST_CHANGED;
        return 0;
    }
    const std::vector<SimFunction *> present = sim_.machine.Present();
    const u32 room = io.match_buf_len / (u32)sizeof(BSD_PCI_CONF);
    u32 index = io.offset;
    while (index < present.size() && io.num_matches < room) {
        SimFunction &function = *present[index];
        if (pattern) {
            const BSD_PCI_SELECTOR &want = pattern->Selector;
            const PciAddress &at = function.address();
            if (at.segment != want.pc_domain || at.bus != want.pc_bus || at.device != want.pc_dev ||
                at.function != want.pc_func) {
                index++;
                continue;
            }
        }
        BSD_PCI_CONF &match = io.matches[io.num_matches++];
        memset(&match, 0, sizeof(match));
        const PciAddress &at = function.address();
        match.pc_sel.pc_domain = at.segment;
        match.pc_sel.pc_bus = at.bus;
        match.pc_sel.pc_dev = at.device;
        match.pc_sel.pc_func = at.function;
        match.pc_hdr = (u8)function.ConfigRead(0x0E, 1);
        match.pc_vendor = (u16)function.ConfigRead(0x00, 2);
        match.pc_device = (u16)function.ConfigRead(0x02, 2);
        match.pc_subvendor = (u16)function.ConfigRead(0x2C, 2);
        match.pc_subdevice = (u16)function.ConfigRead(0x2E, 2);
        match.pc_revid = (u8)function.ConfigRead(0x08, 1);
        match.pc_progif = (u8)function.ConfigRead(0x09, 1);
        match.pc_subclass = (u8)function.ConfigRead(0x0A, 1);
        match.pc_class = (u8)function.ConfigRead(0x0B, 1);
        // A bound OS driver shows with its name and unit (its place among
        // the functions bound to the same driver).
        const std::string &driver = function.os_driver();
        if (!driver.empty()) {
            strncpy(match.pd_name, driver.c_str(), sizeof(match.pd_name) - 1);
            match.pd_unit = (u64)std::count_if(present.begin(), present.begin() + index,
                                               [&driver](SimFunction *f) { return f->os_driver() == driver; });
        }
        index++;
    }
    io.offset = index;
    io.generation = generation_;
    io.status = index < present.size() ? BSD_PCI_GETCONF_MORE_DEVS : BSD_PCI_GETCONF_LAST_DEVICE;
    return 0;
}

} // namespace zkt::sim
