#pragma once
// Writing a file's replacements into its own bytes, so that every byte no
// match touched stays exactly as it was: each line break of whatever kind,
// a missing last break, NUL bytes, bytes that are no text.
//
// Matching sees the file's text with every line break made CR LF (and a last
// line given one). Each replaced span of that text is mapped back to the bytes
// it came from, and only those bytes are replaced by the encoded replacement.
// The mapping needs no second decoding: a CR LF of the text is one line break
// of the bytes (CR LF, LF or CR), found with a byte search, so whole lines are
// stepped over; only within the line where a span begins or ends is the text
// encoded again, and those bytes must be exactly the file's (the decoders
// keep what they cannot read as escapes that encode back to their bytes).
// A line break that the replacement brings is written as the file's own kind.
#include "engine/encoding.h"
#include "engine/replace.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// Whether a file in the encoding can take replacements in its bytes: every
// encoding that writes CR and LF as the units of their own code (UTF-8,
// UTF-16, UTF-32, ASCII-compatible code pages), not UTF-7, whose shifted
// runs carry state from one character to the next.
bool SplicesBytes(TextEncoding encoding, AnsiCodePage ansi = AnsiCodePage::Default());

// The kind of line break a replacement's breaks are written as: the one met
// most often in the file (LF, then CR LF, then CR on a tie), LF when it has
// none. `body` is the file's bytes after its mark.
std::u16string_view PrevailingLineBreak(std::string_view body, TextEncoding encoding);

// Which places of the text matching sees are places of the file's bytes.
// The text holds every line break as CR LF and gives a last line one: the
// place between the CR and the LF of a break that is a single byte (or unit)
// of the file is no place of it, nor is any in the break the text added.
class BytePlaces {
public:
    // `bytes` and `text` as for ByteSplicer; both must outlive this.
    BytePlaces(std::string_view bytes, TextEncoding encoding, std::u16string_view text);

    // The length of the text without the break it gave a last line that had none.
    std::size_t HeldLength() const { return held_; }

    // Whether `at` is a place of the bytes. Places asked in increasing order
    // are found without going back; one asked out of order is counted again
    // from the start.
    bool Holds(std::size_t at);

private:
    enum class Breaks { Unknown, AllCrLf, NoCrLf, Mixed };
    Breaks Survey() const;

    std::string_view body_;
    std::u16string_view text_;
    std::size_t width_ = 1;
    bool bigEndian_ = false;
    std::size_t held_ = 0;
    Breaks breaks_ = Breaks::Unknown;
    // For mixed breaks: a line start where the text and the bytes meet, and
    // the last place between a CR and an LF asked.
    std::size_t lineText_ = 0, lineByte_ = 0;
    std::size_t lastAsked_ = 0;
    bool lastHeld_ = false;
};

class ByteSplicer {
public:
    // `bytes` are the file as read and `text` its text as matching saw it
    // (DecodeJoinedText of the bytes); both must outlive the splicer.
    ByteSplicer(std::string_view bytes, TextEncoding encoding, std::u16string_view text,
                AnsiCodePage ansi = AnsiCodePage::Default());

    // Replaces [start, end) of the text by `replacement`. Spans come in order
    // and do not overlap. A span that begins between the CR and the LF of a
    // line break takes the whole break; one that ends there takes it whole
    // when the file has a CR LF there, and none of it when the break is a
    // single byte (that place is the one before the break). An empty span
    // there goes in between the CR and the LF that the file has, and is no
    // place of a break of one byte. A span takes both halves of a surrogate
    // pair it cuts. Throws Error when the bytes of a span's line
    // cannot be told apart around it (a match inside a character that a
    // code page writes as one sequence of several characters).
    void Replace(std::size_t start, std::size_t end, std::u16string_view replacement);

    // The file's new bytes.
    std::string Finish() &&;

private:
    std::size_t WholeBefore(std::size_t at) const;
    std::size_t WholeAfter(std::size_t at);
    // Whether `at` lies between the CR and the LF of a CR LF of the file.
    bool InsideCrLf(std::size_t at);
    // Ends the pending span at `end`, and notes where it ends once whole
    // breaks and characters are taken (at `end` itself when `exact`).
    void EndPendingAt(std::size_t end, bool exact);
    void Flush();
    // The offset in the bytes (after the mark) where the text's offset `at` begins; `at` moves forward only.
    std::size_t ByteAt(std::size_t at);
    // Where the bytes go on after `count` line breaks from `from` on, and after the one break ending the line holding
    // `from`.
    std::size_t AfterLineBreaks(std::size_t from, std::size_t count);
    std::size_t AfterLineBreak(std::size_t from);
    std::size_t NextByte(char byte, std::size_t from, std::optional<std::size_t>& cached) const;
    void PutReplacement(std::u16string_view replacement);

    std::string_view body_;
    TextEncoding encoding_;
    AnsiCodePage ansi_;
    std::u16string_view text_;
    std::size_t width_ = 1;  // bytes of one code unit of CR and LF
    bool bigEndian_ = false;
    std::string out_;
    std::size_t copied_ = 0;  // bytes of the body in `out_` so far
    // A point where the text and the bytes are known to meet.
    std::size_t mappedText_ = 0, mappedByte_ = 0;
    // The next CR and LF byte at or after the last search, npos for none.
    std::optional<std::size_t> nextCr_, nextLf_;
    // The byte that marks every line break of the file (LF, or CR in a file
    // of lone CRs), NUL when none does (mixed breaks); found when first needed.
    std::optional<char> breakByte_;
    // The span waiting to be written, with its new text: spans that touch
    // (after taking whole breaks and characters) are written as one.
    bool pending_ = false;
    std::size_t pendingStart_ = 0, pendingEnd_ = 0;
    std::size_t pendingWholeEnd_ = 0;
    std::u16string pendingText_;
    BytePlaces places_;
    std::u16string_view lineBreak_;  // the file's kind, found at the first break a replacement brings
    std::u16string converted_;
    std::string encoded_;
};

// The file's bytes with the context's replacements of `find` by `replace`
// made in them (ByteSplicer): only what the file holds is matched
// (BytePlaces), and only the matched bytes change. `check` sees each edit
// before it is made, and may throw. Nullopt when nothing matched; the bytes
// as they were when every match was replaced by itself.
std::optional<std::string> SpliceReplacements(ReplaceContext& context, std::string_view bytes, TextEncoding encoding,
                                              std::u16string_view text, const std::u16string& find,
                                              const std::u16string& replace, const EditSink& check = {},
                                              AnsiCodePage ansi = AnsiCodePage::Default());

}  // namespace sorvane
