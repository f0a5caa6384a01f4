// The platform's chipset DMA engine (QDMX): a PCI function beside the
// network adapters whose BAR 0 holds the engine's registers (channel count
// 0x00, transfer capability 0x01, interrupt control 0x03, version 0x08) and
// 128 bytes per channel from 0x80 (control 0x00 with the in-use bit 8,
// status 0x04 with the transfer state in bits 2-0, descriptor count 0x06,
// chain address 0x0C/0x10, command 0x14: 1 start before version 2.0, 8
// abort, 0x20 reset; error 0x28). A start (the command, or a descriptor
// count of 1 from version 2.0 on) reads the 64-byte descriptor at the chain
// address (size, control, source, destination) from DMA memory, copies the
// size's bytes from source to destination and marks the channel done (1).
//
// Settings: channels (1-15, default 4), version (a byte, default 0x20),
// transfer-capability (0-31, default 0: no limit), channel-fault
// <channel>:<state> (that channel's transfers end with this state, 2-7, and
// error 1), channel-stuck <channel> (its transfers never end: the state
// stays 0), corrupt <channel> (its copies arrive with the first byte
// inverted), in-use <channel> (its control register starts with bit 8 set).
#ifndef ZKT_SIM_QDMX_MODEL_H
#define ZKT_SIM_QDMX_MODEL_H

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/device_model.h"

namespace zkt::sim {

class QdmxModel final : public DeviceModel {
public:
    static constexpr const char *kKind = "qdmx";
    static constexpr u32 kWindow = 0x1000, kChannelStride = 0x80;
    static constexpr u32 kMaxChannels = 15;

    QdmxModel() { PutHeader(); }
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    void Reset() override;

    // What the tests look at.
    u32 transfers() const { return transfers_; }
    u8 interrupt_control() const { return registers_[3]; }
    u8 Byte(u32 offset) const { return registers_[offset % kWindow]; }

private:
    struct Channel {
        int fault_state = 0; // 0: none
        bool stuck = false;
        bool corrupt = false;
        bool in_use = false;
    };
    void PutHeader();
    void Start(u32 channel);
    u32 Get(u32 offset, unsigned width) const;
    void Put(u32 offset, unsigned width, u64 value);

    std::recursive_mutex mutex_;
    std::array<u8, kWindow> registers_{};
    u32 channel_count_ = 4;
    u8 version_ = 0x20;
    u8 capability_ = 0;
    std::array<Channel, kMaxChannels> channels_{};
    u32 transfers_ = 0;
};

} // namespace zkt::sim

#endif
