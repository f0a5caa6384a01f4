// Fixtures of the public-call tests: an open-adapter entry whose function
// table starts empty (as a module that fills nothing leaves it), on a host
// with a virtual clock, and recording slots that note the handle and the
// arguments each operation receives.
#ifndef ZKT_TESTS_ZEL_CALLS_CALL_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_CALLS_CALL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "../zel_test_support.h"
#include "public_call.h"
#include "zel_flash_calls.h"
#include "zel_firmware_calls.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {

// What a recording slot saw.
struct Recorded {
    u32 slot;
    ADAPTER_HANDLE handle;
    std::vector<u64> arguments;
};

// What a recording slot answers unless a test names another answer for it
// (1 for an operation that answers a boolean).
constexpr u64 kForwarded = 0x5A5A;

struct Recording {
    static inline std::vector<Recorded> calls;
    static inline std::map<u32, u64> answers; // slot -> answer
    static void Clear()
    {
        calls.clear();
        answers.clear();
    }
    static bool Reached(u32 slot)
    {
        for (const Recorded &call : calls) {
            if (call.slot == slot)
                return true;
        }
        return false;
    }
};

template <typename T> u64 AsNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return (u64)(uintptr_t)value;
    else if constexpr (std::is_same_v<T, TIMESYNC_TIME>)
        return value.Value << 8 | value.Exponent;
    else
        return (u64)value;
}

template <u32 Slot, typename Signature> struct Recorder;
template <u32 Slot, typename Result, typename... Args> struct Recorder<Slot, Result (*)(ADAPTER_HANDLE, Args...)> {
    static Result Call(ADAPTER_HANDLE handle, Args... arguments)
    {
        Recording::calls.push_back(Recorded{Slot, handle, {AsNumber(arguments)...}});
        const auto answer = Recording::answers.find(Slot);
        const u64 value = answer != Recording::answers.end() ? answer->second
                          : sizeof(Result) == 1                ? 1
                                                               : kForwarded;
        if constexpr (std::is_pointer_v<Result>)
            return (Result)(uintptr_t)value;
        else
            return (Result)value;
    }
};

template <u32 Slot> void Record(ADAPTER_FUNCTION_TABLE *table)
{
    zel::core::SetSlot<Slot>(table, &Recorder<Slot, typename zel::core::SlotSignature<Slot>::Type>::Call);
}

inline u64 Address(const void *pointer)
{
    return (u64)(uintptr_t)pointer;
}

// An entry of the table of open adapters with an empty function table.
class OpenAdapterTest : public testing::Test {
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
        Recording::Clear();
    }
    void TearDown() override
    {
        if (_ZelIsHandleValid(handle_))
            ZelReleaseAdapter(handle_);
        _ZelResetAdapterTable();
        Recording::Clear();
    }
    ADAPTER_FUNCTION_TABLE *table() { return &adapter_->Functions; }

    // The debug lines written under a mask while fn runs.
    template <typename Fn> std::string Logged(u32 mask, Fn fn)
    {
        const std::string path = host_.scratch().file("debug.log");
        ZelEnableDebugPrint(mask);
        EXPECT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
        fn();
        ZelDebugPrintCloseFile();
        ZelEnableDebugPrint(0);
        const std::string text = ReadFile(path);
        std::remove(path.c_str());
        return text;
    }

    VirtualHost host_; // delays run on the virtual clock
    ADAPTER_STRUCTURE *adapter_ = nullptr;
    ADAPTER_HANDLE handle_ = nullptr;
};

} // namespace zkt::test

#endif
