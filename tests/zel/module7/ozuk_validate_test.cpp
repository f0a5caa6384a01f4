// Validation of a new 100-gigabit image against the flash: header fields of
// the signed NVM module compared by flag, the security revision against the
// device's with and without the firmware's enforcement, and in a recovery
// mode.
#include <fstream>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i_validate.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kNvmModule = 14;

class OzukValidate : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x70000000), ZEL_SUCCESS);
        image_ = Model(0).firmware().nvm.image();
        u8 *data = nullptr;
        u32 size = 0;
        ASSERT_EQ(ZelGetModuleFromComboImage(handle_, kNvmModule, image_.data(), (u32)image_.size(), &data, &size),
                  ZEL_SUCCESS);
        ASSERT_GT(size, 1024u);
        header_ = (u32)(data - image_.data());
        // Both sides start alike: revision 5.
        Put32(Model(0).firmware().nvm.image(), header_ + 40, 5);
        Put32(image_, header_ + 40, 5);
    }
    static void Put32(std::vector<u8> &bytes, u32 at, u32 value)
    {
        for (u32 i = 0; i < 4; i++)
            bytes[at + i] = (u8)(value >> (8 * i));
    }
    STATUS_CODE Validate(u32 flags) { return ZelValidateImageForUpdate(handle_, flags, image_.data(), (u32)image_.size()); }
    void EnforcedRevision(bool enforced)
    {
        auto &caps = Model(0).firmware().device_caps;
        caps.push_back({128, 1, enforced ? 0u : 1u, 0, 0});
    }
    std::vector<u8> image_;
    u32 header_ = 0;
};

TEST_F(OzukValidate, FieldsByFlag)
{
    EXPECT_FALSE(ZelIsOptInSupported(handle_)) << "firmware 1.x";
    EXPECT_EQ(Validate(0x3D), ZEL_SUCCESS) << "an image like the flash passes every check";
    struct Row {
        u32 at;     // header byte changed in the image
        u32 flag;   // the check that sees it
    };
    const Row rows[] = {{60, 0x04}, {24, 0x08}, {644, 0x10}, {OZUK_CSS_SIGNING_KEY_OFFSET + 7, 0x20}};
    for (const Row &row : rows) {
        image_[header_ + row.at] ^= 0xFF;
        EXPECT_EQ(Validate(0x3D & ~row.flag), ZEL_SUCCESS) << row.at;
        EXPECT_EQ(Validate(row.flag), 0xC86A2010u) << row.at;
        image_[header_ + row.at] ^= 0xFF;
    }
}

TEST_F(OzukValidate, SecurityRevision)
{
    // Equal revisions with enforcement: passes.
    EnforcedRevision(true);
    EXPECT_EQ(Validate(0x01), ZEL_SUCCESS);
    // A lower image revision is refused when the firmware enforces it...
    Put32(image_, header_ + 40, 4);
    EXPECT_EQ(Validate(0x21), 0xC86A205Au);
    // ...and only logged when it does not.
    Model(0).firmware().device_caps.back().number = 1;
    EXPECT_EQ(Validate(0x21), ZEL_SUCCESS);
    // A higher one always passes.
    Model(0).firmware().device_caps.back().number = 0;
    Put32(image_, header_ + 40, 6);
    EXPECT_EQ(Validate(0x01), ZEL_SUCCESS);
}

// In a recovery mode a lower revision is logged and the validation goes on
// instead of passing the image at once: ending there with success would let
// an image whose device ID or signing key is another device's through.
TEST_F(OzukValidate, RecoveryModeLogsALowerRevisionAndChecksOn)
{
    EnforcedRevision(true);
    Model(0).registers().Poke(OZUK_REG_RECOVERY, 0x31u << 16);
    ASSERT_TRUE(_ZelOzukIsRecoveryMode(handle_));
    Put32(image_, header_ + 40, 4);
    EXPECT_EQ(Validate(0x01), ZEL_SUCCESS);
    // The checks after the revision still run: a different device ID fails.
    image_[header_ + 644] ^= 0x1;
    EXPECT_EQ(Validate(0x11), 0xC86A2010u);
}

// Every signed module must come out of the image, the option ROM too when
// it is not compared (flag 0x40 clear): an image whose option ROM runs past
// its end is bad whatever the flags.
TEST_F(OzukValidate, AnOptionRomOutsideTheImageFailsWithoutItsFlag)
{
    ASSERT_TRUE(ZelIsFlashModuleSupported(handle_, 7));
    u32 bank = 0;
    ASSERT_EQ(_ZelOzukGetShadowRamValidBankOffsetFromImage(image_.data(), (u32)image_.size(), &bank), ZEL_SUCCESS);
    image_[bank + 2 * 0x45] = image_[bank + 2 * 0x45 + 1] = 0xFF; // option ROM size: 0xFFFF sectors
    EXPECT_EQ(Validate(0x01), 0xC86A2010u);
    EXPECT_EQ(Validate(0x41), 0xC86A2010u);
}

} // namespace

namespace {

// Images from the combo-image builder: the firmware's opt-in decides whether
// the kept minimum revision or the flash header's revision is the
// reference, and the option ROM takes part only with flag 0x40.
class OzukValidateCombo : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x70000000), ZEL_SUCCESS);
        Model(0).firmware().device_caps.push_back({128, 1, 0, 0, 0}); // the revision enforced
    }
    std::vector<u8> Build(std::vector<std::string> settings)
    {
        settings.insert(settings.begin(), "size=0x200000");
        return ComboImage(settings);
    }
    STATUS_CODE Validate(u32 flags, std::vector<u8> &image)
    {
        return ZelValidateImageForUpdate(handle_, flags, image.data(), (u32)image.size());
    }
};

TEST_F(OzukValidateCombo, OptInChoosesTheReference)
{
    Model(0).firmware().nvm.image() =
        Build({"sec_rev=5", "orom_sec_rev=5", "min_nvm=7", "min_orom=7", "min_flags=3"});
    std::vector<u8> image = Build({"sec_rev=6", "orom_sec_rev=4"});
    struct Row {
        u16 fw_major, fw_minor;
        u32 flags;
        STATUS_CODE status;
        const char *why;
    } rows[] = {
        {2, 1, 0x21, 0xC86A205Au, "opt-in: the kept minimum 7 is the reference"},
        {2, 0, 0x21, ZEL_SUCCESS, "no opt-in on 2.0: the flash header's 5"},
        {1, 17, 0x21, ZEL_SUCCESS, "no opt-in on 1.x"},
        {2, 0, 0x61, 0xC86A205Au, "the option ROM's 4 is below its header's 5"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        Model(0).firmware().fw_major = row.fw_major;
        Model(0).firmware().fw_minor = row.fw_minor;
        EXPECT_EQ(ZelIsOptInSupported(handle_) != 0, row.fw_major > 1 && row.fw_minor != 0);
        EXPECT_EQ(Validate(row.flags, image), row.status);
        EXPECT_EQ(block().FlashOwnershipHeld, 0);
    }
    // Another LAD module ID counts only with flag 0x04.
    image = Build({"sec_rev=6", "orom_sec_rev=6", "lad=0x2000"});
    EXPECT_EQ(Validate(0x01, image), ZEL_SUCCESS);
    EXPECT_EQ(Validate(0x04, image), 0xC86A2010u);
}

} // namespace
