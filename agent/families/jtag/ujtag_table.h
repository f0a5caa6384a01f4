// The cable library's entry points, one table for the routines, the cable
// table and the probes: natively a back end over the simulated host's cables
// (ujtag_native.cpp), on Windows the library imported by ordinal
// (ujtag_windows.cpp). Each answers the library's status, 0 for success.
#ifndef AGENT_FAMILIES_JTAG_UJTAG_TABLE_H
#define AGENT_FAMILIES_JTAG_UJTAG_TABLE_H

#include "zel_types.h"

// The TAP end state every shift passes (Run-Test/Idle).
constexpr u32 kJtagEndState = 2;
// Register selectors of a shift.
constexpr u32 kJtagDataRegister = 0, kJtagInstructionRegister = 1;

struct UjtagEntryPoints {
    u32 (*countHighSpeed)(u32 *count);                                                            // 27
    u32 (*countLowSpeed)(u32 *count);                                                             // 1
    u32 (*describeHighSpeed)(u32 index, char *name, u32 nameSize, u32 *location, char *channel, u32 channelSize,
                             u32 *type);                                                          // 28
    u32 (*openHighSpeed)(char *name, u32 location, char *channel, u32 *handle);                   // 29
    u32 (*describeLowSpeed)(u32 index, char *name, u32 nameSize, u32 *location);                  // 2
    u32 (*openLowSpeed)(char *name, u32 location, u32 *handle);                                   // 3
    u32 (*initDevice)(u32 handle, u32 divisor);                                                   // 6
    u32 (*setLatencyTimer)(u32 handle, u8 latency);                                               // 35
    u32 (*turnOffDivideByFive)(u32 handle);                                                       // 32
    u32 (*turnOffAdaptiveClocking)(u32 handle);                                                   // 34
    u32 (*writeRegister)(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 endState); // 12
    u32 (*readData)(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 *bytes, u32 endState);     // 13
    u32 (*runSequence)(u32 handle, u8 *buffer, u32 *bytes);                                       // 21
    u32 (*clearSequence)(u32 handle);                                                             // 22
    u32 (*appendWrite)(u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 endState);   // 23
    u32 (*appendRead)(u32 handle, u32 selector, u32 bits, u32 endState);                          // 24
    u32 (*clockPulses)(u32 handle, u32 count);                                                    // 26
};

// The table this build reaches the library through.
const UjtagEntryPoints &Ujtag();

#endif
