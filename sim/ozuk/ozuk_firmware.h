// The firmware peer of the simulated 100-gigabit function: it answers the
// admin commands arriving on any of its control-queue register sets and on
// the register window, and keeps a log of every command.
//
// Commands: version (0x0001), driver version (0x0002), queue shutdown
// (0x0003), PF context (0x0004), function and device capabilities
// (0x000A/0x000B, 32-byte elements; return code 9 with the count needed in
// bytes 20-23 when the buffer is short), PXE clear (0x0110) and the switch
// configuration (0x0200: 6-byte elements from a cursor, ports then the
// default VSI). An unknown opcode answers return code 3.
#ifndef ZKT_SIM_OZUK_FIRMWARE_H
#define ZKT_SIM_OZUK_FIRMWARE_H

#include <string>
#include <vector>

#include "sim/blocks/descriptor_queue.h"
#include "sim/blocks/firmware_capabilities.h"

namespace zkt::sim {

class OzukFirmware {
public:
    // Where a command arrived: one of the register sets, or the window.
    enum Channel {
        kAdmin,
        kTools,
        kType6,
        kType7,
        kMailbox,
        kSideband,
        kType8,
        kType9,
        kWindow,
        kChannels,
    };
    static constexpr u16 kNoVsi = 0xFFFF;

    struct Command {
        Channel channel;
        QueueDescriptor request{}; // as the host sent it
        QueueDescriptor answer{};  // as the peer answered it (before the transport's flags)
        std::vector<u8> buffer_in;
        std::vector<u8> buffer_out;
    };

    // What the firmware reports; set from the model's settings.
    u16 fw_major = 1, fw_minor = 17, fw_patch = 0;
    u16 api_major = 1, api_minor = 5, api_patch = 0;
    u32 fw_build = 0x00012345;
    CapabilityList device_caps;
    CapabilityList function_caps;
    u32 switch_ports = 1;
    u16 switch_id = 0x10;
    u16 default_vsi = 8;
    u32 switch_page = 64; // elements per answer at most
    u16 pf = 0;

    OzukFirmware();
    DescriptorQueueEngine::Outcome Answer(Channel channel, QueueDescriptor &desc, std::vector<u8> &buffer);

    // A text file that gets one line per command ("<channel> 0x<opcode>")
    // and per note, as they happen (none when empty).
    std::string trace_path;
    void Trace(const std::string &line) const;
    static const char *ChannelName(Channel channel);

    const std::vector<Command> &commands() const { return commands_; }
    void ClearCommands() { commands_.clear(); }
    // Opcodes of the log in order.
    std::vector<u16> Opcodes() const;
    // Writes the log for an outside decoder: per command the channel (u32),
    // the request and the answer (32 bytes each), then the buffer in and the
    // buffer out, each as a u32 length and its bytes.
    bool WriteLog(const std::string &path) const;

    std::vector<u8> driver_version; // the last 0x0002's four bytes and text
    u32 shutdown_requests = 0;
    u8 last_unloading = 0;
    int pf_context = -1;
    u32 pxe_clears = 0;

private:
    u8 SwitchConfig(QueueDescriptor &desc, std::vector<u8> &buffer) const;

    std::vector<Command> commands_;
};

} // namespace zkt::sim

#endif
