// Capability lists and version settings shared by the firmware peers.
#include "sim/blocks/firmware_capabilities.h"

#include <algorithm>

#include "sim/core/model_settings.h"

namespace zkt::sim {

namespace {

// Setting strings are cut at a separator and checked field by field before anything is stored, so
// a refused setting changes neither the capability lists nor the version outputs. The lists built
// this way, with one element per ID when filled through OverrideCapability, are later written out
// as 32-byte elements in answer to a command. Empty fields are kept as parts, so they count
// towards the number of fields.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

constexpr u8 kRcOk = 0, kRcEnomem = 9;

} // namespace

bool ApplyCapabilitySetting(const std::string &text, CapabilityList *device, CapabilityList *function)
{
    const std::vector<std::string> parts = Split(text, ':');
    // Major starts at 1 for the five-field form: "dev:5:8:1:0" gives ID 5, number 8, logical 1,
    // physical 0, major 1.
    unsigned long id = 0, number = 0, logical = 0, physical = 0, major = 1;
    if ((parts.size() != 5 && parts.size() != 6) || (parts[0] != "dev" && parts[0] != "func" && parts[0] != "both") ||
        !ParseSettingNumber(parts[1], 0xFFFF, &id) || !ParseSettingNumber(parts[2], 0xFFFFFFFFul, &number) ||
        !ParseSettingNumber(parts[3], 0xFFFFFFFFul, &logical) || !ParseSettingNumber(parts[4], 0xFFFFFFFFul, &physical) ||
        (parts.size() == 6 && !ParseSettingNumber(parts[5], 0xFF, &major)))
        return false;
    FirmwareCapability cap;
    cap.major_rev = (u8)major;
    cap.id = (u16)id;
    cap.number = (u32)number;
    cap.logical_id = (u32)logical;
    cap.phys_id = (u32)physical;
    // The two tests exclude the opposite target, so "both" passes each of them.
    if (parts[0] != "func")
        OverrideCapability(device, cap);
    if (parts[0] != "dev")
        OverrideCapability(function, cap);
    return true;
}

void OverrideCapability(CapabilityList *list, const FirmwareCapability &cap)
{
    for (FirmwareCapability &have : *list) {
        if (have.id == cap.id) {
            // Replacing in place keeps the element's position, and with it the order of the
            // answer.
            have = cap;
            return;
        }
    }
    list->push_back(cap);
}

u8 AnswerCapabilities(QueueDescriptor &desc, std::vector<u8> &buffer, const CapabilityList &list)
{
    const u32 needed = (u32)list.size() * 32;
    // The count is set before the size test so that a short-buffer answer still tells how much is
    // needed: three elements need 96 bytes.
    DescPut32(desc, 20, (u32)list.size());
    if (buffer.size() < needed) {
        DescPut16(desc, 4, (u16)needed);
        return kRcEnomem;
    }
    // The whole buffer is cleared, so bytes after the last element read as 0 and not as the
    // caller's old data.
    std::fill(buffer.begin(), buffer.end(), 0);
    for (size_t i = 0; i < list.size(); i++) {
        // A descriptor serves as a zeroed 32-byte scratch element, which lets the same put helpers
        // write its fields.
        QueueDescriptor element{};
        DescPut16(element, 0, list[i].id);
        element[2] = list[i].major_rev;
        DescPut32(element, 4, list[i].number);
        DescPut32(element, 8, list[i].logical_id);
        DescPut32(element, 12, list[i].phys_id);
        std::copy(element.begin(), element.end(), buffer.begin() + (long)(i * 32));
    }
    DescPut16(desc, 4, (u16)needed);
    return kRcOk;
}

bool ParseVersionSetting(const std::string &text, u16 *major, u16 *minor, u16 *patch)
{
    const std::vector<std::string> parts = Split(text, '.');
    unsigned long values[3] = {};
    // A null patch pointer means the setting has no third part, so "1.2.3" is refused then. With a
    // pointer, "1.2" stores patch 0.
    if (parts.size() < 2 || parts.size() > (patch ? 3u : 2u))
        return false;
    for (size_t i = 0; i < parts.size(); i++) {
        if (!ParseSettingNumber(parts[i], 0xFFFF, &values[i]))
            return false;
    }
    *major = (u16)values[0];
    *minor = (u16)values[1];
    if (patch)
        *patch = (u16)values[2];
    return true;
}

} // namespace zkt::sim
