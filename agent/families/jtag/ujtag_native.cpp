// The cable library's table over the simulated host's USB-JTAG cables. On
// the real platform (no simulated host) there is no cable: the counts are 0
// and every other call fails.
#ifndef _WIN32
#include "ujtag_table.h"

#include "sim/core/simulation.h"

namespace {

using zkt::sim::jtag::JtagHost;

// Any nonzero status reads as a failure by the table's convention. OnHost answers it before the
// call is made, so output arguments keep whatever the caller had in them.
constexpr u32 kNoHost = 1;

// The current simulation is looked up afresh on each call and never kept, so the constant table
// below holds no pointer that could go stale. Null means no simulation is current, and users must
// test for it.
JtagHost *Host()
{
    zkt::sim::Simulation *simulation = zkt::sim::Current();
    return simulation ? &simulation->jtag : nullptr;
}

u32 CountHighSpeed(u32 *count)
{
    if (JtagHost *host = Host())
        return host->CountHighSpeed(count);
    *count = 0;
    // Finding no cables is a valid answer, not a failure: the status is 0 and the count was set to
    // 0, so a loop up to the count does nothing.
    return 0;
}

u32 CountLowSpeed(u32 *count)
{
    if (JtagHost *host = Host())
        return host->CountLowSpeed(count);
    *count = 0;
    return 0;
}

// Runs the call at once, before returning, which is why the lambdas below may capture their
// arguments by reference.
template <typename Call> u32 OnHost(Call call)
{
    JtagHost *host = Host();
    return host ? call(*host) : kNoHost;
}

// The entries are matched to UjtagEntryPoints by position alone. Several neighbours share a
// signature, such as the two turnOff calls, so swapping them would still compile and call the
// wrong operation. The outer lambdas must stay free of captures, or they would not convert to
// plain function pointers.
const UjtagEntryPoints kNative = {
    CountHighSpeed,
    CountLowSpeed,
    [](u32 index, char *name, u32 nameSize, u32 *location, char *channel, u32 channelSize, u32 *type) {
        return OnHost([&](JtagHost &h) {
            return h.DescribeHighSpeed(index, name, nameSize, location, channel, channelSize, type);
        });
    },
    [](char *name, u32 location, char *channel, u32 *handle) {
        return OnHost([&](JtagHost &h) { return h.OpenHighSpeed(name, location, channel, handle); });
    },
    [](u32 index, char *name, u32 nameSize, u32 *location) {
        return OnHost([&](JtagHost &h) { return h.DescribeLowSpeed(index, name, nameSize, location); });
    },
    [](char *name, u32 location, u32 *handle) {
        return OnHost([&](JtagHost &h) { return h.OpenLowSpeed(name, location, handle); });
    },
    [](u32 handle, u32 divisor) { return OnHost([&](JtagHost &h) { return h.InitDevice(handle, divisor); }); },
    [](u32 handle, u8 latency) { return OnHost([&](JtagHost &h) { return h.SetLatencyTimer(handle, latency); }); },
    [](u32 handle) { return OnHost([&](JtagHost &h) { return h.TurnOffDivideByFive(handle); }); },
    [](u32 handle) { return OnHost([&](JtagHost &h) { return h.TurnOffAdaptiveClocking(handle); }); },
    [](u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 end) {
        return OnHost([&](JtagHost &h) { return h.WriteRegister(handle, selector, bits, buffer, bytes, end); });
    },
    [](u32 handle, u32 selector, u32 bits, u8 *buffer, u32 *bytes, u32 end) {
        // Here the byte count is a pointer, unlike in the register write above, so the host can
        // change the caller's count.
        return OnHost([&](JtagHost &h) { return h.ReadData(handle, selector, bits, buffer, bytes, end); });
    },
    [](u32 handle, u8 *buffer, u32 *bytes) {
        return OnHost([&](JtagHost &h) { return h.RunSequence(handle, buffer, bytes); });
    },
    [](u32 handle) { return OnHost([&](JtagHost &h) { return h.ClearSequence(handle); }); },
    [](u32 handle, u32 selector, u32 bits, u8 *buffer, u32 bytes, u32 end) {
        return OnHost([&](JtagHost &h) { return h.AppendWrite(handle, selector, bits, buffer, bytes, end); });
    },
    [](u32 handle, u32 selector, u32 bits, u32 end) {
        return OnHost([&](JtagHost &h) { return h.AppendRead(handle, selector, bits, end); });
    },
    [](u32 handle, u32 count) { return OnHost([&](JtagHost &h) { return h.ClockPulses(handle, count); }); },
};

} // namespace

const UjtagEntryPoints &Ujtag() { return kNative; }
#endif
