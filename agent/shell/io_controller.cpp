// Output routing and the I/O controller: slots, routing by priority mask,
// flushing, polling for the next line, waiting while idle and the I/O status
// report. The add operations of each channel kind live with that channel.
#include "io_controller.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "orvu_screen.h"
#include "zel_debug.h"

IoController *interfaces = nullptr;
s32 ioInterfaceMask = 1;

namespace {

constexpr int kUnwaitablePollMs = 50;  // channels without descriptors are polled this often

#ifdef _WIN32
// Sockets wait in the system's poll; with nothing to wait on, the wait is
// the polled fallback's pause.
int WaitOnDescriptors(std::vector<pollfd> &descriptors, int timeoutMs) {
    if (descriptors.empty()) {
        Sleep(static_cast<DWORD>(timeoutMs < 0 ? kUnwaitablePollMs : timeoutMs));
        return 0;
    }
    return WSAPoll(descriptors.data(), static_cast<ULONG>(descriptors.size()), timeoutMs);
}
#else
int WaitOnDescriptors(std::vector<pollfd> &descriptors, int timeoutMs) {
    return poll(descriptors.data(), descriptors.size(), timeoutMs);
}
#endif

// One report line, built in a 100-byte buffer like every line of the report.
void SendReportLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void SendReportLine(const char *format, ...) {
    char line[100];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    vexasend(line, PRI_SILENT);
}

std::string PriorityLabels(u32 mask) {
    if (mask == ALLPRI) return "ALLPRI";
    static const char *const kLabels[] = {"Silent", "Ack", "Verbose", "Warning", "Error"};
    std::string text;
    for (int bit = 0; bit < 5; bit++) {
        if (!(mask & (1u << bit))) continue;
        if (!text.empty()) text += "+";
        text += kLabels[bit];
    }
    return text;
}

// A channel that goes away first writes out what its buffer still holds:
// text accepted while buffering is part of the output all the same.
void CloseChannel(CInterface *&slot) {
    if (!slot) return;
    if (!slot->outputBuffer.empty()) slot->SendCommand("", 0, 1);
    delete slot;
    slot = nullptr;
}

} // namespace

bool CInterface::BufferOutput(const char *text, u8 flush) {
    outputBuffer.append(text);
    return flush || outputBuffer.size() >= flushThreshold;
}

IoController::IoController() { ZelDebugPrint("IOController::IoController Created"); }

IoController::~IoController() {
    for (CInterface *&slot : slots_) CloseChannel(slot);
}

int IoController::AddInterface(CInterface *channel) {
    for (CInterface *&slot : slots_) {
        if (slot && slot->enabled) continue;
        CloseChannel(slot);  // a disabled channel gives up its slot
        slot = channel;
        channel->enabled = 1;
        return 0;
    }
    delete channel;
    return 1;
}

int IoController::RemoveInterface(u32 type) {
    for (CInterface *&slot : slots_) {
        if (slot && slot->type == type) CloseChannel(slot);
    }
    return 0;
}

int IoController::EnableInterface(u32 type) {
    for (CInterface *slot : slots_) {
        if (slot && slot->type == type) slot->enabled = 1;
    }
    return 0;
}

int IoController::DisableInterface(u32 type) {
    for (CInterface *slot : slots_) {
        if (slot && slot->type == type) slot->enabled = 0;
    }
    return 0;
}

int IoController::VexaSend(const char *text, u32 priority) {
    for (CInterface *slot : slots_) {
        if (slot && slot->enabled && (slot->mask & priority)) slot->SendCommand(text, 0, slot->buffering ? 0 : 1);
    }
    return 0;
}

int IoController::VexaSend() {
    for (CInterface *slot : slots_) {
        if (slot && slot->enabled) slot->SendCommand("", 0, 1);
    }
    return 0;
}

STATUS_CODE IoController::GetCommands(char *buffer, u32 bufferSize) {
    for (CInterface *slot : slots_) {  // disabled channels still deliver input
        if (slot && slot->GetCommand(buffer, bufferSize) != 0) {
            source_ = slot;
            sourceParty_ = slot->party;
            // A break pressed while no command ran ends nothing.
            OrvuResetCtrlBreak();
            return 0;
        }
    }
    return 0xC86A0003u;
}

bool IoController::Gone(CInterface *channel, u32 party) const {
    if (!channel) return false;
    if (std::find(std::begin(slots_), std::end(slots_), channel) == std::end(slots_)) return true;
    return channel->party != party || channel->PartyGone();
}

void IoController::WaitForInput(int timeoutMs) {
    waitDescriptors_.clear();
    size_t first[IO_SLOTS] = {};
    bool waitable = true;
    for (int i = 0; i < IO_SLOTS; i++) {
        first[i] = waitDescriptors_.size();
        if (!slots_[i]) continue;
        if (slots_[i]->HasPendingInput()) return;
        if (!slots_[i]->AddWaitDescriptors(waitDescriptors_)) waitable = false;
    }
    if (!waitable) timeoutMs = timeoutMs < 0 ? kUnwaitablePollMs : std::min(timeoutMs, kUnwaitablePollMs);
    if (WaitOnDescriptors(waitDescriptors_, timeoutMs) <= 0) return;
    for (int i = 0; i < IO_SLOTS; i++) {
        size_t end = i + 1 < IO_SLOTS ? first[i + 1] : waitDescriptors_.size();
        if (slots_[i] && end > first[i]) slots_[i]->NoteWaitResult(&waitDescriptors_[first[i]], end - first[i]);
    }
}

int IoController::PrintIO_Status(const std::vector<std::string> &names) {
    u32 selected = 0;
    for (const std::string &name : names) {
        if (name == "ALL") {
            selected |= INTERFACE_CONSOLE | INTERFACE_SERIAL | INTERFACE_TCP | INTERFACE_FILE;
            break;
        }
        if (name == "CONSOLE") selected |= INTERFACE_CONSOLE;
        if (name == "SERIAL") selected |= INTERFACE_SERIAL;
        if (name == "TCP") selected |= INTERFACE_TCP;
        if (name == "FILE") selected |= INTERFACE_FILE;
    }
    u32 shown = 0;
    for (CInterface *slot : slots_) {
        if (!slot || !slot->enabled || !(slot->type & selected)) continue;
        std::vector<std::string> lines = slot->StatusLines();
        for (const std::string &line : lines) SendReportLine("%s", line.c_str());
        SendReportLine("OUTPUT_PRIORITY: %s\r\n", PriorityLabels(slot->mask).c_str());
        SendReportLine("BUFFERING: %s\r\n", slot->buffering ? "ON" : "OFF");
        SendReportLine("BUFFERSIZE: %u\r\n", slot->flushThreshold);
        shown |= slot->type;
    }
    static const struct {
        u32 type;
        const char *text;
    } kOff[] = {
        {INTERFACE_CONSOLE, "\r\nINTERFACE: Console\r\nSTATE: OFF\r\n"},
        {INTERFACE_SERIAL, "\r\nINTERFACE: Serial\r\nSTATE: OFF\r\n"},
        {INTERFACE_TCP, "\r\nINTERFACE: TCP\r\nSTATE: OFF\r\n"},
        {INTERFACE_FILE, "\r\nINTERFACE: File\r\nSTATE: OFF\r\n"},
    };
    for (const auto &off : kOff) {
        if ((selected & off.type) && !(shown & off.type)) vexasend(off.text, PRI_SILENT);
    }
    return 0;
}

void vexasend(const char *text, u32 priority) {
    if (!interfaces) return;
    if (ioInterfaceMask == 0) priority = PRI_VERBOSE;
    interfaces->VexaSend(text, priority);
}

void vexasend() {
    if (interfaces) interfaces->VexaSend();
}

void vexasendEx(const char *text, u32 priority) {
    if (!interfaces) return;
    std::string copy = text;
    interfaces->VexaSend(copy.c_str(), priority);
}

void setInterface(s32 value) { ioInterfaceMask = value; }

void setbuffers(u32 type, u8 on, u32 size) {
    if (!interfaces) return;
    for (int i = 0; i < IO_SLOTS; i++) {
        CInterface *slot = interfaces->Slot(i);
        if (!slot || slot->type != type) continue;
        slot->buffering = on;
        if (size != 0) slot->flushThreshold = size;
    }
}
