// The network port model with a flash: its flash registers and window.
#include "sim/blocks/flash_port_model.h"

#include <stdlib.h>

#include "sim/core/virtual_clock.h"
#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {


// A number in decimal or with 0x, with an optional K or M suffix.

bool ParseYesNo(const std::string &text, bool *value)
{
    if (text != "yes" && text != "no")
        return false;
    *value = text == "yes";
    return true;
}

} // namespace

ModelDefaults FlashPortModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    return NetworkDefaults("bar 0 mem32 128K\nbar 1 mem32 2M\n");
}

std::vector<std::string> FlashPortModel::Settings() const
{
    std::vector<std::string> names = RegisterFileModel::Settings();
    AppendSettings(&names, kOwnSettings);
    return names;
}

bool FlashPortModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u64 number = 0;
    bool flag = false;
    if (key == "chip") {
        if (value != "spi" && value != "parallel")
            return RefuseSetting(error, "chip must be spi or parallel");
        parallel_ = value == "parallel";
    } else if (key == "jedec") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFFFF)
            return RefuseSetting(error, "jedec must be three bytes, e.g. 0xef4015");
        spi_config_.manufacturer = (u8)(number >> 16);
        spi_config_.memory_type = (u8)(number >> 8);
        spi_config_.capacity = (u8)number;
    } else if (key == "jedec-answers") {
        if (!ParseYesNo(value, &spi_config_.jedec))
            return RefuseSetting(error, "jedec-answers must be yes or no");
    } else if (key == "legacy-id") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFF)
            return RefuseSetting(error, "legacy-id must be 16 bits");
        spi_config_.legacy_id = (u16)number;
    } else if (key == "size") {
        if (!ParseSettingSize(value, &number) || number == 0 || number > 0x4000000)
            return RefuseSetting(error, "size must be 1 byte to 64M");
        spi_config_.size = number;
        parallel_config_.size = number;
    } else if (key == "auto-increment") {
        if (!ParseYesNo(value, &spi_config_.auto_increment))
            return RefuseSetting(error, "auto-increment must be yes or no");
    } else if (key == "protected") {
        if (!ParseYesNo(value, &flag))
            return RefuseSetting(error, "protected must be yes or no");
        spi_config_.protected_at_start = flag;
    } else if (key == "erase-unit") {
        const size_t colon = value.find(':');
        u64 opcode = 0;
        if (colon == std::string::npos || !ParseSettingSize(value.substr(0, colon), &opcode) || opcode > 0xFF ||
            !ParseSettingSize(value.substr(colon + 1), &number) || number > 0xFFFFFFFFu)
            return RefuseSetting(error, "erase-unit must be <opcode>:<bytes>");
        spi_config_.erase_units[(u8)opcode] = (u32)number;
    } else if (key == "parallel-kind") {
        if (!ParallelFlashChip::KindByName(value, &parallel_config_.kind))
            return RefuseSetting(error, "parallel-kind must be toggle, page or verify");
    } else if (key == "parallel-id") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFF)
            return RefuseSetting(error, "parallel-id must be 16 bits");
        parallel_config_.id = (u16)number;
    } else if (key == "page-size") {
        if (!ParseSettingSize(value, &number) || number == 0 || number > 4096)
            return RefuseSetting(error, "page-size must be 1 to 4096");
        parallel_config_.page_size = (u32)number;
    } else if (key == "ext-phy") {
        if (!ParseSettingSize(value, &number) || number > 31)
            return RefuseSetting(error, "ext-phy must be an MDIO address 0 to 31");
        ext_phy_address_ = (int)number;
    } else if (key == "ext-phy-jedec") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFFFF)
            return RefuseSetting(error, "ext-phy-jedec must be three bytes, e.g. 0xef4015");
        ext_phy_config_.manufacturer = (u8)(number >> 16);
        ext_phy_config_.memory_type = (u8)(number >> 8);
        ext_phy_config_.capacity = (u8)number;
    } else if (key == "ext-phy-size") {
        if (!ParseSettingSize(value, &number) || number == 0 || number > 0x1000000)
            return RefuseSetting(error, "ext-phy-size must be 1 byte to 16M");
        ext_phy_config_.size = number;
    } else if (key == "ext-phy-paged") {
        if (!ParseYesNo(value, &ext_phy_paged_))
            return RefuseSetting(error, "ext-phy-paged must be yes or no");
    } else if (key == "ext-phy-program-ns") {
        if (!ParseSettingSize(value, &number) || number > 10000000000ull)
            return RefuseSetting(error, "ext-phy-program-ns must be at most 10 s");
        ext_phy_config_.page_program_ns = number;
    } else if (key == "ext-phy-register") {
        const size_t first = value.find(':');
        const size_t second = first == std::string::npos ? first : value.find(':', first + 1);
        u64 device = 0;
        u64 reg = 0;
        if (second == std::string::npos || !ParseSettingSize(value.substr(0, first), &device) || device > 31 ||
            !ParseSettingSize(value.substr(first + 1, second - first - 1), &reg) || reg > 0xFFFF ||
            !ParseSettingSize(value.substr(second + 1), &number) || number > 0xFFFF)
            return RefuseSetting(error, "ext-phy-register must be <device>:<register>:<value>");
        ext_phy_.SetRegister((u32)device, (u32)reg, (u16)number);
        return true;
    } else if (key == "phy-eeprom") {
        const size_t colon = value.find(':');
        const std::string bus = value.substr(0, colon == std::string::npos ? 0 : colon);
        if ((bus != "mdio" && bus != "i2c") || !ParseSettingSize(value.substr(colon + 1), &number) ||
            number > (bus == "mdio" ? 31u : 0xFFu))
            return RefuseSetting(error, "phy-eeprom must be mdio:<PHY address> or i2c:<device address>");
        eeprom_bus_ = bus == "mdio" ? EepromBus::Mdio : EepromBus::I2c;
        eeprom_address_ = (u32)number;
        return true;
    } else if (key == "phy-eeprom-version") {
        if (!ParseSettingSize(value, &number) || number > 0xFFFF)
            return RefuseSetting(error, "phy-eeprom-version must be 16 bits");
        phy_eeprom_.SetVersion((u16)number);
        return true;
    } else if (key == "image") {
        if (value.empty())
            return RefuseSetting(error, "image needs a file name");
        image_ = value;
    } else {
        return RegisterFileModel::Configure(key, value, error);
    }
    Rebuild();
    if (!image_.empty() && store().image_path() != image_)
        return RefuseSetting(error, "flash image " + image_ + " cannot be used");
    return true;
}

void FlashPortModel::Rebuild()
{
    spi_.Configure(spi_config_);
    parallel_chip_.Configure(parallel_config_);
    ext_phy_.Configure(ext_phy_config_, ext_phy_paged_);
    if (!image_.empty())
        store().OpenImage(image_, parallel_ ? parallel_config_.size : spi_config_.size, nullptr);
}

void FlashPortModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    spi_.SetClock(host.clock);
    parallel_chip_.SetClock(host.clock);
    ext_phy_.SetClock(host.clock);
    RegisterFile *registers = Bar(0);
    if (!registers)
        return;
    registers->OnRead(kFlashAccess, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        u32 value = stored & (kAccessClock | kAccessSelect | kAccessDataIn | kAccessRequest);
        if (granted_)
            value |= kAccessGrant;
        if (!parallel_ && granted_ && spi_.DataOut())
            value |= kAccessDataOut;
        return value;
    });
    registers->OnWrite(kFlashAccess, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        granted_ = (after & kAccessRequest) && !firmware_holds_;
        if (!granted_) {
            spi_.Release();
            return;
        }
        clock_ = (after & kAccessClock) != 0;
        select_line_ = (after & kAccessSelect) != 0;
        data_in_ = (after & kAccessDataIn) != 0;
        DrivePins();
    });
    registers->OnWrite(kSplitControl, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        clock_ = (after & kSplitClock) != 0;
        select_line_ = (after & kSplitSelect) != 0;
        DrivePins();
    });
    registers->OnWrite(kSplitData, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        data_in_ = (after & kSplitDataIn) != 0;
        DrivePins();
    });
    registers->OnRead(kSplitData, [this](u64, u32 stored) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return (stored & kSplitDataIn) | (!parallel_ && spi_.DataOut() ? kSplitDataOut : 0u);
    });
    registers->OnWrite(kOwnership, [this, registers](u64 offset, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        registers->Poke(offset, (after & 1u) && !firmware_holds_ ? 1u : 0u);
    });

    flsw_.Attach(&store(), host.clock, [registers] { return (registers->Peek(kOwnership) & 1u) != 0; });
    registers->OnRead(kFlswControl, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return flsw_.ReadControl();
    });
    registers->OnWrite(kFlswControl, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        flsw_.WriteControl(after);
    });
    registers->OnRead(kFlswData, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return flsw_.ReadData();
    });
    registers->OnWrite(kFlswData, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        flsw_.WriteData(after);
    });
    registers->OnWrite(kFlswCount, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        flsw_.WriteCount(after);
    });

    // A bus command runs when written with its start bit; the start bit reads
    // back clear and the error bit tells whether anything answered.
    const auto bus = [this, registers](u32 command_register, u32 data_register,
                                       bool (FlashPortModel::*access)(u32, u16 *)) {
        registers->OnWrite(command_register, [=, this](u64 offset, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> guard(mutex_);
            if (!(after & kBusStart))
                return;
            u16 data = (u16)registers->Peek(data_register);
            bus_accesses_++;
            bool failed = false;
            if (bus_failures_ > 0) {
                if (bus_spared_ > 0) {
                    bus_spared_--;
                } else {
                    bus_failures_--;
                    failed = true;
                }
            }
            const bool answered = !failed && (this->*access)(after, &data);
            registers->Poke(data_register, data);
            registers->Poke(offset, (after & ~(kBusStart | kBusError)) | (answered ? 0u : kBusError));
        });
    };
    bus(kMdioCommand, kMdioData, &FlashPortModel::Mdio);
    bus(kI2cCommand, kI2cData, &FlashPortModel::I2c);
    registers->OnWrite(kPhyNvmOwnership, [this, registers](u64 offset, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        registers->Poke(offset, (after & 1u) && !firmware_holds_phy_ ? 1u : 0u);
    });
}

bool FlashPortModel::Mdio(u32 command, u16 *data)
{
    mdio_accesses_++;
    const u32 reg = command & 0xFFFF;
    const u32 device = (command >> 16) & 0x1F;
    const int address = (int)((command >> 21) & 0x1F);
    const bool write = (command & kMdioWrite) != 0;
    if (address == ext_phy_address_) {
        if (write)
            ext_phy_.Write(device, reg, *data);
        else
            *data = ext_phy_.Read(device, reg);
        return true;
    }
    if (eeprom_bus_ == EepromBus::Mdio && (u32)address == eeprom_address_) {
        if (write)
            phy_eeprom_.Write(reg, *data);
        else
            *data = phy_eeprom_.Read(reg);
        return true;
    }
    *data = 0xFFFF; // nobody drives the bus
    return false;
}

bool FlashPortModel::I2c(u32 command, u16 *data)
{
    const u32 reg = command & 0xFFFF;
    const u32 device = (command >> 16) & 0xFF;
    if (eeprom_bus_ != EepromBus::I2c || device != eeprom_address_)
        return false;
    if (command & kI2cWrite)
        phy_eeprom_.Write(reg, *data);
    else
        *data = phy_eeprom_.Read(reg);
    return true;
}

void FlashPortModel::DrivePins()
{
    if (!parallel_)
        spi_.Pins(clock_, select_line_, data_in_);
}

u64 FlashPortModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar != kWindowBar) {
        register_accesses_++;
        return RegisterFileModel::Read(bar, offset, width);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    window_reads_++;
    u64 value = 0;
    for (unsigned i = 0; i < width; i++) {
        const u8 byte = parallel_ ? parallel_chip_.Read(offset + i) : spi_.WindowRead(offset + i);
        value |= (u64)byte << (8 * i);
    }
    return value;
}

void FlashPortModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar != kWindowBar) {
        register_accesses_++;
        RegisterFileModel::Write(bar, offset, width, value);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    RegisterFile *registers = Bar(0);
    if (!registers || !(registers->Peek(kWindowControl) & kWindowWriteEnable))
        return;
    for (unsigned i = 0; i < width; i++) {
        const u8 byte = (u8)(value >> (8 * i));
        if (parallel_)
            parallel_chip_.Write(offset + i, byte);
        else
            spi_.WindowProgram(offset + i, byte);
    }
}

} // namespace zkt::sim
