// The chipset DMA engine: its registers and the one-descriptor copies.
#include "sim/qdmx/qdmx_model.h"

#include <string.h>

#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

// Keeps the engine's registers as one byte window and turns channel writes into memory copies that
// finish before the write returns. Settings and resets stamp the header fields back into the
// window, while a write is sorted by offset into the header or one channel and is then stored,
// dropped or handed to Start. Start reads a descriptor from host memory, copies through a
// temporary buffer and leaves the state and error in the channel's registers. Read, Write, Reset
// and Configure take the mutex; the private helpers rely on it being held.
constexpr u32 kQdmxControl = 0x00, kQdmxStatus = 0x04, kQdmxDescriptorCount = 0x06, kQdmxChainLow = 0x0C, kQdmxChainHigh = 0x10,
              kQdmxCommand = 0x14, kQdmxError = 0x28;
constexpr u8 kQdmxStart = 1, kQdmxReset = 0x20;
constexpr u8 kQdmxDescriptorCountVersion = 0x20;
constexpr u16 kQdmxInUse = 0x100;
constexpr const char *kQdmxOwnSettings[] = {"channels",      "version", "transfer-capability", "channel-fault",
                                        "channel-stuck", "corrupt", "in-use"};

} // namespace

ModelDefaults QdmxModel::Defaults(u16 /*vendor*/, u16 /*device*/) const
{
    ModelDefaults defaults;
    defaults.class_code = 0x088000; // a system peripheral
    defaults.revision = 0x01;
    defaults.shape = "bar 0 mem64 4K\ncapability pm\n";
    defaults.register_bar = 0;
    return defaults;
}

std::vector<std::string> QdmxModel::Settings() const
{
    std::vector<std::string> names;
    AppendSettings(&names, kQdmxOwnSettings);
    return names;
}

bool QdmxModel::Configure(const std::string &key, const std::string &value, std::string *error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    unsigned long number = 0;
    if (key == "channels") {
        if (!ParseSettingNumber(value, kMaxChannels, &number) || number == 0)
            return RefuseSetting(error, "channels takes 1 to 15");
        channel_count_ = (u32)number;
    } else if (key == "version") {
        if (!ParseSettingNumber(value, 0xFF, &number))
            return RefuseSetting(error, "version takes a byte");
        version_ = (u8)number;
    } else if (key == "transfer-capability") {
        if (!ParseSettingNumber(value, 31, &number))
            return RefuseSetting(error, "transfer-capability takes 0 to 31");
        capability_ = (u8)number;
    } else if (key == "channel-fault") {
        const size_t colon = value.find(':');
        unsigned long state = 0;
        // States 0 and 1 are refused because 0 stands for no fault and 1 for success; "2:5" makes
        // channel 2 end with state 5.
        if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), kMaxChannels - 1, &number) ||
            !ParseSettingNumber(value.substr(colon + 1), 7, &state) || state < 2)
            return RefuseSetting(error, "channel-fault takes <channel>:<state 2-7>");
        channels_[number].fault_state = (int)state;
    } else if (key == "channel-stuck" || key == "corrupt" || key == "in-use") {
        if (!ParseSettingNumber(value, kMaxChannels - 1, &number))
            return RefuseSetting(error, key + " takes a channel number 0 to 14");
        // The flag is only switched on here. A channel above the current count is accepted too,
        // and its in-use bit appears once channels is raised.
        Channel &channel = channels_[number];
        (key == "channel-stuck" ? channel.stuck : key == "corrupt" ? channel.corrupt : channel.in_use) = true;
    } else {
        return DeviceModel::Configure(key, value, error);
    }
    PutHeader();
    return true;
}

void QdmxModel::PutHeader()
{
    registers_[0] = (u8)channel_count_;
    registers_[1] = capability_;
    registers_[8] = version_;
    for (u32 n = 0; n < channel_count_; n++) {
        // Channel 2's control register sits at 0x80 * 3 = 0x180; or-ing keeps its other bits.
        if (channels_[n].in_use)
            Put(kChannelStride * (n + 1) + kQdmxControl, 2, Get(kChannelStride * (n + 1) + kQdmxControl, 2) | kQdmxInUse);
    }
}

// Clears the registers only: settings and the transfer count survive. PutHeader must follow the
// fill or the header would read as zeros.
void QdmxModel::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    registers_.fill(0);
    PutHeader();
}

// Widths above 4 are cut to 4 bytes and narrower ones are zero-extended. The offset is not checked
// here, so callers must stay inside the window.
u32 QdmxModel::Get(u32 offset, unsigned width) const
{
    u32 value = 0;
    memcpy(&value, &registers_[offset], width > 4 ? 4 : width);
    return value;
}

void QdmxModel::Put(u32 offset, unsigned width, u64 value)
{
    memcpy(&registers_[offset], &value, width > 4 ? 4 : width);
}

u64 QdmxModel::Read(int bar, u64 offset, unsigned width)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bar != 0 || offset + width > kWindow)
        return 0;
    return Get((u32)offset, width);
}

void QdmxModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (bar != 0 || offset + width > kWindow)
        return;
    // The header is read-only but for the interrupt control.
    if (offset < kChannelStride) {
        if (offset == 3 && width == 1)
            registers_[3] = (u8)value;
        return;
    }
    // The header was handled above, so this cannot go below zero: offset 0x194 gives 3 - 1 =
    // channel 2, register 0x14.
    const u32 channel = (u32)(offset / kChannelStride) - 1;
    const u32 at = (u32)(offset % kChannelStride);
    if (channel >= channel_count_)
        return;
    const u32 base = kChannelStride * (channel + 1);
    // A byte written here acts but is not stored, and a reset clears only the status byte.
    if (at == kQdmxCommand && width == 1) {
        if (value == kQdmxReset)
            Put(base + kQdmxStatus, 1, 0);
        else if (value == kQdmxStart && version_ < kQdmxDescriptorCountVersion)
            Start(channel);
        return;
    }
    if (at == kQdmxDescriptorCount && width == 2) {
        if (value == 1 && version_ >= kQdmxDescriptorCountVersion)
            Start(channel);
        return;
    }
    if (at == kQdmxStatus)
        return;
    Put((u32)offset, width, value);
}

void QdmxModel::Start(u32 n)
{
    const u32 base = kChannelStride * (n + 1);
    const Channel &channel = channels_[n];
    // Cleared before the stuck test, so a stuck channel shows 0 instead of an earlier result.
    Put(base + kQdmxStatus, 1, 0);
    if (channel.stuck)
        return;
    const u64 chain = (u64)Get(base + kQdmxChainHigh, 4) << 32 | Get(base + kQdmxChainLow, 4);
    u8 descriptor[64] = {};
    u32 size = 0;
    u64 source = 0, destination = 0;
    bool done = host_.memory && host_.memory->Read(chain, descriptor, sizeof descriptor);
    if (done) {
        memcpy(&size, descriptor, 4);
        memcpy(&source, descriptor + 8, 8);
        memcpy(&destination, descriptor + 16, 8);
        std::vector<u8> bytes(size);
        done = host_.memory->Read(source, bytes.data(), size);
        if (done && channel.corrupt && size)
            bytes[0] = (u8)~bytes[0];
        done = done && host_.memory->Write(destination, bytes.data(), size);
    }
    transfers_++;
    // A configured fault replaces the state after the copy was made, so the data still arrives.
    // Otherwise 1 means copied and 2 a failed memory access.
    const u8 state = channel.fault_state ? (u8)channel.fault_state : done ? 1 : 2;
    Put(base + kQdmxStatus, 1, state);
    Put(base + kQdmxError, 4, state == 1 ? 0 : 1);
}

} // namespace zkt::sim
