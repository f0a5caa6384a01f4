// The programmable adapter: a 4 KiB register window as the function's third
// memory BAR (BAR 2), plain 32-bit storage at any byte offset but for the
// register semaphore at 0 (a read that finds bit 0 clear takes it and reads
// 0; while taken it reads 1; a write of 0 frees it) and a firmware peer that
// shares the semaphores with the host: it can hold firmware-semaphore bits
// in 0x880 with its owner byte in 0x884 onward, and the register semaphore.
//
// Settings: firmware-holds <mask> (bits the firmware has taken at reset, its
// owner ID in their owner bytes), firmware-owner <byte> (default 0xF0),
// register-semaphore-held <reads>|forever|stubborn (the firmware holds the
// register semaphore: for that many host reads; until the host forces it
// free with a write of 0; or taking it back at once after every forced
// release).
#ifndef ZKT_SIM_YRDC_MODEL_H
#define ZKT_SIM_YRDC_MODEL_H

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "sim/core/device_model.h"

namespace zkt::sim {

class YrdcModel final : public DeviceModel {
public:
    static constexpr const char *kKind = "yrdc";
    static constexpr u32 kWindow = 0x1000;
    static constexpr int kRegisterBar = 2;

    YrdcModel() { PutFirmwareState(); }
    std::string Kind() const override { return kKind; }
    bool Configure(const std::string &key, const std::string &value, std::string *error) override;
    std::vector<std::string> Settings() const override;
    ModelDefaults Defaults(u16 vendor, u16 device) const override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;
    void Reset() override;

    // What the tests look at.
    u32 Register(u32 offset) const;
    u32 semaphore_reads() const { return semaphore_reads_; }
    u32 forced_releases() const { return forced_releases_; }
    bool host_holds_semaphore() const { return host_holds_; }

private:
    enum class Hold { kNone, kReads, kUntilForced, kStubborn };
    void PutFirmwareState();
    u32 ReadSemaphore();

    mutable std::recursive_mutex mutex_;
    std::array<u8, kWindow> window_{};
    u32 firmware_mask_ = 0;
    u8 firmware_owner_ = 0xF0;
    Hold hold_ = Hold::kNone;
    u32 hold_reads_ = 0;    // the setting
    u32 reads_left_ = 0;    // host reads until the firmware lets go
    bool firmware_holds_ = false;
    bool host_holds_ = false;
    u32 semaphore_reads_ = 0;
    u32 forced_releases_ = 0;
};

} // namespace zkt::sim

#endif
