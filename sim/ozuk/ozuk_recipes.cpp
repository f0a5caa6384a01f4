// The firmware peer's switch recipes: adding elements, reading a root's
// chain, and the recipe set of each profile.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Keeps the switch recipes as raw 64-byte elements keyed by their first byte, and one 64-bit
// recipe set for each of 256 profiles. RecipeCommand stores elements, answers a root together with
// the recipes of its set, and writes or reads a profile's set. ForgetSwitch puts the recipes back
// to the defaults and empties the rules, lists and profile sets.
constexpr size_t kElement = 64, kMaxElements = 64, kProfiles = 256;

u16 RecipeGet16(const QueueDescriptor &d, size_t at)
{
    return (u16)(d[at] | d[at + 1] << 8);
}

} // namespace

std::map<u8, std::array<u8, 64>> OzukFirmware::DefaultRecipes()
{
    // The firmware's own recipes 0-9: each a root of itself matching the
    // switch ID word and one field-vector word (its number + 1) in full.
    std::map<u8, std::array<u8, 64>> recipes;
    // For recipe 9 the set bit falls into byte 5 as 0x02, byte 16 becomes 0x89 (the number with
    // the root flag 0x80) and byte 18 becomes 10.
    for (u8 id = 0; id < 10; id++) {
        std::array<u8, 64> e{};
        e[0] = id;
        e[4 + id / 8] = (u8)(1u << (id % 8)); // its recipe set: itself
        e[16] = (u8)(id | 0x80);
        e[17] = 0;
        e[18] = (u8)(id + 1);
        e[19] = e[20] = e[21] = 0x80;
        e[22] = 0xFF;
        e[24] = e[25] = 0xFF;
        e[37] = 0;
        recipes[id] = e;
    }
    return recipes;
}

void OzukFirmware::ForgetSwitch()
{
    rules.clear();
    vsi_lists.clear();
    prune_lists.clear();
    large_actions.clear();
    recipes = DefaultRecipes();
    profile_recipes.fill(0);
    const std::set<u16> forgotten = {0x03, 0x04, 0x05, 0x0A, 0x0B, 0x0C};
    for (u16 type : forgotten)
        allocated_ids.erase(type);
    // The low seven bits of the key are the resource type, so entries that differ just in the
    // higher bits go as well.
    std::erase_if(next_ids_, [&](const auto &entry) { return forgotten.count(entry.first & 0x7F) != 0; });
}

u8 OzukFirmware::RecipeCommand(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    const u16 opcode = RecipeGet16(desc, 2);
    switch (opcode) {
    case 0x0290: {
        const size_t count = RecipeGet16(desc, 16);
        // Checked before the first element is stored, so a bad command changes nothing.
        if (!count || count > kMaxElements || buffer.size() < count * kElement)
            return ozuk_rc::kInvalid;
        for (size_t i = 0; i < count; i++) {
            std::array<u8, 64> e;
            std::copy_n(buffer.begin() + (long)(i * kElement), kElement, e.begin());
            // A recipe with the same number is replaced; if a number occurs twice in one command,
            // the later element stands.
            recipes[e[0]] = e;
        }
        return ozuk_rc::kOk;
    }
    case 0x0292: {
        // A root answers its chain (the recipes of its set, itself last);
        // another recipe itself alone.
        recipe_gets++;
        const u8 root = (u8)RecipeGet16(desc, 18);
        auto it = recipes.find(root);
        if (it == recipes.end())
            return ozuk_rc::kNoEntry;
        std::vector<u8> chain;
        // Bytes 4 to 11 of a root are a bitmap of its set: bit 1 of byte 5 means recipe 9. Members
        // that are not stored are skipped.
        if (it->second[16] & 0x80) {
            for (u8 id = 0; id < kMaxElements; id++)
                if (id != root && (it->second[4 + id / 8] & (1u << (id % 8))) && recipes.count(id))
                    chain.push_back(id);
        }
        chain.push_back(root);
        size_t count = 0;
        for (u8 id : chain) {
            // A short buffer cuts the chain at its end, where the root stands; the count written
            // back covers what was copied.
            if ((count + 1) * kElement > buffer.size())
                break;
            std::copy(recipes[id].begin(), recipes[id].end(), buffer.begin() + (long)(count * kElement));
            count++;
        }
        desc[16] = (u8)count;
        desc[17] = (u8)(count >> 8);
        return ozuk_rc::kOk;
    }
    case 0x0291:
    case 0x0293: {
        const u16 profile = RecipeGet16(desc, 16);
        if (profile >= kProfiles)
            return ozuk_rc::kInvalid;
        // The set travels in bytes 24 to 31, lowest byte first, so bit 9 is 0x02 in byte 25. The
        // write replaces the whole set and does not add to it.
        u64 &set = profile_recipes[profile];
        if (opcode == 0x0293) {
            profile_map_gets++;
            for (unsigned i = 0; i < 8; i++)
                desc[24 + i] = (u8)(set >> (8 * i));
        } else {
            set = 0;
            for (unsigned i = 0; i < 8; i++)
                set |= (u64)desc[24 + i] << (8 * i);
        }
        return ozuk_rc::kOk;
    }
    default:
        return ozuk_rc::kInvalid;
    }
}

} // namespace zkt::sim
