// CFunctionInfo: typed command results, their printing in radix 10 or 16,
// error texts, and the global interpreter variables the results publish.
#include "function_info.h"

#include <cinttypes>
#include <cstdio>

#include "io_controller.h"
#include "vtcl.h"

namespace {

constexpr u32 kResults = PRI_SILENT;

bool EndsWithCrLf(const std::string &text)
{
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

} // namespace

CFunctionInfo::CFunctionInfo() : interpreter(interp) {}

CFunctionInfo::CFunctionInfo(vtclInterp *interpreter) : interpreter(interpreter) {}

CFunctionInfo::~CFunctionInfo() = default;

void CFunctionInfo::SetVtcl(vtclInterp *interpreter)
{
    this->interpreter = interpreter;
}

void CFunctionInfo::Append(ResultType type, const std::string &valueText, const std::string &name)
{
    types.push_back(type);
    values.push_back(current);
    valueTexts.push_back(valueText);
    names.push_back(name);
}

void CFunctionInfo::AddInteger(const std::string *name, ResultType type, u64 bits)
{
    current.integer = bits;
    current.real = 0;
    Append(type, std::string(), name != nullptr ? *name : std::string());
}

void CFunctionInfo::AddReal(const std::string *name, ResultType type, long double value)
{
    current.integer = 0;
    current.real = value;
    if (name != nullptr) {
        json.AddKeyValue(*name, static_cast<double>(value));
    }
    Append(type, std::string(), name != nullptr ? *name : std::string());
}

void CFunctionInfo::AddResult(const std::string &name, u64 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_U64, value);
}

void CFunctionInfo::AddResult(const std::string &name, u32 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_U32, value);
}

void CFunctionInfo::AddResult(const std::string &name, u16 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_U16, value);
}

void CFunctionInfo::AddResult(const std::string &name, u8 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_U8, value);
}

void CFunctionInfo::AddResult(const std::string &name, s64 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_S64, static_cast<u64>(value));
}

void CFunctionInfo::AddResult(const std::string &name, s32 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_S32, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(const std::string &name, s16 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_S16, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(const std::string &name, s8 value)
{
    json.AddKeyValue(name, value);
    AddInteger(&name, RESULT_S8, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(const std::string &name, float value)
{
    AddReal(&name, RESULT_FLOAT, value);
}

void CFunctionInfo::AddResult(const std::string &name, double value)
{
    AddReal(&name, RESULT_DOUBLE, value);
}

void CFunctionInfo::AddResult(const std::string &name, long double value)
{
    AddReal(&name, RESULT_LONG_DOUBLE, value);
}

void CFunctionInfo::AddResult(const std::string &name, const std::string &value)
{
    json.AddKeyValue(name, value);
    current = ResultValue();
    Append(RESULT_TEXT, value, name);
}

void CFunctionInfo::AddResult(const std::string &name, const char *value)
{
    AddResult(name, std::string(value != nullptr ? value : ""));
}

void CFunctionInfo::AddResult(u64 value)
{
    AddInteger(nullptr, RESULT_U64, value);
}

void CFunctionInfo::AddResult(u32 value)
{
    AddInteger(nullptr, RESULT_U32, value);
}

void CFunctionInfo::AddResult(u16 value)
{
    AddInteger(nullptr, RESULT_U16, value);
}

void CFunctionInfo::AddResult(u8 value)
{
    AddInteger(nullptr, RESULT_U8, value);
}

void CFunctionInfo::AddResult(s64 value)
{
    AddInteger(nullptr, RESULT_S64, static_cast<u64>(value));
}

void CFunctionInfo::AddResult(s32 value)
{
    AddInteger(nullptr, RESULT_S32, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(s16 value)
{
    AddInteger(nullptr, RESULT_S16, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(s8 value)
{
    AddInteger(nullptr, RESULT_S8, static_cast<u64>(static_cast<s64>(value)));
}

void CFunctionInfo::AddResult(float value)
{
    AddReal(nullptr, RESULT_FLOAT, value);
}

void CFunctionInfo::AddResult(double value)
{
    AddReal(nullptr, RESULT_DOUBLE, value);
}

void CFunctionInfo::AddResult(long double value)
{
    AddReal(nullptr, RESULT_LONG_DOUBLE, value);
}

void CFunctionInfo::AddResult(const std::string &text)
{
    std::string trimmed = text;
    trim(trimmed);
    current = ResultValue();
    Append(RESULT_TEXT, trimmed, std::string());
}

void CFunctionInfo::AddResult(const char *text)
{
    AddResult(std::string(text != nullptr ? text : ""));
}

void CFunctionInfo::AddError(const std::string &text)
{
    errorFlag = 1;
    errors.push_back(text);
}

void CFunctionInfo::PrintError()
{
    for (const std::string &text : errors) {
        std::snprintf(printBuffer, kMaxText + 1, "Error: %s\r\n", text.c_str());
        vexasend(printBuffer, kResults);
    }
}

void CFunctionInfo::trim(std::string &text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    size_t last = text.find_last_not_of(" \t");
    text = text.substr(first, last - first + 1);
}

void CFunctionInfo::Cleardata()
{
    errorFlag = 0;
    errors.clear();
    types.clear();
    values.clear();
    valueTexts.clear();
    names.clear();
}

std::string CFunctionInfo::ValueText(ResultType type, const std::string &valueText) const
{
    char text[128];
    switch (type) {
    case RESULT_TEXT:
        return valueText;
    case RESULT_S64:
        std::snprintf(text, sizeof(text), "%" PRId64, static_cast<s64>(current.integer));
        break;
    case RESULT_S32:
        std::snprintf(text, sizeof(text), "%" PRId32, static_cast<s32>(static_cast<u32>(current.integer)));
        break;
    case RESULT_S16:
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<s16>(static_cast<u16>(current.integer))));
        break;
    case RESULT_S8:
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<s8>(static_cast<u8>(current.integer))));
        break;
    case RESULT_FLOAT:
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(static_cast<float>(current.real)));
        break;
    case RESULT_DOUBLE:
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(current.real));
        break;
    case RESULT_LONG_DOUBLE:
        std::snprintf(text, sizeof(text), "%Lg", current.real);
        break;
    default:
        if (radix == 16) {
            std::snprintf(text, sizeof(text), "0X%" PRIx64, current.integer);
        } else {
            std::snprintf(text, sizeof(text), "%" PRIu64, current.integer);
        }
        break;
    }
    return text;
}

template <typename Visit> void CFunctionInfo::ForEachResult(Visit visit)
{
    auto type = types.begin();
    auto value = values.begin();
    auto valueText = valueTexts.begin();
    auto name = names.begin();
    for (; type != types.end() && value != values.end() && valueText != valueTexts.end() && name != names.end();
         ++type, ++value, ++valueText, ++name) {
        current = *value;
        visit(*type, *name, ValueText(*type, *valueText));
    }
}

bool CFunctionInfo::AnyListEmpty() const
{
    return types.empty() || values.empty() || valueTexts.empty() || names.empty();
}

void CFunctionInfo::SetToVtcl()
{
    if (radix != 16 && radix != 10) {
        radix = 10;
    }
    if (interpreter == nullptr || AnyListEmpty()) {
        return;
    }
    ForEachResult([this](ResultType, const std::string &name, const std::string &text) {
        if (name.empty()) {
            return;
        }
        std::string variable = name;
        for (char &c : variable) {
            if (c == ' ') {
                c = '_';
            }
        }
        std::snprintf(printBuffer, kMaxText + 1, "%s", variable.c_str());
        vtclSetVar2(interpreter, printBuffer, text.c_str(), 1);
    });
}

void CFunctionInfo::PrintResults(u8 radix)
{
    this->radix = (radix == 16) ? 16 : 10;
    SetToVtcl();
    if (AnyListEmpty()) {
        return;
    }
    ForEachResult([](ResultType type, const std::string &name, const std::string &text) {
        std::string line;
        if (!name.empty()) {
            line = name + ":";
        }
        line += text;
        if (type != RESULT_TEXT || !EndsWithCrLf(text)) {
            line += "\r\n";
        }
        vexasend(line.c_str(), kResults);
    });
}
