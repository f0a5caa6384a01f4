// The shape every public call on an open adapter shares: check the handle
// against the table of open adapters, refuse the null pointers the call
// marks, answer the call's neutral value for an empty slot, else call the slot
// with the handle and the call's arguments unchanged. A call states only its
// slot, its three answers and which pointers must not be null:
//
//   return ZEL_FORWARD(ReadMacRegister32, kParameterCall, handle, offset, Required(value));
#ifndef ZEL_PUBLIC_CALL_H
#define ZEL_PUBLIC_CALL_H

#include "zel_adapter.h"

namespace zel::core {

// Where a public call checks its handle (kept for tracing).
struct CallSite {
    const char *file;
    u32 line;
};
#define ZEL_CALL_SITE (zel::core::CallSite{__FILE__, (u32)__LINE__})

// A call's answers for an invalid handle, a null marked pointer and an empty slot.
template <typename Result> struct CallAnswers {
    Result invalid_handle;
    Result null_pointer;
    Result empty_slot;
};

// The common kinds of answers.
constexpr CallAnswers<STATUS_CODE> kStatusCall{ZEL_INVALID_ADAPTER_HANDLE, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED};
constexpr CallAnswers<STATUS_CODE> kParameterCall{ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER, ZEL_NOT_IMPLEMENTED};
constexpr CallAnswers<u8> kBooleanQuery{0, 0, 0};
constexpr CallAnswers<u32> kCountQuery{0, 0, 0};

// The handle is one of the open adapters. Only the table is read: nothing
// behind an unknown handle is touched.
inline bool IsOpenHandle(ADAPTER_HANDLE handle)
{
    if (!handle)
        return false;
    // Four entries a step: one branch for four compares.
    static_assert(ZEL_ADAPTER_TABLE_SIZE % 4 == 0, "the table is walked four entries a step");
    const ADAPTER_HANDLE *table = Global_ZelAdapters;
    for (u32 i = 0; i < ZEL_ADAPTER_TABLE_SIZE; i += 4) {
        if ((table[i] == handle) | (table[i + 1] == handle) | (table[i + 2] == handle) | (table[i + 3] == handle))
            return true;
    }
    return false;
}

inline ADAPTER_STRUCTURE *Adapter(ADAPTER_HANDLE handle)
{
    return static_cast<ADAPTER_STRUCTURE *>(handle);
}

// A slot of an open adapter's table, with its own type.
template <u32 Slot> inline typename SlotSignature<Slot>::Type SlotOf(ADAPTER_HANDLE handle)
{
    return GetSlot<Slot>(&Adapter(handle)->Functions);
}

// A pointer argument the call refuses when null.
template <typename T> struct RequiredPointer {
    T *pointer;
};
template <typename T> inline RequiredPointer<T> Required(T *pointer)
{
    return {pointer};
}

template <typename T> inline bool IsMissing(const T &)
{
    return false;
}
template <typename T> inline bool IsMissing(const RequiredPointer<T> &argument)
{
    return argument.pointer == nullptr;
}

template <typename T> inline const T &Unwrap(const T &argument)
{
    return argument;
}
template <typename T> inline T *Unwrap(const RequiredPointer<T> &argument)
{
    return argument.pointer;
}

// The forwarding pattern.
template <u32 Slot, typename Result, typename... Args> inline Result
Forward(const CallSite &site, const CallAnswers<Result> &answers, ADAPTER_HANDLE handle, const Args &...args)
{
    if (!_ZelIsHandleValidFunc(handle, site.file, site.line))
        return answers.invalid_handle;
    if ((IsMissing(args) || ...))
        return answers.null_pointer;
    const auto slot = SlotOf<Slot>(handle);
    if (!slot)
        return answers.empty_slot;
    return static_cast<Result>(slot(handle, Unwrap(args)...));
}

// Calls with logic of their own: fn gets the structure of an open adapter;
// any other handle answers the invalid-handle value.
template <typename Result, typename Fn>
inline Result WithOpenAdapter(const CallSite &site, ADAPTER_HANDLE handle, Result invalid_handle, Fn &&fn)
{
    if (!_ZelIsHandleValidFunc(handle, site.file, site.line))
        return invalid_handle;
    return fn(*Adapter(handle));
}

} // namespace zel::core

#define ZEL_WITH_OPEN_ADAPTER(handle, invalid_handle, ...)                                                             \
    zel::core::WithOpenAdapter(ZEL_CALL_SITE, (handle), (invalid_handle), __VA_ARGS__)

#define ZEL_FORWARD(slot, answers, handle, ...)                                                                        \
    zel::core::Forward<ZEL_SLOT_##slot>(ZEL_CALL_SITE, (answers), (handle)__VA_OPT__(, ) __VA_ARGS__)

#endif
