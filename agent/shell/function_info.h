// CFunctionInfo: the result record of one command. Typed results and error
// texts are collected, then printed as "name:value" lines, copied into global
// interpreter variables and written into an embedded JSON object.
#ifndef AGENT_SHELL_FUNCTION_INFO_H
#define AGENT_SHELL_FUNCTION_INFO_H

#include <list>
#include <string>

#include "json_writer.h"
#include "zel_types.h"

struct vtclInterp;

// Type code of one result.
enum ResultType : int {
    RESULT_TEXT = 1,
    RESULT_S64 = 2,
    RESULT_S32 = 3,
    RESULT_S16 = 4,
    RESULT_S8 = 5,
    RESULT_U64 = 7,
    RESULT_U32 = 8,
    RESULT_U16 = 9,
    RESULT_U8 = 10,
    RESULT_FLOAT = 11,
    RESULT_DOUBLE = 12,
    RESULT_LONG_DOUBLE = 13,
};

// Value cell of one result: integer bits (narrower values in the low bits)
// or a floating value.
struct ResultValue {
    u64 integer = 0;
    long double real = 0;
};

class CFunctionInfo {
public:
    // Size of the working buffer for error lines and variable names.
    static constexpr size_t kPrintBufferSize = 65504;
    // Longest error text or variable name kept.
    static constexpr size_t kMaxText = 65499;

    CFunctionInfo();
    explicit CFunctionInfo(vtclInterp *interpreter);
    ~CFunctionInfo();

    CFunctionInfo(const CFunctionInfo &) = delete;
    CFunctionInfo &operator=(const CFunctionInfo &) = delete;

    void SetVtcl(vtclInterp *interpreter);

    // Named results; each also goes into json.
    void AddResult(const std::string &name, u64 value);
    void AddResult(const std::string &name, u32 value);
    void AddResult(const std::string &name, u16 value);
    void AddResult(const std::string &name, u8 value);
    void AddResult(const std::string &name, s64 value);
    void AddResult(const std::string &name, s32 value);
    void AddResult(const std::string &name, s16 value);
    void AddResult(const std::string &name, s8 value);
    void AddResult(const std::string &name, float value);
    void AddResult(const std::string &name, double value);
    void AddResult(const std::string &name, long double value);
    void AddResult(const std::string &name, const std::string &value);
    void AddResult(const std::string &name, const char *value);
    // Unnamed results.
    void AddResult(u64 value);
    void AddResult(u32 value);
    void AddResult(u16 value);
    void AddResult(u8 value);
    void AddResult(s64 value);
    void AddResult(s32 value);
    void AddResult(s16 value);
    void AddResult(s8 value);
    void AddResult(float value);
    void AddResult(double value);
    void AddResult(long double value);
    // An unnamed line of text, stored without leading and trailing blanks and tabs.
    void AddResult(const std::string &text);
    void AddResult(const char *text);

    void AddError(const std::string &text);
    // Sends "Error: <text>\r\n" for every error, in order.
    void PrintError();

    // Removes blanks and tabs from both ends of text.
    static void trim(std::string &text);
    // Forgets results and errors; json, radix and the interpreter stay.
    void Cleardata();
    // Copies the named results into global interpreter variables.
    void SetToVtcl();
    // Stores the radix (16, else 10), sets the variables and sends one line per result.
    void PrintResults(u8 radix);

    u32 errorFlag = 0;
    std::list<std::string> errors;
    std::list<ResultType> types;
    std::list<std::string> valueTexts;
    std::list<ResultValue> values;
    std::list<std::string> names;
    char printBuffer[kPrintBufferSize] = {};
    vtclInterp *interpreter = nullptr;
    u8 radix = 16;
    JSONWriter json;
    ResultValue current;

private:
    void Append(ResultType type, const std::string &valueText, const std::string &name);
    void AddInteger(const std::string *name, ResultType type, u64 bits);
    void AddReal(const std::string *name, ResultType type, long double value);
    // Calls visit(type, name, value text) for every result, in order.
    template <typename Visit> void ForEachResult(Visit visit);
    bool AnyListEmpty() const;
    // The value text of current for a result of this type.
    std::string ValueText(ResultType type, const std::string &valueText) const;
};

#endif
