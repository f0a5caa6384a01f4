// The sweep's rows for the calls that move data or set up state: the I2C
// byte through an MDIO port, shadow-RAM buffers and NVM fields, a flash
// word, a flash image, a flash region and a flash module written back, the
// shadow RAM written back as an image, a
// receive, receive and transmit queue set-up, the PHY hand-over the IEEE test modes make, an admin-queue
// command and a VF adapter. Each writes back what it read, so that the run changes
// nothing on the device but makes every write; what a row needs read first
// is read by its preparation, unswept.
#include "sweep_calls.h"

#include <string.h>

#include <iterator>
#include <memory>
#include <vector>

#include "zel/adapters/module5/ulvo_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::sweep
{
namespace
{

// A pluggable module's EEPROM on the I2C bus.
constexpr u8 kPortModuleEeprom = 0xA0;
// The shadow-RAM words written back.
constexpr u32 kWordsAt = 0x10;
constexpr u32 kWords = 8;
// A flash word written back.
constexpr u32 kFlashWordAt = 0x1000;
// The part of a flash image read word by word where the whole-image read is
// not there.
constexpr u32 kImagePart = 0x1000;
// The NVM fields read: an immediate field and the feature table's first.
constexpr u32 kImmediateField = 7;
// The admin queue's firmware-version command, with no buffer.
constexpr u16 kGetVersion = 0x0001;
// The VF opened, with its admin queue.
constexpr u32 kVf = 2;

// What a row's preparation read for its call to write back.
using Bytes = std::shared_ptr<std::vector<u8>>;

// A step over a row's bytes.
using BytesStep = STATUS_CODE (*)(SweepFixture &, std::vector<u8> &);

SweptCall WithBytes(const char *name, BytesStep read, BytesStep call)
{
    const Bytes bytes = std::make_shared<std::vector<u8>>();
    return {name, [bytes, call](SweepFixture &f) { return call(f, *bytes); },
            [bytes, read](SweepFixture &f) { return read(f, *bytes); }};
}

// The flash image as the whole-image read gives it; where a family has no
// such read, the image's first part read word by word, written as an image.
STATUS_CODE ReadImage(SweepFixture &f, std::vector<u8> &bytes)
{
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashSize(f.handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    bytes.assign(size, 0);
    status = ZelReadFlashImage(f.handle, bytes.data(), &size, nullptr);
    if (status != ZEL_NOT_IMPLEMENTED) {
        bytes.resize(size);
        return status;
    }
    bytes.assign(kImagePart, 0);
    for (u32 at = 0; at < kImagePart; at += 4) {
        u32 word = 0;
        if ((status = ZelReadFlash32(f.handle, at, &word)) != ZEL_SUCCESS)
            return status;
        memcpy(&bytes[at], &word, 4);
    }
    return ZEL_SUCCESS;
}

// The whole shadow RAM (module 0 of the NVM) as its words, written back as
// an image; a word count of the EEPROM size (in words, as the image write
// counts). The MAC addresses are not carried into it (the built-in
// 40-gigabit function's address tables lie past its 2048 words, which the
// carry refuses as an image too short for them); the module pointer words
// are.
constexpr u8 kImageSkipsMac = 1;
STATUS_CODE ReadShadowRam(SweepFixture &f, std::vector<u8> &bytes)
{
    u32 words = 0;
    const STATUS_CODE status = ZelGetEepromSize(f.handle, &words);
    if (status != ZEL_SUCCESS)
        return status;
    bytes.assign(2 * (size_t)words, 0);
    return ZelReadEepromBuffer16(f.handle, 0, words, reinterpret_cast<u16 *>(bytes.data()));
}

// The statuses the 40-gigabit family's calls give their steps' failures:
// the image write's chunk buffer (its first step), and the module update's
// erase and write steps, through the firmware (their NVM commands and
// ownership takes, not the ownership and tools-queue give-backs, which
// answer nothing, nor the tools queue's take, whose set-PF-context only
// prints) and through the OS driver (the erase and page requests).
const std::vector<ExpectedStatus> kImageWriteSteps = {
    {"module5", "heap", "UlvoAllocateShadowRamChunk < _ZelUlvoWriteSharedShadowRamImage", 0xC86A0002u},
};
constexpr const char *kNotTheGiveBacks = " & !_ZelUlvoReleaseFlashOwnership & !_ZelUlvoReleaseToolsAq & !_ZelUlvoAquireToolsAq";
const std::vector<ExpectedStatus> kModuleUpdateSteps = {
    {"module5", "command", std::string("_ZelUlvoEraseFlashModuleFpa") + kNotTheGiveBacks, 0xC86A2025u},
    {"module5", "command", std::string("_ZelUlvoWriteFlashModule") + kNotTheGiveBacks, 0xC86A2051u},
    {"module5", "*", "_ZelBaseDriverEraseFlashModule", 0xC86A2025u},
    {"module5", "*", "_ZelBaseDriverWriteFlash & !_ZelBaseDriverEraseFlashModule", 0xC86A2051u},
};

SweptCall Expecting(SweptCall call, const std::vector<ExpectedStatus> &expects)
{
    call.expects = expects;
    return call;
}

// The 4 KiB sector written back as a flash region (the region write erases
// whole sectors, so all of it is read first, word by word).
constexpr u32 kRegionAt = 0;
constexpr u32 kRegionSize = 0x1000;

// The chip identified first where the open leaves that to the first flash
// query (the switch host), so that the sizes the calls check are known.
void IdentifyFlash(SweepFixture &f)
{
    u16 chip = 0;
    ZelGetFlashChipId(f.handle, &chip);
}

STATUS_CODE ReadRegion(SweepFixture &f, std::vector<u8> &bytes)
{
    IdentifyFlash(f);
    bytes.assign(kRegionSize, 0);
    for (u32 at = 0; at < kRegionSize; at += 4) {
        u32 word = 0;
        if (const STATUS_CODE status = ZelReadFlash32(f.handle, kRegionAt + at, &word))
            return status;
        memcpy(&bytes[at], &word, 4);
    }
    return ZEL_SUCCESS;
}

// The flash module written back with what it holds: the first of these the
// family supports (the switch host's 24 and 23 stand alone, without a bank
// or the other modules' pointers to carry), else the first supported one.
constexpr u32 kUpdatedModules[] = {24, 23};
constexpr u32 kModuleNumbers = 32;
constexpr u32 kFortyGigabitFamily = 5, kHundredGigabitFamily = 7;
// Its number, then its bytes.
constexpr size_t kModuleNumberBytes = sizeof(u32);

STATUS_CODE ReadModule(SweepFixture &f, std::vector<u8> &bytes)
{
    IdentifyFlash(f);
    // The 40- and 100-gigabit updates refuse module 0, the shadow RAM, as a
    // module (they write it only whole): there it is not a candidate.
    const u32 family = ZEL_MAC_TYPE_MODULE(ZelGetMacType(f.handle));
    const bool shadow_ram_updates = family != kFortyGigabitFamily && family != kHundredGigabitFamily;
    std::vector<u32> candidates(std::begin(kUpdatedModules), std::end(kUpdatedModules));
    for (u32 module = shadow_ram_updates ? 0 : 1; module < kModuleNumbers; module++)
        candidates.push_back(module);
    // A module the family names but cannot read back (its pointer not set
    // on this flash) is passed by for the next.
    STATUS_CODE status = ZEL_NOT_IMPLEMENTED;
    for (const u32 module : candidates) {
        u32 size = 0;
        if (!ZelIsFlashModuleSupported(f.handle, module) || ZelGetFlashModuleSize(f.handle, module, &size) != ZEL_SUCCESS ||
            size == 0)
            continue;
        bytes.assign(kModuleNumberBytes + size, 0);
        memcpy(bytes.data(), &module, kModuleNumberBytes);
        status = ZelReadFlashModule(f.handle, module, 0, bytes.data() + kModuleNumberBytes, size);
        if (status == ZEL_SUCCESS)
            return status;
    }
    return status;
}

// The gigabit module's MAC loopback: receive control bits 7:6 = 01, set
// where the link reset answers no link without a cable.
constexpr u32 kGigabitReceiveControl = 0x0100;
constexpr u32 kGigabitMacLoopback = 0x40;
constexpr u32 kGigabitModule = 0;

STATUS_CODE GigabitMacLoopback(SweepFixture &f)
{
    u32 control = 0;
    const STATUS_CODE read = ZelReadMacRegister32(f.handle, kGigabitReceiveControl, &control);
    return read != ZEL_SUCCESS ? read
                               : ZelWriteMacRegister32(f.handle, kGigabitReceiveControl,
                                                       (control & ~0xC0u) | kGigabitMacLoopback);
}

// A partitioned 40-gigabit function (Flex10) refuses the link reset's
// speed and duplex settings, and with them every loopback the reset would
// set but the first MAC generation's firmware MAC loopback; such a function
// loops in its internal switch (mode 6), the loopback the family prefers
// on partitioned and third-generation functions. An open on the tools
// queue has not read the switch configuration, which names the VSI whose
// switch settings the loopback changes: it is read first.
constexpr u32 kFortyGigabitModule = 5;
constexpr STATUS_CODE kSettingsNotAvailable = 0xC86A0007u;
constexpr u32 kSwitchLoopback = 6;
constexpr STATUS_CODE kSwitchLoopbackRefused = 0xC86A0006u;

STATUS_CODE FortyGigabitSwitchLoopback(SweepFixture &f)
{
    const STATUS_CODE read = _ZelUlvoGetSwitchConfiguration(f.handle);
    if (read != ZEL_SUCCESS)
        return read;
    return _ZelUlvoSetLoopbackMode(f.handle, kSwitchLoopback) ? ZEL_SUCCESS : kSwitchLoopbackRefused;
}

// The loopback each family loops its frames in, by module: MAC loopback
// (1) but for the iWARP cluster's PHY loopback (2) and the switch host's
// loopback in the switch (6).
struct FamilyLoopback {
    u32 module;
    u32 mode;
};
constexpr FamilyLoopback kFamilyLoopbacks[] = {{4, 2}, {6, 6}};

u32 LoopbackOf(u32 module)
{
    for (const FamilyLoopback &family : kFamilyLoopbacks)
        if (family.module == module)
            return family.mode;
    return 1;
}

// The adapter started in its loopback with its receive unit on, and one
// frame sent to its own address and come back (the families that filter by
// address keep only frames for them).
STATUS_CODE LoopOneFrame(SweepFixture &f)
{
    const u32 module = ZelGetMacType(f.handle) >> 16;
    STATUS_CODE status = ZelStartAdapter(f.handle);
    LINK_SETTINGS settings{};
    if (status == ZEL_SUCCESS)
        status = ZelGetLinkSettings(f.handle, &settings);
    settings.LoopbackMode = LoopbackOf(module);
    LINK_STATE state{};
    if (status == ZEL_SUCCESS)
        status = ZelResetLink(f.handle, &settings, &state);
    if (status != ZEL_SUCCESS && module == kGigabitModule)
        status = GigabitMacLoopback(f);
    if (status == kSettingsNotAvailable && module == kFortyGigabitModule)
        status = FortyGigabitSwitchLoopback(f);
    if (status == ZEL_SUCCESS)
        status = ZelSetReceiveUnit(f.handle, 1);
    if (status == ZEL_SUCCESS)
        status = ZelSetTransmitUnit(f.handle, 1);
    f.sim->clock.Advance(1000000); // the queues settle
    u8 frame[96] = {0x02, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0x88, 0xB5};
    u8 own[6] = {};
    if (ZelReadAdapterMacAddress(f.handle, own) == ZEL_SUCCESS && (own[0] & 1) == 0)
        memcpy(frame, own, sizeof(own));
    if (status == ZEL_SUCCESS)
        status = ZelTransmitDataAndConfirm(f.handle, frame, sizeof(frame), 100, nullptr);
    f.sim->clock.Advance(1000000); // the frame comes back
    u32 ready = 0;
    if (status == ZEL_SUCCESS)
        status = ZelGetReceiveResourceCount(f.handle, &ready);
    return status != ZEL_SUCCESS ? status : ready ? ZEL_SUCCESS : ZEL_RESOURCE_UNAVAILABLE;
}

} // namespace

std::vector<SweptCall> DataAndSetUpCalls()
{
    return {
        {"ZelReadI2CByteByMdioPort",
         [](SweepFixture &f) {
             u8 value = 0;
             return ZelReadI2CByteByMdioPort(f.handle, 0, kPortModuleEeprom, 0, &value);
         }},
        {"ZelWriteEepromBuffer16",
         [](SweepFixture &f) {
             u16 words[kWords] = {};
             const STATUS_CODE read = ZelReadEepromBuffer16(f.handle, kWordsAt, kWords, words);
             return read != ZEL_SUCCESS ? read : ZelWriteEepromBuffer16(f.handle, kWordsAt, kWords, words);
         }},
        {"ZelReadNvmImmediateFields",
         [](SweepFixture &f) {
             u8 buffer[64] = {};
             u16 returned = 0;
             return ZelReadNvmImmediateFields(f.handle, kImmediateField, buffer, sizeof(buffer), &returned);
         }},
        {"ZelReadNvmFeatureConfig",
         [](SweepFixture &f) {
             u8 buffer[64] = {};
             u16 returned = 0;
             return ZelReadNvmFeatureConfig(f.handle, 0, buffer, sizeof(buffer), &returned);
         }},
        {"ZelWriteFlash32",
         [](SweepFixture &f) {
             u32 value = 0;
             const STATUS_CODE read = ZelReadFlash32(f.handle, kFlashWordAt, &value);
             return read != ZEL_SUCCESS ? read : ZelWriteFlash32(f.handle, kFlashWordAt, value);
         }},
        WithBytes("ZelWriteFlashImage", ReadImage,
                  [](SweepFixture &f, std::vector<u8> &bytes) {
                      return ZelWriteFlashImage(f.handle, bytes.data(), (u32)bytes.size(), nullptr);
                  }),
        WithBytes("ZelWriteFlashRegion", ReadRegion,
                  [](SweepFixture &f, std::vector<u8> &bytes) {
                      return ZelWriteFlashRegion(f.handle, bytes.data(), (u32)bytes.size(), kRegionAt, nullptr);
                  }),
        Expecting(WithBytes("ZelUpdateFlashModule", ReadModule,
                            [](SweepFixture &f, std::vector<u8> &bytes) {
                                u32 module = 0;
                                memcpy(&module, bytes.data(), kModuleNumberBytes);
                                return ZelUpdateFlashModule(f.handle, module, bytes.data() + kModuleNumberBytes,
                                                            (u32)(bytes.size() - kModuleNumberBytes));
                            }),
                  kModuleUpdateSteps),
        Expecting(WithBytes("ZelWriteEepromImage", ReadShadowRam,
                            [](SweepFixture &f, std::vector<u8> &bytes) {
                                return ZelWriteEepromImage(f.handle, reinterpret_cast<u16 *>(bytes.data()),
                                                           (u32)(bytes.size() / 2), kImageSkipsMac, nullptr);
                            }),
                  kImageWriteSteps),
        {"ZelReceiveData",
         [](SweepFixture &f) {
             u8 buffer[2048] = {};
             u32 size = sizeof(buffer);
             s32 status = 0;
             return ZelReceiveData(f.handle, buffer, &size, &status);
         },
         LoopOneFrame},
        {"ZelAllocateReceiveResources", [](SweepFixture &f) { return ZelAllocateReceiveResources(f.handle, 64, 0); },
         [](SweepFixture &f) { return ZelFreeReceiveResources(f.handle); }},
        {"ZelAllocateTransmitResources", [](SweepFixture &f) { return ZelAllocateTransmitResources(f.handle, 64, 0); },
         [](SweepFixture &f) { return ZelFreeTransmitResources(f.handle); }},
        {"ZelAcquirePhyInterfaceOwnership",
         [](SweepFixture &f) {
             const STATUS_CODE taken = ZelAcquirePhyInterfaceOwnership(f.handle);
             return taken != ZEL_SUCCESS ? taken : ZelReleasePhyInterfaceOwnership(f.handle);
         }},
        {"ZelSendAdminQCmd",
         [](SweepFixture &f) {
             u16 descriptor[16] = {};
             descriptor[1] = kGetVersion;
             return ZelSendAdminQCmd(f.handle, descriptor, sizeof(descriptor), nullptr, 0, 0);
         }},
        {"_ZelVfInitializeAdapter",
         [](SweepFixture &f) {
             VF_HANDLE vf = nullptr;
             const STATUS_CODE opened = _ZelVfInitializeAdapter(f.handle, kVf, &vf, 1);
             return opened != ZEL_SUCCESS ? opened : _ZelVfReleaseAdapter(vf);
         },
         [](SweepFixture &f) { return ZelStartAdapter(f.handle); }},
    };
}

} // namespace zkt::sweep
