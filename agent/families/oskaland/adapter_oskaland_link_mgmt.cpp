// Adapter_Oskaland's link-management, loopback, reset, port-option and
// FEC-counter commands: each reads its words and calls one operation of the
// current PHY's admin-queue, shared admin-queue or SerDes component.
#include <string>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "number_word.h"
#include "phy_ctrl_status.h"

namespace {

using Key = OskalandWords::Key;
// The key only checks the value's form. Whether the word must be present is up to each command:
// EnableLinkManagement() takes a missing "EN:" as on, SetMACLoopback() refuses it.
const Key kEnable = {"EN:", OskalandWords::IsBool};

constexpr u32 kLastPortOptionWord = 32767;

bool IsPhyLoopbackMode(const std::string &mode)
{
    // The match is exact and case-sensitive, and the accepted text itself is what SetPhyLoopback()
    // hands to the queue.
    for (const char *known : {"DISABLE", "LOCAL-PCS", "LOCAL-PMD", "REMOTE-PCS", "REMOTE-PMD"})
        if (mode == known)
            return true;
    return false;
}

bool IsPortOptionWord(const std::string &value)
{
    return ReadDecimal(value, kLastPortOptionWord);
}

} // namespace

// Null when there is no current PHY; the port-option commands turn that into ZEL_NOT_IMPLEMENTED.
SharedAQ *Adapter_Oskaland::SharedQueue()
{
    Phy *current = getCurrentPhy();
    return current ? current->getSharedAQObj() : nullptr;
}

u32 Adapter_Oskaland::EnableLinkManagement(std::list<std::string> &words)
{
    OskalandWords read({kEnable, {"ALL:", OskalandWords::IsBool}});
    if (read.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    // Without an "EN:" word the command enables; Has() is asked first, so the value is converted
    // only when the word was given.
    const bool enable = !read.Has("EN:") || OskalandWords::ToBool(read.Value("EN:"));
    return queue->AQEnableLinkManagement(enable, OskalandWords::ToBool(read.Value("ALL:")));
}

u32 Adapter_Oskaland::SetMACLoopback(std::list<std::string> &words)
{
    OskalandWords read({kEnable});
    // An empty list is refused before Read() runs, so the command without words changes nothing.
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("EN:"))
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->AQSetMACLoopback(OskalandWords::ToBool(read.Value("EN:"))) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::SetPhyLoopback(std::list<std::string> &words)
{
    OskalandWords read({{"MODE:", IsPhyLoopbackMode}});
    if (read.Read(*this, words) != 0 || !read.Has("MODE:"))
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->AQSetPhyLoopback(read.Value("MODE:")) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::SetRxLoopback(std::list<std::string> &words)
{
    // "EXTERNAL" is the one type accepted, which is why the call below can pass it as a literal
    // instead of the word's value.
    OskalandWords read({LaneKey(true), kEnable, {"T:", [](const std::string &v) { return v == "EXTERNAL"; }}});
    PhyCtrlStatus *serdes = nullptr;
    // Besides checking the words, this call supplies the SerDes component that the lambda below
    // uses without a test, so its status has to be handled first.
    if (const u32 status = ReadLaneWords(read, words, {"L:", "EN:", "T:"}, serdes))
        return status;
    // Every lane of a port that has none: no lane to set, refused.
    if (lanesPrimaryPhyLine == 0)
        return 1;
    const bool on = OskalandWords::ToBool(read.Value("EN:"));
    return ForEachLane(read.Value("L:"),
                       [serdes, on](u16 lane) { return serdes->SetDfxRxLoopback(lane, "EXTERNAL", on); });
}

// Runs the call only once the words have been accepted: refused words return 1, and no reset or
// counter clear is started. Otherwise the status is the call's own.
u32 Adapter_Oskaland::AfterPhyAndSideWords(const std::list<std::string> &words, const std::function<u32()> &call)
{
    OskalandWords lenient({});
    return lenient.Read(*this, words) != 0 ? 1 : call();
}

u32 Adapter_Oskaland::SoftReset(std::list<std::string> &words)
{
    return AfterPhyAndSideWords(words, [this] {
        // Looked up inside the callback, hence after the words are read, as in the other commands.
        // Moving it out would run the lookup before Read() has worked on this adapter.
        AdminQueueCtrlStatusOKL *queue = AdminQueue();
        return queue ? queue->AQSoftReset() : ZEL_NOT_IMPLEMENTED;
    });
}

u32 Adapter_Oskaland::HardReset(std::list<std::string> &words)
{
    return AfterPhyAndSideWords(words, [this] {
        AdminQueueCtrlStatusOKL *queue = AdminQueue();
        return queue ? queue->AQHardReset() : ZEL_NOT_IMPLEMENTED;
    });
}

// The words are ignored, so nothing in them can stop the restore.
u32 Adapter_Oskaland::RestoreFWDefault(std::list<std::string> &)
{
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->RestoreFWDefault() : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::GetPortOptions(std::list<std::string> &words, std::string &result)
{
    if (OnlyPhyWords(words) != 0)
        return 1;
    SharedAQ *shared = SharedQueue();
    return shared ? shared->GetPortOptions(this, result) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::SetPortOption(std::list<std::string> &words)
{
    OskalandWords read({{"CFG:", IsPortOptionWord}});
    if (words.empty() || read.Read(*this, words) != 0 || !read.Has("CFG:"))
        return 1;
    SharedAQ *shared = SharedQueue();
    // The conversion relies on IsPortOptionWord having accepted the value, which Read() applies
    // above; the u32 cast has ample room for the limit of 32767.
    return shared ? shared->SetPortOption(this, static_cast<u32>(CheckedDecimal(read.Value("CFG:")))) : ZEL_NOT_IMPLEMENTED;
}

// The same clear that LinkGetStatus() performs by itself when it finds the link down.
u32 Adapter_Oskaland::ClearFecCounters(std::list<std::string> &words)
{
    return AfterPhyAndSideWords(words, [this] {
        PhyCtrlStatus *serdes = SerdesControl();
        return serdes ? serdes->ClearAllFECCounters() : ZEL_NOT_IMPLEMENTED;
    });
}
