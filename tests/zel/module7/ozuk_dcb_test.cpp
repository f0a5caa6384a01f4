// DCB configuration of the 100-gigabit shared code: MIB frames read into
// records (IEEE and CEE TLVs), records written as TLVs and decoded by
// tshark, the LLDP/DCB commands against the simulated firmware's agent, DCB
// start-up, and TC nodes brought into line with the port's ETS record.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../tshark_fields.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_dcb.h"
#include "zel/adapters/module7/ozuk_sched.h"

namespace {

using namespace zel::ozuk;

// Differs from the other two OUIs used below, 0x0080C2 and 0x0012BB, so a TLV built with it is
// read as CEE only because the fixtures register this value first.
constexpr u32 kTestCeeOui = 0x00AB12;

// The header is a 7-bit type followed by a 9-bit length, high bits first. Type 127 with 25 bytes
// of value gives 0xFE 0x19. The value must stay below 512 bytes, or its length would run into the
// type bits.
std::vector<u8> Tlv(u8 type, std::vector<u8> value)
{
    std::vector<u8> tlv = {(u8)(type << 1 | value.size() >> 8), (u8)value.size()};
    tlv.insert(tlv.end(), value.begin(), value.end());
    return tlv;
}

// The three OUI bytes and the subtype count towards the TLV length, so the length field is the
// size of rest plus 4 and the whole TLV takes the size of rest plus 6.
std::vector<u8> Org(u32 oui, u8 subtype, std::vector<u8> rest)
{
    std::vector<u8> value = {(u8)(oui >> 16), (u8)(oui >> 8), (u8)oui, subtype};
    value.insert(value.end(), rest.begin(), rest.end());
    return Tlv(127, value);
}

// A 1500-byte MIB frame: an Ethernet header, then the TLVs given.
std::vector<u8> Mib(const std::vector<std::vector<u8>> &tlvs)
{
    // The zeros left behind the last TLV read as an end TLV (type 0, length 0), so callers need
    // not add one. The TLVs together must fit in the 1486 bytes after the header.
    std::vector<u8> mib(OZUK_LLDP_MIB_SIZE, 0);
    size_t at = 14;
    for (const auto &tlv : tlvs) {
        std::copy(tlv.begin(), tlv.end(), mib.begin() + (long)at);
        at += tlv.size();
    }
    return mib;
}

// A CEE TLV: control sub-TLV (12 bytes), then the feature sub-TLVs given
// (each: type/length, two bytes, flags, one byte, data).
std::vector<u8> Cee(const std::vector<std::pair<u8, std::vector<u8>>> &features, u8 flags = 0)
{
    // With the 2-byte header and the OUI and subtype in front, these 12 bytes put the first
    // feature sub-TLV at offset 18 of the finished TLV.
    std::vector<u8> rest(12, 0);
    for (const auto &[type, data] : features) {
        // The sub-TLV length leaves out its own type/length bytes but counts the four bytes before
        // the data, so a 6-byte application entry gives length 10.
        const u16 len = (u16)(data.size() + 4);
        std::vector<u8> sub = {(u8)(type << 1 | len >> 8), (u8)len, 0, 0, flags, 0};
        sub.insert(sub.end(), data.begin(), data.end());
        rest.insert(rest.end(), sub.begin(), sub.end());
    }
    return Org(kTestCeeOui, 2, rest);
}

// The two ETS records differ on purpose: the recommendation has the priority map reversed, other
// bandwidths, and TSA 2 on TC 3 where the configuration has 0. Swapping the records while writing
// or reading them would therefore show up. Fields not named here stay zero.
ozuk_dcb_config Sample()
{
    ozuk_dcb_config cfg = {};
    cfg.ets = {1, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7}, {10, 20, 30, 40, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 0, 0}};
    cfg.ets_rec = {0, 0, 0, {7, 6, 5, 4, 3, 2, 1, 0}, {25, 25, 25, 25, 0, 0, 0, 0}, {2, 2, 2, 2, 0, 0, 0, 0}};
    cfg.pfc = {1, 1, 4, 0x0A};
    cfg.app_count = 2;
    cfg.app[0] = {0x8906, 3, 1};
    cfg.app[1] = {3260, 4, 2};
    return cfg;
}

// The CEE OUI is a setting of the shared code and not part of a record, so it outlives a test.
// Setting it back to 0 afterwards keeps one test's value from reaching the next.
class OzukDcbRecords : public ::testing::Test {
protected:
    void SetUp() override { ozuk_dcb_set_cee_oui(kTestCeeOui); }
    void TearDown() override { ozuk_dcb_set_cee_oui(0); }
};

TEST_F(OzukDcbRecords, RecordsSurviveTheTripThroughTlvs)
{
    const ozuk_dcb_config cfg = Sample();
    std::vector<u8> tlvs(OZUK_LLDP_MIB_SIZE, 0);
    u16 len = 0;
    ozuk_dcb_cfg_to_lldp(tlvs.data(), &len, &cfg);
    // Each ETS TLV is a 2-byte header, 4 bytes of OUI and subtype, 1 flag byte, 4 bytes of
    // priority map, 8 bandwidths and 8 TSAs: 27. PFC is 2 + 4 + 2. The application TLV is a header
    // of 2, then OUI, subtype and a reserved byte, then 3 bytes for each of the two entries.
    EXPECT_EQ(len, 27 + 27 + 8 + 2 + 5 + 6);
    std::vector<u8> mib(OZUK_LLDP_MIB_SIZE, 0);
    // The writer produces bare TLVs while the reader expects a whole frame, so they go in behind
    // the 14-byte Ethernet header.
    std::copy_n(tlvs.begin(), len, mib.begin() + 14);
    ozuk_dcb_config back = {};
    back.ets.cbs = 1; // not written, so not read back either: CBS 0 in the TLV
    ASSERT_EQ(ozuk_lldp_to_dcb_cfg(mib.data(), &back), OZUK_SUCCESS);
    EXPECT_EQ(back.ets.cbs, 0);
    EXPECT_EQ(memcmp(&back.ets, &cfg.ets, sizeof(cfg.ets)), 0);
    // The 24 bytes cover three 8-entry arrays in a row: priority map, bandwidths and TSAs. This
    // relies on them staying next to each other in the record. The fields in front of them are
    // left out of the comparison.
    EXPECT_EQ(memcmp(back.ets_rec.prio_to_tc, cfg.ets_rec.prio_to_tc, 24), 0);
    EXPECT_EQ(memcmp(&back.pfc, &cfg.pfc, sizeof(cfg.pfc)), 0);
    ASSERT_EQ(back.app_count, 2u);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(back.app[k].protocol_id, cfg.app[k].protocol_id);
        EXPECT_EQ(back.app[k].priority, cfg.app[k].priority);
        EXPECT_EQ(back.app[k].selector, cfg.app[k].selector);
    }

    // Without applications the application TLV takes no room.
    ozuk_dcb_config none = cfg;
    none.app_count = 0;
    // The buffer still holds the application TLV of the first call. Without clearing it, the check
    // of byte 62 would see that old header instead of showing that nothing was written there.
    std::fill(tlvs.begin(), tlvs.end(), 0);
    ozuk_dcb_cfg_to_lldp(tlvs.data(), &len, &none);
    EXPECT_EQ(len, 62);
    EXPECT_EQ(tlvs[62], 0);

    // 32 applications at most, whatever the count says.
    ozuk_dcb_config many = cfg;
    many.app_count = 40;
    ozuk_dcb_cfg_to_lldp(tlvs.data(), &len, &many);
    EXPECT_EQ(len, 62 + 2 + 5 + 3 * 32);
}

TEST_F(OzukDcbRecords, MibWalkEdges)
{
    // The first byte holds the willing flag in bit 7 and the number of TCs in the low three bits,
    // so 0x83 is willing with 3 TCs. The map follows with two priorities to a byte, then eight
    // bandwidths and eight TSAs.
    const std::vector<u8> ets_value = {0x83, 0x01, 0x23, 0x45, 0x67, 12, 13, 14, 15, 16, 17, 18, 19,
                                       2, 2, 2, 2, 0, 0, 0, 0};
    // Builds an IEEE application TLV: a reserved byte, then 3-byte entries with the priority in
    // the top three bits, selector 1 below and a big-endian protocol id. The TLV length is 5 + 3 *
    // entries, so three entries give 14. Entry k has priority k + 1, which fits for up to seven
    // entries.
    const auto app = [](size_t entries) {
        std::vector<u8> rest = {0};
        for (size_t k = 0; k < entries; k++) {
            rest.push_back((u8)((k + 1) << 5 | 1));
            rest.push_back(0x89);
            rest.push_back((u8)k);
        }
        return Org(0x0080C2, 12, rest);
    };
    // A CEE application sub-TLV whose length (64) runs past its TLV.
    std::vector<u8> overlong = Cee({{4, std::vector<u8>(6, 0x11)}});
    // Offset 18 is the first sub-TLV: 2 header bytes, 4 of OUI and subtype, 12 of control sub-TLV.
    // Its true length is 10, and only the length field is changed, so the bytes it claims are not
    // in the TLV.
    overlong[18] = (u8)(4 << 1);
    overlong[19] = 64;
    // The starting values are ones the parser would not produce here, which tells a field left
    // alone from one set to zero. A count of 0 means an application TLV was taken but held no
    // whole entry; a count of 99 means none was taken.
    struct Case {
        const char *what;
        std::vector<u8> mib;
        u32 app_count;   // expected (the record starts at 99)
        u8 maxtcs;       // expected (the record starts at 5)
        u8 first_prio;   // expected app[0].priority (starts at 0x55)
    };
    // The CEE priority is the index of the lowest set bit: 0x30 has bits 4 and 5, giving 4. With
    // no bit set the search runs through all eight and yields 8. The case with a foreign OUI also
    // shows that the walk goes on to the next TLV after skipping one.
    const std::vector<Case> cases = {
        {"end TLV first: nothing taken", Mib({Tlv(0, {}), Org(0x0080C2, 9, ets_value)}), 99, 5, 0x55},
        {"ETS configuration", Mib({Org(0x0080C2, 9, ets_value)}), 99, 3, 0x55},
        {"application TLV of length 14: three entries", Mib({app(3)}), 3, 5, 1},
        {"application TLV of length 6: none", Mib({Org(0x0080C2, 12, {0, 0x20})}), 0, 5, 0x55},
        {"other OUI skipped", Mib({Org(0x0012BB, 9, ets_value), app(1)}), 1, 5, 1},
        {"CEE application of length 10, bitmap 0: priority 8",
         Mib({Cee({{4, {0x89, 0x06, 0x00, 0, 0, 0x00}}})}), 1, 5, 8},
        {"CEE application, lowest set bit", Mib({Cee({{4, {0x0C, 0xBC, 0x01, 0, 0, 0x30}}})}), 1, 5, 4},
        {"CEE application claiming more than its TLV holds: the walk stops", Mib({overlong}), 99, 5, 0x55},
    };
    for (const Case &c : cases) {
        ozuk_dcb_config cfg = {};
        cfg.app_count = 99;
        cfg.ets.maxtcs = 5;
        cfg.app[0].priority = 0x55;
        ASSERT_EQ(ozuk_lldp_to_dcb_cfg(c.mib.data(), &cfg), OZUK_SUCCESS) << c.what;
        EXPECT_EQ(cfg.app_count, c.app_count) << c.what;
        EXPECT_EQ(cfg.ets.maxtcs, c.maxtcs) << c.what;
        EXPECT_EQ(cfg.app[0].priority, c.first_prio) << c.what;
    }
    ozuk_dcb_config cfg = {};
    EXPECT_EQ(ozuk_lldp_to_dcb_cfg(nullptr, &cfg), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_lldp_to_dcb_cfg(cases[0].mib.data(), nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukDcbRecords, CeeFeaturesAndTheBuffersBounds)
{
    // Priority groups (priorities 6 and 7 in group 15: strict), PFC with the
    // willing flag, then an application entry; selector 1 becomes 2.
    std::vector<u8> pg = {0x01, 0x23, 0x45, 0xFF, 10, 20, 30, 40, 0, 0, 0, 0, 4};
    // The PFC data is the enable bitmap, then the number of TCs, the reverse of the IEEE order. In
    // the application entry 0x0CBC is port 3260 and the bitmap 0x08 has bit 3 as its lowest,
    // giving priority 3. The flags byte 0x40 marks every feature as willing.
    const std::vector<u8> mib = Mib({Cee({{2, pg}, {3, {0x0C, 4}}, {4, {0x0C, 0xBC, 0x01, 0, 0, 0x08}}}, 0x40)});
    ozuk_dcb_config cfg = {};
    // Set beforehand so that the 0 expected below proves the parser writes the field and does not
    // merely leave it alone.
    cfg.ets.cbs = 1;
    ASSERT_EQ(ozuk_lldp_to_dcb_cfg(mib.data(), &cfg), OZUK_SUCCESS);
    EXPECT_EQ(cfg.ets.willing, 1);
    EXPECT_EQ(cfg.ets.cbs, 0);
    EXPECT_EQ(cfg.ets.maxtcs, 4);
    // Group 15 is kept as it stands in the priority map when it comes from a TLV. The TSA entries
    // at the same positions, 6 and 7, become 0 (strict) and the others 2.
    const u8 tcs[8] = {0, 1, 2, 3, 4, 5, 15, 15};
    const u8 tsas[8] = {2, 2, 2, 2, 2, 2, 0, 0};
    EXPECT_EQ(memcmp(cfg.ets.prio_to_tc, tcs, 8), 0);
    EXPECT_EQ(memcmp(cfg.ets.tc_tsa, tsas, 8), 0);
    EXPECT_EQ(cfg.ets.tc_bw[3], 40);
    EXPECT_EQ(cfg.pfc.willing, 1);
    EXPECT_EQ(cfg.pfc.pfcena, 0x0C);
    EXPECT_EQ(cfg.pfc.pfccap, 4);
    ASSERT_EQ(cfg.app_count, 1u);
    EXPECT_EQ(cfg.app[0].selector, 2);
    EXPECT_EQ(cfg.app[0].priority, 3);
    EXPECT_EQ(cfg.app[0].protocol_id, 3260);

    // A TLV running past the 1500 bytes ends the walk; the sanitizer would
    // catch any read beyond the buffer's end.
    std::vector<u8> edge(OZUK_LLDP_MIB_SIZE, 0);
    const size_t at = OZUK_LLDP_MIB_SIZE - 10;
    // The gap must be filled with real TLVs, because zeros would end the walk long before the
    // buffer's end. Each filler is 0x02 0x00, and 738 of them lead exactly from offset 14 to 1490.
    for (size_t p = 14; p < at; p += 2) {
        const u16 filler = (u16)(1 << 9 | 0); // chassis TLV of length 0
        edge[p] = (u8)(filler >> 8);
        edge[p + 1] = (u8)filler;
    }
    const auto cee = Cee({{4, std::vector<u8>(60, 0x11)}});
    // Only the first 10 of the TLV's 84 bytes fit, but its header still claims a length of 82. The
    // count must stay at 7, so the TLV has to be dropped before any of its contents is taken.
    std::copy_n(cee.begin(), 10, edge.begin() + (long)at);
    cfg.app_count = 7;
    EXPECT_EQ(ozuk_lldp_to_dcb_cfg(edge.data(), &cfg), OZUK_SUCCESS);
    EXPECT_EQ(cfg.app_count, 7u);

    // An application TLV of length 7 ending at the buffer's last byte: its
    // one 3-byte entry would end a byte past it, and is not read.
    std::vector<u8> last(OZUK_LLDP_MIB_SIZE, 0);
    const auto app = Org(0x0080C2, 12, {0, 0x20, 0x89});
    const size_t app_at = OZUK_LLDP_MIB_SIZE - app.size();
    size_t p = 14;
    // Fillers of 2 bytes can only bridge an even distance. The TLV is 9 bytes long and starts at
    // 1491, which is 1477 bytes from offset 14, so one 3-byte filler goes first and 1474 bytes
    // remain.
    if ((app_at - p) % 2) {
        last[p] = 1 << 1; // chassis TLV of length 1
        last[p + 1] = 1;
        p += 3;
    }
    for (; p < app_at; p += 2)
        last[p] = 1 << 1; // chassis TLVs of length 0
    std::copy(app.begin(), app.end(), last.begin() + (long)app_at);
    cfg.app_count = 7;
    EXPECT_EQ(ozuk_lldp_to_dcb_cfg(last.data(), &cfg), OZUK_SUCCESS);
    // Unlike the TLV before, this one lies wholly inside the buffer, so it is taken and the count
    // is rewritten: 0 entries, not the 7 set above.
    EXPECT_EQ(cfg.app_count, 0u);
}

TEST_F(OzukDcbRecords, TsharkDecodesTheWrittenTlvs)
{
    const ozuk_dcb_config cfg = Sample();
    std::vector<u8> tlvs(OZUK_LLDP_MIB_SIZE, 0);
    u16 len = 0;
    ozuk_dcb_cfg_to_lldp(tlvs.data(), &len, &cfg);
    std::vector<u8> frame = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0, 0, 0, 0, 1, 0x88, 0xCC};
    // LLDP requires chassis ID, port ID and time to live as the first three TLVs, in this order.
    // Here they are a MAC address, the locally assigned port name "1" and 0x78, that is 120
    // seconds. The two zero bytes added at the end are the end TLV.
    const std::vector<u8> head = {0x02, 0x07, 0x04, 0x02, 0, 0, 0, 0, 1, 0x04, 0x02, 0x07, '1', 0x06, 0x02, 0x00, 0x78};
    frame.insert(frame.end(), head.begin(), head.end());
    frame.insert(frame.end(), tlvs.begin(), tlvs.begin() + len);
    frame.push_back(0);
    frame.push_back(0);
    zkt::test::ScratchDir scratch;
    const std::string hex = scratch.file("frame.txt"), pcap = scratch.file("frame.pcap");
    {
        // The inner scope closes the file, and so flushes it, before text2pcap reads it. The
        // format is an offset followed by the bytes in hex.
        std::ofstream out(hex);
        out << "0000";
        for (u8 b : frame) {
            char text[4];
            snprintf(text, sizeof(text), " %02x", b);
            out << text;
        }
        out << "\n";
    }
    ASSERT_EQ(zel::os::RunProgramQuietly("/usr/bin/text2pcap", {"-q", hex, pcap}), 0);
    // tshark gives one line for the packet. A field that occurs in several TLVs has its values
    // joined by commas in frame order, so the configuration's value comes before the
    // recommendation's.
    const auto lines = zkt::test::TsharkFields(
        pcap, {"lldp.ieee.802_1.subtype", "lldp.dcbx.ieee.willing", "lldp.dcbx.ieee.ets.maxtcs",
               "lldp.dcbx.ieee.ets.tsa0", "lldp.dcbx.ieee.ets.tsa3", "lldp.dcbx.ieee.pfc.mbc",
               "lldp.dcbx.ieee.pfc.numtcs", "lldp.dcbx.ieee.app.prio"});
    ASSERT_EQ(lines.size(), 1u);
    const auto f = zkt::test::Split(lines[0]);
    ASSERT_GE(f.size(), 8u) << lines[0];
    EXPECT_EQ(f[0], "0x09,0x0a,0x0b,0x0c") << "ETS configuration, recommendation, PFC, application priority";
    EXPECT_EQ(f[1].substr(0, 1), "1") << f[1];
    EXPECT_EQ(f[2], "3");
    EXPECT_EQ(f[3], "2,2") << "TSA of TC 0 in both ETS TLVs";
    // TC 3 is where the sample's two ETS records differ in TSA, so this order shows that each
    // record went into its own TLV.
    EXPECT_EQ(f[4], "0,2");
    EXPECT_EQ(f[5], "1");
    EXPECT_EQ(f[6], "4");
    EXPECT_EQ(f[7], "3,4");
}

class OzukDcbPort : public zkt::test::OzukOpenedTest {
protected:
    void SetUp() override
    {
        OzukOpenedTest::SetUp();
        ozuk_dcb_set_cee_oui(kTestCeeOui);
    }
    // The scheduler tree hangs off the port, so it is cleared while the base fixture still has the
    // hardware open. Only a test that built a tree has a root to clear.
    void TearDown() override
    {
        ozuk_dcb_set_cee_oui(0);
        if (pi()->root)
            ozuk_sched_clear_port(pi());
        OzukOpenedTest::TearDown();
    }
    port_info_100g *pi() { return hw()->port_info; }
    zkt::sim::OzukFirmware::Lldp &lldp() { return firmware().lldp; }
};

TEST_F(OzukDcbPort, IeeeModeReadsBothMibsAndSetsTheLocalOne)
{
    // In the IEEE PFC TLV the first byte holds the willing flag in bit 7 and the number of TCs in
    // its low bits, and the second is the enable bitmap. 0x84 0x21 is thus willing, 4 TCs,
    // priorities 0 and 5.
    lldp().remote_mib = Mib({Org(0x0080C2, 11, {0x84, 0x21})});
    ASSERT_EQ(ozuk_get_dcb_cfg(pi()), OZUK_SUCCESS);
    EXPECT_EQ(pi()->dcb.local_dcb.dcbx_kind, OZUK_DCBX_KIND_IEEE);
    EXPECT_EQ(pi()->dcb.remote_dcb.pfc.willing, 1);
    EXPECT_EQ(pi()->dcb.remote_dcb.pfc.pfccap, 4);
    EXPECT_EQ(pi()->dcb.remote_dcb.pfc.pfcena, 0x21);

    // The local record goes out as the local MIB and comes back the same.
    pi()->dcb.local_dcb = Sample();
    pi()->dcb.local_dcb.app_kind = 1;
    ASSERT_EQ(ozuk_set_dcb_cfg(pi()), OZUK_SUCCESS);
    EXPECT_EQ(lldp().last_set_mib_type, 2);
    ozuk_dcb_config back = {};
    ASSERT_EQ(ozuk_aq_get_dcb_cfg(hw(), 0, 0, &back), OZUK_SUCCESS);
    EXPECT_EQ(back.app_count, 2u);
    EXPECT_EQ(back.pfc.pfcena, 0x0A);
    EXPECT_EQ(memcmp(back.ets.tc_bw, Sample().ets.tc_bw, 8), 0);
}

TEST_F(OzukDcbPort, CeeModeTakesTheFirmwaresConfiguration)
{
    lldp().ieee_mode = false;
    // 4 TCs; priorities 0-5 on TCs 0..3, 6 and 7 unset (15); FCoE on
    // priority 3 with status 3, iSCSI with an error bit, FIP on 5.
    lldp().cee_cfg = {4, 0x10, 0x32, 0x22, 0xFF, 25, 25, 25, 25, 0, 0, 0, 0, 0x08};
    // Three bits for each application: FCoE from bit 0, iSCSI from bit 3, FIP from bit 8. The
    // value is 0x0513, stored low byte first.
    const u16 prios = 3 | 2 << 3 | 5 << 8;
    lldp().cee_cfg[14] = (u8)prios;
    lldp().cee_cfg[15] = (u8)(prios >> 8);
    // The status has a group of bits for each application: FCoE from bit 8, iSCSI from bit 11, FIP
    // from bit 16. The value 3 lets an application through, while iSCSI's 7 has the error bit as
    // well and keeps it out, which is why two applications are expected and not three.
    const u32 status = 3u << 8 | 7u << 11 | 3u << 16;
    for (int i = 0; i < 4; i++)
        lldp().cee_cfg[16 + i] = (u8)(status >> (8 * i));
    // The bitmap 0x0F differs from the 0x08 in the firmware's configuration, so the checks below
    // can tell which source filled the local record and which the desired one.
    lldp().local_mib = Mib({Cee({{3, {0x0F, 8}}}, 0x40)});
    ASSERT_EQ(ozuk_get_dcb_cfg(pi()), OZUK_SUCCESS);
    const ozuk_dcb_config &local = pi()->dcb.local_dcb;
    EXPECT_EQ(local.dcbx_kind, OZUK_DCBX_KIND_CEE);
    EXPECT_EQ(local.tlv_errors, status);
    // Priorities 6 and 7 were unset (15) and end up on the last TC, 4 - 1 = 3, with strict TSA
    // entries at their positions. The CEE TLV parser, by contrast, leaves 15 in the map.
    const u8 tcs[8] = {0, 1, 2, 3, 2, 2, 3, 3};
    const u8 tsas[8] = {2, 2, 2, 2, 2, 2, 0, 0};
    EXPECT_EQ(memcmp(local.ets.prio_to_tc, tcs, 8), 0);
    EXPECT_EQ(memcmp(local.ets.tc_tsa, tsas, 8), 0);
    EXPECT_EQ(local.pfc.pfccap, 8);
    EXPECT_EQ(local.pfc.pfcena, 0x08);
    ASSERT_EQ(local.app_count, 2u);
    EXPECT_EQ(local.app[0].protocol_id, 0x8906);
    EXPECT_EQ(local.app[0].priority, 3);
    EXPECT_EQ(local.app[1].protocol_id, 0x8914);
    EXPECT_EQ(local.app[1].priority, 5);
    EXPECT_EQ(pi()->dcb.desired_dcb.pfc.pfcena, 0x0F) << "the local MIB read into the desired record";
}

TEST_F(OzukDcbPort, StartUpEventsAndStatus)
{
    const u8 saved_cap = hw()->func_caps.common_cap.dcb;
    hw()->func_caps.common_cap.dcb = 0;
    EXPECT_EQ(ozuk_init_dcb(hw(), true), OZUK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(ozuk_cfg_lldp_mib_change(hw(), true), OZUK_ERR_NOT_SUPPORTED);
    hw()->func_caps.common_cap.dcb = 1;

    Model(0).registers().Poke(OZUK_DCBX_STATUS_REG, 7);
    EXPECT_EQ(ozuk_init_dcb(hw(), true), OZUK_ERR_NOT_READY);
    EXPECT_EQ(ozuk_cfg_lldp_mib_change(hw(), true), OZUK_ERR_NOT_READY);
    // Masked because the status byte also carries sw_lldp in bit 3; the low three bits are the
    // value read from the register.
    EXPECT_EQ(pi()->dcb.status & 7, 7);

    Model(0).registers().Poke(OZUK_DCBX_STATUS_REG, 2);
    // Switched off first, so that finding the events on afterwards shows that the start-up call
    // did it.
    lldp().mib_change_events = false;
    ASSERT_EQ(ozuk_init_dcb(hw(), true), OZUK_SUCCESS);
    EXPECT_TRUE(lldp().mib_change_events);
    EXPECT_EQ(pi()->dcb.status, 2) << "sw_lldp cleared after the configuration was read";
    // Switching the events off also sets sw_lldp, so the status becomes 0x08 | 2. The next step
    // starts from that set bit.
    ASSERT_EQ(ozuk_cfg_lldp_mib_change(hw(), false), OZUK_SUCCESS);
    EXPECT_FALSE(lldp().mib_change_events);
    EXPECT_EQ(pi()->dcb.status, 0x08 | 2);

    // Status 3: the configuration is not read, sw_lldp stays set.
    Model(0).registers().Poke(OZUK_DCBX_STATUS_REG, 3);
    firmware().ClearCommands();
    ASSERT_EQ(ozuk_init_dcb(hw(), false), OZUK_SUCCESS);
    // An empty command list shows both that no configuration was read and that the events were not
    // switched.
    EXPECT_TRUE(firmware().commands().empty());
    EXPECT_EQ(pi()->dcb.status, 0x08 | 3);

    // A status that cannot be read decides nothing: its zeros read as an
    // agent not started, whose configuration was read and events switched.
    for (const bool start_up : {true, false}) {
        SCOPED_TRACE(start_up ? "start-up" : "MIB change");
        firmware().ClearCommands();
        Model(0).injected_faults().FailRegisters(0, OZUK_DCBX_STATUS_REG, OZUK_DCBX_STATUS_REG,
                                                 zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(start_up ? ozuk_init_dcb(hw(), true) : ozuk_cfg_lldp_mib_change(hw(), true), OZUK_ERR_NOT_READY);
        Model(0).injected_faults().Clear();
        EXPECT_TRUE(firmware().commands().empty());
        EXPECT_EQ(pi()->dcb.status, 0x08 | 3) << "the last status read kept";
    }
    hw()->func_caps.common_cap.dcb = saved_cap;
}

TEST_F(OzukDcbPort, AgentAndPfcCommands)
{
    ASSERT_EQ(ozuk_aq_stop_lldp(hw(), true, true, nullptr), OZUK_SUCCESS);
    EXPECT_FALSE(lldp().agent_running);
    // Byte 16 of a recorded command is its first parameter byte. Both flags given to the stop call
    // appear there, as 3; the start call with its flag false sends just 1.
    EXPECT_EQ(SentTo(0, OZUK_AQC_STOP_LLDP).back()[16], 3);
    ASSERT_EQ(ozuk_aq_start_lldp(hw(), false, nullptr), OZUK_SUCCESS);
    EXPECT_TRUE(lldp().agent_running);
    EXPECT_EQ(SentTo(0, OZUK_AQC_START_LLDP).back()[16], 1);

    bool on = false;
    ASSERT_EQ(ozuk_aq_start_stop_dcbx(hw(), true, &on, nullptr), OZUK_SUCCESS);
    EXPECT_TRUE(on);
    ASSERT_EQ(ozuk_aq_start_stop_dcbx(hw(), false, &on, nullptr), OZUK_SUCCESS);
    EXPECT_FALSE(on);

    u8 back = 0;
    ASSERT_EQ(ozuk_aq_dcb_ignore_pfc(hw(), 0x05, true, &back, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(back, 0x05);
    // The bitmap is kept between calls, and this one removes only the priorities named: 0x05
    // without 0x01 leaves 0x04.
    ASSERT_EQ(ozuk_aq_dcb_ignore_pfc(hw(), 0x01, false, &back, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(back, 0x04);
    ASSERT_EQ(ozuk_aq_set_pfc_mode(hw(), 2, &back, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(back, 2);
    ASSERT_EQ(ozuk_aq_query_pfc_mode(hw(), &back, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(back, 2);
    firmware().ClearCommands();
    EXPECT_EQ(ozuk_aq_set_pfc_mode(hw(), 3, &back, nullptr), OZUK_ERR_PARAM);
    EXPECT_TRUE(firmware().commands().empty()) << "mode 3 is refused before a command";
    ASSERT_EQ(ozuk_aq_set_dcb_parameters(hw(), true, nullptr), OZUK_SUCCESS);
    EXPECT_TRUE(lldp().dcb_enabled);

    // TLVs added to, updated in and deleted from the local MIB (the buffer
    // has room for the MIB the answer gives back).
    u16 mib_len = 0;
    const std::vector<u8> pfc = Org(0x0080C2, 11, {0x81, 0x02});
    const u16 pfc_len = (u16)pfc.size();
    std::vector<u8> tlv(OZUK_LLDP_MIB_SIZE, 0);
    std::copy(pfc.begin(), pfc.end(), tlv.begin());
    ASSERT_EQ(ozuk_aq_add_delete_lldp_tlv(hw(), 0, true, tlv.data(), (u16)tlv.size(), pfc_len, &mib_len, nullptr),
              OZUK_SUCCESS);
    EXPECT_EQ(mib_len, lldp().local_mib.size());
    ozuk_dcb_config cfg = {};
    ASSERT_EQ(ozuk_aq_get_dcb_cfg(hw(), 0, 0, &cfg), OZUK_SUCCESS);
    EXPECT_EQ(cfg.pfc.pfcena, 0x02);
    // Updated in place (offset from the LLDPDU's start), then deleted.
    const u16 offset = (u16)(lldp().local_mib.size() - 2 - 14 - pfc_len);
    // Byte 7 is the enable bitmap: 2 header bytes, 4 of OUI and subtype and the willing/TC byte
    // come before it.
    tlv[7] = 0x44;
    ASSERT_EQ(ozuk_aq_update_lldp_tlv(hw(), 0, tlv.data(), (u16)tlv.size(), pfc_len, pfc_len, offset, &mib_len,
                                      nullptr), OZUK_SUCCESS);
    cfg = {};
    ASSERT_EQ(ozuk_aq_get_dcb_cfg(hw(), 0, 0, &cfg), OZUK_SUCCESS);
    EXPECT_EQ(cfg.pfc.pfcena, 0x44);
    ASSERT_EQ(ozuk_aq_add_delete_lldp_tlv(hw(), 0, false, tlv.data(), (u16)tlv.size(), pfc_len, &mib_len, nullptr),
              OZUK_SUCCESS);
    // The parser leaves fields alone when their TLV is absent, so without this reset the 0x44 read
    // before would remain and hide the deletion.
    cfg = {};
    ASSERT_EQ(ozuk_aq_get_dcb_cfg(hw(), 0, 0, &cfg), OZUK_SUCCESS);
    EXPECT_EQ(cfg.pfc.pfcena, 0);
    // In turn these pass a TLV length of 0, an offset of 0, a MIB length of 0 and a null buffer
    // with a size of 100.
    EXPECT_EQ(ozuk_aq_add_delete_lldp_tlv(hw(), 0, true, tlv.data(), 8, 0, &mib_len, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_update_lldp_tlv(hw(), 0, tlv.data(), 8, 8, 8, 0, &mib_len, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_set_lldp_mib(hw(), 0, tlv.data(), 0, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_aq_get_lldp_mib(hw(), 0, 0, nullptr, 100, nullptr, nullptr, nullptr), OZUK_ERR_PARAM);

    // Every LLDP command carries the bridge type in bits 2-3 of its first
    // parameter byte, as the MIB read does.
    ASSERT_EQ(ozuk_aq_get_lldp_mib(hw(), 1, 1, tlv.data(), (u16)tlv.size(), nullptr, nullptr, nullptr), OZUK_SUCCESS);
    // Bridge type 1 shifted to bit 2 gives 4, and the MIB type 1 in the low bits makes it 5. The
    // TLV commands below carry no MIB type and so send 4.
    EXPECT_EQ(SentTo(0, OZUK_AQC_GET_LLDP_MIB).back()[16], 0x05);
    ozuk_aq_add_delete_lldp_tlv(hw(), 1, true, tlv.data(), (u16)tlv.size(), pfc_len, &mib_len, nullptr);
    ozuk_aq_update_lldp_tlv(hw(), 1, tlv.data(), (u16)tlv.size(), pfc_len, pfc_len, offset, &mib_len, nullptr);
    ozuk_aq_add_delete_lldp_tlv(hw(), 1, false, tlv.data(), (u16)tlv.size(), pfc_len, &mib_len, nullptr);
    for (u16 opcode : {OZUK_AQC_ADD_LLDP_TLV, OZUK_AQC_UPDATE_LLDP_TLV, OZUK_AQC_DELETE_LLDP_TLV})
        EXPECT_EQ(SentTo(0, opcode).back()[16], 0x04) << std::hex << opcode;
}

TEST_F(OzukDcbPort, PortEtsBringsTheTcNodesIntoLine)
{
    hw()->txrx_enabled = 1;
    ASSERT_EQ(ozuk_sched_query_res_alloc(hw()), OZUK_SUCCESS);
    ASSERT_EQ(ozuk_sched_init_port(pi()), OZUK_SUCCESS);
    ozuk_sched_node *tc0 = ozuk_sched_get_tc_node(pi(), 0);
    ASSERT_NE(tc0, nullptr);
    const u32 root = pi()->root->info.node_teid, old_tc = tc0->info.node_teid;
    // A TC node the peer has and the mirror does not.
    zkt::sim::OzukFirmware::SchedElement extra;
    // Copying the existing TC node's record keeps its parent and layer data, so the new element
    // differs only in its own TEID, stored at byte 4.
    extra.record = firmware().sched.at(old_tc).record;
    const u32 fresh = 0x7777;
    memcpy(extra.record.data() + 4, &fresh, 4);
    firmware().sched[fresh] = extra;
    // The index in this list is the TC number, and 0xFFFFFFFF marks a TC without a node. Only the
    // new TEID is listed, on TC 0, so the node that held TC 0 is now unlisted.
    lldp().port_ets_teids = {fresh, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                             0xFFFFFFFFu};
    std::vector<u8> ets(64, 0);
    ASSERT_EQ(ozuk_query_port_ets(pi(), ets.data(), (u16)ets.size(), nullptr), OZUK_SUCCESS);
    EXPECT_EQ(zkt::sim::DescGet32(SentTo(0, OZUK_AQC_QUERY_PORT_ETS).back(), 16), root);
    ozuk_sched_node *added = ozuk_sched_find_node_by_teid(pi()->root, fresh);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->layer, 1);
    EXPECT_EQ(added->tc_num, 0);
    ozuk_sched_node *old = ozuk_sched_find_node_by_teid(pi()->root, old_tc);
    ASSERT_NE(old, nullptr) << "an unlisted TC node stays in the tree";
    EXPECT_EQ(old->in_use, 0);

    // Listed again under TC 2: back in use with that TC number.
    lldp().port_ets_teids[2] = old_tc;
    ASSERT_EQ(ozuk_query_port_ets(pi(), ets.data(), (u16)ets.size(), nullptr), OZUK_SUCCESS);
    // The pointer from the first query is still good because an unlisted node is only marked as
    // not in use and never taken out of the tree; being listed again revives the same node.
    EXPECT_EQ(old->in_use, 1);
    EXPECT_EQ(old->tc_num, 2);
    // A TEID the peer does not know: its query fails and the status comes back.
    lldp().port_ets_teids[3] = 0x9999;
    EXPECT_NE(ozuk_query_port_ets(pi(), ets.data(), (u16)ets.size(), nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_query_port_ets(nullptr, ets.data(), (u16)ets.size(), nullptr), OZUK_ERR_PARAM);
}

TEST_F(OzukDcbPort, LldpSettingsOfTheModel)
{
    zkt::sim::OzukModel &model = Model(0);
    std::string error;
    const std::string file = scratch_.file("remote.mib");
    {
        const std::vector<u8> mib = Mib({Org(0x0080C2, 11, {0x03, 0x81})});
        std::ofstream out(file, std::ios::binary);
        // Only 200 of the 1500 bytes are written: a file shorter than a full MIB is accepted, as
        // long as it is not as short as the 5-byte one refused below.
        out.write((const char *)mib.data(), 200);
    }
    ASSERT_TRUE(model.Configure("lldp-remote-mib", file, &error)) << error;
    ASSERT_TRUE(model.Configure("lldp-mode", "cee", &error)) << error;
    EXPECT_FALSE(lldp().ieee_mode);
    ozuk_dcb_config remote = {};
    // The remote MIB holds an IEEE TLV although the mode was just set to CEE: reading a MIB goes
    // by the OUI of its TLVs, not by the agent's mode.
    ASSERT_EQ(ozuk_aq_get_dcb_cfg(hw(), 1, 0, &remote), OZUK_SUCCESS);
    EXPECT_EQ(remote.pfc.pfccap, 3);
    EXPECT_EQ(remote.pfc.pfcena, 0x81);

    const std::string tiny = scratch_.file("tiny.mib");
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the model opens it.
    std::ofstream(tiny) << "short";
    // An unknown mode, a file too short, a file that does not exist, and a status one above 7, the
    // highest value three bits can hold.
    const std::pair<const char *, std::string> refused[] = {
        {"lldp-mode", "both"}, {"lldp-local-mib", tiny}, {"lldp-remote-mib", scratch_.file("missing")},
        {"dcbx-status", "8"}};
    for (const auto &[key, value] : refused)
        EXPECT_FALSE(model.Configure(key, value, &error)) << key << " " << value;
}

} // namespace
