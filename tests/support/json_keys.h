// JSON answers in tests: a JSON text as a property tree, and the keys of its
// top level in their order.
#ifndef ZKT_TESTS_SUPPORT_JSON_KEYS_H
#define ZKT_TESTS_SUPPORT_JSON_KEYS_H

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace zkt::test {

// A JSON answer as a tree, and the keys of its top level in order.
inline boost::property_tree::ptree ParseJson(const std::string &json)
{
    std::istringstream in(json);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

inline std::vector<std::string> TopKeys(const boost::property_tree::ptree &tree)
{
    std::vector<std::string> keys;
    for (const auto &child : tree)
        keys.push_back(child.first);
    return keys;
}

inline std::vector<std::string> JsonKeys(const std::string &json) { return TopKeys(ParseJson(json)); }

} // namespace zkt::test

#endif
