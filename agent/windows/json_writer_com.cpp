// JSONWriter's COM-text overload: the management service's texts in the
// ANSI code page, written as every text is (escaped), so a quotation mark
// or a backslash in a property keeps the object valid JSON.
// The COM headers need the window declarations the rest of the agent
// leaves out (so this file is compiled on its own, cmake/unity_alone.txt).
#undef NOUSER
#include <windows.h>
#include <oleauto.h>

#include "json_writer.h"

bool JSONWriter::AddKeyValue(const std::string &key, const wchar_t *comText)
{
    std::string text;
    const UINT length = comText ? SysStringLen(const_cast<BSTR>(comText)) : 0;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_ACP, 0, comText, (int)length, nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            text.resize((size_t)bytes);
            WideCharToMultiByte(CP_ACP, 0, comText, (int)length, text.data(), bytes, nullptr, nullptr);
        }
    }
    // The first percent sign goes; any later one stays.
    const size_t percent = text.find('%');
    if (percent != std::string::npos)
        text.erase(percent, 1);
    return AddKeyValue(key, text);
}
