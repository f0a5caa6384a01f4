// The SFP module's serial-ID and diagnostics memory on the I2C bus.
#include "sim/blocks/sfp_module.h"

#include <algorithm>

namespace zkt::sim {

// Answers the I2C bus from a byte array of two pages: Start selects page and direction, WriteByte
// and ReadByte move through the page, and Stop deselects it. The byte pointers outlive Start and
// Stop, so a master can write an offset, start again for reading and continue from there. The
// constructor and the field setters finish with FixChecksums, because the sums cover the bytes
// they have just changed.
SfpModule::SfpModule()
{
    memory_[kIdentifier] = 0x03;
    memory_[1] = 0x04; // extended identifier: serial ID defined by two-wire access
    memory_[kConnector] = 0x07;
    memory_[kCompliance] = k1000BaseSx;
    memory_[11] = 0x01; // encoding 8B/10B
    memory_[12] = 0x0D; // nominal rate in units of 100 Mb/s
    memory_[92] = 0x68; // diagnostic monitoring implemented, internally calibrated
    PutText(kVendorName, "ZKT SIMULATED");
    PutText(kVendorPart, "SX-1G-SIM");
    FixChecksums();
}

void SfpModule::PutText(unsigned offset, const std::string &text)
{
    // Text past 16 characters is cut; "SX-1G-SIM" gets seven blanks.
    for (unsigned i = 0; i < 16; i++)
        memory_[offset + i] = i < text.size() ? (u8)text[i] : (u8)' ';
}

void SfpModule::SetCompliance(u8 bits)
{
    memory_[kCompliance] = bits;
    FixChecksums();
}

void SfpModule::SetVendor(const std::string &name, const std::string &part)
{
    PutText(kVendorName, name);
    PutText(kVendorPart, part);
    FixChecksums();
}

void SfpModule::SetWriteProtected(u8 address, bool protect)
{
    const int page = PageOf(address);
    if (page >= 0)
        protected_[page] = protect;
}

void SfpModule::FixChecksums()
{
    u8 sum = 0;
    // The sum keeps its low eight bits: 0xFF plus 0x03 gives 0x02. Byte 63 itself belongs to
    // neither sum.
    for (unsigned i = 0; i < kBaseChecksum; i++)
        sum = (u8)(sum + memory_[i]);
    memory_[kBaseChecksum] = sum;
    sum = 0;
    for (unsigned i = 64; i < kExtendedChecksum; i++)
        sum = (u8)(sum + memory_[i]);
    memory_[kExtendedChecksum] = sum;
}

bool SfpModule::LoadImage(const std::vector<u8> &image, std::string *error)
{
    if (image.size() != kPageBytes && image.size() != kPageBytes + kPageBytes / 2) {
        if (error)
            *error = "a module image holds 256 bytes, or 384 with upper page 03h";
        return false;
    }
    // Only the first page is replaced; the diagnostics page stays, and the checksums are taken as
    // the image has them. Its byte 127 also becomes the page select.
    std::copy(image.begin(), image.begin() + kPageBytes, memory_.begin());
    paged_ = image.size() > kPageBytes;
    if (paged_)
        std::copy(image.begin() + kPageBytes, image.end(), page03_.begin());
    return true;
}

void SfpModule::FailReads(u8 offset, unsigned first, unsigned count)
{
    fail_offset_ = offset;
    fail_first_ = first;
    fail_count_ = count;
    fail_attempts_ = 0;
}

// Whether the read now starting (of the first address, at its pointer) is
// one of the failing attempts.
bool SfpModule::ReadFails()
{
    if (fail_offset_ < 0 || pointer_[0] != fail_offset_)
        return false;
    // Only read starts at the chosen offset are counted: with first 2 and count 3, attempts 2, 3
    // and 4 fail and the fifth succeeds.
    const unsigned attempt = ++fail_attempts_;
    return attempt >= fail_first_ && attempt < fail_first_ + fail_count_;
}

int SfpModule::PageOf(u8 address)
{
    if (address == kIdAddress)
        return 0;
    if (address == kDiagnosticsAddress)
        return 1;
    return -1;
}

bool SfpModule::Start(u8 address, bool read)
{
    const int page = present_ ? PageOf(address) : -1;
    if (page < 0) {
        page_ = -1;
        return false;
    }
    // A failed start moves no pointer, so a plain retry meets the same offset and counts as the
    // next attempt.
    if (read && page == 0 && ReadFails()) {
        page_ = -1;
        return false;
    }
    page_ = page;
    reading_ = read;
    offset_given_ = false;
    transactions_++;
    return true;
}

bool SfpModule::WriteByte(u8 value)
{
    if (page_ < 0 || reading_)
        return false;
    u8 &pointer = pointer_[page_];
    if (!offset_given_) {
        pointer = value;
        offset_given_ = true;
        return true;
    }
    // A byte for a protected page is dropped but still acknowledged, and the pointer advances.
    // Writing 0x7F then 0x03 at the first address selects page 03h despite the protection.
    if (!protected_[page_] || (page_ == 0 && pointer == kPageSelect))
        memory_[page_ * kPageBytes + pointer] = value;
    pointer++; // wraps within the page
    return true;
}

u8 SfpModule::ReadByte()
{
    if (page_ < 0 || !reading_)
        return 0xFF; // nobody drives the line
    u8 &pointer = pointer_[page_];
    const u8 at = pointer++;
    // With 3 selected, offset 130 reads page03_[2]; offsets below 128 still come from the main
    // memory.
    if (paged_ && page_ == 0 && at >= kPageBytes / 2 && memory_[kPageSelect] == 3)
        return page03_[at - kPageBytes / 2];
    return memory_[page_ * kPageBytes + at];
}

void SfpModule::Stop()
{
    page_ = -1;
    reading_ = false;
    offset_given_ = false;
}

} // namespace zkt::sim
