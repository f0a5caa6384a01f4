// What both host-information collectors share: the whole snapshot (every
// section in order) and its text, and the HOSTINFO command, which makes one
// collector per call, asks it for one section or the whole snapshot and
// returns the text as its result.
#include <strings.h>

#include <cstring>
#include <string>

#include "function_info.h"
#include "host_info.h"
#include "io_controller.h"

namespace {

bool SectionWordBegins(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

int CSnapshot::GetSystemSnapshot(std::string &text)
{
    std::string unused;
    GetSystemInformation(unused);
    GetOperatingSystemInformation(unused);
    GetMotherboardInformation(unused);
    GetBiosInformation(unused);
    GetProcessorInformation(unused);
    GetMemoryInformation(unused);
    text = writer->GetJsonString();
    return 0;
}

std::string CSnapshot::GetJsonString() const
{
    return writer->GetJsonString();
}

int vexaCommandHostInfo(vtclInterp * /*interp*/, int argc, char **argv, void * /*pd*/)
{
    CSnapshot snapshot;
    CFunctionInfo info;
    std::string text;
    int status = 0;
    if (argc == 2) {
        using Section = int (CSnapshot::*)(std::string &);
        static const struct {
            const char *word;
            Section section;
        } kSections[] = {
            {"MEMORY", &CSnapshot::GetMemoryInformation},
            {"MOTHERBOARD", &CSnapshot::GetMotherboardInformation},
            {"BIOS", &CSnapshot::GetBiosInformation},
            {"OPERATINGSYSTEM", &CSnapshot::GetOperatingSystemInformation},
            {"PROCESSOR", &CSnapshot::GetProcessorInformation},
        };
        Section chosen = nullptr;
        for (const auto &entry : kSections) {
            if (chosen == nullptr && SectionWordBegins(argv[1], entry.word)) {
                chosen = entry.section;
            }
        }
        if (chosen == nullptr && strcasecmp(argv[1], "SYSTEM") == 0) {
            chosen = &CSnapshot::GetSystemInformation;
        }
        if (chosen != nullptr) {
            std::string unused;
            status = (snapshot.*chosen)(unused);
            text = snapshot.GetJsonString();
        }
    } else {
        status = snapshot.GetSystemSnapshot(text);
    }
    info.AddResult(text);
    if (status == 0) {
        info.PrintResults(10);
        vexasend();
    }
    return 0;
}
