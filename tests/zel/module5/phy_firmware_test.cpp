// Firmware of a simulated 40-gigabit port's external PHYs: the QSM PHY's
// microcode sections, the SBus master and SerDes loads through the SBus
// window with their CRC interrupts, the NIMB RAM load and read-back, the
// firmware versions and their texts, the KR training log; the Halvik
// firmware load; the Lodrevan versions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brenmoor_test_support.h"
#include "zel/adapters/module5/ulvo_phy.h"
#include "zel/adapters/module5/ulvo_phy_memory.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u16 kQsm = 0x4E11, kHalvik = 0x4E34, kLodrevan = 0x4E0F;
constexpr STATUS_CODE kTimeout = 0xC86A0004u, kCheckFailed = 0xC86A8002u, kCrcFailed = 0xC86A2042u,
                      kTooLarge = 0xC86A2010u, kPhyFailed = 0xC86A2007u;

TEST(QsmMicrocodeSections, ExtractionIsBoundedByTheBuffer)
{
    // A module of 300 words: the SerDes pointer (word 2) is 4, so its section
    // starts at word 6; 0x0103 words with a three-word header.
    std::vector<u16> module(300, 0);
    module[1] = 20;  // SBus master at word 21
    module[2] = 4;   // SerDes at word 6
    module[3] = 270; // NIMB at word 273
    module[21] = 10;
    module[6] = 0x0103;
    module[273] = 12;
    struct Case {
        u32 kind;
        u32 start, count;
    };
    for (const Case &c : {Case{1, 24, 7}, Case{2, 9, 256}, Case{3, 275, 10}}) {
        const u16 *data = nullptr;
        u32 count = 0;
        ASSERT_EQ(_ZelUlvoQsmGetUcodeModuleFromBuffer(nullptr, c.kind, module.data(), 600, &data, &count),
                  ZEL_SUCCESS)
            << c.kind;
        EXPECT_EQ(data - module.data(), (long)c.start) << c.kind;
        EXPECT_EQ(count, c.count) << c.kind;
    }
    // Indexes and counts from the buffer never reach past it, and a length
    // shorter than its header does not wrap round.
    struct Bad {
        u32 kind;
        u16 pointer, length;
        u32 size;
        const char *why;
    };
    const Bad bad[] = {
        {2, 4, 0x0103, 529, "the section ends one word past the buffer"},
        {2, 400, 3, 600, "the pointer leads past the buffer"},
        {2, 4, 2, 600, "a length under the header (count -1)"},
        {3, 270, 1, 600, "a NIMB length under its header"},
        {2, 4, 3, 4, "the pointer word itself is past a two-word buffer"},
        {0, 4, 3, 600, "kind 0"},
        {4, 4, 3, 600, "kind 4"},
    };
    for (const Bad &b : bad) {
        std::vector<u16> words = module;
        words[b.kind == 3 ? 3 : 2] = b.pointer;
        if (b.pointer < 300)
            words[b.pointer + (b.kind == 3 ? 3 : 2)] = b.length;
        const u16 *data = nullptr;
        u32 count = 0;
        EXPECT_EQ(_ZelUlvoQsmGetUcodeModuleFromBuffer(nullptr, b.kind, words.data(), b.size, &data, &count), 1u)
            << b.why;
    }
    // A section that ends exactly at the buffer's end is taken.
    const u16 *data = nullptr;
    u32 count = 0;
    EXPECT_EQ(_ZelUlvoQsmGetUcodeModuleFromBuffer(nullptr, 2, module.data(), 530, &data, &count), ZEL_SUCCESS);
}

class PhyFirmwareTest : public BrenmoorTest {
protected:
    // Through the MAC's MDIO registers, or the firmware's PHY-register
    // commands (the Halvik device's clause-22 MDIO path does not reach a
    // clause-45 PHY).
    void Open(const std::string &settings, u16 device, bool mdio = true)
    {
        Build(settings + "\nmdio-interface 1" + (mdio ? "\napi-version 1.8\nfirmware-version 5.0" : ""), device);
        ASSERT_EQ(Reopen(0x50000000), ZEL_SUCCESS);
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    zkt::sim::QuillonPhyModel &qsm() { return *model().mdio().quillon(); }
    zkt::sim::ScpuModel &scpu() { return qsm().Chip().Scpu(); }
    void ExpectReleased()
    {
        EXPECT_EQ(adapter().PhyInterfaceOwned, 0);
        EXPECT_EQ(firmware().port.state.phy_debug, 0);
    }
    // Microcode items of three 10-bit words each (the count in bits 30-31),
    // as 16-bit words, and the 10-bit words they carry.
    static std::vector<u16> Items(u32 items, u32 seed, std::vector<u16> *carried)
    {
        std::mt19937 random(seed);
        std::vector<u16> words;
        for (u32 i = 0; i < items; i++) {
            const u32 w[3] = {u32(random() & 0x3FF), u32(random() & 0x3FF), u32(random() & 0x3FF)};
            const u32 item = 3u << 30 | w[2] << 20 | w[1] << 10 | w[0];
            words.push_back((u16)item);
            words.push_back((u16)(item >> 16));
            carried->insert(carried->end(), {(u16)w[0], (u16)w[1], (u16)w[2]});
        }
        return words;
    }
    // A PHY firmware module at least as large as module 9 with the SBus
    // master, SerDes and NIMB sections.
    std::vector<u8> Module(const std::vector<u16> &sbus, const std::vector<u16> &serdes,
                           const std::vector<u16> &nimb)
    {
        u32 module_size = 0;
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, 9, &module_size), ZEL_SUCCESS);
        std::vector<u16> words(8, 0);
        auto section = [&](u32 pointer_word, u32 bias, u32 header, const std::vector<u16> &body) {
            words[pointer_word] = (u16)(words.size() - bias);
            words.push_back((u16)(body.size() + header));
            words.resize(words.size() + header - 1, 0);
            words.insert(words.end(), body.begin(), body.end());
        };
        section(1, 1, 3, sbus);
        section(2, 2, 3, serdes);
        section(3, 3, 2, nimb);
        if (words.size() * 2 < module_size)
            words.resize(module_size / 2 + 1, 0);
        std::vector<u8> bytes(words.size() * 2);
        memcpy(bytes.data(), words.data(), bytes.size());
        return bytes;
    }
};

TEST_F(PhyFirmwareTest, QsmMicrocodeLoadsThroughTheSbusWindow)
{
    Open("ext-phy qsm", kQsm);
    std::vector<u16> sbus_words, serdes_words;
    const std::vector<u16> sbus = Items(300, 1, &sbus_words), serdes = Items(450, 2, &serdes_words);
    const std::vector<u16> nimb = {0x1111, 0x2222, 0x3333};
    std::vector<u8> module = Module(sbus, serdes, nimb);
    static std::vector<u32> progress;
    progress.clear();
    const ZEL_PROGRESS_CALLBACK report = [](u32 percent) { progress.push_back(percent); };

    ASSERT_EQ(ZelUploadPhyFirmwareModule(handle_, 2, module.data(), (u32)module.size(), report), ZEL_SUCCESS);
    // Every SerDes took the image through the broadcast address.
    for (u32 serdes_address : {1u, 8u})
        EXPECT_EQ(scpu().Imem(serdes_address, 0, (u32)serdes_words.size()), serdes_words) << serdes_address;
    // Every 200th item of 450.
    EXPECT_EQ(progress, (std::vector<u32>{0, 44, 88}));
    ExpectReleased();

    ASSERT_EQ(ZelUploadPhyFirmwareModule(handle_, 1, module.data(), (u32)module.size(), nullptr), ZEL_SUCCESS);
    // The burst set-up wrote word 0 first; the image follows from there.
    EXPECT_EQ(scpu().Imem(0xFD, 0, (u32)sbus_words.size()), sbus_words);
    ExpectReleased();

    ASSERT_EQ(ZelUploadPhyFirmwareModule(handle_, 3, module.data(), (u32)module.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Z80Word(0), 0x1111);
    EXPECT_EQ(qsm().Z80Word(2), 0x3333);
    ExpectReleased();

    // Kind 0 and a module whose section cannot be found give 1, ownership
    // given back.
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 0, module.data(), (u32)module.size(), nullptr), 1u);
    ExpectReleased();
    std::vector<u8> broken = module;
    const u32 start = (u32)(broken[4] | broken[5] << 8) + 2;
    ASSERT_LT(0xFFFFu + start, broken.size() / 2 * 2 + 0x20000u);
    broken[2 * start] = 0xFF, broken[2 * start + 1] = 0xFF; // a SerDes length past the buffer
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 2, broken.data(), (u32)broken.size(), nullptr), 1u);
    ExpectReleased();
}

TEST_F(PhyFirmwareTest, BareMicrocodeSmallerThanTheModuleLoadsUnchanged)
{
    Open("ext-phy qsm", kQsm);
    std::vector<u16> carried;
    const std::vector<u16> serdes = Items(20, 3, &carried);
    std::vector<u8> bare(serdes.size() * 2);
    memcpy(bare.data(), serdes.data(), bare.size());
    u32 module_size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 9, &module_size), ZEL_SUCCESS);
    ASSERT_LT(bare.size(), module_size);
    ASSERT_EQ(ZelUploadPhyFirmwareModule(handle_, 2, bare.data(), (u32)bare.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(scpu().Imem(1, 0, (u32)carried.size()), carried);
    // A bare microcode of no known kind is refused with the interface given
    // back.
    EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, 4, bare.data(), (u32)bare.size(), nullptr), 1u);
    ExpectReleased();
}

TEST_F(PhyFirmwareTest, CrcAndInterruptFailures)
{
    Open("ext-phy qsm", kQsm);
    std::vector<u16> carried;
    const std::vector<u16> items = Items(4, 4, &carried);
    // The SerDes CRC interrupt answering a nonzero low byte fails its check.
    scpu().SetAnswer(1, 0x3C, 0x0BAD);
    EXPECT_EQ(_ZelUlvoQsmUploadFirmwareIndirect(handle_, 2, items.data(), (u32)items.size(), nullptr), kCheckFailed);
    // The SBus master answering 0 for its CRC is a CRC error.
    scpu().SetAnswer(0xFD, 0x02, 0);
    EXPECT_EQ(_ZelUlvoQsmUploadFirmwareIndirect(handle_, 1, items.data(), (u32)items.size(), nullptr), kCrcFailed);
    // Kinds other than 1 and 2 are refused before any SBus access.
    const size_t accesses = qsm().Log().size();
    EXPECT_EQ(_ZelUlvoQsmUploadFirmwareIndirect(handle_, 3, items.data(), (u32)items.size(), nullptr), 1u);
    ULVO_QSM_INTERRUPT odd = {3, 0, 0};
    u16 result = 0x5555;
    EXPECT_EQ(_ZelUlvoQsmGetDataFromSbusInterface(handle_, 1, odd, 0, &result), 1u);
    EXPECT_EQ(qsm().Log().size(), accesses);
    // A stopped processor never leaves busy: 20 reads, then the time-out,
    // the output untouched.
    std::string error;
    ASSERT_TRUE(qsm().Chip().Configure("scpu", "stopped", &error)) << error;
    EXPECT_EQ(_ZelUlvoQsmGetDataFromSbusInterface(handle_, 1, Global_QsmInterrupt[2], 0, &result), kTimeout);
    EXPECT_EQ(result, 0x5555);
    // A window that stays busy.
    ASSERT_TRUE(qsm().Configure("sbus-busy-reads", "100", &error)) << error;
    EXPECT_EQ(_ZelUlvoQsmWriteSbusIndirect32(handle_, 1, 0x10, 1), kTimeout);
}

TEST_F(PhyFirmwareTest, VersionsAndTheirTexts)
{
    Open("ext-phy qsm", kQsm);
    scpu().SetAnswer(1, 0x00, 0x0010);
    scpu().SetAnswer(1, 0x3F, 0x0203);
    scpu().SetAnswer(0xFD, 0x00, 0x00AB);
    scpu().SetAnswer(0xFD, 0x01, 0x0CDE);
    qsm().Poke(31, 0, 0x1A2B);
    PHY_FIRMWARE_VERSION_RECORD record = {};
    ASSERT_EQ(ZelGetPhyFirmwareVersionEx(handle_, 2, &record), ZEL_SUCCESS);
    EXPECT_EQ(record.Field[0], 0x80000010u);
    EXPECT_EQ(record.Field[2], 0x80000203u);
    for (u32 absent : {1u, 3u, 4u})
        EXPECT_EQ(record.Field[absent] & 0x80000000u, 0u) << absent;
    struct Case {
        u32 kind;
        const char *text;
    };
    for (const Case &c : {Case{2, "0010.0203"}, Case{1, "00AB.0CDE"}, Case{3, "1A2B"}}) {
        char text[32] = "";
        ASSERT_EQ(ZelGetPhyFirmwareVersionExString(handle_, c.kind, text, sizeof text), ZEL_SUCCESS);
        EXPECT_STREQ(text, c.text) << c.kind;
    }
    // Other kinds: 1 for the record; the text call answers 0 and leaves the
    // text alone.
    EXPECT_EQ(ZelGetPhyFirmwareVersionEx(handle_, 4, &record), 1u);
    char text[8] = "keep";
    EXPECT_EQ(ZelGetPhyFirmwareVersionExString(handle_, 4, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "keep");
    // The text is cut to the buffer.
    char small[5] = "";
    ASSERT_EQ(ZelGetPhyFirmwareVersionExString(handle_, 2, small, sizeof small), ZEL_SUCCESS);
    EXPECT_STREQ(small, "0010");
}

TEST_F(PhyFirmwareTest, KrTrainingLogWordsByRequest)
{
    Open("ext-phy qsm", kQsm);
    // Lane 2 is SerDes 3; each request answers a word naming its data.
    std::vector<std::pair<u8, u16>> expected = {{1, 0xD003}, {10, 0xD002}, {11, 0xD006}, {25, 0xD005},
                                                {26, 0xD004}};
    for (u16 k = 0; k < 8; k++)
        expected.push_back({(u8)(2 + k), (u16)(0xD300 + k)});
    const struct {
        u8 word;
        u16 data;
    } kTaps[] = {{13, 0xD00A}, {16, 0xD00B}, {19, 0xD00F}, {22, 0xD00E},
                 {27, 0xD008}, {30, 0xD009}, {33, 0xD00D}, {36, 0xD00C}};
    for (const auto &tap : kTaps) {
        for (u16 t = 0; t < 3; t++)
            expected.push_back({(u8)(tap.word + t), (u16)(tap.data + t * 0x100)});
    }
    for (const auto &[word, data] : expected)
        scpu().SetAnswer(3, 0x3D, data, (u16)(word << 8 | 0x3D));
    // Word 36's answer fails its check (low byte not 0x3D) and is kept all
    // the same.
    scpu().SetAnswer(3, 0x3D, 0xD00C, 0x2400);
    ULVO_QSM_KR_TRAINING_LOG log;
    for (u16 &w : log.Word)
        w = 0xAAAA;
    ASSERT_EQ(_ZelUlvoQsmGetKrTrainingLogs(handle_, 2, &log), ZEL_SUCCESS);
    for (const auto &[word, data] : expected)
        EXPECT_EQ(log.Word[word], word == 36 ? 0x2400 : (word << 8 | 0x3D)) << (int)word;
    EXPECT_EQ(log.Word[0], 0xAAAA);
    EXPECT_EQ(log.Word[12], 0xAAAA);
    // The requests go out taps first (t = 0, 1, 2), then the eight, then the rest.
    const std::vector<u32> served = scpu().Interrupts(3);
    ASSERT_EQ(served.size(), 37u);
    EXPECT_EQ(served[0], 0x3DD008u);
    EXPECT_EQ(served[8], 0x3DD108u);
    EXPECT_EQ(served[24], 0x3DD300u);
    EXPECT_EQ(served[36], 0x3DD002u);
}

TEST_F(PhyFirmwareTest, NimbLoadAndReadBack)
{
    Open("ext-phy qsm", kQsm);
    std::mt19937 random(9);
    std::vector<u16> words(0x8000);
    for (u16 &w : words)
        w = (u16)random();
    ASSERT_EQ(_ZelUlvoQsmUploadNimbFirmware(handle_, words.data(), 0x8000, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(qsm().Z80Words(), 0x8000u);
    EXPECT_EQ(qsm().Z80Word(0x7FFF), words[0x7FFF]);
    // Held in reset around the load, released after it.
    std::vector<u16> resets;
    for (const auto &w : qsm().Writes()) {
        if (w.first == (31u << 16 | 0xF404))
            resets.push_back(w.second);
    }
    EXPECT_EQ(resets, (std::vector<u16>{0x6000, 0}));

    std::vector<u16> back(0x8000);
    u32 count = 0;
    ASSERT_EQ(_ZelUlvoQsmDownloadNimbFirmware(handle_, back.data(), &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 0x8000u);
    EXPECT_EQ(back, words);

    // One word too many, no words, or no buffer: refused before any access.
    qsm().ClearLog();
    std::vector<u16> over(0x8001);
    EXPECT_EQ(_ZelUlvoQsmUploadNimbFirmware(handle_, over.data(), 0x8001, 1, nullptr), kTooLarge);
    EXPECT_EQ(_ZelUlvoQsmUploadNimbFirmware(handle_, over.data(), 0, 1, nullptr), 1u);
    EXPECT_EQ(_ZelUlvoQsmUploadNimbFirmware(handle_, nullptr, 4, 1, nullptr), 1u);
    EXPECT_EQ(_ZelUlvoQsmDownloadNimbFirmware(handle_, nullptr, &count), 1u);
    EXPECT_TRUE(qsm().Log().empty());
}

// A PHY access the host cannot make ends a version read with that failure
// and the record (or text) untouched, and ends a microcode load with the
// PHY interface given back.
TEST_F(PhyFirmwareTest, FailedPhyAccessesEndVersionReadsAndLoads)
{
    Open("ext-phy qsm", kQsm);
    const u64 data = ULVO_GLGEN_MSRWD(1), command = ULVO_GLGEN_MSCA(1);
    auto &faults = model().injected_faults();
    const struct {
        const char *what;
        u32 kind;
        u32 skip;          // data-register reads let through first
        const char *said;  // the last line of the chain
    } cases[] = {
        {"PHY register unread", 3, 0, nullptr},
        // The first failed read is the SBus window's wait before its execute
        // (which goes on); the second, after the execute, fails the access.
        {"SerDes execute unread", 2, 1, "Can't read SerDes FW version.\n"},
        // Past the request's two executes, the result's own execute reads
        // twice, then its high data word.
        {"SBus master result unread", 1, 6, "Can't read high data word.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        faults.FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1, c.skip);
        PHY_FIRMWARE_VERSION_RECORD record;
        memset(&record, 0x5A, sizeof record);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said =
            DebugOutput(0xFFFFFFFFu, [&] { status = ZelGetPhyFirmwareVersionEx(handle_, c.kind, &record); });
        faults.Clear();
        EXPECT_EQ(status, kPhyFailed);
        for (u32 field : record.Field)
            EXPECT_EQ(field, 0x5A5A5A5Au);
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }

        faults.FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1, c.skip);
        char text[8] = "keep";
        EXPECT_EQ(ZelGetPhyFirmwareVersionExString(handle_, c.kind, text, sizeof text), ZEL_SUCCESS);
        faults.Clear();
        EXPECT_STREQ(text, "keep");
    }

    // The first MDIO frame of the SerDes prepare cannot be polled.
    std::vector<u16> carried;
    const std::vector<u16> serdes = Items(20, 5, &carried);
    std::vector<u8> bare(serdes.size() * 2);
    memcpy(bare.data(), serdes.data(), bare.size());
    faults.FailRegisters(0, command, command, zkt::sim::Faults::Access::Read, 1);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = DebugOutput(0xFFFFFFFFu, [&] {
        status = ZelUploadPhyFirmwareModule(handle_, 2, bare.data(), (u32)bare.size(), nullptr);
    });
    faults.Clear();
    EXPECT_EQ(status, kPhyFailed);
    EXPECT_NE(said.find("Can't disable SCPU for SerDes.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Can't configure indirect FW upload for module.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Can't upload PHY FW module.\n"), std::string::npos) << said;
    ExpectReleased();
    EXPECT_NE(scpu().Imem(1, 0, (u32)carried.size()), carried);
}

// A failed PHY read at each stage of an indirect load: the load ends there
// with the read's failure and the stage's message; a failure after the
// image is in ends in the restore. Each SBus execute reads the window twice
// (its wait, then its result); a load of four items runs three prepare
// writes, the items, then three (SBus master) or four (SerDes) restore
// writes and the CRC interrupt.
TEST_F(PhyFirmwareTest, AnIndirectLoadEndsAtTheStageWhoseReadFails)
{
    Open("ext-phy qsm", kQsm);
    std::vector<u16> carried;
    const std::vector<u16> items = Items(4, 6, &carried);
    const u64 data = ULVO_GLGEN_MSRWD(1);
    const struct {
        const char *what;
        u32 kind;
        u32 skip; // window reads let through
        const char *said;
        bool restoring;
    } cases[] = {
        {"second item", 2, 6 + 2 + 1, "Can't burst write data.\n", false},
        {"first SBus restore write", 1, 6 + 8 + 1, "Can't clear IMEM for SBus.\n", true},
        // Request and select writes, then the result's execute.
        {"SBus CRC select", 1, 6 + 8 + 6 + 2 + 1, "Can't select interrupt for SBus module.\n", true},
        {"SBus CRC", 1, 6 + 8 + 6 + 4 + 1, "Can't read data delivered by interrupt for SBus.\n", true},
        {"SerDes CRC", 2, 6 + 8 + 8 + 2 + 1, "Can't read data deilvered by interrupt for SerDes.\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        model().injected_faults().FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1, c.skip);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string said = DebugOutput(0xFFFFFFFFu, [&] {
            status = _ZelUlvoQsmUploadFirmwareIndirect(handle_, c.kind, items.data(), (u32)items.size(), nullptr);
        });
        model().injected_faults().Clear();
        EXPECT_EQ(status, kPhyFailed);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("Can't restore previous configuration.\n") != std::string::npos, c.restoring) << said;
    }
}

// A NIMB command whose state cannot be read ends the load with that failure,
// and the PHY still comes out of the reset it was held in; an unreadable
// auto-increment control ends it before the first word.
TEST_F(PhyFirmwareTest, AFailedNimbLoadStillReleasesTheReset)
{
    Open("ext-phy qsm", kQsm);
    const std::vector<u16> words(10, 0xBEEF);
    const u64 data = ULVO_GLGEN_MSRWD(1);
    // Let the auto-increment read and three command polls through.
    model().injected_faults().FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1, 4);
    EXPECT_EQ(_ZelUlvoQsmUploadNimbFirmware(handle_, words.data(), (u32)words.size(), 1, nullptr), kPhyFailed);
    model().injected_faults().Clear();
    EXPECT_LT(qsm().Z80Words(), words.size()) << "the load stopped early";
    std::vector<u16> resets;
    for (const auto &w : qsm().Writes()) {
        if (w.first == (31u << 16 | 0xF404))
            resets.push_back(w.second);
    }
    EXPECT_EQ(resets, (std::vector<u16>{0x6000, 0}));

    // The auto-increment control that cannot be read stops the load before
    // its first word.
    qsm().ClearLog();
    model().injected_faults().FailRegisters(0, data, data, zkt::sim::Faults::Access::Read, 1);
    STATUS_CODE status = ZEL_SUCCESS;
    const std::string said = DebugOutput(0xFFFFFFFFu, [&] {
        status = _ZelUlvoQsmUploadNimbFirmware(handle_, words.data(), (u32)words.size(), 0, nullptr);
    });
    model().injected_faults().Clear();
    EXPECT_EQ(status, kPhyFailed);
    EXPECT_NE(said.find("Can't set auto incrementation.\n"), std::string::npos) << said;
    for (const auto &w : qsm().Writes())
        EXPECT_NE(w.first, 31u << 16 | 0xF841) << "no word written";

    // A load held in reset that cannot start lets the PHY out of reset too,
    // with the start's failure and message (it stayed in reset, the port
    // without its PHY until the next reset).
    struct Start {
        const char *message;
        u64 reg;   // the MDIO register whose read fails
        u32 skip;  // its reads that pass first
    };
    const u64 command = ULVO_GLGEN_MSCA(1);
    for (const Start &c : {Start{"Can't set auto incrementation.\n", data, 0},
                           // Six frames of three polls pass: the reset's, the
                           // control's read and write.
                           Start{"Can't set starting address in PHY NIMB RAM.\n", command, 18}}) {
        qsm().ClearLog();
        model().injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read, 1, c.skip);
        const std::string text = DebugOutput(0xFFFFFFFFu, [&] {
            status = _ZelUlvoQsmUploadNimbFirmware(handle_, words.data(), (u32)words.size(), 1, nullptr);
        });
        model().injected_faults().Clear();
        EXPECT_EQ(status, kPhyFailed) << c.message;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        std::vector<u16> held;
        for (const auto &w : qsm().Writes()) {
            EXPECT_NE(w.first, 31u << 16 | 0xF841) << c.message << ": no word written";
            if (w.first == (31u << 16 | 0xF404))
                held.push_back(w.second);
        }
        EXPECT_EQ(held, (std::vector<u16>{0x6000, 0})) << c.message;
    }
}

// A NIMB load held in reset whose MDIO frames fail later on: a word that
// cannot be written ends the load there with its index said, and the PHY is
// still let out of reset; a release that cannot be written is the load's
// failure, and the done register is not read after it.
TEST_F(PhyFirmwareTest, NimbWordAndReleaseWritesThatFail)
{
    const std::vector<u16> words(2, 0xBEEF);
    const u64 command = ULVO_GLGEN_MSCA(1);
    // Each MDIO frame polls the command register three times, each PHY
    // register access takes two frames.
    const struct {
        const char *what;
        u32 skip; // command-register polls let through first
        bool word_message, released;
    } cases[] = {
        // The reset, the auto-increment read and write, the start address.
        {"first word", 4 * 6, true, true},
        // Then both words and their NIMB commands (with their state reads).
        {"release", 4 * 6 + 36, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Open("ext-phy qsm", kQsm);
        qsm().ClearLog();
        model().injected_faults().FailRegisters(0, command, command, zkt::sim::Faults::Access::Read, 1, c.skip);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string text = DebugOutput(0xFFFFFFFFu, [&] {
            status = _ZelUlvoQsmUploadNimbFirmware(handle_, words.data(), (u32)words.size(), 1, nullptr);
        });
        model().injected_faults().Clear();
        EXPECT_EQ(status, kPhyFailed);
        EXPECT_EQ(text.find("Can't write data to NIMB RAM, address 0.\n") != std::string::npos, c.word_message)
            << text;
        std::vector<u16> resets;
        u32 words_written = 0;
        for (const auto &w : qsm().Writes()) {
            if (w.first == (31u << 16 | 0xF404))
                resets.push_back(w.second);
            words_written += w.first == (31u << 16 | 0xF841);
        }
        const std::vector<u16> expected = c.released ? std::vector<u16>{0x6000, 0} : std::vector<u16>{0x6000};
        EXPECT_EQ(resets, expected);
        EXPECT_EQ(words_written, c.word_message ? 0u : 2u);
        EXPECT_EQ(qsm().Peek(31, 0xF404), c.released ? 0 : 0x6000);
    }
}

class HalvikFirmwareTest : public PhyFirmwareTest {
protected:
    zkt::sim::HalvikPhy &halvik() { return *model().mdio().halvik(); }
};

TEST_F(HalvikFirmwareTest, ImageGoesIntoRamBetweenTheTwoSequences)
{
    Open("ext-phy halvik", kHalvik, false);
    std::vector<u8> image(1024);
    std::mt19937 random(12);
    for (u8 &b : image)
        b = (u8)random();
    static std::vector<u32> progress;
    progress.clear();
    const ZEL_PROGRESS_CALLBACK report = [](u32 percent) { progress.push_back(percent); };
    ASSERT_EQ(ZelUploadPhyFirmwareModule(handle_, 0, image.data(), (u32)image.size(), report), ZEL_SUCCESS);
    EXPECT_EQ(halvik().streamed_words(), 256u);
    for (u32 offset : {0u, 4u, 1020u}) {
        const u32 word = (u32)image[offset] | (u32)image[offset + 1] << 8 | (u32)image[offset + 2] << 16 |
                         (u32)image[offset + 3] << 24;
        EXPECT_EQ(halvik().RamWord(offset), word) << offset;
    }
    // The prior sequence's boot words and the post sequence's release.
    EXPECT_EQ(halvik().RamWord(0xFFFF0000u), 0xE59F1018u);
    EXPECT_EQ(halvik().RamWord(0xFFFF0020u), 0x00040021u);
    EXPECT_EQ(halvik().RamWord(0xC3000000u), 0u);
    EXPECT_EQ(halvik().Peek(30, 0x8004), 0x5555);
    EXPECT_EQ(progress, (std::vector<u32>{0, 25, 50, 75}));
    ExpectReleased();
}

TEST_F(HalvikFirmwareTest, RefusalsAndFailures)
{
    Open("ext-phy halvik", kHalvik, false);
    std::vector<u8> image(64, 0x5A);
    struct Case {
        const char *what;
        u32 kind, size;
        bool crc_bad;
        u64 reset_ns;
        STATUS_CODE status;
        bool write_refused = false; // the first PHY register write of the prior sequence
    };
    const Case cases[] = {
        {"an image of 6 bytes", 0, 6, false, 5000000, kTooLarge},
        {"module kind 1", 1, 64, false, 5000000, 1},
        {"a CRC error in 30.400D", 0, 64, true, 5000000, kCrcFailed},
        {"the processor not back within 2000 reads", 0, 64, false, 3000000000ull, kTimeout},
        {"a refused PHY register write", 0, 64, false, 5000000, kPhyFailed, true},
    };
    for (const Case &c : cases) {
        halvik().image_crc_bad = c.crc_bad;
        halvik().reset_ns = c.reset_ns;
        if (c.write_refused)
            firmware().SetReturnCode(0x0628, 14);
        const u32 before = halvik().streamed_words();
        EXPECT_EQ(ZelUploadPhyFirmwareModule(handle_, c.kind, image.data(), c.size, nullptr), c.status) << c.what;
        if (c.status == kTooLarge || c.status == 1 || c.write_refused) {
            EXPECT_EQ(halvik().streamed_words(), before) << c.what;
        }
        ExpectReleased();
    }
}

TEST_F(PhyFirmwareTest, LodrevanVersionFields)
{
    Open("ext-phy clause45", kLodrevan);
    model().mdio().Write(30, 0x0020, 0x0123);
    model().mdio().Write(30, 0xC885, 0x0045);
    model().mdio().Write(30, 0xC88F, 0x0067);
    PHY_FIRMWARE_VERSION_RECORD record = {};
    ASSERT_EQ(ZelGetPhyFirmwareVersionEx(handle_, 0, &record), ZEL_SUCCESS);
    const u32 fields[5] = {0x01, 0x23, 0x4, 0x5, 0x67};
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(record.Field[i], 0x80000000u | fields[i]) << i;
    char text[32] = "";
    ASSERT_EQ(ZelGetPhyFirmwareVersionExString(handle_, 0, text, sizeof text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "1.23.4.5.67");
    EXPECT_EQ(ZelGetPhyFirmwareVersionEx(handle_, 1, &record), 1u);
}

} // namespace
} // namespace zkt::test
