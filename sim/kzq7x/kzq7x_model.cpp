// The 100-megabit controller model: the CSR block on both register paths,
// the microwire EEPROM pins, the MDI transactions with the PHY (whose
// autonegotiation takes its time on the virtual clock), the link-change
// latch, the command and receive units with the cable, capture files in and
// out, the flash window and the expansion ROM BAR.
#include "sim/kzq7x/kzq7x_model.h"

#include <stdio.h>
#include <string.h>

#include "sim/blocks/link_retrain.h"
#include "sim/blocks/model_log.h"
#include "sim/core/physical_memory.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module1/kzq7x_device_data.h"

namespace zkt::sim {

namespace {

// These are byte offsets into the 32-byte CSR block, the same through BAR 0 and BAR 1. Most
// register bytes live in csr_, but the unit status, the MDI result and the link-change latch have
// fields of their own, which CsrRead copies into csr_ just before a read. Writes other than whole
// MDI and link-change dwords go through WriteByte one byte at a time, and that is where commands,
// port writes and acknowledges take effect.
constexpr u32 kGeneralControl = 0x1C;
constexpr u32 kCommand = 0x02, kEeprom = 0x0E, kMdi = 0x10, kLinkChange = 0x18, kGeneralStatus = 0x1D;
// Clock, select and data-in are driven by register writes; data-out belongs to the EEPROM, so a
// written value for it is dropped and CsrRead fills it in.
constexpr u8 kEepromClock = 0x01, kEepromSelect = 0x02, kEepromDataIn = 0x04, kEepromDataOut = 0x08;
constexpr u32 kMdiReady = 0x10000000u;
constexpr u8 kCrowHollowIdle = 0x40;
constexpr u32 kRomDword = 0x30;
constexpr u32 kPort = 0x08;
// This bounds a transmit block including its 16-byte header, so one block carries at most 2048 -
// 16 = 2032 frame bytes.
constexpr u32 kCbBytes = 2048;
constexpr u32 kRfdData = 2048;
constexpr u8 kRuReady = 0x10, kRuNoResources = 0x08;
constexpr u32 kStatusAck = 0x01, kInterruptMask = 0x03;
constexpr u8 kSoftwareInterrupt = 0x02, kSoftwareInterruptStatus = 0x04;
constexpr u32 kPortSelfTest = 1, kRomSignature = 0x5A3C96E1u, kSelfTestFailed = 0x00000020u;
// The fast-Ethernet PHY's TDR: register 29 (start bits 15 and 13), the pair
// by bit 6 of register 28.
constexpr u32 kTdrRegister = 29, kTdrPairSelect = 28;
constexpr u16 kTdrStart = 0xA000, kTdrSecondPair = 0x0040;

// Reads a little-endian word whatever the host's byte order. There is no bounds check, so the
// caller must own bytes at and at + 1.
u16 Get16(const u8 *bytes, u32 at)
{
    return (u16)(bytes[at] | bytes[at + 1] << 8);
}

u32 Get32(const u8 *bytes, u32 at)
{
    return (u32)bytes[at] | (u32)bytes[at + 1] << 8 | (u32)bytes[at + 2] << 16 | (u32)bytes[at + 3] << 24;
}

// Maps the "phy" setting to the 32-bit identifier that ResetPhy splits over PHY registers 2 and 3.
// "plain" matches none of the tests and takes the last return.
u32 PhyIdOf(const std::string &kind)
{
    using namespace zel::kzq7x;
    if (kind == "integrated")
        return kIntegratedPhyIds[0];
    if (kind == "sidrel1")
        return kSidrelPhys[0].id;
    if (kind == "sidrel2")
        return kSidrelPhys[1].id;
    if (kind == "sidrel3")
        return kSidrelPhys[2].id;
    return 0x00150400; // a plain external 10/100 PHY
}

} // namespace

Kzq7xModel::Kzq7xModel()
{
    // Six address bits reach exactly 64 words (2^6), matching the default of eeprom_words_; the
    // "eeprom-words" setting reconfigures both together.
    eeprom_.Configure(GbeEeprom::Kind::Microwire, 6, 64, 2);
    ParallelFlashConfig config;
    flash_.Configure(config);
}

Kzq7xModel::~Kzq7xModel()
{
    // The cable delivers by calling FromCable on its ends, so this end has to come off before the
    // fields that FromCable uses are destroyed.
    UnplugCable(this);
}

ModelDefaults Kzq7xModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    return NetworkDefaults("bar 0 mem32 4K\nbar 1 io 32\nbar 2 mem32 128K\n");
}

std::vector<std::string> Kzq7xModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, kTdrSettings);
    AppendSettings(&names, SentFrameFaults::kSettings);
    return names;
}

// Settings have to be made before Attach to shape the EEPROM image, the PHY identity, the security
// bits and the ROM BAR, because Attach reads those fields once and builds the registers from them.
bool Kzq7xModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    {
        // Deliver uses sent_faults_ while the lock is held, so changing it takes the lock too. The
        // inner scope releases it again before the remaining keys are tried.
        std::lock_guard<std::mutex> lock(mutex_);
        // The declarators run left to right: handled has to be initialised first, as the call that
        // initialises ok sets it through the pointer. An unknown key leaves handled false and
        // falls through to the tests below.
        if (bool handled = false, ok = sent_faults_.Configure(key, value, error, &handled); handled)
            return ok;
    }
    unsigned long number = 0;
    if (key == "eeprom-words") {
        if (value != "64" && value != "256")
            return RefuseSetting(error, "eeprom-words is 64 or 256");
        eeprom_words_ = value == "64" ? 64 : 256;
        // The address width must follow the size: 64 words need 6 address bits and 256 need 8,
        // otherwise the bits clocked in on the pins would be split wrongly between address and
        // data.
        eeprom_.Configure(GbeEeprom::Kind::Microwire, eeprom_words_ == 64 ? 6 : 8, eeprom_words_, 2);
        return true;
    }
    if (key == "eeprom-word") {
        const size_t colon = value.find(':');
        unsigned long word = 0;
        // The index may go up to 255 whatever the part size, since "eeprom-words" may come later.
        // DefaultImage leaves out an index that the final size does not hold.
        if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), 255, &number) ||
            !ParseSettingNumber(value.substr(colon + 1), 0xFFFF, &word))
            return RefuseSetting(error, "eeprom-word is index:value");
        eeprom_overrides_[(u32)number] = (u16)word;
        return true;
    }
    if (key == "phy") {
        if (value != "plain" && value != "integrated" && value != "sidrel1" && value != "sidrel2" &&
            value != "sidrel3")
            return RefuseSetting(error, "phy is plain, integrated, sidrel1, sidrel2 or sidrel3");
        phy_kind_ = value;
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
    if (key == "pcap-in")
        return value.empty() ? RefuseSetting(error, "pcap-in needs a path") : ReadPcapFile(value, &capture_, error);
    if (key == "cable") {
        if (value.empty())
            return RefuseSetting(error, "cable needs a name");
        cable_ = value;
        PlugCable(this, value);
        return true;
    }
    if (key == "autoneg-ms") {
        if (!ParseSettingNumber(value, 600000, &number))
            return RefuseSetting(error, "autoneg-ms is a number of milliseconds");
        autoneg_ns_ = (u64)number * 1000000ull;
        return true;
    }
    if (key == "self-test-fails") {
        if (!ParseSettingNumber(value, 1000000, &number))
            return RefuseSetting(error, "self-test-fails is a number of self-tests");
        self_test_failures_ = (u32)number;
        return true;
    }
    if (key == "software-interrupt") {
        if (value != "delivered" && value != "withheld")
            return RefuseSetting(error, "software-interrupt is delivered or withheld");
        software_interrupt_ = value == "delivered";
        return true;
    }
    if (key == "security") {
        if (value != "none" && value != "des" && value != "3des")
            return RefuseSetting(error, "security is none, des or 3des");
        // Bit 3 says that security is present and bits 5:4 hold the level: 0x28 is bit 3 with
        // level 2, 0x38 is bit 3 with level 3. Attach merges them into general status.
        security_bits_ = value == "none" ? 0 : value == "des" ? 0x28 : 0x38;
        return true;
    }
    // Matching against kTdrSettings, the list that Settings() also reports, keeps the advertised
    // and the accepted names the same.
    for (const char *name : kTdrSettings) {
        bool mine = false;
        if (key == name)
            return tdr_.Configure(key, value, error, &mine);
    }
    if (key == "lom") {
        if (value != "no" && value != "yes" && value != "unassigned")
            return RefuseSetting(error, "lom is no, yes or unassigned");
        lom_ = value;
        return true;
    }
    if (key == "link" || key == "command-busy") {
        const bool on = value == "up" || value == "yes";
        const bool off = value == "down" || value == "no";
        if (!on && !off)
            return RefuseSetting(error, key == "link" ? "link is up or down" : "command-busy is yes or no");
        (key == "link" ? link_up_ : command_busy_) = on;
        return true;
    }
    return DeviceModel::Configure(key, value, error);
}

// Builds the contents that Attach loads into the EEPROM: erased words, then the defaults, then the
// overrides, and the checksum last because it covers all the others.
std::vector<u16> Kzq7xModel::DefaultImage() const
{
    std::vector<u16> words(eeprom_words_, 0xFFFF);
    // The station address is stored low byte first within each word, so 0x1B00 yields the bytes 00
    // and 1B.
    words[0] = 0x1B00; // 00-1B-21-43-65-87
    words[1] = 0x4321;
    words[2] = 0x8765;
    words[3] = lom_ != "no" ? 0x0800 : 0x0000;
    for (const auto &[index, word] : eeprom_overrides_) {
        if (index < words.size())
            words[index] = word;
    }
    // The last word makes all words add up to 0xBABA modulo 65536. With the 64-word defaults the
    // first 63 words sum to 0xE54B, so the checksum is 0xBABA - 0xE54B = 0xD56F. An explicit
    // override of this word is kept, which allows an image with a bad checksum.
    if (!eeprom_overrides_.count(eeprom_words_ - 1)) {
        u16 sum = 0;
        for (u32 i = 0; i + 1 < eeprom_words_; i++)
            sum = (u16)(sum + words[i]);
        words[eeprom_words_ - 1] = (u16)(0xBABA - sum);
    }
    return words;
}

void Kzq7xModel::Attach(const DeviceHost &host)
{
    // The base class runs first because later code reads the clock and the memory through host_.
    DeviceModel::Attach(host);
    eeprom_.SetClock(host.clock);
    eeprom_.SetWriteTimeNs(0);
    eeprom_.SetImage(DefaultImage());
    flash_.SetClock(host.clock);
    // Only "yes" gives the BAR an address. "unassigned" still sets bit 11 of EEPROM word 3 in
    // DefaultImage, but leaves the BAR at 0.
    expansion_rom_ = lom_ == "yes" ? kRomBarAddress : 0;
    // General status has to be composed here, since WriteByte ignores writes to it.
    csr_[kGeneralStatus] = (u8)(kCrowHollowIdle | security_bits_);
    tdr_.SetClock(host.clock);
    csr_[0x03] = 0x01; // interrupts masked after reset
    ResetPhy();
}

// Rebuilds the whole PHY register file from the settings. SetLink comes last because the loop has
// just zeroed registers 1, 5, 16 and 17, which it fills.
void Kzq7xModel::ResetPhy()
{
    const u32 id = PhyIdOf(phy_kind_);
    for (u16 &reg : phy_)
        reg = 0;
    // In clause-22 terms 0x3100 is 100 Mb/s, autonegotiation enabled and full duplex; the 0x01E1
    // in register 4 advertises 10 and 100 Mb/s at both duplexes.
    phy_[0] = 0x3100;
    phy_[2] = (u16)(id >> 16);
    phy_[3] = (u16)id;
    phy_[4] = 0x01E1;
    // rfind with position 0 can match only at the start, so this is a prefix test that covers the
    // three sidrel kinds.
    if (phy_kind_.rfind("sidrel", 0) == 0)
        phy_[27] = 0x8000;
    SetLink(link_up_);
}

// Autonegotiation restarts: the link and the partner's abilities are gone
// until it completes, after autoneg-ms of virtual time (never while the link
// is held down). A later restart overtakes an earlier one.
void Kzq7xModel::RestartAutoneg()
{
    // The count tells a pending completion whether it is still the latest. With 1500 ms, restarts
    // at 0 s and 1 s leave a callback at 1.5 s that sees generation 1 against 2 and does nothing;
    // the link returns at 2.5 s.
    const u64 generation = ++autoneg_generation_;
    // Clears autonegotiation complete (bit 5) and link status (bit 2) in the PHY registers only.
    // link_up_ stays as it was, as it tells the completion which state to restore.
    phy_[1] &= (u16)~0x0024u;
    phy_[5] = 0;
    phy_[16] = 0;
    phy_[17] = 0;
    // Without a clock nothing could complete later, so the negotiation ends within the same
    // register write.
    if (!host_.clock) {
        SetLink(link_up_);
        return;
    }
    host_.clock->ScheduleAfter(autoneg_ns_, [this, generation] {
        // The callback runs apart from the MDI write that scheduled it, so it takes the lock
        // itself before it touches the PHY registers.
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation == autoneg_generation_)
            SetLink(link_up_);
    });
}

void Kzq7xModel::SetLink(bool up)
{
    link_up_ = up;
    // Status is 0x7809 with the link down and 0x782D with it up; the difference, 0x0024, is link
    // status and autonegotiation complete. The partner abilities in register 5 follow the same
    // state, so the two registers agree.
    phy_[1] = (u16)(0x7809 | (up ? 0x0024 : 0));
    phy_[5] = up ? 0x45E1 : 0;
    phy_[16] = up ? 3 : 0;
    phy_[17] = (u16)(up ? (0x0400 | 3u << 13) : 0);
}

bool Kzq7xModel::IsRegisterBar(int bar) const
{
    return bar == 0 || bar == 1;
}

u64 Kzq7xModel::Read(int bar, u64 offset, unsigned width)
{
    // Register accesses enter here and in Write, which take mutex_ once. The private helpers below
    // rely on it being held and must not lock again, as std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar == 2) {
        u64 value = 0;
        // Gathers the flash bytes with the lowest address in the lowest bits. With no flash part
        // each byte reads 0xFF, so a 4-byte read gives 0xFFFFFFFF.
        for (unsigned i = 0; i < width; i++)
            value |= (u64)(has_flash_ ? flash_.Read(offset + i) : 0xFF) << (8 * i);
        return value;
    }
    if (!IsRegisterBar(bar) || offset >= kCsrBytes)
        return 0;
    if (bar == 1)
        io_accesses_++;
    return CsrRead((u32)offset, width);
}

void Kzq7xModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar == 2) {
        // Flash commands go in one byte at a time; a wider write, or one with no part fitted, is
        // dropped.
        if (has_flash_ && width == 1)
            flash_.Write(offset, (u8)value);
        return;
    }
    if (!IsRegisterBar(bar) || offset >= kCsrBytes)
        return;
    if (bar == 1)
        io_accesses_++;
    CsrWrite((u32)offset, width, value);
}

u64 Kzq7xModel::CsrRead(u32 offset, unsigned width)
{
    // From here to the loop csr_ is brought up to date with state kept elsewhere, so a read of any
    // offset or width sees current values.
    if (eeprom_.DataOut())
        csr_[kEeprom] |= kEepromDataOut;
    else
        csr_[kEeprom] &= (u8)~kEepromDataOut;
    csr_[kLinkChange + 3] = link_change_ ? 0x80 : 0;
    // The command unit state sits in bits 7:6 and the receive unit state below it: suspended (1)
    // with a ready receiver (0x10) reads 0x50.
    csr_[0] = (u8)(cu_status_ << 6 | ru_status_);
    csr_[kMdi + 0] = (u8)mdi_;
    csr_[kMdi + 1] = (u8)(mdi_ >> 8);
    csr_[kMdi + 2] = (u8)(mdi_ >> 16);
    csr_[kMdi + 3] = (u8)(mdi_ >> 24);
    u64 value = 0;
    // Bytes past the end of the block read 0, so 4 bytes at offset 30 return two register bytes
    // and two zero bytes.
    for (unsigned i = 0; i < width && offset + i < kCsrBytes; i++)
        value |= (u64)csr_[offset + i] << (8 * i);
    return value;
}

void Kzq7xModel::CsrWrite(u32 offset, unsigned width, u64 value)
{
    // Only a full dword write starts an MDI transaction. Narrower ones land in csr_, where the
    // next CsrRead overwrites them from mdi_.
    if (offset == kMdi && width == 4) {
        Mdi((u32)value);
        return;
    }
    if (offset == kLinkChange && width == 4) {
        if (value & 0x80000000u)
            link_change_ = false;
        return;
    }
    // Bytes are applied from the lowest offset up, so a dword written at 0 acknowledges status
    // before it issues the command and sets the mask last.
    for (unsigned i = 0; i < width && offset + i < kCsrBytes; i++)
        WriteByte(offset + i, (u8)(value >> (8 * i)));
}

void Kzq7xModel::WriteByte(u32 offset, u8 value)
{
    if (offset == kCommand) {
        // The controller takes the command at once unless it is held busy.
        if (command_busy_) {
            // While held busy, the byte keeps the command, which is neither logged nor run, so a
            // caller polling for zero keeps waiting.
            csr_[kCommand] = value;
            return;
        }
        csr_[kCommand] = 0;
        if (value != 0) {
            AppendToLog(commands_, (u8)value, kModelCommandLogEntries);
            Command(value);
        }
        return;
    }
    if (offset >= kPort && offset < kPort + 4) {
        csr_[offset] = value;
        // The port address arrives over four bytes, and only the highest one triggers the action.
        // A caller that writes in pieces has to write offset 0x0B last.
        if (offset == kPort + 3)
            Port(Get32(csr_, kPort));
        return;
    }
    if (offset == kStatusAck) {
        // Writing ones clears: with status 0x24, writing 0x04 leaves 0x20.
        csr_[kStatusAck] &= (u8)~value;
        return;
    }
    if (offset == kInterruptMask) {
        if ((value & kSoftwareInterrupt) && software_interrupt_)
            csr_[kStatusAck] |= kSoftwareInterruptStatus;
        // The software-interrupt bit is a trigger rather than a state, so it is not stored and the
        // mask reads back without it.
        csr_[kInterruptMask] = (u8)(value & ~kSoftwareInterrupt);
        return;
    }
    if (offset == kEeprom) {
        csr_[kEeprom] = (u8)(value & ~kEepromDataOut);
        // With the select pin low, data-in is forced low as well, so the EEPROM sees a stray data
        // bit only while it is selected.
        if (value & kEepromSelect)
            eeprom_.Pins(value & kEepromClock, true, value & kEepromDataIn);
        else
            eeprom_.Pins(value & kEepromClock, false, false);
        return;
    }
    if (offset == kGeneralStatus)
        return; // read-only
    // Records what the command unit was doing at the moment of the write, for a later check, and
    // then stores the byte like a plain register.
    if (offset == kGeneralControl)
        cu_status_at_control_write_ = cu_status_;
    csr_[offset] = value;
}

// A port command, once its last byte is written: the self-test (low bits 1)
// writes its signature and result to the record at the address; the resets
// leave both units idle.
void Kzq7xModel::Port(u32 value)
{
    // Both units go idle for the self-test as well as for the resets, before the function is
    // chosen from the low four bits.
    cu_status_ = 0;
    ru_status_ = 0;
    if ((value & 0xF) != kPortSelfTest || !host_.memory)
        return;
    self_tests_++;
    // The low four address bits carry the function, so the record is 16-byte aligned. It holds the
    // signature and then the result, which is 0 for a pass.
    u32 record[2] = {kRomSignature, 0};
    if (self_test_failures_) {
        self_test_failures_--;
        record[1] = kSelfTestFailed;
    }
    host_.memory->Write(value & ~0xFu, record, sizeof(record));
}

bool Kzq7xModel::CablePhy() const
{
    return phy_kind_ == "sidrel2" || phy_kind_ == "sidrel3";
}

u16 Kzq7xModel::PhyRead(u32 reg)
{
    // The TDR answers only on the two PHY kinds that have it and only after a start write. The
    // counter is passed before it is incremented, so the first reading has index 0.
    if (reg == kTdrRegister && tdr_on_ && CablePhy())
        return tdr_.FastEthernetWord((phy_[kTdrPairSelect] & kTdrSecondPair) ? 1 : 0, tdr_reads_++);
    // A dropped link: the PHY reads as with the cable out (no link, no
    // partner) through the drop and the copper retrain time after it.
    if ((reg == 1 || reg == 5 || reg == 16 || reg == 17) && host_.clock &&
        injected_faults().LinkDropped(0, host_.clock->Peek(), LinkRetrainMs(LinkMedia::Copper, 100) * 1000000ull))
        return reg == 1 ? (u16)(phy_[1] & ~0x0024u) : (u16)0;
    return phy_[reg];
}

void Kzq7xModel::Mdi(u32 value)
{
    // A stuck interface carries nothing out: the command is echoed without the ready bit and the
    // PHY registers stay untouched.
    if (mdi_stuck_) {
        mdi_ = value & ~kMdiReady;
        return;
    }
    // Bits 20:16 select the register, 27:26 the operation (1 write, 2 read) and 15:0 hold the
    // data. Reading register 1 with the link up, 0x08010000, therefore leaves 0x1801782D in mdi_.
    const u32 reg = (value >> 16) & 0x1F;
    const u32 operation = (value >> 26) & 3;
    u16 data = (u16)value;
    if (operation == 1) {
        if (reg == 0 && (data & 0x8000)) {
            // A software reset: the control register takes the written
            // value without the reset bit; the other registers keep theirs.
            phy_[0] = (u16)(data & ~0x8200u);
        } else {
            // Both start bits must be set together; any other write to this register turns the
            // measurement off.
            if (reg == kTdrRegister)
                tdr_on_ = (data & kTdrStart) == kTdrStart;
            // The Sidrel mark (register 27 bit 15) is the part's own: an
            // LED write to the register keeps it.
            const bool mark = reg == 27 && phy_kind_.rfind("sidrel", 0) == 0;
            phy_[reg] = mark ? (u16)(data | 0x8000) : data;
            // The restart bit clears itself: writing 0x3300 stores 0x3100 and starts the
            // negotiation.
            if (reg == 0 && (data & 0x0200)) {
                phy_[0] = (u16)(data & ~0x0200u);
                RestartAutoneg();
            }
        }
    } else if (operation == 2) {
        data = PhyRead(reg);
    }
    mdi_ = (value & 0xFFFF0000u) | data | kMdiReady;
}

u32 Kzq7xModel::GeneralPointer() const
{
    return Get32(csr_, 0x04);
}

void Kzq7xModel::Command(u8 command)
{
    switch (command) {
    case 0x01: // receive unit start
        ru_block_ = GeneralPointer();
        // The unit has to be ready before the capture is replayed, or Receive would count the
        // first frame as missed.
        ru_status_ = kRuReady;
        ReplayCapture();
        break;
    case 0x04: // receive unit abort
        ru_status_ = 0;
        break;
    case 0x10: // command unit start
        RunCommandUnit(GeneralPointer());
        break;
    case 0x20: { // resume after the suspended block
        // Resuming has a meaning only for a suspended unit, whose last block address is in
        // cu_block_.
        if (cu_status_ != 1 || !host_.memory)
            break;
        u8 header[8];
        host_.memory->Read(cu_block_, header, sizeof(header));
        // The header is read again because software may have changed it since the suspension. If
        // the suspend bit is still set the unit stays where it is; otherwise it goes on at the
        // link, without executing the old block twice.
        if (!(Get16(header, 2) & 0x4000))
            RunCommandUnit(Get32(header, 4));
        break;
    }
    case 0x40: // load the counter dump address
        dump_address_ = GeneralPointer();
        break;
    case 0x70: // dump and reset counters
        Dump();
        break;
    default: // load base commands
        break;
    }
}

void Kzq7xModel::RunCommandUnit(u64 block)
{
    if (!host_.memory)
        return;
    cu_status_ = 2;
    // The step limit ends a list that loops without a stop or suspend bit, which would otherwise
    // hold the lock for good.
    for (u32 steps = 0; steps < 65536; steps++) {
        u8 header[16];
        host_.memory->Read(block, header, sizeof(header));
        const u16 command = Get16(header, 2);
        AppendToLog(block_commands_, command, kModelCommandLogEntries);
        ExecuteBlock(block, header);
        const u16 done = 0xA000; // complete, no error
        // Only the two status bytes are written, after the block has run, so completion is not
        // shown early and the command word beside it is preserved.
        host_.memory->Write(block, &done, sizeof(done));
        // End of list is tested before suspend, so a block with both bits leaves the unit idle.
        if (command & 0x8000) {
            cu_status_ = 0;
            return;
        }
        if (command & 0x4000) {
            cu_status_ = 1;
            cu_block_ = block;
            return;
        }
        block = Get32(header, 4);
    }
    cu_status_ = 0;
}

void Kzq7xModel::ExecuteBlock(u64 block, u8 *header)
{
    switch (Get16(header, 2) & 7) {
    case 2: // configure
        host_.memory->Read(block + 8, configure_.data(), configure_.size());
        break;
    case 4: { // transmit
        const u32 length = Get16(header, 12) & 0x3FFF;
        // The frame follows the 16-byte header directly. A count of 1514 is taken whole, while
        // 3000 is cut to 2032.
        std::vector<u8> frame(length < kCbBytes - 16 ? length : kCbBytes - 16);
        host_.memory->Read(block + 16, frame.data(), frame.size());
        counters_[0]++;
        Deliver(frame);
        break;
    }
    default: // no operation, address setup
        break;
    }
}

// A frame the command unit sent: back to the receive unit in loopback, else
// onto the cable; on either way the sent-frame faults may lose or corrupt
// it (the log and the capture keep it as sent).
void Kzq7xModel::Deliver(const std::vector<u8> &frame)
{
    Frame arriving = frame;
    const bool carried = sent_faults_.Carries(sent_faults_.Count(), arriving);
    // The top two bits of configuration byte 10 select loopback, so 0x40 gives 1 and 0xC0 gives 3.
    // Bit 14 of PHY register 0 loops back independently of them.
    const u8 loopback = configure_[10] >> 6;
    if (loopback == 1 || loopback == 3 || (phy_[0] & 0x4000)) {
        if (carried)
            Receive(arriving);
        return;
    }
    sent_.Append(frame);
    WritePcap(frame);
    if (!carried || !(phy_[1] & 0x0004))
        return; // lost, or no link: the frame goes nowhere
    // The lambda calls Receive and not FromCable, because the lock is already held on this path
    // and FromCable would take it again.
    SendOnCable(this, cable_, &cable_depth_, arriving, [this](const Frame &f) { Receive(f); });
}

void Kzq7xModel::FromCable(const Frame &frame, u8 errors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (errors) {
        bad_frames_++;
        return;
    }
    Receive(frame);
}

// The capture's frames arrive once, the first at once and the others at
// their recorded distance from it.
void Kzq7xModel::ReplayCapture()
{
    if (capture_.empty())
        return;
    // The list is moved out and emptied first, so a second start of the receive unit finds nothing
    // to replay.
    std::vector<PcapRecord> frames = std::move(capture_);
    capture_.clear();
    const u64 first = frames.front().time_ns;
    for (PcapRecord &record : frames) {
        // A record stamped before the first gets no delay instead of an unsigned wrap. Times 1000,
        // 1500 and 900 arrive at once, 500 ns later and at once.
        const u64 delay = record.time_ns > first ? record.time_ns - first : 0;
        if (delay == 0 || !host_.clock) {
            Receive(record.frame);
            continue;
        }
        host_.clock->ScheduleAfter(delay, [this, frame = std::move(record.frame)] {
            std::lock_guard<std::mutex> lock(mutex_);
            Receive(frame);
        });
    }
}

void Kzq7xModel::IdleCommandUnitAfter(u64 nanoseconds)
{
    if (host_.clock)
        host_.clock->ScheduleAfter(nanoseconds, [this] { cu_status_ = 0; });
}

void Kzq7xModel::InjectFrame(const std::vector<u8> &frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Receive(frame);
}

void Kzq7xModel::Receive(const std::vector<u8> &frame)
{
    // Needs the lock held. A frame that finds the unit idle or out of resources is only counted,
    // and memory stays untouched.
    if (ru_status_ != kRuReady || !host_.memory) {
        missed_++;
        return;
    }
    u8 header[16];
    host_.memory->Read(ru_block_, header, sizeof(header));
    const u32 length = frame.size() < kRfdData ? (u32)frame.size() : kRfdData;
    host_.memory->Write(ru_block_ + 16, frame.data(), length);
    // The count carries two flag bits above the length, so a 60-byte frame stores 0xC03C. Data and
    // count go out before the status word, so software that sees the status finds a finished
    // block.
    const u16 status = 0xA000, count = (u16)(length | 0xC000);
    host_.memory->Write(ru_block_ + 12, &count, sizeof(count));
    host_.memory->Write(ru_block_, &status, sizeof(status));
    // The end-of-list bit in this block stops reception after the frame just stored; otherwise the
    // link names the next block. A new start command is needed to leave the no-resources state.
    if (Get16(header, 2) & 0x8000)
        ru_status_ = kRuNoResources;
    else
        ru_block_ = Get32(header, 4);
}

void Kzq7xModel::WritePcap(const std::vector<u8> &frame)
{
    pcap_.Write(frame, host_.clock ? host_.clock->Peek() : 0);
}

void Kzq7xModel::Dump()
{
    if (!host_.memory || !dump_address_)
        return;
    host_.memory->Write(dump_address_, counters_, sizeof(counters_));
    if (dump_marker_) {
        const u32 marker = 0xA007;
        // Sixteen 4-byte counters fill bytes 0 to 63, so the marker follows at 64. It is written
        // last, when the counters are already in memory.
        host_.memory->Write(dump_address_ + 64, &marker, sizeof(marker));
    }
    memset(counters_, 0, sizeof(counters_));
}

bool Kzq7xModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
    // Only a whole-dword access to the ROM BAR is handled; any other returns false and leaves
    // *value alone.
    if (offset != kRomDword || width != 4)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    *value = expansion_rom_;
    return true;
}

bool Kzq7xModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    if (offset != kRomDword || width != 4)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    expansion_rom_ = value;
    return true;
}

} // namespace zkt::sim
