// The network port model with a flash: its flash registers and window.
#include "sim/flash_port_model.h"

#include <stdlib.h>

#include "sim/virtual_clock.h"

namespace zkt::sim {

namespace {

bool Fail(std::string *error, const std::string &reason)
{
    if (error)
        *error = reason;
    return false;
}

// A number in decimal or with 0x, with an optional K or M suffix.
bool ParseNumber(const std::string &text, u64 *value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char *end = nullptr;
    const unsigned long long number = strtoull(text.c_str(), &end, 0);
    if (end == text.c_str())
        return false;
    u64 scale = 1;
    const std::string rest = end;
    if (rest == "K")
        scale = 1024;
    else if (rest == "M")
        scale = 1024 * 1024;
    else if (!rest.empty())
        return false;
    *value = (u64)number * scale;
    return true;
}

bool ParseYesNo(const std::string &text, bool *value)
{
    if (text != "yes" && text != "no")
        return false;
    *value = text == "yes";
    return true;
}

} // namespace

bool FlashPortModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u64 number = 0;
    bool flag = false;
    if (key == "chip") {
        if (value != "spi" && value != "parallel")
            return Fail(error, "chip must be spi or parallel");
        parallel_ = value == "parallel";
    } else if (key == "jedec") {
        if (!ParseNumber(value, &number) || number > 0xFFFFFF)
            return Fail(error, "jedec must be three bytes, e.g. 0xef4015");
        spi_config_.manufacturer = (u8)(number >> 16);
        spi_config_.memory_type = (u8)(number >> 8);
        spi_config_.capacity = (u8)number;
    } else if (key == "jedec-answers") {
        if (!ParseYesNo(value, &spi_config_.jedec))
            return Fail(error, "jedec-answers must be yes or no");
    } else if (key == "legacy-id") {
        if (!ParseNumber(value, &number) || number > 0xFFFF)
            return Fail(error, "legacy-id must be 16 bits");
        spi_config_.legacy_id = (u16)number;
    } else if (key == "size") {
        if (!ParseNumber(value, &number) || number == 0 || number > 0x4000000)
            return Fail(error, "size must be 1 byte to 64M");
        spi_config_.size = number;
        parallel_config_.size = number;
    } else if (key == "auto-increment") {
        if (!ParseYesNo(value, &spi_config_.auto_increment))
            return Fail(error, "auto-increment must be yes or no");
    } else if (key == "protected") {
        if (!ParseYesNo(value, &flag))
            return Fail(error, "protected must be yes or no");
        spi_config_.protected_at_start = flag;
    } else if (key == "erase-unit") {
        const size_t colon = value.find(':');
        u64 opcode = 0;
        if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), &opcode) || opcode > 0xFF ||
            !ParseNumber(value.substr(colon + 1), &number) || number > 0xFFFFFFFFu)
            return Fail(error, "erase-unit must be <opcode>:<bytes>");
        spi_config_.erase_units[(u8)opcode] = (u32)number;
    } else if (key == "parallel-kind") {
        if (!ParallelFlashChip::KindByName(value, &parallel_config_.kind))
            return Fail(error, "parallel-kind must be toggle, page or verify");
    } else if (key == "parallel-id") {
        if (!ParseNumber(value, &number) || number > 0xFFFF)
            return Fail(error, "parallel-id must be 16 bits");
        parallel_config_.id = (u16)number;
    } else if (key == "page-size") {
        if (!ParseNumber(value, &number) || number == 0 || number > 4096)
            return Fail(error, "page-size must be 1 to 4096");
        parallel_config_.page_size = (u32)number;
    } else if (key == "image") {
        if (value.empty())
            return Fail(error, "image needs a file name");
        image_ = value;
    } else {
        return RegisterFileModel::Configure(key, value, error);
    }
    Rebuild();
    if (!image_.empty() && store().image_path() != image_)
        return Fail(error, "flash image " + image_ + " cannot be used");
    return true;
}

void FlashPortModel::Rebuild()
{
    spi_.Configure(spi_config_);
    parallel_chip_.Configure(parallel_config_);
    if (!image_.empty())
        store().OpenImage(image_, parallel_ ? parallel_config_.size : spi_config_.size, nullptr);
}

void FlashPortModel::Attach(const DeviceHost &host)
{
    RegisterFileModel::Attach(host);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    spi_.SetClock(host.clock);
    parallel_chip_.SetClock(host.clock);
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
