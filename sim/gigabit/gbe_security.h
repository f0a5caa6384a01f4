// The IPsec security-association tables of the simulated gigabit port.
//
// Transmit table (256 entries): 0xB450 bits 7:0 select an entry, which loads
// its salt (0xB454) and key (0xB460-0xB46C); writes of those registers go to
// the selected entry.
// Receive table (256 entries, kept packed): a write of 0xB400 with bit 31 set
// selects entry bits 7:0 and loads its salt (0xB404), SPI (0xB40C), key
// (0xB410-0xB41C) and address (0xB420-0xB42C) into the window. A write of
// 0xB408 with bit 30 (valid) set adds the window as a new entry (nothing when
// the table is full); with bit 30 clear while an entry is selected it deletes
// that entry. 0xB408 reads the occupancy in bits 16:8, the selected entry's
// valid bit in bit 30, and busy (bit 31) for a short while after each write.
//
// On the data path (gbe_security_datapath.cpp), with the IPsec engines on
// (0xB430 bit 0 transmit, bit 1 receive): a frame sent under a transmit
// entry gets a keyed integrity value in its ICV (the last 16 bytes of the AH
// header, or of an ESP packet); a received AH or ESP frame whose SPI and
// destination are in the receive table is checked against that entry's key
// and marked processed, its payload left as it came. With LinkSec receive
// validation on (0xB304 bits 3:2), other frames are marked processed as they
// arrive.
#ifndef ZKT_SIM_GBE_SECURITY_H
#define ZKT_SIM_GBE_SECURITY_H

#include <array>
#include <mutex>
#include <vector>

#include "sim/blocks/packets.h"
#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class GbeSecurity {
public:
    static constexpr u32 kEntries = 256;
    static constexpr u64 kBusyNs = 2000;

    struct Association {
        u32 salt = 0;
        u32 spi = 0;
        std::array<u32, 4> key{};
        std::array<u32, 4> address{};
        u32 control = 0; // 0xB408 bits 4:2 as written
        bool operator==(const Association &) const = default;
    };

    void Attach(RegisterFile *registers, VirtualClock *clock);
    void Reset();

    // The receive table as it stands, and the transmit table's entries (tests).
    std::vector<Association> ReceiveTable();
    Association TransmitEntry(u32 index);
    // Keeps the receive table busy for good (a time-out test).
    void SetBusyStuck(bool stuck);

    // The bits a received frame adds to words 0 and 2 of an advanced
    // receive descriptor: packet type 0x1000 ESP or 0x2000 AH, bit 17
    // processed, bits 28:27 the security error (1: integrity check failed).
    struct Marks {
        u32 word0 = 0;
        u32 word2 = 0;
    };
    void Protect(Frame &frame, u32 index);
    Marks Inspect(const Frame &frame);
    // The 16-byte integrity value of a frame's IP packet under an
    // association, the ICV at `icv_at` (and TTL and header checksum) taken
    // as zero.
    static std::array<u8, 16> IntegrityValue(const Association &sa, const Frame &frame, u32 ip_at, u32 ip_end,
                                             u32 icv_at);

private:
    void InstallHooks();
    void LoadTransmit();
    void LoadReceiveWindow(const Association &entry);
    Association ReceiveWindow() const;
    void ControlWritten(u32 after);
    u64 Now() const;

    std::recursive_mutex mutex_;
    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::array<Association, kEntries> transmit_{};
    std::vector<Association> receive_;
    int selected_ = -1;
    u64 busy_until_ = 0;
    bool stuck_ = false;
};

} // namespace zkt::sim

#endif
