// The Drummet family's help catalogue: the Ravesk73 families' 29 entries
// (ravesk73_help.h) naming the internal RAVESK73 PHY, answered by
// Adapter_Drummet::getHelp through the shared entry builder. "HIGHFREQ" is
// listed among the patterns although TxSetPattern refuses it.
#include <string>
#include <vector>

#include "adapter_drummet.h"
#include "help_catalogue.h"
#include "ravesk73_help.h"

namespace {

// In the catalogue's order.
const std::vector<help_catalogue::HelpEntry> &DrummetCatalogue()
{
    static const std::vector<help_catalogue::HelpEntry> entries =
        Ravesk73HelpCatalogue(Adapter_Drummet::kInternalTag, Ravesk73TxffeTables(), true);
    return entries;
}

} // namespace

u32 Adapter_Drummet::getHelp(std::string key, std::string &out)
{
    return help_catalogue::AnswerHelp(DrummetCatalogue(), kRavesk73Sides, key, out);
}

std::vector<std::string> DrummetHelpKeys()
{
    return help_catalogue::HelpKeys(DrummetCatalogue());
}
