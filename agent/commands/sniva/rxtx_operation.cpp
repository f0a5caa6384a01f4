// The shapes of the typed RX and TX operations and their texts.
#include "rxtx_operation.h"

#include <strings.h>

#include <climits>
#include <cstdlib>

#include "adapter.h"
#include "command_checks.h"
#include "function_info.h"
#include "zel_status.h"

namespace {

// The status of a link that did not come up.
constexpr u32 kNoLink = 0xC86A2008u;

std::string TakeWord(CommandWords &words)
{
    std::string word = words.front();
    words.pop_front();
    return word;
}

} // namespace

const std::string &RxTxTexts::ForStatus(u32 status) const
{
    if (status == ZEL_NOT_IMPLEMENTED)
        return notImplemented;
    if (status == ZEL_INVALID_PARAMETER)
        return invalid;
    if (status == kNoLink && !noLink.empty())
        return noLink;
    return failed;
}

RxTxTexts LaneQueryTexts(const std::string &op)
{
    RxTxTexts texts;
    texts.notImplemented = op + " command not implemented.";
    texts.noAdapter = "Unsupported Adapter. " + texts.notImplemented;
    texts.missing = texts.missingOne = op + " command is missing input parameters.";
    texts.invalid = texts.rejected = op + " failed. Missing or invalid LANE input.";
    texts.failed = op + " failed.";
    return texts;
}

RxTxTexts SwitchTexts(const std::string &op)
{
    RxTxTexts texts;
    texts.noAdapter = "Unsupported Adapter.";
    texts.missing = texts.missingOne = op + " is missing parameters.";
    texts.invalid = texts.rejected = op + " failed. Invalid input.";
    texts.notImplemented = op + " command not implemented.";
    texts.failed = op + " failed";
    return texts;
}

RxTxTexts PolarityTexts(const std::string &op)
{
    RxTxTexts texts;
    texts.notImplemented = texts.noAdapter = op + " command not implemented.";
    texts.missing = texts.missingOne = op + " command requires at least 2 parameters.";
    texts.invalid = texts.rejected = op + " failed. Invalid input parameters.";
    texts.failed = op + " failed.";
    return texts;
}

std::string LaneOfWord(const std::string &word)
{
    if (word.size() < 2 || strncasecmp(word.c_str(), "L:", 2) != 0)
        return word;
    const size_t end = word.find(':', 2);
    return word.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

bool ReadFlag(const std::string &word, bool *flag)
{
    *flag = word == "TRUE";
    return *flag || word == "FALSE";
}

void ReportStatus(CFunctionInfo *result, const RxTxTexts &texts, u32 status, const std::string *text)
{
    if (!result)
        return;
    if (status != 0)
        result->AddError(texts.ForStatus(status));
    else if (text)
        result->AddResult(*text);
}

void RunLaneQuery(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                  bool laneWord, const LaneQuery &query)
{
    if (!result)
        return;
    if (!adapter) {
        result->AddError(texts.noAdapter);
        return;
    }
    if (words.empty()) {
        result->AddError(texts.missing);
        return;
    }
    const std::string word = TakeWord(words);
    std::string text;
    const u32 status = query(*adapter, laneWord ? LaneOfWord(word) : word, text);
    ReportStatus(result, texts, status, &text);
}

void RunLaneSwitch(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                   const LaneSwitch &call)
{
    if (!result)
        return;
    if (!adapter) {
        result->AddError(texts.noAdapter);
        return;
    }
    if (words.size() < 2) {
        result->AddError(words.empty() ? texts.missing : texts.missingOne);
        return;
    }
    const std::string first = TakeWord(words);
    bool flag = false;
    if (!ReadFlag(TakeWord(words), &flag)) {
        result->AddError(texts.rejected);
        return;
    }
    ReportStatus(result, texts, call(*adapter, first, flag), nullptr);
}

void RunPolarity(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                 const char *side)
{
    if (!result)
        return;
    if (words.size() < 2) {
        result->AddError(texts.missing);
        return;
    }
    const std::string lane = TakeWord(words);
    bool flag = false;
    if (!ReadFlag(TakeWord(words), &flag) || !IsNumber(lane)) {
        result->AddError(texts.rejected);
        return;
    }
    // Only reachable through a table filled for an adapter; a node made
    // without one reports the operation as not implemented.
    if (!adapter) {
        result->AddError(texts.noAdapter);
        return;
    }
    // Digits beyond 32 bits saturate rather than wrap to another lane.
    const long long number = std::strtoll(lane.c_str(), nullptr, 10);
    const i32 laneNumber = static_cast<i32>(number > INT_MAX ? INT_MAX : number);
    ReportStatus(result, texts, adapter->SetTxRxPolarity(side, !flag, laneNumber), nullptr);
}
