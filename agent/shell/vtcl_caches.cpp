// What the interpreter's caches hold, and their settling when an outermost
// evaluation ends: each back within its budget, and what one line took
// beyond them (word storage of deep evaluations, a long result) given back.
#include <string>

#include "vtcl.h"
#include "vtcl_parser.h"

namespace {

// A result longer than this gives its storage back once its line ended.
constexpr size_t kLongestKeptResult = 4096;

// The word storage of the shallow depths is kept within the budget; deeper
// depths, and one depth whose storage alone is over the budget, are freed.
size_t TrimWordBuffers(vtclInterp *in) {
    size_t bytes = 0;
    std::vector<vtclWordBuffer *> &pool = in->wordPool;
    size_t kept = 0;
    for (; kept < pool.size(); kept++) {
        const size_t more = vtclWordBufferBytes(pool[kept]);
        if (bytes + more > in->budgets.wordBuffers) break;
        bytes += more;
    }
    for (size_t k = kept; k < pool.size(); k++) vtclDeleteWordBuffer(pool[k]);
    pool.resize(kept);
    return bytes;
}

} // namespace

vtclCacheBytes vtclCachedBytes(vtclInterp *in) {
    vtclCacheBytes bytes;
    if (in->parseCache) {
        bytes.parsedScripts = in->parseCache->scripts.bytes();
        bytes.parsedExpressions = in->parseCache->expressions.bytes();
    }
    bytes.procedureFrames = in->keptFrameBytes;
    bytes.freedFrames = in->framePool.bytes();
    bytes.freedVariables = in->variablePool.bytes();
    bytes.arrayBlocks = in->spareBlocks.bytes();
    bytes.arrayTables = in->spareSlots.bytes();
    for (const vtclWordBuffer *buffer : in->wordPool) bytes.wordBuffers += vtclWordBufferBytes(buffer);
    return bytes;
}

void vtclSettleCaches(vtclInterp *in) {
    if (in->parseCache) {
        in->parseCache->scripts.Trim(in->budgets.parsedScripts);
        in->parseCache->expressions.Trim(in->budgets.parsedExpressions);
    }
    TrimWordBuffers(in);
    if (in->result.capacity() > kLongestKeptResult && in->result.size() <= kLongestKeptResult) in->result.shrink_to_fit();
}
