// The root-port operations over the access layer's PCI Express calls.
#include "root_port_ops.h"

#include <set>

#include "zel_os.h"
#include "zel_pciexp.h"

namespace root_port {

namespace {

constexpr u32 kVendorDword = 0, kStatusDword = 1, kHeaderDword = 3, kCapPointerDword = 13, kBridgeControlDword = 15;
constexpr u32 kFirstExtendedDword = 64, kDwords = 1024;
constexpr u32 kCapPciExpress = 0x10, kCapPowerManagement = 0x01, kExtCapSecondaryPcie = 0x0019;
constexpr u32 kPmeStatus = 1u << 15;
constexpr u32 kSecondaryBusReset = 1u << 22;
constexpr u32 kLinkDisable = 1u << 4, kRetrainLink = 1u << 5;
constexpr u32 kResetHoldMs = 500, kResetSettleMs = 500;
constexpr u32 kMaxClassic = 48, kMaxExtended = 480;
constexpr u32 kSavedDwords = 64;

bool Located(const DEVICE_LOCATION &location)
{
    return location.Bus != 0 || location.DeviceFunction != 0;
}

// A read-modify-write of the low half of a dword; the upper half is written
// as 0 so that write-one-to-clear status bits there stay as they are.
u32 ModifyLowHalf(const DEVICE_LOCATION &port, u32 index, u32 clear, u32 set)
{
    u32 value = 0;
    if (const u32 status = ZelReadPciExConfig32(port, index, &value))
        return status;
    return ZelWritePciExConfig32(port, index, ((value & ~clear) | set) & 0xFFFF);
}

// The configuration of the present functions of a device.
struct Saved {
    DEVICE_LOCATION function;
    std::vector<u32> dwords;
};

std::vector<Saved> SaveFunctions(const DEVICE_LOCATION &self)
{
    std::vector<Saved> saved;
    for (u8 function = 0; function < 8; function++) {
        Saved entry{self, {}};
        entry.function.DeviceFunction = static_cast<u8>((self.DeviceFunction & 0x1F) | function << 5);
        u32 id = 0;
        if (ZelReadPciExConfig32(entry.function, kVendorDword, &id) != 0 || (id & 0xFFFF) == 0xFFFF)
            continue;
        entry.dwords.resize(kSavedDwords);
        for (u32 i = 0; i < kSavedDwords; i++)
            ZelReadPciExConfig32(entry.function, i, &entry.dwords[i]);
        saved.push_back(entry);
    }
    return saved;
}

// The bits of each saved dword that are written back. Status bits that a
// written one clears are left out, so that what the function logged since
// the reset (errors of the link's training, bandwidth changes, a PME) stays
// for the diagnostics to read: a bridge header's secondary status, the
// status halves of the PCI Express capability and PME Status in the power
// management capability.
std::vector<u32> WrittenBits(const std::vector<u32> &dwords)
{
    std::vector<u32> bits(dwords.size(), 0xFFFFFFFFu);
    if (((dwords[kHeaderDword] >> 16) & 0x7F) == 1)
        bits[7] = 0xFFFF;
    u32 next = (dwords[kCapPointerDword] & 0xFF) > 3 ? (dwords[kCapPointerDword] & 0xFF) / 4 : 0;
    std::set<u32> seen;
    for (; next != 0 && next < dwords.size() && seen.insert(next).second; next = ((dwords[next] >> 8) & 0xFF) / 4) {
        const u32 id = dwords[next] & 0xFF;
        if (id == kCapPowerManagement && next + 1 < dwords.size())
            bits[next + 1] &= ~kPmeStatus;
        if (id != kCapPciExpress)
            continue;
        // Device, Link, Slot and Root Status, Link Status 2.
        for (u32 status : {2u, 4u, 6u, 8u, 12u})
            if (next + status < dwords.size())
                bits[next + status] &= 0xFFFF;
    }
    return bits;
}

// Dwords 2 and up, then the command register (after the BARs).
void RestoreFunctions(const std::vector<Saved> &saved)
{
    for (const Saved &entry : saved) {
        const std::vector<u32> bits = WrittenBits(entry.dwords);
        for (u32 i = 2; i < kSavedDwords; i++)
            ZelWritePciExConfig32(entry.function, i, entry.dwords[i] & bits[i]);
        ZelWritePciExConfig32(entry.function, 1, entry.dwords[1] & 0xFFFF);
    }
}

} // namespace

u32 Find(const DEVICE_LOCATION &self, DEVICE_LOCATION &port, bool validate)
{
    port = {};
    if (const u32 status = ZelGetPciExpParentBridge(&self, &port))
        return status;
    if (!Located(port))
        return 1;
    if (!validate)
        return 0;
    u32 value = 0;
    if (const u32 status = ZelReadPciExConfig32(port, kVendorDword, &value))
        return status;
    if ((value & 0xFFFF) == 0xFFFF)
        return 1;
    if (const u32 status = ZelReadPciExConfig32(port, kStatusDword, &value))
        return status;
    if (!(value >> 20 & 1))
        return 1;
    value = 0;
    ZelReadPciExConfig32(port, kHeaderDword, &value);
    return ((value >> 16) & 0x7F) == 1 ? 0 : 1;
}

u32 ClassicCapabilities(const DEVICE_LOCATION &port, u32 id, std::vector<u32> &found)
{
    u32 pointer = 0;
    if (const u32 status = ZelReadPciExConfig32(port, kCapPointerDword, &pointer))
        return status;
    u32 next = (pointer & 0xFF) > 3 ? (pointer & 0xFF) / 4 : 0;
    std::set<u32> seen;
    for (u32 step = 0; next != 0 && step < kMaxClassic && seen.insert(next).second; step++) {
        u32 header = 0;
        if (ZelReadPciExConfig32(port, next, &header) != 0)
            header = 0;
        if ((header & 0xFF) == id)
            found.push_back(next);
        next = ((header >> 8) & 0xFF) / 4;
    }
    return 0;
}

u32 ExtendedCapabilities(const DEVICE_LOCATION &port, u32 id, bool strict, std::vector<u32> &found)
{
    u32 header = 0;
    if (const u32 status = ZelReadPciExConfig32(port, kFirstExtendedDword, &header))
        return status;
    if (header == 0)
        return 1;
    u32 next = header >> 22;
    std::set<u32> seen;
    for (u32 step = 0; next > kFirstExtendedDword && next < kDwords && step < kMaxExtended && seen.insert(next).second;
         step++) {
        if (const u32 status = ZelReadPciExConfig32(port, next, &header)) {
            if (strict)
                return status;
            header = 0;
        }
        if ((header & 0xFFFF) == id)
            found.push_back(next);
        next = header >> 22;
    }
    return 0;
}

u32 SecondaryBusReset(const DEVICE_LOCATION &self, bool validate)
{
    DEVICE_LOCATION port;
    if (const u32 status = Find(self, port, validate))
        return status;
    // The functions of the device lose their configuration in the reset:
    // keep it and put it back once the bus has settled.
    const std::vector<Saved> saved = SaveFunctions(self);
    u32 value = 0;
    if (const u32 status = ZelReadPciExConfig32(port, kBridgeControlDword, &value))
        return status;
    if (const u32 status = ZelWritePciExConfig32(port, kBridgeControlDword, value | kSecondaryBusReset))
        return status;
    ZelDelayMilliseconds(kResetHoldMs);
    if (const u32 status = ZelReadPciExConfig32(port, kBridgeControlDword, &value))
        return status;
    if (const u32 status = ZelWritePciExConfig32(port, kBridgeControlDword, value & ~kSecondaryBusReset))
        return status;
    ZelDelayMilliseconds(kResetSettleMs);
    RestoreFunctions(saved);
    return 0;
}

u32 LinkDisable(const DEVICE_LOCATION &self, bool disable)
{
    DEVICE_LOCATION port;
    if (const u32 status = Find(self, port, true))
        return status;
    std::vector<u32> express;
    if (const u32 status = ClassicCapabilities(port, kCapPciExpress, express))
        return status;
    for (u32 cap : express)
        if (const u32 status = ModifyLowHalf(port, cap + 4, kLinkDisable, disable ? kLinkDisable : 0))
            return status;
    return 0;
}

u32 PerformEq(const DEVICE_LOCATION &self)
{
    DEVICE_LOCATION port;
    if (const u32 status = Find(self, port, true))
        return status;
    std::vector<u32> secondary;
    if (const u32 status = ExtendedCapabilities(port, kExtCapSecondaryPcie, false, secondary))
        return status;
    for (u32 cap : secondary) {
        u32 value = 0;
        if (const u32 status = ZelReadPciExConfig32(port, cap + 1, &value))
            return status;
        if (const u32 status = ZelWritePciExConfig32(port, cap + 1, value | 1))
            return status;
    }
    std::vector<u32> express;
    if (const u32 status = ClassicCapabilities(port, kCapPciExpress, express))
        return status;
    for (u32 cap : express) {
        if (const u32 status = ModifyLowHalf(port, cap + 12, 0xF, 3))
            return status;
        if (const u32 status = ModifyLowHalf(port, cap + 4, 0, kRetrainLink))
            return status;
    }
    return 0;
}

u32 PartnerPreset(const DEVICE_LOCATION &self, u32 lane, u32 &preset)
{
    DEVICE_LOCATION port;
    if (const u32 status = Find(self, port, true))
        return status;
    std::vector<u32> secondary;
    if (const u32 status = ExtendedCapabilities(port, kExtCapSecondaryPcie, true, secondary))
        return status;
    u32 found = 0;
    for (u32 cap : secondary) {
        u32 value = 0;
        if (const u32 status = ZelReadPciExConfig32(port, cap + 3 + lane / 2, &value))
            return status;
        found = (lane & 1) ? (value >> 16) & 0xF : value & 0xF;
    }
    preset = found;
    return 0;
}

} // namespace root_port
