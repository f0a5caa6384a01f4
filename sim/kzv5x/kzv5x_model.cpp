// The first 10-gigabit controller model: the register set on both paths,
// the link and its reset counted in status polls, the EEPROM pins, clause-45
// MDIO with the XPAK module, the FIFO windows, the counting read-to-clear
// statistics and the two descriptor rings with MAC loopback, the cable and
// the capture file.
#include "sim/kzv5x/kzv5x_model.h"

#include <stdio.h>
#include <string.h>

#include "sim/blocks/link_retrain.h"
#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module2/kzv5x_device_data.h"

namespace zkt::sim {

namespace {

// These are byte offsets of 32-bit registers; each is held in regs_ at offset / 4. RegisterRead
// and RegisterWrite give the special ones their side effects, and the rest behave as storage. A
// write to the transmit tail or control register starts Transmit, whose frames pass through
// Deliver to Receive in loopback or to the cable otherwise. BAR 0 and the I/O window both end in
// the same two functions.
constexpr u32 kControl = 0x0000, kStatus = 0x0010, kEeprom = 0x0018, kCause = 0x0080, kCauseSet = 0x0088,
              kMaskSet = 0x0090,
              kMaskClear = 0x0098, kRxControl = 0x0100, kRxBase = 0x0118, kRxLength = 0x0120, kRxHead = 0x0128,
              kRxTail = 0x0130, kTxControl = 0x0600, kTxBase = 0x0608, kTxLength = 0x0610, kTxHead = 0x0618,
              kTxTail = 0x0620, kAlignment = 0x0720, kMdioCommand = 0x0758, kMdioData = 0x0760,
              kLoopbackSelect = 0x4050, kRxFifoWindow = 0x4058, kTxFifoWindow = 0x4060, kRxFifoData = 0x5000,
              kTxFifoData = 0x6000, kFirstStatistic = 0x2000, kLastStatistic = 0x21DC;
constexpr u32 kLinkReset = 0x8, kMacLoopback = 0x20, kLoopbackEnable = 0x400, kLinkUp = 0x2, kPciX = 0x2000,
              kBusBits = 0xD800, kAligned = 0x1000, kLinkChange = 0x4, kEnable = 0x2;
constexpr u32 kClock = 0x1, kSelect = 0x2, kDataIn = 0x4, kDataOut = 0x8;
// Busy starts a cycle and also reports it as running. With neither the write nor the read bit set,
// the cycle is an address cycle.
constexpr u32 kMdioBusy = 0x40000000u, kMdioWrite = 0x04000000u, kMdioRead = 0x08000000u;
// A received frame is cut to 16 KiB before it is copied into a descriptor's buffer.
constexpr u32 kBufferLimit = 0x4000;
constexpr u32 kResetValue = 0x07F40000u;

// The bits the ring base, ring length and receive-delay registers keep (the
// others read 0).
struct KeptBits {
    // The offset names the register and bits is the mask of what a write can store there.
    u32 offset, bits;
};
constexpr KeptBits kKeptBits[] = {
    {0x0118, 0xFFFFFFF0}, {0x0120, 0x000FFF80}, {0x0138, 0x0000FFFF}, {0x0608, 0xFFFFFFF0}, {0x0610, 0x000FFF80},
};

// Looks the register up in kKeptBits and passes values for unlisted ones unchanged. A ring length
// of 0x12345 is stored as 0x12300, a multiple of 128 bytes and so a whole number of 16-byte
// descriptors.
u32 KeptOf(u32 offset, u32 value)
{
    for (const KeptBits &kept : kKeptBits) {
        if (kept.offset == offset)
            return value & kept.bits;
    }
    return value;
}

u32 Get32(const u8 *bytes, u32 at)
{
    return (u32)bytes[at] | (u32)bytes[at + 1] << 8 | (u32)bytes[at + 2] << 16 | (u32)bytes[at + 3] << 24;
}

// The low dword comes first, as in the buffer address at the start of a descriptor.
u64 Get64(const u8 *bytes, u32 at)
{
    return (u64)Get32(bytes, at) | (u64)Get32(bytes, at + 4) << 32;
}

} // namespace

Kzv5xModel::Kzv5xModel() : xpak_vendor_(zel::kzv5x::kXpakMakerName)
{
    eeprom_.Configure(GbeEeprom::Kind::Microwire, 6, kEepromWords, 2);
    ParallelFlashConfig config;
    flash_.Configure(config);
}

Kzv5xModel::~Kzv5xModel()
{
    // Leaves the cable before the members are destroyed, since frames from the other ends arrive
    // through FromCable on this object.
    UnplugCable(this);
}

ModelDefaults Kzv5xModel::Defaults(u16 /*vendor*/, u16 device) const
{
    ModelDefaults defaults = NetworkDefaults("bar 0 mem32 128K\nbar 1 mem32 512K\nbar 2 io 8\n");
    char id[16];
    snprintf(id, sizeof(id), "0x%04x", device);
    // Passing the device number as a setting lets DefaultImage put the same number into EEPROM
    // word 0x0D.
    defaults.settings.emplace_back("device-id", id);
    return defaults;
}

std::vector<std::string> Kzv5xModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    return names;
}

// The EEPROM, link and device-id settings only store a value here. Attach turns them into
// registers and EEPROM contents, so they have to be set before it.
bool Kzv5xModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    {
        // sent_faults_ is also used by Deliver under this lock, so it is configured under the
        // lock; the scope ends before the other keys are handled.
        std::lock_guard<std::mutex> lock(mutex_);
        if (bool handled = false, ok = sent_faults_.Configure(key, value, error, &handled); handled)
            return ok;
    }
    unsigned long number = 0;
    if (key == "link") {
        if (value != "up" && value != "down" && value != "unaligned")
            return RefuseSetting(error, "link is up, down or unaligned");
        link_setting_ = value;
        return true;
    }
    if (key == "link-polls") {
        if (value == "never") {
            // -1 marks a link that does not return: RegisterRead counts down only from a positive
            // number, and LinkReset restores at once only for 0.
            link_polls_ = -1;
            return true;
        }
        if (!ParseSettingNumber(value, 100000, &number))
            return RefuseSetting(error, "link-polls is a number of status reads or never");
        link_polls_ = (int)number;
        return true;
    }
    if (key == "pcix") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "pcix is yes or no");
        pcix_ = value == "yes";
        return true;
    }
    if (key == "bus-bits") {
        // The mask admits the bits in 0xD800. The PCI-X bit, 0x2000, is refused because "pcix"
        // controls it.
        if (!ParseSettingNumber(value, 0xFFFF, &number) || (number & ~(unsigned long)(kBusBits & ~kPciX)))
            return RefuseSetting(error, "bus-bits holds only the bits 0x800, 0x1000 and 0xC000");
        bus_bits_ = (u32)number;
        return true;
    }
    if (key == "eeprom-word") {
        const size_t colon = value.find(':');
        unsigned long word = 0;
        // The index is limited to 63 here, which is what lets DefaultImage store overrides without
        // a bounds check.
        if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), kEepromWords - 1, &number) ||
            !ParseSettingNumber(value.substr(colon + 1), 0xFFFF, &word))
            return RefuseSetting(error, "eeprom-word is index:value with an index below 64");
        eeprom_overrides_[(u32)number] = (u16)word;
        return true;
    }
    if (key == "eeprom-write-us") {
        if (!ParseSettingNumber(value, 10000000, &number))
            return RefuseSetting(error, "eeprom-write-us is a number of microseconds");
        eeprom_write_ns_ = (u64)number * 1000;
        return true;
    }
    if (key == "device-id") {
        if (!ParseSettingNumber(value, 0xFFFF, &number))
            return RefuseSetting(error, "device-id is a 16-bit number");
        device_id_ = (int)number;
        return true;
    }
    if (key == "stuck-bits") {
        const size_t colon = value.find(':');
        unsigned long bits = 0;
        // The offset has to be a multiple of 4 and may at most name the last register, since it is
        // later compared with whole-register offsets.
        if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), kRegisterBytes - 4, &number) ||
            (number & 3) || !ParseSettingNumber(value.substr(colon + 1), 0xFFFFFFFFul, &bits))
            return RefuseSetting(error, "stuck-bits is offset:bits of a register");
        // Repeated settings for one register add up: 0x1 and then 0x4 leave 0x5 stuck.
        stuck_bits_[(u32)number] |= (u32)bits;
        return true;
    }
    if (key == "withhold-cause") {
        if (!ParseSettingNumber(value, 31, &number))
            return RefuseSetting(error, "withhold-cause is a cause bit, 0 to 31");
        // Each use adds one bit to the set. The number was limited to 31 above, which keeps the
        // shift within 32 bits.
        withheld_causes_ |= 1u << number;
        return true;
    }
    if (key == "xpak-vendor") {
        // The length has to be exact because phy() maps one register to each letter and indexes
        // the string without a further check.
        if (value.size() != zel::kzv5x::kXpakVendorLetters)
            return RefuseSetting(error, "xpak-vendor is five letters");
        xpak_vendor_ = value;
        return true;
    }
    if (key == "flash-part")
        return flash_.ConfigurePart(value, &has_flash_, error);
    if (key == "pcap") {
        if (value.empty())
            return RefuseSetting(error, "pcap needs a path");
        if (!pcap_.Open(value))
            return RefuseSetting(error, "pcap file " + value + " cannot be written");
        return true;
    }
    if (key == "cable") {
        if (value.empty())
            return RefuseSetting(error, "cable needs a name");
        cable_ = value;
        PlugCable(this, value);
        return true;
    }
    return DeviceModel::Configure(key, value, error);
}

std::vector<u16> Kzv5xModel::DefaultImage() const
{
    // Unset words are 0, so they add nothing to the checksum.
    std::vector<u16> words(kEepromWords, 0);
    // Each word holds two address bytes with the first in its low half: 0x5A02 is 02 and then 5a.
    words[0] = 0x5A02; // 02:5a:1e:5b:00:01
    words[1] = 0x5B1E;
    words[2] = 0x0100;
    words[0x0A] = 0x4000; // signature 01 in bits 15-14
    words[0x0B] = 0x0001;
    words[0x0C] = zel::kzv5x::kVendorId;
    // A negative device_id_ means that none was set, and the XPAK device number is used instead.
    words[0x0D] = device_id_ >= 0 ? (u16)device_id_ : zel::kzv5x::kXpakDeviceId;
    words[0x0E] = zel::kzv5x::kVendorId;
    words[0x0F] = 0x0200; // a 128 KiB flash
    for (const auto &[index, word] : eeprom_overrides_)
        words[index] = word;
    // Unless the last word is overridden, it is chosen so that the 64 words add up to 0xBABA
    // modulo 65536. The overrides have to be in place already, since they change the sum.
    if (!eeprom_overrides_.count(kEepromWords - 1)) {
        u16 sum = 0;
        for (u32 i = 0; i + 1 < kEepromWords; i++)
            sum = (u16)(sum + words[i]);
        words[kEepromWords - 1] = (u16)(0xBABA - sum);
    }
    return words;
}

void Kzv5xModel::Attach(const DeviceHost &host)
{
    DeviceModel::Attach(host);
    eeprom_.SetClock(host.clock);
    eeprom_.SetWriteTimeNs(eeprom_write_ns_);
    eeprom_.SetImage(DefaultImage());
    flash_.SetClock(host.clock);
    regs_[kControl / 4] = kResetValue;
    // "unaligned" brings the link up without lane alignment, so the status register shows a link
    // while the alignment register reads 0.
    SetLink(link_setting_ != "down", link_setting_ == "up");
    // SetLink latches a link-change cause when the state differs from the field's earlier value;
    // clearing it afterwards starts the device with no cause pending.
    regs_[kCause / 4] = 0;
}

// The vendor letters are answered from the setting before phy_ is searched, so an MDIO write to
// those registers does not change what is read. A register that was never written reads 0.
u16 Kzv5xModel::phy(u32 device, u32 reg) const
{
    if (device == 1 && reg >= zel::kzv5x::kXpakVendorRegister &&
        reg < zel::kzv5x::kXpakVendorRegister + zel::kzv5x::kXpakVendorLetters)
        return (u8)xpak_vendor_[reg - zel::kzv5x::kXpakVendorRegister];
    // The device number sits above the 16-bit register number: device 3, register 1 has the key
    // 0x30001.
    const auto found = phy_.find(device << 16 | (reg & 0xFFFF));
    return found == phy_.end() ? 0 : found->second;
}

void Kzv5xModel::SetLink(bool up, bool aligned)
{
    // Only a change of the link itself latches the cause; a change of alignment alone does not.
    if (up != link_up_)
        regs_[kCause / 4] |= kLinkChange;
    link_up_ = up;
    aligned_ = aligned;
}

u32 Kzv5xModel::writes(u32 offset) const
{
    const auto found = write_counts_.find(offset);
    return found == write_counts_.end() ? 0 : found->second;
}

u64 Kzv5xModel::Read(int bar, u64 offset, unsigned width)
{
    // Read and Write take the lock for the register helpers, which expect it held and must not
    // take it again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar == 1) {
        u64 value = 0;
        for (unsigned i = 0; i < width; i++)
            value |= (u64)(has_flash_ ? flash_.Read(offset + i) : 0xFF) << (8 * i);
        return value;
    }
    if (bar == 2) {
        io_accesses_++;
        // BAR 2 is an index and data pair: the register offset is stored at 0 and the register is
        // reached at 4. Data reads with an index out of range, and reads at other offsets, give
        // all ones.
        if (offset == 0)
            return io_address_;
        return offset == 4 && io_address_ < kRegisterBytes ? RegisterRead(io_address_ & ~3u) : 0xFFFFFFFFu;
    }
    if (bar != 0 || offset >= kRegisterBytes)
        return 0;
    // The whole register is read whatever the width, with its side effects: a one-byte read of the
    // cause register clears all 32 bits.
    const u32 value = RegisterRead((u32)offset & ~3u);
    // Narrow reads pick their bytes out of the dword: one byte at 0x12 is the value shifted right
    // by 16 and masked with 0xFF.
    return width >= 4 ? value : (value >> (8 * (offset & 3))) & ((1ull << (8 * width)) - 1);
}

void Kzv5xModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar == 1) {
        if (has_flash_ && width == 1)
            flash_.Write(offset, (u8)value);
        return;
    }
    if (bar == 2) {
        io_accesses_++;
        if (offset == 0)
            io_address_ = (u32)value;
        else if (offset == 4 && io_address_ < kRegisterBytes)
            RegisterWrite(io_address_ & ~3u, (u32)value);
        return;
    }
    // Registers accept only 4-byte writes; narrower or wider ones are dropped, not merged.
    if (bar != 0 || offset >= kRegisterBytes || width != 4)
        return;
    RegisterWrite((u32)offset, (u32)value);
}

bool Kzv5xModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    if (offset != 0xE4 || width != 4)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    *value = config_dword39_;
    return true;
}

bool Kzv5xModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    // Only the dword at 0xE4 is handled, so other accesses return false with the stored value
    // unchanged.
    if (offset != 0xE4 || width != 4)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    config_dword39_ = value;
    return true;
}

bool Kzv5xModel::LinkHeldDown()
{
    // Reports an injected drop, including the retrain time of a 10-gigabit serdes link after it.
    // Without a clock there is no time to compare, so the answer is false.
    return host_.clock &&
           injected_faults().LinkDropped(0, host_.clock->Peek(), LinkRetrainMs(LinkMedia::Serdes, 10000) * 1000000ull);
}

u32 Kzv5xModel::RegisterRead(u32 offset)
{
    u32 &cell = regs_[offset / 4];
    switch (offset) {
    case kStatus:
        status_reads_++;
        // The count goes down before the status is composed. With link-polls 3, two reads show the
        // link down and the third already shows it up.
        if (polls_left_ > 0 && --polls_left_ == 0)
            SetLink(true, true);
        return (link_up_ && !LinkHeldDown() ? kLinkUp : 0) | (pcix_ ? kPciX : 0) | (bus_bits_ & kBusBits);
    case kAlignment:
        return aligned_ ? kAligned : 0;
    case kEeprom:
        return (cell & ~kDataOut) | (eeprom_.DataOut() ? kDataOut : 0);
    case kCause: {
        // The value is saved before the cell is cleared, so each cause is reported by one read and
        // a second read gives 0 unless something new was latched.
        const u32 value = cell;
        cell = 0;
        return value;
    }
    default:
        break;
    }
    // Statistics clear themselves a dword at a time, so reading the low half of a 64-bit counter
    // leaves its high half in place.
    if (offset >= kFirstStatistic && offset <= kLastStatistic) {
        const u32 value = cell;
        cell = 0;
        return value;
    }
    if (offset >= kRxFifoData && offset < kRxFifoData + 0x1000) {
        // The 4 KiB data page shows the part of the FIFO chosen by the window register: with
        // window 0x3000, a read at 0x5010 comes from FIFO byte 0x3010.
        const u32 at = (regs_[kRxFifoWindow / 4] & 0xFFFFF000u) + (offset & 0xFFF);
        return at + 4 <= 0x40000 ? Get32(fifo_.data(), at) : 0;
    }
    if (offset >= kTxFifoData && offset < kTxFifoData + 0x1000) {
        // The transmit part of the same array starts at 0x40000, behind the receive part.
        const u32 at = 0x40000 + (regs_[kTxFifoWindow / 4] & 0xFFFFF000u) + (offset & 0xFFF);
        return at + 4 <= kFifoBytes ? Get32(fifo_.data(), at) : 0;
    }
    return cell;
}

void Kzv5xModel::RegisterWrite(u32 offset, u32 value)
{
    register_writes_++;
    // Writes are counted before anything can alter or refuse them, so writes to read-only
    // registers count too.
    write_counts_[offset]++;
    u32 &cell = regs_[offset / 4];
    // Stuck bits are replaced by the cell's old ones before the switch. A stuck control bit
    // therefore also keeps its action, such as the link reset, from being triggered by the write.
    if (const auto stuck = stuck_bits_.find(offset); stuck != stuck_bits_.end())
        value = (value & ~stuck->second) | (cell & stuck->second);
    switch (offset) {
    case kControl:
        // The reset bit is not stored, so it reads back as already finished.
        cell = value & ~kLinkReset;
        if (value & kLinkReset)
            LinkReset();
        return;
    case kStatus:
    case kAlignment:
        return; // read-only
    case kEeprom:
        cell = value & ~kDataOut;
        EepromPins(value);
        return;
    case kCauseSet:
        // Sets the causes (but a withheld one); the register reads 0.
        regs_[kCause / 4] |= value & ~withheld_causes_;
        SignalCauses();
        return;
    case kMaskSet:
        cell |= value;
        // A cause latched while it was masked is still pending, so unmasking has to check again or
        // its interrupt would not be raised at this point.
        SignalCauses();
        return;
    case kMaskClear:
        // The mask itself is kept in the mask-set cell, where these bits are cleared; the clear
        // register only remembers the last value written to it.
        regs_[kMaskSet / 4] &= ~value;
        cell = value;
        return;
    case kMdioCommand:
        Mdio(value);
        return;
    case kTxTail:
        cell = value;
        Transmit();
        return;
    case kTxControl:
        cell = value;
        // Switching the unit on also processes descriptors that were queued before it was enabled,
        // so the tail need not be written again.
        Transmit();
        return;
    default:
        cell = KeptOf(offset, value);
        return;
    }
}

void Kzv5xModel::SignalCauses()
{
    // Raises the interrupt only for a cause that is both latched and unmasked, and only if the
    // host supplied a callback.
    if ((regs_[kCause / 4] & regs_[kMaskSet / 4]) && host_.raise_interrupt)
        host_.raise_interrupt();
}

void Kzv5xModel::EepromPins(u32 value)
{
    // Deselecting also forces data-in low, so the chip takes data bits only while it is selected.
    if (value & kSelect)
        eeprom_.Pins(value & kClock, true, value & kDataIn);
    else
        eeprom_.Pins(value & kClock, false, false);
}

// Clause 45: an address cycle names the register, a write or read cycle of
// the same device then moves the data through 0x0760. Only PHY address 0
// answers.
void Kzv5xModel::Mdio(u32 command)
{
    // The cycle completes within the write, so busy reads back clear at once. A stuck interface
    // keeps the bit as written and performs no cycle.
    regs_[kMdioCommand / 4] = mdio_stuck_ ? command : command & ~kMdioBusy;
    if (mdio_stuck_)
        return;
    if (!(command & kMdioBusy))
        return;
    mdio_cycles_++;
    const u32 device = (command >> 16) & 0x1F;
    const u32 address = (command >> 21) & 0x1F;
    u32 &data = regs_[kMdioData / 4];
    if (command & kMdioWrite) {
        if (address != 0)
            return;
        // Write data comes from the low half of the data register, while read data goes into the
        // high half: reading 0x1234 gives 0x1234 above the old low 16 bits.
        u16 word = (u16)data;
        if (device == 1 && mdio_address_ == 0 && (word & 0x8000)) {
            phy_resets_++;
            word &= 0x7FFF; // the reset bit clears itself
        }
        phy_[device << 16 | mdio_address_] = word;
    } else if (command & kMdioRead) {
        // An address with no PHY behind it reads all ones, as on an undriven bus.
        const u16 word = address == 0 ? phy(device, mdio_address_) : 0xFFFF;
        data = (data & 0xFFFF) | (u32)word << 16;
    } else {
        mdio_address_ = command & 0xFFFF;
    }
}

// The link drops and comes back, lanes aligned, after link-polls status
// reads (at once for 0, never for "never").
void Kzv5xModel::LinkReset()
{
    link_resets_++;
    // The link goes down first even when it returns at once, so a link that was up latches a link
    // change in either case.
    SetLink(false, false);
    polls_left_ = link_polls_;
    if (link_polls_ == 0)
        SetLink(true, true);
}

void Kzv5xModel::Count(u32 low, u64 amount)
{
    // Each statistic is a 64-bit pair of registers with the low half first. Adding 0x40 to a low
    // half of 0xFFFFFFF0 leaves 0x30 and carries 1 into the high half.
    const u64 sum = (u64)regs_[low / 4] + amount;
    regs_[low / 4] = (u32)sum;
    regs_[(low + 4) / 4] += (u32)(sum >> 32);
}

// The controller takes the descriptors from the head up to the tail while
// the transmit unit is on, sends each frame at its end-of-packet descriptor
// and writes the done bits back.
void Kzv5xModel::Transmit()
{
    if (!(regs_[kTxControl / 4] & kEnable) || !host_.memory)
        return;
    const u64 base = (u64)regs_[kTxBase / 4] | (u64)regs_[(kTxBase + 4) / 4] << 32;
    const u32 count = regs_[kTxLength / 4] / 16;
    u32 head = regs_[kTxHead / 4];
    const u32 tail = regs_[kTxTail / 4];
    // An empty ring would divide by zero in the wrap below, and an index outside it would reach
    // memory beyond the ring, so nothing is sent in either case.
    if (!count || head >= count || tail >= count)
        return;
    // Head equal to tail means nothing is queued. The loop handles at most one full ring of
    // descriptors per call.
    for (u32 steps = 0; head != tail && steps < count; steps++) {
        u8 descriptor[16];
        const u64 slot = base + (u64)head * 16;
        host_.memory->Read(slot, descriptor, sizeof(descriptor));
        const u32 command = Get32(descriptor, 8);
        const u32 length = command & 0xFFFFF;
        // The low 20 bits are the length and bits 23:20 the type. A descriptor of type 0 adds no
        // frame data, but is still marked done and passed.
        if (((command >> 20) & 0xF) && length) {
            const size_t at = pending_.size();
            // The pieces of a frame gather in pending_, which is a member, so a frame may be
            // spread over several tail writes.
            pending_.resize(at + length);
            host_.memory->Read(Get64(descriptor, 0), pending_.data() + at, length);
        }
        if (command & 0x01000000u) {
            Frame frame = std::move(pending_);
            // A moved-from vector has no specified contents, so it is cleared explicitly before
            // the next frame starts to gather.
            pending_.clear();
            Deliver(frame);
        }
        descriptor[12] |= 1;
        // Only the status byte goes back, so the address, length and command stay as software
        // wrote them. The head moves on after that.
        host_.memory->Write(slot + 12, &descriptor[12], 1);
        head = (head + 1) % count;
        regs_[kTxHead / 4] = head;
    }
}

// A frame the transmit unit sent: back to the receive ring in MAC loopback,
// else onto the cable; on either way the sent-frame faults may lose or
// corrupt it (the counters, the log and the capture keep it as sent).
void Kzv5xModel::Deliver(const Frame &frame)
{
    Count(0x2100, 1);
    Count(0x2140, frame.size());
    Frame arriving = frame;
    const bool carried = sent_faults_.Carries(sent_faults_.Count(), arriving);
    // Both the control bit and the select bit are needed for loopback. Such a frame is counted but
    // reaches neither the log nor the capture file.
    if ((regs_[kControl / 4] & kMacLoopback) && (regs_[kLoopbackSelect / 4] & kLoopbackEnable)) {
        if (carried)
            Receive(arriving);
        return;
    }
    sent_.Append(frame);
    pcap_.Write(frame, host_.clock ? host_.clock->Peek() : 0);
    if (!carried || !link_up_)
        return; // lost, or no link: the frame goes nowhere
    // Frames coming back on this path go straight to Receive, because Transmit runs with the lock
    // held and FromCable would lock it a second time.
    SendOnCable(this, cable_, &cable_depth_, arriving, [this](const Frame &f) { Receive(f); });
}

void Kzv5xModel::FromCable(const Frame &frame, u8 errors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (errors) {
        // A damaged frame adds to the same missed count as one that finds no descriptor.
        missed_++;
        return;
    }
    Receive(frame);
}

void Kzv5xModel::InjectFrame(const Frame &frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Receive(frame);
}

// A frame lands in the buffer of the descriptor at the head, which must not
// have reached the tail; the descriptor gets the length and the done and
// end-of-packet bits.
void Kzv5xModel::Receive(const Frame &frame)
{
    const u64 base = (u64)regs_[kRxBase / 4] | (u64)regs_[(kRxBase + 4) / 4] << 32;
    // Descriptors are 16 bytes, so a ring length of 0x1000 gives 256 slots. With head equal to
    // tail meaning no free buffer, at most 255 are usable at once.
    const u32 count = regs_[kRxLength / 4] / 16;
    const u32 head = regs_[kRxHead / 4];
    if (!(regs_[kRxControl / 4] & kEnable) || !host_.memory || !count || head >= count ||
        head == regs_[kRxTail / 4]) {
        missed_++;
        return;
    }
    const u64 slot = base + (u64)head * 16;
    u8 descriptor[16];
    host_.memory->Read(slot, descriptor, sizeof(descriptor));
    const u32 length = frame.size() < kBufferLimit ? (u32)frame.size() : kBufferLimit;
    host_.memory->Write(Get64(descriptor, 0), frame.data(), length);
    // These 8 bytes replace the second half of the descriptor: a 60-byte frame gives 3C 00 00 00
    // 03 00 00 00. They are written after the data, so the done bit does not appear ahead of the
    // frame.
    u8 status[8] = {(u8)length, (u8)(length >> 8), 0, 0, 0x03, 0, 0, 0};
    host_.memory->Write(slot + 8, status, sizeof(status));
    regs_[kRxHead / 4] = (head + 1) % count;
    Count(0x2000, 1);
    // Counts the bytes actually stored, so a frame cut to the limit adds 16384.
    Count(0x2040, length);
}

} // namespace zkt::sim
