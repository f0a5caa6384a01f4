// The 100-megabit controller model: the CSR block on both register paths,
// the microwire EEPROM pins, the MDI transactions with the PHY, the link-change
// latch, the flash window and the expansion ROM BAR.
#include "sim/kzq7x/kzq7x_model.h"

#include "sim/core/model_settings.h"
#include "zel/adapters/module1/kzq7x_device_data.h"

namespace zkt::sim {

namespace {

constexpr u32 kCommand = 0x02, kEeprom = 0x0E, kMdi = 0x10, kLinkChange = 0x18, kGeneralStatus = 0x1D;
constexpr u8 kEepromClock = 0x01, kEepromSelect = 0x02, kEepromDataIn = 0x04, kEepromDataOut = 0x08;
constexpr u32 kMdiReady = 0x10000000u;
constexpr u8 kCrowHollowIdle = 0x40;
constexpr u32 kRomDword = 0x30;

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
    eeprom_.Configure(GbeEeprom::Kind::Microwire, 6, 64, 2);
    ParallelFlashConfig config;
    flash_.Configure(config);
}

std::vector<std::string> Kzq7xModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kOwnSettings);
    return names;
}

bool Kzq7xModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (key == "eeprom-words") {
        if (value != "64" && value != "256")
            return RefuseSetting(error, "eeprom-words is 64 or 256");
        eeprom_words_ = value == "64" ? 64 : 256;
        eeprom_.Configure(GbeEeprom::Kind::Microwire, eeprom_words_ == 64 ? 6 : 8, eeprom_words_, 2);
        return true;
    }
    if (key == "eeprom-word") {
        const size_t colon = value.find(':');
        unsigned long word = 0;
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
    if (key == "flash-part") {
        if (value == "none") {
            has_flash_ = false;
            return true;
        }
        const size_t colon = value.find(':');
        std::uint64_t size = 0;
        if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), 0xFFFF, &number) ||
            !ParseSettingSize(value.substr(colon + 1), &size) || size == 0)
            return RefuseSetting(error, "flash-part is none or <JEDEC id>:<size>");
        ParallelFlashConfig config;
        config.id = (u16)number;
        config.size = size;
        flash_.Configure(config);
        has_flash_ = true;
        return true;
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

std::vector<u16> Kzq7xModel::DefaultImage() const
{
    std::vector<u16> words(eeprom_words_, 0xFFFF);
    words[0] = 0x1B00; // 00-1B-21-43-65-87
    words[1] = 0x4321;
    words[2] = 0x8765;
    words[3] = lom_ != "no" ? 0x0800 : 0x0000;
    for (const auto &[index, word] : eeprom_overrides_) {
        if (index < words.size())
            words[index] = word;
    }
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
    DeviceModel::Attach(host);
    eeprom_.SetClock(host.clock);
    eeprom_.SetWriteTimeNs(0);
    eeprom_.SetImage(DefaultImage());
    flash_.SetClock(host.clock);
    expansion_rom_ = lom_ == "yes" ? kRomBarAddress : 0;
    csr_[kGeneralStatus] = kCrowHollowIdle;
    csr_[0x03] = 0x01; // interrupts masked after reset
    ResetPhy();
}

void Kzq7xModel::ResetPhy()
{
    const u32 id = PhyIdOf(phy_kind_);
    for (u16 &reg : phy_)
        reg = 0;
    phy_[0] = 0x3100;
    phy_[2] = (u16)(id >> 16);
    phy_[3] = (u16)id;
    phy_[4] = 0x01E1;
    if (phy_kind_.rfind("sidrel", 0) == 0)
        phy_[27] = 0x8000;
    SetLink(link_up_);
}

void Kzq7xModel::SetLink(bool up)
{
    link_up_ = up;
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
    std::lock_guard<std::mutex> lock(mutex_);
    if (bar == 2) {
        u64 value = 0;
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
    if (eeprom_.DataOut())
        csr_[kEeprom] |= kEepromDataOut;
    else
        csr_[kEeprom] &= (u8)~kEepromDataOut;
    csr_[kLinkChange + 3] = link_change_ ? 0x80 : 0;
    csr_[kMdi + 0] = (u8)mdi_;
    csr_[kMdi + 1] = (u8)(mdi_ >> 8);
    csr_[kMdi + 2] = (u8)(mdi_ >> 16);
    csr_[kMdi + 3] = (u8)(mdi_ >> 24);
    u64 value = 0;
    for (unsigned i = 0; i < width && offset + i < kCsrBytes; i++)
        value |= (u64)csr_[offset + i] << (8 * i);
    return value;
}

void Kzq7xModel::CsrWrite(u32 offset, unsigned width, u64 value)
{
    if (offset == kMdi && width == 4) {
        Mdi((u32)value);
        return;
    }
    if (offset == kLinkChange && width == 4) {
        if (value & 0x80000000u)
            link_change_ = false;
        return;
    }
    for (unsigned i = 0; i < width && offset + i < kCsrBytes; i++)
        WriteByte(offset + i, (u8)(value >> (8 * i)));
}

void Kzq7xModel::WriteByte(u32 offset, u8 value)
{
    if (offset == kCommand) {
        if (value != 0)
            commands_.push_back(value);
        // The controller takes the command at once unless it is held busy.
        csr_[kCommand] = command_busy_ ? value : 0;
        return;
    }
    if (offset == kEeprom) {
        csr_[kEeprom] = (u8)(value & ~kEepromDataOut);
        if (value & kEepromSelect)
            eeprom_.Pins(value & kEepromClock, true, value & kEepromDataIn);
        else
            eeprom_.Pins(value & kEepromClock, false, false);
        return;
    }
    if (offset == kGeneralStatus)
        return; // read-only
    csr_[offset] = value;
}

void Kzq7xModel::Mdi(u32 value)
{
    const u32 reg = (value >> 16) & 0x1F;
    const u32 operation = (value >> 26) & 3;
    u16 data = (u16)value;
    if (operation == 1) {
        if (reg == 0 && (data & 0x8000)) {
            ResetPhy();
        } else {
            phy_[reg] = data;
            if (reg == 0 && (data & 0x0200)) // restarting autonegotiation completes at once
                phy_[0] = (u16)(data & ~0x0200u);
        }
    } else if (operation == 2) {
        data = phy_[reg];
    }
    mdi_ = (value & 0xFFFF0000u) | data | kMdiReady;
}

bool Kzq7xModel::ConfigRead(u32 offset, unsigned width, u32 *value)
{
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
