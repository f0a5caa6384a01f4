// Capability lists of a firmware peer (the 32-byte elements of the device
// and function capability commands): the topology setting that adds or
// replaces an element ("dev|func|both:id:number:logical:physical[:major]",
// the element's major revision 1 when not given), the
// answer into a command's buffer (return code 9 with the count needed when
// the buffer is short), and the "major.minor[.patch]" version settings.
#ifndef ZKT_SIM_FIRMWARE_CAPABILITIES_H
#define ZKT_SIM_FIRMWARE_CAPABILITIES_H

#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"

namespace zkt::sim {

struct FirmwareCapability {
    u16 id = 0;
    u8 major_rev = 1;
    u32 number = 0;
    u32 logical_id = 0;
    u32 phys_id = 0;
};

using CapabilityList = std::vector<FirmwareCapability>;

// Applies one "capability" setting to the device and function lists.
bool ApplyCapabilitySetting(const std::string &text, CapabilityList *device, CapabilityList *function);
// Adds the element, or replaces the one of the same ID.
void OverrideCapability(CapabilityList *list, const FirmwareCapability &cap);
// Answers a capability command: the elements into the buffer, the count in
// parameter bytes 20-23, datalen the bytes needed; 9 when the buffer is
// short (nothing written), else 0.
u8 AnswerCapabilities(QueueDescriptor &desc, std::vector<u8> &buffer, const CapabilityList &list);
// "major.minor" or "major.minor.patch" (patch 0 when absent and allowed).
bool ParseVersionSetting(const std::string &text, u16 *major, u16 *minor, u16 *patch = nullptr);

} // namespace zkt::sim

#endif
