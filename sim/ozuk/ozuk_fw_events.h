// The 100-gigabit firmware peer's health reporting, port options and
// firmware logging: health scope (0xFF20) and clear (0xFF23) recorded, health
// events (0xFF22) posted on the admin receive ring on request; the port
// options (0x06EA: up to 15, the active one and its valid bit; 0x06EB selects
// one); firmware logging (0xFF09): while logging over the admin queue is on,
// a log event (0xFF09) of `log_event_bytes` bytes is posted every
// `log_period_us` of virtual time, its bytes the next ones of a seeded stream
// (each step x = x * 1103515245 + 12345 mod 2^31, the byte bits 16-23 of x;
// an event the full ring refuses takes none), and every posted event's bytes
// are kept in order; switching logging off or the stop-all
// command ends them.
#ifndef ZKT_SIM_OZUK_FW_EVENTS_H
#define ZKT_SIM_OZUK_FW_EVENTS_H

#include <vector>

#include "sim/blocks/descriptor_queue.h"

namespace zkt::sim {

class OzukFirmware;
class VirtualClock;

class OzukFwEvents {
public:
    static constexpr u16 kLogOpcode = 0xFF09, kHealthOpcode = 0xFF22;
    struct PortOption {
        u8 pmds;
        u8 speed; // maximum PMD speed code
    };
    std::vector<PortOption> port_options = {{4, 7}, {2, 6}, {8, 5}, {4, 4}};
    u8 active_option = 0;
    bool active_valid = true;

    bool logging = false;
    u8 log_module = 0, log_level = 0;
    u16 log_event_bytes = 40;
    u64 log_period_us = 1000;
    u32 log_seed = 1;
    std::vector<std::vector<u8>> posted; // the log events' bytes, in order

    // Registers the peer's commands and where its events go.
    void Install(OzukFirmware &firmware, DescriptorQueueEngine &admin, VirtualClock *clock);
    // A health-status event announcing `count` records (the buffer holds the
    // given ones: code, source, eight zero bytes each), with a return value.
    bool PostHealth(u16 count, const std::vector<std::pair<u16, u16>> &records, u16 retval = 0);
    // Any event, with parameter bytes 0-1 and a data length of its own.
    bool PostEvent(u16 opcode, const std::vector<u8> &payload, u16 datalen, u16 retval = 0, u16 param0 = 0);

private:
    u8 PortOptions(QueueDescriptor &desc, std::vector<u8> &buffer);
    u8 Logging(QueueDescriptor &desc, std::vector<u8> &buffer);
    void Tick(u64 generation);
    u8 NextByte();

    DescriptorQueueEngine *admin_ = nullptr;
    VirtualClock *clock_ = nullptr;
    u64 generation_ = 0;
    u32 stream_ = 0;
};

} // namespace zkt::sim

#endif
