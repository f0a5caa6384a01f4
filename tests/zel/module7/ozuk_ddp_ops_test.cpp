// The module's DDP package operations through the access layer: the status
// each download result becomes, package information from the device and
// from an image (refusing images whose offsets run past their end), the
// read-back of the loaded sections, the download-read-compare test, and a
// package built by the Python builder loaded on one function of a
// two-function device (the other then finds no work; the shadow tables, the
// peer's tables and the builder's tables agree).
#include <algorithm>
#include <fstream>
#include <iterator>

#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_flex_tables.h"
#include "zel/adapters/module7/ozuk_i_ddp.h"
#include "zel_flash_calls.h"

namespace {

using namespace zkt::test::pkg;

// The statuses separate the stages at which a package operation can stop. kRefused covers unusable
// arguments and images, kNotLoaded a version or buffer that was turned down, kNoWork a device that
// already holds a package, and kSecurity a particular peer code. kBadPackage and kCannotRead come
// from the information, read-back and compare operations. The same fault can map differently by
// operation: an 11-byte image gives kRefused when written but kBadPackage when read back.
constexpr STATUS_CODE kRefused = 1, kNotLoaded = 0xC86A1020u, kNoWork = 0x086A1021u, kSecurity = 0xC86A1022u,
                      kBadPackage = 0xC86A1024u, kCannotRead = 0xC86A1025u;

// Two buffers, so that tests can tell the first from the last. Later tests change single data
// bytes by position: index 4 of section 12, which holds 5, and index 5 of section 22, which holds
// 7.
std::vector<u8> SmallPackage()
{
    return Package({Buffer({{12, {1, 0, 0, 0, 5}}, {OZUK_SID_BOOST_TCAM, BoostTcam({10})}}),
                    Buffer({{22, {2, 0, 0, 0, 6, 7}}})});
}

class OzukDdpOps : public zkt::test::OzukPkgHostTest {};

// The cases run on one device and their order counts. The refused ones must leave it without a
// package so that "loaded" can succeed, and "loaded again" gets its result from the case before
// it.
TEST_F(OzukDdpOps, DownloadResultsBecomeAccessLayerStatuses)
{
    std::vector<u8> bad_version = SmallPackage();
    // Byte 0 is the first number of the format version, so the image now claims 2.0.0.0.
    bad_version[0] = 2;
    struct Case {
        const char *name;
        std::vector<u8> image;
        u32 length; // 0: the whole image
        u8 peer_rc;
        STATUS_CODE status;
    };
    // Codes 14 and 25 are both refusals of a buffer by the peer, but they end in different
    // statuses: the first is reported as a package that was not loaded, the second as a security
    // refusal.
    const Case kCases[] = {
        {"11 bytes", SmallPackage(), 11, 0, kRefused},
        {"no buffers", Package({}), 0, 0, kRefused},
        {"format 2.0.0.0", bad_version, 0, 0, kNotLoaded},
        {"the peer refuses a buffer", SmallPackage(), 0, 14, kNotLoaded},
        {"a security-manifest code", SmallPackage(), 0, 25, kSecurity},
        {"loaded", SmallPackage(), 0, 0, ZEL_SUCCESS},
        {"loaded again", SmallPackage(), 0, 0, kNoWork},
    };
    // Each case is copied because the write call is given a writable pointer, which the constant
    // table could not provide.
    for (Case c : kCases) {
        store().refuse = {c.peer_rc, 0, 0};
        EXPECT_EQ(ZelWriteDdpPackage(handle_, c.image.data(), c.length ? c.length : (u32)c.image.size()), c.status)
            << c.name;
    }
    // The last case found a package already loaded, and 13 is the status recorded for that; the
    // refusals with 14 and 25 before it must not linger.
    EXPECT_EQ(hw->download_status, 13u);
}

// The information comes from the metadata segment if there is one and otherwise from the ozuk
// segment. Every damaged image starts as a good package with one property broken, so each refusal
// can be tied to that property.
TEST_F(OzukDdpOps, InformationFromAnImage)
{
    std::vector<u8> ozuk_only = SmallPackage();
    Put32(ozuk_only, 4, 1); // the ozuk segment alone
    // The first offset entry now points at the ozuk segment. The metadata bytes are still in the
    // image, but no entry leads to them, so the search must fall back to the ozuk segment's own
    // name and version.
    Put32(ozuk_only, 8, Get32At(ozuk_only, 12));
    const size_t seg = Get32At(ozuk_only, 8);
    memcpy(ozuk_only.data() + seg + 4, "\x02\x05\x07\x01", 4);
    // The count of 18 is the 17 characters of the name plus its NUL.
    memcpy(ozuk_only.data() + seg + 12, "ozuk segment name", 18);
    // Both segments stay well formed but get types 5 and 6, so the search finds neither kind. That
    // gives kBadPackage, not the kRefused used for images that run past their end.
    std::vector<u8> neither = SmallPackage();
    Put32(neither, Get32At(neither, 8), 5);
    Put32(neither, Get32At(neither, 12), 6);
    std::vector<u8> no_segments = SmallPackage();
    Put32(no_segments, 4, 0);
    std::vector<u8> far_offset = SmallPackage();
    // Only 20 bytes remain behind this offset, while a segment header takes 44.
    Put32(far_offset, 12, (u32)far_offset.size() - 20); // the header would run past the end
    std::vector<u8> long_segment = SmallPackage();
    // The size is chosen to defeat a 32-bit sum: an offset of 100 plus 0xFFFFFFF0 wraps to 84,
    // which would look as if it lay inside the image. The bound has to be checked without that
    // wrap.
    Put32(long_segment, Get32At(long_segment, 12) + 8, 0xFFFFFFF0u);
    std::vector<u8> many_segments = SmallPackage();
    // At 4 bytes per offset entry, 0x40000000 entries come to 2^32 bytes, which is 0 in 32 bits. A
    // wrapped product would make the table look empty instead of too long.
    Put32(many_segments, 4, 0x40000000u);
    std::vector<u8> short_metadata = SmallPackage();
    // The name begins at byte 52 and needs 32 bytes, so the segment would have to reach byte 84;
    // the image ends at 60. The segment size is then set to 44, which does fit, so a bounds check
    // of the segment alone would pass.
    short_metadata.resize(Get32At(short_metadata, 8) + 60); // 44-byte header, no name
    Put32(short_metadata, 4, 1);
    Put32(short_metadata, Get32At(short_metadata, 8) + 8, 44);

    struct Case {
        const char *name;
        const std::vector<u8> &image;
        u32 length;
        STATUS_CODE status;
        const char *wanted_name;
        u8 version0;
    };
    const std::vector<u8> full = SmallPackage();
    const Case kCases[] = {
        {"11 bytes", full, 11, kRefused, "", 0},
        {"metadata segment", full, (u32)full.size(), ZEL_SUCCESS, "test package", 0},
        {"ozuk segment alone", ozuk_only, (u32)ozuk_only.size(), ZEL_SUCCESS, "ozuk segment name", 2},
        {"neither", neither, (u32)neither.size(), kBadPackage, "", 0},
        {"segment count 0", no_segments, (u32)no_segments.size(), kBadPackage, "", 0},
        {"a segment offset past the end", far_offset, (u32)far_offset.size(), kRefused, "", 0},
        {"a segment size past the end", long_segment, (u32)long_segment.size(), kRefused, "", 0},
        {"an offset table past the end", many_segments, (u32)many_segments.size(), kRefused, "", 0},
        {"a metadata segment too short for its name", short_metadata, (u32)short_metadata.size(), kRefused, "", 0},
    };
    for (const Case &c : kCases) {
        // An exact copy: a read past its end is caught.
        std::vector<u8> image(c.image.begin(), c.image.begin() + c.length);
        OZUK_DDP_PACKAGE_INFO info;
        // The fill pattern makes untouched fields visible. The empty name and zero version
        // expected from the refused cases show that the structure is cleared even when no
        // information is found.
        memset(&info, 0xA5, sizeof(info));
        EXPECT_EQ(ZelGetDdpPackageInfoFromBuffer(handle_, image.data(), c.length, &info), c.status) << c.name;
        EXPECT_STREQ(info.Name, c.wanted_name) << c.name;
        EXPECT_EQ(info.Version[0], c.version0) << c.name;
        // NameTail must repeat the last four bytes of the 32-byte name, bytes 28 to 31, on success
        // and on refusal alike.
        EXPECT_EQ(0, memcmp(info.NameTail, info.Name + 28, 4)) << c.name;
    }
    EXPECT_EQ(ZelGetDdpPackageInfoFromBuffer(handle_, const_cast<u8 *>(full.data()), (u32)full.size(), nullptr),
              kRefused);
}

// The read-back uses the caller's image as the list of sections to ask for and overwrites their
// data in place. The test damages one data byte and expects the device's copy to restore it,
// leaving the rest of the image as it was.
TEST_F(OzukDdpOps, ReadBackOfTheLoadedSections)
{
    std::vector<u8> image = SmallPackage();
    ASSERT_EQ(ZelWriteDdpPackage(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);
    ASSERT_EQ(Model(0).firmware().ResourceOwner(OZUK_GLOBAL_CFG_LOCK_RES), -1);

    // The device's data replaces the image's sections.
    std::vector<u8> read = image;
    // Finds where buffer 0 starts in the image by looking for the exact bytes the peer holds.
    const size_t buf0 = std::search(read.begin(), read.end(), store().active[0].begin(), store().active[0].end()) -
                        read.begin();
    // The first section's entry follows the 4-byte buffer header: type in bytes 4 to 7, then its
    // data offset in bytes 8 and 9, low byte first.
    const size_t data0 = buf0 + (read[buf0 + 8] | read[buf0 + 9] << 8);
    // Index 4 of this section held 5. If the device's data were not copied back, 0x77 would remain
    // and the comparison with the image would fail.
    read[data0 + 4] = 0x77;
    std::string log = DebugOutput(0x40, [&] {
        EXPECT_EQ(ZelReadDdpPackageSelected(handle_, reinterpret_cast<u32 *>(read.data()), (u32)read.size()),
                  ZEL_SUCCESS);
    });
    EXPECT_EQ(read, image);
    // The section type is printed in hexadecimal: 16 here is type 22, the section of the second
    // buffer.
    EXPECT_NE(log.find("_ZelOzukReadDdpPackageSelected: Buffer 1, Section Type: 16 Success\n"), std::string::npos)
        << log;

    // Refusals before anything is read.
    std::vector<u8> eleven(image.begin(), image.begin() + 11);
    EXPECT_EQ(ZelReadDdpPackageSelected(handle_, reinterpret_cast<u32 *>(eleven.data()), 11), kBadPackage);
    // A metadata buffer in first place leaves no buffer to ask the device for, which is reported
    // as a bad package and not as an empty success.
    std::vector<u8> metadata_first = Package({Buffer({{0x80000001u, {1}}})});
    EXPECT_EQ(ZelReadDdpPackageSelected(handle_, reinterpret_cast<u32 *>(metadata_first.data()),
                                        (u32)metadata_first.size()),
              kBadPackage);

    // A buffer whose data end lies past the buffer is not sent.
    std::vector<u8> past_end = image;
    // Bytes 2 and 3 of a buffer hold its data end. A buffer is 4096 bytes long, so 5000 cannot be
    // valid.
    Put16(past_end, buf0 + 2, 5000);
    EXPECT_EQ(ZelReadDdpPackageSelected(handle_, reinterpret_cast<u32 *>(past_end.data()), (u32)past_end.size()),
              kCannotRead);
    // The failed read must not leave the global lock taken, or later loads could not get it.
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_GLOBAL_CFG_LOCK_RES), -1);
}

// The first call downloads the package and compares it. The second finds one already active, so
// the altered device byte is not replaced by a fresh download and the comparison meets it.
TEST_F(OzukDdpOps, TheTestFailsAtTheFirstDifferingByte)
{
    std::vector<u8> image = SmallPackage();
    EXPECT_EQ(ZelTestDdpPackage(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);

    // The device now holds a package differing in one byte of buffer 1's data.
    std::vector<u8> &held = store().active[1];
    // The position must be found before the byte is flipped, because the search needs the peer's
    // buffer to equal the image's.
    const size_t buf1 = std::search(image.begin(), image.end(), held.begin(), held.end()) - image.begin();
    const size_t at = held[8] | held[9] << 8;
    // Index 5 is the last data byte of section 22; flipping its bits turns 7 into 0xF8.
    held[at + 5] ^= 0xFF;
    std::string log = DebugOutput(0x40, [&] {
        EXPECT_EQ(ZelTestDdpPackage(handle_, image.data(), (u32)image.size()), kCannotRead);
    });
    // The reported position counts from the start of the whole image, so it adds the buffer's
    // position, the section's offset in the buffer and the index in the section.
    const std::string wanted = "_ZelOzukTestDdpPackage: failed on " + std::to_string(buf1 + at + 5) + " byte\n";
    EXPECT_NE(log.find(wanted), std::string::npos) << log;
    EXPECT_NE(log.find("_ZelOzukTestDdpPackage: Could not read DDP Package\n"), std::string::npos) << log;
    EXPECT_EQ(image, SmallPackage()) << "the caller's image stays as it was";
}

// The default host: functions 0 and 1 of one 100-gigabit device.
class OzukDdpDevice : public zkt::test::OzukHostTest {
protected:
    void SetUp() override { StartHostFromText(zkt::sim::OzukDefaultTopology()); }
    // The second adapter is released before the base class tears the host down, and only if the
    // test got far enough to open it.
    void TearDown() override
    {
        if (second_)
            ZelReleaseAdapter(second_);
        OzukHostTest::TearDown();
    }
    // Segment 4, bus 1 and device 0 select the same device that Function() looks up by name as
    // 0004:01:00. The result goes into the caller's handle, so either handle can be filled.
    STATUS_CODE OpenFunction(u8 function, ADAPTER_HANDLE *handle)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 4;
        location.Bus = 1;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, function);
        return ZelInitializeAdapter(location, nullptr, handle, 0x10000000);
    }
    // Any nonzero number selects function 1. The cast relies on both functions of this host having
    // an OzukModel behind them.
    zkt::sim::OzukModel &Function(u8 function)
    {
        return *static_cast<zkt::sim::OzukModel *>(
            sim_->Function(function ? "0004:01:00.1" : "0004:01:00.0")->model());
    }
    // A file that cannot be opened yields an empty vector and no error, so callers have to check
    // the result.
    static std::vector<u8> Read(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<u8>(std::istreambuf_iterator<char>(file), {});
    }
    ADAPTER_HANDLE second_ = nullptr;
};

// An independent builder writes both the package and the tables that should result from it, so the
// driver's shadow tables and the peer's tables are each compared with a third source.
TEST_F(OzukDdpDevice, ABuiltPackageLoadsOnOneFunctionOfTheDevice)
{
    const std::string package_path = scratch_.file("package.bin"), tables_path = scratch_.file("tables.bin");
    int exit_status = -1;
    // The script's output is the number of buffers it wrote; it also serves as the failure message
    // if the script ends with an error.
    const std::string buffers =
        Python("ddp_package.py", {package_path, tables_path, "1.3.20.7", "built package"}, &exit_status);
    ASSERT_EQ(exit_status, 0) << buffers;
    std::vector<u8> image = Read(package_path);
    const std::vector<u8> tables = Read(tables_path);
    ASSERT_FALSE(image.empty());

    ASSERT_EQ(OpenFunction(0, &handle_), ZEL_SUCCESS);
    ASSERT_EQ(OpenFunction(1, &second_), ZEL_SUCCESS);
    zkt::sim::OzukFirmware &peer = Function(0).firmware();
    // Opening the two functions already issued commands. Clearing the log leaves just those of the
    // load.
    peer.ClearCommands();
    ASSERT_EQ(ZelWriteDdpPackage(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);

    // The peer's log: lock 4 taken, every buffer in order with the last one
    // marked, lock 4 given back.
    std::vector<u16> steps;
    // Each relevant command is folded into one number so the whole sequence can be compared at
    // once. Taking resource 4 gives 0x0008 << 4 | 4 = 0x0084 and giving it back 0x0094; a buffer
    // gives 0xC400, or 0xC401 with the last-buffer bit set. Other commands are skipped.
    for (const zkt::sim::OzukFirmware::Command &command : peer.commands()) {
        const u16 opcode = zkt::sim::DescGet16(command.request, 2);
        if (opcode == 0x0008 || opcode == 0x0009)
            steps.push_back((u16)(opcode << 4 | zkt::sim::DescGet16(command.request, 16)));
        else if (opcode == 0x0C40)
            steps.push_back((u16)(0xC400 | (command.request[16] & 1)));
    }
    const size_t count = std::stoul(buffers);
    std::vector<u16> wanted = {0x0084};
    // With three buffers, for example, the expected sequence is 0x0084, 0xC400, 0xC400, 0xC401,
    // 0x0094.
    wanted.insert(wanted.end(), count - 1, 0xC400);
    wanted.insert(wanted.end(), {0xC401, 0x0094});
    EXPECT_EQ(steps, wanted);
    zkt::sim::OzukPkgStore &store = peer.pkg_store();
    for (size_t i = 0; i < store.active.size(); i++) {
        // Comparing the position of the match, and not just its existence, proves the order. The
        // first buffer lies 56 + 8 + 4 = 68 bytes into the ozuk segment, and each further one
        // OZUK_PKG_BUF_SIZE later.
        EXPECT_TRUE(std::search(image.begin(), image.end(), store.active[i].begin(), store.active[i].end()) ==
                    image.begin() + (Get32At(image, 12) + 56 + 8 + 4 + OZUK_PKG_BUF_SIZE * i))
            << "buffer " << i << " in order";
    }

    OZUK_DDP_PACKAGE_INFO info = {};
    ASSERT_EQ(ZelGetDdpPackageInfo(handle_, &info), ZEL_SUCCESS);
    EXPECT_STREQ(info.Name, "built package");
    EXPECT_EQ(std::vector<u8>(info.Version, info.Version + 4), (std::vector<u8>{1, 3, 20, 7}));

    std::vector<u8> selected = image;
    EXPECT_EQ(ZelReadDdpPackageSelected(handle_, reinterpret_cast<u32 *>(selected.data()), (u32)selected.size()),
              ZEL_SUCCESS);
    EXPECT_EQ(selected, image) << "the device holds what was sent";
    EXPECT_EQ(ZelTestDdpPackage(handle_, image.data(), (u32)image.size()), ZEL_SUCCESS);

    // The shadow tables, block by block, equal the builder's tables and the
    // peer's.
    hw_100g *hw = &block().Hw;
    // Running position in the builder's table file, which holds the tables one after another
    // without headers. The calls below must therefore keep the builder's order: XLT1, XLT2,
    // profile TCAM, redirection, extraction sequences, for one block after another.
    size_t at = 0;
    for (u8 blk = 0; blk < OZUK_BLOCKS; blk++) {
        const ozuk_block_tables &b = hw->blk[blk];
        const zkt::sim::OzukPkgStore::Block &held = store.blocks[blk];
        auto expect_table = [&](const void *shadow, size_t size, const void *peer_table, const char *what) {
            // Keeps the comparison from reading past the table file. A failure leaves just this
            // lambda, without advancing the position, and the final size check then fails as well.
            ASSERT_LE(at + size, tables.size());
            EXPECT_EQ(0, memcmp(shadow, tables.data() + at, size)) << what << " of block " << (int)blk;
            if (peer_table) {
                EXPECT_EQ(0, memcmp(shadow, peer_table, size)) << what << " of block " << (int)blk;
            }
            at += size;
        };
        // Sizes are passed in bytes: XLT2 entries take 2 bytes, TCAM entries 13, and an extraction
        // sequence 4 for each of its es_fvw words. The redirection table passes no peer table and
        // is compared with the builder's alone.
        expect_table(b.xlt1, b.xlt1_count, held.xlt1.data(), "XLT1");
        expect_table(b.xlt2, b.xlt2_count * 2u, held.xlt2.data(), "XLT2");
        expect_table(b.tcam, b.tcam_count * 13u, held.tcam.data(), "profile TCAM");
        expect_table(b.redir, b.redir_count, nullptr, "redirection");
        expect_table(b.es, (size_t)b.es_count * b.es_fvw * 4, held.es.data(), "extraction sequences");
    }
    // Reaching exactly the end shows that no table of the builder was left uncompared.
    EXPECT_EQ(at, tables.size());
    // The tunnel labels of PF 0: VXLAN and GENEVE, both with their entries.
    ASSERT_EQ(hw->tunnels.count, 2);
    EXPECT_EQ(hw->tunnels.tbl[0].boost_addr, 0x10);
    EXPECT_EQ(hw->tunnels.tbl[1].boost_addr, 0x20);
    EXPECT_TRUE(hw->tunnels.tbl[0].valid && hw->tunnels.tbl[1].valid);

    // The other function of the device finds the package loaded.
    EXPECT_EQ(ZelWriteDdpPackage(second_, image.data(), (u32)image.size()), kNoWork);
    EXPECT_EQ(Function(1).firmware().pkg_store().active.size(), store.active.size()) << "one store per device";
    EXPECT_EQ(zel::ozuk::HwOf(_ZelHandleToStructurePtr(second_))->download_status, 13u);
}

} // namespace
