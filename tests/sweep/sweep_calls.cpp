// The sweep's table: the functions it opens and the calls it fails in turn.
#include "sweep_calls.h"

#include "tests/support/device_location.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::sweep {
namespace {

using zkt::test::DeviceAt;

// A register read and written back unchanged: the device control register
// of most families, a plain register of the others.
constexpr u32 kScratchRegister = 0;
// A word of the EEPROM read and written back unchanged.
constexpr u32 kEepromWord = 0x10;
// Every function opens with its NVM and flash, and transmit and receive.
constexpr INIT_FLAGS kOpen = ZEL_INIT_FLASH | ZEL_INIT_TXRX;

} // namespace

const std::vector<ModuleTarget> &ModuleTargets()
{
    static const std::vector<ModuleTarget> targets = {
        {0, {"module0 01:00.0", "default", DeviceAt(1, 0, 0), kOpen}},
        {1, {"module1 0005:00:00.0", "kzq7x", DeviceAt(0, 0, 0, 5), kOpen}},
        {2, {"module2 0006:00:00.0", "kzv5x", DeviceAt(0, 0, 0, 6), kOpen}},
        {3, {"module3 0002:00:00.0", "default", DeviceAt(0, 0, 0, 2), kOpen}},
        {4, {"module4 0006:00:00.0", "vanq", DeviceAt(0, 0, 0, 6), kOpen}},
        {5, {"module5 0005:01:00.0", "default", DeviceAt(1, 0, 0, 5), kOpen}},
        {6, {"module6 0009:00:00.0", "pn40r", DeviceAt(0, 0, 0, 9), kOpen}},
        {7, {"module7 0004:01:00.0", "default", DeviceAt(1, 0, 0, 4), kOpen}},
        {8, {"module8 0004:00:01.0", "traxim", DeviceAt(0, 1, 0, 4), kOpen}},
        {9, {"module9 0009:00:00.0", "yrdc", DeviceAt(0, 0, 0, 9), kOpen}},
    };
    return targets;
}

const SweepTarget *TargetOfModule(int module)
{
    for (const ModuleTarget &entry : ModuleTargets())
        if (entry.module == module)
            return &entry.target;
    return nullptr;
}

const std::vector<SweptCall> &SweptCalls()
{
    static const std::vector<SweptCall> calls = {
        {"ZelInitializeAdapter",
         [](SweepFixture &f) { return ZelInitializeAdapter(f.location, nullptr, &f.handle, f.flags); }, nullptr,
         true},
        {"ZelStartAdapter", [](SweepFixture &f) { return ZelStartAdapter(f.handle); }},
        {"ZelStopAdapter", [](SweepFixture &f) { return ZelStopAdapter(f.handle); },
         [](SweepFixture &f) { return ZelStartAdapter(f.handle); }},
        {"ZelResetAdapter", [](SweepFixture &f) { return ZelResetAdapter(f.handle); }},
        {"ZelReleaseAdapter",
         [](SweepFixture &f) {
             const STATUS_CODE status = ZelReleaseAdapter(f.handle);
             f.handle = nullptr;
             return status;
         }},
        {"ZelReadMacRegister32",
         [](SweepFixture &f) {
             u32 value = 0;
             return ZelReadMacRegister32(f.handle, 8, &value);
         }},
        {"ZelWriteMacRegister32",
         [](SweepFixture &f) {
             u32 value = 0;
             const STATUS_CODE read = ZelReadMacRegister32(f.handle, kScratchRegister, &value);
             return read != ZEL_SUCCESS ? read : ZelWriteMacRegister32(f.handle, kScratchRegister, value);
         }},
        {"ZelReadPhyRegister16",
         [](SweepFixture &f) {
             u16 value = 0;
             return ZelReadPhyRegister16(f.handle, 2, &value);
         }},
        {"ZelReadEeprom16",
         [](SweepFixture &f) {
             u16 value = 0;
             return ZelReadEeprom16(f.handle, kEepromWord, &value);
         }},
        {"ZelWriteEeprom16",
         [](SweepFixture &f) {
             u16 value = 0;
             const STATUS_CODE read = ZelReadEeprom16(f.handle, kEepromWord, &value);
             return read != ZEL_SUCCESS ? read : ZelWriteEeprom16(f.handle, kEepromWord, value);
         }},
        {"ZelValidateEepromChecksum", [](SweepFixture &f) { return ZelValidateEepromChecksum(f.handle); }},
        {"ZelUpdateEepromChecksum", [](SweepFixture &f) { return ZelUpdateEepromChecksum(f.handle); }},
        {"ZelReadAdapterMacAddress",
         [](SweepFixture &f) {
             u8 mac[6] = {};
             return ZelReadAdapterMacAddress(f.handle, mac);
         }},
        {"ZelGetFlashSize",
         [](SweepFixture &f) {
             u32 size = 0;
             return ZelGetFlashSize(f.handle, &size);
         }},
        {"ZelReadFlash32",
         [](SweepFixture &f) {
             u32 value = 0;
             return ZelReadFlash32(f.handle, 0, &value);
         }},
        {"ZelGetLinkState",
         [](SweepFixture &f) {
             LINK_STATE state{};
             return ZelGetLinkState(f.handle, &state);
         }},
    };
    return calls;
}

const SweptCall *CallNamed(const std::string &name)
{
    for (const SweptCall &call : SweptCalls())
        if (call.name == name)
            return &call;
    return nullptr;
}

} // namespace zkt::sweep
