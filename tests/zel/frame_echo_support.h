// A frame sent through an adapter that loops it back: transmitted on the
// current transmit queue, received on receive queue 0 and compared.
#ifndef ZKT_TESTS_ZEL_FRAME_ECHO_SUPPORT_H
#define ZKT_TESTS_ZEL_FRAME_ECHO_SUPPORT_H

#include <gtest/gtest.h>

#include <vector>

#include "zel_txrx_calls.h"

namespace zkt::test {

// A unicast frame of the given length with a pattern from the seed.
inline std::vector<u8> PatternFrame(u32 length, u8 seed)
{
    std::vector<u8> frame(length);
    for (u32 i = 0; i < length; i++)
        frame[i] = (u8)(seed * i + 1);
    frame[0] = 0x02;
    return frame;
}

inline ::testing::AssertionResult FrameComesBack(ADAPTER_HANDLE handle, const std::vector<u8> &frame)
{
    std::vector<u8> sent = frame;
    const STATUS_CODE sent_status = ZelTransmitDataAndConfirm(handle, sent.data(), (u32)sent.size(), 0, nullptr);
    if (sent_status != ZEL_SUCCESS)
        return ::testing::AssertionFailure() << "transmit answered " << std::hex << sent_status;
    std::vector<u8> back(16384);
    u32 size = (u32)back.size();
    s32 status = 0;
    const STATUS_CODE received = ZelReceiveDataOnQueue(handle, 0, back.data(), &size, &status);
    if (received != ZEL_SUCCESS)
        return ::testing::AssertionFailure() << "receive answered " << std::hex << received;
    back.resize(size);
    if (back != frame)
        return ::testing::AssertionFailure() << "a frame of " << size << " bytes came back, not the one sent";
    return ::testing::AssertionSuccess();
}

} // namespace zkt::test

#endif
