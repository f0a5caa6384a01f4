// A pluggable SFP module's two-wire memory: the serial-ID page at address
// 0x50 and the diagnostics page at address 0x51, 256 bytes each, behind the
// generic I2C slave interface. Each address keeps its own byte pointer: the
// first byte of a write sets it, further written bytes are stored (unless the
// page is write-protected) and reads continue from it, wrapping within the
// page. An unplugged module answers no address.
//
// A module image can come from a file: the 256 bytes at the first address,
// or, for a paged QSFP module, those followed by the 128 bytes of its upper
// page 03h, which the first address shows at 128-255 while byte 127 (the
// page select, always writable) holds 3. Reads of one offset can be made to
// fail (no acknowledge) on chosen attempts.
#ifndef ZKT_SIM_SFP_MODULE_H
#define ZKT_SIM_SFP_MODULE_H

#include <array>
#include <string>
#include <vector>

#include "sim/blocks/i2c_slave.h"

namespace zkt::sim {

class SfpModule : public I2cSlave {
public:
    static constexpr u8 kIdAddress = 0x50;          // serial ID (bytes 0-255 of the module)
    static constexpr u8 kDiagnosticsAddress = 0x51; // diagnostics (bytes 256-511)
    static constexpr unsigned kPageBytes = 256;

    // Serial-ID fields.
    static constexpr unsigned kIdentifier = 0;   // 0x03: SFP
    static constexpr unsigned kConnector = 2;    // 0x07: LC
    static constexpr unsigned kCompliance = 6;   // Ethernet compliance bits
    static constexpr unsigned kVendorName = 20;  // 16 ASCII bytes, blank padded
    static constexpr unsigned kVendorPart = 40;  // 16 ASCII bytes
    static constexpr unsigned kBaseChecksum = 63;     // sum of bytes 0-62
    static constexpr unsigned kExtendedChecksum = 95; // sum of bytes 64-94
    // Ethernet compliance bits of byte 6.
    static constexpr u8 k1000BaseSx = 0x01;
    static constexpr u8 k1000BaseLx = 0x02;
    static constexpr u8 k1000BaseCx = 0x04;
    static constexpr u8 k1000BaseT = 0x08;
    static constexpr u8 k100BaseLx = 0x10;
    static constexpr u8 k100BaseFx = 0x20;

    // A plugged 1000BASE-SX module with its checksums right; the serial-ID
    // page is write-protected, the diagnostics page is not.
    SfpModule();

    void SetPresent(bool present) { present_ = present; }
    bool present() const { return present_; }
    // Sets the compliance byte and fixes the checksums.
    void SetCompliance(u8 bits);
    void SetVendor(const std::string &name, const std::string &part);
    void SetWriteProtected(u8 address, bool protect);
    // Recomputes bytes 63 and 95 of the serial-ID page.
    void FixChecksums();
    // A module image of 256 bytes (flat) or 384 bytes (paged: 256 and upper
    // page 03h); false with a reason for other sizes.
    bool LoadImage(const std::vector<u8> &image, std::string *error);
    // Reads of `offset` at the first address fail on attempts first to
    // first + count - 1 (counted from 1, from this call on).
    void FailReads(u8 offset, unsigned first, unsigned count);
    // The page select byte's current value (paged modules).
    u8 page_select() const { return memory_[kPageSelect]; }
    static constexpr unsigned kPageSelect = 127;

    // A byte of the module by its 9-bit offset (0-255 serial ID, 256-511
    // diagnostics), without bus traffic.
    u8 Peek(unsigned offset) const { return memory_[offset & 0x1FF]; }
    void Poke(unsigned offset, u8 value) { memory_[offset & 0x1FF] = value; }

    bool Start(u8 address, bool read) override;
    bool WriteByte(u8 value) override;
    u8 ReadByte() override;
    void Stop() override;

    // Transactions seen (starts acknowledged), for tests.
    unsigned transactions() const { return transactions_; }

private:
    static int PageOf(u8 address);
    void PutText(unsigned offset, const std::string &text);

    bool ReadFails();

    std::array<u8, 2 * kPageBytes> memory_{};
    std::array<u8, kPageBytes / 2> page03_{};
    bool paged_ = false;
    int fail_offset_ = -1;
    unsigned fail_first_ = 0, fail_count_ = 0, fail_attempts_ = 0;
    bool present_ = true;
    bool protected_[2] = {true, false};
    u8 pointer_[2] = {0, 0};
    int page_ = -1;          // the addressed page, -1 none
    bool reading_ = false;
    bool offset_given_ = false;
    unsigned transactions_ = 0;
};

} // namespace zkt::sim

#endif
