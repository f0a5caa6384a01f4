// Operators as commands (+ - * ** / % comparisons, logic, bit operations),
// EXPR, which rearranges an infix text into an operator command, and INCR.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vtcl_commands.h"

namespace {

bool SelectsFloatingMode(const char *text) { return std::strpbrk(text, ".Ee") != nullptr; }

int SetInteger(vtclInterp *in, s64 value) { return vtclSetIntResult(in, value); }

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

int IntegerMath(vtclInterp *in, Op op, const char *name, int count, char **operands) {
    // Operands that do not read keep the value in hand.
    s64 a = 0;
    s64 b = 0;
    vtclToINT64(operands[0], &a);
    vtclToINT64(operands[1], &b);
    const bool two = count == 2;
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::And:
    case Op::Or: {
        s64 value = b;
        s64 total = op == Op::Add ? WrapAdd(a, b) : op == Op::Sub ? WrapSub(a, b) : WrapMul(a, b);
        bool all = a != 0 && b != 0;
        bool any = a != 0 || b != 0;
        for (int i = 2; i < count; i++) {
            vtclToINT64(operands[i], &value);
            total = op == Op::Add ? WrapAdd(total, value) : op == Op::Sub ? WrapSub(total, value) : WrapMul(total, value);
            all = all && value != 0;
            any = any || value != 0;
        }
        if (op == Op::And) return SetInteger(in, all ? 1 : 0);
        if (op == Op::Or) return SetInteger(in, any ? 1 : 0);
        return SetInteger(in, total);
    }
    case Op::Div:
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        if (a == std::numeric_limits<s64>::min() && b == -1) return SetInteger(in, a);
        return SetInteger(in, a / b);
    case Op::Mod:
        if (b == 0 || !two || b == -1) return SetInteger(in, 0);
        return SetInteger(in, a % b);
    default:
        break;
    }
    if (!two) return vtclWrongArgs(in, name);
    switch (op) {
    case Op::Pow: return SetInteger(in, IntegerPower(a, b));
    case Op::Eq: return SetInteger(in, a == b);
    case Op::Ne: return SetInteger(in, a != b);
    case Op::Lt: return SetInteger(in, a < b);
    case Op::Le: return SetInteger(in, a <= b);
    case Op::Gt: return SetInteger(in, a > b);
    case Op::Ge: return SetInteger(in, a >= b);
    case Op::BitAnd: return SetInteger(in, a & b);
    case Op::BitOr: return SetInteger(in, a | b);
    case Op::Shl: return SetInteger(in, static_cast<s64>(static_cast<u64>(a) << (b & 63)));
    case Op::Shr: return SetInteger(in, a >> (b & 63));
    case Op::Not: return SetInteger(in, a == 0);
    default: return VTCL_OK;
    }
}

int FloatingMath(vtclInterp *in, Op op, const char *name, int count, char **operands) {
    double a = std::strtod(operands[0], nullptr);
    double b = std::strtod(operands[1], nullptr);
    const bool two = count == 2;
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        double total = op == Op::Add ? a + b : op == Op::Sub ? a - b : a * b;
        for (int i = 2; i < count; i++) {
            double value = std::strtod(operands[i], nullptr);
            total = op == Op::Add ? total + value : op == Op::Sub ? total - value : total * value;
        }
        return SetFloating(in, total);
    }
    case Op::Div:
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        return SetFloating(in, a / b);
    case Op::And:
    case Op::Or:
    case Op::BitAnd:
    case Op::BitOr:
    case Op::Shl:
    case Op::Shr:
        return SetFloatingTruth(in, false);
    case Op::Not:
        return SetFloatingTruth(in, a == 0);
    default:
        break;
    }
    if (!two) return vtclWrongArgs(in, name);
    switch (op) {
    case Op::Pow: return SetFloating(in, FloatingPower(a, b));
    case Op::Mod: return SetFloating(in, std::fmod(a, b));
    case Op::Eq: return SetFloatingTruth(in, a == b);
    case Op::Ne: return SetFloatingTruth(in, a != b);
    case Op::Lt: return SetFloatingTruth(in, a < b);
    case Op::Le: return SetFloatingTruth(in, a <= b);
    case Op::Gt: return SetFloatingTruth(in, a > b);
    case Op::Ge: return SetFloatingTruth(in, a >= b);
    default: return VTCL_OK;
    }
}

} // namespace

int vtcl_Math(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return VTCL_OK;
    Op op = Classify(argv[0]);
    bool floating = SelectsFloatingMode(argv[1]) || SelectsFloatingMode(argv[2]);
    return floating ? FloatingMath(in, op, argv[0], argc - 1, argv + 1) : IntegerMath(in, op, argv[0], argc - 1, argv + 1);
}

// The operands are handed to the operator command as they are; they are not
// read again as script text.
int vtcl_expr(vtclInterp *in, int argc, char **argv, void *) {
    if (argc % 2 != 0) return vtclUsage(in, "expr int1 op int2 ...");
    if (argc == 2) {
        if (!std::strchr(argv[1], ' ')) return vtclSetResult(in, argv[1]);
        std::string script = std::string("EXPR ") + argv[1];
        return vtclEval2(in, std::string_view(script), 1);
    }
    for (int i = 4; i < argc; i += 2) {
        if (std::strcmp(argv[i], argv[2]) != 0) return vtclErr(in, "need equal operators");
    }
    std::vector<char *> words;
    words.push_back(argv[2]);
    for (int i = 1; i < argc; i += 2) words.push_back(argv[i]);
    words.push_back(nullptr);
    vtclCommandEntry *entry = vtclGetCmd(in, argv[2]);
    if (!entry) return vtclInvalidCommand(in, argv[2]);
    return vtclCallCommand(in, entry, static_cast<int>(words.size()) - 1, words.data(), nullptr);
}

int vtcl_incr(vtclInterp *in, int argc, char **argv, void *) {
    if (argc != 2 && argc != 3) return vtclUsage(in, "incr varName ?increment?");
    // The entry holding the value; a GLOBAL declaration stands for the global one.
    vtclVarEntry *holder = vtclVarHolder(in, vtclGetVar2(in, argv[1], 0));
    if (!holder) return vtclSetResult(in, "0");
    s64 value = 0;
    s64 increment = 1;
    vtclToINT64(holder->value, &value);
    if (argc == 3) vtclToINT64(argv[2], &increment);
    s64 sum = static_cast<s64>(static_cast<u64>(value) + static_cast<u64>(increment));
    if (sum == std::numeric_limits<s64>::max()) return vtclSetResult(in, std::string(holder->value));
    char text[16];
    auto end = std::to_chars(text, text + sizeof(text), static_cast<s32>(static_cast<u32>(static_cast<u64>(sum)))).ptr;
    std::string_view written(text, static_cast<size_t>(end - text));
    vtclAssignVar(in, holder, written);
    return vtclSetResult(in, written);
}
