// The DDP package format: image checks (sizes, versions, segment bounds and
// the ozuk segment's own counts), segment search in offset-table order, the
// section, entry and label walks ending at an invalid buffer or section, and
// the update-buffer builder's reservations and section placement.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ozuk_pkg_images.h"
#include "zel/adapters/module7/ozuk_ddp_pkg.h"

namespace {

using namespace zkt::test::pkg;

// These tests call the package functions directly on byte images, with no simulated device and a
// null hardware pointer where one is accepted. The verification cases each damage one field of a
// good image: a failed size or bounds check gives OZUK_ERR_BUF_TOO_SHORT, while a wrong version or
// a missing segment gives OZUK_ERR_CFG. The other tests work on images whose outer structure is
// valid and look at the walks inside them, or at buffers being built.
TEST(OzukDdpPackage, VerificationCodes)
{
    const std::vector<u8> good = Package({Buffer({{20, std::vector<u8>(8, 1)}})});
    ASSERT_EQ(ozuk_verify_pkg(good.data(), (u32)good.size()), OZUK_SUCCESS);
    std::vector<u8> twelve(12, 0);
    twelve[0] = 1;
    struct Case {
        const char *name;
        std::vector<u8> image;
        u32 length;
        s32 status;
    };
    std::vector<Case> cases = {
        {"11 bytes", good, 11, OZUK_ERR_BUF_TOO_SHORT},
        {"12 bytes, no segment", twelve, 12, OZUK_ERR_CFG},
    };
    std::vector<u8> version = good;
    version[1] = 1;
    cases.push_back({"version 1.1.0.0", version, (u32)version.size(), OZUK_ERR_CFG});
    std::vector<u8> past = good;
    // The size is set to the bytes left in the image plus one, the smallest overrun there is.
    Put32(past, Get32At(past, 12) + 8, (u32)(past.size() - Get32At(past, 12) + 1));
    cases.push_back({"segment running past the image", past, (u32)past.size(), OZUK_ERR_BUF_TOO_SHORT});
    std::vector<u8> header = good;
    // Leaves 40 bytes for a 44-byte segment header.
    Put32(header, 12, (u32)header.size() - 40);
    cases.push_back({"segment header past the image", header, (u32)header.size(), OZUK_ERR_BUF_TOO_SHORT});
    std::vector<u8> count = good;
    // The segment holds one buffer but claims two, so the second would lie behind the segment's
    // end.
    Put32(count, Get32At(count, 12) + 52, 2);
    cases.push_back({"buffer count past the segment", count, (u32)count.size(), OZUK_ERR_BUF_TOO_SHORT});
    std::vector<u8> devices = good;
    Put32(devices, Get32At(devices, 12) + 44, 0x20000000);
    cases.push_back({"device count past the segment", devices, (u32)devices.size(), OZUK_ERR_BUF_TOO_SHORT});
    // The load records the package version and name from the metadata
    // segment: a segment too short for them, last in the image, would be
    // read past the image's end.
    std::vector<u8> short_meta(good.begin(), good.begin() + 16);
    const u32 ozuk_at = Get32At(good, 12), meta_at = Get32At(good, 8);
    // The segments are swapped: the ozuk segment moves up to byte 16, and the metadata segment,
    // cut down to its header, becomes the end of the image.
    short_meta.insert(short_meta.end(), good.begin() + ozuk_at, good.end());
    short_meta.insert(short_meta.end(), good.begin() + meta_at, good.begin() + meta_at + OZUK_SEG_HEADER_SIZE);
    Put32(short_meta, 8, (u32)(short_meta.size() - OZUK_SEG_HEADER_SIZE));
    Put32(short_meta, 12, 16);
    // The size field is made to match the shortened segment. Segment and image bounds then agree,
    // and only a check of the fields the load needs can refuse it.
    Put32(short_meta, short_meta.size() - OZUK_SEG_HEADER_SIZE + 8, OZUK_SEG_HEADER_SIZE);
    cases.push_back({"metadata segment without its fields", short_meta, (u32)short_meta.size(), OZUK_ERR_BUF_TOO_SHORT});
    std::vector<u8> many = good;
    // 0x40000000 entries of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits; the count must be
    // refused, not multiplied into a small table.
    Put32(many, 4, 0x40000000);
    cases.push_back({"segment count past the image", many, (u32)many.size(), OZUK_ERR_BUF_TOO_SHORT});
    for (const Case &c : cases)
        EXPECT_EQ(ozuk_verify_pkg(c.image.data(), c.length), c.status) << c.name;
}

// Of two segments with the same type, the one listed first in the offset table wins, even if it
// lies at a higher address.
TEST(OzukDdpPackage, SearchFollowsTheOffsetTable)
{
    std::vector<u8> image = Package({Buffer({{20, {1}}})});
    // A second ozuk segment at a higher address listed first.
    const u32 first = Get32At(image, 12);
    std::vector<u8> second(image.begin() + first, image.end());
    // 44 + 4 + 4 + 4 reaches the first buffer of the segment, and 12 more its first section's
    // data: a 4-byte buffer header and one 8-byte section entry.
    second[44 + 4 + 4 + 4 + 12] = 0xEE; // mark its first section's data
    const u32 at = (u32)image.size();
    image.insert(image.end(), second.begin(), second.end());
    // A third offset entry needs 4 more bytes in the table. Everything behind it moves up by 4,
    // which is why each stored offset below has 4 added.
    image.insert(image.begin() + 16, {0, 0, 0, 0});
    Put32(image, 4, 3);
    Put32(image, 8, Get32At(image, 8) + 4);
    Put32(image, 12, at + 4);
    Put32(image, 16, first + 4);
    ASSERT_EQ(ozuk_verify_pkg(image.data(), (u32)image.size()), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, image.data()), image.data() + at + 4);
    // The metadata segment takes the 84 bytes in front of the first ozuk segment, and the 4
    // accounts for the inserted entry.
    EXPECT_EQ(ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_METADATA, image.data()), image.data() + first - 84 + 4 + 0)
        << "the metadata segment";
    EXPECT_EQ(ozuk_find_seg_in_pkg(nullptr, 0x20, image.data()), nullptr);
}

// A walk starts with a segment and a type and goes on with a null segment, taking both from the
// walk state. An invalid buffer ends it for good; it is not skipped to reach a valid one behind
// it.
TEST(OzukDdpPackage, InvalidBuffersEndEveryWalk)
{
    const std::vector<u8> later = Buffer({{21, {7, 7}}});
    struct Case {
        const char *name;
        u16 sections;
        // The three cases sit just outside the limits: a buffer has 1 to 511 sections, and its
        // data cannot end before byte 12, the end of the header and one section entry.
        u16 end;
    } kCases[] = {{"no sections", 0, 100}, {"512 sections", 512, 100}, {"data end 11", 1, 11}};
    for (const Case &c : kCases) {
        std::vector<u8> bad = Buffer({{20, {1}}});
        Put16(bad, 0, c.sections);
        Put16(bad, 2, c.end);
        std::vector<u8> image = Package({Buffer({{20, {1}}}), bad, later});
        u8 *seg = ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, image.data());
        ozuk_pkg_walk walk = {};
        // Type 21 exists only in the buffer behind the invalid one, so finding it would mean that
        // the walk had stepped over the bad buffer.
        EXPECT_EQ(ozuk_pkg_enum_section(seg, &walk, 21), nullptr) << c.name;
        walk = {};
        EXPECT_NE(ozuk_pkg_enum_section(seg, &walk, 20), nullptr) << c.name;
        // The first buffer's section was found, and the next step meets the invalid buffer. The
        // type passed here is ignored because the segment is null.
        EXPECT_EQ(ozuk_pkg_enum_section(nullptr, &walk, 0), nullptr) << c.name;
    }
    // With a valid middle buffer the later type is found.
    std::vector<u8> image = Package({Buffer({{20, {1}}}), Buffer({{22, {2}}}), later});
    ozuk_pkg_walk walk = {};
    const u8 *found =
        static_cast<const u8 *>(ozuk_pkg_enum_section(ozuk_find_seg_in_pkg(nullptr, 0x10, image.data()), &walk, 21));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found[0], 7);
    // The walk passed a valid buffer without a match and stands at the third, index 2.
    EXPECT_EQ(walk.buf_idx, 2u);
}

// Section sizes are checked when a section matches the wanted type. The oversized one ends a walk
// for its own type but does not stop a walk for another.
TEST(OzukDdpPackage, AnOversizedSectionEndsTheWalk)
{
    std::vector<u8> buf = Buffer({{30, {1}}, {31, {2}}, {30, {3}}});
    // Section entries are 8 bytes each and start at byte 4, so entry 1 is at 12 and its size at
    // 18. The largest possible size is 4096 - 12 = 4084.
    Put16(buf, 4 + 8 * 1 + 6, 4085);
    std::vector<u8> image = Package({buf});
    u8 *seg = ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, image.data());
    ozuk_pkg_walk walk = {};
    EXPECT_NE(ozuk_pkg_enum_section(seg, &walk, 30), nullptr);
    EXPECT_NE(ozuk_pkg_enum_section(nullptr, &walk, 0), nullptr) << "the size-4085 section is of another type";
    walk = {};
    EXPECT_EQ(ozuk_pkg_enum_section(seg, &walk, 31), nullptr);
    // After the failure the walk stays ended, and going on does not reach the third section.
    EXPECT_EQ(ozuk_pkg_enum_section(nullptr, &walk, 0), nullptr);
}

TEST(OzukDdpPackage, LabelsStopAtSixtyTwoPerSectionAndAreFoundByName)
{
    std::vector<u8> image = Package({Buffer({{OZUK_SID_LBL_BOOST_TCAM, Labels(60, "A")}}),
                                     Buffer({{OZUK_SID_LBL_BOOST_TCAM, Labels(61, "B")}})});
    // 70 labels do not fit one buffer's section of 4084 bytes: 62 do, the
    // count says 70.
    std::vector<u8> many = Labels(61, "C");
    Put16(many, 0, 70);
    many.resize(4084);
    std::vector<u8> image70 = Package({Buffer({{OZUK_SID_LBL_FIRST, many}})});
    u8 *seg = ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, image70.data());
    ozuk_pkg_walk walk = {};
    u16 value = 0;
    u32 seen = 0;
    // The first call names the segment and type; the following ones pass null and let the walk
    // state carry on.
    for (char *name = ozuk_enum_labels(seg, OZUK_SID_LBL_FIRST, &walk, &value); name;
         name = ozuk_enum_labels(nullptr, 0, &walk, &value))
        seen++;
    EXPECT_EQ(seen, 61u) << "the 62nd label would run past the section's 4084 bytes";

    seg = ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, image.data());
    // The label is in the second buffer, so the search has to go past all 60 labels of the first.
    // The helper numbers its labels from 100, which makes B7 107 and A59 159.
    EXPECT_EQ(ozuk_find_label_value(seg, "B7", OZUK_SID_LBL_BOOST_TCAM, &value), OZUK_SUCCESS);
    EXPECT_EQ(value, 107);
    EXPECT_EQ(ozuk_find_label_value(seg, "A59", OZUK_SID_LBL_BOOST_TCAM, &value), OZUK_SUCCESS);
    EXPECT_EQ(value, 159);
    // "B" is the start of many labels but the full name of none, so a prefix must not match.
    EXPECT_EQ(ozuk_find_label_value(seg, "B", OZUK_SID_LBL_BOOST_TCAM, &value), OZUK_ERR_CFG);
    EXPECT_EQ(ozuk_find_label_value(nullptr, "B7", OZUK_SID_LBL_BOOST_TCAM, &value), OZUK_ERR_PARAM);
    walk = {};
    EXPECT_EQ(ozuk_enum_labels(seg, 20, &walk, &value), nullptr) << "not a label type";
}

// Calls the entry handlers directly, with no walk around them, to see the limits they keep
// themselves.
TEST(OzukDdpPackage, LabelIndexesAboveSixtyOneAreNeverVisited)
{
    // The memory really holds 70 labels and the count says so, which leaves the handler's own
    // limit as the reason for stopping after indexes 0 to 61.
    std::vector<u8> section(2 + OZUK_LABEL_SIZE * 70, 0);
    Put16(section, 0, 70);
    u32 visited = 0;
    while (ozuk_label_enum_handler(OZUK_SID_LBL_FIRST, section.data(), visited, nullptr))
        visited++;
    EXPECT_EQ(visited, 62u);
    std::vector<u8> fv(4 + OZUK_FV_SIZE * 2, 0);
    Put16(fv, 0, 2);
    // The second count field is the base of the profile numbers: base 40 and index 1 give 41.
    Put16(fv, 2, 40);
    u32 profile = 0;
    EXPECT_NE(ozuk_sw_fv_handler(OZUK_SID_FV_SW, fv.data(), 1, &profile), nullptr);
    EXPECT_EQ(profile, 41u);
    // A handler returns null for a section type it does not serve, so it cannot misread another
    // section's data as its own.
    EXPECT_EQ(ozuk_sw_fv_handler(17, fv.data(), 0, &profile), nullptr);
    EXPECT_EQ(ozuk_boost_tcam_handler(OZUK_SID_BOOST_TCAM_2, fv.data(), 0, &profile), nullptr);
}

TEST(OzukDdpPackage, ASectionTooShortForItsCountsEndsAtTheImage)
{
    // Each handler reads counts at its section's start. A section at the
    // end of the last buffer, shorter than those counts, ends at the image's
    // last byte: the walk must not read the counts past it (the image is a
    // heap block of exactly its length).
    struct Case {
        const char *name;
        u32 type;
        u16 size;
        ozuk_pkg_entry_handler handler;
    } kCases[] = {
        {"labels, 1 byte", OZUK_SID_LBL_BOOST_TCAM, 1, ozuk_label_enum_handler},
        {"boost TCAM, 1 byte", OZUK_SID_BOOST_TCAM, 1, ozuk_boost_tcam_handler},
        {"field vectors, 2 bytes", OZUK_SID_FV_SW, 2, ozuk_sw_fv_handler},
    };
    for (const Case &c : kCases) {
        std::vector<u8> buf(OZUK_PKG_BUF_SIZE, 0);
        Put16(buf, 0, 1);
        Put16(buf, 2, OZUK_PKG_BUF_SIZE);
        Put32(buf, 4, c.type);
        // The section is pushed against the buffer's end: with a size of 1 it starts at byte 4095.
        // Since this is the last buffer, the next byte is already outside the image.
        Put16(buf, 8, (u16)(OZUK_PKG_BUF_SIZE - c.size));
        Put16(buf, 10, c.size);
        // A nonzero first byte makes the count look nonzero, so a zero count cannot be what ends
        // the walk.
        buf[OZUK_PKG_BUF_SIZE - c.size] = 1;
        const std::vector<u8> image = Package({buf});
        ASSERT_EQ(ozuk_verify_pkg(image.data(), (u32)image.size()), OZUK_SUCCESS) << c.name;
        std::vector<u8> exact(image);
        u8 *seg = ozuk_find_seg_in_pkg(nullptr, OZUK_SEG_TYPE_OZUK, exact.data());
        ozuk_pkg_walk walk = {};
        u32 offset = 0;
        EXPECT_EQ(ozuk_pkg_enum_entry(seg, &walk, c.type, &offset, c.handler), nullptr) << c.name;
    }
}

// Section entries sit in front of the data, so their number has to be settled before any data is
// placed. Reservations therefore come first and are frozen once a section exists.
TEST(OzukDdpPackage, UpdateBufferReservationsAndPlacement)
{
    ozuk_update_buf *bld = ozuk_pkg_buf_alloc(nullptr);
    ASSERT_NE(bld, nullptr);
    // A new buffer has used its 4-byte header: 4096 - 4 = 4092.
    EXPECT_EQ(ozuk_pkg_buf_get_free_space(bld), 4092);
    EXPECT_EQ(ozuk_pkg_buf_alloc_section(bld, 20, 4), nullptr) << "nothing reserved";
    ASSERT_EQ(ozuk_pkg_buf_reserve_section(bld, 2), OZUK_SUCCESS);
    u8 *a = static_cast<u8 *>(ozuk_pkg_buf_alloc_section(bld, 20, 5));
    u8 *b = static_cast<u8 *>(ozuk_pkg_buf_alloc_section(bld, 21, 6));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two reserved entries put the first data at 4 + 2 * 8 = 20. Its 5 bytes end at 25, and the
    // next section starts at the following multiple of 4, which is 28.
    EXPECT_EQ(a - bld->buf, 20);
    EXPECT_EQ(b - bld->buf, 28);
    // The data end is the exact end of the last section, 28 + 6 = 34, without rounding.
    EXPECT_EQ(bld->buf[2] | bld->buf[3] << 8, 34);
    EXPECT_EQ(ozuk_pkg_buf_alloc_section(bld, 22, 1), nullptr) << "every reserved entry used";
    EXPECT_EQ(ozuk_pkg_buf_reserve_section(bld, 1), OZUK_ERR_CFG) << "a section exists";
    EXPECT_EQ(ozuk_pkg_buf_unreserve_section(bld, 1), OZUK_ERR_CFG);
    ozuk_pkg_buf_free(nullptr, bld);

    bld = ozuk_pkg_buf_alloc(nullptr);
    // 511 entries of 8 bytes and the header take 4092 of the 4096 bytes, and 511 is also the
    // highest section count a valid buffer may have.
    ASSERT_EQ(ozuk_pkg_buf_reserve_section(bld, 511), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_pkg_buf_reserve_section(bld, 1), OZUK_ERR_CFG);
    // More than was reserved cannot be given back; the failed call leaves the 511 in place for the
    // next one.
    EXPECT_EQ(ozuk_pkg_buf_unreserve_section(bld, 512), OZUK_ERR_CFG);
    EXPECT_EQ(ozuk_pkg_buf_unreserve_section(bld, 511), OZUK_SUCCESS);
    EXPECT_EQ(ozuk_pkg_buf_get_free_space(bld), 4092);
    EXPECT_EQ(ozuk_pkg_buf_unreserve_section(nullptr, 1), OZUK_ERR_PARAM);
    ozuk_pkg_buf_free(nullptr, bld);

    void *section = nullptr;
    bld = ozuk_pkg_buf_alloc_single_section(nullptr, 56, 100, &section);
    ASSERT_NE(bld, nullptr);
    EXPECT_EQ(static_cast<u8 *>(section) - bld->buf, 12);
    ozuk_pkg_buf_free(nullptr, bld);
    // One byte more than the 4084 that remain behind the header and one entry. The output pointer
    // is cleared, so the caller does not keep the address from the buffer freed above.
    EXPECT_EQ(ozuk_pkg_buf_alloc_single_section(nullptr, 56, 4085, &section), nullptr);
    EXPECT_EQ(section, nullptr);
    EXPECT_EQ(ozuk_pkg_buf_alloc_single_section(nullptr, 56, 10, nullptr), nullptr);
}

} // namespace
