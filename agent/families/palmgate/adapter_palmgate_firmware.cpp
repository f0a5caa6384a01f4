// Adapter_PalmgateNS's firmware commands: "FW GET-LESM-STATES" (the link
// engine's timers, PHY types and FEC modes of the port's P-Store), "FW
// DNL-RESET" and "REG RDNLPSTORE" (a range of P-Store entries of the port or
// of the global section).
#include <cstdio>
#include <string>
#include <vector>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "register_explorer.h"

namespace {

constexpr u32 kRefused = 1;
constexpr size_t kLesmStates = 4;
constexpr u32 kLastEntry = 0x6F;

struct StoreType {
    const char *name;
    u32 first, last;
};
constexpr StoreType kStoreTypes[] = {{"PORT", 0, 71}, {"GLOBAL", 72, 111}};

// One or two hexadecimal digits up to the store's last entry.
bool EntryNumber(const std::string &text, u32 &entry)
{
    u64 number = 0;
    if (text.size() > 2 || !ReadHexDigits(text, kLastEntry, &number))
        return false;
    entry = static_cast<u32>(number);
    return true;
}

std::string Hex(u32 value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*X", digits, value);
    return text;
}

} // namespace

u32 Adapter_PalmgateNS::FwGetLesmStates(std::list<std::string> &words, std::string &out)
{
    if (const u32 status = PalmgateWords::OnlyPhyAndSideLine(*this).Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    u32 timer = 0;
    const u32 timerStatus = queue->LESMStateTimer(timer);
    std::vector<std::string> timeouts, types;
    std::vector<std::vector<std::string>> fecs(kLesmStates);
    // A failed time or PHY-type reading has nothing to show for the states.
    if (const u32 status = queue->LESMStateTimeout(timeouts))
        return status;
    if (const u32 status = queue->LESMPhyTypes(types))
        return status;
    const u32 fecStatus = queue->LESMFecModes(fecs);
    if (timeouts.size() < kLesmStates || types.size() < kLesmStates || fecs.size() < kLesmStates)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    w.AddKeyValue("LESM-STATE-0-TIMEOUT", timerStatus != 0 ? std::string("FAILED-READ")
                                          : timer == 0     ? std::string("DISABLED")
                                                           : std::to_string(timer) + " ms");
    for (size_t state = 0; state < kLesmStates; state++) {
        const std::string key = "LESM-STATE-" + std::to_string(state + 1);
        w.AddKeyValue(key, std::vector<std::string>{types[state], timeouts[state]});
        w.AddKeyValue(key + "-ENABLED-FECS", fecs[state]);
    }
    out = w.GetJsonString();
    return fecStatus;
}

u32 Adapter_PalmgateNS::DNLEngineReset(std::list<std::string> &words)
{
    if (const u32 status = PalmgateWords::OnlyPhyAndSideLine(*this).Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    return queue ? queue->DNLRunCommand(DNL_RUN_RESET, 0, false) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_PalmgateNS::ReadDNLpStore(std::list<std::string> &words, std::string &out)
{
    const StoreType *type = nullptr;
    bool haveStart = false, all = false, haveEnd = false;
    u32 start = 0, end = 0;
    const PalmgateWords read(
        {{"PHY:", PalmgateWords::Phy(*this)},
         {"SIDE:", PalmgateWords::SideLine()},
         {"C:",
          [&type](const std::string &value) -> u32 {
              for (const StoreType &t : kStoreTypes) {
                  if (value == t.name) {
                      type = &t;
                      return 0;
                  }
              }
              return kRefused;
          }},
         {"A:",
          [&](const std::string &value) -> u32 {
              haveStart = true;
              if (value == "ALL") {
                  all = true;
                  return 0;
              }
              return EntryNumber(value, start) ? 0 : kRefused;
          }},
         {"E:",
          [&](const std::string &value) -> u32 {
              haveEnd = true;
              return EntryNumber(value, end) ? 0 : kRefused;
          }}},
        PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    if (!type || !haveStart)
        return kRefused;
    if (all) {
        start = type->first;
        end = type->last;
    } else if (!haveEnd) {
        end = start;
    }
    if (start < type->first || end > type->last || end < start)
        return kRefused;
    // Only the internal PHY has a register explorer to read through.
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    for (u32 entry = start; entry <= end; entry++) {
        u32 value = 0;
        if (const u32 status = explorer->ReadDNLpStore(type->name, entry, value))
            return status;
        w.AddKeyValue(Hex(entry, 2), Hex(value, 8));
    }
    out = w.GetJsonString();
    return 0;
}
