// Loading a DDP package on the simulated function: the buffers sent in order
// with the last one marked under the global configuration lock, a metadata
// buffer ending the download, a package loaded before ("no work"), the
// peer's refusal with its error offset, and the refusals before any command.
#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_load.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_osdep.h"

namespace {

using namespace zkt::test::pkg;

// The tests load byte images built in memory on a simulated function, then check both sides: what
// the driver keeps in hw and what the peer recorded. The peer's store and command log last for a
// whole test, so a load that follows another within one test sees its effects: an active package,
// older download marks and higher command counts. Each test therefore either relies on that state
// or resets it before the next load.
class OzukDdpLoad : public zkt::test::OzukPkgHostTest {
protected:
    // Counts the logged commands of function 0 that carry this opcode and name this resource. The
    // tests use 0x0008 for taking a lock and 0x0009 for giving it back, so equal counts mean that
    // the lock was returned.
    size_t LockRequests(u16 opcode, u16 res) { return ResourceCommands(0, opcode, res); }
};

// Follows one package through a first load, a read-back and a second load. The order matters: the
// read-back needs the package active on the peer, and the "no work" result needs the first load to
// have succeeded.
TEST_F(OzukDdpLoad, BuffersGoInOrderUnderTheGlobalLock)
{
    // Label sections have bit 31 of their type set: they follow a table's.
    const std::vector<std::vector<u8>> buffers = {
        Buffer({{OZUK_SID_BOOST_TCAM, BoostTcam({10})}, {OZUK_SID_LBL_BOOST_TCAM, NamedLabels({{10, "TNL_VXLAN_PF0"}})}}),
        Buffer({{21, {4}}}), Buffer({{20, {1, 2, 3}}})};
    const std::vector<u8> image = Package(buffers);
    ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
    // One mark per download command: three buffers give three commands, and the last-buffer flag
    // is set on the third alone.
    EXPECT_EQ(store().download_marks, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(store().active, buffers);
    EXPECT_EQ(LockRequests(0x0008, OZUK_GLOBAL_CFG_LOCK_RES), 1u);
    EXPECT_EQ(LockRequests(0x0009, OZUK_GLOBAL_CFG_LOCK_RES), 1u);
    // An owner of -1 means that nobody holds the lock once the load has returned.
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_GLOBAL_CFG_LOCK_RES), -1);
    EXPECT_EQ(hw->download_status, 0u);
    EXPECT_STREQ(hw->meta_name, "test package");
    EXPECT_STREQ(hw->loaded_name, "") << "active now: the downloaded package, which names itself nowhere";
    ASSERT_NE(hw->pkg_image, nullptr);
    EXPECT_EQ(hw->pkg_image_size, image.size());
    // The segment pointer must lead into the driver's own copy, not into the caller's image,
    // because the caller may release its image after the call.
    EXPECT_EQ(hw->seg, ozuk_find_seg_in_pkg(hw, OZUK_SEG_TYPE_OZUK, hw->pkg_image));
    EXPECT_EQ(Model(0).registers().Read32(0x20F0FC), 0xFFFFFFFFu);
    EXPECT_EQ(Model(0).registers().Read32(0x20F108), 0x0000FFFFu);
    ASSERT_EQ(hw->tunnels.count, 1);
    EXPECT_TRUE(hw->tunnels.tbl[0].valid);
    EXPECT_GE(hw->tunnels.tbl[0].boost_entry, hw->pkg_image) << "the table points into the kept copy";

    // Read-back: the requested sections come from the peer's active package.
    std::vector<u8> request = Buffer({{20, std::vector<u8>(3, 0)}, {99, std::vector<u8>(2, 0xEE)},
                                      {OZUK_SID_BOOST_TCAM, std::vector<u8>(4 + OZUK_BOOST_TCAM_ENTRY_SIZE, 0)}});
    // The request carries zeros for types 20 and boost TCAM, and 0xEE for type 99, which no buffer
    // of the package has. Zeros turning into 1, 2, 3 show that the peer filled the section, while
    // surviving 0xEE bytes show that an unknown type is left alone.
    std::vector<u8> wanted = Buffer({{20, {1, 2, 3}}, {99, std::vector<u8>(2, 0xEE)},
                                     {OZUK_SID_BOOST_TCAM, BoostTcam({10})}});
    EXPECT_EQ(ozuk_aq_upload_section(hw, request.data(), (u16)OZUK_PKG_BUF_SIZE, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(request, wanted) << "a type the package lacks stays as sent";

    // The package is loaded now: a second load finds no work.
    std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] {
        EXPECT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_ERR_AQ_NO_WORK);
    });
    // Checks the order of the two messages. A missing first message gives npos, the largest
    // size_t, which cannot be less than the other position, so its absence fails here too.
    EXPECT_LT(log.find("package previously loaded - no work.\n"), log.find("package load failed, -103\n")) << log;
    EXPECT_EQ(hw->download_status, OZUK_PKG_LOADED_STATUS);
    // The three marks are those of the first load. A fourth would mean that a buffer was sent
    // although the peer had reported no work.
    EXPECT_EQ(store().download_marks.size(), 3u) << "no download command";
    EXPECT_NE(hw->pkg_image, nullptr) << "the package adopted before stays";
    EXPECT_EQ(hw->tunnels.count, 1);
    EXPECT_GE(hw->tunnels.tbl[0].boost_entry, hw->pkg_image);
    // Together with the lower bound above, this keeps the tunnel entry inside the kept copy. An
    // entry pointing into a copy made for the second load would dangle once that copy was freed.
    EXPECT_LT(hw->tunnels.tbl[0].boost_entry, hw->pkg_image + hw->pkg_image_size);
}

// A buffer whose first section type has bit 31 set counts as metadata: it is not sent, and neither
// is anything after it. The buffer before it thus becomes the last one and has to carry the mark.
TEST_F(OzukDdpLoad, AMetadataBufferEndsTheDownload)
{
    struct Case {
        const char *name;
        std::vector<std::vector<u8>> buffers;
        std::vector<bool> marks;
        size_t lock_requests;
    };
    // In the first case buffer 1 is metadata, so buffer 0 goes out alone with its mark set and
    // buffer 2 is not sent. In the second case nothing is left to send, so the global lock is not
    // even requested, yet the load still succeeds.
    const Case kCases[] = {
        {"buffer 1 starts with metadata",
         {Buffer({{20, {1}}}), Buffer({{0x80000001u, {2}}}), Buffer({{21, {3}}})}, {true}, 1},
        {"buffer 0 starts with metadata", {Buffer({{0x80000001u, {2}}}), Buffer({{21, {3}}})}, {}, 0},
    };
    for (const Case &c : kCases) {
        // Without this reset the second case could be answered with "no work" because of the first
        // case's load, and would not return success.
        Model(0).firmware().SetGlobalLockNoWork(false);
        store().download_marks.clear();
        // The command log keeps growing across cases, so the count before the load is taken as a
        // base and the check compares the difference.
        const size_t locks = LockRequests(0x0008, OZUK_GLOBAL_CFG_LOCK_RES);
        const std::vector<u8> image = Package(c.buffers);
        EXPECT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS) << c.name;
        EXPECT_EQ(store().download_marks, c.marks) << c.name;
        EXPECT_EQ(LockRequests(0x0008, OZUK_GLOBAL_CFG_LOCK_RES), locks + c.lock_requests) << c.name;
        EXPECT_NE(hw->seg, nullptr) << c.name << ": adopted";
    }
}

TEST_F(OzukDdpLoad, SegmentNamesKeepAllTheirBytes)
{
    // The names are 32-byte fields: one of 32 characters has no NUL.
    std::vector<u8> image = Package({Buffer({{0x80000001u, {2}}})});
    const std::string meta(32, 'M'), seg(32, 'S');
    // Bytes 8 and 12 of the image hold the offsets of the metadata segment and the ozuk segment.
    // The name starts 52 bytes into the first and 12 bytes into the second.
    memcpy(image.data() + Get32At(image, 8) + 52, meta.data(), 32);
    memcpy(image.data() + Get32At(image, 12) + 12, seg.data(), 32);
    const std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] {
        ASSERT_EQ(ozuk_copy_and_init_pkg(hw, image.data(), (u32)image.size()), OZUK_SUCCESS);
    });
    // The length is given explicitly because a field filled with 32 characters has no terminator;
    // reading it as a C string would run into the next member.
    EXPECT_EQ(std::string(hw->meta_name, 32), meta);
    EXPECT_EQ(std::string(hw->seg_name, 32), seg);
    // The newline directly after the 32nd character shows that the log output is bounded by the
    // field's size and does not rely on a NUL.
    EXPECT_NE(log.find("Pkg: 0.0.0.0, " + meta + "\n"), std::string::npos) << log;
}

// The cases stop at three depths: image verification, the download's own check of its buffers, and
// the peer's answer to a command. After each one the driver must hold no copy, no segment pointer,
// no tunnel entries and no lock.
TEST_F(OzukDdpLoad, RefusalsEndTheLoadAndFreeTheCopy)
{
    std::vector<u8> no_buffers = Package({});
    std::vector<u8> good = Package({Buffer({{OZUK_SID_BOOST_TCAM, BoostTcam({10})},
                                            {OZUK_SID_LBL_BOOST_TCAM, NamedLabels({{10, "TNL_VXLAN_PF0"}})}})});
    struct Case {
        const char *name;
        // A reference, so the vectors declared above must outlive the table. The separate length
        // lets the first case offer only the first 11 bytes of a good image.
        const std::vector<u8> &image;
        u32 length;
        bool held_by_peer;
        s32 status;
        std::vector<const char *> log;
    };
    const Case kCases[] = {
        {"11 bytes", good, 11, false, OZUK_ERR_BUF_TOO_SHORT, {"failed to verify pkg (err: -52)\n"}},
        {"no buffers", no_buffers, (u32)no_buffers.size(), false, OZUK_ERR_PARAM, {"package load failed, -1\n"}},
        {"the peer refuses", good, (u32)good.size(), true, OZUK_ERR_AQ_ERROR,
         {"Pkg download failed: err -100 off 36 inf 7\n", "package load failed, -100\n"}},
    };
    for (const Case &c : kCases) {
        store().refuse = {};
        // The peer answers with code 14, offset 36 and info 7. Offset and info reappear in the log
        // line as "off 36 inf 7", and the code is kept in download_status, which is checked after
        // the loop.
        if (c.held_by_peer)
            store().refuse = {14, 36, 7};
        const std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] {
            EXPECT_EQ(ozuk_copy_and_init_pkg(hw, c.image.data(), c.length), c.status) << c.name;
        });
        for (const char *line : c.log)
            EXPECT_NE(log.find(line), std::string::npos) << c.name << ": " << line << log;
        EXPECT_EQ(hw->pkg_image, nullptr) << c.name;
        EXPECT_EQ(hw->seg, nullptr) << c.name;
        // The table built from the freed copy goes with it.
        EXPECT_EQ(hw->tunnels.count, 0) << c.name;
        EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_GLOBAL_CFG_LOCK_RES), -1) << c.name;
    }
    EXPECT_EQ(hw->download_status, 14u);
    // A null image with a length and a valid image with length zero are both turned down as bad
    // parameters.
    EXPECT_EQ(ozuk_copy_and_init_pkg(hw, nullptr, 10), OZUK_ERR_PARAM);
    EXPECT_EQ(ozuk_copy_and_init_pkg(hw, good.data(), 0), OZUK_ERR_PARAM);
}

} // namespace
