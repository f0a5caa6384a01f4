// Lanes of each SerDes design revision on the simulated chip, and the
// lane-control interrupts an operation sent to lane 1 (memory accesses left
// out).
#ifndef ZKT_TESTS_VENDOR_SDAL_LANE_FIXTURE_H
#define ZKT_TESTS_VENDOR_SDAL_LANE_FIXTURE_H

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "sdal_scpu_fixture.h"

namespace zkt::test {

struct LaneDesign {
    uint sdrev;
    const char *process, *ip_types, *revision, *lsb_rev;
};

inline const LaneDesign kLaneDesigns[] = {
    {1, "190", "1", "0", "3"},  {2, "192", "1", "0", "3"},   {3, "190", "22", "0", "3"}, {4, "190", "1", "0", "8"},
    {5, "190", "21", "0", "3"}, {6, "190", "21", "0xE400", "3"}, {7, "192", "21", "0", "3"}, {9, "192", "1", "0x3900", "3"},
    {10, "197", "1", "0", "3"},
};

using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class SdalLaneTest : public SdalScpuTest {
protected:
    static constexpr uint kLane = 1;

    // Discovers a chip whose SerDes are all of one design revision.
    void UseDesign(uint sdrev)
    {
        for (const LaneDesign &d : kLaneDesigns) {
            if (d.sdrev != sdrev)
                continue;
            Set("process", d.process);
            Set("ip-types", d.ip_types);
            Set("revision", d.revision);
            Set("lsb-rev", d.lsb_rev);
            Discover();
            ASSERT_EQ(sdal_get_sdrev(sdal_, kLane), sdrev);
            Mark();
            return;
        }
        FAIL() << "no such design " << sdrev;
    }
    // Forgets the interrupts served so far.
    void Mark() { mark_ = Scpu().Interrupts(kLane).size(); }
    static bool MemoryAccess(std::uint32_t code)
    {
        return (code & 0xC000) || code == 0x18 || code == 0x19 || code == 0x1A || code == 0x00 || code == 0x3F ||
               code == 0x2C || code == 0x6C;
    }
    // (code, data) of the lane-control interrupts since the mark.
    Sent Control(std::uint32_t lane = kLane)
    {
        Sent sent;
        const auto all = Scpu().Interrupts(lane);
        for (std::size_t i = lane == kLane ? mark_ : 0; i < all.size(); i++) {
            const std::uint32_t code = all[i] >> 16, data = all[i] & 0xFFFF;
            if (!MemoryAccess(code))
                sent.push_back({code, data});
        }
        return sent;
    }
    Sent ControlOf(std::uint32_t code)
    {
        Sent only;
        for (const auto &s : Control()) {
            if (s.first == code)
                only.push_back(s);
        }
        return only;
    }
    zkt::sim::LaneState &LaneState(std::uint32_t lane = kLane) { return Scpu().Lane(lane); }
    // An ESB register as the lane stores it (the ESB store on designs 1 and
    // 4, the LSB store elsewhere).
    void SetEsb(uint sdrev, std::uint32_t reg, std::uint16_t value)
    {
        if (sdrev == 1 || sdrev == 4)
            Scpu().SetEsb(kLane, reg, value);
        else
            Scpu().SetLsb(kLane, 0, reg, value);
    }
    std::uint16_t GetEsb(uint sdrev, std::uint32_t reg)
    {
        return sdrev == 1 || sdrev == 4 ? Scpu().Esb(kLane, reg) : Scpu().Lsb(kLane, 0, reg);
    }

    // A linked list of lanes (the vector keeps its buffer when moved).
    static std::vector<Kelvra_addr_t> Lanes(std::initializer_list<uint> addrs)
    {
        std::vector<Kelvra_addr_t> list(addrs.size());
        std::size_t i = 0;
        for (uint a : addrs) {
            kelvra_addr_init(&list[i]);
            kelvra_addr_to_struct(a, &list[i]);
            i++;
        }
        for (i = 0; i + 1 < list.size(); i++)
            list[i].next = &list[i + 1];
        return list;
    }
    // The virtual clock in nanoseconds.
    u64 Ns()
    {
        u64 now = 0;
        clock_.Now(&now);
        return now;
    }

    std::size_t mark_ = 0;
};

} // namespace zkt::test

#endif
