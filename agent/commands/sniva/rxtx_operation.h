// What the typed RX and TX nodes share: the error texts of one operation
// chosen by the status, the lane of a word that may carry "L:", and the
// three operation shapes both nodes have (a lane query, a lane with a
// TRUE/FALSE word, and INVERT-POLARITY).
#ifndef AGENT_COMMANDS_SNIVA_RXTX_OPERATION_H
#define AGENT_COMMANDS_SNIVA_RXTX_OPERATION_H

#include <functional>
#include <string>
#include <vector>

#include "command_node.h"

// The error texts of one typed operation.
struct RxTxTexts {
    std::string noAdapter;
    std::string missing;     // no word
    std::string missingOne;  // one word where two are needed
    std::string rejected;    // a word the node refuses itself
    std::string invalid;     // status 1
    std::string notImplemented;
    std::string failed;      // any other status
    std::string noLink;      // 0xC86A2008 when given; otherwise "failed"

    // The text of a failing status.
    const std::string &ForStatus(u32 status) const;
};

// The texts of a query on a lane: "<op> command is missing input
// parameters.", "<op> failed. Missing or invalid LANE input." and so on.
RxTxTexts LaneQueryTexts(const std::string &op);
// The texts of a lane (or kind) and a TRUE/FALSE word: "Unsupported
// Adapter.", "<op> is missing parameters.", "<op> failed. Invalid input.",
// and a failure text without a full stop.
RxTxTexts SwitchTexts(const std::string &op);
// The texts of INVERT-POLARITY.
RxTxTexts PolarityTexts(const std::string &op);

// The lane a word names: the second piece of a word beginning with "L:" in
// any case, split at every colon; any other word as it is.
std::string LaneOfWord(const std::string &word);
// True with the flag for exactly "TRUE" or "FALSE".
bool ReadFlag(const std::string &word, bool *flag);

// Status 0 adds the text as one result when there is one; any other status
// adds the status's error text.
void ReportStatus(CFunctionInfo *result, const RxTxTexts &texts, u32 status, const std::string *text);

using LaneQuery = std::function<u32(CAdapter &adapter, const std::string &lane, std::string &text)>;
using LaneSwitch = std::function<u32(CAdapter &adapter, const std::string &first, bool flag)>;

// A query on the lane of the first word (a bare lane, or "L:" too when
// laneWord). The adapter is looked at first.
void RunLaneQuery(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                  bool laneWord, const LaneQuery &query);
// The first word and a TRUE/FALSE word, passed on as they read. The adapter
// is looked at first.
void RunLaneSwitch(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                   const LaneSwitch &call);
// A lane of decimal digits and a TRUE/FALSE word ("TRUE" inverts, so the
// opposite is passed on), for side "RX" or "TX". The flag is judged first.
void RunPolarity(CAdapter *adapter, CFunctionInfo *result, const RxTxTexts &texts, CommandWords &words,
                 const char *side);

// One operation word of a node and the system types that offer it: bit
// (type - first) of types, first being the node's lowest system type.
template <class Node> struct OfferedOperation {
    const char *word;
    void (Node::*handler)(CommandWords &);
    u32 types;
};
// The operations of the table that system type offers.
template <class Node, size_t N>
std::vector<const OfferedOperation<Node> *> OfferedOn(const OfferedOperation<Node> (&operations)[N], u32 type,
                                                      u32 first)
{
    std::vector<const OfferedOperation<Node> *> offered;
    for (const OfferedOperation<Node> &operation : operations) {
        if (type >= first && type - first < 32 && ((operation.types >> (type - first)) & 1u) != 0)
            offered.push_back(&operation);
    }
    return offered;
}

// A handler of the lane-query shape: the texts, whether "L:" is read, and
// the call on adapter with lane and text.
#define SNIVA_LANE_QUERY_HANDLER(Class, Handler, texts, laneWord, call)                                               \
    void Class::Handler(CommandWords &words)                                                                           \
    {                                                                                                                  \
        static const RxTxTexts kTexts = texts;                                                                         \
        RunLaneQuery(ResolveAdapter(), GetResult(), kTexts, words, laneWord,                                           \
                     [](CAdapter &adapter, const std::string &lane, std::string &text) { return adapter.call; });     \
    }
// A handler of the lane-and-flag shape: the texts and the call on adapter
// with first (the first word) and on.
#define SNIVA_LANE_SWITCH_HANDLER(Class, Handler, texts, call)                                                         \
    void Class::Handler(CommandWords &words)                                                                           \
    {                                                                                                                  \
        static const RxTxTexts kTexts = texts;                                                                         \
        RunLaneSwitch(ResolveAdapter(), GetResult(), kTexts, words,                                                    \
                      [](CAdapter &adapter, const std::string &first, bool on) { return adapter.call; });              \
    }
// A list operation of the group's node: the words as they are, the label
// "<group> <word>" (list_operation.h).
#define SNIVA_GROUP_LIST_HANDLER(Class, group, Handler, word, shape, call)                                             \
    void Class::Handler(CommandWords &words)                                                                           \
    {                                                                                                                  \
        (void)words;                                                                                                   \
        RunListOperation(ResolveAdapter(), GetResult(), group " " word, ListShape::shape,                              \
                         [&](CAdapter &adapter, std::string &text) {                                                   \
                             (void)text;                                                                               \
                             return adapter.call;                                                                      \
                         });                                                                                           \
    }

#endif
