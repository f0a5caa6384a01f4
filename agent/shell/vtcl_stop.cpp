// The stop check of loops and procedure calls.
#include "vtcl_stop.h"

#include "io_controller.h"
#include "orvu_screen.h"
#include "vtcl.h"

namespace {

struct Reason {
    const char *text;  // the error text
    const char *line;  // the error line sent once
};
constexpr Reason kBreakKey = {"stopped by the break key", "Error: Stopped by the break key.\r\n"};
constexpr Reason kChannelGone = {"stopped: the channel that sent the command has gone",
                                 "Error: Stopped: the channel that sent the command has gone.\r\n"};

const Reason *ReasonNow(vtclInterp *in) {
    if (OrvuWasCtrlBreakPressed() || (in->breakTaken && in->breakFor == in->outerEvaluations)) {
        OrvuResetCtrlBreak();
        in->breakTaken = false;
        return &kBreakKey;
    }
    if (interfaces && interfaces->Gone(interfaces->Source(), interfaces->SourceParty())) return &kChannelGone;
    return nullptr;
}

} // namespace

int vtclCheckStop(vtclInterp *in) {
    if (in->stopReason && in->stopFor != in->outerEvaluations) in->stopReason = nullptr;
    if (!in->stopReason) {
        const Reason *reason = ReasonNow(in);
        if (!reason) return VTCL_OK;
        in->stopReason = reason->text;
        in->stopFor = in->outerEvaluations;
        vexasend(reason->line, PRI_SILENT);
    }
    return vtclErr(in, in->stopReason);
}

void vtclNoteBreak(vtclInterp *in) {
    in->breakTaken = true;
    in->breakFor = in->outerEvaluations;
}
