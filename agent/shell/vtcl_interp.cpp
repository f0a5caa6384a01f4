// The interpreter core: creating the interpreter, the command table,
// evaluation of a script with the adapter selector, results and errors.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <type_traits>
#include <vector>

#include "console_channel.h"
#include "io_controller.h"
#include "vtcl.h"
#include "vtcl_commands.h"
#include "vtcl_parser.h"

vtclInterp *interp = nullptr;

// Words of the command being assembled; one buffer per evaluation depth,
// kept by the interpreter so their storage is reused. The words' characters
// stand one after the other in one text, each followed by a NUL; a literal
// word standing alone is not copied there until a command that may change
// its words in place is called with it.
struct vtclWordBuffer {
    struct Word {
        const char *direct = nullptr;  // the parsed text of a literal standing alone
        size_t offset = 0;             // else where the word begins in text
        size_t length = 0;
        bool numberKnown = false;  // the word is a decimal text of number
        s64 number = 0;
    };
    std::string text;
    std::vector<Word> words;
    std::vector<char *> argv;
    std::vector<s64> numbers;
    vtclKnownNumbers known;
    int count = 0;
    std::string name;     // the command word without its adapter selector
    std::string scratch;  // the adapter selector
    std::string element;

    void Clear() {
        count = 0;
        text.clear();
    }
    Word &Add() {
        if (count == static_cast<int>(words.size())) words.emplace_back();
        Word &word = words[static_cast<size_t>(count++)];
        word = Word{};
        return word;
    }
    // value is a whole string: its terminating NUL is copied with it.
    void AddCopy(const std::string &value) {
        Word &word = Add();
        word.offset = text.size();
        word.length = value.size();
        text.append(value.c_str(), value.size() + 1);
    }
    void Materialize(Word &word) {
        const std::string_view value(word.direct, word.length);
        word.direct = nullptr;
        word.offset = text.size();
        text.append(value);
        text.push_back('\0');
    }
    // Appends to the last word.
    void Join(const std::string &value) {
        Word &word = words[static_cast<size_t>(count - 1)];
        word.numberKnown = false;
        if (word.direct) Materialize(word);
        text.pop_back();
        text.append(value.c_str(), value.size() + 1);
        word.length += value.size();
    }
    std::string_view View(int index) const {
        const Word &word = words[static_cast<size_t>(index)];
        return word.direct ? std::string_view(word.direct, word.length) : std::string_view(text.data() + word.offset, word.length);
    }
    // Points argv at the words (copying literals first unless the command
    // keeps its words) and, for such a command, notes the known numbers.
    void Point(bool keeps) {
        const size_t n = static_cast<size_t>(count);
        if (argv.size() < n + 1) argv.resize(n + 1);
        if (keeps && numbers.size() < n) numbers.resize(n);
        u64 mask = 0;
        if (!keeps) {
            for (size_t i = 0; i < n; i++) {
                if (words[i].direct) Materialize(words[i]);
            }
        }
        char *base = text.data();
        for (size_t i = 0; i < n; i++) {
            const Word &word = words[i];
            argv[i] = word.direct ? const_cast<char *>(word.direct) : base + word.offset;
            if (word.numberKnown && keeps && i < 64) {
                numbers[i] = word.number;
                mask |= u64{1} << i;
            }
        }
        argv[n] = nullptr;
        known.mask = mask;
        known.argv = argv.data();
        known.numbers = numbers.data();
    }
};

size_t vtclWordBufferBytes(const vtclWordBuffer *buffer) {
    const vtclWordBuffer &b = *buffer;
    return sizeof(b) + vtclHeapBytes(b.text) + b.words.capacity() * sizeof(vtclWordBuffer::Word) +
           b.argv.capacity() * sizeof(char *) + b.numbers.capacity() * sizeof(s64) + vtclHeapBytes(b.name) +
           vtclHeapBytes(b.scratch) + vtclHeapBytes(b.element);
}

void vtclDeleteWordBuffer(vtclWordBuffer *buffer) { delete buffer; }

namespace {

constexpr int kStopScript = -1000;  // internal: end the script with status 0

void FreeProcedureData(vtclInterp *in, vtclCommandEntry *entry) {
    if (entry->handler == vtclCallProc) {
        auto *procedure = static_cast<vtclProcedure *>(entry->privdata);
        vtclRetireText(in, std::move(procedure->text));
        delete procedure;
    }
    entry->privdata = nullptr;
}

// Points the index at the first entry of that name in list order.
void ReindexCommand(vtclInterp *in, const std::string &name) {
    in->commandIndex.erase(name);
    for (vtclCommandEntry *e = in->commands; e; e = e->next) {
        if (e->name == name) {
            in->commandIndex.emplace(e->name, e);
            return;
        }
    }
}

} // namespace

void vtclSendBufferExceeded() {
    char message[96];
    std::snprintf(message, sizeof(message), "Error: Command input has exceeded buffer size of %d.\r\n",
                  static_cast<int>(VTCL_COMMAND_BUFFER));
    vexasend(message, PRI_SILENT);
}

namespace {

int BufferExceeded(vtclInterp *in) {
    vtclSendBufferExceeded();
    if (!in) return VTCL_ERR;
    char text[96];
    std::snprintf(text, sizeof(text), "Command input has exceeded buffer size of %d",
                  static_cast<int>(VTCL_COMMAND_BUFFER));
    return vtclErr(in, text);
}

void SendInvalidCommand(std::string_view name) {
    std::string message = "Error: ";
    message.append(name);
    message.append(" is an invalid command!\r\n");
    vexasend(message.c_str(), PRI_SILENT);
}

// Evaluation without an interpreter: no result, substitutions end the
// script, and every command word names no command.
int EvalWithoutInterp(std::string_view script, int mode) {
    if (script.size() > VTCL_MAX_SCRIPT) return BufferExceeded(nullptr);
    vtclParser p(script);
    std::string first;
    bool inWord = false;
    bool firstDone = false;
    for (;;) {
        vtclGetToken(&p);
        switch (p.type) {
        case VTCL_TOKEN_EOF:
        case VTCL_TOKEN_VAR:
        case VTCL_TOKEN_CMD:
            return VTCL_OK;
        case VTCL_TOKEN_SEP:
            firstDone = inWord;
            break;
        case VTCL_TOKEN_EOL:
            if (inWord) {
                if (mode == 0) return VTCL_OK;
                SendInvalidCommand(first);
                return VTCL_ERR;
            }
            break;
        default:
            if (!firstDone) {
                inWord = true;
                std::string piece(p.Token());
                if (p.type == VTCL_TOKEN_ESC) vtclEscape(piece);
                first.append(piece);
            }
            break;
        }
    }
}

// Whether a handler leaves its words as they are: it reads them (and the
// numbers known for them) while it runs, and writes into none of them.
bool HandlerKeepsWords(vtclCommandHandler handler) {
    static const vtclCommandHandler kKeepers[] = {
        vtcl_set,   vtcl_incr,    vtcl_Math,    vtcl_expr,    vtcl_for,     vtcl_while,    vtcl_if,
        vtcl_foreach, vtclCallProc, vtcl_return, vtcl_lappend, vtcl_llength, vtcl_lindex, vtcl_string,
        vtcl_array, vtcl_catch,   vtcl_proc,    vtcl_unset,   vtcl_eval,
    };
    for (vtclCommandHandler keeper : kKeepers) {
        if (handler == keeper) return true;
    }
    return false;
}

bool KeepsWords(vtclCommandEntry *entry) {
    if (entry->keptFor != entry->handler) {
        entry->keepsWords = HandlerKeepsWords(entry->handler);
        entry->keptFor = entry->handler;
    }
    return entry->keepsWords;
}

// Calls the handler; the current command text is already written. known,
// when given, holds the numbers read for the words.
int CallEntry(vtclInterp *in, vtclCommandEntry *entry, int argc, char **argv, const char *selector,
              const vtclKnownNumbers *known = nullptr) {
    void *pd = entry->privdata;
    if (!pd && selector) pd = const_cast<char *>(selector);
    vtclCommandHandler handler = entry->handler;
    const vtclKnownNumbers *saved = in->knownNumbers;
    in->knownNumbers = known;
    int status = VTCL_OK;
    if (!in->trace) {
        status = handler(in, argc, argv, pd);
    } else {
        std::string words = in->currentCommand;
        std::fflush(stdout);
        status = handler(in, argc, argv, pd);
        std::string line = "> " + std::to_string(in->level) + ": {" + words + "} -> {" + in->result + "}";
        ConsolePrintLine(line.c_str());
    }
    in->knownNumbers = saved;
    return status;
}

// The current command text, written only while tracing (the trace line is
// its only reader).
void NoteCommand(vtclInterp *in, const vtclWordBuffer &wb) {
    if (!in->trace) return;
    in->currentCommand.clear();
    for (int i = 0; i < wb.count; i++) LAPPEND(in->currentCommand, wb.View(i), VTCL_MAX_WORD_LIST);
}

int CallWords(vtclInterp *in, vtclWordBuffer &wb, vtclCommandEntry *entry, const char *selector) {
    const bool keeps = KeepsWords(entry);
    wb.Point(keeps);
    NoteCommand(in, wb);
    return CallEntry(in, entry, wb.count, wb.argv.data(), selector, keeps && wb.known.mask ? &wb.known : nullptr);
}

// Runs the assembled command. word0, when given, is the parsed first word
// standing alone: the command it names is looked up once and kept with it.
int RunCommand(vtclInterp *in, vtclWordBuffer &wb, const vtclParsedToken *word0Token) {
    if (word0Token && word0Token->epoch == in->commandEpoch) {
        return CallWords(in, wb, static_cast<vtclCommandEntry *>(word0Token->command), nullptr);
    }
    std::string &word0 = wb.name;
    word0.assign(wb.View(0));
    // The adapter selector: after the first colon that follows the name's
    // first character (leading colons belong to the name).
    size_t nameStart = 0;
    while (nameStart < word0.size() && word0[nameStart] == ':') nameStart++;
    size_t colon = nameStart < word0.size() ? word0.find(':', std::max<size_t>(nameStart, 1)) : std::string::npos;
    const char *selector = nullptr;
    if (colon != std::string::npos) {
        size_t end = word0.find(':', colon + 1);
        wb.scratch.assign(word0, colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
        if (!wb.scratch.empty()) selector = wb.scratch.c_str();
        word0.resize(colon);
    }

    vtclCommandEntry *entry = vtclGetCmd(in, word0);
    if (!entry) {
        // An empty command word, or a comment where a command was due, ends
        // the script quietly.
        if (word0.empty() || word0[0] == '#') return kStopScript;
        vtclCommandEntry *unknown = vtclGetCmd(in, "UNKNOWN");
        if (!unknown) return vtclInvalidCommand(in, word0);
        // The words move up by one behind the word UNKNOWN.
        wb.Add();
        std::rotate(wb.words.begin(), wb.words.begin() + wb.count - 1, wb.words.begin() + wb.count);
        wb.words[1].direct = nullptr;
        wb.words[1].offset = wb.text.size();
        wb.words[1].length = word0.size();
        wb.text.append(word0);
        wb.text.push_back('\0');
        wb.words[0] = vtclWordBuffer::Word{};
        wb.words[0].offset = wb.text.size();
        wb.words[0].length = 7;
        wb.text.append("UNKNOWN");
        wb.text.push_back('\0');
        return CallWords(in, wb, unknown, selector);
    }
    if (word0Token && colon == std::string::npos) {
        word0Token->command = entry;
        word0Token->epoch = in->commandEpoch;
    }
    // The command word as called: without its selector.
    vtclWordBuffer::Word &first = wb.words[0];
    first.direct = nullptr;
    first.numberKnown = false;
    first.offset = wb.text.size();
    first.length = word0.size();
    wb.text.append(word0);
    wb.text.push_back('\0');
    return CallWords(in, wb, entry, selector);
}

struct DepthGuard {
    explicit DepthGuard(vtclInterp *in) : in_(in) { in_->evalDepth++; }
    ~DepthGuard() { in_->evalDepth--; }
    vtclInterp *in_;
};

vtclWordBuffer &WordBufferFor(vtclInterp *in) {
    size_t depth = static_cast<size_t>(in->evalDepth);
    while (in->wordPool.size() < depth) in->wordPool.push_back(new vtclWordBuffer);
    return *in->wordPool[depth - 1];
}

// The entry holding the value a variable reference stands for, or null when
// it is missing.
vtclVarEntry *LookupVariable(vtclInterp *in, const vtclParsedToken &token) {
    vtclVarEntry *entry = token.plainName ? vtclGetPlainVar(in, token.value) : vtclGetVar2(in, token.value, 0);
    if (!entry) return nullptr;
    return vtclVarHolder(in, entry);
}

} // namespace

namespace {

vtclParseCache &CacheOf(vtclInterp *in) {
    if (!in->parseCache) in->parseCache = new vtclParseCache;
    return *in->parseCache;
}

// The kept form of text in cache, read on first use and pinned for hold. A
// text too long to keep, or whose form alone is over the budget, is read
// into the hold for this use only.
template <typename T>
const T *ParsedFor(vtclFormCache<T> &cache, size_t budget, std::string_view text, vtclFormHold<T> *hold,
                   void (*parse)(std::string_view, T *)) {
    typename vtclFormCache<T>::Entry *entry = cache.Find(text);
    if (!entry) {
        // The text as key, its node in the map, and the form's entry.
        const size_t textBytes = 2 * text.size() + sizeof(typename vtclFormCache<T>::Entry) + 64;
        if (text.size() > VTCL_LONGEST_KEPT_TEXT || textBytes > budget) {
            hold->scratch = std::make_unique<T>();
            parse(text, hold->scratch.get());
            return hold->scratch.get();
        }
        entry = cache.Add(text);
        // The form refers to the cache's copy of the text, which lives with it.
        parse(*entry->text, entry->form.get());
        entry->account.Add(textBytes + vtclFootprint(*entry->form));
        if constexpr (std::is_same_v<T, vtclParsedScript>) entry->form->account = &entry->account;
        entry->pins++;
        cache.Trim(budget);
        entry->pins--;
        if (entry->account.bytes > budget) {
            // Its form alone is over the budget: read for this use only.
            cache.Remove(entry);
            hold->scratch = std::make_unique<T>();
            parse(text, hold->scratch.get());
            return hold->scratch.get();
        }
    }
    entry->pins++;
    hold->pins = &entry->pins;
    return entry->form.get();
}

} // namespace

const vtclParsedScript *vtclScriptFor(vtclInterp *in, std::string_view script, vtclFormHold<vtclParsedScript> *hold) {
    return ParsedFor(CacheOf(in).scripts, in->budgets.parsedScripts, script, hold, vtclParseScript);
}

const vtclParsedExpression *vtclExpressionFor(vtclInterp *in, std::string_view text,
                                              vtclFormHold<vtclParsedExpression> *hold) {
    return ParsedFor(CacheOf(in).expressions, in->budgets.parsedExpressions, text, hold, vtclParseExpression);
}

int vtclEval2(vtclInterp *in, const char *script, int mode) {
    return vtclEval2(in, std::string_view(script ? script : ""), mode);
}

namespace {

int EvaluateParsed(vtclInterp *in, const vtclParsedScript &parsed, int mode, vtclFirstWords *first, bool *ran);

// Counts a text as being evaluated for as long as it is: texts inside texts
// (braced bodies evaluated one inside the other) each hold their parsed
// form and words at once, so their sum is what bounds the memory a line
// takes while it runs.
struct ActiveText {
    ActiveText(vtclInterp *in, size_t size) : in_(in), size_(size) { in_->activeText += size_; }
    ~ActiveText() { in_->activeText -= size_; }
    bool Over() const { return in_->activeText > VTCL_MAX_ACTIVE_TEXT; }
    vtclInterp *in_;
    size_t size_;
};

int Evaluate(vtclInterp *in, std::string_view script, int mode, vtclFirstWords *first) {
    in->result.clear();
    if (script.size() > VTCL_MAX_SCRIPT) return BufferExceeded(in);
    ActiveText active(in, script.size());
    if (active.Over()) return vtclErr(in, "too many nested evaluations (infinite loop?)");
    vtclFormHold<vtclParsedScript> hold;
    const vtclParsedScript *parsed = vtclScriptFor(in, script, &hold);
    return EvaluateParsed(in, *parsed, mode, first, nullptr);
}

// A bracketed command's parsed form, kept with its token (and counted with
// the form it stands in).
const vtclParsedScript &NestedScript(const vtclParsedScript &parsed, const vtclParsedToken &token) {
    if (!token.script) {
        token.script = std::make_unique<vtclParsedScript>();
        vtclParseScript(token.commandText, token.script.get());
        token.script->account = parsed.account;
        if (parsed.account) parsed.account->Add(vtclFootprint(*token.script));
    }
    return *token.script;
}

// The condition's operator command: "A OP B" with OP one plain token keeps
// its command with the token.
vtclCommandEntry *ConditionOperator(vtclInterp *in, const vtclParsedScript &parsed, std::string_view word) {
    const vtclParsedToken *op = nullptr;
    if (parsed.tokens.size() >= 3) {
        const vtclParsedToken *t = parsed.tokens.data();
        bool plain = t[1].type == VTCL_TOKEN_ESC || t[1].type == VTCL_TOKEN_STR;
        if (t[0].type != VTCL_TOKEN_EOL && t[0].action == VTCL_ACTION_WORD && plain && t[1].action == VTCL_ACTION_WORD &&
            (t[2].type == VTCL_TOKEN_EOL || t[2].action != VTCL_ACTION_JOIN)) {
            op = &t[1];
        }
    }
    if (op && op->epoch == in->commandEpoch) return static_cast<vtclCommandEntry *>(op->command);
    vtclCommandEntry *entry = vtclGetCmd(in, word);
    if (op && entry) {
        op->command = entry;
        op->epoch = in->commandEpoch;
    }
    return entry;
}

// A word that reads as a decimal number as far as its first NUL (where the
// operator command's reading stops).
bool DecimalWord(const vtclWordBuffer &wb, int index, s64 *value) {
    std::string_view word = wb.View(index);
    return vtclDecimalNumber(word.substr(0, word.find('\0')), value);
}

// The words of a command of literal tokens, ready to be passed as they are.
struct LiteralCall {
    std::vector<char *> argv;
    std::vector<s64> numbers;
    vtclKnownNumbers known;
};

int CallLiteral(vtclInterp *in, const vtclParsedScript &parsed, size_t at, vtclCommandEntry *entry) {
    const vtclParsedToken &first = parsed.tokens[at];
    const int count = first.literalWords;
    if (!first.literalCall) {
        auto call = std::make_shared<LiteralCall>();
        call->argv.resize(static_cast<size_t>(count) + 1);
        call->numbers.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) {
            const vtclParsedToken &word = parsed.tokens[at + static_cast<size_t>(i)];
            call->argv[static_cast<size_t>(i)] = const_cast<char *>(word.value.c_str());
            if (word.numberKnown && i < 64) {
                call->numbers[static_cast<size_t>(i)] = word.number;
                call->known.mask |= u64{1} << i;
            }
        }
        call->argv[static_cast<size_t>(count)] = nullptr;
        call->known.argv = call->argv.data();
        call->known.numbers = call->numbers.data();
        first.literalCall = std::move(call);
        if (parsed.account) parsed.account->Add(sizeof(LiteralCall) + 2 * sizeof(s64) * (static_cast<size_t>(count) + 1) + 64);
    }
    auto *call = static_cast<LiteralCall *>(first.literalCall.get());
    if (in->trace) vtclList(in->currentCommand, count, call->argv.data());
    return CallEntry(in, entry, count, call->argv.data(), nullptr, call->known.mask ? &call->known : nullptr);
}

// A script of one command of literal words whose command keeps its words
// (known from an earlier pass): evaluated as EvaluateParsed would, without
// going through its words (false: evaluate it so).
bool QuickLiteral(vtclInterp *in, const vtclParsedScript &parsed, int *status) {
    const size_t size = parsed.tokens.size();
    if (size < 2) return false;
    const vtclParsedToken &first = parsed.tokens[0];
    if (static_cast<size_t>(first.literalWords) + 1 != size || first.epoch != in->commandEpoch ||
        in->evalDepth >= VTCL_MAX_EVAL_DEPTH || in->evalBudget == 0) {
        return false;
    }
    auto *entry = static_cast<vtclCommandEntry *>(first.command);
    if (!KeepsWords(entry)) return false;
    in->result.clear();
    if (in->evalBudget > 0) in->evalBudget--;
    if (in->evalDepth == 0) in->outerEvaluations++;
    DepthGuard guard(in);
    *status = CallLiteral(in, parsed, 0, entry);
    return true;
}

// The characters before the first NUL (short texts: searched in place).
size_t TextLength(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] != '\0') i++;
    return i;
}

// RETURN, SET or INCR given the result just made as its last word, which
// ends its command: done where the result stands, as the command would do
// it (its reading of the word stops at a NUL). -1 when the command is
// another one.
int ResultAsLastWord(vtclInterp *in, const vtclWordBuffer &wb, const vtclParsedToken *word0Token) {
    if (in->trace || word0Token->epoch != in->commandEpoch) return -1;
    auto *entry = static_cast<vtclCommandEntry *>(word0Token->command);
    const vtclCommandHandler handler = entry->handler;
    if (wb.count == 1 && handler == vtcl_return) {
        in->result.resize(TextLength(in->result));
        return VTCL_RETURN;
    }
    if (wb.count != 2) return -1;
    if (handler == vtcl_set) {
        std::string_view name = wb.View(1);
        name = name.substr(0, TextLength(name));
        in->result.resize(TextLength(in->result));
        // The result stays: it is the value as set.
        return vtclSetVar2(in, name, std::string_view(in->result), 0) == VTCL_OK ? VTCL_OK : VTCL_ERR;
    }
    if (handler == vtcl_incr) {
        // INCR reads its increment before it writes the result.
        char *argv[4] = {const_cast<char *>(wb.View(0).data()), const_cast<char *>(wb.View(1).data()), in->result.data(),
                         nullptr};
        return CallEntry(in, entry, 3, argv, nullptr) == VTCL_OK ? VTCL_OK : VTCL_ERR;
    }
    return -1;
}

// Mode 0 hands over the first command's words (to first, or as a list in
// the result); mode 2 does so for a condition, unless it runs its operator
// at once (*ran).
int EvaluateParsed(vtclInterp *in, const vtclParsedScript &parsed, int mode, vtclFirstWords *first, bool *ran) {
    in->result.clear();
    if (in->evalDepth >= VTCL_MAX_EVAL_DEPTH) return vtclErr(in, "too many nested evaluations (infinite loop?)");
    if (in->evalBudget == 0) return vtclErr(in, "evaluation budget exhausted");
    if (in->evalBudget > 0) in->evalBudget--;
    if (in->evalDepth == 0) in->outerEvaluations++;
    DepthGuard guard(in);
    vtclWordBuffer &wb = WordBufferFor(in);
    wb.Clear();

    // The first word when it is one plain token, for the command lookup kept with it.
    const vtclParsedToken *word0Token = nullptr;
    const size_t tokenCount = parsed.tokens.size();
    for (size_t at = 0; at < tokenCount; at++) {
        const vtclParsedToken &token = parsed.tokens[at];
        const int type = token.type;
        if (token.literalWords > 0 && mode == 1 && wb.count == 0 && token.epoch == in->commandEpoch) {
            // Words that need no substitution, for a command that keeps its
            // words: they are passed as parsed.
            auto *entry = static_cast<vtclCommandEntry *>(token.command);
            if (KeepsWords(entry)) {
                int status = CallLiteral(in, parsed, at, entry);
                if (status != VTCL_OK) return status;
                at += static_cast<size_t>(token.literalWords);  // to the end of the command
                continue;
            }
        }
        if (type == VTCL_TOKEN_EOL) {
            if (wb.count == 0) continue;
            if (mode != 1) {
                if (mode == 2 && wb.count == 3) {
                    // An operator command reads its operands and runs no
                    // script: it is called here with the words where they are.
                    vtclCommandEntry *entry = ConditionOperator(in, parsed, wb.View(1));
                    if (entry && entry->handler == vtcl_Math) {
                        *ran = true;
                        const vtclWordBuffer::Word &left = wb.words[0];
                        const vtclWordBuffer::Word &right = wb.words[2];
                        s64 a = left.number;
                        s64 b = right.number;
                        if (!in->trace && (left.numberKnown || DecimalWord(wb, 0, &a)) &&
                            (right.numberKnown || DecimalWord(wb, 2, &b))) {
                            // Both operands decimal numbers: the operator's work is done here.
                            const vtclWordBuffer::Word &op = wb.words[1];
                            const char *name = op.direct ? op.direct : wb.text.data() + op.offset;
                            return vtclMathOnNumbers(in, name, a, b);
                        }
                        wb.Point(true);
                        std::swap(wb.argv[0], wb.argv[1]);
                        u64 mask = wb.known.mask;
                        wb.known.mask = (mask & ~u64{3}) | ((mask & 1) << 1) | ((mask >> 1) & 1);
                        std::swap(wb.numbers[0], wb.numbers[1]);
                        if (in->trace) vtclList(in->currentCommand, 3, wb.argv.data());
                        return CallEntry(in, entry, 3, wb.argv.data(), nullptr, wb.known.mask ? &wb.known : nullptr);
                    }
                }
                if (first) {
                    first->count = wb.count;
                    for (int i = 0; i < wb.count && i < 3; i++) first->words[i].assign(wb.View(i));
                    return VTCL_OK;
                }
                wb.Point(false);
                vtclList(in->result, wb.count, wb.argv.data());
                return VTCL_OK;
            }
            int status = RunCommand(in, wb, word0Token);
            if (status == kStopScript) return VTCL_OK;
            if (status != VTCL_OK) return status;
            wb.Clear();
            word0Token = nullptr;
            continue;
        }
        if (token.action == VTCL_ACTION_SKIP) continue;

        const std::string *value = &token.value;
        const vtclVarEntry *variable = nullptr;
        switch (type) {
        case VTCL_TOKEN_VAR: {
            variable = LookupVariable(in, token);
            if (!variable) return vtclErr1(in, "can't read \"%s\": no such variable", token.value);
            value = &variable->value;
            break;
        }
        case VTCL_TOKEN_CMD: {
            const vtclParsedScript &nested = NestedScript(parsed, token);
            int status = VTCL_OK;
            if (!QuickLiteral(in, nested, &status)) status = EvaluateParsed(in, nested, 1, nullptr, nullptr);
            if (status != VTCL_OK) return status;
            if (mode == 1 && token.action == VTCL_ACTION_WORD && word0Token && at + 1 < tokenCount &&
                parsed.tokens[at + 1].type == VTCL_TOKEN_EOL) {
                const int shortcut = ResultAsLastWord(in, wb, word0Token);
                if (shortcut == VTCL_RETURN || shortcut == VTCL_ERR) return shortcut;
                if (shortcut == VTCL_OK) {
                    wb.Clear();
                    word0Token = nullptr;
                    at++;  // past the end of the command
                    continue;
                }
            }
            value = &in->result;
            break;
        }
        default:
            break;
        }

        const bool plain = type == VTCL_TOKEN_ESC || type == VTCL_TOKEN_STR;
        switch (token.action) {
        case VTCL_ACTION_EXPAND:
            // The value's list elements become words of their own.
            if (wb.count > 0) {
                std::string list(*value);
                std::string_view rest = list;
                while (vtclParseList(rest, wb.element)) wb.AddCopy(wb.element);
            }
            break;
        case VTCL_ACTION_JOIN:
            if (wb.count > 0) {
                if (wb.count == 1) word0Token = nullptr;
                wb.Join(*value);
                break;
            }
            [[fallthrough]];
        default:
            if (wb.count == 0) word0Token = plain ? &token : nullptr;
            if (plain) {
                vtclWordBuffer::Word &word = wb.Add();
                word.direct = token.value.data();
                word.length = token.value.size();
                word.numberKnown = token.numberKnown;
                word.number = token.number;
            } else {
                wb.AddCopy(*value);
                if (variable && variable->numberKnown) {
                    vtclWordBuffer::Word &word = wb.words[static_cast<size_t>(wb.count - 1)];
                    word.numberKnown = true;
                    word.number = variable->number;
                }
            }
            break;
        }
    }
    return VTCL_OK;
}

} // namespace

int vtclEvalParsed(vtclInterp *in, const vtclParsedScript &parsed, vtclFirstWords *first) {
    if (first) first->count = 0;
    return EvaluateParsed(in, parsed, first ? 0 : 1, first, nullptr);
}

namespace {

// A condition word that is a decimal number already: a literal one, or a
// variable (named without an element reference) whose value is known as one.
bool KnownOperand(vtclInterp *in, const vtclParsedToken &token, s64 *value) {
    if (token.action != VTCL_ACTION_WORD) return false;
    if (token.type == VTCL_TOKEN_VAR) {
        if (!token.plainName) return false;
        const vtclVarEntry *holder = vtclVarHolder(in, vtclGetPlainVar(in, token.value));
        if (!holder) return false;
        if (holder->numberKnown) {
            *value = holder->number;
            return true;
        }
        return vtclDecimalNumber(holder->value, value);
    }
    if (!token.numberKnown) return false;
    *value = token.number;
    return true;
}

} // namespace

bool vtclQuickCondition(vtclInterp *in, const vtclParsedScript &parsed, int *status) {
    if (in->trace || parsed.tokens.size() != 4 || in->evalDepth >= VTCL_MAX_EVAL_DEPTH || in->evalBudget == 0) {
        return false;
    }
    const vtclParsedToken *t = parsed.tokens.data();
    if (t[3].type != VTCL_TOKEN_EOL || (t[1].type != VTCL_TOKEN_ESC && t[1].type != VTCL_TOKEN_STR) ||
        t[1].action != VTCL_ACTION_WORD || t[1].epoch != in->commandEpoch) {
        return false;
    }
    const auto *op = static_cast<const vtclCommandEntry *>(t[1].command);
    s64 a = 0;
    s64 b = 0;
    if (op->handler != vtcl_Math || !KnownOperand(in, t[0], &a) || !KnownOperand(in, t[2], &b)) return false;
    // What evaluating the condition's words does before its operator runs.
    if (in->evalBudget > 0) in->evalBudget--;
    if (in->evalDepth == 0) in->outerEvaluations++;
    in->result.clear();
    *status = vtclMathOnNumbers(in, t[1].value.c_str(), a, b);
    return true;
}

int vtclEvalCondition(vtclInterp *in, const vtclParsedScript &parsed, vtclFirstWords *first, bool *ran) {
    first->count = 0;
    *ran = false;
    return EvaluateParsed(in, parsed, 2, first, ran);
}

vtclPrepared::vtclPrepared(vtclInterp *in, std::string_view text) : in_(in), text_(text) {
    if (!in_ || text_.size() > VTCL_MAX_SCRIPT) return;
    in_->activeText += text_.size();
    counted_ = true;
    if (in_->activeText > VTCL_MAX_ACTIVE_TEXT) return;  // evaluated as text, which refuses it
    vtclFormHold<vtclParsedScript> hold;
    parsed_ = vtclScriptFor(in_, text_, &hold);
    scratch_ = std::move(hold.scratch);
    pins_ = hold.pins;
    hold.pins = nullptr;
}

vtclPrepared::~vtclPrepared() {
    if (pins_) --*pins_;
    if (counted_) in_->activeText -= text_.size();
}

int vtclPrepared::Eval() {
    if (!parsed_) return vtclEval2(in_, text_, 1);
    int status = VTCL_OK;
    if (QuickLiteral(in_, *parsed_, &status)) return status;
    return EvaluateParsed(in_, *parsed_, 1, nullptr, nullptr);
}

int vtclPrepared::Substitute(vtclFirstWords *first) {
    if (!parsed_) return vtclSubstituteFirst(in_, text_, first);
    first->count = 0;
    return EvaluateParsed(in_, *parsed_, 0, first, nullptr);
}

int vtclEval2(vtclInterp *in, std::string_view script, int mode) {
    if (!in) return EvalWithoutInterp(script, mode);
    const int status = Evaluate(in, script, mode, nullptr);
    if (in->evalDepth == 0) vtclSettleCaches(in);
    return status;
}

int vtclSubstituteFirst(vtclInterp *in, std::string_view script, vtclFirstWords *first) {
    first->count = 0;
    if (!in) return EvalWithoutInterp(script, 0);
    const int status = Evaluate(in, script, 0, first);
    if (in->evalDepth == 0) vtclSettleCaches(in);
    return status;
}

int vtclCallCommand(vtclInterp *in, vtclCommandEntry *entry, int argc, char **argv, const char *selector) {
    if (in->trace) vtclList(in->currentCommand, argc, argv);
    // Numbers given for these words stay given (a reader checks its argv).
    return CallEntry(in, entry, argc, argv, selector, in->knownNumbers);
}

void vtclRenewFrame(vtclInterp *in, vtclFrame *frame) { frame->serial = ++in->frameSerials; }

vtclFrame *vtclNewFrame(vtclFrame *parent) {
    // Serials of frames made without an interpreter have the top bit set, so
    // they never meet those an interpreter counts.
    static std::atomic<unsigned long long> serials{0};
    auto *frame = new vtclFrame;
    frame->parent = parent;
    frame->serial = (1ull << 63) | (serials.fetch_add(1, std::memory_order_relaxed) + 1);
    return frame;
}

vtclFrame *vtclNewFrame(vtclInterp *in, vtclFrame *parent) {
    std::unique_ptr<vtclFrame> spare;
    vtclFrame *frame = in->framePool.Take(&spare) ? spare.release() : new vtclFrame;
    frame->parent = parent;
    vtclRenewFrame(in, frame);
    return frame;
}

vtclInterp *vtclCreateInterp() {
    auto *in = new vtclInterp;
    in->globalFrame = vtclNewFrame(nullptr);
    in->callframe = in->globalFrame;
    vtclRegisterCoreCmds(in);
    vtclSetVar2(in, "::errorInfo", "", 1);
    std::srand(static_cast<unsigned>(std::clock()));
    return in;
}

void vtclDeleteInterp(vtclInterp *in) {
    if (!in) return;
    while (in->callframe) {
        vtclFrame *parent = in->callframe->parent;
        vtclFreeFrame(in, in->callframe);
        in->callframe = parent;
    }
    for (vtclCommandEntry *e = in->commands; e;) {
        vtclCommandEntry *next = e->next;
        FreeProcedureData(in, e);
        delete e;
        e = next;
    }
    while (!in->arrays.empty()) vtclArrRelease(in, *in->arrays.begin());
    in->retiredTexts.clear();
    for (vtclWordBuffer *buffer : in->wordPool) delete buffer;
    delete in->parseCache;
    if (interp == in) interp = nullptr;
    delete in;
}

int vtclRegisterCmd(vtclInterp *in, const char *name, vtclCommandHandler handler, void *privdata) {
    vtclCommandEntry *entry = vtclGetCmd(in, name);
    if (entry) {
        if (entry->handler != handler || entry->privdata != privdata) FreeProcedureData(in, entry);
        entry->handler = handler;
        entry->privdata = privdata;
        return VTCL_OK;
    }
    entry = new vtclCommandEntry;
    entry->name = name;
    entry->handler = handler;
    entry->privdata = privdata;
    entry->next = in->commands;
    in->commands = entry;
    in->commandIndex[entry->name] = entry;
    in->commandEpoch++;
    return VTCL_OK;
}

vtclCommandEntry *vtclGetCmd(vtclInterp *in, std::string_view name) {
    if (!in) return nullptr;
    auto found = in->commandIndex.find(name);
    return found == in->commandIndex.end() ? nullptr : found->second;
}

int vtclRemoveCmd(vtclInterp *in, std::string_view name) {
    vtclCommandEntry **link = &in->commands;
    while (*link && (*link)->name != name) link = &(*link)->next;
    if (!*link) return 1;
    vtclCommandEntry *entry = *link;
    *link = entry->next;
    std::string removed = entry->name;
    in->commandIndex.erase(removed);
    in->commandEpoch++;
    FreeProcedureData(in, entry);
    delete entry;
    ReindexCommand(in, removed);
    return 0;
}

int vtclRenameCmd(vtclInterp *in, std::string_view from, std::string_view to) {
    vtclCommandEntry *entry = vtclGetCmd(in, from);
    if (!entry) return 1;
    if (to.empty()) return vtclRemoveCmd(in, from);
    std::string oldName = entry->name;
    in->commandIndex.erase(oldName);
    in->commandEpoch++;
    entry->name.assign(to);
    ReindexCommand(in, oldName);
    ReindexCommand(in, entry->name);
    return 0;
}

int vtclSetResult(vtclInterp *in, std::string_view text) {
    if (in) vtclAssignText(in->result, text);
    return VTCL_OK;
}

int vtclSetFmtResult(vtclInterp *in, const char *format, int number) {
    char text[VTCL_MAX_TEXT + 1];
    std::snprintf(text, sizeof(text), format, number);
    return vtclSetResult(in, text);
}

int vtclSetIntResult(vtclInterp *in, s64 number) {
    if (in && number >= 0 && number <= 9) {
        in->result.assign(1, static_cast<char>('0' + number));  // truth values and small counts
        return VTCL_OK;
    }
    char text[24];
    auto end = std::to_chars(text, text + sizeof(text), number).ptr;
    if (in) vtclAssignText(in->result, std::string_view(text, static_cast<size_t>(end - text)));
    return VTCL_OK;
}

int vtclSetFmtResultDouble(vtclInterp *in, const char *format, double number) {
    char text[VTCL_MAX_TEXT + 1];
    std::snprintf(text, sizeof(text), format, number);
    return vtclSetResult(in, text);
}

int vtclErr(vtclInterp *in, std::string_view text) {
    if (!in) return VTCL_ERR;
    std::string copy(text);
    vtclSetVar2(in, "::errorInfo", std::string_view(copy).substr(0, VTCL_MAX_TEXT), 1);
    in->result = std::move(copy);
    return VTCL_ERR;
}

int vtclErr1(vtclInterp *in, const char *format, std::string_view text) {
    std::string argument(text.substr(0, VTCL_MAX_TEXT));
    char message[VTCL_MAX_TEXT + 1];
    std::snprintf(message, sizeof(message), format, argument.c_str());
    return vtclErr(in, message);
}

int vtclInvalidCommand(vtclInterp *in, std::string_view name) {
    vtclErr1(in, "invalid command name \"%s\"", name);
    SendInvalidCommand(name);
    return VTCL_ERR;
}

int vtclWrongArgs(vtclInterp *in, const char *command) { return vtclErr1(in, "wrong # args for '%s'", command); }

int vtclUsage(vtclInterp *in, const char *usage) { return vtclErr1(in, "wrong # args: should be \"%s\"", usage); }
