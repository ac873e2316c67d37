#pragma once
// Tells from a file's bytes, before they are decoded, that its text holds no
// match. Most files of a run hold none, and decoding a file into the text
// that matching sees costs more than reading it: a file the screen rules out
// is never decoded. The screen only ever rules out: a file it lets through
// is decoded and searched as always.
#include "engine/encoding.h"
#include "engine/replace.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

class ByteScreen {
public:
    // A screen that rules nothing out.
    ByteScreen() = default;
    // The screen for `replacer`'s find text in its mode, over files whose
    // ANSI code page is UTF-8 when `ansiIsUtf8` (the code page stays the same
    // while a run goes on); files in other encodings are always let through.
    // Find texts whose characters can come out of bytes other than their own
    // UTF-8 (a line break, a lone surrogate) rule nothing out.
    ByteScreen(const Replacer& replacer, bool ansiIsUtf8);

    // False only when the text that `bytes` decode to, detected as
    // `encoding`, can hold no match.
    bool MayMatch(std::string_view bytes, TextEncoding encoding) const;

    // Whether it ever rules a file out.
    bool Screens() const { return !needles_.empty(); }

private:
    // Bytes that every match's bytes hold (or, for a needle of a list of
    // several, that some match's bytes hold); a letter at a position marked
    // caseless stands for both of its ASCII cases.
    struct Needle {
        std::string bytes;     // letters of caseless positions in lower case
        std::string caseless;  // per position: 1 when both cases count
    };
    // Whether the haystack holds the needle. With `nonAscii`, also tells
    // whether the haystack has a byte above 0x7F when it does not hold it
    // (found on the way, so that needles of such bytes need no pass of their own).
    static bool Holds(std::string_view haystack, const Needle& needle, bool* nonAscii = nullptr);
    void ScreenPlain(std::u16string_view find, bool caseSensitive);
    void ScreenPattern(char16_t required);

    // The bytes may hold a match when they hold any one of them.
    std::vector<Needle> needles_;
};

}  // namespace sorvane
