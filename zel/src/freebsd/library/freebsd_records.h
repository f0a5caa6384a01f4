// The FreeBSD records and request codes the layer uses: the pci(4) requests on
// /dev/pci, the port request on /dev/io and the kernel driver's request codes.
// On FreeBSD they come from the system headers; elsewhere (the stand-in host)
// the layer uses copies of the same layout, checked by size.
#ifndef ZEL_FREEBSD_RECORDS_H
#define ZEL_FREEBSD_RECORDS_H

#include <stddef.h>

#include "zel_types.h"

#if defined(__FreeBSD__)
#include <sys/types.h>
#include <sys/ioctl.h>
#include <sys/pciio.h>
#include <dev/io/iodev.h>

typedef struct pcisel BSD_PCI_SELECTOR;
typedef struct pci_io BSD_PCI_IO;
typedef struct pci_conf BSD_PCI_CONF;
typedef struct pci_conf_io BSD_PCI_CONF_IO;
typedef struct iodev_pio_req BSD_PIO_REQUEST;
#define BSD_PCIOCGETCONF PCIOCGETCONF
#define BSD_PCIOCREAD PCIOCREAD
#define BSD_PCIOCWRITE PCIOCWRITE
#define BSD_IODEV_PIO IODEV_PIO
#define BSD_PCI_GETCONF_LAST_DEVICE PCI_GETCONF_LAST_DEVICE
#define BSD_PCI_GETCONF_LIST_CHANGED PCI_GETCONF_LIST_CHANGED
#define BSD_PCI_GETCONF_MORE_DEVS PCI_GETCONF_MORE_DEVS
#define BSD_PCI_GETCONF_ERROR PCI_GETCONF_ERROR
#define BSD_IODEV_PIO_READ IODEV_PIO_READ
#define BSD_IODEV_PIO_WRITE IODEV_PIO_WRITE

#else

typedef struct _BSD_PCI_SELECTOR {
    u32 pc_domain;
    u8 pc_bus;
    u8 pc_dev;
    u8 pc_func;
    u8 reserved;
} BSD_PCI_SELECTOR;

typedef struct _BSD_PCI_IO {
    BSD_PCI_SELECTOR pi_sel;
    s32 pi_reg;
    s32 pi_width;
    u32 pi_data;
} BSD_PCI_IO;

typedef struct _BSD_PCI_CONF {
    BSD_PCI_SELECTOR pc_sel;
    u8 pc_hdr;
    u16 pc_subvendor;
    u16 pc_subdevice;
    u16 pc_vendor;
    u16 pc_device;
    u8 pc_class;
    u8 pc_subclass;
    u8 pc_progif;
    u8 pc_revid;
    char pd_name[17];
    u64 pd_unit;
} BSD_PCI_CONF;

typedef struct _BSD_PCI_CONF_IO {
    u32 pat_buf_len;
    u32 num_patterns;
    void *patterns;
    u32 match_buf_len;
    u32 num_matches;
    BSD_PCI_CONF *matches;
    u32 offset;
    u32 generation;
    u32 status;
} BSD_PCI_CONF_IO;

typedef struct _BSD_PIO_REQUEST {
    u32 access;
    u32 port;
    u32 width;
    u32 val;
} BSD_PIO_REQUEST;

#define BSD_PCIOCGETCONF 0xC0307005ul
#define BSD_PCIOCREAD 0xC0147002ul
#define BSD_PCIOCWRITE 0xC0147003ul
#define BSD_IODEV_PIO 0xC0104900ul
#define BSD_PCI_GETCONF_LAST_DEVICE 0u
#define BSD_PCI_GETCONF_LIST_CHANGED 1u
#define BSD_PCI_GETCONF_MORE_DEVS 2u
#define BSD_PCI_GETCONF_ERROR 3u
#define BSD_IODEV_PIO_READ 0u
#define BSD_IODEV_PIO_WRITE 1u

static_assert(sizeof(BSD_PCI_IO) == 20, "pci_io is 20 bytes");
static_assert(sizeof(BSD_PCI_CONF_IO) == 48, "pci_conf_io is 48 bytes");
static_assert(sizeof(BSD_PCI_CONF) == 48, "pci_conf is 48 bytes");
static_assert(sizeof(BSD_PIO_REQUEST) == 16, "iodev_pio_req is 16 bytes");

// A read-and-write request's code: direction bits, the record's length, the
// group letter and the number.
constexpr unsigned long BsdReadWriteRequest(unsigned long group, unsigned long number, unsigned long length)
{
    return 0xC0000000ul | ((length & 0x1FFFul) << 16) | (group << 8) | number;
}
static_assert(BsdReadWriteRequest('p', 5, sizeof(BSD_PCI_CONF_IO)) == BSD_PCIOCGETCONF, "PCIOCGETCONF");
static_assert(BsdReadWriteRequest('p', 2, sizeof(BSD_PCI_IO)) == BSD_PCIOCREAD, "PCIOCREAD");
static_assert(BsdReadWriteRequest('p', 3, sizeof(BSD_PCI_IO)) == BSD_PCIOCWRITE, "PCIOCWRITE");
static_assert(BsdReadWriteRequest('I', 0, sizeof(BSD_PIO_REQUEST)) == BSD_IODEV_PIO, "IODEV_PIO");
#endif

// One PCIOCGETCONF pattern (56 bytes) the OS network driver lookup sends:
// the selector, the driver name and unit, the match flags (15: domain, bus,
// device and function), vendor, device and class.
#pragma pack(push, 1)
typedef struct _BSD_PCI_MATCH_PATTERN {
    BSD_PCI_SELECTOR Selector;
    char Name[17];
    u8 Reserved[7];
    u64 Unit;
    u32 Flags;
    u32 Vendor;
    u32 Device;
    u8 Class;
    u8 Reserved2[3];
} BSD_PCI_MATCH_PATTERN;
#pragma pack(pop)
static_assert(sizeof(BSD_PCI_MATCH_PATTERN) == 56, "match pattern is 56 bytes");
#define ZEL_BSD_MATCH_LOCATION 15u

// The kernel driver's request block and codes: read and written, 4,104 bytes,
// group byte 0x80, the request group as number.
#define ZEL_BSD_REQUEST_SIZE 4104u
#define ZEL_BSD_REQUEST_CODE(group) (0xD0088000ul + (unsigned long)(group))
static_assert(ZEL_BSD_REQUEST_CODE(0) == (0xC0000000ul | ((unsigned long)ZEL_BSD_REQUEST_SIZE << 16) | 0x8000ul),
              "kernel driver request code");

#endif
