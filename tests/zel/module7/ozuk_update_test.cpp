// The whole-image update of the simulated 100-gigabit NVM from a combo image
// (the device's own flash with changed module bytes): modules written,
// write-activate with the activation flags, the EMP reset, the result from
// the reset type the last page asked for; and the verification against an
// image with its progress.
#include <fstream>
#include <string>
#include <vector>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_i_update.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

std::vector<u32> g_progress;
// Success, or success with the power cycle or reboot the update asked for.
bool Informational(STATUS_CODE status)
{
    return status == ZEL_SUCCESS || status == 0x086A2057u || status == 0x086A2058u;
}
void Progress(u32 percent)
{
    g_progress.push_back(percent);
}

class OzukUpdate : public zkt::test::OzukHostTest {
protected:
    void SetUp() override
    {
        OzukHostTest::SetUp();
        ASSERT_EQ(Open(0, 0x50000000), ZEL_SUCCESS);
        g_progress.clear();
    }
    zkt::sim::OzukFirmware &firmware() { return Model(0).firmware(); }
    // The flash with the given byte of each supported module changed.
    std::vector<u8> ChangedImage(u32 at)
    {
        std::vector<u8> image = firmware().nvm.image();
        for (u32 module : {7u, 13u, 14u}) {
            if (!ZelIsFlashModuleSupported(handle_, module))
                continue;
            u8 *data = nullptr;
            u32 size = 0;
            EXPECT_EQ(ZelGetModuleFromComboImage(handle_, module, image.data(), (u32)image.size(), &data, &size),
                      ZEL_SUCCESS);
            if (data && size > at)
                data[at] ^= 0x5A;
        }
        return image;
    }
};

TEST_F(OzukUpdate, WholeImageWithActivationAndReset)
{
    std::vector<u8> image = ChangedImage(0x1000);
    u32 module = 0, offset = 0;
    EXPECT_NE(ZelVerifyNvm(handle_, image.data(), (u32)image.size(), &module, &offset, nullptr), ZEL_SUCCESS);
    EXPECT_NE(module, 0u) << "a changed module fails the verification";
    firmware().ClearCommands();
    const STATUS_CODE status = ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, Progress);
    EXPECT_TRUE(Informational(status)) << std::hex << status;
    const auto activates = SentTo(0, 0x0707);
    ASSERT_EQ(activates.size(), 1u);
    EXPECT_EQ(Model(0).emp_resets(), 1u);
    u32 pending = 0;
    ASSERT_EQ(ZelIsPendingUpdate(handle_, &pending), ZEL_SUCCESS);
    EXPECT_EQ(pending, 0u) << "the EMP reset took the new image in";
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.back(), 100u);
    // The flash now holds the image's modules.
    g_progress.clear();
    module = offset = 0;
    ASSERT_EQ(ZelVerifyNvm(handle_, image.data(), (u32)image.size(), &module, &offset, Progress), ZEL_SUCCESS)
        << module << " " << offset;
    const u32 count = (u32)g_progress.size();
    ASSERT_GE(count, 1u);
    for (u32 i = 1; i <= count; i++)
        EXPECT_EQ(g_progress[i - 1], 100 * i / count);
}

TEST_F(OzukUpdate, NoResetWithFlag0x20000)
{
    const std::vector<u8> before = firmware().nvm.image();
    std::vector<u8> image = ChangedImage(0x800);
    const STATUS_CODE status = ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x20000, nullptr);
    EXPECT_TRUE(Informational(status)) << std::hex << status;
    EXPECT_EQ(SentTo(0, 0x0707).size(), 1u) << "write-activate is sent";
    EXPECT_EQ(Model(0).emp_resets(), 0u) << "but no reset";
    // The update is pending until a reset; a rollback asked for before the
    // next update drops it with write-activate 0x46.
    u32 pending = 0;
    ASSERT_EQ(ZelIsPendingUpdate(handle_, &pending), ZEL_SUCCESS);
    EXPECT_EQ(pending, 0x200000u | 0x80000u | 0x100000u);
    firmware().ClearCommands();
    ASSERT_EQ(_ZelOzukCheckAndPerformRollback(handle_, 0x40000), ZEL_SUCCESS);
    ASSERT_EQ(SentTo(0, 0x0707).size(), 1u);
    EXPECT_EQ(SentTo(0, 0x0707)[0][19], 0x46);
    EXPECT_TRUE(firmware().nvm.image() == before) << "the previous copies of the modules are back";
    pending = 0;
    ASSERT_EQ(ZelIsPendingUpdate(handle_, &pending), ZEL_SUCCESS);
    EXPECT_EQ(pending, 0u);
    // Without the flag nothing is rolled back.
    image[0x2000] ^= 1;
    ASSERT_TRUE(Informational(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x20000, nullptr)));
    firmware().ClearCommands();
    ASSERT_EQ(_ZelOzukCheckAndPerformRollback(handle_, 0), ZEL_SUCCESS);
    EXPECT_TRUE(SentTo(0, 0x0707).empty());
}

TEST_F(OzukUpdate, ActivationFlagsFollowTheModulesWritten)
{
    ASSERT_TRUE(ZelIsFlashModuleSupported(handle_, 7));
    const u32 rows[][2] = {{0x20000, 0x7000}, {0x20000 | 0x4, 0x5000}, {0x20000 | 0x800, 0x3000},
                           {0x20000 | 0x804, 0x1000}};
    std::vector<u8> image = ChangedImage(0x400);
    for (const auto &row : rows) {
        firmware().ClearCommands();
        g_progress.clear();
        EXPECT_TRUE(Informational(
            ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), row[0], Progress)));
        EXPECT_EQ(firmware().activation_flags, _ZelOzukActivationByte(row[1])) << std::hex << row[0];
        // Passed-over modules report no progress.
        const u32 written = 3 - ((row[0] & 0x4) ? 1 : 0) - ((row[0] & 0x800) ? 1 : 0);
        EXPECT_EQ(g_progress.size(), written) << std::hex << row[0];
    }
    // Recovery mode value 5: modules written, nothing activated.
    Model(0).registers().Poke(OZUK_REG_RECOVERY_DETAIL, 0x4); // recovery mode value 5
    firmware().ClearCommands();
    EXPECT_TRUE(Informational(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr)));
    EXPECT_TRUE(SentTo(0, 0x0707).empty());
    EXPECT_EQ(Model(0).emp_resets(), 0u);
}

// The activation at the end of a whole-image update carries the caller's
// update flags with the modules' bits: it asks the firmware for the
// preservation the pages were written with, and a caller that asked for no
// activation (0x8000) gets none. Only the NVM module is written here, made
// one sector long, so that each update is a single page.
TEST_F(OzukUpdate, ActivationKeepsTheCallersPreservationAndSkip)
{
    u32 bank = 0;
    ASSERT_EQ(_ZelOzukGetShadowRamValidBankOffset(handle_, &bank), ZEL_SUCCESS);
    reinterpret_cast<u16 *>(firmware().nvm.image().data() + bank)[0x43] = 1; // NVM module size: one sector
    const struct {
        u32 flags;
        u8 preservation; // bits 1-2 of the pages' command flags and of the activation byte
        bool activated;
    } rows[] = {{0x80, 0x2, true}, {0x200, 0x0, true}, {0x400, 0x4, true}, {0, 0x6, true}, {0x8000, 0x6, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.flags);
        std::vector<u8> image = firmware().nvm.image();
        u8 *data = nullptr;
        u32 size = 0;
        ASSERT_EQ(ZelGetModuleFromComboImage(handle_, 14, image.data(), (u32)image.size(), &data, &size), ZEL_SUCCESS);
        ASSERT_EQ(size, 0x1000u);
        data[0x900] ^= 0x5A;
        firmware().ClearCommands();
        firmware().activation_flags = 0;
        EXPECT_TRUE(Informational(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(),
                                                             0x20000 | 0x804 | row.flags, nullptr)));
        const auto pages = SentTo(0, 0x0703);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0][19] & 0x6, row.preservation);
        const auto activates = SentTo(0, 0x0707);
        ASSERT_EQ(activates.size(), row.activated ? 1u : 0u);
        if (row.activated) {
            EXPECT_EQ(activates[0][19], _ZelOzukActivationByte(0x1000 | row.flags));
        }
        EXPECT_EQ(activates.empty() ? 0 : activates[0][19] & 0x6, row.activated ? row.preservation : 0);
    }
}

// A whole-image update ends at its first failing step with that step's
// status and goes no further: a refused erase of the first module (the
// option ROM) is its update failure 0xC86A2F07 with nothing else erased and
// nothing activated; a refused write-activate is 0xC86A0A02 with no reset;
// a refused EMP reset is the reset's failure. The NVM and the tools ring
// are free again after each.
TEST_F(OzukUpdate, AWholeImageUpdateEndsAtItsFailingStep)
{
    ASSERT_TRUE(ZelIsFlashModuleSupported(handle_, 7));
    std::vector<u8> image = ChangedImage(0x600);
    struct Case {
        const char *refused;
        u16 opcode;
        STATUS_CODE status;
        size_t erases, activations;
    } cases[] = {
        {"erase", 0x0702, 0xC86A2F07u, 1, 0},
        {"write-activate", 0x0707, 0xC86A0A02u, 3, 1},
        {"EMP reset", 0x0709, 0xC86A0A02u, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        image[0x700] ^= 1; // a change to write each time
        firmware().ClearCommands();
        const u32 resets = Model(0).emp_resets();
        Model(0).injected_faults().AnswerCommand("firmware", c.opcode, 0x05);
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), c.status);
        EXPECT_EQ(SentTo(0, 0x0702).size(), c.erases);
        EXPECT_EQ(SentTo(0, 0x0707).size(), c.activations);
        EXPECT_EQ(Model(0).emp_resets(), resets) << "no reset after a failed step";
        EXPECT_EQ(firmware().ResourceOwner(OZUK_RES_NVM), -1);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        Model(0).injected_faults().Clear();
    }
}

// A whole update from an image of the combo-image builder onto a flash laid
// out by it: every module on the flash then equals the image's (compared
// with cmp), all three are activated, the EMP reset makes the firmware run
// the new image's version, the power cycle the last page asked for is the
// result, and the verification reports each module.
TEST_F(OzukUpdate, ComboImageUpdateEndsOnTheNewFirmware)
{
    firmware().nvm.image() = ComboImage({"size=0x200000", "seed=1", "fw=1.17.0"});
    std::vector<u8> image = ComboImage({"size=0x200000", "seed=2", "fw=1.18.4"});
    firmware().ClearCommands();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, Progress), 0x086A2057u)
        << "the NVM's last page asked for a power cycle";
    EXPECT_EQ(firmware().activation_flags, _ZelOzukActivationByte(0x7000));
    EXPECT_EQ(Model(0).emp_resets(), 1u);
    char text[64] = "";
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_EQ(std::string(text).rfind("FW:1.18 ", 0), 0u) << text;
    for (u32 module : {7u, 13u, 14u}) {
        u8 *data = nullptr;
        u32 size = 0, offset = 0;
        ASSERT_EQ(ZelGetModuleFromComboImage(handle_, module, image.data(), (u32)image.size(), &data, &size),
                  ZEL_SUCCESS);
        ASSERT_EQ(ZelGetFlashModuleOffset(handle_, module, &offset), ZEL_SUCCESS);
        const std::string wanted = scratch_.file("wanted.bin"), found = scratch_.file("found.bin");
        std::ofstream(wanted, std::ios::binary).write(reinterpret_cast<const char *>(data), size);
        std::ofstream(found, std::ios::binary)
            .write(reinterpret_cast<const char *>(firmware().nvm.image().data() + offset), size);
        EXPECT_EQ(zel::os::RunProgramQuietly("/usr/bin/cmp", {wanted, found}), 0) << "module " << module;
    }
    g_progress.clear();
    u32 failed = 0, mismatch = 0;
    ASSERT_EQ(ZelVerifyNvm(handle_, image.data(), (u32)image.size(), &failed, &mismatch, Progress), ZEL_SUCCESS);
    EXPECT_EQ(g_progress, (std::vector<u32>{33, 66, 100}));
}

// The early firmware is told by the first 18 characters of its version
// text, "FW:1.7 API:1.3 DBG". The module's own text always carries the API
// patch number ("FW:1.7 API:1.3.5 DBG"), so no version it reports matches and
// the fix-up is never run by the whole-image update; the fix-up itself is
// shown on its own below.
TEST_F(OzukUpdate, EarlyFirmwareByItsVersionText)
{
    struct Row {
        u16 fw_minor, api_minor, api_patch;
        u32 debug;
    };
    const Row rows[] = {{7, 3, 5, 1}, {7, 3, 0, 1}, {7, 3, 5, 0}, {7, 4, 5, 1}, {8, 3, 5, 1}};
    std::vector<u8> image = ChangedImage(0x600);
    for (const Row &row : rows) {
        auto &fw = firmware();
        fw.fw_major = 1;
        fw.fw_minor = row.fw_minor;
        fw.api_major = 1;
        fw.api_minor = row.api_minor;
        fw.api_patch = row.api_patch;
        Model(0).registers().Poke(OZUK_REG_PROGRAMMING_MODE, row.debug);
        const std::string log = DebugOutput(0x80000, [&] {
            ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x100 | 0x20000, nullptr);
        });
        EXPECT_EQ(log.find("OKL FW version alpha 2"), std::string::npos)
            << row.fw_minor << " " << row.api_minor << "." << row.api_patch << " " << row.debug;
    }
    char text[64] = "";
    ASSERT_EQ(ZelGetFirmwareVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "FW:1.8 API:1.3.5 DBG");
    Model(0).registers().Poke(OZUK_REG_PROGRAMMING_MODE, 0);
}

// The early firmware's fix-up copies the device's TLVs 0x10F, 0x28 and 0x39
// into the new NVM module's shadow-RAM copy (at byte 0x2C0 of the module).
TEST_F(OzukUpdate, WorkaroundCopiesTheDevicePreservedFields)
{
    Release();
    ASSERT_EQ(Open(0, 0x70000000), ZEL_SUCCESS);
    // Device: a PFA at word 0x300 with the three TLVs.
    auto &nvm = firmware().nvm;
    const u16 types[3] = {0x10F, 0x28, 0x39}, lengths[3] = {4, 3, 2};
    auto layout = [&](auto put, u16 base, u16 seed) {
        put(0x40, base);
        u16 at = base + 1;
        for (int t = 0; t < 3; t++) {
            put(at, types[t]);
            put(at + 1, lengths[t]);
            for (u16 w = 0; w < lengths[t]; w++)
                put(at + 2 + w, (u16)(seed + 16 * t + w));
            at += 2 + lengths[t];
        }
        // The area is read as its length word and length - 1 words after
        // it: one spare word at its end.
        put(at, 0);
        put(base, at - base);
    };
    layout([&](u32 word, u16 value) { nvm.SetWord(word, value); }, 0x300, 0x1000);
    // Module: the same TLVs with other values at word 0x100 of its copy.
    std::vector<u8> module(0x2C0 + 2 * 0x200, 0);
    auto put_module = [&](u32 word, u16 value) {
        module[0x2C0 + 2 * word] = (u8)value;
        module[0x2C0 + 2 * word + 1] = (u8)(value >> 8);
    };
    layout(put_module, 0x100, 0x2000);
    ASSERT_EQ(_ZelOzukApplyUpdateWorkaround(handle_, module.data(), (u32)module.size()), ZEL_SUCCESS);
    for (int t = 0; t < 3; t++) {
        u16 offset = 0;
        ASSERT_EQ(_ZelOzukGetTlvOffset(handle_, types[t], reinterpret_cast<u16 *>(module.data() + 0x2C0), 0x200,
                                       &offset),
                  ZEL_SUCCESS);
        for (u16 w = 0; w < lengths[t]; w++) {
            const u32 at = 0x2C0 + 2u * (offset + w);
            EXPECT_EQ(module[at] | module[at + 1] << 8, 0x1000 + 16 * t + w) << types[t] << " " << w;
        }
    }
    // Lengths that differ: the image is bad.
    nvm.SetWord(0x300 + 2, 5);
    EXPECT_EQ(_ZelOzukApplyUpdateWorkaround(handle_, module.data(), (u32)module.size()), 0xC86A200Bu);
    EXPECT_EQ(_ZelOzukApplyUpdateWorkaround(handle_, nullptr, 100), 1u);
}

} // namespace
