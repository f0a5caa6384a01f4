// Adapter and argument checks, status reports and parameter conversions of
// the adapter commands.
#include "command_checks.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "io_controller.h"
#include "number_word.h"
#include "online_help.h"
#include "vtcl.h"
#include "zel_status.h"

namespace {

COnlineHelp &Help()
{
    static COnlineHelp fallback;
    return onlineHelp ? *onlineHelp : fallback;
}

void ReportMinimum(const char *word, int minimum)
{
    Help().printErrorMessage("Error: Number of min. parameters required is ");
    char line[32];
    std::snprintf(line, sizeof(line), "%d\r\n", minimum);
    vexasend(line, PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    Help().printCommandHelp(word);
}

} // namespace

void PrintCommandError(const char *text)
{
    Help().printErrorMessage(text);
}

// The whole word, however long: the line is sent as it stands, not through
// the error printer that cuts its texts.
void ReportInvalidParameter(const char *text)
{
    const std::string line = std::string("Error: ") + (text ? text : "") + " is an invalid parameter!\r\n";
    vexasend(line.c_str(), PRI_SILENT);
}

bool FoundError(char **argv, int argc, u32 status, ActiveAdapterNode *node, const std::string &message)
{
    if (!node) {
        PrintCommandError(message.empty() ? "Error: No Adapter Initialized. Please use the ADD command!\r\n"
                                          : message.c_str());
        return true;
    }
    const int minimum = Help().GetMinNumberOfArgc(argv[0]);
    if (minimum < argc && status != 0xFFFFFFFFu)
        return false;
    ReportMinimum(argv[0], minimum);
    return true;
}

bool FoundMinArgcError(char **argv, int argc)
{
    const int minimum = Help().GetMinNumberOfArgc(argv[0]);
    if (minimum < argc)
        return false;
    ReportMinimum(argv[0], minimum);
    return true;
}

bool IsParamValid(const std::list<std::string> &allowed, const std::string &text)
{
    for (const std::string &entry : allowed) {
        if (entry == "#") {
            if (IsHex(text))
                return true;
        } else if (entry == text) {
            return true;
        }
    }
    return false;
}

bool IsParamListValid(const std::list<std::string> &allowed, const std::list<std::string> &given)
{
    for (const std::string &text : given) {
        if (!IsParamValid(allowed, text)) {
            ReportInvalidParameter(text.c_str());
            return false;
        }
    }
    return true;
}

bool ShowStatusErr(u32 status)
{
    if (status == 0)
        return false;
    vexasend("Error: ", PRI_SILENT);
    if (const char *text = ZelGetStatusCodeDescription(status))
        vexasend(text, PRI_SILENT);
    char line[64];
    std::snprintf(line, sizeof(line), " Status %d, 0x%x\r\n", static_cast<int>(status), status);
    vexasend(line, PRI_SILENT);
    return true;
}

bool IsNumber(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool IsHex(const std::string &text)
{
    return text.find_first_not_of("1234567890abcdefABCDEF") == std::string::npos;
}

namespace {

// A number whose digits go past 32 bits reads as 0xFFFFFFFF, as the
// library's conversion gives it where its unsigned long has 32 bits: cut to
// its low bits it would name another slot, register or value. A negative
// number keeps its 32-bit two's complement while that is negative (-1 is
// all ones); one further down would wrap round to a small positive number
// (-4294967295 to 1) and reads as 0xFFFFFFFF too.
u32 Lenient(const char *text, NumberForm::Base base)
{
    if (!text)
        return 0;
    // Blanks and a sign may lead, reading stops at the first other character
    // (no digits: 0), and a hexadecimal word may start with "0x".
    const NumberForm form{base, true, true, true};
    s64 value = 0;
    if (!ReadNumber(text, form, -0x80000000ll, 0xFFFFFFFFll, &value))
        return 0xFFFFFFFFu;
    return static_cast<u32>(value);
}

} // namespace

u32 LenientHex(const char *text) { return Lenient(text, NumberForm::Base::Hexadecimal); }

u32 LenientDecimal(const char *text) { return Lenient(text, NumberForm::Base::Decimal); }

bool StrictHex(const char *text, u32 *value)
{
    if (!text)
        return false;
    const char *digits = text;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    if (!*digits)
        return false;
    // Leading zeros do not count towards the eight digits a 32-bit value has.
    while (digits[0] == '0' && digits[1])
        digits++;
    if (std::strlen(digits) > 8)
        return false;
    u32 result = 0;
    for (const char *p = digits; *p; p++) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
        const int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::toupper(*p) - 'A' + 10);
        result = result << 4 | static_cast<u32>(digit);
    }
    *value = result;
    return true;
}

namespace {

// An optional sign and one or more decimal digits, nothing else, whose
// magnitude is at most limit.
bool SignedDigits(const char *text, u64 limit, bool *negative, u64 *magnitude)
{
    if (!text)
        return false;
    const char *p = text;
    *negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    if (!*p)
        return false;
    u64 result = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
        result = result * 10 + static_cast<u64>(*p - '0');
        if (result > limit)
            return false;
    }
    *magnitude = result;
    return true;
}

} // namespace

bool StrictDecimal(const char *text, u32 *value)
{
    bool negative = false;
    u64 magnitude = 0;
    if (!SignedDigits(text, 0xFFFFFFFFull, &negative, &magnitude))
        return false;
    *value = negative ? static_cast<u32>(0 - magnitude) : static_cast<u32>(magnitude);
    return true;
}

bool StrictInt32(const char *text, s32 *value)
{
    bool negative = false;
    u64 magnitude = 0;
    if (!SignedDigits(text, 0x80000000ull, &negative, &magnitude) || (!negative && magnitude > 0x7FFFFFFFull))
        return false;
    *value = static_cast<s32>(negative ? -static_cast<s64>(magnitude) : static_cast<s64>(magnitude));
    return true;
}

int qsort_cmp_int(const void *a, const void *b)
{
    s32 values[2] = {};
    const char *texts[2] = {*static_cast<const char *const *>(a), *static_cast<const char *const *>(b)};
    for (int i = 0; i < 2; i++) {
        if (!StrictInt32(texts[i], &values[i]))
            throw std::invalid_argument(texts[i] ? texts[i] : "");
    }
    return values[0] < values[1] ? -1 : values[0] > values[1] ? 1 : 0;
}

bool HasPrefix(const char *word, const char *prefix)
{
    return strncasecmp(word, prefix, std::strlen(prefix)) == 0;
}

bool lookupAndCall(const char *name, vtclInterp *interp, int argc, char **argv, void *selector)
{
    struct Entry {
        const char *name;
        vtclCommandHandler function;  // null: the command is not built
    };
    static const Entry kTable[] = {
        {"vexaCommandInfoList", vexaCommandInfoList},
        {"vexaCommandH", vexaCommandH},
        {"vexaCommandHss", vexaCommandHss},
        {"vexaCommandT1", vexaCommandT1},
        {"", nullptr},
    };
    if (!name)
        return false;
    for (const Entry *entry = kTable; entry->name[0]; entry++) {
        if (std::strcmp(entry->name, name) == 0) {
            if (!entry->function)
                return false;
            entry->function(interp, argc, argv, selector);
            return true;
        }
    }
    return false;
}

CAdapter *CommandAdapter(int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    if (FoundError(argv, argc, handle, node, ""))
        return nullptr;
    return node->adapter;
}

int vexaCommandTemplateWithHardware(vtclInterp *, int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    FoundError(argv, argc, handle, GetAdapterNode(handle), "");
    return 0;
}

int vexaCommandTemplateWithoutHardware(vtclInterp *, int argc, char **argv, void *)
{
    FoundMinArgcError(argv, argc);
    return 0;
}
