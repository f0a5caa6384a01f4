// The time to link of the common adapter: restart autonegotiation through
// the PHY's control register and poll its status register until the link
// comes up and stays up, counting autonegotiations and trainings.
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "io_controller.h"
#include "vtcl.h"
#include "zel_os.h"
#include "zkt_adapter.h"

namespace {

constexpr u32 kControl = 0;
constexpr u32 kStatus = 1;
constexpr u16 kRestartAutoneg = 0x0200;
constexpr u16 kLinkUp = 0x0004;
constexpr u16 kAutonegComplete = 0x0020;
constexpr u16 kStateMask = kLinkUp | kAutonegComplete;
constexpr int kTickReads = 100000;
constexpr int kCalibrationReads = 100000;
constexpr STATUS_CODE kNoInitialLink = 0xC86B8007u;

// a * b, or the largest value when that does not fit.
u64 SaturatingProduct(u64 a, u64 b)
{
    if (a != 0 && b > std::numeric_limits<u64>::max() / a)
        return std::numeric_limits<u64>::max();
    return a * b;
}

// (end - begin) in milliseconds; 0 when either stamp is 0.
float Span(u64 begin, u64 end, u64 perMs)
{
    if (begin == 0 || end == 0 || perMs == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(end - begin) / static_cast<double>(perMs));
}

} // namespace

u32 CZKTAdapter::getTTL(u64 timeout, u64 stable)
{
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    const u64 t0 = ZelGetTimeStamp();
    u64 t1 = t0;
    for (int i = 0; i < kTickReads; i++) {
        const u64 stamp = ZelGetTimeStamp();
        if (stamp != t0) {
            t1 = stamp;
            break;
        }
    }

    // The status register; a failed read leaves the value read before.
    u16 value = 0;
    auto readStatus = [&] {
        u16 read = value;
        if (ReadPhy(0, kStatus, &read) == ZEL_SUCCESS)
            value = read;
    };

    // The link must be up before the restart.
    const u64 calStart = ZelGetTimeStamp();
    for (int i = 0; i < kCalibrationReads; i++) {
        readStatus();
        if (!(value & kLinkUp)) {
            if (interp)
                vtclSetVar2(interp, "LINKSTATUS", "0", 1);
            vexasend("Error: Could not establish initial link! Test Aborted!\r\n", PRI_SILENT);
            return kNoInitialLink;
        }
    }
    const u64 calEnd = ZelGetTimeStamp();
    if (interp)
        vtclSetVar2(interp, "LINKSTATUS", "1", 1);

    u16 control = 0;
    ReadPhy(0, kControl, &control);
    WritePhy(0, kControl, static_cast<u16>(control | kRestartAutoneg));

    const u64 start = ZelGetTimeStamp();
    u64 anStart = start;
    readStatus();
    u32 prev = 0xFF;
    u64 linkAt = 0, anDone = 0, trainStart = 0, trainDone = 0;
    int anCount = 0, trainCount = 0, cycles = 0;
    // Ticks per millisecond times milliseconds can pass 64 bits: the window
    // then lasts as long as it can instead of wrapping to a short one.
    const u64 window = SaturatingProduct(perMs, timeout);
    const u64 hold = SaturatingProduct(perMs, stable);

    // Counts a change of the link/autonegotiation state; the clock is read
    // only then, so that a pass costs little beyond its register read.
    auto noteState = [&](u32 state) {
        if (state == prev)
            return;
        const u64 now = ZelGetTimeStamp();
        if (state == 0) {
            anCount++;
            anStart = now;
            anDone = 0;
        } else if (state == kAutonegComplete) {
            trainCount++;
            trainStart = now;
            anDone = now;
        }
    };

    while (ZelGetTimeStamp() - start < window) {
        cycles++;
        readStatus();
        u32 state = value & kStateMask;
        noteState(state);
        if (!(state & kLinkUp)) {
            prev = state;
            continue;
        }
        linkAt = ZelGetTimeStamp();
        if (anDone == 0 && anStart != 0)
            anDone = linkAt;
        if (trainStart != 0 && trainDone == 0)
            trainDone = linkAt;
        // The link must stay up for the hold time.
        bool lost = false;
        while (ZelGetTimeStamp() - linkAt < hold) {
            readStatus();
            state = value & kStateMask;
            if (!(state & kLinkUp)) {
                lost = true;
                break;
            }
        }
        if (lost) {
            vexasend("Link Unstable!\r\n", PRI_ACK);
            linkAt = 0;
            anDone = 0;
            anStart = ZelGetTimeStamp();
            prev = state;
            continue;
        }
        break;
    }

    const float anMs = Span(anStart, anDone, perMs);
    const float linkMs = Span(start, linkAt, perMs);
    const float trainMs = Span(trainStart, trainDone, perMs);
    const float calMs = Span(calStart, calEnd, perMs);
    const float resolution = perMs ? 1.0f / static_cast<float>(perMs) : 0.0f;
    const float tickMs = perMs ? static_cast<float>(static_cast<double>(t1 - t0) / static_cast<double>(perMs)) : 0.0f;

    constexpr size_t kBufferSize = 0xFFFF;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return 0;
    auto line = [&](const char *format, auto number, const char *variable) {
        std::snprintf(buffer.get(), kBufferSize, format, number);
        vexasend(buffer.get(), PRI_SILENT);
        if (!interp)
            return;
        if constexpr (std::is_floating_point_v<decltype(number)>)
            vtclSetGlobalFloatVar(interp, variable, number);
        else
            vtclSetGlobalIntVar(interp, variable, static_cast<int>(number));
    };
    line("Train Count: %i\r\n", trainCount, "TRAINCOUNT");
    line("AN Count: %i\r\n", anCount, "ANCOUNT");
    line("AN TTL(ms): %9.6f\r\n", static_cast<double>(anMs), "ANLINKTIME");
    line("Train TTL(ms): %9.6f\r\n", static_cast<double>(trainMs), "TRAINTIME");
    line("Link TTL(ms): %9.6f\r\n", static_cast<double>(linkMs), "LINKTIME");
    line("Resolution(ms): %9.6f\r\n", static_cast<double>(resolution), "RESOLUTION");
    line("Tick Time(ms): %9.6f\r\n", static_cast<double>(tickMs), "TICKTIME");
    line("Cycles: %i\r\n", cycles, "CYCLES");
    line("Timeout: %lli\r\n", static_cast<long long>(timeout), "TIMEOUT");
    line("Cal(ms): %9.6f\r\n", static_cast<double>(calMs), "CALTIME");
    return 0;
}
