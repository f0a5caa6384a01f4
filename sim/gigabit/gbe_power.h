// The power and indication registers of the simulated gigabit port: the LED
// control register (every value written is kept with its virtual time, so a
// blink can be followed), the wake-up filter control and the wake-up status
// (bits a written 1 clears; a wake-up event sets the bits its filters
// enable; received frames make magic-packet, directed, multicast and
// broadcast events), the EEE control register whose bits 29-31 report the link's EEE
// state and cannot be written, the EEE set-up register and the packet
// buffer's ECC control.
//
// Low-power idle: with the EEE control's transmit and receive LPI enables
// (bits 16 and 17) set and the link up, the link rests in low-power idle
// (EEE control bits 30 and 31 read as 1) once no frame has passed for
// kIdleEntryNs; a frame wakes it. The "eee-lpi" setting changes that:
// "held" keeps the link in idle while frames flow, "off" never lets it in.
#ifndef ZKT_SIM_GBE_POWER_H
#define ZKT_SIM_GBE_POWER_H

#include <deque>
#include <functional>
#include <string>
#include <mutex>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class GbePowerUnit {
public:
    static constexpr u32 kLedControl = 0x0E00;
    static constexpr u32 kEeeControl = 0x0E30;
    static constexpr u32 kEeeSetup = 0x0E34;
    static constexpr u32 kPacketBufferEcc = 0x100C;
    static constexpr u32 kWakeUpControl = 0x5808;
    static constexpr u32 kWakeUpStatus = 0x5810;
    static constexpr u32 kEeeStateBits = 0xE0000000u; // EEE control bits 29-31
    static constexpr size_t kLedHistory = 4096;
    static constexpr u32 kLpiEnables = 0x00030000u;  // EEE control bits 16-17
    static constexpr u32 kLpiStateBits = 0xC0000000u; // EEE control bits 30-31
    static constexpr u64 kIdleEntryNs = 100000;       // 100 us without a frame
    static constexpr const char *kSettings[] = {"eee-lpi"};

    // "eee-lpi" (auto, held, off); false with the reason for a bad value,
    // *handled false when the key is not the unit's.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Whether the link is up (for the low-power idle).
    void SetLinkProbe(std::function<bool()> probe) { link_probe_ = std::move(probe); }
    // A frame passed the port: the link leaves low-power idle.
    void NoteActivity();

    // Declares the registers and hooks the LED control writes.
    void Attach(RegisterFile *registers, VirtualClock *clock);

    // One write of the LED control register.
    struct LedWrite {
        u64 time_ns;
        u32 value;
    };
    std::vector<LedWrite> LedWrites();
    void ClearLedWrites();

    // A wake-up event of the given kinds (wake-up filter bits): the status
    // takes those the filter control enables. Answers the bits set.
    u32 WakeUp(u32 kinds);
    // The wake-up events a received frame makes, for the station address:
    // magic packet (0x02: six 0xFF bytes and the address 16 times in a
    // row), directed exact match (0x04), multicast (0x08), broadcast (0x10).
    u32 FrameReceived(const std::vector<u8> &frame, const u8 *station);
    // The link's EEE state shown in EEE control bits 29-31 (bits 0-2 here).
    void SetEeeState(u32 state);

private:
    std::mutex mutex_;
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::deque<LedWrite> led_writes_;
    std::function<bool()> link_probe_;
    enum class Lpi { Auto, Held, Off } lpi_ = Lpi::Auto;
    u64 last_activity_ns_ = 0;
    u32 ReadEeeControl(u32 stored);
};

} // namespace zkt::sim

#endif
