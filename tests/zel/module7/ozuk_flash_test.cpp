// The 100-gigabit flash through the firmware: banks, pointer words and
// active copies on the device and in image buffers, image kinds, module
// reads in 4 KiB-aligned chunks with busy retries, whole-flash reads, the
// flash window, and module updates (erase, pages, events, refusals).
#include <functional>
#include <fstream>
#include <numeric>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueDescriptor;
using zkt::test::OzukHostTest;

class OzukFlash : public OzukHostTest {
protected:
    OzukFirmware &firmware(u8 device) { return Model(device).firmware(); }
    std::vector<QueueDescriptor> Sent(u8 device, u16 opcode, int type = -1) { return SentTo(device, opcode, type); }
    // An image buffer of two banks with the given first bytes, bank 0 with
    // the given pointer and size words of module 14 and control word.
    static std::vector<u8> Image(u8 bank0, u8 bank1, u16 pointer = 0x8010, u16 sectors = 1, u32 size = 0x30000)
    {
        std::vector<u8> image(size, 0);
        image[0] = bank0;
        image[0x10000] = bank1;
        image[2 * 0x42] = (u8)pointer;
        image[2 * 0x42 + 1] = (u8)(pointer >> 8);
        image[2 * 0x43] = (u8)sectors;
        return image;
    }
};

TEST_F(OzukFlash, BanksPointersAndCopiesInImages)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    struct BankCase {
        u8 bank0, bank1;
        STATUS_CODE status;
        u32 offset;
        const char *message;
    } banks[] = {
        {0x40, 0x40, 0xC86A200Fu, 0, "both banks marked valid"},
        {0x80, 0x00, 0xC86A200Fu, 0, "both banks marked not valid"},
        {0x00, 0x7F, ZEL_SUCCESS, 0x10000, nullptr},
        {0x68, 0x00, ZEL_SUCCESS, 0, nullptr},
    };
    for (const BankCase &c : banks) {
        std::vector<u8> image = Image(c.bank0, c.bank1);
        u32 offset = 77;
        std::string out = DebugOutput(0x80000, [&] {
            EXPECT_EQ(_ZelOzukGetShadowRamValidBankOffsetFromImage(image.data(), (u32)image.size(), &offset),
                      c.status);
        });
        if (c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(offset, c.offset);
    }
    // A buffer that does not reach bank 1's first byte is refused.
    std::vector<u8> short_image = Image(0x40, 0x00);
    u32 offset = 0;
    EXPECT_EQ(_ZelOzukGetShadowRamValidBankOffsetFromImage(short_image.data(), 0x10000, &offset),
              ZEL_INVALID_PARAMETER);
    // Pointer words: in sectors with bit 15, else in words; control word
    // 0x0068 makes the NVM module's second copy active.
    struct PointerCase {
        u16 pointer;
        u8 control;
        u32 offset;
    } pointers[] = {{0x8010, 0x40, 0x10000}, {0x0010, 0x40, 0x20}, {0x8010, 0x68, 0x11000}};
    for (const PointerCase &c : pointers) {
        std::vector<u8> image = Image(c.control, 0x00, c.pointer);
        EXPECT_EQ(_ZelOzukGetFlashModuleOffsetFromImage(handle_, image.data(), (u32)image.size(), 14, &offset),
                  ZEL_SUCCESS);
        EXPECT_EQ(offset, c.offset) << std::hex << c.pointer;
        u8 *module = nullptr;
        u32 size = 0;
        EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 14, image.data(), (u32)image.size(), &module, &size),
                  ZEL_SUCCESS);
        EXPECT_EQ(module, image.data() + c.offset);
        EXPECT_EQ(size, 0x1000u);
    }
    // A module whose end lies beyond the image is refused where it is taken
    // out: the update and the verification use the whole module, so the one
    // check here keeps every caller inside the buffer.
    std::vector<u8> image = Image(0x40, 0x00, 0x8010, 0x30);
    u8 *module = nullptr;
    u32 size = 0;
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 14, image.data(), (u32)image.size(), &module, &size),
              0xC86A2010u);
    EXPECT_EQ(module, nullptr);
}

// An image that reaches bank 1's first byte but not its pointer, size or
// control words: those words are not read past the buffer's end, and the
// module cannot be found in it.
TEST_F(OzukFlash, ShortImageWordsStayInsideTheBuffer)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    for (u32 size : {0x10001u, 0x10002u, 0x10086u, 0x10087u}) {
        std::vector<u8> image(size, 0);
        image[0x10000] = 0x40; // bank 1 valid
        u32 out = 0x77, offset = 0x77;
        EXPECT_EQ(_ZelOzukGetFlashModuleSizeFromBuffer(handle_, 14, image.data(), size, &out), 0xC86A2010u)
            << std::hex << size;
        EXPECT_EQ(out, 0x77u);
        EXPECT_NE(_ZelOzukGetFlashModuleOffsetFromImage(handle_, image.data(), size, 14, &offset), ZEL_SUCCESS)
            << std::hex << size;
        u8 *module = nullptr;
        u32 module_size = 0;
        EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 14, image.data(), size, &module, &module_size), 0xC86A2010u);
        EXPECT_EQ(module, nullptr);
    }
}

TEST_F(OzukFlash, ImageKindsAndSupportedModules)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    std::vector<u8> bytes(20, 0);
    u32 type = 0;
    EXPECT_EQ(_ZelOzukGetFlashImageType(bytes.data(), 19, &type), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelOzukGetFlashImageType(bytes.data(), 20, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 2u);
    bytes[16] = 0x5A, bytes[17] = 0xA5, bytes[18] = 0xF0, bytes[19] = 0x0F;
    EXPECT_EQ(ZelGetFlashImageType(handle_, bytes.data(), 20, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 1u);
    bytes[0] = 1;
    EXPECT_EQ(_ZelOzukGetFlashImageType(bytes.data(), 20, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 3u);
    const u8 package[16] = {0xF0, 0x18, 0x87, 0x8C, 0xCB, 0x7D, 0x49, 0x43,
                            0x98, 0x00, 0xA0, 0x2F, 0x05, 0x9A, 0xCA, 0x02};
    memcpy(bytes.data(), package, 16);
    EXPECT_EQ(_ZelOzukGetFlashImageType(bytes.data(), 20, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 4u);
    for (u32 module : {0u, 7u, 13u, 14u})
        EXPECT_TRUE(ZelIsFlashModuleSupported(handle_, module)) << module;
    EXPECT_FALSE(ZelIsFlashModuleSupported(handle_, 1));
    EXPECT_TRUE(_ZelOzukIsFlashModuleSigned(handle_, 7));
    EXPECT_FALSE(_ZelOzukIsFlashModuleSigned(handle_, 13));
    Release();
    // Multi-port mode has no option ROM.
    ASSERT_EQ(Open(14, 0x20000000), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsFlashModuleSupported(handle_, 7));
    u32 offset = 0;
    EXPECT_EQ(_ZelOzukGetFlashModuleOffset(handle_, 7, &offset), ZEL_INVALID_PARAMETER);
}

TEST_F(OzukFlash, ModuleReadsFollowTheActiveCopy)
{
    for (u8 control : {0x00, 0x20}) {
        SCOPED_TRACE(int(control));
        firmware(13).nvm.Build(control);
        ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
        u32 offset = 0, size = 0;
        ASSERT_TRUE(firmware(13).nvm.Module(0x42, &offset, &size));
        u32 device_offset = 0;
        EXPECT_EQ(ZelGetFlashModuleOffset(handle_, 14, &device_offset), ZEL_SUCCESS);
        EXPECT_EQ(device_offset, offset);
        std::vector<u8> module(size);
        ASSERT_EQ(ZelReadFlashModule(handle_, 14, 0, module.data(), size), ZEL_SUCCESS);
        // The module as read and the image's bytes at the active copy, compared by cmp.
        const std::vector<u8> &image = firmware(13).nvm.image();
        const std::string read = scratch_.file("module.bin"), expected = scratch_.file("copy.bin");
        std::ofstream(read, std::ios::binary).write(reinterpret_cast<const char *>(module.data()), size);
        std::ofstream(expected, std::ios::binary)
            .write(reinterpret_cast<const char *>(image.data() + offset), size);
        zkt::test::PythonProcess cmp;
        ASSERT_TRUE(cmp.StartProgram("cmp", {read, expected}, true));
        EXPECT_EQ(cmp.Wait(), 0);
        Release();
    }
}

TEST_F(OzukFlash, ModuleReadChunksEdgesAndABusyNvm)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    fw.ClearCommands();
    std::vector<u8> buffer(6000);
    ASSERT_EQ(ZelReadFlashModule(handle_, 14, 0x0F00, buffer.data(), 6000), ZEL_SUCCESS);
    const auto reads = Sent(13, 0x0701, 0x42);
    ASSERT_EQ(reads.size(), 3u);
    const u16 lengths[3] = {256, 4096, 1648};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(zkt::sim::DescGet16(reads[i], 22), lengths[i]);
        EXPECT_EQ(reads[i][19] & 1, i == 2 ? 1 : 0) << i;
        EXPECT_EQ(zkt::sim::DescGet16(reads[i], 20), 0x42);
    }
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 14, &size), ZEL_SUCCESS);
    std::vector<u8> untouched(16, 0xA5);
    EXPECT_EQ(ZelReadFlashModule(handle_, 14, size, untouched.data(), 16), ZEL_SUCCESS);
    EXPECT_EQ(untouched, std::vector<u8>(16, 0xA5));
    EXPECT_EQ(ZelReadFlashModule(handle_, 14, size - 8, untouched.data(), 16), ZEL_INVALID_PARAMETER);
    // A busy NVM: four give-backs of 50 ms, then the read fails.
    Model(13).SetNvmBusy(100);
    EXPECT_EQ(Model(13).registers().Peek(0x82004) >> 16, 12u);
    fw.ClearCommands();
    u64 start = 0, end = 0;
    sim_->clock.Now(&start);
    EXPECT_EQ(ZelReadFlashModule(handle_, 14, 0, buffer.data(), 16), 0xC86A0A02u);
    sim_->clock.Now(&end);
    EXPECT_EQ(Sent(13, 0x0701, 0x42).size(), 5u);
    // Given back after the size word's read, for each of the four retries and at the end.
    EXPECT_EQ(Sent(13, 0x0009).size(), 6u);
    EXPECT_GE((end - start) / 1000000, 200u);
    Model(13).SetNvmBusy(0);
}

// Each failing module read names its status in "ERROR: NVM Module read
// failed": the argument checks as well as the reads. An ownership that
// cannot be taken again after a busy firmware gave it back ends the read with
// the acquire's own status, not with the one of a first acquire that failed.
TEST_F(OzukFlash, ModuleReadFailuresReportTheirStatus)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 14, &size), ZEL_SUCCESS);
    std::vector<u8> buffer(16);
    // The NVM busy for every module read; once a read came back busy, the
    // resource requests are refused (return code 1).
    const auto refuse_the_retake = [&] {
        Model(13).SetNvmBusy(100);
        fw.observers.push_back([this](const OzukFirmware::Command &command) {
            if (zkt::sim::DescGet16(command.request, 2) == 0x0701 && zkt::sim::DescGet16(command.answer, 6) == 12)
                Model(13).faults().Arm(0x0008, {zkt::sim::QueueFault::Kind::ReturnCode, 1},
                                       zkt::sim::QueueFaults::kAlways);
        });
    };
    const struct {
        const char *name;
        u32 module, offset;
        std::function<void()> arrange;
        STATUS_CODE status;
    } cases[] = {
        {"module not supported", 0x7FFF, 0, nullptr, ZEL_INVALID_PARAMETER},
        {"range beyond the module", 14, size - 8, nullptr, ZEL_INVALID_PARAMETER},
        {"ownership not taken again", 14, 0, refuse_the_retake, 0xC86A0009u},
        // The first chunk's ownership refused (after the size read's): the
        // read's own "resource is unavailable".
        {"ownership not taken", 14, 0,
         [&] { Model(13).injected_faults().AnswerCommand("firmware", 0x0008, 1, zkt::sim::Faults::kEvery, 1); },
         0xC86A2014u},
        // A chunk refused by a firmware that is not busy: no retry.
        {"chunk refused", 14, 0, [&] { Model(13).injected_faults().AnswerCommand("firmware", 0x0701, 5, 1, 1); },
         0xC86A0A02u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange)
            c.arrange();
        const std::string out = DebugOutput(0x80000, [&] {
            EXPECT_EQ(_ZelOzukReadFlashModule(handle_, c.module, c.offset, buffer.data(), 16), c.status);
        });
        char line[64];
        snprintf(line, sizeof(line), "ERROR: NVM Module read failed (0x%X)\n", c.status);
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(block().FlashOwnershipHeld, 0) << "ownership given back";
        EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
        fw.observers.clear();
        Model(13).faults().Clear();
        Model(13).injected_faults().Clear();
        Model(13).SetNvmBusy(0);
    }
}

// The whole flash by pages on a firmware that refuses the first page: not
// busy, the read ends at once with "ERROR: Read flash failed"; busy five
// times, after four ownership cycles with "ERROR: AQ 0x0701 failed". Both
// give 0xC86A0A02 and give the NVM and the tools ring back.
TEST_F(OzukFlash, WholeFlashPageRefusals)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    std::vector<u8> flash(size);
    const struct {
        const char *line;
        std::function<void()> arrange;
        size_t reads;
    } cases[] = {
        {"ERROR: Read flash failed (0xC86A0A02)",
         [&] { Model(13).injected_faults().AnswerCommand("firmware", 0x0701, 5); }, 1},
        // Return code 12: the firmware is busy.
        {"ERROR: AQ 0x0701 failed", [&] { Model(13).injected_faults().AnswerCommand("firmware", 0x0701, 12, 5); },
         5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        c.arrange();
        fw.ClearCommands();
        u32 length = size;
        const std::string out = DebugOutput(0x80000, [&] {
            EXPECT_EQ(_ZelOzukReadFlashImageByPages(handle_, flash.data(), &length, nullptr), 0xC86A0A02u);
        });
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(Sent(13, 0x0701).size(), c.reads);
        EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
        EXPECT_EQ(block().FlashOwnershipHeld, 0);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        Model(13).injected_faults().Clear();
        Model(13).SetNvmBusy(0);
    }
}

// A single read whose tools-queue reference fails takes no flash ownership
// (the register window's claim word shows another owner for the read's own
// claim only, so an ownership taken after it would go through).
TEST_F(OzukFlash, SingleReadWithoutTheToolsQueueTakesNoOwnership)
{
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 1);
    int claims_refused = 1;
    Model(0).registers().OnRead(0x82000, [&claims_refused](u64, u32 value) {
        return claims_refused-- > 0 ? 0xBABABABAu : value;
    });
    firmware(0).ClearCommands();
    u8 value = 0;
    EXPECT_EQ(_ZelOzukReadFlash8(handle_, 0, &value), ZEL_RESOURCE_UNAVAILABLE);
    EXPECT_EQ(claims_refused, 0) << "the read's own claim was refused";
    EXPECT_TRUE(Sent(0, 0x0008).empty()) << "no NVM request went out";
    EXPECT_EQ(block().FlashOwnershipHeld, 0);
    Model(0).registers().OnRead(0x82000, [](u64, u32 value) { return value; });
}

TEST_F(OzukFlash, WholeFlashByPagesAndThroughTheWindow)
{
    // A flash of 1 MiB keeps the page reads few.
    firmware(15).nvm.image().resize(1u << 20);
    ASSERT_EQ(Open(15, 0x20000000), ZEL_SUCCESS);
    ASSERT_NE(adapter().Flash.FlashMappedAddress, nullptr) << "the window is mapped at open";
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 1u << 20) << "found by the halving search";
    const std::vector<u8> &image = firmware(15).nvm.image();
    u16 word = 0;
    ASSERT_EQ(ZelReadFlash16(handle_, 0x10000, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, image[0x10000] | image[0x10001] << 8);
    std::vector<u8> flash(size);
    u32 room = size - 1;
    EXPECT_EQ(ZelReadFlashImage(handle_, flash.data(), &room, nullptr), 0xC86A0002u);
    EXPECT_EQ(room, size);
    firmware(15).ClearCommands();
    ASSERT_EQ(_ZelOzukReadFlashImageByPages(handle_, flash.data(), &room, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Sent(15, 0x0701).size(), 256u);
    EXPECT_TRUE(flash == image);
}

// The open tells each flash step it enters, where the window lies, the
// identity it gives a flash reached through the controller and whether the
// window was mapped, in that order.
TEST_F(OzukFlash, OpenSaysEachFlashStepInOrder)
{
    firmware(15).nvm.image().resize(1u << 20);
    const std::string text =
        DebugOutput(0x10000 | 0x80000, [&] { ASSERT_EQ(Open(15, 0x20000000), ZEL_SUCCESS); });
    size_t at = 0;
    for (const char *line : {"Entering: _ZelOzukStoreFlashAddress\n", "Flash Physical Address: ",
                             "Entering: _ZelOzukMapAndIdFlash\n", "Estimated flash size: 0x100000\n",
                             "Flash ID: 0xFAFA Size: 0x00100000; read using SPI controller.\n", "Flash was mapped.\n"}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << text;
        at = found;
    }
}

TEST_F(OzukFlash, WholeFlashByWordsAndWordsOfAnImage)
{
    firmware(15).nvm.image().resize(0x20000); // both banks only
    ASSERT_EQ(Open(15, 0x20000000), ZEL_SUCCESS);
    std::vector<u8> flash(0x20000);
    u32 room = 0x1FFFF;
    EXPECT_EQ(_ZelOzukReadFlashImage(handle_, flash.data(), &room, nullptr), 0xC86A0002u);
    EXPECT_EQ(room, 0x20000u);
    std::vector<u8> percents;
    static std::vector<u8> *seen;
    seen = &percents;
    ASSERT_EQ(_ZelOzukReadFlashImage(handle_, flash.data(), &room, [](u32 percent) { seen->push_back((u8)percent); }),
              ZEL_SUCCESS);
    EXPECT_TRUE(flash == firmware(15).nvm.image());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    const u16 image[4] = {7, 8, 9, 10};
    u16 word = 0;
    EXPECT_EQ(_ZelOzukReadWord(handle_, 3, &word, image, 4), ZEL_SUCCESS);
    EXPECT_EQ(word, 10);
    EXPECT_EQ(_ZelOzukReadWord(handle_, 4, &word, image, 4), 0xC86A200Au);
    EXPECT_EQ(_ZelOzukReadWord(handle_, 0x2D, &word, nullptr, 0), ZEL_SUCCESS);
    EXPECT_EQ(word, firmware(15).nvm.Word(0x2D));
}

TEST_F(OzukFlash, ModuleUpdatesEraseWriteAndRefuse)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    u32 offset = 0, size = 0;
    ASSERT_TRUE(fw.nvm.Module(0x46, &offset, &size));
    // 8193 bytes at the netlist's start: pages of 4096, 4096 and 1.
    std::vector<u8> data(8193);
    std::iota(data.begin(), data.end(), 0);
    fw.ClearCommands();
    ASSERT_EQ(ZelUpdateFlashModule(handle_, 13, data.data(), (u32)data.size()), ZEL_SUCCESS);
    std::vector<u32> pages;
    for (const QueueDescriptor &d : Sent(13, 0x0703))
        pages.push_back(zkt::sim::DescGet16(d, 22));
    EXPECT_EQ(pages, (std::vector<u32>{4096, 4096, 1}));
    EXPECT_EQ(Sent(13, 0x0702).size(), 1u);
    EXPECT_EQ(fw.activation_flags, 0x22) << "the netlist's default flags activate it";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), fw.nvm.image().begin() + offset));
    EXPECT_EQ(fw.nvm.image()[offset + data.size()], 0xFF) << "the rest was erased";
    // 16 bytes at 0x100: the whole module is read, erased and written again.
    fw.ClearCommands();
    std::vector<u8> patch(16, 0xC3);
    ASSERT_EQ(_ZelOzukUpdateFlashModuleEx(handle_, 13, 0x100, patch.data(), 16, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(Sent(13, 0x0701, 0x46).size(), size / 4096) << "the whole module read first";
    EXPECT_EQ(Sent(13, 0x0703).size(), size / 4096);
    EXPECT_EQ(fw.nvm.image()[offset + 0x100], 0xC3);
    EXPECT_EQ(fw.nvm.image()[offset + 0x0FF], data[0xFF]);
    EXPECT_EQ(fw.nvm.image()[offset + 0x110], data[0x110]);
    // Module 0 and a range past the module: refused, nothing erased.
    fw.ClearCommands();
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 0, patch.data(), 16, 0x80), 0xC86A2F00u);
    EXPECT_EQ(_ZelOzukUpdateFlashModuleEx(handle_, 13, size - 8, patch.data(), 16, 0x80), 0xC86A2F0Du);
    EXPECT_TRUE(Sent(13, 0x0702).empty());
    // Events of other opcodes before each completion are passed over.
    fw.interleaved_events = 3;
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 13, data.data(), 4096, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(fw.nvm.image()[offset + 4095], data[4095]);
    fw.interleaved_events = 0;
    // The NVM module's last page reports the reset it needs.
    Model(13).firmware().reset_type_perst = 1;
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 14, patch.data(), 16, 0x80), ZEL_SUCCESS);
    EXPECT_EQ(block().RequiredResetType, 2);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
}

// A module update the firmware refuses part-way reports 0xC86A2F00 OR the
// module and gives the NVM and the tools ring back: a refused erase writes
// no page; a refused page is sent again after the NVM was given back and
// taken again, up to the fourth refusal of the write; a refused retaking
// ends the write with its status.
TEST_F(OzukFlash, ModuleUpdateRefusalsGiveTheNvmBack)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    std::vector<u8> data(8192, 0x6B);
    struct Case {
        const char *refused;
        u16 opcode;
        u32 count, spared;
        STATUS_CODE status;
        size_t pages; // update commands sent
    } cases[] = {
        {"erase", 0x0702, 1, 0, 0xC86A2F0Du, 0},
        {"a page three times", 0x0703, 3, 0, ZEL_SUCCESS, 5},
        {"a page four times", 0x0703, 4, 0, 0xC86A2F0Du, 4},
        {"the NVM taken again", 0x0008, zkt::sim::Faults::kEvery, 4, 0xC86A2F0Du, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refused);
        fw.ClearCommands();
        Model(13).injected_faults().AnswerCommand("firmware", c.opcode, 0x05, c.count, c.spared);
        if (c.opcode == 0x0008)
            Model(13).injected_faults().AnswerCommand("firmware", 0x0703, 0x05, 1);
        EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 13, data.data(), (u32)data.size(), 0x80), c.status);
        if (c.opcode != 0x0008) { // the retaking's retries overrun the command log
            EXPECT_EQ(Sent(13, 0x0703).size(), c.pages);
        }
        EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1) << "the NVM stayed taken";
        EXPECT_EQ(block().FlashOwnershipHeld, 0);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
        Model(13).injected_faults().Clear();
    }
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 13, data.data(), (u32)data.size(), 0x80), ZEL_SUCCESS);
}

// A command whose completion event never comes runs its wait into the
// time-out (a minute of virtual time): the wait says the command was not
// confirmed, the step fails with its own message (an erase names the module
// it could not erase), the NVM and the tools ring are given back, and an
// update ends at that step.
TEST_F(OzukFlash, ACommandWhoseEventNeverComesFailsAtTheTimeOut)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    std::vector<u8> data(4096, 0x6B);
    const auto update = [&](u32 flags) {
        return [&, flags] { return ZelUpdateFlashModuleEx(handle_, 13, data.data(), (u32)data.size(), flags); };
    };
    struct Case {
        const char *call;
        u16 withheld;
        std::function<STATUS_CODE()> run;
        STATUS_CODE status;
        std::vector<std::string> lines;
        size_t pages;
    } cases[] = {
        {"erase", 0x0702, [&] { return _ZelOzukEraseFlashModuleFpa(handle_, 13); }, 0xC86A0A02u,
         {"ERROR: _ZelOzukEraseFlashModuleFpa c86a0a02 \n", "ERROR: NVM module 13 erase failed 0xC86A0A02\n"}, 0},
        {"update, erase", 0x0702, update(0x80), 0xC86A2F0Du,
         {"ERROR: NVM module 13 erase failed 0xC86A0A02\n", "ERROR: NVM Module (0xD) update failed (0xC86A0A02).\n"},
         0},
        {"update, page", 0x0703, update(0x80), 0xC86A2F0Du, {"ERROR: NVM module 13 write failed 0xC86A0A02\n"}, 1},
        {"update, activation", 0x0707, update(0x4080), 0xC86A2F0Du,
         {"Write activate function failed with error 0xc86a0a02\n"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        fw.ClearCommands();
        Model(13).injected_faults().WithholdEvents("firmware", c.withheld);
        const u64 start = sim_->clock.Peek();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string out = DebugOutput(0x80000, [&] { status = c.run(); });
        EXPECT_EQ(status, c.status);
        EXPECT_GE(sim_->clock.Peek() - start, 60000 * 1000000ull) << "failed before the time-out";
        EXPECT_NE(out.find("ERROR: Failed to confirm CQ NVM cmd 0xC86A0A02 - "), std::string::npos) << out;
        for (const std::string &line : c.lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
        EXPECT_EQ(Sent(13, 0x0702).size(), 1u);
        EXPECT_EQ(Sent(13, 0x0703).size(), c.pages);
        EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1) << "the NVM stayed taken";
        EXPECT_EQ(block().FlashOwnershipHeld, 0);
        EXPECT_EQ(block().ToolsQueueReferences, 0);
    }
    EXPECT_EQ(ZelUpdateFlashModuleEx(handle_, 13, data.data(), (u32)data.size(), 0x80), ZEL_SUCCESS);
}

TEST_F(OzukFlash, PendingUpdatesAndTheRollbackBeforeAnUpdate)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    auto set_pending = [&](std::initializer_list<u16> ids) {
        std::erase_if(fw.device_caps, [](const zkt::sim::FirmwareCapability &c) {
            return c.id == 73 || c.id == 75 || c.id == 77;
        });
        for (u16 id : ids) {
            zkt::sim::FirmwareCapability cap;
            cap.id = id;
            zkt::sim::OverrideCapability(&fw.device_caps, cap);
        }
    };
    struct Case {
        std::initializer_list<u16> ids;
        u32 bits;
    } cases[] = {{{}, 0}, {{73}, 0x200000}, {{75}, 0x80000}, {{77}, 0x100000}, {{73, 75, 77}, 0x380000}};
    for (const Case &c : cases) {
        set_pending(c.ids);
        u32 pending = 0x1; // the caller's bits stay
        ASSERT_EQ(ZelIsPendingUpdate(handle_, &pending), ZEL_SUCCESS);
        EXPECT_EQ(pending, c.bits | 0x1);
    }
    // A pending update is rolled back before the module is erased only
    // when the update asks for it.
    std::vector<u8> patch(16, 0x5A);
    for (u32 flags : {0x80u, 0x80u | 0x40000u}) {
        SCOPED_TRACE(flags);
        set_pending({73});
        fw.ClearCommands();
        ASSERT_EQ(_ZelOzukUpdateFlashModuleEx(handle_, 13, 0, patch.data(), 16, flags), ZEL_SUCCESS);
        const std::vector<u16> opcodes = fw.Opcodes();
        const auto erase = std::find(opcodes.begin(), opcodes.end(), 0x0702);
        const auto activate = std::find(opcodes.begin(), opcodes.end(), 0x0707);
        if (flags & 0x40000) {
            ASSERT_TRUE(activate < erase) << "write-activate before the erase";
            EXPECT_EQ(zkt::sim::DescGet16(Sent(13, 0x0707)[0], 18) >> 8, 0x46);
        } else {
            EXPECT_EQ(activate, opcodes.end()) << "these flags activate nothing";
        }
    }
    // Nothing pending: no rollback even when asked.
    set_pending({});
    fw.ClearCommands();
    ASSERT_EQ(_ZelOzukUpdateFlashModuleEx(handle_, 13, 0, patch.data(), 16, 0x80 | 0x40000), ZEL_SUCCESS);
    EXPECT_TRUE(Sent(13, 0x0707).empty());
    // A failed rollback fails the update before anything is erased.
    set_pending({77});
    zkt::sim::QueueFault fault;
    fault.return_code = 5;
    Model(13).faults().Arm(0x0707, fault);
    fw.ClearCommands();
    EXPECT_EQ(_ZelOzukUpdateFlashModuleEx(handle_, 13, 0, patch.data(), 16, 0x80 | 0x40000), 0xC86A2F0Du);
    EXPECT_TRUE(Sent(13, 0x0702).empty());
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
}

TEST_F(OzukFlash, NoEventWaitThroughTheRegisterWindow)
{
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 1);
    std::vector<u8> data(100, 0x3C);
    ASSERT_EQ(ZelUpdateFlashModuleEx(handle_, 13, data.data(), 100, 0x80), ZEL_SUCCESS);
    u32 offset = 0, size = 0;
    ASSERT_TRUE(firmware(0).nvm.Module(0x46, &offset, &size));
    EXPECT_EQ(firmware(0).nvm.image()[offset + 99], 0x3C);
    EXPECT_EQ(_ZelOzukWaitForEventCompletion(handle_, 0x0702), ZEL_SUCCESS);
}

// In programming mode through the register window a module write sets the
// debug window's enable bit before its pages and clears it after them, each
// over the register as read: one that cannot be read is not written over
// zeros, which would drop the register's other bits (or leave the bit set
// with the rest cleared), and the write answers the read's failure.
TEST_F(OzukFlash, DebugWindowBitIsNotWrittenOverAFailedRead)
{
    struct Row {
        u32 skip;      // reads of the register that succeed first
        u32 value;     // the register afterwards
        size_t pages;  // pages sent
    };
    const Row rows[] = {{0, 0x10, 0}, {1, 0x11, 1}};
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    ASSERT_EQ(block().RegisterWindowToolsQueue, 1);
    block().ProgrammingMode1 = 1;
    std::vector<u8> data(100, 0x5A);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.skip);
        Model(0).registers().Poke(0xB6138, 0x10);
        firmware(0).ClearCommands();
        Model(0).injected_faults().FailRegisters(0, 0xB6138, 0xB6138, zkt::sim::Faults::Access::Read, 1, row.skip);
        u32 length = (u32)data.size();
        EXPECT_NE(_ZelOzukWriteFlashModule(handle_, 13, data.data(), &length, 0), ZEL_SUCCESS);
        EXPECT_EQ(Model(0).registers().Peek(0xB6138), row.value);
        EXPECT_EQ(Sent(0, 0x0703).size(), row.pages);
        EXPECT_EQ(firmware(0).ResourceOwner(OZUK_RES_NVM), -1);
    }
}

// The flash window lies in the register BAR this open maps. An open whose
// registers go through the OS network driver maps none and has no register
// address; the window was reckoned from 0 all the same, and in the NVM debug
// mode the flash size query mapped 16 MiB of host memory at 16 MiB as the
// flash and handed it out as the flash's address.
TEST_F(OzukFlash, ABaseDriverOpenHasNoFlashWindow)
{
    StopHost();
    StartHostFromText(zkt::test::OzukFunctionsTopology(
        {{0, "  driver ozuk\n  setting flash-window on\n  setting debug-nvm yes\n"}}));
    // The network driver's space: the 32 MiB of BAR 0's registers, then the NVM.
    sim_->netdrivers.Nvm(sim_->Function("0004:00:00.0")->address()).nvm_base = 32u << 20;
    ASSERT_EQ(Open(0, 0x60002000), ZEL_SUCCESS);
    ASSERT_EQ(adapter().RegisterBasePhysical, 0u);
    EXPECT_EQ(adapter().Flash.FlashPhysicalAddress, 0u);
    u32 size = 0;
    EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(adapter().Flash.FlashMappedAddress, nullptr);
    void *mapped = nullptr;
    EXPECT_EQ(_ZelOzukGetFlashAddress(handle_, &mapped, nullptr), 0xC86A200Du);
    EXPECT_EQ(mapped, nullptr);
}

} // namespace
