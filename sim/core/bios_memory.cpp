// Simulated firmware memory and firmware files.
#include "sim/core/bios_memory.h"

#include <errno.h>

#include <algorithm>

namespace zkt::sim {

// Holds fake physical memory as separate zero-filled regions, and firmware files as a flat map
// from path to content. AddRegion drops the whole of any region it overlaps, so regions stay
// disjoint and Write and Map need to look only at the nearest one starting at or below an address.
// Map hands out private copies that live until Unmap. Each method that touches the maps takes the
// one non-recursive mutex, so they must not call each other.
void SimulatedFirmware::AddRegion(u64 physical, u64 size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = regions_.begin(); it != regions_.end();) {
        const bool overlaps = it->first < physical + size && physical < it->first + it->second.size();
        it = overlaps ? regions_.erase(it) : std::next(it);
    }
    regions_[physical] = std::vector<u8>(size, 0);
}

bool SimulatedFirmware::Write(u64 physical, const std::vector<u8> &bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // upper_bound finds the first region starting above the address, so the one before it is the
    // only candidate; at begin() there is none.
    auto it = regions_.upper_bound(physical);
    if (it == regions_.begin())
        return false;
    --it;
    const u64 offset = physical - it->first;
    // The offset is checked first so that the subtraction cannot wrap. A range running from one
    // region into an adjacent one is refused, and nothing is written.
    if (offset > it->second.size() || bytes.size() > it->second.size() - offset)
        return false;
    std::copy(bytes.begin(), bytes.end(), it->second.begin() + (long)offset);
    return true;
}

void SimulatedFirmware::Clear()
{
    // Live mappings are left alone, so pointers already handed out stay valid until their Unmap.
    std::lock_guard<std::mutex> lock(mutex_);
    regions_.clear();
    files_.clear();
}

void SimulatedFirmware::SetFile(const std::string &name, const std::string &content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_[name] = content;
}

void SimulatedFirmware::RemoveFile(const std::string &name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(name);
}

bool SimulatedFirmware::File(const std::string &name, std::string *content)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(name);
    if (it == files_.end())
        return false;
    *content = it->second;
    return true;
}

bool SimulatedFirmware::ListFiles(const std::string &directory, std::vector<std::string> *names)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string prefix = directory.empty() ? "" : directory + "/";
    names->clear();
    // The root always exists; another directory exists only while some file's path lies below it.
    bool found = directory.empty();
    for (const auto &[name, content] : files_) {
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        found = true;
        const std::string rest = name.substr(prefix.size());
        // For directory "acpi", the file "acpi/tables/MCFG" leaves "tables/MCFG" and yields
        // "tables", which is listed once however many files share it.
        const std::string entry = rest.substr(0, rest.find('/'));
        if (std::find(names->begin(), names->end(), entry) == names->end())
            names->push_back(entry);
    }
    return found;
}

const void *SimulatedFirmware::Map(u64 physical, u64 length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts attempts, including those that fail below.
    maps_++;
    auto it = regions_.upper_bound(physical);
    if (length == 0 || it == regions_.begin()) {
        errno = length ? EFAULT : EINVAL;
        return nullptr;
    }
    --it;
    const u64 offset = physical - it->first;
    if (offset >= it->second.size() || length > it->second.size() - offset) {
        errno = EFAULT; // past the memory there is
        return nullptr;
    }
    std::vector<u8> copy(it->second.begin() + (long)offset, it->second.begin() + (long)(offset + length));
    const void *address = copy.data();
    // Moving the vector keeps its buffer, so the address taken before the move remains valid and
    // serves as the key.
    live_.emplace(address, std::move(copy));
    return address;
}

void SimulatedFirmware::Unmap(const void *address, u64)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The address alone identifies the mapping; one that is not live is ignored.
    live_.erase(address);
}

size_t SimulatedFirmware::live_mappings()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.size();
}

} // namespace zkt::sim
