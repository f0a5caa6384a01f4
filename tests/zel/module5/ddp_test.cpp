// DDP packages against the simulated firmware: the segment and section
// walks, validation, a write with its command section run and marked, the
// roll-back in reverse, the profile-info record, a failing section, and
// packages whose offsets, counts or sizes leave their bytes.
#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_ddp.h"

namespace zkt::test {
namespace {

void Put32(std::vector<u8> &b, size_t at, u32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (u8)(v >> (8 * i));
}
u32 Get32(const std::vector<u8> &b, size_t at)
{
    return (u32)b[at] | (u32)b[at + 1] << 8 | (u32)b[at + 2] << 16 | (u32)b[at + 3] << 24;
}

struct SectionSpec {
    u32 type;
    std::vector<u8> data;
};

// A package: a header with two segments (a metadata segment of type 1 and
// the profile segment), the profile with its device table, two skipped
// values and its sections.
struct Package {
    std::vector<u8> bytes;
    u32 profile_at = 0;
    std::vector<u32> section_at; // from the package start

    Package(const std::vector<u32> &devices, const std::vector<SectionSpec> &sections)
    {
        bytes.assign(8 + 2 * 4, 0);
        Put32(bytes, 4, 2);
        const u32 meta_at = (u32)bytes.size();
        bytes.resize(bytes.size() + 16, 0);
        Put32(bytes, meta_at, 1);
        profile_at = (u32)bytes.size();
        Put32(bytes, 8, meta_at);
        Put32(bytes, 12, profile_at);
        std::vector<u8> profile(84, 0);
        Put32(profile, 0, 17);
        Put32(profile, 44, 0x01020304); // version
        for (u32 i = 0; i < 32; i++)
            profile[48 + i] = (u8)('A' + i % 26);
        Put32(profile, 80, (u32)devices.size());
        for (u32 id : devices) {
            profile.resize(profile.size() + 8, 0);
            Put32(profile, profile.size() - 8, id);
        }
        profile.resize(profile.size() + 12, 0); // K = 2 and its two values
        Put32(profile, profile.size() - 12, 2);
        profile.resize(profile.size() + 4 + 4 * sections.size(), 0);
        const size_t list = profile.size() - 4 * sections.size();
        Put32(profile, list - 4, (u32)sections.size());
        for (size_t i = 0; i < sections.size(); i++) {
            const u32 at = (u32)profile.size();
            Put32(profile, list + 4 * i, at);
            profile.resize(at + 16 + sections[i].data.size(), 0);
            Put32(profile, at + 4, sections[i].type);
            Put32(profile, at + 12, (u32)sections[i].data.size());
            std::copy(sections[i].data.begin(), sections[i].data.end(), profile.begin() + at + 16);
            section_at.push_back(profile_at + at);
        }
        bytes.insert(bytes.end(), profile.begin(), profile.end());
    }
    u8 *profile() { return bytes.data() + profile_at; }
    u32 profile_size() const { return (u32)bytes.size() - profile_at; }
    u32 Type(size_t i) const { return Get32(bytes, section_at[i] + 4); }
};

// A command section adding UDP tunnel port 4789 (opcode 0x0B00, no data;
// two bytes of padding after the payload).
std::vector<u8> TunnelCommand()
{
    std::vector<u8> payload(24, 0);
    payload[0] = 0x00;
    payload[1] = 0x0B;
    payload[4] = 4789 & 0xFF;
    payload[5] = 4789 >> 8;
    return payload;
}

class DdpTest : public BrenmoorTest {
protected:
    void SetUp() override
    {
        BrenmoorTest::SetUp();
        StartAdminQueue();
        pf_queue().ClearLog();
    }
    zkt::sim::BrenmoorTraffic &traffic() { return firmware().traffic; }
    u32 Device() const { return ULVO_VENDOR_ID << 16 | kSecondGeneration; }
    std::vector<std::vector<u8>> Written()
    {
        std::vector<std::vector<u8>> out;
        for (const auto &w : traffic().ddp_writes)
            out.push_back(w.section);
        return out;
    }
    std::vector<u8> Whole(const Package &p, size_t i)
    {
        const u32 at = p.section_at[i];
        return std::vector<u8>(p.bytes.begin() + at, p.bytes.begin() + at + 16 + Get32(p.bytes, at + 12));
    }
};

TEST_F(DdpTest, SegmentAndSectionSearches)
{
    Package p({}, {{0x10, {1}}, {0x800, {2, 2}}, {0x800, {3}}});
    u32 size = 0;
    EXPECT_EQ(ulvo_find_segment_in_package(17, p.bytes.data(), (u32)p.bytes.size(), &size), p.profile());
    EXPECT_EQ(size, p.profile_size());
    EXPECT_EQ(ulvo_find_segment_in_package(1, p.bytes.data(), (u32)p.bytes.size(), nullptr),
              p.bytes.data() + 16);
    EXPECT_EQ(ulvo_find_segment_in_package(99, p.bytes.data(), (u32)p.bytes.size(), nullptr), nullptr);
    std::vector<u8> empty(8, 0);
    EXPECT_EQ(ulvo_find_segment_in_package(17, empty.data(), 8, nullptr), nullptr);
    EXPECT_EQ(ulvo_find_section_in_profile(0x800, p.profile(), p.profile_size()), p.bytes.data() + p.section_at[1]);
    // Only a profile segment is searched.
    EXPECT_EQ(ulvo_find_section_in_profile(0x800, p.bytes.data() + 16, (u32)p.bytes.size() - 16), nullptr);
}

TEST_F(DdpTest, WriteRunsCommandsThenRefusesASecondWriteAndRollsBackInReverse)
{
    Package forward({0x80860000u | 0x1572, Device()},
                    {{0x800, std::vector<u8>(24, 0xD1)}, {0x801, TunnelCommand()}, {0x10, {9}},
                     {0x800, std::vector<u8>(700, 0xD2)}});
    ASSERT_EQ(ulvo_write_profile(hw_, forward.profile(), forward.profile_size(), 0x77), ULVO_SUCCESS);
    // The peer saw the data sections whole, in order, with the track ID.
    EXPECT_EQ(Written(), (std::vector<std::vector<u8>>{Whole(forward, 0), Whole(forward, 3)}));
    EXPECT_EQ(traffic().ddp_writes[0].track_id, 0x77u);
    const auto &log = pf_queue().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(zkt::sim::DescGet16(log[2].written, 0) & ULVO_AQ_FLAG_LB, ULVO_AQ_FLAG_LB) << "716 bytes";
    // The command section ran as its own admin command, and its answer
    // (the tunnel's filter index) is in its parameters now.
    EXPECT_EQ(zkt::sim::DescGet16(log[1].written, 2), 0x0B00);
    ASSERT_EQ(traffic().tunnels.size(), 1u);
    EXPECT_EQ(forward.bytes[forward.section_at[1] + 16 + 4 + 2], traffic().tunnels.begin()->first);
    EXPECT_EQ(forward.Type(1), ULVO_DDP_SECTION_EXECUTED);

    // Written once: the executed section makes it no original package.
    pf_queue().ClearLog();
    const std::string text = DebugOutput(0x40, [&] {
        EXPECT_EQ(ulvo_write_profile(hw_, forward.profile(), forward.profile_size(), 0x77), ULVO_NOT_SUPPORTED);
    });
    EXPECT_NE(text.find("Not an original package"), std::string::npos);
    EXPECT_TRUE(pf_queue().log().empty());

    // The roll-back sends its 0x1800 sections from the last to the first.
    traffic().ddp_writes.clear();
    Package back({}, {{0x1800, {1, 1}}, {0x10, {0}}, {0x1800, {2, 2, 2}}, {0x1800, {3}}});
    ASSERT_EQ(ulvo_rollback_profile(hw_, back.profile(), back.profile_size(), 0x77), ULVO_SUCCESS);
    EXPECT_EQ(Written(), (std::vector<std::vector<u8>>{Whole(back, 3), Whole(back, 2), Whole(back, 0)}));

    // The profile-info record joins the firmware's list.
    u8 record[ULVO_DDP_PINFO_SIZE];
    ASSERT_EQ(ulvo_add_pinfo_to_list(hw_, forward.profile(), forward.profile_size(), record, 0x77), ULVO_SUCCESS);
    const std::vector<u8> r(record, record + 64);
    EXPECT_EQ(r[0] | r[1] << 8, 1);
    EXPECT_EQ(r[2] | r[3] << 8, 64);
    EXPECT_EQ(Get32(r, 4), 16u);
    EXPECT_EQ(Get32(r, 8), 16u);
    EXPECT_EQ(Get32(r, 12), 48u);
    EXPECT_EQ(Get32(r, 16), 0x77u);
    EXPECT_EQ(Get32(r, 20), 0x01020304u);
    EXPECT_EQ(r[24], 1);
    EXPECT_EQ(r[32], 'A');
    EXPECT_EQ(r[63], 'A' + 31 % 26);
    std::vector<u8> list(4 + 48);
    ASSERT_EQ(ulvo_aq_get_ddp_list(hw_, list.data(), (u16)list.size(), 0, nullptr), ULVO_SUCCESS);
    EXPECT_EQ(Get32(list, 0), 1u);
    EXPECT_EQ(Get32(list, 4), 0x77u);
}

TEST_F(DdpTest, ValidationRules)
{
    const struct {
        const char *name;
        std::vector<u32> devices;
        std::vector<SectionSpec> sections;
        u32 track_id;
        bool rollback;
        s32 status;
        const char *text;
    } cases[] = {
        {"empty device table", {}, {{0x800, {1}}}, 1, false, ULVO_SUCCESS, nullptr},
        {"listed device", {0x80860000u | 0x1572, Device()}, {{0x800, {1}}}, 1, false, ULVO_SUCCESS, nullptr},
        {"other devices", {0x80860000u | kSecondGeneration, ULVO_VENDOR_ID << 16 | 0x1111}, {{0x800, {1}}}, 1,
         false, ULVO_ERR_DEVICE_NOT_SUPPORTED, "Device doesn't support DDP"},
        {"track ID", {}, {{0x800, {1}}}, ULVO_DDP_INVALID_TRACK_ID, false, ULVO_NOT_SUPPORTED, "Invalid track_id"},
        {"forward with roll-back data", {}, {{0x800, {1}}, {0x1800, {1}}}, 1, false, ULVO_NOT_SUPPORTED,
         "Not an original package"},
        {"roll-back with data", {}, {{0x1800, {1}}, {0x800, {1}}}, 1, true, ULVO_NOT_SUPPORTED,
         "Not a roll-back package"},
        {"roll-back with a command", {}, {{0x801, TunnelCommand()}}, 1, true, ULVO_NOT_SUPPORTED,
         "Not a roll-back package"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Package p(c.devices, c.sections);
        pf_queue().ClearLog();
        traffic().ddp_writes.clear();
        s32 status = 1;
        const std::string text = DebugOutput(0x40, [&] {
            status = c.rollback ? ulvo_rollback_profile(hw_, p.profile(), p.profile_size(), c.track_id)
                                : ulvo_write_profile(hw_, p.profile(), p.profile_size(), c.track_id);
        });
        EXPECT_EQ(status, c.status);
        if (c.text) {
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
            EXPECT_TRUE(pf_queue().log().empty()) << "refused before anything is sent";
        }
    }
}

TEST_F(DdpTest, AFailingThirdSectionLeavesTwoWritten)
{
    Package p({}, {{0x800, {1}}, {0x800, {2}}, {0x800, {3}}, {0x800, {4}}});
    traffic().ddp_fail_at = 3;
    traffic().ddp_error_offset = 64;
    traffic().ddp_error_info = 7;
    s32 status = 0;
    const std::string text =
        DebugOutput(0x40, [&] { status = ulvo_write_profile(hw_, p.profile(), p.profile_size(), 5); });
    EXPECT_EQ(status, ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(Written(), (std::vector<std::vector<u8>>{Whole(p, 0), Whole(p, 1)}));
    EXPECT_EQ(pf_queue().log().size(), 3u) << "nothing after the failing section";
    // The failing place as the firmware named it (taken from the refusal).
    EXPECT_NE(text.find("Failed to write profile: section 2, offset 64, info 7"), std::string::npos) << text;
}

// A refused command section and a refused roll-back section end their
// walks: the command keeps its type (not marked executed, so it can run
// again), nothing after it is sent, and the roll-back stops at the section
// the firmware refused, going backwards.
TEST_F(DdpTest, ARefusedCommandOrRollBackSectionEndsTheWalk)
{
    Package forward({}, {{0x800, {1}}, {0x801, TunnelCommand()}, {0x800, {3}}});
    firmware().SetReturnCode(0x0B00, 13);
    s32 status = 0;
    std::string text =
        DebugOutput(0x40, [&] { status = ulvo_write_profile(hw_, forward.profile(), forward.profile_size(), 5); });
    EXPECT_EQ(status, ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_NE(text.find("unable to exec DDP AQ opcode 2816, error "), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to execute aq: section 1, opcode 2816"), std::string::npos) << text;
    EXPECT_EQ(forward.Type(1), ULVO_DDP_SECTION_COMMAND);
    EXPECT_EQ(Written(), (std::vector<std::vector<u8>>{Whole(forward, 0)}));
    EXPECT_TRUE(traffic().tunnels.empty());

    traffic().ddp_writes.clear();
    Package back({}, {{0x1800, {1}}, {0x1800, {2}}, {0x1800, {3}}});
    traffic().ddp_fail_at = 2;
    traffic().ddp_error_offset = 16;
    traffic().ddp_error_info = 9;
    text = DebugOutput(0x40, [&] { status = ulvo_rollback_profile(hw_, back.profile(), back.profile_size(), 5); });
    EXPECT_EQ(status, ULVO_ERR_ADMIN_QUEUE_ERROR);
    EXPECT_EQ(Written(), (std::vector<std::vector<u8>>{Whole(back, 2)}));
    EXPECT_NE(text.find("Failed to write profile: section 1, offset 16, info 9"), std::string::npos) << text;
}

TEST_F(DdpTest, WalksStayInsideThePackage)
{
    Package good({Device()}, {{0x800, std::vector<u8>(40, 1)}, {0x801, TunnelCommand()}});
    const u32 list_at = good.section_at[0] - good.profile_at - 4 * 2 - 4; // the section count
    // Corruptions, each refused; the sends before the faulty place only.
    const struct {
        const char *name;
        u32 at; // from the profile start
        u32 value;
        size_t sends;
        bool command_found;
    } corruptions[] = {
        {"device count", 80, 0x10000000, 0, false},
        {"skipped count", 84 + 8, 0x40000000, 0, false},
        {"section count", list_at, 1000, 0, false},
        {"section offset", list_at + 4, 0xFFFFFFF0, 0, false},
        {"data size", good.section_at[0] - good.profile_at + 12, 0x7FFFFFFF, 0, false},
        // The command's data length (u16 at 20 of its payload) past the section.
        {"command data length", good.section_at[1] - good.profile_at + 16 + 20, 0x7FFF, 1, true},
    };
    for (const auto &c : corruptions) {
        SCOPED_TRACE(c.name);
        Package p = good;
        Put32(p.bytes, p.profile_at + c.at, c.value);
        // An exactly sized copy: a read past it is caught.
        std::vector<u8> profile(p.profile(), p.profile() + p.profile_size());
        pf_queue().ClearLog();
        EXPECT_NE(ulvo_write_profile(hw_, profile.data(), (u32)profile.size(), 1), ULVO_SUCCESS);
        EXPECT_EQ(ulvo_find_section_in_profile(0x801, profile.data(), (u32)profile.size()) != nullptr,
                  c.command_found);
        EXPECT_EQ(pf_queue().log().size(), c.sends);
    }
    // Every shorter copy of a good profile is refused without reading past it.
    for (u32 size = 0; size < good.profile_size(); size++) {
        Package p = good;
        std::vector<u8> profile(p.profile(), p.profile() + size);
        traffic().ddp_writes.clear();
        EXPECT_NE(ulvo_validate_profile(hw_, profile.data(), size, 1, false), ULVO_SUCCESS) << size;
    }
    std::vector<u8> package(good.bytes.begin(), good.bytes.begin() + 12);
    EXPECT_EQ(ulvo_find_segment_in_package(17, package.data(), (u32)package.size(), nullptr), nullptr);
    // A package too short for its segment count, and one whose second
    // segment offset leads past its end.
    std::vector<u8> header(good.bytes.begin(), good.bytes.begin() + 7);
    EXPECT_EQ(ulvo_find_segment_in_package(17, header.data(), (u32)header.size(), nullptr), nullptr);
    std::vector<u8> stray = good.bytes;
    Put32(stray, 12, (u32)stray.size() - 2);
    EXPECT_EQ(ulvo_find_segment_in_package(17, stray.data(), (u32)stray.size(), nullptr), nullptr);
}

} // namespace
} // namespace zkt::test
