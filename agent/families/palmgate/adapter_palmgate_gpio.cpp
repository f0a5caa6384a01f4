// Adapter_PalmgateNS's GPIO pins ("REG RGPIO" and "REG WGPIO"): the board's
// controller found through the firmware's link topology, then one firmware
// command per pin read or written.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "json_writer.h"
#include "number_word.h"
#include "palmgate_words.h"

namespace {

constexpr u32 kRefused = 1;
constexpr u16 kControllerNode = 1;

struct Controller {
    const char *name;
    u16 context;
    u16 partNumber;
    u16 pins;
};
constexpr Controller kControllers[] = {{"IO", 0, 0, 24}, {"EXPANDER", 3, 0x21, 16}};

// A pin number: a decimal number, a sign allowed, taken as unsigned 16 bits
// (so "-1" is 65535); the whole text must convert.
bool PinNumber(const std::string &text, u16 &pin)
{
    // The whole word, blanks and a sign allowed before it; a pin number
    // past 16 bits is refused rather than cut to a low pin.
    s64 number = 0;
    if (!ReadNumber(text, {NumberForm::Base::Decimal, true, true}, 0, 0xFFFF, &number))
        return false;
    pin = (u16)number;
    return true;
}

} // namespace

u32 Adapter_PalmgateNS::AccessGPIO(std::list<std::string> &words, std::string &out, bool write)
{
    const Controller *controller = nullptr;
    bool havePin = false, all = false, haveValue = false, value = false;
    u16 pin = 0;
    const PalmgateWords read({{"P:",
                               [&](const std::string &text) -> u32 {
                                   havePin = true;
                                   if (text == "ALL") {
                                       all = true;
                                       return 0;
                                   }
                                   return PinNumber(text, pin) ? 0 : kRefused;
                               }},
                              {"V:",
                               [&](const std::string &text) -> u32 {
                                   if (text != "1" && text != "0")
                                       return kRefused;
                                   haveValue = true;
                                   value = text == "1";
                                   return 0;
                               }},
                              {"T:", [&controller](const std::string &text) -> u32 {
                                   for (const Controller &c : kControllers) {
                                       if (text == c.name) {
                                           controller = &c;
                                           return 0;
                                       }
                                   }
                                   return kRefused;
                               }}},
                             PalmgateWords::Others::kRefuse);
    if (read.Read(words) != 0 || !havePin || !controller)
        return kRefused;
    if ((!all && pin >= controller->pins) || (!write && haveValue) || (write && (!haveValue || all)))
        return kRefused;
    AdminQueueCtrlStatus *queue = JastroQueue();
    u16 handle = 0, part = 0;
    if (!queue || queue->GetPortHandleUsingTopologyAQ(controller->context, kControllerNode, handle, part, true, 0) != 0 ||
        part != controller->partNumber)
        return kRefused;
    JSONWriter w;
    if (all) {
        bool carried = false;
        for (u16 p = 0; p < controller->pins; p++) {
            if (queue->TopologyAQAccessGPIO(p, carried, handle, false) != 0)
                return kRefused;
            w.AddKeyValue(std::to_string(p), carried ? "1" : "0");
        }
    } else {
        if (queue->TopologyAQAccessGPIO(pin, value, handle, write) != 0)
            return kRefused;
        w.AddKeyValue(std::to_string(pin), value ? "1" : "0");
    }
    out = w.GetJsonString();
    return 0;
}
