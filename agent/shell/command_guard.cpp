// The outermost net around a command line: evaluation, and the interpreter's
// state brought back when a command throws.
#include "command_guard.h"

#include <exception>
#include <new>
#include <string>

#include "io_controller.h"
#include "vtcl.h"

namespace {

// What the interpreter holds of the commands running, as a line found it.
struct RunningState {
    explicit RunningState(vtclInterp *in)
        : callframe(in->callframe), level(in->level), sourceDepth(in->sourceDepth), known(in->knownNumbers),
          print(printOutput)
    {
    }
    // Drops the frames of the procedures the throw left open.
    void Restore(vtclInterp *in) const
    {
        while (in->callframe && in->callframe != callframe) {
            vtclFrame *parent = in->callframe->parent;
            vtclFreeFrame(in, in->callframe);
            in->callframe = parent;
        }
        if (!in->callframe)
            in->callframe = in->globalFrame;
        in->level = level;
        if (in->sourceDepth != sourceDepth) {
            in->sourceDepth = sourceDepth;
            if (sourceDepth == 0)
                vtclSetVar2(in, "::_script_", "", 1);
        }
        in->knownNumbers = known;
        printOutput = print;
    }
    vtclFrame *callframe;
    int level;
    int sourceDepth;
    const vtclKnownNumbers *known;
    u8 print;
};

// The line's command word as typed.
std::string LineCommandWord(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t\r\n;");
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find_first_of(" \t\r\n;", start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void ReportThrow(vtclInterp *in, std::string_view text, const char *what)
{
    try {
        const std::string message = LineCommandWord(text) + " command failed: " + what;
        vtclErr(in, message);
        vexasend(("Error: " + message + "\r\n").c_str(), PRI_SILENT);
    } catch (...) {
        vexasend("Error: command failed\r\n", PRI_SILENT);
    }
}

} // namespace

int vtclEvalGuarded(vtclInterp *in, std::string_view text, int mode)
{
    if (!in)
        return vtclEval2(in, text, mode);
    const RunningState state(in);
    try {
        return vtclEval2(in, text, mode);
    } catch (const std::bad_alloc &) {
        state.Restore(in);
        ReportThrow(in, text, "not enough memory");
    } catch (const std::exception &failure) {
        state.Restore(in);
        ReportThrow(in, text, failure.what());
    } catch (...) {
        state.Restore(in);
        ReportThrow(in, text, "unknown failure");
    }
    return VTCL_ERR;
}
