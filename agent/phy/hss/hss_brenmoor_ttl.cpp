// HSS_Brenmoor's time to link: the TTL command's form hands the
// measurement to the current PHY's time-to-link component; the record form
// restarts autonegotiation and watches the port's arbitration state
// register itself, through the restart, training and link-up, and for an
// optional stable period, reporting times, counts and interpreter
// variables.
#include <cstdio>
#include <string>

#include "adapter.h"
#include "function_info.h"
#include "hss_brenmoor.h"
#include "io_controller.h"
#include "phy.h"
#include "sim/brenmoor/brenmoor_serdes_config.h"
#include "ttl_ctrl.h"
#include "zel_os.h"

namespace bs = brenmoor_serdes;

namespace {

// The record form first requires a steady link, then restarts autonegotiation and times each
// change of the arbitration state until link-up or timeout. If a stable period is asked for, it
// watches the link next, follows each drop to its recovery and starts the watch again. All times
// are kept as time-stamp ticks in one TtlValues and become milliseconds when reported. A failed
// measurement still runs through the reporting at the end, with its link times zeroed.
constexpr u32 kStateMask = 0x6000000F;
// States 8 and 9 are AN_GOOD_CHECK and AN_GOOD in the link side's table of names.
constexpr u32 kTrainingState = 8;
constexpr u32 kDoneState = 9;

// One measurement's values in time-stamp ticks and counts.
struct TtlValues {
    u64 ttl = 0, initialTtl = 0, trainTime = 0, lastTrain = 0;
    u64 anTime = 0, initialAnTime = 0;
    u32 trainCount = 0, anCount = 0, drops = 0;
    u64 waitChecks = 0;
};

} // namespace

// Both arguments are unused and the run has fixed parameters. Without a PHY or its time-to-link
// component nothing runs, and the result is still 0.
u32 HSS_Brenmoor::GetTTL(u64, u64)
{
    Phy *phy = adapter->getCurrentPhy();
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    if (!ttl)
        return 0;
    _TTL_PARAMS params;
    params.laneText = "L1";
    params.timeoutMs = 15000;
    params.linkDownMethod = static_cast<LINKDOWN_METHOD>(0);
    params.glitchSampleIntervalMs = 1000;
    ttl->runTtl(params);
    return 0;
}

// Both periods are in milliseconds, and the timeout covers the stable phase too. A link that does
// not come up still returns 0 and is told by the record's error; other values come from the
// initial link check and the configuration read.
u32 HSS_Brenmoor::GetTTL(CFunctionInfo *record, u64 timeout, u64 stable)
{
    // At least 1, because the conversion to milliseconds divides by it.
    const u64 ticks = ZelGetTimeStampsPerMillisecond() ? ZelGetTimeStampsPerMillisecond() : 1;
    const u32 stateRegister = bs::kAnState + 4 * port;
    u32 buffer = 0;
    auto state = [&] {
        adapter->ReadMac(stateRegister, &buffer);
        // The mask keeps the 4-bit state and bits 29 and 30, so the same arbitration state with
        // other upper bits counts as a change.
        return buffer & kStateMask;
    };
    auto ms = [&](u64 span) { return static_cast<float>(static_cast<double>(span) / static_cast<double>(ticks)); };
    char line[96];
    std::snprintf(line, sizeof(line), "Restarting AN on Port %d\r\n", static_cast<int>(port));
    vexasend(line, PRI_SILENT);

    const u64 checkStart = ZelGetTimeStamp();
    // The link must be up in every sample for 200 ms. One miss aborts the test before the port has
    // been disturbed.
    while (ZelGetTimeStamp() - checkStart < 200 * ticks) {
        if (state() != bs::kLinkUpState) {
            HssSetVariable("LINKSTATUS", "0");
            if (record)
                record->AddError("Could not establish initial link! Test Aborted!\r\n");
            return kTtlMeasurementFailed;
        }
    }

    HssSetVariable("LINKSTATUS", "0");
    const u32 configRegister = bs::kLinkConfig + 4 * port;
    // The configuration is written back with its restart bit: one that cannot
    // be read ends the measurement before the restart, as the word built on
    // a cleared one would undo the port's link mode.
    u32 config = 0;
    if (const u32 status = adapter->ReadMac(configRegister, &config))
        return status;
    config |= 1u << 31;
    adapter->AQRestartAN(1);
    adapter->WriteMac(configRegister, config);
    // The clock starts after both restart writes, so their duration is not part of the times.
    const u64 start = ZelGetTimeStamp();
    const u64 timeoutTicks = timeout * ticks;

    TtlValues v;
    u64 restartAt = 0, trainingAt = 0, elapsed = 0;
    bool up = false, havePrevious = false;
    u32 previous = 0;
    // Testing up first leaves elapsed at the moment of link-up. With a timeout of 0 the loop does
    // not run, which ends as a failed restart below.
    while (!up && (elapsed = ZelGetTimeStamp() - start) < timeoutTicks) {
        const u32 now = state();
        // Counts are of state changes, not polls: the samples 0, 0, 8, 8 give one restart and one
        // training.
        if (havePrevious && now == previous)
            continue;
        const u32 arbitration = now & 0xF;
        if (arbitration == 0) {
            v.anCount++;
            restartAt = elapsed;
        } else if (arbitration == kTrainingState) {
            v.trainCount++;
            trainingAt = elapsed;
            // A restart at 100 ms and training at 350 ms give 250 ms. A later cycle overwrites
            // both values, so the last one before link-up remains.
            v.anTime = v.initialAnTime = elapsed - restartAt;
        } else if (now == bs::kLinkUpState) {
            // If AN_GOOD was seen, the time from training to it is kept; otherwise link-up itself
            // ends the training time.
            if (v.lastTrain == 0)
                v.lastTrain = elapsed - trainingAt;
            v.initialTtl = elapsed;
            // The arbitration test comes earlier in the chain, so a word whose low four bits are 0
            // or 8 would never be taken as link-up.
            up = true;
        } else if (now == kDoneState) {
            v.lastTrain = elapsed - trainingAt;
        } else {
            v.waitChecks++;
        }
        previous = now;
        havePrevious = true;
    }
    // Copied now, because the stable phase may set lastTrain to 0.
    v.trainTime = v.lastTrain;

    // Link-up with no other state seen is not accepted, since it shows no sign that
    // autonegotiation restarted.
    const bool measured = up && (v.anCount || v.waitChecks);
    if (measured) {
        v.ttl = v.initialTtl;
        if (stable) {
            const u64 stableTicks = stable * ticks;
            for (;;) {
                // (a) Watch the link for the stable period.
                const u64 stableStart = ZelGetTimeStamp();
                bool dropped = false;
                u64 nowStamp = stableStart;
                // The watch also ends at the overall timeout, counted from the restart and not
                // from the start of this period.
                while ((nowStamp = ZelGetTimeStamp()) - stableStart < stableTicks && nowStamp - start < timeoutTicks) {
                    if (state() != bs::kLinkUpState) {
                        dropped = true;
                        break;
                    }
                }
                if (!dropped) {
                    if (record)
                        record->AddResult("Link_Stable", ms(ZelGetTimeStamp() - stableStart));
                    break;
                }
                // (b) The link dropped: follow it until it is back or the time is up.
                if (record)
                    record->AddResult("UNSTABLE_LINK(ms)", ms(ZelGetTimeStamp() - stableStart));
                v.drops++;
                // Times within the recovery count from here, while the timeout still counts from
                // the restart.
                const u64 dropAt = ZelGetTimeStamp();
                bool restartSeen = false;
                u64 restartSinceDrop = 0;
                for (;;) {
                    const u64 stamp = ZelGetTimeStamp();
                    if (stamp - start > timeoutTicks) {
                        // This leaves the recovery loop. The next watch then finds the timeout
                        // already passed and sees no drop, which ends the outer loop too.
                        v.ttl = v.lastTrain = 0;
                        break;
                    }
                    const u32 now = state();
                    // previous still holds link-up from before the drop, so a link already back at
                    // the first sample lands here and reports a link time of 0.
                    if (now == previous) {
                        if (now == bs::kLinkUpState) {
                            v.ttl = v.lastTrain = 0;
                            break;
                        }
                        continue;
                    }
                    previous = now;
                    const u32 arbitration = now & 0xF;
                    if (arbitration == 0) {
                        v.anCount++;
                        restartSinceDrop = stamp - dropAt;
                        restartSeen = true;
                    } else if (arbitration == kTrainingState) {
                        v.trainCount++;
                        if (restartSeen)
                            v.anTime += (stamp - dropAt) - restartSinceDrop;
                    } else if (now == bs::kLinkUpState) {
                        if (record)
                            record->AddResult("Link_Re-estblished(ms)", ms(stamp - dropAt));
                        // Counted from the original restart, so it includes the stable time before
                        // the drop.
                        v.ttl = stamp - start;
                        v.lastTrain = 0;
                        break;
                    }
                }
            }
        }
    } else {
        // Tells a restart that was seen but did not reach link-up in time from one that was not
        // seen at all.
        if (v.anCount || v.waitChecks) {
            std::snprintf(line, sizeof(line), "Link Failed to establish in %f ms and %d AN cycles\r\n", ms(elapsed),
                          static_cast<int>(v.trainCount));
            if (record)
                record->AddError(line);
        } else {
            if (record)
                record->AddError("AutoNegotiation failed to restart\r\n");
            v.anCount = 0;
        }
        v.ttl = v.initialTtl = v.lastTrain = 0;
        v.drops = 0;
    }

    // Pairs a result key with a TtlValues member and an interpreter variable, so one loop reports
    // the four times in a fixed order.
    struct TimeResult {
        const char *key;
        u64 TtlValues::*value;
        const char *variable;
    };
    static const TimeResult kTimes[] = {{"TTL", &TtlValues::ttl, "LINKTIME"},
                                        {"Initial_TTL", &TtlValues::initialTtl, "INITIAL_LINKTIME"},
                                        {"TRAIN_TIME", &TtlValues::trainTime, "TRAINTIME"},
                                        {"LAST_KR_TRAIN_TIME", &TtlValues::lastTrain, "LAST_TRAINTIME"}};
    auto addTime = [&](const char *key, u64 span, const char *variable) {
        // The interpreter variable is set even without a record.
        if (record)
            record->AddResult(key, ms(span));
        HssSetFloatVariable(variable, ms(span));
    };
    auto addCount = [&](const char *key, u32 count, const char *variable) {
        if (record)
            record->AddResult(key, count);
        HssSetIntVariable(variable, static_cast<int>(count));
    };
    for (const TimeResult &time : kTimes)
        addTime(time.key, v.*time.value, time.variable);
    addCount("TRAINCOUNT", v.trainCount, "TRAINCOUNT");
    addTime("ANTIME", v.anTime, "ANLINKTIME");
    addTime("Initial_ANLINKTIME", v.initialAnTime, "INITIAL_ANTIME");
    addCount("ANCount", v.anCount, "ANCOUNT");
    addCount("Link_Drop_Count", v.drops, "LINK_DROPS");
    if (record)
        record->AddResult("Waitchecks", v.waitChecks);
    return 0;
}
