// The copper connection-state time to link shared by the families whose
// PHY reports its state in 7.0xC810.
#include "copper_ttl.h"

#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>

#include "io_controller.h"
#include "vtcl.h"
#include "zel_os.h"

namespace {

// Measures how long a copper link takes to return after a restart, by polling the PHY's connection
// state and time-stamping its changes. Clock resolution and the cost of reads are sampled first,
// because they bound the precision of the result. The polling loop then follows autonegotiation,
// training and link, and starts timing again if the link drops during the hold time. Results go
// out as text lines and, where an interpreter exists, as global variables. A timeout also ends in
// the report with status 0, so the status alone does not tell that the link came up.
constexpr u32 kPhyDevice = 7, kTtlSetup = 0x0020, kConnection = 0xC810;
constexpr u16 kTtlSetupValue = 0x1001, kInitialLinkBit = 1u << 11;
constexpr u32 kRestartRegister = 0x00000, kRestartValue = 8;
// kNoState cannot equal a 5-bit state, so the first read always registers as a change.
constexpr u32 kAutoneg = 2, kTraining = 3, kLinkUp = 4, kNoState = ~0u;
constexpr int kTickReads = 100000, kStartReads = 100000;
constexpr size_t kTextSize = 65535;
constexpr u32 kNoInitialLink = 0xC86B8007u;

u64 Ticks(u64 perMs, u64 ms)
{
    u64 product = 0;
    // An overflowing product saturates, so a huge timeout becomes practically endless instead of
    // wrapping to a short one.
    return __builtin_mul_overflow(perMs, ms, &product) ? ~0ull : product;
}

// (end - begin) in milliseconds; 0 while the end is not set.
float Span(u64 begin, u64 end, u64 perMs)
{
    return end == 0 || perMs == 0 ? 0.0f : static_cast<float>(static_cast<double>(end - begin) / perMs);
}

} // namespace


u32 CopperConnectionTtl(CAdapter &adapter, u64 timeoutMs, u64 stableMs, CopperTtlForm form)
{
    const bool early = form == CopperTtlForm::Early;
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextSize]);
    adapter.WritePhy(kPhyDevice, kTtlSetup, kTtlSetupValue);

    const u64 t0 = ZelGetTimeStamp();
    u64 t1 = t0;
    // Waits for the clock to advance once, giving the tick time; the read limit ends the wait if
    // the clock stands still.
    for (int i = 0; i < kTickReads && t1 == t0; i++)
        t1 = ZelGetTimeStamp();

    // The state of the last read; a failed read leaves the value before.
    u16 value = 0;
    auto readState = [&] {
        adapter.ReadPhy(kPhyDevice, kConnection, &value);
        // Bit 11 is the state's own bit 2: 0x0800 >> 9 is 4, connected.
        return static_cast<u32>(value >> 9) & 0x1F;
    };

    const u64 c0 = ZelGetTimeStamp();
    // The link must be up on each read, not just once. The loop's duration is reported as Cal; the
    // early form skips it.
    for (int i = 0; i < (early ? 0 : kStartReads); i++) {
        readState();
        if (!(value & kInitialLinkBit)) {
            vexasend("Could not establish initial link! Test Aborted!\r\n", PRI_SILENT);
            return kNoInitialLink;
        }
    }
    const u64 c1 = ZelGetTimeStamp();

    adapter.WriteMac(kRestartRegister, kRestartValue);
    // Taken after the reset write, so the write's own duration is not part of the link time.
    const u64 start = ZelGetTimeStamp();
    u64 anStart = 0, anEnd = 0, trainStart = 0, trainEnd = 0, linkAt = 0;
    int anCount = 0, trainCount = 0, cycles = 0;
    u32 previous = kNoState, last = kNoState;
    const u64 timeoutTicks = Ticks(perMs, timeoutMs), stableTicks = early ? 0 : Ticks(perMs, stableMs);
    for (;;) {
        // Tested only between state reads; a hold time already begun runs to its end or to a link
        // drop.
        if (ZelGetTimeStamp() - start >= timeoutTicks) {
            if (last != kLinkUp)
                vexasend("Error: No Link after timeout! Test Aborted!\r\n", PRI_SILENT);
            break;
        }
        last = readState();
        cycles++;
        if (last != previous) {
            if (last == kAutoneg) {
                // Counts entries, not reads: states 2, 2, 3, 4 give one autonegotiation and one
                // training. A re-entry restarts the time but keeps the count.
                anCount++;
                anStart = ZelGetTimeStamp();
                anEnd = 0;
            } else if (last == kTraining) {
                trainCount++;
                // One stamp closes autonegotiation and opens training, so the two spans meet
                // without a gap.
                trainStart = anEnd = ZelGetTimeStamp();
            }
        }
        previous = last;
        if (last != kLinkUp)
            continue;
        linkAt = ZelGetTimeStamp();
        // Reached when the link came up from autonegotiation without a training state being seen.
        if (anEnd == 0 && anStart != 0)
            anEnd = linkAt;
        if (trainEnd == 0 && trainStart != 0)
            trainEnd = linkAt;
        bool unstable = false;
        // With a hold time of 0 the unsigned comparison fails at once, and the first connected
        // read is accepted.
        while (ZelGetTimeStamp() - linkAt < stableTicks) {
            if (last != kLinkUp) {
                vexasend("Link Unstable!\r\n", PRI_ACK);
                // The clock restarts here because previous takes over the new state, so reading
                // that state again is not seen as a change.
                anStart = ZelGetTimeStamp();
                anEnd = trainEnd = linkAt = 0;
                previous = last;
                unstable = true;
                break;
            }
            last = readState();
        }
        if (unstable)
            continue;
        // The last read in the hold loop has not been checked yet, so a drop seen there sends the
        // loop back to polling.
        if (last == kLinkUp)
            break;
        previous = last;
    }

    if (!text)
        return 0;
    const float resolution = perMs ? 1.0f / static_cast<float>(perMs) : 0.0f;
    auto line = [&](const char *format, auto number, const char *variable) {
        std::snprintf(text.get(), kTextSize, format, number);
        vexasend(text.get(), PRI_SILENT);
        if (!interp)
            return;
        // The argument's type picks the variable's kind and must match the format: doubles for %f,
        // ints for %i.
        if constexpr (std::is_floating_point_v<decltype(number)>)
            vtclSetGlobalFloatVar(interp, variable, static_cast<float>(number));
        else
            vtclSetGlobalIntVar(interp, variable, static_cast<int>(number));
    };
    line("Train Count: %i\r\n", trainCount, "TRAINCOUNT");
    line("AN Count: %i\r\n", anCount, "ANCOUNT");
    // Training entered without autonegotiation ends an autonegotiation that
    // never started: its time is 0, not the time since the clock's start.
    const float anTime = anStart == 0 ? 0.0f : Span(anStart, anEnd, perMs);
    line("AN TTL(ms): %9.6f\r\n", static_cast<double>(anTime), "ANLINKTIME");
    // The early form leaves TRAINTIME untouched, so it keeps any value set before.
    if (!early)
        line("Train TTL(ms): %9.6f\r\n", static_cast<double>(Span(trainStart, trainEnd, perMs)), "TRAINTIME");
    line("Link TTL(ms): %9.6f\r\n", static_cast<double>(Span(start, linkAt, perMs)), "LINKTIME");
    line("Resolution(ms): %9.6f\r\n", static_cast<double>(resolution), "RESOLUTION");
    line("Tick Time(ms): %9.6f\r\n", static_cast<double>(Span(t0, t1, perMs)), "TICKTIME");
    line("Cycles: %i\r\n", cycles, "CYCLES");
    line("Timeout: %i\r\n", static_cast<int>(timeoutMs), "TIMEOUT");
    line("Cal(ms): %9.6f\r\n", static_cast<double>(Span(c0, c1, perMs)), "CALTIME");
    return 0;
}

