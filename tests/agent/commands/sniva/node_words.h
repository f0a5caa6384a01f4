// What a command node offers once built on the active adapter: its
// operation words and the errors its loading recorded.
#ifndef TESTS_AGENT_COMMANDS_SNIVA_NODE_WORDS_H
#define TESTS_AGENT_COMMANDS_SNIVA_NODE_WORDS_H

#include <string>
#include <vector>

#include "function_info.h"
#include "sniva_test_support.h"

namespace zkt::test {

using Words = std::vector<std::string>;

struct NodeLoad {
    Words operations;
    Words errors;
};

// Builds Node for the selector (null: the active adapter) and reads it.
template <class Node> NodeLoad LoadNode(const char *selector = nullptr)
{
    CFunctionInfo record;
    NodeLoad load;
    {
        Node node("NODE", "node help", &record, nullptr, const_cast<char *>(selector));
        load.operations = node.GetOperationHelpString();
    }
    load.errors.assign(record.errors.begin(), record.errors.end());
    return load;
}

// Runs one handler of Node on the words, the node built for the selector;
// the errors and results it recorded.
template <class Node> TreeAnswer RunHandler(void (Node::*handler)(CommandWords &), const Words &words,
                                            const char *selector = nullptr)
{
    CFunctionInfo record;
    {
        Node node("NODE", "node help", &record, nullptr, const_cast<char *>(selector));
        CommandWords list(words.begin(), words.end());
        (node.*handler)(list);
    }
    TreeAnswer answer;
    answer.results.assign(record.valueTexts.begin(), record.valueTexts.end());
    answer.errors.assign(record.errors.begin(), record.errors.end());
    return answer;
}

} // namespace zkt::test

#endif
