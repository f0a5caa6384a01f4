// The Ondel PHY's link control on the simulated block's MAC registers:
// single-field changes of the port's link configuration word, the name
// tables (exact, case-sensitive), failing reads, and the admin-queue
// descriptors byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "link_ctrl_ondel.h"
#include "zel_status.h"

namespace link_ctrl_ondel_test {

using Descriptor = std::array<u8, 32>;

// Records each descriptor; answers the scripted statuses in turn (0 after).
class RecordingOndel : public LinkCtrlOndel {
public:
    using LinkCtrlOndel::LinkCtrlOndel;
    // Descriptors in call order. Nothing here empties it, so a test clears it before expecting an
    // exact list again.
    std::vector<Descriptor> sent;
    // Consumed from the front, one per command. A test scripts just the leading answers it needs,
    // since an empty list means success.
    std::vector<u32> answers;

protected:
    // Replaces the send step, so the descriptor ends here and the test sees the exact 32 bytes the
    // control built. Recording comes before the answer is chosen, which is why a command that is
    // answered with a failure still shows up in sent.
    u32 SendAdminCommand(u8 (&descriptor)[32]) override
    {
        Descriptor copy;
        std::copy(descriptor, descriptor + 32, copy.begin());
        sent.push_back(copy);
        if (answers.empty())
            return 0;
        const u32 status = answers.front();
        answers.erase(answers.begin());
        return status;
    }
};

// The control is given the adapter's address, so adapter must stay declared before control:
// members are built in declaration order and destroyed in reverse.
struct Ondel {
    Ondel() : adapter(0x1B1B, 0, 0, 0xF, 0x0F, 2), control(&adapter) {}
    u32 Word() { return adapter.model.Peek(adapter.model.kMac, 0x8C268); }
    void SetWord(u32 value) { adapter.model.Poke(adapter.model.kMac, 0x8C268, value); }
    size_t Writes() { return adapter.model.writes().size(); }
    zkt::test::BrenmoorTestAdapter adapter;
    RecordingOndel control;
};

// The whole word is compared after each call, so a stray change to a neighbouring bit fails the
// case. The starting words are chosen for that: SetANEnable(false) starts from all ones and may
// lose bit 29 alone. PCSEnabled works inverted: true clears bit 23 and false sets it.
TEST(LinkCtrlOndel, SingleBitOperations)
{
    struct Case {
        const char *name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        u32 (*call)(LinkCtrlOndel &);
        u32 before, after;
    };
    const Case cases[] = {
        {"restartAn", [](LinkCtrlOndel &c) { return c.restartAn(); }, 1u << 29, 1u << 29 | 1u << 31},
        {"restartAn on bit 31", [](LinkCtrlOndel &c) { return c.restartAn(); }, 1u << 31, 1u << 31},
        {"SetANRestart(false)", [](LinkCtrlOndel &c) { return c.SetANRestart(false); }, 0, 1u << 31},
        {"SetANEnable", [](LinkCtrlOndel &c) { return c.SetANEnable(false); }, 0xFFFFFFFF, ~(1u << 29)},
        {"SetForceLinkUp", [](LinkCtrlOndel &c) { return c.SetForceLinkUp(true); }, 0, 1u << 30},
        {"SetFECRequested", [](LinkCtrlOndel &c) { return c.SetFECRequested(true); }, 0, 1u << 14},
        {"SetFECAbility", [](LinkCtrlOndel &c) { return c.SetFECAbility(false); }, 0xFFFF, 0x7FFF},
        {"PCSEnabled(true)", [](LinkCtrlOndel &c) { return c.PCSEnabled(true); }, 0xFFFFFFFF, ~(1u << 23)},
        {"PCSEnabled(false)", [](LinkCtrlOndel &c) { return c.PCSEnabled(false); }, 0, 1u << 23},
        {"ANClause37", [](LinkCtrlOndel &c) { return c.ANClause37(true); }, 0, 1u << 13},
    };
    Ondel o;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one register, so the word is set anew before each call.
        o.SetWord(c.before);
        EXPECT_EQ(c.call(o.control), 0u);
        EXPECT_EQ(o.Word(), c.after);
    }
}

TEST(LinkCtrlOndel, NamedFieldsChangeOnlyTheirGroup)
{
    Ondel o;
    // Starting with all three bits of the group set proves the field is replaced rather than ORed:
    // 0x700 becomes 0x500, where an OR would leave 0x700.
    o.SetWord(0x700);
    EXPECT_EQ(o.control.SetSpeed("40GP"), 0u);
    EXPECT_EQ(o.Word(), 0x500u);
    // The count is taken after the good call, so the refused names below must add no write at all.
    // They differ from table names by a missing letter or by case, or are empty.
    const size_t writes = o.Writes();
    for (const char *bad : {"40G", "1g", "10gp", ""})
        EXPECT_EQ(o.control.SetSpeed(bad), 1u) << bad;
    EXPECT_EQ(o.Writes(), writes);

    // Abilities accumulate, unlike the speed: 10G-KR sets bit 18 (0x40000), 1G-KX adds bit 16
    // (0x50000), and the reset removes bit 18 again, leaving 0x10000. The refused lower-case name
    // in between must leave that value alone, which the next full comparison shows.
    o.SetWord(0);
    EXPECT_EQ(o.control.SetANCapabilities("10G-KR"), 0u);
    EXPECT_EQ(o.Word(), 0x40000u);
    EXPECT_EQ(o.control.SetANCapabilities("1G-KX"), 0u);
    EXPECT_EQ(o.Word(), 0x50000u);
    EXPECT_EQ(o.control.ResetANCapabilities("10G-KR"), 0u);
    EXPECT_EQ(o.Word(), 0x10000u);
    EXPECT_EQ(o.control.SetANCapabilities("10G-kr"), 1u);
    EXPECT_EQ(o.control.SetANCapabilities("20G-KR2"), 0u);
    EXPECT_EQ(o.Word(), 0x10000u | 1u << 21);

    // KX and SGMII exclude each other: KX clears bit 12 and sets bit 6, and SGMII later does the
    // reverse. The other names live in separate bits, so SFI turns 0x40 into 0x48, and CR4 with
    // KX4 brings it to 0x5B. SGMII then gives 0x101B, with those lower bits kept.
    o.SetWord(0x1000);
    EXPECT_EQ(o.control.SetPMD("KX"), 0u);
    EXPECT_EQ(o.Word(), 0x40u);
    EXPECT_EQ(o.control.SetPMD("SFI"), 0u);
    EXPECT_EQ(o.Word(), 0x48u);
    EXPECT_EQ(o.control.SetPMD("CR4"), 0u);
    EXPECT_EQ(o.control.SetPMD("KX4"), 0u);
    EXPECT_EQ(o.Word(), 0x5Bu);
    EXPECT_EQ(o.control.SetPMD("SGMII"), 0u);
    EXPECT_EQ(o.Word(), 0x101Bu);
    EXPECT_EQ(o.control.SetPMD("kx"), 1u);
}

TEST(LinkCtrlOndel, FailingAccessesAndUnimplementedForms)
{
    Ondel o;
    // The two groups of operations report the same failure differently. Single-bit and ability
    // calls pass the access status through, while SetSpeed and SetPMD turn it into 1, so a caller
    // cannot tell a failed read from an unknown name there.
    o.adapter.model.FailReads(o.adapter.model.kMac, 0x8C268, 0xC86A2002);
    EXPECT_EQ(o.control.SetANEnable(true), 0xC86A2002u);
    EXPECT_EQ(o.control.SetANCapabilities("1G-KX"), 0xC86A2002u);
    EXPECT_EQ(o.control.SetSpeed("1G"), 1u);
    EXPECT_EQ(o.control.SetPMD("KR"), 1u);
    // A word that could not be read must not be written back, or the other fields would be lost.
    EXPECT_EQ(o.Writes(), 0u);
    // Status 0 lifts the read failure. The calls below therefore get past their read and fail at
    // the write.
    o.adapter.model.FailReads(o.adapter.model.kMac, 0x8C268, 0);
    o.adapter.model.FailWrites(o.adapter.model.kMac, 0x8C268, 0xC86A2003);
    EXPECT_EQ(o.control.SetFECAbility(true), 0xC86A2003u);
    EXPECT_EQ(o.control.SetSpeed("1G"), 1u);
    EXPECT_EQ(o.control.SetPCSConfig("", "", "", "", ""), ZEL_NOT_IMPLEMENTED);
    // This is the overload taking a name and a flag. The form with just a flag is implemented and
    // changes bit 14.
    EXPECT_EQ(o.control.SetFECRequested(std::string("RS"), true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(o.control.ConfigurePackets(), ZEL_NOT_IMPLEMENTED);
}

// Builds the expected descriptor. The opcode goes low byte first into bytes 2 and 3, so 0x0605
// becomes 0x05, 0x06. Bytes not listed stay zero and are compared too.
Descriptor Bytes(u16 opcode, std::initializer_list<std::pair<int, u8>> set)
{
    Descriptor d{};
    d[2] = static_cast<u8>(opcode & 0xFF);
    d[3] = static_cast<u8>(opcode >> 8);
    for (const auto &[at, value] : set)
        d[static_cast<size_t>(at)] = value;
    return d;
}

TEST(LinkCtrlOndel, AdminQueueDescriptors)
{
    Ondel o;
    const Descriptor restart = Bytes(0x0605, {{16, 0x06}});
    EXPECT_EQ(o.control.AQRestartAn(), 0u);
    EXPECT_EQ(o.control.sent, std::vector<Descriptor>{restart});

    // Without this the restart recorded above would still lead the list and shift the comparison.
    o.control.sent.clear();
    EXPECT_EQ(o.control.AQSetPhyConfig("10GBASE-T", "10G", "RS"), 0u);
    // A successful configuration is followed by the same restart descriptor that AQRestartAn
    // sends, in that order.
    EXPECT_EQ(o.control.sent,
              (std::vector<Descriptor>{Bytes(0x0601, {{18, 0x08}, {20, 0x08}, {21, 0x28}}), restart}));
    o.control.sent.clear();
    EXPECT_EQ(o.control.AQSetPhyConfig("2.5GBASE-T", "2.5G", ""), 0u);
    // These two types leave bytes 16 to 19 zero and are marked in byte 29 instead: 0x40 for
    // 2.5GBASE-T, 0x80 for 5GBASE-T. Only the first descriptor is compared.
    EXPECT_EQ(o.control.sent.front(), Bytes(0x0601, {{20, 0x01}, {21, 0x28}, {29, 0x40}}));
    o.control.sent.clear();
    EXPECT_EQ(o.control.AQSetPhyConfig("5GBASE-T", "5G", ""), 0u);
    EXPECT_EQ(o.control.sent.front(), Bytes(0x0601, {{20, 0x80}, {21, 0x28}, {29, 0x80}}));

    // Names outside their tables: 1, nothing sent.
    o.control.sent.clear();
    EXPECT_EQ(o.control.AQSetPhyConfig("40GBASE-KR4", "10G", ""), 1u);
    EXPECT_EQ(o.control.AQSetPhyConfig("SFI", "40G", ""), 1u);
    EXPECT_EQ(o.control.AQSetPhyConfig("sfi", "10G", ""), 1u);
    EXPECT_TRUE(o.control.sent.empty());
    // A failed configuration is not followed by a restart.
    o.control.answers = {0xC86A0A02};
    // One answer is scripted, so a restart sent by mistake would be answered 0. The exact list
    // below would still expose it.
    EXPECT_EQ(o.control.AQSetPhyConfig("SGMII", "1G", ""), 0xC86A0A02u);
    EXPECT_EQ(o.control.sent, (std::vector<Descriptor>{Bytes(0x0601, {{16, 0x01}, {20, 0x04}, {21, 0x28}})}));

    struct Manage {
        u8 enable, all, parameter;
    };
    // The parameter is inverted: disabling sets 0x10, and disabling all adds 0x20 to give 0x30.
    // When enabling, the all flag has no effect and the byte stays 0.
    for (const Manage &m : {Manage{0, 0, 0x10}, Manage{0, 1, 0x30}, Manage{1, 0, 0}, Manage{1, 1, 0}}) {
        o.control.sent.clear();
        EXPECT_EQ(o.control.AQEnableLinkManagement(m.enable, m.all), 0u);
        EXPECT_EQ(o.control.sent, std::vector<Descriptor>{Bytes(0x0622, {{16, m.parameter}})});
    }
}

} // namespace link_ctrl_ondel_test
