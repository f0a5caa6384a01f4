// Operators as commands (+ - * ** / % comparisons, logic, bit operations),
// EXPR, which rearranges an infix text into an operator command, and INCR.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "vtcl_commands.h"

namespace {

bool SelectsFloatingMode(const char *text, bool checkDot) {
    for (const char *c = text; *c; c++) {
        if ((checkDot && *c == '.') || *c == 'E' || *c == 'e') return true;
    }
    return false;
}

int SetInteger(vtclInterp *in, s64 value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
    return vtclSetResult(in, text);
}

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

int IntegerMath(vtclInterp *in, std::string_view op, int count, char **operands) {
    // Operands that do not read keep the value in hand.
    s64 a = 0;
    s64 b = 0;
    vtclToINT64(operands[0], &a);
    vtclToINT64(operands[1], &b);
    const bool two = count == 2;
    if (op == "+" || op == "-" || op == "*" || op == "&&" || op == "||") {
        s64 value = b;
        s64 total = a;
        bool all = a != 0 && b != 0;
        bool any = a != 0 || b != 0;
        if (op == "+") total = WrapAdd(a, b);
        if (op == "-") total = WrapSub(a, b);
        if (op == "*") total = WrapMul(a, b);
        for (int i = 2; i < count; i++) {
            vtclToINT64(operands[i], &value);
            if (op == "+") total = WrapAdd(total, value);
            if (op == "-") total = WrapSub(total, value);
            if (op == "*") total = WrapMul(total, value);
            all = all && value != 0;
            any = any || value != 0;
        }
        if (op == "&&") return SetInteger(in, all ? 1 : 0);
        if (op == "||") return SetInteger(in, any ? 1 : 0);
        return SetInteger(in, total);
    }
    if (op == "/") {
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        if (a == std::numeric_limits<s64>::min() && b == -1) return SetInteger(in, a);
        return SetInteger(in, a / b);
    }
    if (op == "%") {
        if (b == 0 || !two || b == -1) return SetInteger(in, 0);
        return SetInteger(in, a % b);
    }
    if (!two) return vtclWrongArgs(in, operands[-1]);
    if (op == "**") return SetInteger(in, IntegerPower(a, b));
    if (op == "==") return SetInteger(in, a == b);
    if (op == "!=") return SetInteger(in, a != b);
    if (op == "<") return SetInteger(in, a < b);
    if (op == "<=") return SetInteger(in, a <= b);
    if (op == ">") return SetInteger(in, a > b);
    if (op == ">=") return SetInteger(in, a >= b);
    if (op == "&") return SetInteger(in, a & b);
    if (op == "|") return SetInteger(in, a | b);
    if (op == "<<") return SetInteger(in, static_cast<s64>(static_cast<u64>(a) << (b & 63)));
    if (op == ">>") return SetInteger(in, a >> (b & 63));
    if (op == "!") return SetInteger(in, a == 0);
    return VTCL_OK;
}

int FloatingMath(vtclInterp *in, std::string_view op, int count, char **operands) {
    double a = std::strtod(operands[0], nullptr);
    double b = std::strtod(operands[1], nullptr);
    const bool two = count == 2;
    if (op == "+" || op == "-" || op == "*") {
        double total = op == "+" ? a + b : op == "-" ? a - b : a * b;
        for (int i = 2; i < count; i++) {
            double value = std::strtod(operands[i], nullptr);
            total = op == "+" ? total + value : op == "-" ? total - value : total * value;
        }
        return SetFloating(in, total);
    }
    if (op == "/") {
        if (b == 0 || !two) return vtclErr(in, "divide by zero");
        return SetFloating(in, a / b);
    }
    if (op == "&&" || op == "||" || op == "&" || op == "|" || op == "<<" || op == ">>") {
        return SetFloatingTruth(in, false);
    }
    if (op == "!") return SetFloatingTruth(in, a == 0);
    if (!two) return vtclWrongArgs(in, operands[-1]);
    if (op == "**") return SetFloating(in, FloatingPower(a, b));
    if (op == "%") return SetFloating(in, std::fmod(a, b));
    if (op == "==") return SetFloatingTruth(in, a == b);
    if (op == "!=") return SetFloatingTruth(in, a != b);
    if (op == "<") return SetFloatingTruth(in, a < b);
    if (op == "<=") return SetFloatingTruth(in, a <= b);
    if (op == ">") return SetFloatingTruth(in, a > b);
    if (op == ">=") return SetFloatingTruth(in, a >= b);
    return VTCL_OK;
}

} // namespace

int vtcl_Math(vtclInterp *in, int argc, char **argv, void *) {
    if (argc < 3) return VTCL_OK;
    bool floating = SelectsFloatingMode(argv[1], true) || SelectsFloatingMode(argv[2], true);
    return floating ? FloatingMath(in, argv[0], argc - 1, argv + 1) : IntegerMath(in, argv[0], argc - 1, argv + 1);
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
    const std::string *current = vtclVarValue(in, vtclGetVar2(in, argv[1], 0));
    if (!current) return vtclSetResult(in, "0");
    s64 value = 0;
    s64 increment = 1;
    vtclToINT64(*current, &value);
    if (argc == 3) vtclToINT64(argv[2], &increment);
    s64 sum = static_cast<s64>(static_cast<u64>(value) + static_cast<u64>(increment));
    if (sum == std::numeric_limits<s64>::max()) {
        std::string old = *current;
        return vtclSetResult(in, old);
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<u32>(static_cast<u64>(sum))));
    vtclSetVar2(in, argv[1], text, 0);
    return vtclSetResult(in, text);
}
