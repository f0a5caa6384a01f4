// The stored-JSON node, which no tree creates: the adapter's tagged JSON
// objects read, cleared and removed by position or tag.
#include <cstdlib>
#include <string>

#include "adapter.h"
#include "json_writer.h"
#include "number_word.h"
#include "system_module_commands.h"

void GetJsonCommand::LoadFunctors()
{
    Register("JSON-POS", &GetJsonCommand::OperationGetResultsByPosition);
    Register("JSON-TAG", &GetJsonCommand::OperationGetResultsByTag);
    Register("JSON-LIST", &GetJsonCommand::OperationListJsonObjects);
    Register("CLEAR-POS", &GetJsonCommand::OperationClearResultsByPosition);
    Register("CLEAR-TAG", &GetJsonCommand::OperationClearResultsByTag);
    Register("REMOVE-POS", &GetJsonCommand::OperationRemoveJsonObjectByPosition);
}

CAdapter *GetJsonCommand::CheckedAdapter(const CommandWords &words, bool needsWord)
{
    CAdapter *adapter = ResolveAdapter();
    if (!CheckAdapter(adapter, GetName()))
        return nullptr;
    if (needsWord && !CheckCmdQueue(words, GetName()))
        return nullptr;
    return adapter;
}

JSONWriter *GetJsonCommand::ObjectAt(CAdapter *adapter, const CommandWords &words, unsigned *position)
{
    // Read leniently, as the standard conversion does, but whole: a number
    // past 32 bits is out of range, not the position it wraps to.
    const NumberWord number = ReadNumberWord(words.front(), NumberForm::Lenient());
    *position = number.AtMost(0xFFFFFFFFu) ? static_cast<unsigned>(number.magnitude) : ~0u;
    if (!number.AtMost(0xFFFFFFFFu) || *position >= adapter->jsonObjList.size()) {
        AddError("Position is out of range.");
        return nullptr;
    }
    return adapter->jsonObjList[*position];
}

void GetJsonCommand::OperationGetResultsByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    JSONWriter *object = adapter ? ObjectAt(adapter, words, &position) : nullptr;
    if (object)
        AddResult(object->GetJsonString());
}

void GetJsonCommand::OperationGetResultsByTag(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    if (!adapter)
        return;
    JSONWriter *object = adapter->selectJsonObj(words.front());
    if (object)
        AddResult(object->GetJsonString());
    else
        AddError("Tag not found.");
}

void GetJsonCommand::OperationListJsonObjects(CommandWords &words)
{
    if (CAdapter *adapter = CheckedAdapter(words, false))
        adapter->showJsonObjList();
}

void GetJsonCommand::OperationClearResultsByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    JSONWriter *object = adapter ? ObjectAt(adapter, words, &position) : nullptr;
    if (object)
        object->clear();
}

void GetJsonCommand::OperationClearResultsByTag(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    if (!adapter)
        return;
    JSONWriter *object = adapter->selectJsonObj(words.front());
    if (object)
        object->clear();
    else
        AddError("Tag not found.");
}

void GetJsonCommand::OperationRemoveJsonObjectByPosition(CommandWords &words)
{
    CAdapter *adapter = CheckedAdapter(words, true);
    unsigned position = 0;
    if (adapter && ObjectAt(adapter, words, &position))
        adapter->deleteJSonObjectListByIndex(position);
}
