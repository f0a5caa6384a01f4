// Word edits of a line-oriented text for the harnesses of the tool's
// command line and the topology reader: an edit picks a line, a word of it
// and a form (replace the word, replace one part of it between separators,
// drop it, double it, put a value after it, a separator before or after
// it), the value drawn from the values that break readers.
#ifndef FUZZ_WORD_EDITS_H
#define FUZZ_WORD_EDITS_H

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/grammar_shapes.h"

namespace fuzz {

using WordLines = std::vector<std::vector<std::string>>;

inline WordLines SplitWordLines(const std::string &text)
{
    WordLines lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> list;
        std::string word;
        while (words >> word)
            list.push_back(word);
        lines.push_back(list);
    }
    return lines;
}

inline std::string JoinWordLines(const WordLines &lines)
{
    std::string text;
    for (const std::vector<std::string> &line : lines) {
        for (size_t i = 0; i < line.size(); i++)
            text += (i ? " " : "") + line[i];
        text += "\n";
    }
    return text;
}

// The separators a word's parts stand between.
inline constexpr char kWordSeparators[] = ":-.@=,x";

inline std::string ReplacePart(const std::string &word, size_t part, const std::string &value)
{
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < word.size(); i++)
        if (std::string_view(kWordSeparators).find(word[i]) != std::string_view::npos)
            starts.push_back(i + 1);
    const size_t begin = starts[part % starts.size()];
    size_t end = begin;
    while (end < word.size() && std::string_view(kWordSeparators).find(word[end]) == std::string_view::npos)
        end++;
    return word.substr(0, begin) + value + word.substr(end);
}

// Applies the edits of data (four bytes each: line, word, form, value) to
// the lines; lines without words are passed over.
inline void ApplyWordEdits(WordLines &lines, const uint8_t *data, size_t size)
{
    std::vector<size_t> worded;
    for (size_t i = 0; i < lines.size(); i++)
        if (!lines[i].empty())
            worded.push_back(i);
    if (worded.empty())
        return;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        std::vector<std::string> &line = lines[worded[data[at] % worded.size()]];
        if (line.empty())
            continue;
        const size_t word = data[at + 1] % line.size();
        const std::vector<std::string> &values = GrammarBreakingValues();
        const std::string &value = values[data[at + 3] % values.size()];
        switch (data[at + 2] % 8) {
        case 0: line[word] = value; break;
        case 1: line[word] = ReplacePart(line[word], data[at + 3] >> 4, value); break;
        case 2: line.erase(line.begin() + static_cast<std::ptrdiff_t>(word)); break;
        case 3: line.insert(line.begin() + static_cast<std::ptrdiff_t>(word), line[word]); break;
        case 4: line.insert(line.begin() + static_cast<std::ptrdiff_t>(word) + 1, value); break;
        case 5: line[word] = kWordSeparators[data[at + 3] % (sizeof kWordSeparators - 1)] + line[word]; break;
        case 6: line[word] += kWordSeparators[data[at + 3] % (sizeof kWordSeparators - 1)]; break;
        default: line[word] = ReplacePart(line[word], data[at + 3] >> 4, ""); break;
        }
    }
}

} // namespace fuzz

#endif
