// HSS_Kestrolm's time to link: with the link up, set the restart bit of the
// link control, make sure the link went down, then look for it once a
// millisecond for up to ten seconds. The outcome is in the texts and the
// record; the measurement always answers 0.
#include <cstdio>
#include <memory>
#include <new>

#include "adapter.h"
#include "function_info.h"
#include "hss_kestrolm.h"
#include "io_controller.h"
#include "zel_os.h"

namespace {

constexpr size_t kTextBuffer = 65536;

} // namespace

u32 HSS_Kestrolm::GetTTL(CFunctionInfo *record, u64, u64)
{
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
    LinkStatusWord word;
    auto up = [&] {
        ReadLinkStatus(word);
        return word.linkUp != 0;
    };
    if (!up()) {
        vexasend("Error: Please make sure link is up\r\n", PRI_SILENT);
        return 0;
    }
    vexasend("Link is up\r\n", PRI_SILENT);
    // The restart is the link control written back with its restart bit: a
    // word that cannot be read ends the measurement before it, as the word
    // built on a cleared one would wipe autonegotiation and the abilities.
    u32 control = 0;
    if (const u32 status = Read(kLinkControl, 31, 0, control))
        return status;
    Write(kLinkControl, 31, 0, control | (1u << 31));
    const u64 start = ZelGetTimeStamp();
    if (up()) {
        vexasend("Error: Link was not down\r\n", PRI_SILENT);
        return 0;
    }
    vexasend("Link was toggled\r\n", PRI_SILENT);
    for (u32 poll = 0; poll < kTtlPolls; poll++) {
        if (!up()) {
            ZelDelayMilliseconds(1);
            continue;
        }
        const u64 stop = ZelGetTimeStamp();
        if (text) {
            std::snprintf(text.get(), kTextBuffer, "startTime=%f\r\n", static_cast<double>(start));
            vexasend(text.get(), PRI_SILENT);
            std::snprintf(text.get(), kTextBuffer, "stopTime=%f\r\n", static_cast<double>(stop));
            vexasend(text.get(), PRI_SILENT);
        }
        const float linkTime = static_cast<float>(perMs ? (stop - start) / perMs : 0);
        if (record)
            record->AddResult("Link TTL(ms)", linkTime);
        HssSetFloatVariable("LINKTIME(ms)", linkTime);
        return 0;
    }
    vexasend("Error: TTL timeout (10s)\r\n", PRI_SILENT);
    vexasend("Link TTL(ms):NA\r\n", PRI_SILENT);
    return 0;
}

u32 HSS_Kestrolm::GetTTL(u64 timeout, u64 stable)
{
    CFunctionInfo record;
    GetTTL(&record, timeout, stable);
    record.PrintError();
    record.PrintResults(10);
    return 0;
}
