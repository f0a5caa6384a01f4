// The simulated platform firmware: physical memory regions holding the
// firmware's tables (the legacy BIOS area, low memory, tables elsewhere),
// mapped read-only for the access layer's scans, and the firmware files the
// kernel shows ("efi/systab", "acpi/tables/<signature>"). Every mapping is a
// copy of exactly the range asked for, so a read past it is caught.
#ifndef ZKT_SIM_BIOS_MEMORY_H
#define ZKT_SIM_BIOS_MEMORY_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "os_platform.h"

namespace zkt::sim {

class SimulatedFirmware final : public zel::os::FirmwareMemory {
public:
    // A zero-filled region of memory (replacing what overlaps it).
    void AddRegion(u64 physical, u64 size);
    // Writes bytes into the regions; false when they do not lie inside one.
    bool Write(u64 physical, const std::vector<u8> &bytes);
    void Clear(); // no memory and no files

    // A file of the firmware directory; "" content with exists = false removes it.
    void SetFile(const std::string &name, const std::string &content);
    void RemoveFile(const std::string &name);
    bool File(const std::string &name, std::string *content);
    // The entries of a firmware directory ("", "acpi", "acpi/tables", "efi").
    bool ListFiles(const std::string &directory, std::vector<std::string> *names);

    const void *Map(u64 physical, u64 length) override;
    void Unmap(const void *address, u64 length) override;

    u64 maps() const { return maps_; }
    size_t live_mappings();

private:
    std::mutex mutex_;
    std::map<u64, std::vector<u8>> regions_;
    std::map<std::string, std::string> files_;
    std::map<const void *, std::vector<u8>> live_;
    u64 maps_ = 0;
};

} // namespace zkt::sim

#endif
