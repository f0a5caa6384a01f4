// The 100-gigabit firmware peer's answers and command log.
#include "sim/ozuk/ozuk_firmware.h"

#include <stdio.h>


namespace zkt::sim {

namespace {

constexpr u8 kRcOk = 0, kRcBadOpcode = 3;
constexpr u32 kElementSize = 6;

} // namespace

OzukFirmware::OzukFirmware()
{
    // Two functions, their queues and vectors, one logical port.
    device_caps = {{5, 1, 0x3, 0, 0}, {23, 1, 768, 0, 0}, {24, 1, 1, 1, 8}, {65, 1, 256, 0, 0},
                   {66, 1, 256, 0, 0}, {67, 1, 1024, 0, 0}, {114, 1, 0, 0x1, 0}};
    function_caps = {{23, 1, 384, 0, 0}, {24, 1, 1, 1, 8}, {65, 1, 64, 0, 0}, {66, 1, 64, 0, 0},
                     {67, 1, 64, 0, 1}, {71, 1, 9728, 0, 0}};
}

DescriptorQueueEngine::Outcome OzukFirmware::Answer(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer)
{
    Command command;
    command.channel = channel;
    command.request = desc;
    if (DescGet16(desc, 0) & DescriptorQueueEngine::kFlagRd)
        command.buffer_in = buffer;
    u8 rc = kRcOk;
    switch (DescGet16(desc, 2)) {
    case 0x0001:
        DescPut32(desc, 20, fw_build);
        desc[24] = 0;
        desc[25] = (u8)fw_major;
        desc[26] = (u8)fw_minor;
        desc[27] = (u8)fw_patch;
        desc[28] = 0;
        desc[29] = (u8)api_major;
        desc[30] = (u8)api_minor;
        desc[31] = (u8)api_patch;
        break;
    case 0x0002:
        driver_version.assign(desc.begin() + 16, desc.begin() + 20);
        driver_version.insert(driver_version.end(), buffer.begin(), buffer.end());
        break;
    case 0x0003:
        shutdown_requests++;
        last_unloading = desc[16];
        break;
    case 0x0004:
        pf_context = desc[16];
        break;
    case 0x000A:
        rc = AnswerCapabilities(desc, buffer, function_caps);
        break;
    case 0x000B:
        rc = AnswerCapabilities(desc, buffer, device_caps);
        break;
    case 0x0110:
        pxe_clears++;
        break;
    case 0x0200:
        rc = SwitchConfig(desc, buffer);
        break;
    default:
        rc = kRcBadOpcode;
        break;
    }
    DescPut16(desc, 6, rc);
    command.answer = desc;
    command.buffer_out = buffer;
    commands_.push_back(command);
    char line[48];
    snprintf(line, sizeof(line), "%s 0x%04X", ChannelName(channel), DescGet16(command.request, 2));
    Trace(line);
    return DescriptorQueueEngine::Outcome::Complete;
}

u8 OzukFirmware::SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer) const
{
    std::vector<u16> elements; // three words each
    for (u32 i = 0; i < switch_ports; i++) {
        elements.push_back((u16)(i & 0x3FF));
        elements.push_back(switch_id);
        elements.push_back(pf);
    }
    if (default_vsi != kNoVsi) {
        elements.push_back((u16)((default_vsi & 0x3FF) | 2u << 14));
        elements.push_back(switch_id);
        elements.push_back(pf);
    }
    const u32 total = (u32)elements.size() / 3;
    const u32 cursor = DescGet16(desc, 18);
    u32 room = (u32)buffer.size() / kElementSize;
    if (room > switch_page)
        room = switch_page;
    u32 count = cursor < total ? total - cursor : 0;
    if (count > room)
        count = room;
    std::fill(buffer.begin(), buffer.end(), 0);
    for (u32 i = 0; i < count; i++) {
        for (u32 w = 0; w < 3; w++) {
            const u16 word = elements[(cursor + i) * 3 + w];
            buffer[i * kElementSize + 2 * w] = (u8)word;
            buffer[i * kElementSize + 2 * w + 1] = (u8)(word >> 8);
        }
    }
    const u32 next = cursor + count;
    DescPut16(desc, 18, (u16)(next < total ? next : 0));
    DescPut16(desc, 20, (u16)count);
    DescPut16(desc, 4, (u16)(count * kElementSize));
    return kRcOk;
}

const char *OzukFirmware::ChannelName(Channel channel)
{
    static const char *const kNames[kChannels] = {"admin",    "tools",    "type6", "type7", "mailbox",
                                                  "sideband", "type8",    "type9", "window"};
    return channel < kChannels ? kNames[channel] : "?";
}

void OzukFirmware::Trace(const std::string &line) const
{
    if (trace_path.empty())
        return;
    if (FILE *file = fopen(trace_path.c_str(), "a")) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

std::vector<u16> OzukFirmware::Opcodes() const
{
    std::vector<u16> opcodes;
    for (const Command &command : commands_)
        opcodes.push_back(DescGet16(command.request, 2));
    return opcodes;
}

bool OzukFirmware::WriteLog(const std::string &path) const
{
    std::vector<DescriptorQueueEngine::LogEntry> entries;
    std::vector<u32> channels;
    for (const Command &command : commands_) {
        DescriptorQueueEngine::LogEntry entry;
        entry.written = command.request;
        entry.write_back = command.answer;
        entry.buffer_in = command.buffer_in;
        entry.buffer_out = command.buffer_out;
        entry.answered = true;
        entries.push_back(entry);
        channels.push_back((u32)command.channel);
    }
    return WriteQueueLog(path, entries, &channels);
}

} // namespace zkt::sim
