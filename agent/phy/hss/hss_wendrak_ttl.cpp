// HSS_Wendrak's time to link: with the link up to begin with, restart
// autonegotiation and follow the link status register's state (bits 31:30:
// 00 negotiating, 10 training, x1 up) as fast as reads allow, through an
// optional stable window, then report the times, counts and interpreter
// variables.
#include <cstdio>
#include <memory>
#include <new>

#include "adapter.h"
#include "hss_wendrak.h"
#include "io_controller.h"
#include "zel_os.h"

namespace {

constexpr u32 kLinkTestFailed = 0xC86B8007u;
constexpr u32 kInitialChecks = 100000;
constexpr size_t kTextBuffer = 65535;
constexpr u32 kUpBit = 0x40000000u;
constexpr u32 kNoState = 0xFFFFFFFFu; // before the first read

u32 StateOf(u32 status)
{
    return status & 0xC0000000u;
}

} // namespace

u32 HSS_Wendrak::GetTTL(u64 timeout, u64 stable)
{
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
    const u64 perMs = ZelGetTimeStampsPerMillisecond();

    // The time stamp's tick.
    const u64 t0 = ZelGetTimeStamp();
    u64 t1 = t0;
    for (u32 i = 0; i < kInitialChecks && t1 == t0; i++)
        t1 = ZelGetTimeStamp();

    // The link must be up to begin with.
    const u64 c0 = ZelGetTimeStamp();
    for (u32 i = 0; i < kInitialChecks; i++) {
        if (!(Mac(kLinkStatus) & kUpBit)) {
            HssSetVariable("LINKSTATUS", "0");
            vexasend("Error: Could not establish initial link! Test Aborted!\r\n", PRI_SILENT);
            return kLinkTestFailed;
        }
    }
    const u64 c1 = ZelGetTimeStamp();
    HssSetVariable("LINKSTATUS", "1");

    // The restart is the control word written back with its restart bit: a
    // word that cannot be read ends the measurement before it, as the word
    // built on a cleared one would undo the forced link mode.
    u32 control = 0;
    if (const u32 status = adapter->ReadMac(kAnControl, &control))
        return status;
    SetMac(kAnControl, control | (1u << 12));
    const u64 start = ZelGetTimeStamp();
    Mac(kLinkStatus);

    u32 previous = kNoState, last = 0;
    u64 anStart = start, anDone = 0, trainStart = 0, trainDone = 0, linkUpAt = 0;
    int anCount = 0, trainCount = 0, cycles = 0;
    const u64 timeoutTicks = timeout * perMs, stableTicks = stable * perMs;
    for (;;) {
        if (ZelGetTimeStamp() - start >= timeoutTicks) {
            if (previous == kNoState || !(previous & kUpBit))
                vexasend("Error: No Link after timeout! Test Aborted!\r\n", PRI_SILENT);
            break;
        }
        cycles++;
        last = StateOf(Mac(kLinkStatus));
        if (last == previous && !(last & kUpBit))
            continue;
        if (!(last & kUpBit)) {
            if (last == 0) {
                anCount++;
                anStart = ZelGetTimeStamp();
                anDone = 0;
            } else {
                trainCount++;
                anDone = trainStart = ZelGetTimeStamp();
            }
            previous = last;
            continue;
        }
        // Link up: hold it through the stable window.
        linkUpAt = ZelGetTimeStamp();
        if (anDone == 0 && anStart != 0)
            anDone = linkUpAt;
        if (trainDone == 0 && trainStart != 0)
            trainDone = linkUpAt;
        bool dropped = false;
        while (ZelGetTimeStamp() - linkUpAt < stableTicks) {
            if (!(last & kUpBit)) {
                vexasend("Link Unstable!\r\n", PRI_ACK);
                linkUpAt = anDone = trainDone = 0;
                anStart = ZelGetTimeStamp();
                dropped = true;
                break;
            }
            last = StateOf(Mac(kLinkStatus));
        }
        previous = last;
        if (dropped || !(last & kUpBit))
            continue;
        break;
    }

    const double tick = perMs ? (double)perMs : 1.0;
    auto ms = [tick](u64 from, u64 to) { return (float)((double)(to - from) / tick); };
    const float anTime = anDone ? ms(anStart, anDone) : 0.0f;
    const float trainTime = trainDone ? ms(trainStart, trainDone) : 0.0f;
    const float linkTime = linkUpAt ? ms(start, linkUpAt) : 0.0f;
    const float calTime = ms(c0, c1), resolution = (float)(1.0 / tick), tickTime = ms(t0, t1);
    if (text) {
        char *line = text.get();
        auto send = [line](const char *format, auto value) {
            snprintf(line, kTextBuffer, format, value);
            vexasend(line, PRI_SILENT);
        };
        send("Train Count: %i\r\n", trainCount);
        HssSetIntVariable("TRAINCOUNT", trainCount);
        send("AN Count: %i\r\n", anCount);
        HssSetIntVariable("ANCOUNT", anCount);
        send("AN TTL(ms): %9.6f\r\n", (double)anTime);
        HssSetFloatVariable("ANLINKTIME", anTime);
        send("Train TTL(ms): %9.6f\r\n", (double)trainTime);
        HssSetFloatVariable("TRAINTIME", trainTime);
        send("Link TTL(ms): %9.6f\r\n", (double)linkTime);
        HssSetFloatVariable("LINKTIME", linkTime);
        send("Resolution(ms): %9.6f\r\n", (double)resolution);
        HssSetFloatVariable("RESOLUTION", resolution);
        send("Tick Time(ms): %9.6f\r\n", (double)tickTime);
        HssSetFloatVariable("TICKTIME", tickTime);
        send("Cycles: %i\r\n", cycles);
        HssSetIntVariable("CYCLES", cycles);
        send("Timeout: %lli\r\n", (long long)timeout);
        HssSetIntVariable("TIMEOUT", (int)(u32)timeout);
        send("Cal(ms): %9.6f\r\n", (double)calTime);
        HssSetFloatVariable("CALTIME", calTime);
    }
    return 0;
}
