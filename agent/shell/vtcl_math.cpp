// Operators as commands (+ - * ** / % comparisons, logic, bit operations),
// EXPR, which rearranges an infix text into an operator command, INCR and the
// numeric commands ABS, HEX, EXP, FLOOR, LOG10, FMOD, POW, RAND, SCAN and
// FORMAT. Integer arithmetic wraps in 64 bits; an operand that does not read
// as a number is an error.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vtcl_commands.h"
#include "vtcl_parser.h"

namespace {

bool SelectsFloatingMode(const char *text) { return std::strpbrk(text, ".Ee") != nullptr; }

int SetFloating(vtclInterp *in, double value) {
    char text[400];
    if (value < 0) {
        text[0] = '-';
        std::snprintf(text + 1, sizeof(text) - 1, "%f", -value);
    } else {
        std::snprintf(text, sizeof(text), "%f", value);
    }
    return vtclSetResult(in, text);
}

int SetFloatingTruth(vtclInterp *in, bool value) { return vtclSetResult(in, value ? "1.000000" : "0.000000"); }

s64 WrapAdd(s64 a, s64 b) { return static_cast<s64>(static_cast<u64>(a) + static_cast<u64>(b)); }
s64 WrapSub(s64 a, s64 b) { return static_cast<s64>(static_cast<u64>(a) - static_cast<u64>(b)); }
s64 WrapMul(s64 a, s64 b) { return static_cast<s64>(static_cast<u64>(a) * static_cast<u64>(b)); }
s64 WrapNeg(s64 a) { return static_cast<s64>(0 - static_cast<u64>(a)); }

// a multiplied by itself b times, wrapping like the repeated product.
s64 IntegerPower(s64 a, s64 b) {
    u64 result = 1;
    u64 base = static_cast<u64>(a);
    for (u64 e = b > 0 ? static_cast<u64>(b) : 0; e; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
    }
    return static_cast<s64>(result);
}

// 1 when b is not above 0, else a raised to the smallest whole number not below b.
double FloatingPower(double a, double b) {
    if (!(b > 0)) return 1.0;
    double times = std::ceil(b);
    if (times > 1024) return std::pow(a, times);
    double result = 1.0;
    for (int i = 0; i < static_cast<int>(times); i++) result *= a;
    return result;
}

enum class Op { Add, Sub, Mul, Pow, Div, Mod, Gt, Ge, Lt, Le, Eq, Ne, And, Or, BitOr, BitAnd, Shl, Shr, Not, None };

Op Classify(std::string_view op) {
    if (op.size() == 1) {
        switch (op[0]) {
        case '+': return Op::Add;
        case '-': return Op::Sub;
        case '*': return Op::Mul;
        case '/': return Op::Div;
        case '%': return Op::Mod;
        case '>': return Op::Gt;
        case '<': return Op::Lt;
        case '|': return Op::BitOr;
        case '&': return Op::BitAnd;
        case '!': return Op::Not;
        default: return Op::None;
        }
    }
    if (op == "**") return Op::Pow;
    if (op == ">=") return Op::Ge;
    if (op == "<=") return Op::Le;
    if (op == "==") return Op::Eq;
    if (op == "!=") return Op::Ne;
    if (op == "&&") return Op::And;
    if (op == "||") return Op::Or;
    if (op == "<<") return Op::Shl;
    if (op == ">>") return Op::Shr;
    return Op::None;
}

bool IsBitOperation(Op op) { return op == Op::BitAnd || op == Op::BitOr || op == Op::Shl || op == Op::Shr; }

int IntegerValues(vtclInterp *in, Op op, const char *name, int count, const s64 *v);

// The operands are argv[1..]; numbers already read for them are taken as they are.
int IntegerMath(vtclInterp *in, Op op, const char *name, int count, char **argv) {
    char **operands = argv + 1;
    // "!" looks at its first operand only.
    const int used = op == Op::Not ? 1 : count;
    s64 fixed[8] = {};
    std::vector<s64> grown(count > 8 ? static_cast<size_t>(count) : 0, 0);
    s64 *v = count > 8 ? grown.data() : fixed;
    for (int i = 0; i < used; i++) {
        if (vtclKnownNumber(in, argv, i + 1, &v[static_cast<size_t>(i)])) continue;
        if (vtclGetInt(in, operands[i], &v[static_cast<size_t>(i)]) != VTCL_OK) return VTCL_ERR;
    }
    return IntegerValues(in, op, name, count, v);
}

// The operator on operands already read.
int IntegerValues(vtclInterp *in, Op op, const char *name, int count, const s64 *v) {
    const s64 a = v[0];
    const s64 b = v[1];
    const bool two = count == 2;
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        s64 total = a;
        for (int i = 1; i < count; i++) {
            s64 value = v[static_cast<size_t>(i)];
            total = op == Op::Add ? WrapAdd(total, value) : op == Op::Sub ? WrapSub(total, value) : WrapMul(total, value);
        }
        return vtclSetIntResult(in, total);
    }
    case Op::And:
    case Op::Or: {
        bool all = true;
        bool any = false;
        for (int i = 0; i < count; i++) {
            const s64 value = v[i];
            all = all && value != 0;
            any = any || value != 0;
        }
        return vtclSetIntResult(in, (op == Op::And ? all : any) ? 1 : 0);
    }
    case Op::Div:
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        return vtclSetIntResult(in, b == -1 ? WrapNeg(a) : a / b);
    case Op::Mod:
        // A remainder by 0, or over more than two operands, is 0 rather than
        // an error: unlike "/", the integer remainder never stops a script.
        if (b == 0 || !two || b == -1) return vtclSetIntResult(in, 0);
        return vtclSetIntResult(in, a % b);
    default:
        break;
    }
    if (!two) return vtclWrongArgs(in, name);
    switch (op) {
    case Op::Pow: return vtclSetIntResult(in, IntegerPower(a, b));
    case Op::Eq: return vtclSetIntResult(in, a == b);
    case Op::Ne: return vtclSetIntResult(in, a != b);
    case Op::Lt: return vtclSetIntResult(in, a < b);
    case Op::Le: return vtclSetIntResult(in, a <= b);
    case Op::Gt: return vtclSetIntResult(in, a > b);
    case Op::Ge: return vtclSetIntResult(in, a >= b);
    case Op::BitAnd: return vtclSetIntResult(in, a & b);
    case Op::BitOr: return vtclSetIntResult(in, a | b);
    case Op::Shl: return vtclSetIntResult(in, static_cast<s64>(static_cast<u64>(a) << (b & 63)));
    case Op::Shr: return vtclSetIntResult(in, a >> (b & 63));
    case Op::Not: return vtclSetIntResult(in, a == 0);
    default: return VTCL_OK;
    }
}

int FloatingMath(vtclInterp *in, Op op, const char *name, int count, char **operands) {
    const int used = op == Op::Not ? 1 : count;
    double fixed[8] = {};
    std::vector<double> grown(count > 8 ? static_cast<size_t>(count) : 0, 0.0);
    double *v = count > 8 ? grown.data() : fixed;
    for (int i = 0; i < used; i++) {
        if (vtclGetDouble(in, operands[i], &v[static_cast<size_t>(i)]) != VTCL_OK) return VTCL_ERR;
    }
    const double a = v[0];
    const double b = v[1];
    const bool two = count == 2;
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        double total = a;
        for (int i = 1; i < count; i++) {
            double value = v[static_cast<size_t>(i)];
            total = op == Op::Add ? total + value : op == Op::Sub ? total - value : total * value;
        }
        return SetFloating(in, total);
    }
    case Op::And:
    case Op::Or: {
        bool all = true;
        bool any = false;
        for (int i = 0; i < count; i++) {
            const double value = v[i];
            all = all && value != 0;
            any = any || value != 0;
        }
        return SetFloatingTruth(in, op == Op::And ? all : any);
    }
    case Op::Div:
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        return SetFloating(in, a / b);
    case Op::Not:
        return SetFloatingTruth(in, a == 0);
    default:
        break;
    }
    if (!two) return vtclWrongArgs(in, name);
    switch (op) {
    case Op::Pow: return SetFloating(in, FloatingPower(a, b));
    case Op::Mod:
        if (b == 0) return vtclErr(in, "divide by zero");
        return SetFloating(in, std::fmod(a, b));
    case Op::Eq: return SetFloatingTruth(in, a == b);
    case Op::Ne: return SetFloatingTruth(in, a != b);
    case Op::Lt: return SetFloatingTruth(in, a < b);
    case Op::Le: return SetFloatingTruth(in, a <= b);
    case Op::Gt: return SetFloatingTruth(in, a > b);
    case Op::Ge: return SetFloatingTruth(in, a >= b);
    default: return VTCL_OK;
    }
}

// Runs op a b c ... for the infix words a op b op c ...
int RunInfix(vtclInterp *in, int count, char **words, vtclCommandEntry *op = nullptr) {
    if (count % 2 == 0) return vtclUsage(in, "expr int1 op int2 ...");
    for (int i = 3; i < count; i += 2) {
        if (std::strcmp(words[i], words[1]) != 0) return vtclErr(in, "need equal operators");
    }
    const size_t argc = static_cast<size_t>(count / 2 + 2);
    char *fixed[16];
    std::vector<char *> grown;
    char **argv = fixed;
    if (argc + 1 > std::size(fixed)) {
        grown.resize(argc + 1);
        argv = grown.data();
    }
    size_t n = 0;
    argv[n++] = words[1];
    for (int i = 0; i < count; i += 2) argv[n++] = words[i];
    argv[n] = nullptr;
    vtclCommandEntry *entry = op ? op : vtclGetCmd(in, words[1]);
    if (!entry) return vtclInvalidCommand(in, words[1]);
    return vtclCallCommand(in, entry, static_cast<int>(n), argv, nullptr);
}

// "a op b" with op an operator command, which reads its operands and runs no
// script: it is called with the parsed texts and the variables' values where
// they are, and the numbers already read for them.
int RunOperator(vtclInterp *in, const vtclParsedExpression &parsed, vtclCommandEntry *op) {
    char *argv[4] = {const_cast<char *>(parsed.words[1].text.c_str()), nullptr, nullptr, nullptr};
    s64 numbers[3] = {};
    vtclKnownNumbers known;
    known.argv = argv;
    known.numbers = numbers;
    for (int i = 0; i < 3; i += 2) {
        const vtclParsedExpression::Word &word = parsed.words[static_cast<size_t>(i)];
        const int at = i == 0 ? 1 : 2;
        if (!word.variable) {
            argv[at] = const_cast<char *>(word.text.c_str());
            if (word.numberKnown) {
                numbers[at] = word.number;
                known.mask |= u64{1} << at;
            }
            continue;
        }
        vtclVarEntry *holder = vtclVarHolder(in, word.plainName ? vtclGetPlainVar(in, word.text) : vtclGetVar2(in, word.text, 0));
        if (!holder) return vtclErr1(in, "can't read \"%s\": no such variable", word.text);
        argv[at] = holder->value.data();
        if (holder->numberKnown) {
            numbers[at] = holder->number;
            known.mask |= u64{1} << at;
        }
    }
    if (!in->trace) {
        // Both operands decimal numbers (known, or read here as the operator
        // would read them): the operator's work is done here (tracing shows
        // the call, so it is made then).
        for (int at = 1; at <= 2; at++) {
            if (!((known.mask >> at) & 1) && vtclDecimalNumber(argv[at], &numbers[at])) known.mask |= u64{1} << at;
        }
        if (known.mask == 6) return vtclMathOnNumbers(in, argv[0], numbers[1], numbers[2]);
    }
    const vtclKnownNumbers *saved = in->knownNumbers;
    in->knownNumbers = &known;
    int status = vtclCallCommand(in, op, 3, argv, nullptr);
    in->knownNumbers = saved;
    return status;
}

} // namespace

int vtclMathOnNumbers(vtclInterp *in, const char *op, s64 a, s64 b) {
    // Decimal operands select integer mode whatever the operator.
    const s64 v[2] = {a, b};
    return IntegerValues(in, Classify(op), op, 2, v);
}

int vtcl_Math(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return VTCL_OK;
    Op op = Classify(argv[0]);
    // A word known as a number is a decimal text: it never selects floating mode.
    s64 unused = 0;
    bool floating = !IsBitOperation(op) &&
                    ((!vtclKnownNumber(in, argv, 1, &unused) && SelectsFloatingMode(argv[1])) ||
                     (!vtclKnownNumber(in, argv, 2, &unused) && SelectsFloatingMode(argv[2])));
    return floating ? FloatingMath(in, op, argv[0], argc - 1, argv + 1) : IntegerMath(in, op, argv[0], argc - 1, argv);
}

// The operands go to the operator command as they are; they are never read
// again as script text.
int vtcl_expr(vtclInterp *in, int argc, char **argv, void *) {
    if (argc % 2 != 0) return vtclUsage(in, "expr int1 op int2 ...");
    if (argc > 2) return RunInfix(in, argc - 1, argv + 1);
    if (!std::strchr(argv[1], ' ')) return vtclSetResult(in, argv[1]);
    // The words of the braced operand, a word "$NAME" (or "${NAME}") standing
    // for the variable's value; nothing else is substituted and nothing runs.
    vtclFormHold<vtclParsedExpression> hold;
    const vtclParsedExpression *parsed = vtclExpressionFor(in, argv[1], &hold);
    const size_t count = parsed->words.size();
    if (count == 3 && !parsed->words[1].variable) {
        if (parsed->epoch != in->commandEpoch) {
            parsed->command = vtclGetCmd(in, parsed->words[1].text);
            parsed->epoch = in->commandEpoch;
        }
        auto *op = static_cast<vtclCommandEntry *>(parsed->command);
        if (op && op->handler == vtcl_Math) return RunOperator(in, *parsed, op);
    }
    std::string fixed[8];
    std::vector<std::string> grown;
    std::string *words = fixed;
    if (count > std::size(fixed)) {
        grown.resize(count);
        words = grown.data();
    }
    for (size_t i = 0; i < count; i++) {
        const vtclParsedExpression::Word &word = parsed->words[i];
        if (!word.variable) {
            words[i] = word.text;
            continue;
        }
        const std::string *value = vtclVarValue(in, vtclGetVar2(in, word.text, 0));
        if (!value) return vtclErr1(in, "can't read \"%s\": no such variable", word.text);
        words[i] = *value;
    }
    if (count == 1) return vtclSetResult(in, words[0]);
    // A literal operator's command is kept with the parsed form.
    vtclCommandEntry *op = nullptr;
    if (count >= 3 && !parsed->words[1].variable) {
        if (parsed->epoch != in->commandEpoch) {
            parsed->command = vtclGetCmd(in, parsed->words[1].text);
            parsed->epoch = in->commandEpoch;
        }
        op = static_cast<vtclCommandEntry *>(parsed->command);
    }
    // The parsed form is not used past this point: the operator may run scripts.
    char *pointers[std::size(fixed)];
    std::vector<char *> grownPointers(count > std::size(fixed) ? count : 0);
    char **argvWords = count > std::size(fixed) ? grownPointers.data() : pointers;
    for (size_t i = 0; i < count; i++) argvWords[i] = words[i].data();
    return RunInfix(in, static_cast<int>(count), argvWords, op);
}

void vtclParseExpression(std::string_view text, vtclParsedExpression *parsed) {
    std::string element;
    while (vtclParseList(text, element)) {
        vtclParsedExpression::Word &word = parsed->words.emplace_back();
        if (element.size() > 1 && element[0] == '$') {
            std::string_view name = std::string_view(element).substr(1);
            if (name.size() >= 2 && name.front() == '{' && name.back() == '}') name = name.substr(1, name.size() - 2);
            word.variable = true;
            word.text.assign(name);
            word.plainName = word.text.find('(') == std::string::npos;
        } else {
            word.text = element;
            word.numberKnown = vtclDecimalNumber(word.text, &word.number);
        }
    }
}

int vtcl_incr(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "incr varName ?increment?");
    // The entry holding the value; a GLOBAL declaration stands for the global one.
    vtclVarEntry *holder = vtclVarHolder(in, vtclGetVar2(in, argv[1], 0));
    if (!holder) return vtclSetResult(in, "0");
    s64 value = 0;
    s64 increment = 1;
    if (holder->numberKnown) {
        value = holder->number;
    } else if (vtclGetInt(in, holder->value, &value) != VTCL_OK) {
        return VTCL_ERR;
    }
    if (argc == 3 && !vtclKnownNumber(in, argv, 2, &increment) && vtclGetInt(in, argv[2], &increment) != VTCL_OK) {
        return VTCL_ERR;
    }
    const s64 sum = WrapAdd(value, increment);
    vtclSetIntResult(in, sum);
    vtclAssignVar(in, holder, in->result);
    holder->number = sum;
    holder->numberKnown = true;
    return VTCL_OK;
}

int vtcl_abs(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "abs int");
    s64 value = 0;
    if (vtclGetInt(in, argv[1], &value) != VTCL_OK) return VTCL_ERR;
    return vtclSetIntResult(in, value < 0 ? WrapNeg(value) : value);
}

int vtcl_hex(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "hex int");
    s64 value = 0;
    if (vtclGetInt(in, argv[1], &value) != VTCL_OK) return VTCL_ERR;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", static_cast<unsigned>(static_cast<u64>(value) & 0xFFFFFFFFu));
    return vtclSetResult(in, text);
}

namespace {

// One floating operand through a function; 0.000000 for other word counts.
int UnaryFloating(vtclInterp *in, int argc, char **argv, double (*function)(double)) {
    if (argc != 2) return vtclSetResult(in, "0.000000");
    double x = 0;
    if (vtclGetDouble(in, argv[1], &x) != VTCL_OK) return VTCL_ERR;
    return vtclSetFmtResultDouble(in, "%f", function(x));
}

int BinaryFloating(vtclInterp *in, int argc, char **argv, double (*function)(double, double)) {
    if (argc != 3) return vtclSetResult(in, "0.000000");
    double x = 0;
    double y = 0;
    if (vtclGetDouble(in, argv[1], &x) != VTCL_OK || vtclGetDouble(in, argv[2], &y) != VTCL_OK) return VTCL_ERR;
    return vtclSetFmtResultDouble(in, "%f", function(x, y));
}

double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log10(double x) { return std::log10(x); }
double Fmod(double x, double y) { return std::fmod(x, y); }
double Pow(double x, double y) { return std::pow(x, y); }

} // namespace

int vtcl_exp(vtclInterp *in, int argc, char **argv, void *) { return UnaryFloating(in, argc, argv, Exp); }
int vtcl_floor(vtclInterp *in, int argc, char **argv, void *) { return UnaryFloating(in, argc, argv, Floor); }
int vtcl_log10(vtclInterp *in, int argc, char **argv, void *) { return UnaryFloating(in, argc, argv, Log10); }
int vtcl_fmod(vtclInterp *in, int argc, char **argv, void *) { return BinaryFloating(in, argc, argv, Fmod); }
int vtcl_pow(vtclInterp *in, int argc, char **argv, void *) { return BinaryFloating(in, argc, argv, Pow); }

int vtcl_rand(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2) return vtclUsage(in, "rand n (returns a random integer 0..<n)");
    s64 wide = 0;
    if (vtclGetInt(in, argv[1], &wide) != VTCL_OK) return VTCL_ERR;
    const s32 n = static_cast<s32>(static_cast<u32>(static_cast<u64>(wide)));
    const int value = std::rand();
    return vtclSetIntResult(in, n == 0 ? value : value % n);
}

int vtcl_scan(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 3 && argc != 4) return vtclUsage(in, "scan string formatString ?varName?");
    const std::string_view format = argv[2];
    if (format.size() != 2 || format[0] != '%') return vtclErr1(in, "bad format %s", format);
    const char letter = format[1];
    const char *text = argv[1];
    s64 value = 0;
    if (letter == 'C' || letter == 'c') {
        value = static_cast<unsigned char>(text[0]);
    } else {
        int base = 0;
        if (letter == 'D' || letter == 'd') base = 10;
        if (letter == 'O' || letter == 'o') base = 8;
        if (letter == 'X' || letter == 'x') base = 16;
        if (base == 0 || text[0] == '\0') return vtclErr1(in, "bad format %s", format);
        char *end = nullptr;
        errno = 0;
        long long number = std::strtoll(text, &end, base);
        // The number at the start of the text, up to its first other
        // character, into 32 bits (octal and hexadecimal as unsigned).
        const long long low = std::numeric_limits<s32>::min();
        const long long high = base == 10 ? std::numeric_limits<s32>::max() : std::numeric_limits<u32>::max();
        if (errno != 0 || end == text || number < low || number > high) return vtclErr1(in, "bad format %s", format);
        value = static_cast<s32>(static_cast<u32>(static_cast<u64>(number)));
    }
    if (argc == 3) return vtclSetIntResult(in, value);
    char number[24];
    std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(value));
    if (vtclSetVar2(in, argv[3], number, 0) != VTCL_OK) return VTCL_ERR;
    return vtclSetResult(in, "1");
}

// Formatting with a caller's text as the format is not offered: FORMAT does
// nothing, and the result stays what the command before it left.
int vtcl_format(vtclInterp *, int, char **, void *) { return VTCL_OK; }
