// The frame of every command node below the root: an operation map from
// operation word to member handler, the help object, and the execution
// styles that read the words before a handler runs (typed with its option
// words, list, summary, plain).
#ifndef AGENT_COMMANDS_SNIVA_OPERATION_NODE_H
#define AGENT_COMMANDS_SNIVA_OPERATION_NODE_H

#include <string>
#include <vector>

#include "command_node.h"

// The lane words a typed node knows besides "PHY:" and "SIDE:".
enum class LaneWords {
    None,       // no "L:": it reaches the handler as an ordinary word
    Select,     // "L:" sets the adapter's lane text
    Append,     // as Select, and the last lane is appended once to the words
    CollectLE,  // "L:" (as Select) and "E:" values are put in front of the words
};

// The parts of an option word split at every colon (empty parts kept).
std::vector<std::string> SplitAtColons(const std::string &word);

// How a help request ("-H" after the operation word) that the adapter
// cannot answer is reported.
enum class HelpFailure {
    Direct,  // "Error: Invalid Input.\r\n" straight to the output channels
    Record,  // the GetCmdErrorMessage text in the result record
    RecordGroup,  // the same, named by the group word and a blank only
};

class OperationNode : public ICommand {
public:
    OperationNode(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent,
                  void *selector);

    // The help object: "DESCRIPTION" and "VALID-COMMANDS".
    void printHelpMsg() override;

protected:
    virtual bool HasOperation(const std::string &word) const = 0;
    virtual void RunOperation(const std::string &word, CommandWords &words) = 0;

    // The styles. Each answers no word, or a first word that names no
    // operation, with the help object.
    void ExecuteTyped(CommandWords &words, LaneWords lanes);
    void ExecuteList(CommandWords &words, HelpFailure failure);
    void ExecutePlain(CommandWords &words, bool removeOperationWord);

    // The adapter's system type when a typed node accepts it; otherwise the
    // load error ("Unsupported Adapter." or "Unable to identify system
    // type.") is recorded and 0 returned.
    u32 AcceptedSystemType(bool (*accepts)(u32 type));
    // The adapter's system type for a list node; without an adapter the
    // unsupported-adapter text is recorded and 0 returned.
    u32 ListSystemType();

private:
    // The operation word if the first word names one; false after answering
    // with the help object.
    bool TakeOperation(CommandWords &words, std::string *operation);
    // Asks the adapter for the help of "<group> <operation>".
    u32 AskHelp(CAdapter *adapter, const std::string &operation);
};

// The operation map of one node class.
template <class Node> class OperationTable : public OperationNode {
public:
    using Handler = void (Node::*)(CommandWords &);
    using OperationNode::OperationNode;

    std::vector<std::string> GetOperationHelpString() override
    {
        std::vector<std::string> words;
        for (const auto &entry : operations_)
            words.push_back(entry.first);
        return words;
    }

protected:
    // The first handler registered under a word stays.
    void Register(const std::string &word, Handler handler) { operations_.emplace(word, handler); }

    bool HasOperation(const std::string &word) const override { return operations_.count(word) != 0; }
    void RunOperation(const std::string &word, CommandWords &words) override
    {
        (static_cast<Node *>(this)->*operations_.at(word))(words);
    }

private:
    std::map<std::string, Handler, ByteOrder> operations_;
};

// The styles as base classes of the node classes.
template <class Node, LaneWords Lanes = LaneWords::None> class TypedCommand : public OperationTable<Node> {
public:
    using OperationTable<Node>::OperationTable;
    void Execute(CommandWords &words) override { this->ExecuteTyped(words, Lanes); }
};

template <class Node> class ListCommand : public OperationTable<Node> {
public:
    using OperationTable<Node>::OperationTable;
    void Execute(CommandWords &words) override { this->ExecuteList(words, HelpFailure::Record); }
};

template <class Node> class SummaryStyleCommand : public OperationTable<Node> {
public:
    using OperationTable<Node>::OperationTable;
    void Execute(CommandWords &words) override { this->ExecuteList(words, HelpFailure::Direct); }
};

template <class Node, bool RemoveOperationWord = false> class PlainCommand : public OperationTable<Node> {
public:
    using OperationTable<Node>::OperationTable;
    void Execute(CommandWords &words) override { this->ExecutePlain(words, RemoveOperationWord); }
};

// The constructor every node class has: the ICommand values, then the map.
// The base class follows the class name.
#define SNIVA_NODE_CONSTRUCTOR(Class, ...)                                                                             \
    Class(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent, void *selector)   \
        : __VA_ARGS__(name, help, result, parent, selector)                                                            \
    {                                                                                                                  \
        LoadFunctors();                                                                                                \
    }

#endif
