// Helpers the PCI, PCI Express and slot-control calls share: the location
// used for configuration accesses, the substitution of a configuration
// image's IDs, scan passes with their retries, and the list of devices a
// count query and a scan give.
#ifndef ZEL_PCI_INTERNAL_H
#define ZEL_PCI_INTERNAL_H

#include <string.h>

#include "zel_os.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace zel::pci {

// The location configuration accesses use: a full (tagged) location record
// contributes its first four bytes only.
inline DEVICE_LOCATION ConfigLocation(const DEVICE_LOCATION &location)
{
    if (!ZelIsDeviceLocationAZelDeviceLocation(&location))
        return location;
    DEVICE_LOCATION copy = {};
    memcpy(&copy, &location, 4);
    return copy;
}

// Dword accesses inside a space of limit dwords (64 or 1024): an index past
// it or a null out value gives 1 before the device is asked.
STATUS_CODE ReadDword(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u32 *value);
STATUS_CODE WriteDword(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u32 value);
// A dword read with the bytes the mask does not select cleared.
STATUS_CODE ReadDwordBytes(const DEVICE_LOCATION &location, u32 dword_index, u32 limit, u8 byte_mask, u32 *value);

// Same bus, device, function and segment.
inline bool SameFunction(const DEVICE_LOCATION &first, const DEVICE_LOCATION &second)
{
    return first.Bus == second.Bus && first.DeviceFunction == second.DeviceFunction &&
           first.Segment == second.Segment;
}

// Writes the maker's vendor ID and the substitute device ID into bytes 0-3
// of an image when a substitution is registered for the location.
void ApplySubstitution(const DEVICE_LOCATION &location, u8 *image);

// One pass of a scan: records at most capacity locations (or only counts
// without an array) into *found.
using ScanPass = STATUS_CODE (*)(DEVICE_LOCATION *locations, u32 capacity, u32 *found);

// Where a scan pass puts what it finds: at most capacity locations, or only
// a count without an array.
class ScanRecorder {
public:
    ScanRecorder(DEVICE_LOCATION *locations, u32 capacity, u32 *found)
        : locations_(locations), capacity_(capacity), found_(found)
    {
        *found_ = 0;
    }
    // Records one function; false once the array is full.
    bool Add(const DEVICE_LOCATION &location)
    {
        if (locations_) {
            if (*found_ >= capacity_)
                return false;
            locations_[*found_] = location;
        }
        (*found_)++;
        return !locations_ || *found_ < capacity_;
    }

private:
    DEVICE_LOCATION *locations_;
    u32 capacity_;
    u32 *found_;
};

// Probes the devices of one bus by configuration reads (read(location, dword
// index, &value) answering a status): function 0 of each device, and
// functions 1-7 of a multi-function one. A function is present when dword 0
// reads neither 0 nor all ones. A read that fails reads all ones, as a
// failed configuration request does on the bus: for dword 0 nothing is
// there, and a header that cannot be read has the multi-function bit set,
// so the device's other functions are probed each on its own. The scan
// records what it can read. False when the recorder is full.
template <typename Read> bool ProbeBus(u8 segment, u8 bus, Read read, ScanRecorder &recorder)
{
    auto dword = [&](const DEVICE_LOCATION &location, u32 index) {
        u32 value = 0;
        return read(location, index, &value) == ZEL_SUCCESS ? value : 0xFFFFFFFFu;
    };
    auto present = [&](const DEVICE_LOCATION &location) {
        const u32 id = dword(location, 0);
        return id != 0 && id != 0xFFFFFFFFu;
    };
    for (u8 device = 0; device < 32; device++) {
        DEVICE_LOCATION location = {};
        location.Bus = bus;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, 0);
        location.Segment = segment;
        if (!present(location))
            continue;
        if (!recorder.Add(location))
            return false;
        if (!(dword(location, 3) & 0x00800000u))
            continue;
        for (u8 function = 1; function < 8; function++) {
            location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
            if (present(location) && !recorder.Add(location))
                return false;
        }
    }
    return true;
}

// The count-query and array protocol of the bus scans, with up to five
// passes while a pass finds nothing.
STATUS_CODE RunScan(ScanPass pass, DEVICE_LOCATION *locations, u32 *count);

// The devices of a count query and a scan, in a zeroed array of the OS
// layer's heap.
class DeviceList {
public:
    enum class Result { Listed, NoDevices, NoMemory, ScanFailed };

    DeviceList() = default;
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;
    ~DeviceList()
    {
        if (list_)
            ZelFreeMemory(list_);
    }

    // The scan's status is in status() afterwards.
    Result Scan(STATUS_CODE (*scan)(DEVICE_LOCATION *, u32 *) = ZelScanPciBus);

    // What a caller answers when it gets no list; kScanStatus stands for the
    // status of the scan itself.
    static constexpr STATUS_CODE kScanStatus = 0xFFFFFFFFu;
    struct Answers {
        STATUS_CODE no_devices;
        STATUS_CODE no_memory;
        STATUS_CODE scan_failed;
    };
    // Scans; true with a list, else false with the caller's answer.
    bool Scan(const Answers &answers, STATUS_CODE *answer);

    STATUS_CODE status() const { return status_; }
    u32 count() const { return count_; }
    const DEVICE_LOCATION &operator[](u32 index) const { return list_[index]; }

private:
    DEVICE_LOCATION *list_ = nullptr;
    u32 count_ = 0;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

// Write-one-to-clear bits of status registers. A register shares its dword
// with a control register; writing the dword back with a status bit it read
// as set would clear that bit, so write-backs put 0 there.
constexpr u16 kPciStatusWriteOneToClear = 0xF900;    // status, secondary status
constexpr u16 kDeviceStatusWriteOneToClear = 0x004F; // error bits, emergency power reduction
constexpr u16 kLinkStatusWriteOneToClear = 0xC000;   // bandwidth management
constexpr u16 kSlotStatusWriteOneToClear = 0x011F;   // slot events, data-link state changed
constexpr u16 kLinkStatus2WriteOneToClear = 0x0020;  // equalization request
constexpr u32 kRootStatusWriteOneToClear = 0x00010000u;
constexpr u16 kPowerManagementStatusWriteOneToClear = 0x8000; // PME status

// A control dword (control in the low half) to write back: the status half
// without its write-one-to-clear bits.
inline u32 ControlWriteBack(u32 dword, u16 status_write_one_to_clear)
{
    return dword & ~((u32)status_write_one_to_clear << 16);
}

// Zeroes every write-one-to-clear status bit of a configuration image (256
// or 4096 bytes) that the header and the capabilities the layer knows hold,
// so writing the image back leaves the device's status as it is.
void ClearWriteOneToClearBits(u8 *image, u32 size);
// The same for a PCI Express register set.
void ClearWriteOneToClearBits(PCIEXP_CAP_REG_SET *registers);

} // namespace zel::pci

#endif
