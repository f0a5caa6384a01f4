// The public calls on an open adapter: every call's answers for an invalid
// handle, a null pointer and an empty slot (one table of cases); that a
// filled slot gets the handle and the arguments unchanged and its answer goes
// back unchanged; and the calls with logic of their own (resets and their
// delay and callbacks, the software LED blink, alternate-RAM bounds, register
// traces, identity and driver-mode calls).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "../calls/call_test_support.h"

namespace zkt::test {
namespace {

// The recording slots of the public-call tests; the calls they saw.
std::vector<Recorded> &g_recorded = Recording::calls;

template <u32... Slots> void FillWithRecorders(ADAPTER_FUNCTION_TABLE *table)
{
    ((table->Slot[Slots] = reinterpret_cast<ZEL_SLOT_FUNCTION>(
          &Recorder<Slots, typename zel::core::SlotSignature<Slots>::Type>::Call)),
     ...);
}

// Out buffers the cases pass, at fixed addresses.
u32 g_u32;
u16 g_u16;
u8 g_u8;
u64 g_u64;
u32 g_u32b;
ZEL_ULT_DATA g_ult;
u8 g_buffer[16];

// One public call: how it is made (with real or null pointers), its three
// answers (no null answer when it tests no pointer), and the slot and
// arguments a recording module must see.
struct Case {
    const char *name;
    std::function<u64(ADAPTER_HANDLE, bool null_pointers)> call;
    u64 invalid_handle;
    std::optional<u64> null_pointer;
    u64 empty_slot;
    u32 slot;
    std::vector<u64> arguments;
    u64 forwarded = kForwarded;
};

#define PTR(pointer) (null ? nullptr : (pointer))

const std::vector<Case> &Cases()
{
    static const std::vector<Case> cases = {
        {"ZelStartAdapter", [](ADAPTER_HANDLE h, bool) { return ZelStartAdapter(h); }, 0xC86A2001, {}, 0xC86A0003,
         ZEL_SLOT_StartAdapter, {}},
        {"ZelStopAdapter", [](ADAPTER_HANDLE h, bool) { return ZelStopAdapter(h); }, 0xC86A2001, {}, 0xC86A0003,
         ZEL_SLOT_StopAdapter, {}},
        {"ZelResetAdapter", [](ADAPTER_HANDLE h, bool) { return ZelResetAdapter(h); }, 0xC86A2001, {}, 0xC86A0003,
         ZEL_SLOT_ResetAdapter, {}},
        {"ZelResetAdapterEx", [](ADAPTER_HANDLE h, bool) { return ZelResetAdapterEx(h, 7); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_ResetAdapterEx, {7}},
        {"ZelResetPhy", [](ADAPTER_HANDLE h, bool) { return ZelResetPhy(h); }, 0xC86A2001, {}, 0xC86A0003,
         ZEL_SLOT_ResetPhy, {}},
        {"ZelSetIoMode", [](ADAPTER_HANDLE h, bool) { return ZelSetIoMode(h, 2, 3); }, 0xC86A2001, {}, 0xC86A0003,
         ZEL_SLOT_SetIoMode, {2, 3}},
        {"ZelToggleAdapterLed", [](ADAPTER_HANDLE h, bool) { return ZelToggleAdapterLed(h, 1); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_ToggleAdapterLed, {1}},
        {"ZelIsDeviceDriverLoaded", [](ADAPTER_HANDLE h, bool) { return ZelIsDeviceDriverLoaded(h); }, 0, {}, 0,
         ZEL_SLOT_IsDeviceDriverLoaded, {}, 1},
        {"ZelUnloadDeviceDriver", [](ADAPTER_HANDLE h, bool) { return ZelUnloadDeviceDriver(h); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_UnloadDeviceDriver, {}},
        {"ZelReloadDeviceDriver", [](ADAPTER_HANDLE h, bool) { return ZelReloadDeviceDriver(h); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_ReloadDeviceDriver, {}},
        // Without the slot: the function number of the location (2 in the fixture).
        {"ZelGetLanPort", [](ADAPTER_HANDLE h, bool) { return ZelGetLanPort(h); }, 0, {}, 2, ZEL_SLOT_GetLanPort, {}},
        {"ZelBlinkAdapterLeds", [](ADAPTER_HANDLE h, bool) { return ZelBlinkAdapterLeds(h, 2, 500); }, 1, {},
         0xC86A0003, ZEL_SLOT_BlinkAdapterLeds, {2, 500}},
        {"ZelGetUltData", [](ADAPTER_HANDLE h, bool null) { return ZelGetUltData(h, PTR(&g_ult)); }, 1, 1, 0xC86A0003,
         ZEL_SLOT_GetUltData, {Address(&g_ult)}},
        {"ZelGetAdapterFamily", [](ADAPTER_HANDLE h, bool) { return ZelGetAdapterFamily(h); }, 0xFFFFFFFF, {},
         0xFFFFFFFF, ZEL_SLOT_GetAdapterFamily, {}},
        {"ZelReadThermalData", [](ADAPTER_HANDLE h, bool null) { return ZelReadThermalData(h, PTR(g_buffer)); }, 1, 1,
         0xC86A0003, ZEL_SLOT_ReadThermalData, {Address(g_buffer)}},
        {"ZelGetBaseDriverFeatures",
         [](ADAPTER_HANDLE h, bool null) { return ZelGetBaseDriverFeatures(h, g_buffer, PTR(&g_u32)); }, 0xC86A2001, 1,
         0xC86A0003, ZEL_SLOT_GetBaseDriverFeatures, {Address(g_buffer), Address(&g_u32)}},
        {"ZelIsControlQSupported", [](ADAPTER_HANDLE h, bool) { return ZelIsControlQSupported(h); }, 0, {}, 0,
         ZEL_SLOT_IsControlQSupported, {}, 1},
        {"ZelReadMacRegister32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadMacRegister32(h, 0x5B7C, PTR(&g_u32)); }, 1, 1, 0xC86A0003, ZEL_SLOT_ReadMacRegister32, {0x5B7C, Address(&g_u32)}},
        {"ZelReadMacRegister16", [](ADAPTER_HANDLE h, bool null) { return ZelReadMacRegister16(h, 0x10, PTR(&g_u16)); },
         1, 1, 0xC86A0003, ZEL_SLOT_ReadMacRegister16, {0x10, Address(&g_u16)}},
        {"ZelReadMacRegister8", [](ADAPTER_HANDLE h, bool null) { return ZelReadMacRegister8(h, 0x11, PTR(&g_u8)); }, 1,
         1, 0xC86A0003, ZEL_SLOT_ReadMacRegister8, {0x11, Address(&g_u8)}},
        {"ZelWriteMacRegister32", [](ADAPTER_HANDLE h, bool) { return ZelWriteMacRegister32(h, 0x20, 0xCAFEF00D); },
         0xC86A2001, {}, 0xC86A0003, ZEL_SLOT_WriteMacRegister32, {0x20, 0xCAFEF00D}},
        {"ZelWriteMacRegister16", [](ADAPTER_HANDLE h, bool) { return ZelWriteMacRegister16(h, 0x22, (u16)0x12345); },
         0xC86A2001, {}, 0xC86A0003, ZEL_SLOT_WriteMacRegister16, {0x22, 0x2345}},
        {"ZelWriteMacRegister8", [](ADAPTER_HANDLE h, bool) { return ZelWriteMacRegister8(h, 0x23, (u8)0x1FF); },
         0xC86A2001, {}, 0xC86A0003, ZEL_SLOT_WriteMacRegister8, {0x23, 0xFF}},
        {"ZelGetRegisterSetAddress",
         [](ADAPTER_HANDLE h, bool) { return (u64)(uintptr_t)ZelGetRegisterSetAddress(h, &g_u64); }, 0, {}, 0,
         ZEL_SLOT_GetRegisterSetAddress, {Address(&g_u64)}},
        {"ZelGetRegisterSetIoAddress", [](ADAPTER_HANDLE h, bool) { return ZelGetRegisterSetIoAddress(h); }, 0, {}, 0,
         ZEL_SLOT_GetRegisterSetIoAddress, {}},
        {"ZelReadIndexedMacRegister32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadIndexedMacRegister32(h, 4, PTR(&g_u32)); }, 1, 1, 0xC86A0003,
         ZEL_SLOT_ReadIndexedMacRegister32, {4, Address(&g_u32)}},
        {"ZelWriteIndexedMacRegister32", [](ADAPTER_HANDLE h, bool) { return ZelWriteIndexedMacRegister32(h, 4, 9); },
         1, {}, 0xC86A0003, ZEL_SLOT_WriteIndexedMacRegister32, {4, 9}},
        {"ZelReadSideBandOxbrRegister32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadSideBandOxbrRegister32(h, 0x40, 3, PTR(&g_u32)); },
         0xC86A2001, 1, 0xC86A0003, ZEL_SLOT_ReadSideBandOxbrRegister32, {0x40, 3, Address(&g_u32)}},
        {"ZelWriteSideBandOxbrRegister32",
         [](ADAPTER_HANDLE h, bool) { return ZelWriteSideBandOxbrRegister32(h, 0x40, 3, 0x77); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_WriteSideBandOxbrRegister32, {0x40, 3, 0x77}},
        {"ZelReadAnalogReg8", [](ADAPTER_HANDLE h, bool null) { return ZelReadAnalogReg8(h, 2, 0x31, PTR(&g_u8)); },
         0xC86A2001, 1, 0xC86A0003, ZEL_SLOT_ReadAnalogReg8, {2, 0x31, Address(&g_u8)}},
        {"ZelWriteAnalogReg8", [](ADAPTER_HANDLE h, bool) { return ZelWriteAnalogReg8(h, 2, 0x31, 0x5); }, 0xC86A2001,
         {}, 0xC86A0003, ZEL_SLOT_WriteAnalogReg8, {2, 0x31, 0x5}},
        {"ZelReadMphyRegister32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadMphyRegister32(h, 0x3000, PTR(&g_u32)); }, 0xC86A2001, 1,
         0xC86A0003, ZEL_SLOT_ReadMphyRegister32, {0x3000, Address(&g_u32)}},
        {"ZelWriteMphyRegister32", [](ADAPTER_HANDLE h, bool) { return ZelWriteMphyRegister32(h, 0x3000, 0x8, 1); },
         0xC86A2001, {}, 0xC86A0003, ZEL_SLOT_WriteMphyRegister32, {0x3000, 0x8, 1}},
        {"ZelSetMphyGbeMode", [](ADAPTER_HANDLE h, bool) { return ZelSetMphyGbeMode(h); }, 1, {}, 0xC86A0003,
         ZEL_SLOT_SetMphyGbeMode, {}},
        {"ZelSetMphySapisMode", [](ADAPTER_HANDLE h, bool) { return ZelSetMphySapisMode(h); }, 1, {}, 0xC86A0003,
         ZEL_SLOT_SetMphySapisMode, {}},
        {"ZelSetMphyLoopbackInSapisMode", [](ADAPTER_HANDLE h, bool) { return ZelSetMphyLoopbackInSapisMode(h); }, 1,
         {}, 0xC86A0003, ZEL_SLOT_SetMphyLoopbackInSapisMode, {}},
        {"ZelGetFifoSize", [](ADAPTER_HANDLE h, bool) { return ZelGetFifoSize(h); }, 0, {}, 0, ZEL_SLOT_GetFifoSize,
         {}},
        {"ZelReadFifo32", [](ADAPTER_HANDLE h, bool null) { return ZelReadFifo32(h, 12, PTR(&g_u32)); }, 1, 1,
         0xC86A0003, ZEL_SLOT_ReadFifo32, {12, Address(&g_u32)}},
        {"ZelWriteFifo32", [](ADAPTER_HANDLE h, bool) { return ZelWriteFifo32(h, 12, 13); }, 1, {}, 0xC86A0003,
         ZEL_SLOT_WriteFifo32, {12, 13}},
        {"ZelReadSelectedFifo32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadSelectedFifo32(h, 12, 1, PTR(&g_u32)); }, 1, 1, 0xC86A0003,
         ZEL_SLOT_ReadSelectedFifo32, {12, 1, Address(&g_u32)}},
        {"ZelGetFifoRange", [](ADAPTER_HANDLE h, bool null) { return ZelGetFifoRange(h, 1, &g_u32, PTR(&g_u32b)); }, 1,
         1, 0xC86A0003, ZEL_SLOT_GetFifoRange, {1, Address(&g_u32), Address(&g_u32b)}},
        {"ZelGetDescriptorCacheSize", [](ADAPTER_HANDLE h, bool) { return ZelGetDescriptorCacheSize(h); }, 0, {}, 0,
         ZEL_SLOT_GetDescriptorCacheSize, {}},
        {"ZelGetDescriptorCacheRange",
         [](ADAPTER_HANDLE h, bool null) { return ZelGetDescriptorCacheRange(h, 0, PTR(&g_u32), &g_u32b); }, 0xC86A2001,
         1, 0xC86A0003, ZEL_SLOT_GetDescriptorCacheRange, {0, Address(&g_u32), Address(&g_u32b)}},
        {"ZelReadDescriptorCache32",
         [](ADAPTER_HANDLE h, bool null) { return ZelReadDescriptorCache32(h, 5, PTR(&g_u32)); }, 0, 0, 0xC86A0003,
         ZEL_SLOT_ReadDescriptorCache32, {5, Address(&g_u32)}},
        {"ZelGetConfigurationByteMap",
         [](ADAPTER_HANDLE h, bool) { return ZelGetConfigurationByteMap(h, g_buffer, &g_u32); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_GetConfigurationByteMap, {Address(g_buffer), Address(&g_u32)}},
        {"ZelSetConfigurationByteMap",
         [](ADAPTER_HANDLE h, bool) { return ZelSetConfigurationByteMap(h, g_buffer, 16); }, 0xC86A2001, {},
         0xC86A0003, ZEL_SLOT_SetConfigurationByteMap, {Address(g_buffer), 16}},
        {"ZelGetAltRamSize", [](ADAPTER_HANDLE h, bool null) { return ZelGetAltRamSize(h, PTR(&g_u32)); }, 1, 1,
         0xC86A0003, ZEL_SLOT_GetAltRamSize, {Address(&g_u32)}},
        {"ZelIsPciCsrSupported", [](ADAPTER_HANDLE h, bool) { return ZelIsPciCsrSupported(h); }, 0, {}, 0,
         ZEL_SLOT_IsPciCsrSupported, {}, 1},
    };
    return cases;
}

#undef PTR

// An entry of the table of open adapters with an empty function table, as
// a module that fills nothing leaves it.
class PublicCalls : public testing::Test {
protected:
    void SetUp() override
    {
        _ZelResetAdapterTable();
        DEVICE_LOCATION location = {};
        location.Bus = 3;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, 2);
        ASSERT_EQ(_ZelFindAvailableAdapterStructure(&location, &adapter_), ZEL_SUCCESS);
        adapter_->Validity = _ZelCountValidationMagicNumber(adapter_);
        ZelInitializeSpinLock(&adapter_->TxBufferPool.Lock);
        handle_ = adapter_;
        g_recorded.clear();
    }
    void TearDown() override
    {
        if (_ZelIsHandleValid(handle_))
            ZelReleaseAdapter(handle_);
        _ZelResetAdapterTable();
    }
    ADAPTER_FUNCTION_TABLE *table() { return &adapter_->Functions; }
    void FillAll()
    {
        FillWithRecorders<ZEL_SLOT_StartAdapter, ZEL_SLOT_StopAdapter, ZEL_SLOT_ResetAdapter, ZEL_SLOT_ResetAdapterEx,
                          ZEL_SLOT_ResetPhy, ZEL_SLOT_SetIoMode, ZEL_SLOT_ToggleAdapterLed,
                          ZEL_SLOT_IsDeviceDriverLoaded,
                          ZEL_SLOT_UnloadDeviceDriver, ZEL_SLOT_ReloadDeviceDriver, ZEL_SLOT_GetLanPort,
                          ZEL_SLOT_BlinkAdapterLeds, ZEL_SLOT_GetUltData, ZEL_SLOT_GetAdapterFamily,
                          ZEL_SLOT_ReadThermalData, ZEL_SLOT_GetBaseDriverFeatures, ZEL_SLOT_IsControlQSupported,
                          ZEL_SLOT_ReadMacRegister32, ZEL_SLOT_ReadMacRegister16, ZEL_SLOT_ReadMacRegister8,
                          ZEL_SLOT_WriteMacRegister32, ZEL_SLOT_WriteMacRegister16, ZEL_SLOT_WriteMacRegister8,
                          ZEL_SLOT_GetRegisterSetAddress, ZEL_SLOT_GetRegisterSetIoAddress,
                          ZEL_SLOT_ReadIndexedMacRegister32, ZEL_SLOT_WriteIndexedMacRegister32,
                          ZEL_SLOT_ReadSideBandOxbrRegister32, ZEL_SLOT_WriteSideBandOxbrRegister32,
                          ZEL_SLOT_ReadAnalogReg8, ZEL_SLOT_WriteAnalogReg8, ZEL_SLOT_ReadMphyRegister32,
                          ZEL_SLOT_WriteMphyRegister32, ZEL_SLOT_SetMphyGbeMode, ZEL_SLOT_SetMphySapisMode,
                          ZEL_SLOT_SetMphyLoopbackInSapisMode, ZEL_SLOT_GetFifoSize, ZEL_SLOT_ReadFifo32,
                          ZEL_SLOT_WriteFifo32, ZEL_SLOT_ReadSelectedFifo32, ZEL_SLOT_GetFifoRange,
                          ZEL_SLOT_GetDescriptorCacheSize, ZEL_SLOT_GetDescriptorCacheRange,
                          ZEL_SLOT_ReadDescriptorCache32, ZEL_SLOT_GetConfigurationByteMap,
                          ZEL_SLOT_SetConfigurationByteMap, ZEL_SLOT_GetAltRamSize,
                          ZEL_SLOT_IsPciCsrSupported>(table());
    }

    VirtualHost host_; // delays run on the virtual clock
    ADAPTER_STRUCTURE *adapter_ = nullptr;
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(PublicCalls, InvalidHandleNullPointerAndEmptySlotAnswers)
{
    ADAPTER_STRUCTURE outside = *adapter_; // the same bytes, but not an open adapter
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr, false), c.invalid_handle);
        EXPECT_EQ(c.call(&outside, false), c.invalid_handle);
        EXPECT_EQ(c.call(handle_, false), c.empty_slot);
        if (c.null_pointer) {
            EXPECT_EQ(c.call(handle_, true), *c.null_pointer);
        }
    }
}

TEST_F(PublicCalls, FilledSlotsGetTheHandleAndTheArgumentsUnchanged)
{
    FillAll();
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        g_recorded.clear();
        EXPECT_EQ(c.call(handle_, false), c.forwarded);
        ASSERT_EQ(g_recorded.size(), 1u);
        EXPECT_EQ(g_recorded[0].slot, c.slot);
        EXPECT_EQ(g_recorded[0].handle, handle_);
        EXPECT_EQ(g_recorded[0].arguments, c.arguments);
        if (c.null_pointer) {
            g_recorded.clear();
            EXPECT_EQ(c.call(handle_, true), *c.null_pointer);
            EXPECT_TRUE(g_recorded.empty()) << "a refused null pointer never reaches the module";
        }
    }
}

TEST_F(PublicCalls, ResetsWaitTheResetDelayAndCallTheResetCallback)
{
    ASSERT_EQ(ZelSetResetDelay(handle_, 250), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetResetDelay(nullptr, 250), ZEL_INVALID_PARAMETER);
    int resets = 0;
    ASSERT_EQ(ZelRegisterEventCallback(handle_, [](void *count) { ++*(int *)count; }, ZEL_EVENT_RESET, &resets),
              ZEL_SUCCESS);
    const auto elapsed_ms = [this](const std::function<void()> &action) {
        const u64 before = host_.clock().Peek();
        action();
        return (host_.clock().Peek() - before) / 1000000;
    };

    // No reset slot: not implemented, but the delay is waited all the same.
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetAdapter(handle_), ZEL_NOT_IMPLEMENTED); }), 250u);
    EXPECT_EQ(resets, 0);
    // An invalid handle waits nothing.
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetAdapter(nullptr), ZEL_INVALID_ADAPTER_HANDLE); }), 0u);
    // The PHY reset waits only after a success.
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetPhy(handle_), ZEL_NOT_IMPLEMENTED); }), 0u);

    ZEL_SET_SLOT(table(), ResetAdapterEx, [](ADAPTER_HANDLE, u32 kind) { return kind == 2 ? ZEL_SUCCESS : 0x77u; });
    ZEL_SET_SLOT(table(), ResetPhy, [](ADAPTER_HANDLE) { return ZEL_SUCCESS; });
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetAdapterEx(handle_, 2), ZEL_SUCCESS); }), 250u);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetAdapterEx(handle_, 1), 0x77u); }), 250u);
    EXPECT_EQ(resets, 1) << "the callback follows only a successful reset";
    EXPECT_EQ(elapsed_ms([&] { EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS); }), 250u);

    ASSERT_EQ(ZelUnregisterEventCallback(handle_, ZEL_EVENT_RESET), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(resets, 1);
}

TEST_F(PublicCalls, ResetMessagesNameTheCall)
{
    const std::string log = host_.scratch().file("debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_RESET);
    ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
    EXPECT_EQ(ZelResetAdapter(nullptr), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelResetAdapterEx(handle_, 0), ZEL_NOT_IMPLEMENTED);
    ZelDebugPrintCloseFile();
    const std::string text = ReadFile(log);
    for (const char *line : {"Entering ZelResetAdapter\n", "ZelResetAdapter completed\n",
                             "Entering ZelResetAdapterEx\n", "ZelResetAdapterEx completed\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(PublicCalls, StartCallsTheStartCallbackAfterASuccessOnly)
{
    int starts = 0;
    ASSERT_EQ(ZelRegisterEventCallback(handle_, [](void *count) { ++*(int *)count; }, ZEL_EVENT_START, &starts),
              ZEL_SUCCESS);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_NOT_IMPLEMENTED);
    ZEL_SET_SLOT(table(), StartAdapter, [](ADAPTER_HANDLE) { return ZEL_SUCCESS; });
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(starts, 1);
}

TEST_F(PublicCalls, EventCallbackTypesAndArguments)
{
    const ZEL_EVENT_CALLBACK callback = [](void *) {};
    int context = 0;
    EXPECT_EQ(ZelRegisterEventCallback(handle_, callback, 4, &context), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelRegisterEventCallback(handle_, nullptr, 0, &context), ZEL_INVALID_PARAMETER);
    for (const ZEL_EVENT_CALLBACK_ENTRY &entry : adapter_->EventCallbacks)
        EXPECT_EQ(entry.Callback, nullptr);
    EXPECT_EQ(ZelRegisterEventCallback(handle_, callback, ZEL_EVENT_RECEIVE_UNIT, &context), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->EventCallbacks[3].Callback, callback);
    EXPECT_EQ(adapter_->EventCallbacks[3].Context, &context);
    EXPECT_EQ(ZelRegisterEventCallback(nullptr, callback, 0, &context), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelUnregisterEventCallback(handle_, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelUnregisterEventCallback(nullptr, 0), ZEL_INVALID_ADAPTER_HANDLE);
    EXPECT_EQ(ZelUnregisterEventCallback(handle_, ZEL_EVENT_RECEIVE_UNIT), ZEL_SUCCESS);
    EXPECT_EQ(adapter_->EventCallbacks[3].Context, nullptr);
}

TEST_F(PublicCalls, SoftwareBlinkWhenTheFamilyHasNone)
{
    static std::vector<u8> states;
    states.clear();
    ZEL_SET_SLOT(table(), ToggleAdapterLed, [](ADAPTER_HANDLE, u8 on) {
        states.push_back(on);
        return ZEL_SUCCESS;
    });
    const u64 before = host_.clock().Peek();
    EXPECT_EQ(ZelBlinkAdapterLed(handle_, 2, 500), ZEL_SUCCESS);
    EXPECT_EQ((host_.clock().Peek() - before) / 1000000, 2000u);
    EXPECT_EQ(states, (std::vector<u8>{0, 1, 0, 1, 0})) << "four toggles, then off";

    states.clear();
    EXPECT_EQ(ZelBlinkAdapterLed(handle_, 2, 0), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(states, (std::vector<u8>{0}));
    EXPECT_EQ(ZelBlinkAdapterLed(nullptr, 2, 500), ZEL_INVALID_PARAMETER);

    // The family's own blink answers at once, whatever it answers.
    states.clear();
    ZEL_SET_SLOT(table(), BlinkAdapterLed, [](ADAPTER_HANDLE, u32, u32) { return ZEL_TIMEOUT_ERROR; });
    EXPECT_EQ(ZelBlinkAdapterLed(handle_, 2, 500), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(states.empty());
}

TEST_F(PublicCalls, AlternateRamStartAddressesInsideTheRam)
{
    u32 value = 0;
    u8 buffer[64] = {};
    // Without the size slot the RAM has no room at all.
    ZEL_SET_SLOT(table(), ReadAltRam32, [](ADAPTER_HANDLE, u32, u32 *) { return ZEL_SUCCESS; });
    for (u32 address : {0u, 1u, 0x1000u})
        EXPECT_EQ(ZelReadAltRam32(handle_, address, &value), ZEL_INVALID_PARAMETER);

    ZEL_SET_SLOT(table(), GetAltRamSize, [](ADAPTER_HANDLE, u32 *size) {
        *size = 0x100;
        return ZEL_SUCCESS;
    });
    FillWithRecorders<ZEL_SLOT_ReadAltRam, ZEL_SLOT_WriteAltRam, ZEL_SLOT_ReadAltRam32, ZEL_SLOT_WriteAltRam32>(
        table());
    // Only the start is checked: a large buffer from the last address goes on.
    EXPECT_EQ(ZelReadAltRam(handle_, 0xFF, 0x1000, buffer), kForwarded);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].arguments, (std::vector<u64>{0xFF, 0x1000, Address(buffer)}));
    EXPECT_EQ(ZelReadAltRam(handle_, 0x100, 4, buffer), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteAltRam(handle_, 0, 4, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteAltRam(handle_, 4, 4, buffer), kForwarded);
    EXPECT_EQ(ZelReadAltRam32(handle_, 0xFC, &value), kForwarded);
    EXPECT_EQ(ZelWriteAltRam32(handle_, 0x100, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteAltRam32(handle_, 8, 1), kForwarded);
    EXPECT_EQ(g_recorded.size(), 4u);
    EXPECT_EQ(ZelReadAltRam(nullptr, 0, 4, buffer), ZEL_INVALID_PARAMETER);
}

TEST_F(PublicCalls, RegisterTracesOnlyAfterASuccess)
{
    const std::string log = host_.scratch().file("debug.log");
    ZelEnableDebugPrint(ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES);
    ASSERT_EQ(ZelDebugPrintOpenFile(log.c_str()), ZEL_SUCCESS);
    ZEL_SET_SLOT(table(), ReadMacRegister32, [](ADAPTER_HANDLE, u32 offset, u32 *value) {
        *value = 0xBEEF0000 | offset;
        return offset == 0x44 ? ZEL_HARDWARE_FAILURE : ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), WriteMacRegister16, [](ADAPTER_HANDLE, u32, u16) { return ZEL_SUCCESS; });
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x44, &value), ZEL_HARDWARE_FAILURE);
    EXPECT_EQ(ZelWriteMacRegister16(handle_, 0x10, (u16)0x12345), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x10, 1), ZEL_NOT_IMPLEMENTED);
    ZelDebugPrintCloseFile();
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("Read  MAC Register offset 0x00000008 = 0xbeef0008\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("0x00000044"), std::string::npos) << "a failed read prints no value";
    EXPECT_NE(text.find("Write MAC Register (16-bit) offset 0x00000010 = 0x2345\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Write MAC Register offset"), std::string::npos);
}

TEST_F(PublicCalls, IdentityAndContextOfAnOpenAdapter)
{
    adapter_->InitFlags = ZEL_INIT_TXRX | ZEL_INIT_FLASH;
    adapter_->MacType = ZEL_MAC_TYPE_CODE(3, 0x64) | 0x100000000ull;
    adapter_->SocDevice = 1;
    adapter_->VendorId = 0x1E5A;
    adapter_->DeviceId = 0x0F02;
    adapter_->SubsystemVendorId = 0x1E5B;
    adapter_->SubsystemId = 7;
    adapter_->RevisionId = 3;
    int family = 0;
    adapter_->FamilyPrivate = &family;

    u32 flags = 0;
    EXPECT_EQ(ZelGetZelInitFlags(handle_, &flags), ZEL_SUCCESS);
    EXPECT_EQ(flags, ZEL_INIT_TXRX | ZEL_INIT_FLASH);
    EXPECT_EQ(ZelGetZelInitFlags(handle_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetZelInitFlags(nullptr, &flags), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetMacType(handle_), 0x30064u) << "the low 32 bits";
    EXPECT_EQ(ZelIsSocDevice(handle_), 1);
    EXPECT_EQ(ZelGetAdapterInterface(handle_), &family);
    EXPECT_EQ(ZelGetLanPort(handle_), 2u) << "the location's function number";

    DEVICE_LOCATION location = {};
    EXPECT_EQ(ZelGetAdapterLocation(handle_, &location), ZEL_SUCCESS);
    EXPECT_EQ(location.Bus, 3);
    EXPECT_EQ(ZelGetAdapterLocation(handle_, nullptr), ZEL_INVALID_PARAMETER);
    VENDOR_INFORMATION ids = {};
    EXPECT_EQ(ZelGetVendorInformation(handle_, &ids), ZEL_SUCCESS);
    EXPECT_EQ(ids.SubsystemVendorId, 0x1E5B);
    EXPECT_EQ(ids.RevisionId, 3);
    EXPECT_EQ(ZelGetVendorInformation(handle_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelGetVendorInformation(nullptr, &ids), ZEL_INVALID_ADAPTER_HANDLE);
    ZEL_DEVICE device = {};
    std::tie(device.VendorId, device.DeviceId, device.SubsystemVendorId, device.SubsystemId, device.RevisionId) =
        std::make_tuple(0x1111, 0x2222, 0x3333, 0x4444, 0x55);
    EXPECT_EQ(ZelGetVendorInformationFromZelDevice(&device, &ids), ZEL_SUCCESS);
    EXPECT_EQ(std::tie(ids.VendorId, ids.DeviceId, ids.SubsystemVendorId, ids.SubsystemId, ids.RevisionId),
              std::make_tuple(0x1111, 0x2222, 0x3333, 0x4444, 0x55));
    EXPECT_EQ(ZelGetVendorInformationFromZelDevice(nullptr, &ids), ZEL_INVALID_PARAMETER);

    int application = 0;
    ZelSetAdapterAppContext(handle_, &application);
    EXPECT_EQ(ZelGetAdapterAppContext(handle_), &application);
    ZelSetSkipFifoPartitionOnReset(handle_, 9);
    EXPECT_EQ(adapter_->SkipFifoPartition, 9u);
    EXPECT_EQ(ZelIsAsfDevice(), 0);
}

TEST_F(PublicCalls, DriverModeOfAnAdapterStructure)
{
    u32 mode = 9;
    EXPECT_EQ(_ZelSetAdapterDriverMode(adapter_, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelSetAdapterDriverMode(adapter_, ZEL_OS_MODE_DRIVERLESS_ALONE), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadAdapterDriverMode(adapter_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(ZelReadAdapterDriverMode(adapter_, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelSetAdapterDriverMode(nullptr, 0), ZEL_INVALID_ADAPTER_HANDLE);
    ADAPTER_STRUCTURE copy = *adapter_; // its validity value belongs to another address
    EXPECT_EQ(ZelReadAdapterDriverMode(&copy, &mode), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST(PciDeviceRecords, OverridesAndOnBoardControllers)
{
    PCI_DEVICE header = {};
    header.VendorId = 0x1E5A;
    header.DeviceId = 0x0F01;
    header.RevisionId = 1;
    header.SubsystemVendorId = 0x1E5A;
    header.SubsystemId = 1;
    const PCI_OVERRIDE keep_most = {0xFFFF, 0x0F80, 0xFFFF, 0x0022, 0xFF};
    EXPECT_EQ(ZelModifyPciDeviceStructure(&header, &keep_most), ZEL_SUCCESS);
    EXPECT_EQ(header.VendorId, 0x1E5A);
    EXPECT_EQ(header.DeviceId, 0x0F80);
    EXPECT_EQ(header.RevisionId, 1);
    EXPECT_EQ(header.SubsystemVendorId, 0x1E5A);
    EXPECT_EQ(header.SubsystemId, 0x22);
    const PCI_OVERRIDE all = {0x1111, 0x2222, 0x3333, 0x4444, 0x55};
    EXPECT_EQ(ZelModifyPciDeviceStructure(&header, &all), ZEL_SUCCESS);
    EXPECT_EQ(header.RevisionId, 0x55);
    EXPECT_EQ(header.SubsystemVendorId, 0x3333);
    EXPECT_EQ(ZelModifyPciDeviceStructure(nullptr, &all), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelModifyPciDeviceStructure(&header, nullptr), ZEL_INVALID_PARAMETER);

    header.DeviceId = 0x0F80;
    EXPECT_EQ(ZelIsEmbeddedDevice(&header), 1);
    header.DeviceId = 0x0F01;
    EXPECT_EQ(ZelIsEmbeddedDevice(&header), 0);
    EXPECT_EQ(ZelIsEmbeddedDevice(nullptr), 0);
}

} // namespace
} // namespace zkt::test
