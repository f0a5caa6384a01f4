// The simulated copper PHY on its own: the cable-length code of the specific
// status register, a soft reset that commits the control value against one
// that restores the defaults, the downshift, and the MDI control transaction
// with its faults, and the settings of the negotiation time and of a
// flopping link.
#include <gtest/gtest.h>

#include "sim/core/virtual_clock.h"
#include "sim/gigabit/gbe_phy.h"

namespace zkt::sim {
namespace {

TEST(GbePhyModel, CableCodeAndSpecificStatus)
{
    struct Case {
        u32 metres;
        u16 code;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {79, 1}, {80, 2}, {110, 3}, {139, 3}, {140, 4}, {141, 5}, {300, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(GbePhy::CableCode(c.metres), c.code) << c.metres;

    GbePhy phy;
    phy.Reset();
    phy.SetLink(true, 1000, true);
    phy.SetCable(90, true, true);
    const u16 status = phy.Read(GbePhy::kSpecificStatus);
    EXPECT_EQ(status & 0xC000, 0x8000) << "1000 Mb/s";
    EXPECT_EQ(status & 0x2C00, 0x2C00) << "full duplex, resolved, link";
    EXPECT_EQ((status >> 7) & 7, 2);
    EXPECT_EQ(status & 0x0042, 0x0042) << "crossed pairs, reversed polarity";
    // The cable page answers the length in metres per pair.
    phy.Write(GbePhy::kPageSelect, GbePhy::kCablePage);
    EXPECT_EQ(phy.Read(16), 90);
    EXPECT_EQ(phy.Read(19), 90);
    EXPECT_EQ(phy.Read(21) & 0x0400, 0x0400);
    phy.Write(GbePhy::kPageSelect, 0);
    phy.SetLink(false);
    EXPECT_EQ(phy.Read(GbePhy::kSpecificStatus) & 0xFC00, 0) << "no link, nothing resolved";
}

TEST(GbePhyModel, SoftResetCommitsTheControlValueInUse)
{
    GbePhy phy; // no clock: negotiations resolve at once
    phy.Reset();
    phy.SetLink(true, 1000, true);
    phy.Write(GbePhy::kAdvertisement, 0x0181);
    phy.Write(GbePhy::kControl, 0x2100); // forced 100 full
    EXPECT_EQ(phy.speed(), 100u);
    phy.Write(GbePhy::kControl, 0xA100); // the reset bit on top of it: a commit
    EXPECT_EQ(phy.Peek(GbePhy::kControl), 0x2100);
    EXPECT_EQ(phy.Peek(GbePhy::kAdvertisement), 0x0181);
    EXPECT_EQ(phy.speed(), 100u);
    phy.Write(GbePhy::kControl, GbePhy::kControlReset); // another value: the defaults
    EXPECT_EQ(phy.Peek(GbePhy::kControl), 0x1140);
    EXPECT_EQ(phy.Peek(GbePhy::kAdvertisement), 0x0DE1);
    EXPECT_EQ(phy.speed(), 1000u);
    // A partner that cannot do gigabit over the cable: 100 Mb/s with the downshift bit.
    phy.SetDownshift(true);
    phy.Write(GbePhy::kControl, 0x1340);
    EXPECT_EQ(phy.speed(), 100u);
    EXPECT_EQ(phy.Read(GbePhy::kSpecificStatus) & 0x0020, 0x0020);
}

TEST(GbePhyModel, MdiControlTransactionsAndFaults)
{
    GbePhy phy;
    phy.Reset();
    const u32 read_id = 0x08000000u | 1u << 21 | 2u << 16;
    EXPECT_EQ(phy.Transact(read_id), read_id | GbePhy::kMdicReady | (phy.id() >> 16));
    EXPECT_EQ(phy.Transact(0x04000000u | 1u << 21 | 4u << 16 | 0x0061), 0x04000000u | 1u << 21 | 4u << 16 | 0x0061 |
                                                                             GbePhy::kMdicReady);
    EXPECT_EQ(phy.Peek(4), 0x0061);
    EXPECT_EQ(phy.Transact(0x08000000u | 3u << 21 | 2u << 16) & 0x50000000u, 0x50000000u) << "nobody at 3";
    EXPECT_EQ(phy.Transact(0x1234), 0x1234u) << "no command: nothing happens";

    struct Case {
        GbePhy::MdioFault fault;
        u32 mask, expected;
    } cases[] = {
        {GbePhy::MdioFault::NoReady, GbePhy::kMdicReady, 0},
        {GbePhy::MdioFault::ErrorBit, GbePhy::kMdicReady | GbePhy::kMdicError, GbePhy::kMdicReady | GbePhy::kMdicError},
        {GbePhy::MdioFault::WrongRegister, 0x001F0000u | GbePhy::kMdicReady, 3u << 16 | GbePhy::kMdicReady},
    };
    for (const Case &c : cases) {
        phy.SetMdioFault(c.fault, 2);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(phy.Transact(read_id) & c.mask, c.expected) << (int)c.fault;
        EXPECT_EQ(phy.Transact(read_id), read_id | GbePhy::kMdicReady | (phy.id() >> 16)) << "the fault is over";
    }
    // A faulty write does not reach the register.
    phy.SetMdioFault(GbePhy::MdioFault::ErrorBit, 1);
    phy.Transact(0x04000000u | 1u << 21 | 4u << 16 | 0x01E1);
    EXPECT_EQ(phy.Peek(4), 0x0061);
}

// The PHY's topology settings, and the negotiation time and flopping link
// they give on the virtual clock.
TEST(GbePhyModel, NegotiationTimeAndFloppingLinkSettings)
{
    GbePhy phy;
    struct Case {
        const char *key, *value;
        bool accepted;
    } cases[] = {
        {"autoneg-ms", "2300", true}, {"autoneg-ms", "0", false},  {"autoneg-ms", "fast", false},
        {"link-flops", "2", true},    {"link-flops", "-1", false}, {"link-flops", "1001", false},
    };
    for (const Case &c : cases) {
        bool mine = false;
        std::string error;
        EXPECT_EQ(phy.Configure(c.key, c.value, &error, &mine), c.accepted) << c.key << " " << c.value;
        EXPECT_TRUE(mine);
        EXPECT_EQ(error.empty(), c.accepted) << error;
    }
    bool mine = true;
    EXPECT_TRUE(phy.Configure("link", "down", nullptr, &mine));
    EXPECT_FALSE(mine) << "another model part's key";
    EXPECT_EQ(phy.autoneg_ns(), 2300000000ull);
    EXPECT_EQ(phy.link_flops_left(), 2u);

    VirtualClock clock(0);
    phy.SetClock(&clock);
    u32 changes = 0;
    phy.OnLinkChange([&] { changes++; });
    phy.Reset();
    phy.SetLink(true, 1000, true);
    phy.Settle(); // the power-on link: no flop
    EXPECT_TRUE(phy.link_up());
    EXPECT_EQ(phy.link_flops_left(), 2u);
    // A restart of autonegotiation: up after 2.3 s, then twice down 200 ms
    // after coming up, up for good the third time.
    phy.Write(GbePhy::kControl, phy.Peek(GbePhy::kControl) | GbePhy::kControlRestart);
    changes = 0;
    const std::pair<u64, bool> timeline[] = {
        {2299, false}, {2300, true},  {2499, true}, {2500, false}, {4799, false},
        {4800, true},  {5000, false}, {7300, true}, {20000, true},
    };
    for (const auto &[ms, up] : timeline) {
        clock.Advance(ms * 1000000ull + 1 - clock.Peek()); // what falls due at that moment has happened
        EXPECT_EQ(phy.link_up(), up) << ms << " ms";
    }
    EXPECT_EQ(changes, 5u);
    EXPECT_EQ(phy.link_flops_left(), 0u);
}

} // namespace
} // namespace zkt::sim

namespace zkt::sim {
namespace {

// The settings of a link drop after a restart, the partner's remote fault
// and the master/slave fault, with the status bits they give.
TEST(GbePhyModel, LinkDropRemoteFaultAndMasterSlaveSettings)
{
    GbePhy phy;
    struct Case {
        const char *key, *value;
        bool accepted;
    } cases[] = {
        {"link-drop-after-ms", "300", true}, {"link-drop-after-ms", "x", false}, {"link-drop-ms", "0", false},
        {"link-drop-ms", "150", true},       {"remote-fault", "yes", false},     {"remote-fault", "on", true},
        {"ms-fault", "on", true},
    };
    for (const Case &c : cases) {
        bool mine = false;
        std::string error;
        EXPECT_EQ(phy.Configure(c.key, c.value, &error, &mine), c.accepted) << c.key << " " << c.value;
        EXPECT_TRUE(mine);
        EXPECT_EQ(error.empty(), c.accepted) << error;
    }

    VirtualClock clock(0);
    phy.SetClock(&clock);
    phy.Reset();
    phy.SetLink(true, 1000, true);
    phy.Settle(); // the power-on link: no drop
    EXPECT_EQ(phy.Read(GbePhy::kStatus) & 0x0014, 0x0014) << "link and remote fault";
    // Register 10: automatic configuration resolves as master; the fault bit.
    EXPECT_EQ(phy.Read(GbePhy::kGigabitStatus), 0xFC00);
    phy.Write(GbePhy::kGigabitControl, 0x1300); // manual, slave
    EXPECT_EQ(phy.Read(GbePhy::kGigabitStatus), 0xBC00);
    phy.Write(GbePhy::kGigabitControl, 0x1B00); // manual, master
    EXPECT_EQ(phy.Read(GbePhy::kGigabitStatus) & 0x4000, 0x4000);

    // A restart: up after the autonegotiation time, down 300 ms later for
    // 150 ms, then up for good; a second restart drops once more.
    const u64 an = GbePhy::kAutonegNs / 1000000;
    for (int restart = 0; restart < 2; restart++) {
        const u64 begin = clock.Peek();
        phy.Write(GbePhy::kControl, phy.Peek(GbePhy::kControl) | GbePhy::kControlRestart);
        const std::pair<u64, bool> timeline[] = {{an - 1, false},   {an, true},        {an + 299, true},
                                                 {an + 300, false}, {an + 449, false}, {an + 450, true},
                                                 {9000, true}};
        for (const auto &[ms, up] : timeline) {
            clock.Advance(begin + ms * 1000000ull + 1 - clock.Peek());
            EXPECT_EQ(phy.link_up(), up) << ms << " ms";
        }
    }
    // No fault bits without the link.
    phy.SetLink(false);
    EXPECT_EQ(phy.Read(GbePhy::kStatus) & 0x0014, 0);
    EXPECT_EQ(phy.Read(GbePhy::kGigabitStatus), 0);
}

// Two PHYs on one cable: each takes the other's offer as its partner's, both
// come up at the best common mode (or stay down), a restart at one end makes
// the other negotiate anew, and the no-link knob keeps one speed down.
TEST(GbePhyModel, TwoEndsOfACableNegotiateWithEachOther)
{
    struct Case {
        const char *name;
        u16 a_advertisement, a_gigabit, a_control; // A's set-up after the defaults
        const char *knob;                          // B's no-link-at
        bool up;
        u32 speed;
        bool full;
    } cases[] = {
        {"both advertise everything", 0x0DE1, 0x0300, 0x1340, "none", true, 1000, true},
        {"A only up to 100 full", 0x0181, 0x0000, 0x1340, "none", true, 100, true},
        {"A only 10 full", 0x0041, 0x0000, 0x1340, "none", true, 10, true},
        {"A advertises nothing", 0x0001, 0x0000, 0x1340, "none", false, 0, false},
        {"A forced 100 full", 0x0DE1, 0x0300, 0x2100, "none", true, 100, true},
        {"gigabit never links", 0x0DE1, 0x0300, 0x1340, "1000", false, 0, false},
        {"the knob at another speed", 0x0181, 0x0000, 0x1340, "1000", true, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock(0);
        GbePhy a, b;
        for (GbePhy *phy : {&a, &b}) {
            phy->SetClock(&clock);
            phy->Reset();
            phy->SetLink(true); // the wire lets everything through
        }
        a.SetCablePartner([&] { return &b; });
        b.SetCablePartner([&] { return &a; });
        std::string error;
        bool mine = false;
        ASSERT_TRUE(b.Configure("no-link-at", c.knob, &error, &mine)) << error;
        clock.Advance(3000000000ull);
        a.Write(GbePhy::kAdvertisement, c.a_advertisement);
        a.Write(GbePhy::kGigabitControl, c.a_gigabit);
        a.Write(GbePhy::kControl, c.a_control);
        clock.Advance(1);
        EXPECT_FALSE(b.link_up()) << "a restart at A takes B's link down too";
        clock.Advance(3000000000ull);
        // The knob at B keeps B down; A then still sees B's offer.
        EXPECT_EQ(b.link_up(), c.up);
        if (c.up) {
            EXPECT_TRUE(a.link_up());
            EXPECT_EQ(b.speed(), c.speed);
            EXPECT_EQ(b.full_duplex(), c.full);
            EXPECT_EQ(a.speed(), c.speed);
        }
    }
    GbePhy phy;
    std::string error;
    bool mine = false;
    EXPECT_FALSE(phy.Configure("no-link-at", "2500", &error, &mine));
    EXPECT_TRUE(mine);
}

} // namespace
} // namespace zkt::sim
