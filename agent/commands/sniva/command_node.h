// The nodes of the structured command tree: ICommand, the base of every node
// (name, help text, adapter selector, result record), and IInvoker, a node
// that owns named children and hands the next word to one of them. Also the
// byte order of the tree's maps and the error text of a failed operation.
#ifndef AGENT_COMMANDS_SNIVA_COMMAND_NODE_H
#define AGENT_COMMANDS_SNIVA_COMMAND_NODE_H

#include <list>
#include <map>
#include <string>
#include <vector>

#include "zel_types.h"

class CAdapter;
class CFunctionInfo;
struct vtclInterp;

// The words of a command line that a node has not consumed yet.
using CommandWords = std::list<std::string>;

// Orders keys byte by byte as unsigned characters, the shorter key first on a
// common prefix ("-" before digits and letters).
struct ByteOrder {
    bool operator()(const std::string &left, const std::string &right) const;
};

class ICommand {
public:
    ICommand(std::string name, std::string help, CFunctionInfo *result, ICommand *parent, void *selector,
             vtclInterp *interp);
    ICommand(const ICommand &) = delete;
    ICommand &operator=(const ICommand &) = delete;
    virtual ~ICommand();

    // Runs the node on the words that are left; the base answers a first
    // word "H" with the help object.
    virtual void Execute(CommandWords &words);
    // The node's operation words; none in the base.
    virtual std::vector<std::string> GetOperationHelpString();
    // Adds the node's help object to the result record; nothing in the base.
    virtual void printHelpMsg();

    // The error text of an operation that failed with status; op is the
    // group word, a blank and the operation word.
    static std::string GetCmdErrorMessage(u32 status, const std::string &op);

    // Checks that no node of the tree calls.
    bool PopCommand(CommandWords &words);
    bool CheckAdapter(CAdapter *adapter, const std::string &op);
    bool CheckCmdQueue(const CommandWords &words, const std::string &op);
    void CheckStatus(u32 status, const std::string &op);

    const std::string &GetName() const { return name_; }
    const std::string &GetHelp() const { return help_; }
    ICommand *GetParent() const { return parent_; }
    void *GetSelector() const { return selector_; }
    CFunctionInfo *GetResult() const { return result_; }
    vtclInterp *GetInterp() const { return interp_; }

protected:
    // The adapter the selector names now, or null; resolved on every call.
    CAdapter *ResolveAdapter() const;
    void AddError(const std::string &text) const;
    void AddResult(const std::string &text) const;

private:
    ICommand *parent_;
    std::string name_;
    std::string help_;
    void *selector_;
    CFunctionInfo *result_;
    vtclInterp *interp_;
};

class IInvoker : public ICommand {
public:
    using ICommand::ICommand;
    ~IInvoker() override;

    // Dispatches the first word to the child of that name; no word gives an
    // empty object, any other word the list of children.
    void Execute(CommandWords &words) override;
    virtual void LoadCommands() = 0;
    virtual std::vector<std::string> GetSubCommandHelpString();

protected:
    // Takes ownership of child; the first child under a name stays. False
    // (and child deleted) when the name was taken.
    bool AddChild(ICommand *child);

private:
    std::map<std::string, ICommand *, ByteOrder> children_;
};

#endif
