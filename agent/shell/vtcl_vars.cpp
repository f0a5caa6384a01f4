// Interpreter variables and arrays: lookup and setting in call frames, GLOBAL
// declarations, array records named by handle texts, the environment
// fallback of element lookups, and the small setters other subsystems use.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vtcl.h"

#ifndef _WIN32
#include <unistd.h>
extern char **environ;
#endif

namespace {

constexpr size_t kIndexThreshold = 16;

bool StripGlobalPrefix(std::string_view &name) {
    if (name.size() >= 2 && name[0] == ':' && name[1] == ':') {
        name.remove_prefix(2);
        return true;
    }
    return false;
}

vtclVarEntry *FindInFrame(vtclFrame *frame, std::string_view name) {
    if (frame->index) {
        auto found = frame->index->find(name);
        return found == frame->index->end() ? nullptr : found->second;
    }
    for (vtclVarEntry *entry = frame->vars; entry; entry = entry->next) {
        const std::string &candidate = entry->name;
        if (candidate.size() == name.size() && (name.empty() || candidate[0] == name[0]) && candidate == name) return entry;
    }
    return nullptr;
}

// Names are short: compared in place.
bool SameName(const std::string &name, std::string_view text) {
    if (name.size() != text.size()) return false;
    for (size_t i = 0; i < text.size(); i++) {
        if (name[i] != text[i]) return false;
    }
    return true;
}

// FindInFrame through the interpreter's kept lookups: a slot chosen by the
// address of the name text holds the entry found last for it, valid while
// the frame's serial is unchanged (no variable left the frame, so the entry
// is alive) and the entry bears that name (names are unique in a frame).
vtclVarEntry *FindKept(vtclInterp *in, vtclFrame *frame, std::string_view name) {
    const auto address = reinterpret_cast<uintptr_t>(name.data());
    vtclInterp::VariableSlot &slot = in->variableSlots[((address >> 3) ^ (address >> 9) ^ name.size()) & 63];
    if (slot.name == name.data() && slot.frame == frame && slot.serial == frame->serial &&
        SameName(slot.entry->name, name)) {
        return slot.entry;
    }
    vtclVarEntry *entry = FindInFrame(frame, name);
    if (entry) {
        slot.name = name.data();
        slot.frame = frame;
        slot.serial = frame->serial;
        slot.entry = entry;
    }
    return entry;
}

vtclVarEntry *AddToFrame(vtclInterp *in, vtclFrame *frame, std::string_view name) {
    std::unique_ptr<vtclVarEntry> spare;
    vtclVarEntry *entry = in->variablePool.Take(&spare) ? spare.release() : new vtclVarEntry;
    vtclAssignText(entry->name, name);
    entry->next = frame->vars;
    frame->vars = entry;
    frame->count++;
    if (frame->index) {
        frame->index->emplace(std::string_view(entry->name), entry);
    } else if (frame->count > kIndexThreshold) {
        frame->index = std::make_unique<std::unordered_map<std::string_view, vtclVarEntry *>>();
        for (vtclVarEntry *e = frame->vars; e; e = e->next) frame->index->emplace(std::string_view(e->name), e);
    }
    return entry;
}

void FreeEntry(vtclInterp *in, vtclVarEntry *entry) {
    if (entry->ownedArray) vtclArrRelease(in, entry->ownedArray);
    vtclTrimSpare(entry->value);
    vtclTrimSpare(entry->name);
    entry->hasValue = false;
    entry->numberKnown = false;
    entry->ownedArray = nullptr;
    entry->next = nullptr;
    std::unique_ptr<vtclVarEntry> spare(entry);
    in->variablePool.Keep(spare, vtclVariableBytes(*entry), in->budgets.freedVariables);
}


struct ElementReference {
    std::string_view base;
    std::string_view element;
    bool closed = false;
};

bool SplitReference(std::string_view name, ElementReference *reference) {
    size_t open = 0;  // names are short: searched in place
    while (open < name.size() && name[open] != '(') open++;
    if (open == name.size()) return false;
    reference->base = name.substr(0, open);
    size_t close = name.find(')', open + 1);
    reference->closed = close != std::string_view::npos;
    reference->element = name.substr(open + 1, reference->closed ? close - open - 1 : std::string_view::npos);
    return true;
}

vtclArray *ArrayOfVariable(vtclInterp *in, vtclVarEntry *variable) {
    vtclVarEntry *holder = vtclVarHolder(in, variable);
    if (!holder) return nullptr;
    // The variable that created the array holds its handle; no need to read it.
    if (holder->ownedArray && holder->value == holder->ownedArray->handle) return holder->ownedArray;
    return vtclArrFromHandle(in, holder->value);
}

// The process environment stands in for missing elements: the value is kept
// in the global array "env".
// Whether the environment may hold a name beginning as element does. Inside
// an evaluation the first characters of its names are read once for it;
// elsewhere (a command called directly) every name may.
bool MayBeInEnvironment(vtclInterp *in, std::string_view element) {
#ifdef _WIN32
    (void)in;
    (void)element;
    return true;
#else
    if (element.empty() || in->evalDepth == 0) return true;
    if (in->environmentFor != in->outerEvaluations) {
        for (u64 &word : in->environmentFirst) word = 0;
        for (char **entry = environ; entry && *entry; entry++) {
            const auto c = static_cast<unsigned char>(**entry);
            in->environmentFirst[c >> 6] |= u64{1} << (c & 63);
        }
        in->environmentFor = in->outerEvaluations;
    }
    const auto c = static_cast<unsigned char>(element[0]);
    return (in->environmentFirst[c >> 6] >> (c & 63)) & 1;
#endif
}

vtclVarEntry *EnvironmentElement(vtclInterp *in, std::string_view element) {
    if (!MayBeInEnvironment(in, element)) return nullptr;
    std::string name(element);
    const char *value = std::getenv(name.c_str());
    if (!value) return nullptr;
    vtclVarEntry *envVariable = FindInFrame(in->globalFrame, "env");
    vtclArray *envArray = envVariable ? ArrayOfVariable(in, envVariable) : nullptr;
    if (!envArray) envArray = vtclArrCreate(in, "::env");
    return vtclArrSet(envArray, element, value);
}

vtclVarEntry *SetExistingArray(vtclInterp *in, vtclArray *array, std::string_view element, std::string_view value);

vtclVarEntry *Lookup(vtclInterp *in, vtclFrame *frame, std::string_view name) {
    ElementReference reference;
    if (!SplitReference(name, &reference)) return FindKept(in, frame, name);
    if (!reference.closed) return nullptr;
    vtclVarEntry *variable = FindKept(in, frame, reference.base);
    if (!variable) return nullptr;
    vtclArray *array = ArrayOfVariable(in, variable);
    if (!array) return nullptr;
    vtclVarEntry *entry = vtclArrGet1(array, reference.element);
    return entry ? entry : EnvironmentElement(in, reference.element);
}

// Sets an element: an existing element (or the environment's stand-in for a
// missing one) takes the value, else the element is created, and the array
// with it when the variable does not exist yet.
int SetElement(vtclInterp *in, vtclFrame *frame, std::string_view name, const ElementReference &reference,
               std::string_view value, vtclVarEntry **written = nullptr) {
    if (!reference.closed) return vtclErr1(in, "can't set \"%s\": missing close parenthesis", name);
    vtclVarEntry *variable = FindKept(in, frame, reference.base);
    vtclArray *array = nullptr;
    vtclVarEntry *element = nullptr;
    if (!variable) {
        array = vtclArrCreate(in, std::string(frame == in->globalFrame ? "::" : "") + std::string(reference.base));
    } else if (!vtclVarValue(in, variable)) {
        // Declared GLOBAL while the global variable does not exist yet.
        array = vtclArrCreate(in, "::" + std::string(reference.base));
    } else {
        array = ArrayOfVariable(in, variable);
        if (!array) return vtclErr1(in, "can't set \"%s\": variable isn't array", name);
        element = SetExistingArray(in, array, reference.element, value);
    }
    if (!element) element = vtclArrSet(array, reference.element, value);
    if (written) *written = element;
    return VTCL_OK;
}

} // namespace

vtclVarEntry *vtclVarHolder(vtclInterp *in, vtclVarEntry *entry) {
    if (!entry || entry->hasValue) return entry;
    vtclVarEntry *global = FindKept(in, in->globalFrame, entry->name);
    return (global && global != entry && global->hasValue) ? global : nullptr;
}

void vtclAssignVar(vtclInterp *in, vtclVarEntry *entry, std::string_view value) {
    if (entry->ownedArray && value != entry->ownedArray->handle) {
        vtclArrRelease(in, entry->ownedArray);
        entry->ownedArray = nullptr;
    }
    vtclAssignText(entry->value, value);
    entry->hasValue = true;
    entry->numberKnown = false;
}

const std::string *vtclVarValue(vtclInterp *in, vtclVarEntry *entry) {
    vtclVarEntry *holder = vtclVarHolder(in, entry);
    return holder ? &holder->value : nullptr;
}

vtclVarEntry *vtclGetPlainVar(vtclInterp *in, std::string_view name) {
    bool useGlobal = StripGlobalPrefix(name);
    return FindKept(in, useGlobal ? in->globalFrame : in->callframe, name);
}

vtclVarEntry *vtclGetVar2(vtclInterp *in, std::string_view name, int global) {
    bool useGlobal = StripGlobalPrefix(name) || global != 0;
    return Lookup(in, useGlobal ? in->globalFrame : in->callframe, name);
}

namespace {

// Sets the variable; without a value a plain name is only declared.
int SetVariable(vtclInterp *in, std::string_view name, const std::string_view *value, int global,
                vtclVarEntry **written = nullptr) {
    bool useGlobal = StripGlobalPrefix(name) || global != 0;
    vtclFrame *frame = useGlobal ? in->globalFrame : in->callframe;
    ElementReference reference;
    if (SplitReference(name, &reference)) return value ? SetElement(in, frame, name, reference, *value, written) : VTCL_OK;
    vtclVarEntry *entry = FindKept(in, frame, name);
    if (entry && !entry->hasValue && frame != in->globalFrame) {
        // A GLOBAL declaration: the global variable of that name is meant.
        frame = in->globalFrame;
        entry = FindInFrame(frame, name);
    }
    if (!entry) entry = AddToFrame(in, frame, name);
    if (value) vtclAssignVar(in, entry, *value);
    if (written) *written = entry;
    return VTCL_OK;
}

} // namespace

int vtclSetVar2(vtclInterp *in, std::string_view name, const char *value, int global) {
    if (!value) return SetVariable(in, name, nullptr, global);
    const std::string_view text(value);
    return SetVariable(in, name, &text, global);
}

int vtclSetVar2(vtclInterp *in, std::string_view name, std::string_view value, int global) {
    // A value with a NUL ends there, as the text form reads it.
    const std::string_view text = value.substr(0, std::min(value.size(), value.find('\0')));
    return SetVariable(in, name, &text, global);
}

vtclVarEntry *vtclAddVariable(vtclInterp *in, vtclFrame *frame, std::string_view name, std::string_view value) {
    vtclVarEntry *entry = AddToFrame(in, frame, name);
    vtclAssignVar(in, entry, value);
    return entry;
}

vtclVarEntry *vtclSetVarEntry(vtclInterp *in, std::string_view name, const char *value) {
    const std::string_view text(value);
    vtclVarEntry *written = nullptr;
    if (SetVariable(in, name, &text, 0, &written) != VTCL_OK) return nullptr;
    return written;
}

int vtclUnsetVar(vtclInterp *in, std::string_view name) {
    vtclFrame *frame = in->callframe;
    vtclVarEntry **link = &frame->vars;
    while (*link && (*link)->name != name) link = &(*link)->next;
    if (!*link) return VTCL_OK;
    vtclVarEntry *entry = *link;
    *link = entry->next;
    frame->count--;
    vtclRenewFrame(in, frame);
    if (frame->index) frame->index->erase(std::string_view(entry->name));
    FreeEntry(in, entry);
    return VTCL_OK;
}

void vtclFreeFrame(vtclInterp *in, vtclFrame *frame) {
    if (!frame) return;
    vtclRenewFrame(in, frame);
    frame->index.reset();
    for (vtclVarEntry *entry = frame->vars; entry;) {
        vtclVarEntry *next = entry->next;
        FreeEntry(in, entry);
        entry = next;
    }
    frame->vars = nullptr;
    vtclTrimSpare(frame->callText);
    frame->hasCallText = false;
    frame->callArgc = 0;
    frame->callArgv = nullptr;
    frame->parent = nullptr;
    frame->count = 0;
    std::unique_ptr<vtclFrame> spare(frame);
    in->framePool.Keep(spare, vtclFrameBytes(frame), in->budgets.freedFrames);
}

size_t vtclVariableBytes(const vtclVarEntry &entry) {
    return sizeof(entry) + vtclHeapBytes(entry.name) + vtclHeapBytes(entry.value);
}

size_t vtclFrameBytes(const vtclFrame *frame) {
    size_t bytes = sizeof(*frame) + vtclHeapBytes(frame->callText);
    for (const vtclVarEntry *entry = frame->vars; entry; entry = entry->next) bytes += vtclVariableBytes(*entry);
    if (frame->index) bytes += frame->index->size() * 4 * sizeof(void *) + frame->index->bucket_count() * sizeof(void *);
    return bytes;
}

void vtclSetIntVar(vtclInterp *in, const char *name, int number) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", number);
    vtclSetVar2(in, name, text, 0);
}

void vtclSetGlobalIntVar(vtclInterp *in, const char *name, int number) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", number);
    vtclSetVar2(in, name, text, 1);
}

void vtclSetFloatVar(vtclInterp *in, const char *name, float number) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(number));
    vtclSetVar2(in, name, text, 0);
}

void vtclSetGlobalFloatVar(vtclInterp *in, const char *name, float number) {
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(number));
    vtclSetVar2(in, name, text, 1);
}

// Arrays.

namespace {

// Keeps a released slot table for the next array that grows to its size.
void KeepSlotTable(vtclInterp *in, std::vector<vtclArray::Slot> &table) {
    if (table.empty()) return;
    in->spareSlots.Keep(table, table.capacity() * sizeof(vtclArray::Slot), in->budgets.arrayTables);
}

constexpr size_t kBlockEntries = 64;

// Keeps a released array's block of elements; their long texts go first.
void KeepBlock(vtclInterp *in, std::unique_ptr<vtclVarEntry[]> &block) {
    size_t bytes = 0;
    for (size_t i = 0; i < kBlockEntries; i++) {
        vtclVarEntry &entry = block[i];
        vtclTrimSpare(entry.value);
        vtclTrimSpare(entry.name);
        bytes += vtclVariableBytes(entry);
    }
    in->spareBlocks.Keep(block, bytes, in->budgets.arrayBlocks);
}

} // namespace

void vtclArrRelease(vtclInterp *in, vtclArray *array) {
    if (!array || !in->arrays.erase(array)) return;
    KeepSlotTable(in, array->slots);
    for (auto &block : array->blocks) KeepBlock(in, block);
    delete array;
}

int vtclHash(std::string_view name) {
    u32 h = 0;  // (2 * h) ^ c in wrapping 32-bit arithmetic
    for (char c : name) h = (h * 2u) ^ static_cast<u32>(static_cast<s32>(static_cast<signed char>(c)));
    s32 bucket = static_cast<s32>(h) % 16;
    return bucket < 0 ? bucket + 16 : bucket;
}

vtclArray *vtclArrCreate(vtclInterp *in, std::string_view name) {
    bool useGlobal = StripGlobalPrefix(name);
    vtclFrame *frame = useGlobal ? in->globalFrame : in->callframe;
    auto *array = new vtclArray;
    array->interp = in;
    in->arrays.insert(array);
    char handle[32];
    std::snprintf(handle, sizeof(handle), "%p", static_cast<void *>(array));
    array->handle = handle;
    vtclVarEntry *variable = FindInFrame(frame, name);
    if (!variable) variable = AddToFrame(in, frame, name);
    vtclAssignVar(in, variable, handle);
    variable->ownedArray = array;
    array->owner = variable;
    return array;
}

vtclArray *vtclArrFromHandle(vtclInterp *in, std::string_view handle) {
    if (handle.size() < 8 || handle.size() > 24) return nullptr;
    char text[32];
    handle.copy(text, handle.size());
    text[handle.size()] = '\0';
    char *end = nullptr;
    unsigned long long address = std::strtoull(text, &end, 16);
    if (address == 0 || !end || *end != '\0') return nullptr;
    auto *array = reinterpret_cast<vtclArray *>(static_cast<uintptr_t>(address));
    return in->arrays.count(array) ? array : nullptr;
}

namespace {

size_t ElementHash(std::string_view name) {
    size_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Element names are short: compared in place.
bool SameText(const std::string &name, std::string_view text) {
    if (name.size() != text.size()) return false;
    const char *a = name.data();
    for (size_t i = 0; i < text.size(); i++) {
        if (a[i] != text[i]) return false;
    }
    return true;
}

// The slot holding the element, or the free slot where it would go.
vtclArray::Slot *FindSlot(vtclArray *array, std::string_view element, size_t hash) {
    const size_t mask = array->slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        vtclArray::Slot &slot = array->slots[i];
        if (!slot.entry) return &slot;
        if (slot.hash == hash && SameText(slot.entry->name, element)) return &slot;
    }
}

void GrowSlots(vtclArray *array) {
    const size_t size = array->slots.empty() ? 16 : array->slots.size() * 2;
    std::vector<vtclArray::Slot> old;
    vtclInterp *in = array->interp;
    auto sized = [size](const std::vector<vtclArray::Slot> &table) { return table.size() == size; };
    if (in && in->spareSlots.TakeIf(sized, &old)) {
        // A spare table of that size: its slots are emptied.
        std::fill(old.begin(), old.end(), vtclArray::Slot{});
    } else {
        old.resize(size);
    }
    old.swap(array->slots);
    const size_t mask = array->slots.size() - 1;
    for (const vtclArray::Slot &slot : old) {
        if (!slot.entry) continue;
        size_t i = slot.hash & mask;
        while (array->slots[i].entry) i = (i + 1) & mask;
        array->slots[i] = slot;
    }
    if (in) KeepSlotTable(in, old);
}

vtclVarEntry *NewElement(vtclArray *array) {
    if (array->blocks.empty() || array->lastBlockUsed == kBlockEntries) {
        vtclInterp *in = array->interp;
        std::unique_ptr<vtclVarEntry[]> spare;
        if (in && in->spareBlocks.Take(&spare)) {
            // A released array's block: every field an element uses is written anew.
            array->blocks.push_back(std::move(spare));
        } else {
            array->blocks.push_back(std::make_unique<vtclVarEntry[]>(kBlockEntries));
        }
        array->lastBlockUsed = 0;
    }
    return &array->blocks.back()[array->lastBlockUsed++];
}

} // namespace

vtclVarEntry *vtclArrGet1(vtclArray *array, std::string_view element) {
    if (array->slots.empty()) return nullptr;
    return FindSlot(array, element, ElementHash(element))->entry;
}

namespace {

// Room for one more element: at most three quarters of the slots are taken.
void MakeRoom(vtclArray *array) {
    if (4 * (static_cast<size_t>(array->count) + 1) > 3 * array->slots.size()) GrowSlots(array);
}

// Sets an element in the slot found for it (free: the element is added there).
vtclVarEntry *SetInSlot(vtclArray *array, vtclArray::Slot *slot, size_t hash, std::string_view element,
                        std::string_view value) {
    vtclVarEntry *entry = slot->entry;
    if (!entry) {
        entry = NewElement(array);
        entry->name.assign(element);
        slot->hash = hash;
        slot->entry = entry;
        int bucket = vtclHash(element);
        entry->next = array->buckets[bucket];
        array->buckets[bucket] = entry;
        array->count++;
    }
    vtclAssignText(entry->value, value);
    entry->hasValue = true;
    entry->numberKnown = false;
    return entry;
}

// Sets an element of an array that exists: the element, or the
// environment's stand-in for a missing one, takes the value; else the
// element is added where the search for it ended.
vtclVarEntry *SetExistingArray(vtclInterp *in, vtclArray *array, std::string_view element, std::string_view value) {
    MakeRoom(array);
    const size_t hash = ElementHash(element);
    vtclArray::Slot *slot = FindSlot(array, element, hash);
    vtclVarEntry *entry = slot->entry;
    if (!entry) entry = EnvironmentElement(in, element);
    if (!entry) return SetInSlot(array, slot, hash, element, value);  // the environment added nothing
    vtclAssignVar(in, entry, value);
    return entry;
}

} // namespace

vtclVarEntry *vtclArrSet(vtclArray *array, std::string_view element, std::string_view value) {
    MakeRoom(array);
    const size_t hash = ElementHash(element);
    return SetInSlot(array, FindSlot(array, element, hash), hash, element, value);
}

int vtclArrSet1(vtclInterp *in, std::string_view reference, std::string_view value) {
    std::string_view name = reference;
    vtclFrame *frame = StripGlobalPrefix(name) ? in->globalFrame : in->callframe;
    ElementReference parts;
    if (!SplitReference(name, &parts)) parts.closed = false;
    return SetElement(in, frame, reference, parts, value);
}

void vtclArrGet(vtclArray *array, std::string_view pattern, std::string &list, int mode) {
    for (vtclVarEntry *chain : array->buckets) {
        for (vtclVarEntry *entry = chain; entry; entry = entry->next) {
            if (!vtclMatch(pattern, entry->name)) continue;
            LAPPEND(list, entry->name);
            if (mode == 2) LAPPEND(list, entry->value);
        }
    }
}

void vtclArrStat(vtclArray *array, std::string &text) {
    int used = 0;
    int histogram[11] = {};
    for (vtclVarEntry *chain : array->buckets) {
        int length = 0;
        for (vtclVarEntry *entry = chain; entry; entry = entry->next) length++;
        if (length > 0) used++;
        histogram[length > 10 ? 10 : length]++;
    }
    char line[96];
    std::snprintf(line, sizeof(line), "%d entries in table, %d buckets", array->count, used);
    text = line;
    for (int n = 0; n <= 10; n++) {
        std::snprintf(line, sizeof(line), "\nnumber of buckets with %d entries: %d", n, histogram[n]);
        text += line;
    }
}
