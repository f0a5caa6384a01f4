// CSnapshot: a description of the host (operating system, firmware
// identification, processors, memory) read from /proc and /sys/class/dmi
// (on Windows from the management service, agent/windows) and returned as
// one JSON object text. Also the HOSTINFO command.
#ifndef AGENT_SHELL_HOST_INFO_H
#define AGENT_SHELL_HOST_INFO_H

#include <string>

#include "json_writer.h"

struct vtclInterp;
#ifdef _WIN32
namespace zel::winnt {
class WmiConnection;
}
#endif

// Where the host's /proc and /sys trees are found ("/" on a running host;
// tests point it at a fixture tree).
struct HostInfoSettings {
    std::string root_directory = "/";
};

HostInfoSettings &HostInfoConfiguration();

class CSnapshot {
public:
    CSnapshot();
    ~CSnapshot();

    CSnapshot(const CSnapshot &) = delete;
    CSnapshot &operator=(const CSnapshot &) = delete;

    // Runs every section and replaces text with the snapshot's JSON text; 0.
    int GetSystemSnapshot(std::string &text);

    // Each adds its section (a nested object) to the snapshot and returns 0;
    // text is not written.
    int GetSystemInformation(std::string &text);
    int GetOperatingSystemInformation(std::string &text);
    int GetMotherboardInformation(std::string &text);
    int GetBiosInformation(std::string &text);
    int GetProcessorInformation(std::string &text);
    int GetMemoryInformation(std::string &text);

    // The JSON text of what has been added so far.
    std::string GetJsonString() const;

private:
    JSONWriter *writer;
#ifdef _WIN32
    // Connects to ROOT\CIMV2: 0, or -1 when a step failed.
    int InitializeWMI();
    // Runs the query of one section of the table (agent/windows); 0, or -1
    // when the query fails or there is no connection.
    int Section(int index);

    zel::winnt::WmiConnection *wmi;
    long lastStatus = 0; // the result of the last COM call
    char keyBuffer[50] = {};
#endif
};

// HOSTINFO [MEMORY | MOTHERBOARD | BIOS | OPERATINGSYSTEM | PROCESSOR | SYSTEM]
int vexaCommandHostInfo(vtclInterp *interp, int argc, char **argv, void *pd);

#endif
