// The Marlowen family's help catalogue: the Ravesk73 families' 28 entries
// (ravesk73_help.h) naming the internal Ravesk73MLW PHY, with the 2.5G KX
// table among the TX FFE tables, answered by Adapter_Marlowen::getHelp
// through the shared entry builder.
#include <string>
#include <vector>

#include "adapter_marlowen.h"
#include "help_catalogue.h"
#include "ravesk73_help.h"

namespace {

// In the catalogue's order.
const std::vector<help_catalogue::HelpEntry> &MarlowenCatalogue()
{
    static const std::vector<help_catalogue::HelpEntry> entries = [] {
        std::vector<std::string> tables = Ravesk73TxffeTables();
        tables.push_back("2.5G-KX");
        return Ravesk73HelpCatalogue("RAVESK73_MLW", tables, false);
    }();
    return entries;
}

} // namespace

u32 Adapter_Marlowen::getHelp(std::string key, std::string &out)
{
    return help_catalogue::AnswerHelp(MarlowenCatalogue(), kRavesk73Sides, key, out);
}

std::vector<std::string> MarlowenHelpKeys()
{
    return help_catalogue::HelpKeys(MarlowenCatalogue());
}
