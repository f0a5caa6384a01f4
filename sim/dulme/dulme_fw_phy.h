// The 1G copper PHY the WQ72EM_a firmware runs, answering the PHY activity
// command (0x05: LAN id, activity id little-endian, four data words
// big-endian; the reply's four words follow its header): 1 initialise,
// 2 set up the link (word 0: speeds, pause, flags; the answer word 0 is 1
// when the link is held down by over-temperature), 3 link information
// (0x1000000 autonegotiation complete, 0x2000000 over-temperature, local
// pause 0x200000/0x100000 from the set-up, partner pause
// 0x20000000/0x10000000), 4 force the link down, 5 software reset, 7 PHY
// information (speeds in bits 11:0 and the id's high half in word 0, the
// id's bits 15:4 and the revision in word 1). A set-up brings the link up at
// the best speed of the set-up's speeds after the link time.
#ifndef ZKT_SIM_DULME_FW_PHY_H
#define ZKT_SIM_DULME_FW_PHY_H

#include <mutex>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class DulmeFirmware;
class DulmeLink;

class DulmeFwPhy {
public:
    static constexpr u8 kCommand = 0x05;

    void Answer(DulmeFirmware *firmware, DulmeLink *link);

    // Knobs.
    void SetSpeeds(u32 firmware_bits) { speeds_ = firmware_bits; }
    void SetId(u32 id, u32 revision)
    {
        id_ = id;
        revision_ = revision;
    }
    void SetOverTemperature(bool hot) { hot_ = hot; }
    void SetPartnerPause(u32 bits) { partner_pause_ = bits; }
    // The next `count` activities answer busy (status 0).
    void BusyNext(u32 count) { busy_ = count; }

    // The activities taken, in order, and the last set-up word.
    std::vector<u16> activities() const;
    u32 setup_word() const { return setup_word_; }
    bool forced_down() const { return forced_down_; }

private:
    mutable std::mutex mutex_;
    u32 speeds_ = 0x7; // 10M, 100M, 1G
    u32 id_ = 0x01410DD0, revision_ = 1;
    bool hot_ = false, forced_down_ = false;
    u32 partner_pause_ = 0x30000000;
    u32 busy_ = 0;
    u32 setup_word_ = 0;
    std::vector<u16> activities_;
};

} // namespace zkt::sim

#endif
