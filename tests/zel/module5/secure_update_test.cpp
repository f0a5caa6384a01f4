// Updating a running 40-gigabit NVM: the update an image needs, validation
// of the signed modules' headers and security revisions, the flat update's
// module order and preservation selector, minimal security revisions, the
// opt-in query and the OEM post-update step.
#include <gtest/gtest.h>
#include <stdio.h>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_secure_update.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;

constexpr INIT_FLAGS kUpdateOpen = 0x60000000;

class SecureUpdateTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    // The device's first `bytes` of flash as an image.
    std::vector<u8> Image(u32 bytes)
    {
        const std::vector<u16> &flash = words();
        std::vector<u8> image(bytes);
        memcpy(image.data(), flash.data(), bytes);
        return image;
    }
    // Every shadow-RAM read fails, through the registers or the admin queue.
    void FailShadowRamReads()
    {
        model().injected_faults().FailRegisters(0, ULVO_GLNVM_SRDATA, ULVO_GLNVM_SRDATA,
                                                zkt::sim::Faults::Access::Read, zkt::sim::Faults::kEvery);
        firmware().SetReturnCode(0x0701, 13, BrenmoorFirmware::kAlwaysAnswer);
    }
    // A flat second-generation device: module 7 through word 68, the NVM
    // bank (14) through word 66, two 4 KiB pages each.
    void OpenFlat()
    {
        Build("flash-size 4M", kSecondGeneration);
        words()[0] = 0x1040;
        words()[66] = 0x8100;
        words()[67] = 0x0002;
        words()[68] = 0x8200;
        words()[69] = 0x0002;
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    }
    static void Put32(std::vector<u8> &bytes, u32 at, u32 value) { memcpy(&bytes[at], &value, 4); }
    void Put32(u32 at, u32 value) { memcpy(reinterpret_cast<u8 *>(words().data()) + at, &value, 4); }
};

TEST_F(SecureUpdateTest, MinimalRevisionsOptInAndPostUpdate)
{
    Build("flash-size 4M\napi-version 1.10", kFirstGeneration);
    words()[100] = 0x0003; // module 7: revision 0x00020003
    words()[101] = 0x0002;
    ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    EXPECT_TRUE(ZelIsOptInSupported(handle_)) << "first MAC type, API above 1.9";
    u32 revision = 0;
    ASSERT_EQ(_ZelUlvoGetMinimalRollbackRevision(handle_, 7, 0, &revision), ZEL_SUCCESS);
    EXPECT_EQ(revision, 0x00020003u);
    EXPECT_EQ(_ZelUlvoGetMinimalRollbackRevision(handle_, 3, 0, &revision), ZEL_INVALID_PARAMETER) << "unsigned";

    struct Case {
        u32 mask;
        STATUS_CODE status;
        bool sent;
    };
    const Case cases[] = {
        {0x86, ZEL_NOT_IMPLEMENTED, false}, {0x100087, ZEL_INVALID_PARAMETER, false}, {0x100086, ZEL_SUCCESS, true}};
    for (const Case &c : cases) {
        tools().ClearLog();
        EXPECT_EQ(_ZelUlvoUpdateMinimalSecurityRevision(handle_, c.mask), c.status) << std::hex << c.mask;
        u32 sent = 0;
        for (const auto &entry : tools().log())
            sent += zkt::sim::DescGet16(entry.written, 2) == 0x0707;
        EXPECT_EQ(sent, c.sent ? 1u : 0u) << std::hex << c.mask;
    }
    // The public call reaches the same update through its slot, the mask
    // passed by pointer (the slot was left empty, so it answered Not
    // Implemented, when the operation took the mask itself).
    u32 mask = 0x100087;
    EXPECT_EQ(ZelUpdateMinimalSecurityRevision(handle_, &mask), ZEL_INVALID_PARAMETER);
    mask = 0x100086;
    tools().ClearLog();
    EXPECT_EQ(ZelUpdateMinimalSecurityRevision(handle_, &mask), ZEL_SUCCESS);
    EXPECT_FALSE(tools().log().empty()) << "the update command went out";
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS) << "the checksum updated after the command";
    // A refused command is reported with the shared code's status text and
    // the firmware's return value (1, "not permitted").
    firmware().SetReturnCode(0x0707, 1);
    STATUS_CODE refused = ZEL_SUCCESS;
    const std::string text =
        DebugOutput(0x880000, [&] { refused = _ZelUlvoUpdateMinimalSecurityRevision(handle_, 0x100086); });
    EXPECT_EQ(refused, 0xC86A0A02u);
    EXPECT_NE(text.find("Admin Queue command failed: Admin Queue error (0x1)\n"), std::string::npos) << text;

    EXPECT_EQ(ZelRunOemPostUpdate(handle_), ZEL_SUCCESS);
    firmware().SetReturnCode(0x0720, 1);
    EXPECT_EQ(ZelRunOemPostUpdate(handle_), 0xC86A0A02u);

    Build("api-version 1.9", kFirstGeneration);
    ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsOptInSupported(handle_));
    Build("api-version 1.10", kSecondGeneration);
    ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsOptInSupported(handle_)) << "only the first MAC type";
}

TEST_F(SecureUpdateTest, RequiredUpdateTypeByBothStructuresAndTheTransitionFirmware)
{
    struct Case {
        u16 device;
        bool device_flat;
        u16 image_control, image_word16;
        bool transition_firmware;
        STATUS_CODE status;
        u32 type;
    };
    const Case cases[] = {
        {kFirstGeneration, false, 0x1040, 0, false, ZEL_SUCCESS, ULVO_UPDATE_STRUCTURED}, // always structured
        {kSecondGeneration, false, 0x1040, 0, false, ZEL_SUCCESS, ULVO_UPDATE_TO_FLAT},
        {kSecondGeneration, false, 0x0040, 0, false, ZEL_SUCCESS, ULVO_UPDATE_STRUCTURED},
        {kSecondGeneration, false, 0x0040, 0, true, ZEL_SUCCESS, ULVO_UPDATE_TO_STRUCTURED}, // interrupted
        {kSecondGeneration, true, 0x1040, 0, false, ZEL_SUCCESS, ULVO_UPDATE_FLAT},
        {kSecondGeneration, true, 0x1040, 0x8000, true, 0xC86A2010u, 0},
        {kSecondGeneration, true, 0x1040, 0, true, ZEL_SUCCESS, ULVO_UPDATE_TO_FLAT},
        {kSecondGeneration, true, 0x0040, 0, false, ZEL_SUCCESS, ULVO_UPDATE_TO_STRUCTURED},
    };
    for (const Case &c : cases) {
        Build("flash-size 4M", c.device);
        if (c.device_flat)
            words()[0] = 0x1040;
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        if (!c.transition_firmware)
            firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer);
        std::vector<u8> image(0x20000, 0xFF);
        image[0] = (u8)c.image_control;
        image[1] = (u8)(c.image_control >> 8);
        image[32] = (u8)c.image_word16;
        image[33] = (u8)(c.image_word16 >> 8);
        u32 type = 0;
        EXPECT_EQ(_ZelUlvoGetRequiredUpdateType(handle_, &type, image.data(), (u32)image.size()), c.status)
            << std::hex << c.device << " " << c.device_flat << " " << c.image_control;
        EXPECT_EQ(type, c.type) << std::hex << c.device << " " << c.device_flat << " " << c.image_control;
    }
}

class ValidationTest : public SecureUpdateTest {
protected:
    // A first-generation device whose signed modules 1, 2, 7 and 20 lie at
    // 0x20000, 0x22000, 0x30000 and 0x160000; module 7's header (its last
    // 660 bytes) holds security revision 5.
    static constexpr u32 kModule7 = 0x30000, kHeader7 = kModule7 + 0x122000 - 660;
    void Open(const std::string &settings)
    {
        Build("flash-size 4M\n" + settings, kFirstGeneration);
        words()[3] = 0x8020;
        words()[4] = 0x8022;
        words()[5] = 0x8030;
        words()[11] = 0x8160;
        words()[64] = 0x8300;
        words()[65] = 0x0010;
        words()[70] = 0x8310;
        words()[71] = 0x0002;
        Put32(kHeader7 + 40, 5);
        Put32(kHeader7 + 60, 0x11);
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    }
};

TEST_F(ValidationTest, HeadersAndSecurityRevisionByMask)
{
    struct Case {
        std::string settings;
        u32 at, value, mask;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {"", 0, 0, 255, ZEL_SUCCESS},                                      // the device's own image
        {"", kHeader7 + 40, 4, 0x01, 0xC86A205Au},                         // one revision lower
        {"", kHeader7 + 40, 4, 0xFE, ZEL_SUCCESS},                         // not asked for
        {"capability dev:128:1:0:0", kHeader7 + 40, 4, 0x01, ZEL_SUCCESS}, // the firmware checks it
        {"", kHeader7 + 40, 6, 0x01, ZEL_SUCCESS},                         // higher
        {"", kHeader7 + 60, 0x12, 0x04, 0xC86A2010u},                      // LAD module ID
        {"", kHeader7 + 24, 0x12, 0x08, 0xC86A2010u},                      // module size
        {"", kHeader7 + 644, 0x12, 0x10, 0xC86A2010u},                     // device ID
        {"", kHeader7 + 128 + 259, 0x12, 0x20, 0xC86A2010u},               // the key's last byte
        {"", 2 * 65, 0x11, 0x02, 0xC86A2010u},                             // FPA 29's size word
    };
    for (const Case &c : cases) {
        Open(c.settings);
        std::vector<u8> image = Image(0x400000);
        if (c.at)
            Put32(image, c.at, c.value);
        const std::string text = DebugOutput(0x880000, [&] {
            EXPECT_EQ(ZelValidateImageForUpdate(handle_, c.mask, image.data(), (u32)image.size()), c.status)
                << c.settings << " " << std::hex << c.at << " mask " << c.mask;
        });
        if (c.mask & 0x01 && c.status == ZEL_SUCCESS) {
            EXPECT_NE(text.find(c.settings.empty() ? "FW enables sec_rev check\n" : "FW disables sec_rev check\n"),
                      std::string::npos)
                << text;
        }
    }
}

// Whether the firmware checks security revisions itself is asked of it
// again for each module, in its device capability list: a capability the
// firmware gained since the open (the transition firmware loaded, or an
// open that never read the list) lets a lower revision through.
TEST_F(ValidationTest, SecurityRevisionCheckAsksTheDeviceCapabilitiesAgain)
{
    Open("");
    std::vector<u8> image = Image(0x400000);
    Put32(image, kHeader7 + 40, 4); // one revision below the device's
    EXPECT_EQ(ZelValidateImageForUpdate(handle_, 0x01, image.data(), (u32)image.size()), 0xC86A205Au);
    zkt::sim::OverrideCapability(&firmware().device_caps, {128, 1, 1, 0, 0});
    const std::string said = DebugOutput(0x880000, [&] {
        EXPECT_EQ(ZelValidateImageForUpdate(handle_, 0x01, image.data(), (u32)image.size()), ZEL_SUCCESS);
    });
    EXPECT_NE(said.find("FW disables sec_rev check\n"), std::string::npos) << said;
}

// Every validation failure is said with its status and module and is the
// answer (the structured update stops on it): a device header field that
// cannot be read for each check of the mask, the security revision from the
// flash or (with opt-in) from the shadow RAM, the capabilities refused, an
// FPA size word unreadable, and an image without a valid shadow-RAM bank,
// whose modules cannot be found.
TEST_F(ValidationTest, EachFailureIsSaidAndAnswered)
{
    enum Fault { kFlashRead, kShadowRamRead, kCapabilities, kNoBank };
    struct Case {
        const char *settings;
        u32 mask;
        Fault fault;
        STATUS_CODE status;
        const char *said;
    };
    const Case cases[] = {
        {"", 0x04, kFlashRead, 0, "Could not read LAD ModuleID for module 1\n"},
        {"", 0x08, kFlashRead, 0, "Could not read Module Size for module 1\n"},
        {"", 0x10, kFlashRead, 0, "Could not read DeviceID for module 1\n"},
        {"", 0x20, kFlashRead, 0, "Could not read signing key for module 1\n"},
        {"", 0x01, kFlashRead, 0, "Could not read module 1 Security Revision\n"},
        {"api-version 1.10", 0x01, kShadowRamRead, 0xC86A2029u, "Could not read module 1 Minimal Security Revision\n"},
        {"", 0x01, kCapabilities, 0, nullptr},
        {"", 0x02, kShadowRamRead, 0, "Cannot get FPA module 29 size\n"},
        {"", 0x02, kNoBank, 0, "Cannot get module 0 from image\n"},
        {"", 0x04, kNoBank, 0, "Cannot get module 1 from image\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.settings << " mask " << c.mask << " fault " << c.fault);
        Open(c.settings);
        std::vector<u8> image = Image(0x400000);
        switch (c.fault) {
        case kFlashRead:
            firmware().SetReturnCode(0x0701, 13);
            break;
        case kShadowRamRead:
            FailShadowRamReads();
            break;
        case kCapabilities:
            firmware().SetReturnCode(0x000B, 13);
            break;
        case kNoBank:
            std::fill(image.begin(), image.end(), 0xFF);
            break;
        }
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x880000, [&] {
            status = ZelValidateImageForUpdate(handle_, c.mask, image.data(), (u32)image.size());
        });
        model().injected_faults().Clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        if (c.status) {
            EXPECT_EQ(status, c.status) << std::hex << status;
        }
        if (c.said) {
            char line[160];
            snprintf(line, sizeof(line), "ERROR 0x%X: %s", status, c.said);
            EXPECT_NE(said.find(line), std::string::npos) << line << said;
        }
    }
}

// The minimal security revisions: the flash ownership refused stops the
// update before the command, a checksum that cannot be updated after it is
// the answer with the ownership given back, and a revision word that cannot
// be read is refused with its line.
TEST_F(SecureUpdateTest, MinimalRevisionRefusals)
{
    Build("flash-size 4M\napi-version 1.10", kFirstGeneration);
    ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    struct Case {
        const char *name;
        u16 opcode; // refused every time
        const char *said;
        bool sent;
    };
    const Case cases[] = {
        {"ownership refused", 0x0008, "ERROR: Failed to acquire flash ownership\n", false},
        {"checksum not updated", 0x0703, "ERROR: Failed to update checksum \n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        firmware().SetReturnCode(c.opcode, 13, BrenmoorFirmware::kAlwaysAnswer);
        tools().ClearLog();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said =
            DebugOutput(0x880000, [&] { status = _ZelUlvoUpdateMinimalSecurityRevision(handle_, 0x100086); });
        firmware().SetReturnCode(c.opcode, 0, 0);
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        u32 sent = 0;
        for (const auto &entry : tools().log())
            sent += zkt::sim::DescGet16(entry.written, 2) == 0x0707;
        EXPECT_EQ(sent, c.sent ? 1u : 0u);
        EXPECT_EQ(firmware().nvm_owner(), -1) << "ownership given back";
    }
    FailShadowRamReads();
    u32 revision = 0x1234;
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said =
        DebugOutput(0x880000, [&] { status = _ZelUlvoGetMinimalRollbackRevision(handle_, 7, 0, &revision); });
    EXPECT_EQ(status, 0xC86A2029u);
    EXPECT_NE(said.find("ERROR: Failed to get minimal rollback version \n"), std::string::npos) << said;
    EXPECT_EQ(revision, 0x1234u) << "nothing reported";
}

// Which update an image needs cannot be told from an image without a valid
// shadow-RAM bank or from a device whose control word cannot be read: each
// is said and is the answer.
TEST_F(SecureUpdateTest, RequiredUpdateTypeCannotBeTold)
{
    struct Case {
        const char *name;
        bool image_banks_valid;
        const char *said;
    };
    const Case cases[] = {
        {"image without a valid bank", false, "Can't read NVM structure version from image.\n"},
        {"device control word unreadable", true, "Can't read NVM structure version from device.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("flash-size 4M", kSecondGeneration);
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        std::vector<u8> image(0x20000, 0xFF);
        if (c.image_banks_valid) {
            image[0] = 0x40;
            image[1] = 0x10;
            FailShadowRamReads();
        }
        u32 type = 77;
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x880000, [&] {
            status = _ZelUlvoGetRequiredUpdateType(handle_, &type, image.data(), (u32)image.size());
        });
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(type, 77u) << "no type reported";
    }
}

TEST_F(SecureUpdateTest, FlatUpdateOrderAndPreservationSelector)
{
    struct Case {
        u32 flags;
        bool transition;
        u8 selector_bits; // byte 16 of the update command beyond the last flag
        std::vector<u8> order;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {0, false, 0x02, {68, 66}, ZEL_SUCCESS},           // full preservation
        {0x02, false, 0x06, {68, 66}, ZEL_SUCCESS},        // partial
        {0x80000000u, false, 0x06, {68, 66}, ZEL_SUCCESS}, // partial
        {0x8000000Au, false, 0x00, {68, 66}, 0x086A2058u}, // none: the bank asks for a reboot
        {0x04, true, 0x02, {66}, ZEL_SUCCESS},             // after a transition, module 7 left out
        {0, true, 0x02, {66, 68}, ZEL_SUCCESS},            // module 14 first
    };
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenFlat());
        std::vector<u8> image = Image(0x210000);
        for (u32 i = 0; i < 0x2000; i++)
            image[0x100000 + i] = image[0x200000 + i] = (u8)(i * 5 + c.flags);
        hw_->nvm_transition = c.transition;
        tools().ClearLog();
        EXPECT_EQ(_ZelUlvoWriteFlatFlashImage(handle_, image.data(), (u32)image.size(), c.flags, nullptr), c.status)
            << std::hex << c.flags;
        EXPECT_FALSE(hw_->nvm_transition);
        std::vector<u8> order;
        for (const auto &entry : tools().log()) {
            if (zkt::sim::DescGet16(entry.written, 2) != 0x0703)
                continue;
            EXPECT_EQ(entry.written[16] & 0x06, c.selector_bits) << std::hex << c.flags;
            if (order.empty() || order.back() != entry.written[17])
                order.push_back(entry.written[17]);
        }
        EXPECT_EQ(order, c.order) << std::hex << c.flags;
        EXPECT_EQ(words()[0x100000 / 2 + 7], (u16)(((14 * 5 + c.flags) & 0xFF) | ((15 * 5 + c.flags) & 0xFF) << 8));
    }
}

// A flat update stops at the module it cannot take from the image or cannot
// write (module 14 is not tried after module 7 failed), says which and
// answers the failure.
TEST_F(SecureUpdateTest, FlatUpdateStopsAtAFailedModule)
{
    struct Case {
        const char *name;
        bool no_module14; // the image's NVM bank pointer names no module
        bool refused;     // every NVM update refused
        const char *said;
        std::vector<u8> order;
    };
    const Case cases[] = {
        {"NVM bank missing from the image", true, false, "Cannot get module 14 from image\n", {68}},
        {"module 7 refused", false, true, "Failed updating module 7\n", {68}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenFlat());
        std::vector<u8> image = Image(0x210000);
        if (c.no_module14) {
            image[2 * 66] = 0xFF;
            image[2 * 66 + 1] = 0xFF;
        }
        if (c.refused)
            firmware().SetReturnCode(0x0703, 13, BrenmoorFirmware::kAlwaysAnswer);
        tools().ClearLog();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0x880000, [&] {
            status = _ZelUlvoWriteFlatFlashImage(handle_, image.data(), (u32)image.size(), 0, nullptr);
        });
        firmware().SetReturnCode(0x0703, 0, 0);
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::vector<u8> order;
        for (const auto &entry : tools().log())
            if (zkt::sim::DescGet16(entry.written, 2) == 0x0703 && (order.empty() || order.back() != entry.written[17]))
                order.push_back(entry.written[17]);
        EXPECT_EQ(order, c.order);
    }
}

// Another agent holding the tools queue: the OEM post-update step and the
// flat update answer that (0xC86A2014) and send nothing.
TEST_F(SecureUpdateTest, ToolsQueueHeldByAnotherAgent)
{
    Build("flash-size 4M\nqueue-owner tools", kSecondGeneration);
    words()[0] = 0x1040;
    ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
    std::vector<u8> image = Image(0x210000);
    EXPECT_EQ(ZelRunOemPostUpdate(handle_), ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_EQ(_ZelUlvoWriteFlatFlashImage(handle_, image.data(), (u32)image.size(), 0, nullptr),
              ULVO_STATUS_TOOLS_AQ_TAKEN);
    EXPECT_TRUE(tools().log().empty());
    EXPECT_TRUE(model().queue(BrenmoorFirmware::kPfQueue).log().empty());
}

// The bank switch before a transition to the flat layout: a device on the
// right bank (word 0 bit 5 clear) is left alone; one on the wrong bank has
// its NVM bank module written back, and when word 0 still names the wrong
// bank afterwards the transition cannot go on (0xC86A2051, with its line).
// An unreadable control word is the answer, with its line, and nothing is
// written.
TEST_F(SecureUpdateTest, BankSwitchBeforeATransition)
{
    struct Case {
        const char *name;
        u16 word0;
        bool unreadable;
        STATUS_CODE status;
        bool updated; // the bank module written back
        const char *said;
    };
    const Case cases[] = {
        {"right bank", 0x1040, false, ZEL_SUCCESS, false, "Correct NVM bank, we can procede with transition.\n"},
        {"wrong bank that stays", 0x1060, false, 0xC86A2051u, true,
         "NVM bank, is still incorrect, can't continue transition.\n"},
        {"control word unreadable", 0x1060, true, 0xC86A2029u, false, "Can't read NVM control word from device.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Build("flash-size 4M\nflash-bar 0x188", kSecondGeneration);
        words()[0] = c.word0;
        words()[66] = 0x8100;
        words()[67] = 0x0002;
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        if (c.unreadable)
            firmware().SetReturnCode(0x0701, 13);
        tools().ClearLog();
        STATUS_CODE status = 0;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] { status = _ZelUlvoSwitchNvmBank(handle_); });
        EXPECT_EQ(status, c.status) << std::hex << status;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        bool updated = false;
        for (const auto &entry : tools().log())
            updated = updated || (zkt::sim::DescGet16(entry.written, 2) == 0x0703 && entry.written[17] == 66);
        EXPECT_EQ(updated, c.updated);
    }
}

} // namespace
} // namespace zkt::test
