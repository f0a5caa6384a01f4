// JSONWriter: the agent's JSON object text, with its fixed layout.
#include "json_writer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

const char kLineIndent[] = "\r\n    ";

std::string FormatDouble(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string FormatSigned(long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    return text;
}

std::string FormatUnsigned(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", value);
    return text;
}

// Doubles the blanks that indent each line of a nested object's text, so the
// inner keys sit one level deeper. Blanks elsewhere on a line stay as they are.
std::string Reindent(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    bool line_start = false;
    for (char c : text) {
        if (line_start && c == ' ') {
            out += "  ";
            continue;
        }
        line_start = (c == '\n');
        out += c;
    }
    return out;
}

} // namespace

JSONWriter::JSONWriter() = default;

JSONWriter::JSONWriter(const std::string &tag) : tag_(tag) {}

JSONWriter::~JSONWriter() = default;

void JSONWriter::clear()
{
    entries_.clear();
    index_.clear();
}

void JSONWriter::setTag(const std::string &tag)
{
    tag_ = tag;
}

std::string JSONWriter::getTag() const
{
    return tag_;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (its first byte
// at or above 0x80), or 0 when none starts there.
size_t Utf8SequenceAt(const std::string &text, size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    size_t extra = 0;
    unsigned value = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        value = c & 0x07u;
    } else {
        return 0;
    }
    if (at + extra >= text.size())
        return 0;
    for (size_t i = 1; i <= extra; i++) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3Fu);
    }
    // The shortest form only, no surrogate halves, nothing past U+10FFFF.
    if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return extra + 1;
}

} // namespace

std::string JSONWriter::Escape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); at++) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x80) {
                // UTF-8 stays as it is; any other byte above 0x7F is read as
                // Latin-1, so the text is always valid UTF-8 JSON.
                const size_t length = Utf8SequenceAt(text, at);
                if (length > 0) {
                    out.append(text, at, length);
                    at += length - 1;
                    break;
                }
            }
            if (c < 0x20 || c >= 0x80) {
                char code[8];
                std::snprintf(code, sizeof(code), "\\u%04x", c);
                out += code;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

bool JSONWriter::AppendKey(const std::string &key, std::string json, std::string plain)
{
    auto found = index_.find(key);
    if (found == index_.end()) {
        found = index_.emplace(key, entries_.size()).first;
        entries_.push_back(Entry{key, {}});
    }
    entries_[found->second].values.push_back(Value{std::move(json), std::move(plain)});
    return true;
}

bool JSONWriter::AddKeyValue(const std::string &key)
{
    return AppendKey(key, "null", "null");
}

bool JSONWriter::AddKeyValue(const std::string &key, int64_t value)
{
    std::string text = FormatSigned(value);
    return AppendKey(key, text, text);
}

bool JSONWriter::AddKeyValue(const std::string &key, int32_t value)
{
    return AddKeyValue(key, static_cast<int64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, int16_t value)
{
    return AddKeyValue(key, static_cast<int64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, int8_t value)
{
    return AddKeyValue(key, static_cast<int64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, uint64_t value)
{
    std::string text = FormatUnsigned(value);
    return AppendKey(key, text, text);
}

bool JSONWriter::AddKeyValue(const std::string &key, uint32_t value)
{
    return AddKeyValue(key, static_cast<uint64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, uint16_t value)
{
    return AddKeyValue(key, static_cast<uint64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, uint8_t value)
{
    return AddKeyValue(key, static_cast<uint64_t>(value));
}

#ifndef _WIN32
bool JSONWriter::AddKeyValue(const std::string &key, long long value)
{
    return AddKeyValue(key, static_cast<int64_t>(value));
}

bool JSONWriter::AddKeyValue(const std::string &key, unsigned long long value)
{
    return AddKeyValue(key, static_cast<uint64_t>(value));
}
#endif

bool JSONWriter::AddKeyValue(const std::string &key, double value)
{
    std::string text = FormatDouble(value);
    return AppendKey(key, text, text);
}

bool JSONWriter::AddKeyValue(const std::string &key, bool value)
{
    std::string text = value ? "true" : "false";
    return AppendKey(key, text, text);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::string &value)
{
    return AppendKey(key, "\"" + Escape(value) + "\"", "\"" + value + "\"");
}

bool JSONWriter::AddKeyByteText(const std::string &key, const std::string &bytes)
{
    const std::string value = bytes.substr(0, bytes.find('\0'));
    std::string json;
    for (unsigned char c : value) {
        if (c > 0x7F) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", c);
            json += code;
        } else {
            json += Escape(std::string(1, (char)c));
        }
    }
    return AppendKey(key, "\"" + json + "\"", "\"" + value + "\"");
}

bool JSONWriter::AddKeyValue(const std::string &key, const char *value)
{
    return AddKeyValue(key, std::string(value != nullptr ? value : ""));
}

template <typename Sequence>
bool JSONWriter::AddTextArray(const std::string &key, const Sequence &values)
{
    std::string json = "\r\n\t[";
    std::string plain = json;
    bool first = true;
    for (const std::string &value : values) {
        if (!first) {
            json += ',';
            plain += ',';
        }
        first = false;
        json += "\r\n\t\t\"" + Escape(value) + "\"";
        plain += "\r\n\t\t\"" + value + "\"";
    }
    json += "\r\n\t]";
    plain += "\r\n\t]";
    return AppendKey(key, std::move(json), std::move(plain));
}

template <typename Sequence>
bool JSONWriter::AddIntArray(const std::string &key, const Sequence &values)
{
    std::string text = "[";
    bool first = true;
    for (int32_t value : values) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += FormatSigned(value);
    }
    text += ']';
    return AppendKey(key, text, text);
}

template <typename Sequence>
bool JSONWriter::AddFloatArray(const std::string &key, const Sequence &values)
{
    std::string text = "[";
    bool first = true;
    for (float value : values) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += FormatDouble(static_cast<double>(value));
    }
    text += ']';
    return AppendKey(key, text, text);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::vector<std::string> &values)
{
    return AddTextArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::list<std::string> &values)
{
    return AddTextArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const boost::circular_buffer<std::string> &values)
{
    return AddTextArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::vector<int32_t> &values)
{
    return AddIntArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::list<int32_t> &values)
{
    return AddIntArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::vector<float> &values)
{
    return AddFloatArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const std::list<float> &values)
{
    return AddFloatArray(key, values);
}

bool JSONWriter::AddKeyValue(const std::string &key, const JSONWriter &inner)
{
    return AppendKey(key, Reindent(inner.GetJsonString()), inner.Render(true));
}

std::string JSONWriter::Render(bool plain) const
{
    std::string text = "{";
    bool first = true;
    auto open_key = [&](const std::string &key) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += kLineIndent;
        text += '"';
        text += plain ? key : Escape(key);
        text += "\":";
    };
    for (const Entry &entry : entries_) {
        if (plain) {
            // The human form shows the key once per value.
            for (const Value &value : entry.values) {
                open_key(entry.key);
                text += value.plain;
            }
            continue;
        }
        open_key(entry.key);
        if (entry.values.size() == 1) {
            text += entry.values.front().json;
            continue;
        }
        text += '[';
        for (size_t i = 0; i < entry.values.size(); i++) {
            if (i != 0) {
                text += ',';
            }
            text += entry.values[i].json;
        }
        text += ']';
    }
    text += "\r\n}";
    return text;
}

std::string JSONWriter::GetJsonString() const
{
    return Render(false);
}

std::string JSONWriter::GetSimpleHumanString() const
{
    // The body: the text between the outer braces.
    std::string object = Render(true);
    std::string body = object.substr(1, object.size() - 4);

    std::string kept;
    kept.reserve(body.size());
    for (char c : body) {
        if (c != '"' && c != '{' && c != '}' && c != ',') {
            kept += c;
        }
    }

    std::string out;
    bool first = true;
    size_t start = 0;
    while (start <= kept.size()) {
        size_t end = kept.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = kept.size();
        }
        if (end > start) {
            std::string piece = kept.substr(start, end - start);
            size_t lead = piece.find_first_not_of(" \t\r\n\v\f");
            piece.erase(0, lead == std::string::npos ? piece.size() : lead);
            if (!first) {
                out += "\r\n";
            }
            first = false;
            out += piece;
        }
        start = end + 1;
    }
    return out;
}
