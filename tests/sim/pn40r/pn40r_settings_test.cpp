// The switch host interface PEP model's settings: the forms it takes and the
// ones it refuses with a reason; and the switch-manager peer winding its
// indexes back when the PF connects.
#include <gtest/gtest.h>

#include <string>

#include "sim/pn40r/pn40r_model.h"

namespace zkt::sim {
namespace {

// One model takes every row in order, so each row meets the settings that the accepted rows before
// it left behind. The checks are EXPECTs, so one failing row does not hide the rest.
TEST(Pn40rSettings, AcceptedAndRefused)
{
    struct Case {
        const char *key, *value;
        bool accepted;
    };
    // Several rows stand in pairs on either side of a limit: vf-index 63 and 64, vf-queues 16 and
    // 17, misroute-frame 3:127 and 3:128. The pcap row counts on the machine having no
    // /no-such-directory.
    const Case cases[] = {
        {"role", "vf", true},           {"role", "peer", false},          {"vf-index", "63", true},
        {"vf-index", "64", false},      {"bar4", "off", true},            {"bar4", "maybe", false},
        {"alt-mode", "on", true},       {"bus-speed", "5000", true},      {"bus-speed", "16000", false},
        {"bus-speed", "3000", false},   {"bus-width", "4", true},         {"bus-width", "3", false},
        {"mac-address", "02:00:00:00:00:01", true}, {"mac-address", "02:00:00:00:00", false},
        {"mac-address", "02:00:00:00:00:01x", false}, {"queue-stop-us", "never", true},
        {"queue-stop-us", "12", true},  {"queue-stop-us", "soon", false}, {"counter-step", "0x10", true},
        {"msix-vectors", "0", false},   {"msix-vectors", "2048", true},   {"vf-queues", "17", false},
        {"vf-queues", "16", true},      {"switch", "", false},            {"switch", "left", true},
        {"lport-map", "0xFF007000", true}, {"sm-peer", "bad-version", true}, {"sm-peer", "rude", false},
        {"reset-completes", "no", true}, {"no-such-setting", "1", false},
        {"tx-delay-us", "250", true},   {"tx-delay-us", "never", true},   {"tx-delay-us", "later", false},
        {"pcap", "/no-such-directory/sent.pcap", false},
        {"vpd", "off", true},           {"vpd", "maybe", false},          {"vpd-pep", "12", true},
        {"vpd-pep", "123", false},      {"vpd-pep", "none", true},        {"vpd-keywords", "PN=A,SN=B", true},
        {"vpd-keywords", "PNX=A", false}, {"vpd-form", "overrun", true},  {"vpd-form", "twisted", false},
        {"vpd-completes", "no", true},
        {"pcie-link", "down", true},    {"pcie-link", "sideways", false}, {"checksum-insertion", "wrong-l4", true},
        {"checksum-insertion", "half", false}, {"vlan-insert-lose", "3", true}, {"vlan-insert-lose", "0", false},
        {"misroute-frame", "3:127", true}, {"misroute-frame", "3:128", false}, {"misroute-frame", "3", false},
        {"segments-lost", "on", true},  {"segments-lost", "some", false},
    };
    Pn40rModel model;
    for (const Case &c : cases) {
        std::string error;
        EXPECT_EQ(model.Configure(c.key, c.value, &error), c.accepted) << c.key << " " << c.value << ": " << error;
        if (!c.accepted) {
            // The error string is new for each row, so a reason found here came from this refusal
            // and not an earlier one.
            EXPECT_FALSE(error.empty()) << c.key << " " << c.value;
        }
    }
}

// Drives the peer by raw header words. The steps build on each other: each header carries on from
// the indexes the one before it left.
TEST(Pn40rSettings, PeerStartsOverOnAConnectHeader)
{
    Pn40rSwitch fabric;
    // The PF connects (version 0): the peer answers with its indexes at 1.
    fabric.WritePf(Pn40rSwitch::kSmHostHeader, 0x00010001);
    EXPECT_EQ(fabric.ReadPf(Pn40rSwitch::kSmWindowBase), 0x00010001u);
    // Version 1 with one message of two words presented.
    fabric.WritePf(Pn40rSwitch::kSmHostHeader + 1, 0x10100);
    // Bits 12 to 15 hold version 1 and the low twelve bits the PF's tail, moved from 1 to 2. The
    // message word is already in place, because this write is what presents it.
    fabric.WritePf(Pn40rSwitch::kSmHostHeader, 0x00011002);
    ASSERT_EQ(fabric.received().size(), 1u);
    // The lport map answer: three words behind the peer's tail.
    EXPECT_EQ(fabric.ReadPf(Pn40rSwitch::kSmWindowBase), 0x00021004u);
    // The header sits at the window base and the answer's three words at +1 to +3, so this is the
    // last of them. No map was set here, so it is the value the fabric starts with.
    EXPECT_EQ(fabric.ReadPf(Pn40rSwitch::kSmWindowBase + 3), 0xFF007000u);
    fabric.SetPeerMode(Pn40rSwitch::PeerMode::kBadIndexes);
    // The PF's upper half is now 4, matching the peer's tail, while its own tail stays at 2, so no
    // new message is presented.
    fabric.WritePf(Pn40rSwitch::kSmHostHeader, 0x00041002);
    // Only the upper half is compared: it was 2 in the good exchange and reads 0 in this mode.
    EXPECT_EQ(fabric.ReadPf(Pn40rSwitch::kSmWindowBase) >> 16, 0u);
}

} // namespace
} // namespace zkt::sim
