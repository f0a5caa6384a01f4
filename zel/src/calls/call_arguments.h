// More argument kinds for the forwarding pattern of public_call.h. Like
// Required(pointer), each wraps one argument of ZEL_FORWARD:
//
//   NonZero(count)          refused (the call's null-pointer answer) when 0
//   Accepted(value, ok)     refused when ok is false (a range check made by the caller)
//   AtCallTime(fn)          fn() is asked only once the handle and the slot
//                           are known good, and its answer is passed on
//
//   return ZEL_FORWARD(ReceiveDataOnQueue, kQueueCall, handle, AtCallTime(current_queue), buffer, size, status);
#ifndef ZEL_CALL_ARGUMENTS_H
#define ZEL_CALL_ARGUMENTS_H

#include "public_call.h"

namespace zel::calls {

template <typename T> struct CheckedValue {
    T value;
    bool accepted;
};

template <typename T> inline CheckedValue<T> NonZero(T value)
{
    return {value, value != 0};
}
template <typename T> inline CheckedValue<T> Accepted(T value, bool accepted)
{
    return {value, accepted};
}
template <typename T> inline bool IsMissing(const CheckedValue<T> &argument)
{
    return !argument.accepted;
}
template <typename T> inline T Unwrap(const CheckedValue<T> &argument)
{
    return argument.value;
}

template <typename Fn> struct Deferred {
    Fn fn;
};
template <typename Fn> inline Deferred<Fn> AtCallTime(Fn fn)
{
    return {fn};
}
template <typename Fn> inline bool IsMissing(const Deferred<Fn> &)
{
    return false;
}
template <typename Fn> inline auto Unwrap(const Deferred<Fn> &argument)
{
    return argument.fn();
}

// Calls that answer a null out-pointer like an invalid handle.
constexpr zel::core::CallAnswers<STATUS_CODE> kHandleLikeNull{ZEL_INVALID_ADAPTER_HANDLE, ZEL_INVALID_ADAPTER_HANDLE,
                                                              ZEL_NOT_IMPLEMENTED};

// Answers a call gives for an invalid handle, a refused argument and an empty slot.
template <typename Result> constexpr zel::core::CallAnswers<Result> Answers(Result invalid, Result refused, Result empty)
{
    return {invalid, refused, empty};
}

} // namespace zel::calls

#endif
