// The ZV15-generation gigabit model's registers over the gigabit model.
#include "sim/gigabit/gbe_zv15_model.h"

#include <fstream>
#include <iterator>

#include <stdlib.h>

#include "sim/blocks/model_log.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

constexpr u32 kLinkModeShift = 22;
constexpr u32 kLinkModeMask = 0x00C00000u;
constexpr u32 kEecdFlashUpdate = 0x00800000u;
constexpr u32 kEecdSec1Val = 0x02000000u;
constexpr u32 kEecdFlashDone = 0x04000000u;
constexpr u32 kBbDataOut = 0x400, kBbDataRelease = 0x800, kBbDataIn = 0x1000, kBbClockOut = 0x200,
              kBbClockIn = 0x4000;
constexpr u32 kNvmDone = 0x2;
constexpr u32 kI2cReady = 0x20000000u, kI2cError = 0x80000000u, kI2cRead = 0x08000000u;
constexpr u32 kI2cPhyAddressMask = 0x07000000u;
constexpr u32 kSdp3Data = 0x00000080u; // the module's power-down line
constexpr u32 kMdicReady = 0x10000000u, kMdicError = 0x40000000u;
constexpr u32 kFlashReady = 0x40000000u, kFlashAccepted = 0x10000000u;
constexpr u64 kFlashUpdateNs = 10000000; // 10 ms a commit
constexpr unsigned kFlashHalfWords = 4096;


bool ParseUnsigned(const std::string &text, unsigned long max, unsigned long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    *value = strtoul(text.c_str(), &end, 0);
    return end && *end == '\0' && *value <= max;
}

// A function's MAC type by its device ID, looked up in the ID table again only
// when the ID reads differently: the shaper asks on every frame it paces.
class MacTypeReader {
public:
    explicit MacTypeReader(SimFunction *function) : function_(function) {}
    u8 operator()()
    {
        if (!function_)
            return 0;
        const u16 id = (u16)function_->config().Get(0x02, 2);
        if (!known_ || id != id_) {
            id_ = id;
            type_ = zel::gbe::MacTypeOf(id);
            known_ = true;
        }
        return type_;
    }

private:
    SimFunction *function_;
    u16 id_ = 0;
    u8 type_ = 0;
    bool known_ = false;
};

} // namespace

std::vector<std::string> GbeZv15Model::Settings() const
{
    std::vector<std::string> names = GigabitModel::Settings();
    AppendSettings(&names, kOwnSettings);
    AppendSettings(&names, GbeJqFlash::kSettings);
    AppendSettings(&names, GbeShaper::kSettings);
    AppendSettings(&names, GbeThermalAlarms::kSettings);
    AppendSettings(&names, ThinCopperMac::kSettings);
    return names;
}

bool GbeZv15Model::Configure(const std::string &key, const std::string &value, std::string *error)
{
    unsigned long number = 0;
    if (jq_flash_.Configure(key, value, error) || shaper_.Configure(key, value, error))
        return true;
    bool thermal_setting = false;
    if (const bool ok = thermal_alarms_.Configure(key, value, error, &thermal_setting); thermal_setting)
        return ok;
    if (const bool ok = thin_copper_.Configure(key, value, error, &thermal_setting); thermal_setting)
        return ok;
    if (key == "shaper-ignores")
        return false;
    if (key.rfind("jq-", 0) == 0)
        return false;
    if (key == "link-mode") {
        static const char *kModes[] = {"copper", "kx", "sgmii", "serdes"};
        for (u32 i = 0; i < 4; i++) {
            if (value == kModes[i]) {
                link_mode_ = i;
                return true;
            }
        }
        return RefuseSetting(error, "link-mode must be copper, kx, sgmii or serdes");
    }
    if (key == "sgmii-mdio") {
        if (value != "yes" && value != "no")
            return RefuseSetting(error, "sgmii-mdio must be yes or no");
        sgmii_mdio_ = value == "yes";
        return true;
    }
    if (key == "sfp") {
        static const struct {
            const char *name;
            u8 compliance;
        } kModules[] = {{"sx", SfpModule::k1000BaseSx}, {"lx", SfpModule::k1000BaseLx},
                        {"fx", SfpModule::k100BaseFx},  {"t", SfpModule::k1000BaseT},
                        {"unknown", SfpModule::k1000BaseCx}};
        if (value == "none") {
            sfp_.SetPresent(false);
            return true;
        }
        for (const auto &module : kModules) {
            if (value == module.name) {
                sfp_.SetPresent(true);
                sfp_.SetCompliance(module.compliance);
                return true;
            }
        }
        return RefuseSetting(error, "sfp must be none, sx, lx, fx, t or unknown");
    }
    if (key == "sfp-image") {
        std::ifstream in(value, std::ios::binary);
        const std::vector<u8> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string reason;
        if (!in.good() && !in.eof())
            return RefuseSetting(error, "sfp-image: cannot read " + value);
        if (!sfp_.LoadImage(image, &reason))
            return RefuseSetting(error, "sfp-image: " + reason);
        sfp_.SetPresent(true);
        return true;
    }
    if (key == "sfp-fail") {
        unsigned long offset = 0, first = 0, count = 1;
        const size_t colon = value.find(':');
        const size_t second = colon == std::string::npos ? colon : value.find(':', colon + 1);
        const bool ok = colon != std::string::npos && ParseUnsigned(value.substr(0, colon), 255, &offset) &&
                        ParseUnsigned(value.substr(colon + 1, second - colon - 1), 1000000, &first) && first >= 1 &&
                        (second == std::string::npos || (ParseUnsigned(value.substr(second + 1), 1000000, &count)));
        if (!ok)
            return RefuseSetting(error, "sfp-fail must be <offset 0-255>:<first attempt from 1>[:<count>]");
        sfp_.FailReads((u8)offset, (unsigned)first, (unsigned)count);
        return true;
    }
    if (key == "shadow-words") {
        if (!ParseUnsigned(value, 32768, &number) || number < 256 || (number & (number - 1)))
            return RefuseSetting(error, "shadow-words must be a power of two from 256 to 32768");
        shadow_words_ = (unsigned)number;
        return true;
    }
    if (key == "thermal-sensors") {
        if (!ParseUnsigned(value, 7, &number))
            return RefuseSetting(error, "thermal-sensors must be 0 to 7");
        thermal_sensors_ = (unsigned)number;
        return true;
    }
    if (key == "flash-bank") {
        if (value != "0" && value != "1")
            return RefuseSetting(error, "flash-bank must be 0 or 1");
        flash_bank_ = value == "1";
        return true;
    }
    if (key == "sgmii-phy-address") {
        if (!ParseUnsigned(value, 7, &number) || number == 0)
            return RefuseSetting(error, "sgmii-phy-address must be 1 to 7");
        sgmii_phy_address_ = (u32)number;
        return true;
    }
    if (key == "pll-stuck") {
        if (!ParseUnsigned(value, 100, &number))
            return RefuseSetting(error, "pll-stuck must be 0 to 100");
        pll_stuck_ = (unsigned)number;
        return true;
    }
    if (key == "otp-protected" && (value == "yes" || value == "no"))
        otp_protected_ = value == "yes";
    if (key == "flash" && (value == "yes" || value == "no"))
        flash_fitted_ = value == "yes";
    return GigabitModel::Configure(key, value, error);
}

void GbeZv15Model::Attach(const DeviceHost &host)
{
    sfp_.SetPresent(sfp_.present() && link_mode_ >= 2);
    bus_.Attach(&sfp_);
    bus_.Attach(&thermal_);
    if (shadow_words_)
        eeprom().Configure(eeprom().kind(), eeprom().address_bits(), shadow_words_, 32);
    GigabitModel::Attach(host);
    flash_.assign(2 * kFlashHalfWords, 0xFFFF);
    InstallFamilyHooks();
    AfterReset();
    jq_flash_.Attach(*this, host);
    MacTypeReader mac_type(host.function);
    shaper_.Attach(&registers(), host.clock, &dma(),
                   [mac_type]() mutable { return mac_type() == 34 || mac_type() == 36; },
                   [mac_type]() mutable { return mac_type() == 36; }, [this] { return offloads().timesync().Now(); },
                   [this] { return phy().speed(); });
    if (mac_type() == 32 || mac_type() == 33)
        thermal_alarms_.Attach(registers());
    if (mac_type() == 34 || mac_type() == 36)
        dma_coalescing_.Attach(registers(), dma());
    thin_copper_.Install(registers());
    if (mac_type() == 34 || mac_type() == 36) {
        registers().OnRead(kJqFlashControl, [this](u64, u32) {
            return (flash_fitted_ ? 0x40u : 0u) | (flash_updating_ ? 0x400000u : 0u) | (flash_bank_ ? 0x2000000u : 0u);
        });
    }
    NoteImageSectionOffsets();
    if (thermal_sensors_) {
        std::vector<u16> sensors;
        for (unsigned i = 0; i < thermal_sensors_; i++)
            sensors.push_back((u16)(0x60 + 2 * i) | (u16)((i % 3 + 1) << 8) | (u16)((i + 1) << 10));
        WriteSensorBlock((u16)(thermal_sensors_ | (3u << 6)), sensors);
    }
    FixSectionChecksums();
}

void GbeZv15Model::SetLinkMode(u32 mode)
{
    link_mode_ = mode & 3;
    RegisterFile &bar = registers();
    bar.Poke(TAVO_CTRL_EXT, (bar.Peek(TAVO_CTRL_EXT) & ~kLinkModeMask) | (link_mode_ << kLinkModeShift));
}

u32 GbeZv15Model::LinkModeField()
{
    return (registers().Peek(TAVO_CTRL_EXT) & kLinkModeMask) >> kLinkModeShift;
}

void GbeZv15Model::SetCommitSkipped(bool skipped)
{
    commit_skipped_ = skipped;
    registers().Poke(kFlashCommitSkip, skipped ? 0x4u : 0u);
}

void GbeZv15Model::SetInternalTemperature(u8 celsius, u8 high, u8 low)
{
    temperature_[0] = celsius;
    temperature_[1] = high;
    temperature_[2] = low;
    AfterReset();
}

void GbeZv15Model::HoldFirmwareSyncBits(u16 bits, u64 for_ns)
{
    SetFirmwareSyncBits(bits);
    if (host_.clock)
        host_.clock->ScheduleAfter(for_ns, [this] { SetFirmwareSyncBits(0); });
}

void GbeZv15Model::WriteSensorBlock(u16 config, const std::vector<u16> &sensors)
{
    eeprom().SetWord(0x3E, kEtsBlock);
    eeprom().SetWord(kEtsBlock, config);
    for (size_t i = 0; i < sensors.size(); i++)
        eeprom().SetWord((u32)(kEtsBlock + 1 + i), sensors[i]);
    FixSectionChecksums();
}

void GbeZv15Model::FixSectionChecksums()
{
    static const u32 kSections[] = {0x000, 0x080, 0x0C0, 0x100};
    // The default words are made to hold. An eeprom-image's checksums keep
    // what they were off by before the model's own words went in, so a file
    // whose checksum does not hold is still found out.
    for (size_t s = 0; s < std::size(kSections); s++) {
        const u32 start = kSections[s];
        if (start + 0x40 > eeprom().word_count())
            continue;
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + eeprom().Word(start + i));
        const u16 off = eeprom().has_file() ? image_section_offsets_[s] : 0;
        eeprom().SetWord(start + 0x3F, (u16)(0xBABA - sum + off));
    }
}

void GbeZv15Model::NoteImageSectionOffsets()
{
    static const u32 kSections[] = {0x000, 0x080, 0x0C0, 0x100};
    for (size_t s = 0; s < std::size(kSections); s++) {
        u16 sum = 0;
        for (u32 i = 0; kSections[s] + 0x40 <= eeprom().word_count() && i < 0x40; i++)
            sum = (u16)(sum + eeprom().Word(kSections[s] + i));
        image_section_offsets_[s] = (u16)(sum - 0xBABA);
    }
}

// Values the family's registers have after every reset.
void GbeZv15Model::AfterReset()
{
    RegisterFile &bar = registers();
    bar.Poke(TAVO_CTRL_EXT, (bar.Peek(TAVO_CTRL_EXT) & ~kLinkModeMask) | (link_mode_ << kLinkModeShift));
    bar.Poke(kMdicnfg, sgmii_mdio_ ? 0x80000000u : 0u);
    bar.Poke(kMngEec, 0x003C0000u); // configuration done on all four ports
    bar.Poke(0x08100, temperature_[0]);
    bar.Poke(0x0810C, temperature_[1]);
    bar.Poke(0x08104, temperature_[2]);
    bar.Poke(kFlashCommitSkip, commit_skipped_ ? 0x4u : 0u);
    bar.Poke(kI2cParams, 0);
    bus_.Drive(true, true);
    flash_updating_ = false;
}

void GbeZv15Model::InstallFamilyHooks()
{
    RegisterFile &bar = registers();
    // Device control: the resets (the device reset of the later parts too).
    bar.OnWrite(TAVO_CTRL, [this](u64, u32 before, u32 after) {
        phy().SetMacPowerDown((after & kCtrlPhyPowerDown) != 0);
        if (after & (TAVO_CTRL_RST | 0x20000000u)) {
            if (faults().ResetStuck())
                return;
            DeviceReset();
            AfterReset();
            return;
        }
        if ((before & TAVO_CTRL_PHY_RST) && !(after & TAVO_CTRL_PHY_RST))
            phy().Reset();
    });
    bar.OnRead(TAVO_EECD, [this](u64, u32 stored) { return ReadEecdFamily(stored); });
    bar.OnWrite(TAVO_EECD, [this](u64, u32, u32 after) { WriteEecdFamily(after); });
    bar.OnRead(kI2cParams, [this](u64, u32 stored) {
        u32 value = stored & ~(kBbDataIn | kBbClockIn);
        if (bus_.Data())
            value |= kBbDataIn;
        if (bus_.Clock())
            value |= kBbClockIn;
        return value | kNvmDone; // no word write is ever pending
    });
    bar.OnWrite(kI2cParams, [this](u64, u32, u32 after) { WriteI2cParams(after); });
    bar.OnWrite(kI2cCommand, [this](u64, u32, u32 after) { WriteI2cCommand(after); });
    bar.OnRead(kPcsLstat, [this](u64, u32) -> u32 {
        const bool serdes = link_mode_ == 1 || link_mode_ == 3 || (link_mode_ == 2 && !sgmii_mdio_);
        // A pulled cable (fault-link) takes the PCS link down with the MAC's.
        if (!serdes || !pcs_link_ || (link_mode_ != 1 && !sfp_.present()) || LinkHeldDown())
            return 0;
        return 0x1u | 0x4u | 0x8u | 0x10000u; // link, 1000, full duplex, autonegotiation complete
    });
    bar.OnWrite(kShadowRamWrite, [this](u64, u32, u32 after) {
        if (!(after & 1) || shadow_stuck_) {
            registers().Poke(kShadowRamWrite, after & ~kNvmDone);
            return;
        }
        eeprom().SetWord((after >> 2) & 0x3FFF, (u16)(after >> 16));
        shadow_writes_++;
        registers().Poke(kShadowRamWrite, (after & ~1u) | kNvmDone);
    });
    // Bit 0 the OTP's protection, bit 2 the commit by software skipped.
    bar.OnRead(kFlashCommitSkip, [this](u64, u32) { return (otp_protected_ ? 0x1u : 0u) | (commit_skipped_ ? 0x4u : 0u); });
    bar.OnWrite(kOnvmAutoload, [this](u64, u32, u32 after) { AppendToLog(autoload_writes_, after); });
    bar.OnRead(kFlashControl, [this](u64, u32 stored) { return flash_not_ready_ ? stored & ~kFlashReady : stored | kFlashReady; });
    bar.OnWrite(kFlashControl, [this](u64, u32, u32 after) { WriteFlashControl(after); });
    bar.OnWrite(kFlashData, [this](u64, u32, u32 after) {
        if (flash_address_ / 2 < flash_.size())
            flash_[flash_address_ / 2] = (u16)after;
        flash_address_ += 2;
    });
    bar.OnWrite(TAVO_MDIC, [this](u64, u32, u32 after) { WriteMdicFamily(after); });
}

u32 GbeZv15Model::ReadEecdFamily(u32 stored)
{
    u32 value = stored & kEecdHostBits;
    if (stored & TAVO_EECD_REQ)
        value |= TAVO_EECD_GNT;
    if (eeprom().DataOut())
        value |= TAVO_EECD_DO;
    value |= TAVO_EECD_PRES | TAVO_EECD_AUTO_RD;
    if (eeprom().address_bits() >= 16)
        value |= TAVO_EECD_ADDR_BITS;
    unsigned size = 0;
    while ((64u << size) < eeprom().word_count() && size < 15)
        size++;
    value |= size << kEecdSizeShift;
    if (flash_fitted_)
        value |= TAVO_EECD_FLASH_PRESENT;
    if (flash_bank_)
        value |= kEecdSec1Val;
    if (!flash_updating_)
        value |= kEecdFlashDone;
    return value;
}

void GbeZv15Model::WriteEecdFamily(u32 after)
{
    if (after & TAVO_EECD_REQ)
        eeprom().Pins((after & TAVO_EECD_SK) != 0, (after & TAVO_EECD_CS) != 0, (after & TAVO_EECD_DI) != 0);
    else
        eeprom().Release();
    registers().Poke(TAVO_EECD, after & (kEecdHostBits | GbeFlash::kFlashWriteBits)); // the MAC flash reads bits 5:4
    if (!(after & kEecdFlashUpdate) || flash_updating_)
        return;
    flash_updating_ = true;
    if (flash_update_stuck_ || !host_.clock)
        return;
    host_.clock->ScheduleAfter(kFlashUpdateNs, [this] { CommitShadowRam(); });
}

// The shadow RAM into the flash. The JQ40/JQ63 NVM flash takes it into its
// other bank and makes that one valid; elsewhere it lands in the bank the
// control register names.
void GbeZv15Model::CommitShadowRam()
{
    if (jq_flash_.active())
        flash_bank_ = jq_flash_.CommitToInactive(flash_bank_, eeprom());
    const u32 base = flash_bank_ * kFlashHalfWords;
    for (u32 i = 0; i < kFlashHalfWords && i < eeprom().word_count(); i++)
        flash_[base + i] = eeprom().Word(i);
    commits_++;
    flash_updating_ = false;
}

void GbeZv15Model::WriteI2cParams(u32 after)
{
    const bool clock = (after & kBbClockOut) != 0;
    const bool data = (after & kBbDataRelease) || (after & kBbDataOut);
    bus_.Drive(clock, data);
}

// The I2C command register: module bytes 0-255 at the module's first
// address, 256-511 at its second.
void GbeZv15Model::WriteI2cCommand(u32 after)
{
    if (i2c_command_silent_) {
        registers().Poke(kI2cCommand, after & ~kI2cReady);
        return;
    }
    if ((after & kI2cPhyAddressMask) && LinkModeField() == 2) {
        registers().Poke(kI2cCommand, SgmiiPhyCommand(after));
        return;
    }
    const u32 offset = (after >> 16) & 0x1FF;
    const u8 address = offset > 255 ? SfpModule::kDiagnosticsAddress : SfpModule::kIdAddress;
    u32 result = after & ~(kI2cReady | kI2cError);
    if (after & kI2cRead) {
        u8 byte = 0;
        if (I2cReadAt(sfp_, address, (u8)offset, &byte, 1))
            result = (result & ~0xFFFFu) | byte;
        else
            result |= kI2cError;
    } else {
        const u8 bytes[2] = {(u8)offset, (u8)after};
        if (!I2cWrite(sfp_, address, bytes, 2))
            result |= kI2cError;
    }
    registers().Poke(kI2cCommand, result | kI2cReady);
}

// A command to the SGMII PHY (in the SGMII link mode a device address in bits
// 24-26 means the PHY, not a module offset above 255): register in bits 16-23,
// the value big-endian in bits 0-15. Nobody answers (the error bit) at another
// address or while the module's power-down line is high.
u32 GbeZv15Model::SgmiiPhyCommand(u32 after)
{
    sgmii_phy_commands_++;
    u32 result = after & ~(kI2cReady | kI2cError);
    const u32 ctrl_ext = registers().Peek(TAVO_CTRL_EXT);
    const u32 address = (after & kI2cPhyAddressMask) >> 24;
    if (address != sgmii_phy_address_ || (ctrl_ext & kSdp3Data))
        return result | kI2cError | kI2cReady;
    const u32 reg = (after >> 16) & 0xFF;
    if (after & kI2cRead) {
        const u16 value = phy().Read(reg);
        result = (result & ~0xFFFFu) | (u16)(value >> 8 | value << 8);
    } else {
        const u16 value = (u16)after;
        phy().Write(reg, (u16)(value >> 8 | value << 8));
    }
    return result | kI2cReady;
}

// The MDI control register, with the PLL check of the flash-less parts:
// register 14 on page 0xFC reads 0xFF in its low byte while the PLL is not
// running. A PHY address in MDICNFG (bits 25:21) takes the place of the one
// the transaction names, so a transaction MDICNFG sends to another device
// (the JQ63's loopback set-up writes address 31) never reaches the PHY.
void GbeZv15Model::WriteMdicFamily(u32 after)
{
    const u32 reg = (after >> 16) & 0x1F;
    const u32 configured = (registers().Peek(kMdicnfg) >> 21) & 0x1F;
    const u32 address = configured ? configured : (after >> 21) & 0x1F;
    const u32 op = after & 0x0C000000u;
    if (op != 0x04000000u && op != 0x08000000u)
        return;
    const bool read = op == 0x08000000u;
    u32 result = after & ~(kMdicReady | kMdicError);
    if (address != phy().address()) {
        result |= kMdicError;
    } else if (reg == 22 && !read) {
        phy_page_ = after & 0xFFFF;
        if (phy_page_ != 0xFC)
            phy().Write(reg, (u16)phy_page_);
    } else if (phy_page_ == 0xFC && reg == 14 && read) {
        result = (result & ~0xFFFFu) | (pll_stuck_ ? 0x00FFu : 0x0012u);
    } else if (read) {
        result = (result & ~0xFFFFu) | phy().Read(reg);
    } else {
        phy().Write(reg, (u16)after);
    }
    registers().Poke(TAVO_MDIC, result | kMdicReady);
}

void GbeZv15Model::WriteFlashControl(u32 after)
{
    u32 result = after & ~kFlashAccepted;
    if (!flash_refused_) {
        result |= kFlashAccepted;
        const u32 command = after & 0x0F000000u;
        const u32 address = after & 0x00FFFFFFu;
        if (command == 0x2000000u) {
            AppendToLog(flash_erases_, address);
            for (u32 i = 0; i < kFlashHalfWords && address + i < flash_.size(); i++)
                flash_[address + i] = 0xFFFF;
        } else if (command == 0x1000000u) {
            AppendToLog(flash_writes_, address);
            flash_address_ = address;
        }
    }
    registers().Poke(kFlashControl, result);
}

bool GbeZv15Model::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    // The power-management control word: a trip through D3 restarts the PLL.
    if (offset == 0x44 && (value & 0x3) == 0x3) {
        power_toggles_++;
        if (pll_stuck_)
            pll_stuck_--;
    }
    return GigabitModel::ConfigWrite(offset, width, value);
}

} // namespace zkt::sim
