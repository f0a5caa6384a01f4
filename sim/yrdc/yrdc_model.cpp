// The programmable adapter's register window and its firmware peer.
#include "sim/yrdc/yrdc_model.h"

#include <string.h>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

constexpr u32 kSemaphore = 0x000, kFirmwareMask = 0x880, kOwners = 0x884;
constexpr const char *kYrdcSettings[] = {"firmware-holds", "firmware-owner", "register-semaphore-held"};

} // namespace

ModelDefaults YrdcModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    ModelDefaults defaults = NetworkDefaults("bar 0 mem32 4K\nbar 1 mem32 4K\nbar 2 mem32 4K\ncapability pm\n");
    defaults.register_bar = kRegisterBar;
    return defaults;
}

std::vector<std::string> YrdcModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kYrdcSettings);
    return names;
}

bool YrdcModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    unsigned long number = 0;
    if (key == "firmware-holds") {
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number))
            return RefuseSetting(error, "firmware-holds takes a 32-bit mask");
        firmware_mask_ = (u32)number;
    } else if (key == "firmware-owner") {
        if (!ParseSettingNumber(value, 0xFF, &number))
            return RefuseSetting(error, "firmware-owner takes a byte");
        firmware_owner_ = (u8)number;
    } else if (key == "register-semaphore-held") {
        if (value == "forever") {
            hold_ = Hold::kUntilForced;
        } else if (value == "stubborn") {
            hold_ = Hold::kStubborn;
        } else if (ParseSettingNumber(value, 0xFFFFFFFFul, &number)) {
            hold_ = number ? Hold::kReads : Hold::kNone;
            hold_reads_ = (u32)number;
        } else {
            return RefuseSetting(error, "register-semaphore-held takes a read count, forever or stubborn");
        }
    } else {
        return DeviceModel::Configure(key, value, error);
    }
    PutFirmwareState();
    return true;
}

void YrdcModel::PutFirmwareState()
{
    u32 mask = 0;
    memcpy(&mask, &window_[kFirmwareMask], 4);
    mask |= firmware_mask_;
    memcpy(&window_[kFirmwareMask], &mask, 4);
    for (u32 k = 0; k < 31; k++) {
        if (firmware_mask_ & (1u << k))
            window_[kOwners + 4 * (k / 4) + k % 4] = firmware_owner_;
    }
    firmware_holds_ = hold_ != Hold::kNone;
    reads_left_ = hold_reads_;
}

void YrdcModel::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    window_.fill(0);
    host_holds_ = false;
    PutFirmwareState();
}

u32 YrdcModel::ReadSemaphore()
{
    semaphore_reads_++;
    if (firmware_holds_) {
        if (hold_ == Hold::kReads && --reads_left_ == 0)
            firmware_holds_ = false;
        return 1;
    }
    if (host_holds_)
        return 1;
    host_holds_ = true; // this read took it
    return 0;
}

u64 YrdcModel::Read(int bar, u64 offset, unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bar != kRegisterBar || offset >= kWindow)
        return 0;
    if (offset == kSemaphore && width == 4)
        return ReadSemaphore();
    u64 value = 0;
    const u64 bytes = width < kWindow - offset ? width : kWindow - offset;
    memcpy(&value, &window_[offset], bytes);
    return value;
}

void YrdcModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bar != kRegisterBar || offset >= kWindow)
        return;
    if (offset == kSemaphore && width == 4) {
        if ((value & 1) == 0) {
            // A write of 0 frees the semaphore, whoever held it.
            if (firmware_holds_)
                forced_releases_++;
            host_holds_ = false;
            firmware_holds_ = hold_ == Hold::kStubborn;
        }
        return;
    }
    const u64 bytes = width < kWindow - offset ? width : kWindow - offset;
    memcpy(&window_[offset], &value, bytes);
}

u32 YrdcModel::Register(u32 offset) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    u32 value = 0;
    if (offset + 4 <= kWindow)
        memcpy(&value, &window_[offset], 4);
    return value;
}

} // namespace zkt::sim
