// The peer's package store and list: malformed update buffers refused whole
// with the fault's offset, updates only from the change lock's holder, the
// package list read for at most four entries with the active one recorded.
#include "ozuk_pkg_images.h"
#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_ddp_update.h"
#include "zel/adapters/module7/ozuk_osdep.h"

namespace {

using zkt::test::OzukHostTest;

} // namespace

namespace {

using zkt::test::pkg::Buffer;
using zkt::test::pkg::BoostTcam;
using zkt::test::pkg::Put16;

// The peer refuses malformed update buffers whole, with the fault's offset
// and information in the buffer's first 8 bytes.
TEST(OzukPkgStore, MalformedBuffersAreRefusedWhole)
{
    struct Case {
        const char *name;
        size_t field;
        u16 value;
        u32 offset, info;
    };
    const Case kCases[] = {
        {"no sections", 0, 0, 0, 2},
        {"512 sections", 0, 512, 0, 2},
        {"data end past the length", 2, 4000, 2, 3},
        {"section past the data end", 4 + 8 * 1 + 6, 400, 12, 4},
        {"entry count past the section", 0, 0, 0, 5}, // field set below
    };
    for (const Case &c : kCases) {
        std::vector<u8> buf = Buffer({{OZUK_SID_BOOST_TCAM, BoostTcam({5})}, {OZUK_SID_BOOST_TCAM_2, BoostTcam({5})}});
        const u32 length = (u32)(buf[2] | buf[3] << 8);
        u32 offset = c.offset;
        if (c.info == 5) {
            offset = (u32)(buf[8] | buf[9] << 8);
            Put16(buf, offset, 2);
        } else {
            Put16(buf, c.field, c.value);
        }
        zkt::sim::OzukPkgStore store;
        EXPECT_EQ(store.Update(buf, length, true), 14) << c.name;
        EXPECT_EQ(buf[0] | buf[1] << 8, (int)offset) << c.name;
        EXPECT_EQ(buf[4], c.info) << c.name;
        EXPECT_TRUE(store.boost_tcam.empty()) << c.name;
        EXPECT_TRUE(store.updates.empty()) << c.name;
    }
}

using OzukPkgUpdates = OzukHostTest;

TEST_F(OzukPkgUpdates, AnUpdateWithoutTheChangeLockIsRefused)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    std::vector<u8> buf = Buffer({{OZUK_SID_BOOST_TCAM, BoostTcam({5})}});
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, 0x0C42);
    desc.flags = (u16)(desc.flags | 0x0400);
    EXPECT_EQ(ozuk_aq_send_cmd(hw, &desc, buf.data(), (u32)(buf[2] | buf[3] << 8), nullptr), OZUK_ERR_AQ_ERROR);
    EXPECT_EQ(hw->cq[OZUK_CQ_ADMIN].sq_last_retval, 1u);
    EXPECT_TRUE(Model(0).firmware().pkg_store().boost_tcam.empty());
    // Under the lock the same buffer goes through.
    EXPECT_EQ(ozuk_update_pkg(hw, buf.data(), 1), OZUK_SUCCESS);
    EXPECT_EQ(Model(0).firmware().pkg_store().boost_tcam[OZUK_SID_BOOST_TCAM].count(5), 1u);
}

} // namespace

namespace {

using OzukPkgInfo = OzukHostTest;

TEST_F(OzukPkgInfo, TheActivePackageIsRecordedAndAtMostFourEntriesRead)
{
    ASSERT_EQ(Open(0, 0x10000000), ZEL_SUCCESS);
    hw_100g *hw = &block().Hw;
    auto &packages = Model(0).firmware().pkg_store().packages;
    packages[0].active = false;
    for (u8 i = 1; i < 6; i++)
        packages.push_back({{1, 3, i, 0}, "pkg " + std::to_string(i), i == 5, i == 3, i == 3, i == 2});
    packages[5].active = true; // the sixth entry is not in the answer
    std::string log = DebugOutput(OZUK_DEBUG_MASK, [&] { EXPECT_EQ(ozuk_get_pkg_info(hw), OZUK_SUCCESS); });
    EXPECT_NE(log.find("Pkg[0]: 1.3.4.0,ozuk default package,BN\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pkg[1]: 1.3.1.0,pkg 1,\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pkg[2]: 1.3.2.0,pkg 2,M\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Pkg[3]: 1.3.3.0,pkg 3,AB\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Pkg[4]"), std::string::npos) << log;
    EXPECT_STREQ(hw->loaded_name, "pkg 3");
    EXPECT_EQ(hw->loaded_version[2], 3);
    EXPECT_EQ(hw->loaded_from_nvm, 0);
}

} // namespace
