// The whole update of a running 40-gigabit NVM: an image too small refused
// before anything is sent, the structured update writing every supported
// module in order with the shadow RAM's own fields kept and an image
// without the metadata module, the firmware-reset delay restored on every
// path, and the transitions' refusals and flat-side steps.
#include <gtest/gtest.h>

#include "brenmoor_test_support.h"
#include "nvm_mac_layout.h"
#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel/adapters/module5/ulvo_flash.h"
#include "zel/adapters/module5/ulvo_nvm_update_signal.h"
#include "zel/adapters/module5/ulvo_secure_update.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace zkt::test {
namespace {

using zkt::sim::BrenmoorFirmware;
using zkt::sim::BrenmoorModel;

constexpr INIT_FLAGS kUpdateOpen = 0x60000000;

// Where the modules of the structured device lie (byte offsets), each
// behind its sector pointer word.
struct Placed {
    u32 module, pointer_word, at, size;
};
constexpr Placed kModules[] = {
    {3, 9, 0x500000, 0x2000},      {5, 14, 0x502000, 0x2000},    {6, 15, 0x504000, 0x2000},
    {10, 61, 0x506000, 0x2000},    {16, 4, 0x508000, 0x2000},    {17, 84, 0x50A000, 0x2000},
    {18, 86, 0x50C000, 0x2000},    {19, 87, 0x50E000, 0x2000},   {12, 77, 0x540000, 0x20000},
    {7, 5, 0x100000, 0x138000},    {8, 12, 0x240000, 0x138000},  {20, 11, 0x380000, 0x138000},
};

class NvmUpdateTest : public BrenmoorTest {
protected:
    std::vector<u16> &words() { return firmware().nvm.words; }
    zkt::sim::DescriptorQueueEngine &tools() { return model().queue(BrenmoorFirmware::kToolsQueue); }
    u8 Byte(u32 offset) { return (u8)(words()[offset / 2] >> (8 * (offset % 2))); }
    // A structured second-generation device with an 8 MiB part in its
    // window, every module and FPA placed, the MAC tables and a PF
    // allocation record in its shadow RAM.
    void Open()
    {
        Build("flash-size 8M\nflash-bar 0x1C8", kSecondGeneration);
        std::vector<u16> &w = words();
        MacLayout(w, 0x2011, 0);
        for (const Placed &p : kModules)
            w[p.pointer_word] = (u16)(0x8000 | p.at >> 12);
        w[64] = 0x8600; // FPA 29: 0x138 sectors
        w[65] = 0x0138;
        w[70] = 0x87C0; // FPA 30: 2 sectors
        w[71] = 0x0002;
        w[68] = 0x8780; // FPA 31: 0x20 sectors
        w[69] = 0x0020;
        w[0x49] = 0xFFFF;
        w[0x565] = 0x20; // PF allocation record of 2 words at 0x585
        w[0x585] = 2;
        for (u32 i = 0; i < 3; i++)
            w[kLan + 1 + i] = (u16)(0xA100 + i);
        // The EMP image names the running firmware, 6.1.
        w[(0x380000 + 968) / 2] = 0x0006;
        w[(0x380000 + 970) / 2] = 0x0001;
        zkt::sim::BrenmoorNvm::FixChecksum(w, 2048);
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        // The tests read back every write of an 8 MiB update: more than the
        // command log's default byte budget holds.
        tools().SetLogLimits(zkt::sim::kModelCommandLogEntries, size_t(64) << 20);
        model().registers().Poke(BrenmoorModel::kRstctl, 0x1234);
        image_.resize(0x800000);
        memcpy(image_.data(), w.data(), image_.size());
    }
    // A structured device and a flat image for a transition to flat.
    void FlatTransition(std::vector<u8> &image)
    {
        // A structured device whose modules lie where a transition finds them:
        // the EMP image at 0x100000 with its FPA at 0x240000, module 7's flat
        // place at 0x380000, the NVM bank at 0x600000.
        Build("flash-size 8M\nflash-bar 0x1C8\nsr-size-code 6", kSecondGeneration);
        std::vector<u16> &w = words();
        w[11] = 0x8100;
        w[64] = 0x8240;
        w[65] = 0x0138;
        w[68] = 0x8380;
        w[69] = 0x0096; // module 7 of a flat NVM: 0x96 sectors
        w[66] = 0x8600;
        w[67] = 0x0010; // the NVM bank: 16 sectors
        w[45] = 0x1234; // ETrack ID
        w[46] = 0x8000;
        zkt::sim::BrenmoorNvm::FixChecksum(w, 32768);
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        model().registers().Poke(BrenmoorModel::kRstctl, 0x1234);
        // The flat image: its bank flat, the PFA at word 0x700, module 7 and the
        // NVM bank by their flat pointers, the transition firmware behind the
        // image's NVM bank of 16 sectors.
        image.assign(0x800000, 0xFF);
        memcpy(image.data(), w.data(), 0x10000);
        auto word = [&](u32 n) -> u16 & { return reinterpret_cast<u16 *>(image.data())[n]; };
        word(0) = 0x1040;
        word(16) = 0x0000; // not an image for the way back to structured
        word(64) = 0x0700;
        word(0x700) = 3; // PFA: its length, an empty list
        word(0x701) = 0xFFFF;
        word(0x702) = 0x5A5A;
        word(5) = 0x8380;
        word(67) = 0x0010;
        for (u32 i = 0; i < 0x138000; i += 0x1000)
            image[0x610000 + i] = (u8)(i >> 12);
        image[0x380000 + 0x50] = 0x77;
        image[0x600000 + 0x50] = 0x66;
    }
    std::vector<u8> image_;
};

TEST_F(NvmUpdateTest, StructuredUpdateWritesEveryModuleAndKeepsTheDevicesFields)
{
    Open();
    // New content in every module outside its first and last kilobyte.
    for (const Placed &p : kModules)
        for (u32 i = 0x400; i + 0x400 < p.size; i += 0x100)
            image_[p.at + i] = (u8)(p.module * 13 + i / 0x100);
    auto image_word = [&](u32 word) -> u16 & { return reinterpret_cast<u16 *>(image_.data())[word]; };
    image_word(0x300) = 0xBEEF;
    image_word(kLan + 1) = 0x0BAD; // the device's address wins
    image_word(0x586) = 0x7777;    // the device's PF allocation wins
    image_word(77) = 0x7FFF;       // no metadata module in the image
    image_word(9) = 0x8123;        // the device's module 3 pointer wins
    std::vector<u32> progress;
    static std::vector<u32> *seen;
    seen = &progress;
    tools().ClearLog();
    const std::string text = DebugOutput(0x880000, [&] {
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0x20,
                                             [](u32 percent) { seen->push_back(percent); }),
                  ZEL_SUCCESS);
    });
    EXPECT_NE(text.find("WARNING: None-ANVM image skipping Metadata module update.\n"), std::string::npos) << text;
    // Module order by the pointer words of their page writes.
    std::vector<u8> order;
    for (const auto &entry : tools().log())
        if (zkt::sim::DescGet16(entry.written, 2) == 0x0703 && zkt::sim::DescGet16(entry.written, 4) &&
            (order.empty() || order.back() != entry.written[17]))
            order.push_back(entry.written[17]);
    EXPECT_EQ(order, (std::vector<u8>{0, 9, 14, 15, 5, 12, 61, 4, 84, 86, 87, 11}))
        << "modules 0, 3, 5, 6, 7, 8, 10, 16 to 19 and 20 in ascending order";
    // Each module comes from where the image's pointer names it (module 3
    // from 0x123000) and lands where the device's own pointer does.
    for (const Placed &p : kModules)
        if (p.module != 12) {
            EXPECT_EQ(Byte(p.at + 0x1000), image_[(p.module == 3 ? 0x123000 : p.at) + 0x1000]) << p.module;
        }
    EXPECT_EQ(words()[0x300], 0xBEEF);
    EXPECT_EQ(words()[kLan + 1], 0xA100);
    EXPECT_NE(words()[0x586], 0x7777);
    EXPECT_EQ(words()[9], 0x8500);
    EXPECT_EQ(words()[zkt::sim::BrenmoorNvm::kChecksumWord], zkt::sim::BrenmoorNvm::Checksum(words(), 2048));
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u) << "the reset delay restored";
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100u);
    EXPECT_FALSE(hw_->nvm_transition);

    // A module that fails names itself in the status; the delay is restored.
    firmware().SetReturnCode(0x0702, 13, BrenmoorFirmware::kAlwaysAnswer);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0x20, nullptr), 0xC86A2F03u);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u);
}

// A device that had no preservation-rules module (20) when the structured
// update began gets the image's after the other modules; the slots in front
// of the module's own operations say which device the update meets.
struct PreservationRulesSlots {
    static inline ZEL_SLOT_FUNCTION real_supported, real_get;
    static inline bool missing_at_start, fail_second_get;
    static inline int supported_asks, get_asks;
    static u8 Supported(ADAPTER_HANDLE handle, u32 module)
    {
        if (module == 20 && supported_asks++ == 0 && missing_at_start)
            return 0;
        return reinterpret_cast<u8 (*)(ADAPTER_HANDLE, u32)>(real_supported)(handle, module);
    }
    static STATUS_CODE Get(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u8 **out, u32 *out_size)
    {
        if (module == 20 && ++get_asks == 2 && fail_second_get)
            return 0xC86A2010u;
        return reinterpret_cast<STATUS_CODE (*)(ADAPTER_HANDLE, u32, u8 *, u32, u8 **, u32 *)>(real_get)(
            handle, module, image, size, out, out_size);
    }
    static void Install(ADAPTER_HANDLE handle, bool missing, bool fail)
    {
        ADAPTER_FUNCTION_TABLE *table = &_ZelHandleToStructurePtr(handle)->Functions;
        real_supported = table->Slot[ZEL_SLOT_IsFlashModuleSupported];
        real_get = table->Slot[ZEL_SLOT_GetModuleFromComboImage];
        missing_at_start = missing;
        fail_second_get = fail;
        supported_asks = get_asks = 0;
        ZEL_SET_SLOT(table, IsFlashModuleSupported, Supported);
        ZEL_SET_SLOT(table, GetModuleFromComboImage, Get);
    }
};

TEST_F(NvmUpdateTest, PreservationRulesModuleIsWrittenOnceWhenTheDeviceHadNone)
{
    struct Case {
        bool missing_at_start;
        bool fail;
        STATUS_CODE expected;
        int module20_runs; // writes of module 20 (pointer word 11)
        const char *line;
    };
    const Case cases[] = {
        {false, false, ZEL_SUCCESS, 1, nullptr},
        {true, false, ZEL_SUCCESS, 2, "Updating module 20 (Preservation Rules module).\n"},
        {true, true, 0xC86A2F14u, 1, "ERROR 0xC86A2010: Failed to perform initial update of Preservation Rules Module\n"},
    };
    int one_run = 0; // page writes of module 20 in one update
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.missing_at_start << c.fail);
        Open();
        PreservationRulesSlots::Install(handle_, c.missing_at_start, c.fail);
        tools().ClearLog();
        STATUS_CODE status = 0;
        const std::string text = DebugOutput(0x880000, [&] {
            status = ZelWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0x20, nullptr);
        });
        EXPECT_EQ(status, c.expected) << text;
        int pages = 0;
        for (const auto &entry : tools().log())
            pages += zkt::sim::DescGet16(entry.written, 2) == 0x0703 && entry.written[17] == 11 &&
                     zkt::sim::DescGet16(entry.written, 4);
        if (!one_run)
            one_run = pages;
        ASSERT_GT(one_run, 0);
        EXPECT_EQ(pages, c.module20_runs * one_run);
        if (c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("Preservation Rules"), std::string::npos) << text;
        }
    }
    // Asked directly on a device without the module: nothing is written.
    PreservationRulesSlots::Install(handle_, true, false);
    tools().ClearLog();
    EXPECT_EQ(_ZelUlvoUpdatePreservationRulesModuleIfSupported(handle_, image_.data(), (u32)image_.size()),
              ZEL_SUCCESS);
    EXPECT_TRUE(tools().log().empty());
}

TEST_F(NvmUpdateTest, RefusalsBeforeAnythingIsWritten)
{
    Open();
    tools().ClearLog();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image_.data(), 0x3FFFFF, 0, nullptr), 0xC86A2010u);
    EXPECT_TRUE(tools().log().empty()) << "nothing sent for an image one byte short of 4 MiB";
    // A transition to structured needs the transition firmware.
    firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer);
    EXPECT_EQ(_ZelUlvoTransitionToStructuredNvm(handle_, image_.data(), (u32)image_.size(), 0, nullptr),
              0xC86A2010u);
    // A structured update validates the image unless told not to: a lower
    // security revision in module 7's header stops it before any module.
    const u32 header = 0x100000 + 0x138000 - 660;
    words()[(header + 40) / 2] = 5;
    image_[header + 40] = 4;
    image_[header + 41] = 0;
    tools().ClearLog();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0, nullptr), 0xC86A205Au);
    for (const auto &entry : tools().log())
        EXPECT_NE(zkt::sim::DescGet16(entry.written, 2), 0x0703) << "no module written";
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u);
}

// The update holds the firmware-reset delay at 31 and puts the device's own
// back at its end. The delay is read through the firmware, as it is
// written: a register BAR that fails a read, or one the open may not touch
// (the null register path of a driverless open), does not hide the value.
// A delay the firmware will not read is left alone: putting back a value
// never read would change the device's reset timing for good.
TEST_F(NvmUpdateTest, ResetDelayIsPutBackOnlyAsItWasRead)
{
    struct Case {
        const char *name;
        bool bar_read_fault, debug_read_refused, driverless;
    };
    const Case cases[] = {
        {"register BAR read fails", true, false, false},
        {"firmware refuses the read", false, true, false},
        {"driverless open without register access", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.driverless) {
            _ZelForceDriverlessModeOs();
            ASSERT_EQ(Reopen(kUpdateOpen | 0x2000), ZEL_SUCCESS);
        }
        model().registers().Poke(BrenmoorModel::kRstctl, 0x1234);
        if (c.bar_read_fault)
            model().injected_faults().FailRegisters(0, BrenmoorModel::kRstctl, BrenmoorModel::kRstctl,
                                                    zkt::sim::Faults::Access::Read, 1);
        if (c.debug_read_refused)
            firmware().SetReturnCode(0xFF03, ULVO_AQ_RC_EIO);
        // No transition firmware, and an image whose module 7 has a lower
        // security revision: refused before any module is written.
        firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer);
        const u32 header = 0x100000 + 0x138000 - 660;
        words()[(header + 40) / 2] = 5;
        image_[header + 40] = 4;
        image_[header + 41] = 0;
        EXPECT_EQ(_ZelUlvoWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0, nullptr),
                  0xC86A205Au);
        EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u);
    }
}

TEST_F(NvmUpdateTest, TransitionToFlatLoadsTheTransitionFirmwareAndKeepsThePfa)
{
    std::vector<u8> image;
    ASSERT_NO_FATAL_FAILURE(FlatTransition(image));
    auto word = [&](u32 n) -> u16 & { return reinterpret_cast<u16 *>(image.data())[n]; };
    firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer); // no transition firmware yet
    tools().ClearLog();
    STATUS_CODE status = 0;
    const std::string text = DebugOutput(0x880000, [&] {
        status = ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x0A, nullptr);
    });
    EXPECT_TRUE(status == ZEL_SUCCESS || status == 0x086A2057u || status == 0x086A2058u) << std::hex << status << text;
    // The transition firmware went in as the EMP image, the flash was
    // rearranged for flat, the PFA landed at word 0x6800, then the NVM bank
    // and module 7.
    EXPECT_EQ(Byte(0x100000 + 0x5000), 5);
    EXPECT_EQ(firmware().rearrangements, (std::vector<u8>{32}));
    EXPECT_EQ(words()[0x6800], 3);
    EXPECT_EQ(words()[0x6802], 0x5A5A);
    EXPECT_EQ(Byte(0x600000 + 0x50), 0x66);
    EXPECT_EQ(Byte(0x380000 + 0x50), 0x77);
    EXPECT_FALSE(hw_->nvm_transition);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u);

    // An interrupted transition goes on with the transition firmware
    // running; an image whose ETrack ID the device does not end up with
    // fails the update.
    word(45) = 0x4321;
    firmware().SetReturnCode(0x0706, 0, 0);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x0A, nullptr), 0xC86A2051u);

    // A word pointer to the image's NVM bank counts words, as every module
    // lookup does: the transition firmware lies 2 x 0x4000 + the bank's
    // size into the image, not 0x4000 + the bank's size.
    word(66) = 0x4000;
    for (u32 i = 0; i < 0x138000; i += 0x1000)
        image[0x18000 + i] = (u8)(0xA0 ^ (i >> 12));
    firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer);
    hw_->nvm_transition = true; // as the whole update sets it
    words()[0] &= ~0x1000;      // a structured device once more
    const std::string second = DebugOutput(0x880000, [&] {
        _ZelUlvoTransitionToFlatNvm(handle_, image.data(), (u32)image.size(), 0x0A, nullptr);
    });
    EXPECT_EQ(Byte(0x100000 + 0x5000), 0xA5) << second;
}

// The transition to flat holds the flash for writing from the preserved-field
// area to the flat image's last module: no other owner can take it between
// those steps. A second owner that takes the flash before them (after the
// rearrangement) has the transition refused before it writes any of them.
std::vector<std::pair<u32, int>> *g_owners_seen = nullptr;
BrenmoorFirmware *g_firmware = nullptr;
bool g_second_owner_at_ten = false;

TEST_F(NvmUpdateTest, TransitionToFlatHoldsTheFlashFromThePfaToTheLastModule)
{
    std::vector<u8> image;
    ASSERT_NO_FATAL_FAILURE(FlatTransition(image));
    firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer); // no transition firmware yet
    std::vector<std::pair<u32, int>> owners;
    g_owners_seen = &owners;
    g_firmware = &firmware();
    const ZEL_PROGRESS_CALLBACK progress = [](u32 done) {
        if (done == 10 && g_second_owner_at_ten)
            g_firmware->HoldNvm(BrenmoorFirmware::kPfQueue, 600000);
        g_owners_seen->push_back({done, g_firmware->nvm_owner()});
    };
    hw_->nvm_transition = true;
    _ZelUlvoTransitionToFlatNvm(handle_, image.data(), (u32)image.size(), 0x0A, progress);
    size_t held = 0;
    for (const auto &[done, owner] : owners) {
        if (done < 15)
            continue;
        held++;
        EXPECT_EQ(owner, BrenmoorFirmware::kToolsQueue) << "held at progress " << done;
    }
    EXPECT_GE(held, 2u) << "the preserved-field area and the flat image's modules";
    EXPECT_EQ(firmware().nvm_owner(), -1) << "given back at the end";

    // The second owner, on a fresh device: the preserved-field area and the
    // modules stay as they were.
    ASSERT_NO_FATAL_FAILURE(FlatTransition(image));
    firmware().SetReturnCode(0x0706, 3, BrenmoorFirmware::kAlwaysAnswer);
    g_firmware = &firmware();
    g_second_owner_at_ten = true;
    words()[0x6802] = 0x1111;
    const u8 module7 = Byte(0x380000 + 0x50);
    std::vector<u8> changed = image;
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string text = DebugOutput(0x880000, [&] {
        hw_->nvm_transition = true;
        status = _ZelUlvoTransitionToFlatNvm(handle_, changed.data(), (u32)changed.size(), 0x0A, progress);
    });
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_NE(text.find("Can't acquire flash ownership for write.\n"), std::string::npos)
        << std::hex << status << " " << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    EXPECT_EQ(words()[0x6802], 0x1111) << "no preserved-field area written";
    EXPECT_EQ(Byte(0x380000 + 0x50), module7) << "module 7 not written";
    EXPECT_EQ(firmware().nvm_owner(), BrenmoorFirmware::kPfQueue) << "the second owner keeps the flash";
    firmware().HoldNvm(-1, 0);
    g_owners_seen = nullptr;
    g_firmware = nullptr;
    g_second_owner_at_ten = false;
}

TEST_F(NvmUpdateTest, TransitionBackToStructuredRearrangesAndWritesEveryModule)
{
    Open();
    // The device is flat now and its transition firmware runs; the image
    // is structured.
    words()[0] |= 0x1000;
    for (const Placed &p : kModules)
        image_[p.at + 0x1000] = (u8)(0x40 + p.module);
    tools().ClearLog();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image_.data(), (u32)image_.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(firmware().rearrangements, (std::vector<u8>{64}));
    EXPECT_EQ(words()[0] & 0x1000, 0) << "structured again";
    for (const Placed &p : kModules)
        EXPECT_EQ(Byte(p.at + 0x1000), 0x40 + p.module) << p.module;
    EXPECT_FALSE(hw_->nvm_transition);
    EXPECT_EQ(model().registers().Peek(BrenmoorModel::kRstctl), 0x1234u);
}

TEST_F(NvmUpdateTest, SettingsForAFlatNvmAndTheTransitionFirmware)
{
    struct Case {
        const char *settings;
        u8 flat;
        bool transition_firmware;
    };
    const Case cases[] = {{"flash-size 4M", 0, true}, {"flash-size 4M\nnvm-flat yes\ntransition-firmware no", 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        Build(c.settings, kSecondGeneration);
        ASSERT_EQ(Reopen(kUpdateOpen), ZEL_SUCCESS);
        u8 flat = 0xEE;
        ASSERT_EQ(_ZelUlvoIsFlatNvmImage(handle_, &flat, nullptr, 0), ZEL_SUCCESS);
        EXPECT_EQ(flat, c.flat);
        EXPECT_EQ(_ZelUlvoIsTransitionFwRunning(handle_) != 0, c.transition_firmware);
    }
}

TEST_F(NvmUpdateTest, EmpPreUpdateOnlyForTheDoubleUpdateImageOfTheRunningVersion)
{
    Open();
    // The image's FPA of the EMP image (module 29, at 0x600000) carries the
    // header of the double update: device 0x4E30, LAD module ID 1, and the
    // running version 6.1.
    const u32 fpa = 0x600000;
    auto header = [&](u16 device, u32 lad, u16 major) {
        image_[fpa + 644] = (u8)device;
        image_[fpa + 645] = (u8)(device >> 8);
        memcpy(&image_[fpa + 60], &lad, 4);
        image_[fpa + 968] = (u8)major;
        image_[fpa + 969] = 0;
        image_[fpa + 970] = 1;
        image_[fpa + 971] = 0;
    };
    for (u32 i = 0x1000; i < 0x2000; i++)
        image_[fpa + i] = (u8)(i * 3);
    struct Case {
        u16 device;
        u32 lad;
        u16 major;
        bool written;
    };
    const Case cases[] = {{0x4E31, 1, 6, false}, {0x4E30, 2, 6, false}, {0x4E30, 1, 7, false}, {0x4E30, 0xC0000001u, 6, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lad);
        header(c.device, c.lad, c.major);
        tools().ClearLog();
        ASSERT_EQ(_ZelUlvoPreUpdateEmpImage(handle_, image_.data(), (u32)image_.size()), ZEL_SUCCESS);
        u32 pages = 0;
        for (const auto &entry : tools().log())
            pages += zkt::sim::DescGet16(entry.written, 2) == 0x0703 && entry.written[17] == 11;
        EXPECT_EQ(pages != 0, c.written);
    }
    EXPECT_EQ(Byte(0x380000 + 0x1001), image_[fpa + 0x1001]) << "the FPA's content went in as the EMP image";
}

} // namespace
} // namespace zkt::test
