// The time commands: CLOCK (processor clicks, calendar seconds, date and
// time of day, formatted dates, the access layer's monotonic time stamp in
// nanoseconds), TIME, which measures a script, and TIMESTAMP.
#include <ctime>
#include <string>

#include "vtcl_commands.h"
#include "zel_os.h"

namespace {

constexpr size_t kDateTextSize = 128;  // formatted dates are at most 127 characters

int SetLocalTime(vtclInterp *in, std::time_t seconds, const char *format) {
    std::tm parts{};
    if (!localtime_r(&seconds, &parts)) return vtclErr(in, "time value too large or too small to represent");
    char text[kDateTextSize];
    size_t length = std::strftime(text, sizeof(text), format, &parts);
    return vtclSetResult(in, std::string_view(text, length));
}

// Processor time of the process in microseconds.
s64 ProcessorMicroseconds() {
    std::clock_t now = std::clock();
    return static_cast<s64>(static_cast<double>(now) * 1000000.0 / CLOCKS_PER_SEC);
}

} // namespace

// Nanoseconds of the access layer's time stamp; the product is taken in 128
// bits so hosts that have been up for a long time still count correctly.
u64 vtclTimeStampNanoseconds() {
    const u64 stamp = ZelGetTimeStamp();
    const u64 perMillisecond = ZelGetTimeStampsPerMillisecond();
    if (perMillisecond == 0) return 0;
    unsigned __int128 product = static_cast<unsigned __int128>(stamp) * 1000000u;
    return static_cast<u64>(product / perMillisecond);
}

int vtcl_clock(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 2) return vtclUsage(in, "clock clicks|format|seconds ?arg..?");
    const std::string_view sub = argv[1];
    if (sub == "CLICKS") {
        vtclSetGlobalIntVar(in, "CLOCKS_PER_SEC", 1000000);
        return vtclSetIntResult(in, ProcessorMicroseconds());
    }
    if (sub == "SECONDS") {
        if (argc != 2) return vtclUsage(in, "clock seconds");
        return vtclSetIntResult(in, static_cast<s64>(std::time(nullptr)));
    }
    if (sub == "DATE") return SetLocalTime(in, std::time(nullptr), "%m/%d/%y");
    if (sub == "TIME") return SetLocalTime(in, std::time(nullptr), "%H:%M:%S");
    if (sub == "FORMAT") {
        const bool plain = argc == 3;
        const bool formatted = argc == 5 && std::string_view(argv[3]) == "-FORMAT";
        if (!plain && !formatted) return vtclErr(in, "usage: clock format $t ?-format $fmt?");
        s64 seconds = 0;
        if (vtclGetInt(in, argv[2], &seconds) != VTCL_OK) return VTCL_ERR;
        return SetLocalTime(in, static_cast<std::time_t>(seconds), plain ? "%a %b %d %H:%M:%S %Y" : argv[4]);
    }
    if (sub == "TS") return vtclSetResult(in, std::to_string(vtclTimeStampNanoseconds()));
    return vtclErr(in, "usage: clock clicks|format|seconds ..");
}

int vtcl_time(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "time command ?count?");
    s64 count = 1;
    if (argc == 3 && vtclGetInt(in, argv[2], &count) != VTCL_OK) return VTCL_ERR;
    if (count <= 0) return vtclSetResult(in, "0 clicks per iteration");
    const std::string script = argv[1];
    const s64 started = ProcessorMicroseconds();
    for (s64 i = 0; i < count; i++) {
        int status = vtclEval2(in, std::string_view(script), 1);
        if (status != VTCL_OK) return status;
    }
    const s64 used = ProcessorMicroseconds() - started;
    return vtclSetResult(in, std::to_string(used * 1000 / count) + " clicks per iteration");
}

int vexaCommandTimestamp(vtclInterp *in, int, char **, void *) {
    vtclSetFloatVar(in, "TIMESTAMP", static_cast<float>(ZelGetTimeStamp()));
    vtclSetFloatVar(in, "TIMESTAMPPERMS", static_cast<float>(ZelGetTimeStampsPerMillisecond()));
    return vtclSetResult(in, "");
}
