// The agent's Tcl-like interpreter: the interpreter object, call frames,
// variables and arrays, registered commands, evaluation, results and errors,
// the list text format, and the number and pattern rules shared by commands.
//
// Registering a command
// ---------------------
// A command is a function of the form `vtclCommandHandler`:
//
//     int vexaCommandFoo(vtclInterp *interp, int argc, char **argv, void *pd);
//
// argv[0] is the command word as typed (upper case, without its adapter
// selector), argv[1..argc-1] the arguments; the texts belong to the evaluator
// and may be changed in place but not grown. `pd` is the adapter selector text
// ("2" for FOO:2) or, without selector, the private data given at
// registration (null for ordinary commands). The handler returns VTCL_OK,
// VTCL_ERR (with the error text set by vtclErr), VTCL_RETURN, VTCL_BREAK or
// VTCL_CONTINUE, and sends its own output with vexasend (io_controller.h);
// the command loop never prints the result.
//
// Register it once, after the interpreter exists, with
//
//     vtclRegisterCmd(interp, "FOO", vexaCommandFoo, nullptr);
//
// The name must be upper case: every text reaching the interpreter has been
// upper-cased and lookup is exact. A later registration of the same name
// replaces the handler in place. The built-in table lives in
// vtclRegisterCoreCmds (vtcl_register.cpp); a subsystem with a group of
// commands adds one call to its own registration function there.
#ifndef AGENT_SHELL_VTCL_H
#define AGENT_SHELL_VTCL_H

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vtcl_budgets.h"
#include "vtcl_spares.h"
#include "zel_types.h"

// Handler statuses.
enum : int {
    VTCL_OK = 0,
    VTCL_ERR = 1,
    VTCL_RETURN = 2,
    VTCL_BREAK = 3,
    VTCL_CONTINUE = 4,
};

// Limits.
constexpr size_t VTCL_MAX_SCRIPT = 65534;      // characters of one script or token
constexpr size_t VTCL_COMMAND_BUFFER = 65535;  // size named in the buffer message
constexpr size_t VTCL_MAX_LIST = 4095;         // list texts built by list operations
constexpr size_t VTCL_MAX_WORD_LIST = 4094;    // word lists written by vtclList
constexpr size_t VTCL_MAX_ELEMENT = 4095;      // one list element read back
constexpr size_t VTCL_MAX_TEXT = 4095;         // formatted results and error texts
constexpr int VTCL_MAX_NESTING = 161;          // procedure calls in progress
constexpr int VTCL_MAX_EVAL_DEPTH = 1000;      // evaluations inside evaluations
constexpr int VTCL_MAX_SOURCE_DEPTH = 64;      // script files run from script files
// Characters of the script texts being evaluated at once, one inside the
// other (each holds its parsed form and words meanwhile).
constexpr size_t VTCL_MAX_ACTIVE_TEXT = size_t{4} << 20;

// Maps from names, looked up by string_view without building a string. The
// hash is not declared noexcept, so the standard library keeps each entry's
// hash with it (a lookup then compares stored hashes instead of hashing the
// names it passes).
struct vtclNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T> using vtclNameMap = std::unordered_map<std::string, T, vtclNameHash, std::equal_to<>>;

struct vtclInterp;
using vtclCommandHandler = int (*)(vtclInterp *interp, int argc, char **argv, void *pd);

struct vtclInterp;
struct vtclArray;
struct vtclWordBuffer;
struct vtclParseCache;

// One variable or array element. A variable without value is a name that
// GLOBAL declared in a procedure frame: it stands for the global variable.
struct vtclVarEntry {
    std::string name;
    std::string value;
    bool hasValue = false;
    // The value as a number, when it was written from a known number (INCR,
    // or SET and procedure arguments given a word that read as one): value is
    // then a decimal text of that number (every other write of value drops it).
    bool numberKnown = false;
    s64 number = 0;
    vtclArray *ownedArray = nullptr;  // the array created for this variable, released with it
    vtclVarEntry *next = nullptr;
};

// One call frame: its variables (newest first), the call text of the
// procedure call that opened it and the caller's frame.
struct vtclFrame {
    vtclVarEntry *vars = nullptr;
    std::string callText;  // written from callArgv when first asked for
    bool hasCallText = false;
    int callArgc = 0;
    char *const *callArgv = nullptr;  // the call's words, alive while the call runs
    vtclFrame *parent = nullptr;
    size_t count = 0;
    // Renewed whenever a variable leaves the frame (and when the frame is
    // made or reused): a lookup kept from the same serial is still valid.
    unsigned long long serial = 0;
    // Name index, built once the frame holds many variables.
    std::unique_ptr<std::unordered_map<std::string_view, vtclVarEntry *>> index;
};

// An array: 16 chains of elements (newest first) and the element count. The
// elements live in blocks that never move (an element leaves only with its
// array), found through an open table of their hashes; the chains give
// their order.
struct vtclArray {
    vtclVarEntry *buckets[16] = {};
    int count = 0;
    vtclVarEntry *owner = nullptr;
    std::string handle;  // the handle text naming this record
    struct Slot {
        size_t hash = 0;
        vtclVarEntry *entry = nullptr;  // null: free
    };
    std::vector<Slot> slots;  // a power of two long, at most three quarters full
    std::vector<std::unique_ptr<vtclVarEntry[]>> blocks;
    size_t lastBlockUsed = 0;
    vtclInterp *interp = nullptr;  // the interpreter whose spare storage it draws on
};

struct vtclCommandEntry {
    std::string name;
    vtclCommandHandler handler = nullptr;
    void *privdata = nullptr;
    vtclCommandEntry *next = nullptr;
    // Whether the handler leaves its words as they are (it may then be given
    // the parsed texts themselves), worked out for handler keptFor.
    vtclCommandHandler keptFor = nullptr;
    bool keepsWords = false;
};

// Integer values already read for the words of the command being called: bit
// i of mask says word i (below 64) is a decimal text whose value is
// numbers[i]. A handler asks with its own argv, which must be the one given.
struct vtclKnownNumbers {
    char *const *argv = nullptr;
    u64 mask = 0;
    const s64 *numbers = nullptr;
};

// Parameter list and body of a procedure (private data of its command entry).
struct vtclParsedScript;
struct vtclProcText;
// A frame a procedure keeps for its next call, with the bytes it takes.
struct vtclKeptFrame {
    const vtclProcText *text = nullptr;
    vtclFrame *frame = nullptr;
    size_t bytes = 0;
};
struct vtclProcText {
    std::string params;
    std::string body;
    mutable std::shared_ptr<const vtclParsedScript> parsedBody;  // read at the first call
    // The parameter names, read at the first call; simple when each is a
    // plain name given once (no element reference, no "::", no ARGS last).
    mutable std::vector<std::string> names;
    mutable bool namesRead = false;
    mutable bool simple = false;
    mutable int running = 0;  // calls in progress
    // The frame of the last call that ended holding only its parameters
    // (simple names), kept by the interpreter for the next call (see
    // vtclKeptFrame): its entries and lookups kept for them stay valid, the
    // values are replaced.
    mutable bool hasKeptFrame = false;
    mutable std::list<vtclKeptFrame>::iterator keptFrame{};
    mutable vtclInterp *keptIn = nullptr;
    ~vtclProcText();
};
struct vtclProcedure {
    // A text dropped while calls of it run is kept by the interpreter until
    // they end (vtclRetireText), so a running call survives a redefinition.
    std::shared_ptr<const vtclProcText> text;
};

struct vtclInterp {
    int level = 0;
    vtclFrame *callframe = nullptr;
    vtclCommandEntry *commands = nullptr;
    std::string currentCommand;
    std::string result;
    u32 trace = 0;

    // Implementation state.
    vtclFrame *globalFrame = nullptr;
    int evalDepth = 0;
    size_t activeText = 0;  // characters of the texts being evaluated (VTCL_MAX_ACTIVE_TEXT)
    int sourceDepth = 0;  // script files being run, one inside the other
    // Evaluations this interpreter may still start; -1 sets no bound. A host
    // that must bound the work of a script it did not write (a script that
    // loops for ever) sets it; at 0 every evaluation fails.
    long long evalBudget = -1;
    // Why the command in progress must end (vtclCheckStop), or null, and
    // the outer evaluation it was found in (a later one starts afresh).
    const char *stopReason = nullptr;
    unsigned long long stopFor = 0;
    // A break key a command took for itself (a sleep it ended), in the outer
    // evaluation breakFor: what runs around that command ends too.
    bool breakTaken = false;
    unsigned long long breakFor = 0;
    vtclNameMap<vtclCommandEntry *> commandIndex;
    std::unordered_set<vtclArray *> arrays;  // records this interpreter created and still holds
    // The caches (what is kept between commands only for speed) and their
    // budgets; a test may lower a budget, 0 keeping nothing.
    vtclCacheBudgets budgets;
    std::vector<vtclWordBuffer *> wordPool;   // word storage per evaluation depth, reused
    vtclParseCache *parseCache = nullptr;     // parsed forms of the texts evaluated
    // Freed frames and variables kept for reuse (procedure calls make and
    // drop them at every call).
    vtclSpares<std::unique_ptr<vtclFrame>> framePool;
    vtclSpares<std::unique_ptr<vtclVarEntry>> variablePool;
    // Storage of released arrays kept for the next ones: element blocks and
    // slot tables.
    vtclSpares<std::unique_ptr<vtclVarEntry[]>> spareBlocks;
    vtclSpares<std::vector<vtclArray::Slot>> spareSlots;
    // The frames procedures keep for their next calls, most recently kept
    // first (and the list nodes of frames taken back, reused).
    std::list<vtclKeptFrame> keptFrames;
    std::list<vtclKeptFrame> keptFrameNodes;
    size_t keptFrameBytes = 0;
    unsigned long long commandEpoch = 1;      // advances whenever a command name is added or removed
    const vtclKnownNumbers *knownNumbers = nullptr;  // for the command being called, or null
    // Variable lookups kept, found by the address of the name text and
    // checked against the entry's own name and the frame's serial.
    struct VariableSlot {
        const char *name = nullptr;
        vtclFrame *frame = nullptr;
        unsigned long long serial = 0;
        vtclVarEntry *entry = nullptr;
    };
    VariableSlot variableSlots[64];
    unsigned long long frameSerials = 0;  // the last serial given to a frame
    std::vector<std::shared_ptr<const vtclProcText>> retiredTexts;  // dropped while running
    // The first characters of the environment's names, read at the first
    // element lookup that misses in each outermost evaluation (the agent
    // does not change its environment while it evaluates): a missing element
    // whose name begins otherwise has no stand-in there.
    unsigned long long outerEvaluations = 0;  // evaluations started outside any other
    unsigned long long environmentFor = 0;    // the one the characters were read in
    u64 environmentFirst[4] = {};
};

// The value read for word index of the command called with argv, when known.
inline bool vtclKnownNumber(const vtclInterp *in, char *const *argv, int index, s64 *value) {
    const vtclKnownNumbers *known = in->knownNumbers;
    if (!known || known->argv != argv || index < 0 || index >= 64 || !((known->mask >> index) & 1)) return false;
    *value = known->numbers[index];
    return true;
}
// Sets a variable as vtclSetVar2 and hands back the entry that took the
// value (null when it was not set).
vtclVarEntry *vtclSetVarEntry(vtclInterp *interp, std::string_view name, const char *value);
// Adds a plain variable that the frame does not hold yet, with its value.
vtclVarEntry *vtclAddVariable(vtclInterp *interp, vtclFrame *frame, std::string_view name, std::string_view value);

// The one interpreter of the agent (created by start-up).
extern vtclInterp *interp;
// Register reads print their values only while set; procedures clear it.
extern u8 printOutput;
void DisablePrintOutput(u8 flag);

// Interpreter life cycle and commands.
vtclInterp *vtclCreateInterp();
void vtclDeleteInterp(vtclInterp *interp);  // tests and tools; the agent keeps its one
void vtclRegisterCoreCmds(vtclInterp *interp);
int vtclRegisterCmd(vtclInterp *interp, const char *name, vtclCommandHandler handler, void *privdata);
vtclCommandEntry *vtclGetCmd(vtclInterp *interp, std::string_view name);
// Removes a command (RENAME to an empty name). 0, or 1 when there is none.
int vtclRemoveCmd(vtclInterp *interp, std::string_view name);
int vtclRenameCmd(vtclInterp *interp, std::string_view from, std::string_view to);

// Evaluation. Mode 1 runs the commands; mode 0 substitutes the words of the
// first command and leaves them as a list in the result. The text must stay
// unchanged while it is evaluated.
int vtclEval2(vtclInterp *interp, const char *script, int mode);
int vtclEval2(vtclInterp *interp, std::string_view script, int mode);
// Substitutes the words of the first command like mode 0, handing over the
// word count and the first three words instead of writing a list.
struct vtclFirstWords {
    std::string words[3];
    int count = 0;
};
int vtclSubstituteFirst(vtclInterp *interp, std::string_view script, vtclFirstWords *first);
// A script text prepared for repeated evaluation (loop bodies and
// conditions): read once, evaluated as vtclEval2, vtclSubstituteFirst and
// vtclCondition evaluate its text, which must stay unchanged while the
// object lives.
class vtclPrepared {
public:
    vtclPrepared(vtclInterp *interp, std::string_view text);
    ~vtclPrepared();
    vtclPrepared(const vtclPrepared &) = delete;
    vtclPrepared &operator=(const vtclPrepared &) = delete;
    int Eval();
    int Substitute(vtclFirstWords *first);
    int Condition();
    std::string_view Text() const { return text_; }

private:
    vtclInterp *in_;
    std::string_view text_;
    const vtclParsedScript *parsed_ = nullptr;  // null: the text is evaluated as text
    std::unique_ptr<vtclParsedScript> scratch_;  // a form read for this object only
    int *pins_ = nullptr;                         // else the pins of the kept form it holds
    bool counted_ = false;                        // its text counts in the interpreter's active text
};
// Calls one command entry with ready words, as the evaluator does.
int vtclCallCommand(vtclInterp *interp, vtclCommandEntry *entry, int argc, char **argv, const char *selector);

// Replaces the text of a string with value (which may be part of it); a
// value that fits the string's storage is copied without reallocation.
inline void vtclAssignText(std::string &text, std::string_view value) {
    const char *begin = text.data();
    if (value.data() >= begin && value.data() <= begin + text.size()) {
        text.assign(value.data(), value.size());
        return;
    }
    text.clear();
    text.append(value.data(), value.size());
}

// Results and errors.
int vtclSetResult(vtclInterp *interp, std::string_view text);
int vtclSetFmtResult(vtclInterp *interp, const char *format, int number);
int vtclSetIntResult(vtclInterp *interp, s64 number);  // plain decimal digits
int vtclSetFmtResultDouble(vtclInterp *interp, const char *format, double number);
int vtclErr(vtclInterp *interp, std::string_view text);
int vtclErr1(vtclInterp *interp, const char *format, std::string_view text);
int vtclWrongArgs(vtclInterp *interp, const char *command);  // "wrong # args for '%s'"
int vtclUsage(vtclInterp *interp, const char *usage);        // "wrong # args: should be \"%s\""
// Sends "Error: Command input has exceeded buffer size of 65535.\r\n".
void vtclSendBufferExceeded();
// A command word that names no command: the error and its message; 1.
int vtclInvalidCommand(vtclInterp *interp, std::string_view name);

// List text: elements separated by single blanks, elements holding a blank
// (or empty) in braces.
// Appends one element; an element that does not fit within limit characters
// is left out whole. False when it was left out.
bool LAPPEND(std::string &list, std::string_view element, size_t limit = VTCL_MAX_LIST);
// Appends a plain piece of text when it fits.
bool APPEND(std::string &text, std::string_view piece, size_t limit = VTCL_MAX_LIST);
// Writes a whole word list (at most VTCL_MAX_WORD_LIST characters).
void vtclList(std::string &out, int count, char *const *words);
// Reads the next element of the list into element and advances the list;
// false when the list has no further element.
bool vtclParseList(std::string_view &list, std::string &element);
int vtclListLength(std::string_view list);

// Numbers: optional "-" and decimal digits are decimal, anything else is read
// as hexadecimal with or without "0x". The whole text must be the number
// (blanks around it aside): "12XYZ", "1.5" or "" do not read.
// True when the text is an optional "-" and decimal digits only (or empty).
bool vtclIsInt(std::string_view text);
// True when the text reads; *value is left unchanged otherwise. Decimal
// numbers must fit 64 bits; hexadecimal ones have at most 16 digits.
bool vtclToINT64(std::string_view text, s64 *value);
s64 vtclToINT64(std::string_view text);  // 0 when the text does not read
// The same for commands: VTCL_OK, or VTCL_ERR with "expected integer but got ...".
int vtclGetInt(vtclInterp *interp, std::string_view text, s64 *value);
// A number that must fit 32 bits.
int vtclGetInt32(vtclInterp *interp, std::string_view text, s32 *value);
// A list or string index: a number, or "END" for last.
int vtclGetIndex(vtclInterp *interp, std::string_view text, s64 last, s64 *index);
// A floating number: the standard library's reading of the whole text
// (decimal or "0x" hexadecimal), else an integer by the number rule.
bool vtclToDouble(std::string_view text, double *value);
int vtclGetDouble(vtclInterp *interp, std::string_view text, double *value);

// Patterns: "*" only at the ends, "?" any one character.
bool vtclMatch(std::string_view pattern, std::string_view text);
bool vtclWildEq(std::string_view pattern, std::string_view text, size_t length);

// Variables (vtcl_vars.cpp).
vtclVarEntry *vtclGetVar2(vtclInterp *interp, std::string_view name, int global);
// The same for a name known to hold no element reference (no "(").
vtclVarEntry *vtclGetPlainVar(vtclInterp *interp, std::string_view name);
// 0 when set; 1 (with the error in the result) when an element cannot be set.
int vtclSetVar2(vtclInterp *interp, std::string_view name, const char *value, int global);
int vtclSetVar2(vtclInterp *interp, std::string_view name, std::string_view value, int global);
// The value a variable entry stands for (following a GLOBAL declaration), or null.
const std::string *vtclVarValue(vtclInterp *interp, vtclVarEntry *entry);
// The entry that holds that value (the entry itself or the global one), or null.
vtclVarEntry *vtclVarHolder(vtclInterp *interp, vtclVarEntry *entry);
// Replaces the value held by an entry (releasing an array it no longer names).
void vtclAssignVar(vtclInterp *interp, vtclVarEntry *entry, std::string_view value);
void vtclSetIntVar(vtclInterp *interp, const char *name, int number);
void vtclSetGlobalIntVar(vtclInterp *interp, const char *name, int number);
void vtclSetFloatVar(vtclInterp *interp, const char *name, float number);
void vtclSetGlobalFloatVar(vtclInterp *interp, const char *name, float number);
int vtclUnsetVar(vtclInterp *interp, std::string_view name);
vtclFrame *vtclNewFrame(vtclFrame *parent);
void vtclRenewFrame(vtclInterp *interp, vtclFrame *frame);  // a fresh serial
vtclFrame *vtclNewFrame(vtclInterp *interp, vtclFrame *parent);  // from the interpreter's freed frames
// The call text of the procedure call that opened the frame ("" for none).
const std::string &vtclCallText(vtclFrame *frame);
void vtclFreeFrame(vtclInterp *interp, vtclFrame *frame);

// Arrays.
vtclArray *vtclArrCreate(vtclInterp *interp, std::string_view name);
// Frees an array record this interpreter holds (its handle stops naming it).
void vtclArrRelease(vtclInterp *interp, vtclArray *array);
vtclArray *vtclArrFromHandle(vtclInterp *interp, std::string_view handle);
vtclVarEntry *vtclArrSet(vtclArray *array, std::string_view element, std::string_view value);
vtclVarEntry *vtclArrGet1(vtclArray *array, std::string_view element);
int vtclArrSet1(vtclInterp *interp, std::string_view reference, std::string_view value);
void vtclArrGet(vtclArray *array, std::string_view pattern, std::string &list, int mode);
void vtclArrStat(vtclArray *array, std::string &text);
int vtclHash(std::string_view name);

// Drops a procedure text, keeping it while calls of it still run.
void vtclRetireText(vtclInterp *interp, std::shared_ptr<const vtclProcText> text);

// The bytes each cache holds now (vtcl_caches.cpp), and the settling done
// when an outermost evaluation ends: every cache back within its budget.
struct vtclCacheBytes {
    size_t parsedScripts = 0;
    size_t parsedExpressions = 0;
    size_t procedureFrames = 0;
    size_t freedFrames = 0;
    size_t freedVariables = 0;
    size_t arrayBlocks = 0;
    size_t arrayTables = 0;
    size_t wordBuffers = 0;
};
vtclCacheBytes vtclCachedBytes(vtclInterp *interp);
size_t vtclWordBufferBytes(const vtclWordBuffer *buffer);
void vtclDeleteWordBuffer(vtclWordBuffer *buffer);
void vtclSettleCaches(vtclInterp *interp);
// The bytes a frame, its variables and their texts take.
size_t vtclFrameBytes(const vtclFrame *frame);
size_t vtclVariableBytes(const vtclVarEntry &entry);

// Procedures and conditions (vtcl_control.cpp).
int vtclCallProc(vtclInterp *interp, int argc, char **argv, void *pd);
int vtclCondition(vtclInterp *interp, const char *condition);
// The condition's truth after vtclCondition returned 0.
bool vtclResultIsTrue(vtclInterp *interp);

#endif
