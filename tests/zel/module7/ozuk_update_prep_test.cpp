// Preparing a 100-gigabit firmware update: the image size of a full image,
// the package data and the component tables with their transfer flags, the
// lock-down answers through capability discovery, and the
// end-of-manufacturing test.
#include <stdlib.h>

#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i_update.h"
#include "zel_eeprom_calls.h"

namespace {

using namespace zel::ozuk;

class OzukUpdatePrep : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x70000000), ZEL_SUCCESS);
        block().Hw.dev_caps.common_cap.cap128_bit3 = 1;
        for (u32 i = 0; i < 4; i++) {
            data_[i].assign(8 + i, (u8)(0x10 * (i + 1)));
            components_[i] = {data_[i].data(), (u16)data_[i].size(), 1};
        }
        Model(0).firmware().ClearCommands();
    }
    STATUS_CODE Prepare(u32 flags, u32 size = 0x1000, u8 full = 0)
    {
        u8 response = 0, code = 0;
        return _ZelOzukPrepareUpdate(handle_, components_, image_, &response, &code, size, full, flags);
    }
    std::vector<u8> TransferFlags()
    {
        std::vector<u8> flags;
        for (const auto &table : Model(0).firmware().component_tables)
            flags.push_back(table.first);
        return flags;
    }
    std::vector<u8> data_[4];
    OZUK_UPDATE_COMPONENT components_[4] = {};
    u8 image_[16] = {};
};

TEST_F(OzukUpdatePrep, ComponentTablesAndTheirTransferFlags)
{
    struct Row {
        u32 flags;
        std::vector<u8> transfer;
        std::vector<size_t> sizes; // the tables sent, by their lengths
    };
    const Row rows[] = {
        {0x400000, {1, 2, 4}, {8, 9, 10}},
        {0x400000 | 0x4, {1, 4}, {9, 10}},      // without the option ROM
        {0x400000 | 0x804, {5}, {10}},          // one table alone
        {0x400000 | 0x800, {1, 4}, {8, 10}},    // without the netlist
    };
    for (const Row &row : rows) {
        auto &fw = Model(0).firmware();
        fw.component_tables.clear();
        fw.package_data.clear();
        ASSERT_EQ(Prepare(row.flags), ZEL_SUCCESS) << std::hex << row.flags;
        EXPECT_EQ(TransferFlags(), row.transfer) << std::hex << row.flags;
        std::vector<size_t> sizes;
        for (const auto &table : fw.component_tables)
            sizes.push_back(table.second.size());
        EXPECT_EQ(sizes, row.sizes);
        EXPECT_EQ(fw.package_data, data_[3]);
    }
    // Without the flag or the capability nothing is sent.
    Model(0).firmware().ClearCommands();
    EXPECT_EQ(Prepare(0), ZEL_SUCCESS);
    block().Hw.dev_caps.common_cap.cap128_bit3 = 0;
    EXPECT_EQ(Prepare(0x400000), ZEL_SUCCESS);
    EXPECT_TRUE(SentTo(0, 0x070A).empty());
    EXPECT_TRUE(SentTo(0, 0x070B).empty());
    block().Hw.dev_caps.common_cap.cap128_bit3 = 1;
    // Missing data: refused before any command.
    components_[3].Data = nullptr;
    EXPECT_EQ(Prepare(0x400000), 1u);
    components_[3].Data = data_[3].data();
    components_[1].Length = 0;
    EXPECT_EQ(Prepare(0x400000), 1u);
    for (auto &c : components_)
        c.Selected = 0;
    EXPECT_EQ(Prepare(0x400000), 1u);
    EXPECT_TRUE(SentTo(0, 0x070A).empty());
    // A refused component table ends the preparation; ownership is given back.
    for (auto &c : components_)
        c.Selected = 1;
    components_[1].Length = 9;
    zkt::sim::QueueFault fault;
    fault.return_code = 14;
    Model(0).faults().Arm(0x070B, fault);
    EXPECT_EQ(Prepare(0x400000), 0xC86A0A02u);
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_RES_NVM), -1);
    // A refused package data sends no component table.
    Model(0).firmware().ClearCommands();
    Model(0).faults().Arm(0x070A, fault);
    EXPECT_EQ(Prepare(0x400000), 0xC86A0A02u);
    EXPECT_TRUE(SentTo(0, 0x070B).empty());
    EXPECT_EQ(Model(0).firmware().ResourceOwner(OZUK_RES_NVM), -1);
}

TEST_F(OzukUpdatePrep, FullImageSizes)
{
    // Validation passed over (flag 0x20): the size alone decides.
    EXPECT_EQ(Prepare(0x20, 0x7FEFFF, 1), 0xC86A2010u);
    EXPECT_EQ(Prepare(0x20, 0x1000001, 1), 0xC86A2010u);
    EXPECT_EQ(Prepare(0x20, 0x7FF000, 1), ZEL_SUCCESS);
    EXPECT_EQ(Prepare(0x20, 0x1000000, 1), ZEL_SUCCESS);
    EXPECT_EQ(Prepare(0x20, 0x10, 0), ZEL_SUCCESS) << "a module image has no size limits";
}

TEST_F(OzukUpdatePrep, LockdownAndEndOfManufacturing)
{
    u8 value = 7;
    ASSERT_EQ(ZelGetFwLockdownSupport(handle_, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(SentTo(0, 0x000B).empty()) << "the capabilities are discovered again";
    ASSERT_EQ(ZelGetFwLockdownStatus(handle_, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0);

    // Factory settings at 4 KiB unit 0x30: the password word at + 4.
    auto &nvm = Model(0).firmware().nvm;
    u16 word61 = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x61, &word61), ZEL_SUCCESS);
    const u32 area = (word61 & 0x7FFF) * 4096u;
    nvm.image()[area + 4] = 0x34;
    nvm.image()[area + 5] = 0x12;
    u8 done = 9;
    unsetenv(OZUK_EOM_MARKER_VARIABLE);
    ASSERT_EQ(ZelIsEomDone(handle_, &done), ZEL_SUCCESS);
    EXPECT_EQ(done, 0) << "no marker known";
    setenv(OZUK_EOM_MARKER_VARIABLE, "0x1234", 1);
    ASSERT_EQ(ZelIsEomDone(handle_, &done), ZEL_SUCCESS);
    EXPECT_EQ(done, 1);
    setenv(OZUK_EOM_MARKER_VARIABLE, "0x1235", 1);
    ASSERT_EQ(ZelIsEomDone(handle_, &done), ZEL_SUCCESS);
    EXPECT_EQ(done, 0);
    unsetenv(OZUK_EOM_MARKER_VARIABLE);
}

} // namespace
