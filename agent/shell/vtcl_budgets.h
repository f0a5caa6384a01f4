// The byte budgets of the interpreter's caches: what it keeps from one
// command to the next only to run the next one faster. The agent is a
// service that runs for days and takes lines from any client, so nothing it
// keeps that way may grow with the number or the size of the lines it was
// sent: each cache counts the bytes it holds and, past its budget, lets the
// least recently used entries go.
//
// The sizes: the scripts a user runs (loops, procedures, the bench's array
// and list work) reuse a few hundred kilobytes of parsed texts and spare
// storage at most; a budget of a few times that keeps them at full speed and
// puts the whole of the caches at about 7 MB, a small part of the agent.
#ifndef AGENT_SHELL_VTCL_BUDGETS_H
#define AGENT_SHELL_VTCL_BUDGETS_H

#include <cstddef>

struct vtclCacheBudgets {
    // Parsed forms kept with their texts (scripts, and braced EXPR operands).
    size_t parsedScripts = size_t{2} << 20;
    size_t parsedExpressions = size_t{512} << 10;
    // The frame kept by each procedure for its next call.
    size_t procedureFrames = size_t{256} << 10;
    // Freed call frames and variables, handed out again.
    size_t freedFrames = size_t{128} << 10;
    size_t freedVariables = size_t{256} << 10;
    // Released arrays' element blocks and slot tables (an array of 20,000
    // elements takes about 2 MB of blocks and 0.5 MB of table).
    size_t arrayBlocks = size_t{3} << 20;
    size_t arrayTables = size_t{1} << 20;
    // The word storage of each evaluation depth, kept between lines.
    size_t wordBuffers = size_t{256} << 10;
};

// A text longer than this is parsed for the one evaluation only: a long line
// is seldom sent twice, and its form would crowd out many short ones.
constexpr size_t VTCL_LONGEST_KEPT_TEXT = 8192;
// A spare string longer than this gives its storage back before it is kept.
constexpr size_t VTCL_LONGEST_SPARE_TEXT = 256;

#endif
