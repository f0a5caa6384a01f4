// The Ondel PHY's link status on the simulated block's MAC registers: the
// register getters, PMD and ability names in their orders, valid link
// modes, the link speed from the adapter, the lane summary from the SerDes
// object, the admin queue's link status by its tables, and the report the
// 40-gigabit SerDes object builds from it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "hss_brenmoor_test_support.h"
#include "json_writer.h"
#include "link_status_ondel.h"
#include "phy.h"
#include "zel_status.h"

namespace link_status_ondel_test {

// Each test pokes simulated MAC registers or scripts an admin queue reply, calls getters on the
// Ondel link status, and compares the JSON text the getters leave in the adapter's "LINK-STATUS"
// writer. The link status under test is a subclass whose queue send is replaced, so a descriptor
// is recorded and answered in memory. Status bundles that object with its adapter, and its Take
// reads and empties the writer, so one comparison covers just the calls since the previous Take.
// Results are therefore checked twice: by the returned status code and by the keys written, in
// order. The last test drives the same object through the SerDes object's report.
class ScriptedQueue : public LinkStatusOndel {
public:
    using LinkStatusOndel::LinkStatusOndel;
    // Bytes that overwrite the caller's descriptor on an answered command. The table test sets the
    // bytes it needs before the call.
    std::array<u8, 32> reply{};
    u32 status = 0;
    // Descriptors as they were before the reply was copied over them, oldest first.
    std::vector<std::array<u8, 32>> sent;

protected:
    u32 SendAdminCommand(u8 (&descriptor)[32]) override
    {
        std::array<u8, 32> copy;
        std::copy(descriptor, descriptor + 32, copy.begin());
        sent.push_back(copy);
        // Two statuses count as answered: success, and 0xC86A0A02, which comes with a reply whose
        // return code is set. Under another status the descriptor keeps the caller's bytes, which
        // is how a time-out is played.
        if (status == 0 || status == 0xC86A0A02)
            std::copy(reply.begin(), reply.end(), descriptor);
        return status;
    }
};

// The member order matters: status is built with the adapter's address, so the adapter has to be
// constructed first and destroyed last.
struct Status {
    Status() : adapter(0x1B1B, 0, 0, 0, 0x03, 1), status(&adapter) {}
    // The adapter is port 1 and these registers lie four bytes apart per port, so base 0x1E2420 is
    // poked at 0x1E2424.
    void Mac(u32 base, u32 value) { adapter.model.Poke(adapter.model.kMac, base + 4, value); }
    std::string Take()
    {
        JSONWriter *writer = adapter.selectJsonObj(std::string("LINK-STATUS"));
        const std::string text = writer->GetJsonString();
        // Without this the next Take would return the old keys together with the new ones.
        writer->clear();
        return text;
    }
    zkt::test::BrenmoorTestAdapter adapter;
    ScriptedQueue status;
};

// Builds the writer's exact layout: a line end and four blanks before a member, commas between
// members. An empty list gives "{\r\n}", the text of an untouched writer.
std::string Object(std::initializer_list<std::string> members)
{
    std::string text = "{";
    bool first = true;
    for (const std::string &member : members) {
        text += (first ? "\r\n    " : ",\r\n    ") + member;
        first = false;
    }
    return text + "\r\n}";
}

TEST(LinkStatusOndel, RegisterFlags)
{
    Status s;
    // Bits are chosen so that true and false alternate among neighbouring keys. Here bit 30 is the
    // link and bit 3 the local fault, while bit 2, the remote fault, stays clear.
    s.Mac(0x1E2420, 1u << 30 | 1u << 3);
    s.Mac(0x8C200, 1u << 29 | 1u << 27);
    s.Mac(0x8C260, 1u << 23 | 1u << 29 | 1u << 14);
    // Twelve getters give thirteen keys, because GetLinkState writes both "LINK-UP" and
    // "MAC-LINK-UP". The call order fixes the key order compared below.
    for (auto call : {&LinkStatus::GetLinkState, &LinkStatus::GetRemoteFault, &LinkStatus::GetLocalFault,
                      &LinkStatus::GetMacReadyState, &LinkStatus::GetPcsReadyState, &LinkStatus::GetPcsLinkState,
                      &LinkStatus::GetForceLinkUp, &LinkStatus::GetANEnable, &LinkStatus::GetPCSEnabled,
                      &LinkStatus::GetClause37AN, &LinkStatus::GetFECRequested, &LinkStatus::GetFECAbility})
        EXPECT_EQ((s.status.*call)(), 0u);
    EXPECT_EQ(s.Take(), Object({"\"LINK-UP\":true", "\"MAC-LINK-UP\":true", "\"REMOTE-FAULT\":false",
                                "\"LOCAL-FAULT\":true", "\"MAC-READY\":false", "\"PCS-READY\":true",
                                "\"PCS-LINK-UP\":true", "\"FORCE-LINK-UP\":false", "\"AUTO-NEG-ENABLED\":true",
                                "\"PCS-ENABLED\":false", "\"CLAUSE-37-ENABLED\":false", "\"FEC-REQUEST\":true",
                                "\"FEC-CAPABILITY\":false"}));
    // The failure is set on port 1's address. Both getters that use this register must hand back
    // the read's own status and write no key.
    s.adapter.model.FailReads(s.adapter.model.kMac, 0x1E2424, 0xC86A2002);
    EXPECT_EQ(s.status.GetLinkState(), 0xC86A2002u);
    EXPECT_EQ(s.status.GetMacLinkSpeed(), 0xC86A2002u);
    EXPECT_EQ(s.Take(), "{\r\n}");
}

TEST(LinkStatusOndel, SpeedsModesAndAbilities)
{
    Status s;
    struct Case {
        u32 config;
        std::string pmdSpeed, modes;
        std::vector<std::string> valid;
        u32 validStatus;
    };
    // The table fits a layout with the forced speed in bits 10 to 8 and the four mode names from
    // the low bits and bit 12. For 0x0527 the speed field is 5, so "40GP"; 0x27 then splits into
    // the two-bit fields 2, 1 and 3, giving CX4, DA and CR4, and bits 12 and 6 are clear, giving
    // BX. Speed fields 0 and 6 have no name and no valid modes.
    const Case cases[] = {
        {0x0200 | 0x40, "1G", "KX XAUI KR XLAUI", {"KX", "BX", "SGMII"}, 0},
        {0x0300 | 0x1040 | 0x30, "10GP", "Reserved Reserved KR XLAUI", {"CX4", "KX4", "XAUI"}, 0},
        {0x0400 | 0x1000 | 0x1C, "10GS", "SGMII KX4 CR1 XLAUI", {"SFI", "KR", "DA", "CR1"}, 0},
        {0x0500 | 0x27, "40GP", "BX CX4 DA CR4", {"CR4", "KR4", "XLPPI", "XLAUI"}, 0},
        {0x0600, "", "BX XAUI KR XLAUI", {"NONE"}, 1},
        {0x0000, "", "BX XAUI KR XLAUI", {"NONE"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::hex);
        SCOPED_TRACE(c.config);
        s.Mac(0x8C260, c.config);
        EXPECT_EQ(s.status.GetPMDSpeed(), 0u);
        EXPECT_EQ(s.status.GetPMDMode(), 0u);
        const std::string text = s.Take();
        EXPECT_NE(text.find("\"PMD-FORCED-LINK-SPEED\":\"" + c.pmdSpeed + "\""), std::string::npos) << text;
        std::string modes;
        for (const char *key : {"PMA-PMD-1G", "PMA-PMD-10GP", "PMA-PMD-10GS", "PMA-PMD-40GP"}) {
            // The offset skips the key, its two quotes, the colon and the value's opening quote,
            // so the text up to the next quote is the bare mode name.
            const size_t at = text.find(std::string("\"") + key + "\":\"") + std::string(key).size() + 4;
            modes += (modes.empty() ? "" : " ") + text.substr(at, text.find('"', at) - at);
        }
        EXPECT_EQ(modes, c.modes);
        // The entry placed beforehand shows that GetValidLinkModes appends to the caller's list.
        // Had the list been replaced, the erase below would drop a real mode and the comparison
        // would fail.
        std::vector<std::string> valid = {"KEPT"};
        EXPECT_EQ(s.status.GetValidLinkModes(valid), c.validStatus);
        valid.erase(valid.begin());
        EXPECT_EQ(valid, c.valid);
    }
    // Runs through the eight values of the three-bit field at bit 27. The names are not in order
    // of speed: 3 is 40G and 4 is 20G, and 5 to 7 have no speed.
    for (u32 speed = 0; speed < 8; speed++) {
        s.Mac(0x1E2420, speed << 27);
        s.status.GetMacLinkSpeed();
        const char *names[] = {"100M", "1G", "10G", "40G", "20G", "Invalid speed", "Invalid speed", "Invalid speed"};
        EXPECT_EQ(s.Take(), Object({std::string("\"CURRENT-MAC-LINK-SPEED\":\"") + names[speed] + "\""}));
    }

    // With no ability bits set both keys are still written, each with an empty list, so a reader
    // can tell "none" from "not read".
    s.Mac(0x8C260, 0);
    s.status.GetANCapabilities();
    s.status.GetANCapabilitiesImproved();
    EXPECT_EQ(s.Take(), "{\r\n    \"CAPABILITIES\":\r\n\t[\r\n\t],\r\n    \"LOCAL-AN-ABILITIES\":\r\n\t[\r\n\t]\r\n}");
    // Eleven bits, 16 to 26, are set, yet both lists hold nine names, so not every bit adds one.
    // The two getters also use different names and a different order for the same register.
    s.Mac(0x8C260, 0x07FF0000);
    // A second writer makes the expected text, so the nested list layout need not be spelled out
    // here.
    JSONWriter expected;
    expected.AddKeyValue("CAPABILITIES", std::vector<std::string>{"20G-KR2", "40G-KR4", "40G-CR4", "10G-KR", "10G-KR-EEE",
                                                                  "10G-KX4", "10G-KX4-EEE", "1G-KX", "1G-KX-EEE"});
    expected.AddKeyValue("LOCAL-AN-ABILITIES",
                         std::vector<std::string>{"1GBASE-KX", "10GBASE-KX4", "10GBASE-KR", "40GBASE-KR4", "40GBASE-CR4",
                                                  "20GBASE-KR2", "1GBASE-KX-EEE", "10GBASE-KX4-EEE", "10GBASE-KR-EEE"});
    s.status.GetANCapabilities();
    s.status.GetANCapabilitiesImproved();
    EXPECT_EQ(s.Take(), expected.GetJsonString());
}

TEST(LinkStatusOndel, LinkSpeedFromTheAdapterAndTheLaneSummary)
{
    Status s;
    // No register is poked in this part: speed and mode follow from the adapter's entry for lane
    // "0". Once the map is empty the getter answers 1 and writes nothing.
    s.adapter.laneModes["0"] = "KR4";
    EXPECT_EQ(s.status.GetLinkSpeed(), 0u);
    EXPECT_EQ(s.Take(), Object({"\"CURRENT-LINK-SPEED\":\"10G\"", "\"CURRENT-LINK-MODE\":\"KR4\""}));
    s.adapter.laneModes.clear();
    EXPECT_EQ(s.status.GetLinkSpeed(), 1u);
    EXPECT_EQ(s.status.GetLinkSpeedImproved(), 1u) << "the numeric form is not implemented";
    EXPECT_EQ(s.Take(), "{\r\n}");

    JSONWriter *lanes = s.adapter.selectJsonObj(std::string("LANE-STATUS"));
    EXPECT_EQ(s.status.GetLaneStatus(), 0u);
    EXPECT_EQ(lanes->GetJsonString(), Object({"\"SUMMARY\":{\r\n}"})) << "no SerDes object: no lanes";
    lanes->clear();
    // Declared after s, so it is destroyed before the adapter that is about to point to it.
    HSS_Brenmoor hss(&s.adapter);
    s.adapter.currentHss = &hss;
    s.adapter.model.Poke(s.adapter.model.kMac, 0x8C204, 0x29);
    s.adapter.model.Poke(0, 0x53AC, 0x85);
    EXPECT_EQ(s.status.GetLaneStatus(), 0u);
    std::string text;
    // Blanks and line ends are dropped so that the nesting depth does not matter. The values
    // compared contain none themselves.
    for (char c : lanes->GetJsonString()) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            text += c;
    }
    // Finding the text at position 0 makes this a prefix check: lanes 0 and 1 are pinned in full,
    // including their physical lanes 4 and 5, and of the rest lane 3 is merely required to exist.
    EXPECT_EQ(text.find("{\"SUMMARY\":{\"0\":{\"PHYSICAL-LANE\":4,\"AN-STATE\":\"AN_GOOD\",\"TFL-STATE\":\"TFL_OFF\"},"
                        "\"1\":{\"PHYSICAL-LANE\":5,\"AN-STATE\":\"AN_GOOD\",\"TFL-STATE\":\"IN_WAIT_200\"}"),
              0u)
        << text;
    EXPECT_NE(text.find("\"3\":"), std::string::npos);
    // The local SerDes object goes out of scope before the adapter does, so the adapter must not
    // keep its address.
    s.adapter.currentHss = nullptr;
}

TEST(LinkStatusOndel, AdminQueueLinkStatus)
{
    struct Case {
        u8 ret, type, speed, info, extended;
        const char *error, *speedName, *mode;
        bool up, local, remote;
    };
    // Where several speed bits are set the lowest wins: 0x14 gives 1G and 0x7E gives 100M. The
    // extended byte counts when the speed byte is zero, as 0x81 gives 2.5G but 0x7E with extended
    // 1 stays 100M. In the info byte bit 0 is link up, bits 2 and 3 are both local fault, and bit
    // 4 is remote fault, so 0x18 sets both faults and 0x11 is up with a remote fault.
    const Case cases[] = {
        {0, 3, 1u << 3, 1, 0, "NONE", "10G", "10GBASE-KR", true, false, false},
        {21, 16, 1u << 2 | 1u << 4, 0x04, 0, "OPERATION-NOT-ALLOWED-IN-CURRENT-DEVICE-MODE", "1G", "UNKNOWN", false, true, false},
        {23, 255, 0x7E, 0x18, 1, "UNKNOWN-ERROR", "100M", "UNIDENTIFIED", false, true, true},
        {22, 100, 0, 0x11, 0x81, "FILE-TOO-BIG", "2.5G", "UNKNOWN", true, false, true},
        {19, 36, 0, 0, 0x80, "COMMAND-FLUSHED-BECAUSE-A-PREVIOUS-COMMAND-COMPLETED-IN-ERROR", "5G", "SFP-25G-OPTICAL",
         false, false, false},
        {1, 254, 1u << 6, 0, 0, "OPERATION-NOT-PERMITTED", "25G", "EMPTY-CAGE", false, false, false},
        {0, 0, 0, 0, 0, "NONE", "UNIDENTIFIED", "SGMII", false, false, false},
    };
    Status s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        s.status.reply = {};
        s.status.reply[6] = c.ret;
        s.status.reply[18] = c.type;
        s.status.reply[19] = c.speed;
        s.status.reply[20] = c.info;
        s.status.reply[22] = c.extended;
        // A nonzero return code comes with the queue's error status. The keys are expected all the
        // same, because the reply bytes are there to decode.
        s.status.status = c.ret ? 0xC86A0A02 : 0;
        EXPECT_EQ(s.status.AQLinkStatus(), s.status.status);
        auto flag = [](bool on) { return on ? "true" : "false"; };
        EXPECT_EQ(s.Take(), Object({std::string("\"ERROR\":\"") + c.error + "\"",
                                    std::string("\"MAC-LINK-UP\":") + flag(c.up), std::string("\"LINK-UP\":") + flag(c.up),
                                    std::string("\"LOCAL-FAULT\":") + flag(c.local),
                                    std::string("\"REMOTE-FAULT\":") + flag(c.remote),
                                    std::string("\"CURRENT-LINK-SPEED\":\"") + c.speedName + "\"",
                                    std::string("\"CURRENT-LINK-MODE\":\"") + c.mode + "\""}));
    }
    // The command as sent: 0x0607 in little-endian order at bytes 2 and 3, and zero elsewhere. It
    // can be compared after the call because the queue copied it before writing the reply.
    std::array<u8, 32> command{};
    command[2] = 0x07;
    command[3] = 0x06;
    EXPECT_EQ(s.status.sent.back(), command);

    // A time-out leaves the descriptor as sent: no keys from it (they would
    // read as a healthy "NONE" with the link down), and its status.
    s.status.status = 0xC86A0A04;
    EXPECT_EQ(s.status.AQLinkStatus(), 0xC86A0A04u);
    EXPECT_EQ(s.Take(), "{\r\n}");
}

// The 40-gigabit SerDes object's register-path report on this component:
// the keys in call order, "LINK-UP" equal to "MAC-LINK-UP", nothing from
// the modes it does not have.
TEST(LinkStatusOndel, ReportOfTheSerdesObject)
{
    Status s;
    auto *phy = new Phy("ONDEL_BNQ");
    phy->setLinkStatus(&s.status);
    s.adapter.addPhy(phy);
    s.adapter.laneModes["0"] = "XLAUI";
    // Field value 3 at bit 27 is the 40G looked for at the end of the test.
    s.Mac(0x1E2420, 3u << 27);
    s.Mac(0x8C260, 0x0500 | 1u << 19);
    HSS_Brenmoor hss(&s.adapter);
    std::string out;
    EXPECT_EQ(hss.LinkGetStatus(out), 0u);
    std::vector<std::string> keys;
    // Seven characters precede a top-level key: the line end, four blanks and the quote. List
    // entries are indented with tabs, so the names under "CAPABILITIES" are not taken for keys.
    for (size_t at = out.find("\r\n    \""); at != std::string::npos; at = out.find("\r\n    \"", at + 1))
        keys.push_back(out.substr(at + 7, out.find('"', at + 7) - at - 7));
    EXPECT_EQ(keys, (std::vector<std::string>{"LINK-UP", "MAC-LINK-UP", "REMOTE-FAULT", "LOCAL-FAULT", "MAC-READY",
                                              "PCS-READY", "CURRENT-MAC-LINK-SPEED", "PCS-LINK-UP", "PCS-ENABLED",
                                              "CAPABILITIES", "AUTO-NEG-ENABLED", "CLAUSE-37-ENABLED", "FEC-REQUEST",
                                              "FEC-CAPABILITY", "FORCE-LINK-UP", "CURRENT-LINK-SPEED",
                                              "CURRENT-LINK-MODE", "PMD-FORCED-LINK-SPEED", "PMA-PMD-1G",
                                              "PMA-PMD-10GP", "PMA-PMD-10GS", "PMA-PMD-40GP"}));
    EXPECT_NE(out.find("\"CURRENT-MAC-LINK-SPEED\":\"40G\""), std::string::npos);
    // The phy stays with the adapter, which outlives the status member of s, so the pointer is
    // dropped while both still exist.
    phy->setLinkStatus(nullptr);
}

} // namespace link_status_ondel_test
