/*
 * Turns a replacement string into tokens once and expands them for each match. The constructor
 * scans the text: runs of ordinary text become one merged literal token, and each dollar sign or
 * backslash goes to ParseDollar or ParseBackslash. Both of those try ParseShared for the
 * references written alike. A parser that returns 0 makes the constructor copy the two code units
 * unchanged. Expand walks the tokens and reads groups through MatchView::Group, which yields
 * nothing for numbers above the group count and for unset or out-of-range offsets.
 */
#include "engine/replace_template.h"

#include "engine/replace_case.h"

#include <climits>

namespace sorvane::replace_detail {
namespace {

// Only ASCII digits and letters count, so group names and digit references never take other
// scripts.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameStart(char16_t c) { return IsLetter(c) || c == u'_'; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c); }

CaseConversion ConversionOf(char16_t c)
{
    switch (c) {
    case u'U': case u'u': return CaseConversion::Upper;
    case u'L': case u'l': return CaseConversion::Lower;
    case u'F': case u'f': return CaseConversion::FirstUpper;
    case u'I': case u'i': return CaseConversion::Words;
    default: return CaseConversion::None;
    }
}

void AppendConverted(std::u16string& out, std::u16string_view text, CaseConversion conversion)
{
    switch (conversion) {
    case CaseConversion::None: out.append(text); break;
    case CaseConversion::Upper: AppendUpper(out, text); break;
    case CaseConversion::Lower: AppendLower(out, text); break;
    case CaseConversion::FirstUpper: AppendFirstUpper(out, text); break;
    case CaseConversion::Words: AppendWordsCapitalized(out, text); break;
    }
}

// End of the run of characters accepted by `accept` starting at `from`.
template <typename Accept>
std::size_t RunEnd(std::u16string_view r, std::size_t from, Accept accept)
{
    while (from < r.size() && accept(r[from]))
        ++from;
    return from;
}

}  // namespace

// For example, with groupCount 2, Group(3) gives nothing even if offsets holds further pairs.
std::optional<std::u16string_view> MatchView::Group(int n) const
{
    if (n < 0 || n > groupCount)
        return std::nullopt;
    const std::size_t start = offsets[2 * n], end = offsets[2 * n + 1];
    // Covers groups that did not take part (kUnsetOffset) and offset pairs that would fall outside
    // the window.
    if (start == kUnsetOffset || end < start || end > window.size())
        return std::nullopt;
    return window.substr(start, end - start);
}

// Trace of "a$1b": "a" becomes a literal; ParseDollar then reaches ParseShared, which adds group 1
// and returns 2; "b" becomes a literal.
ReplacementTemplate::ReplacementTemplate(std::u16string_view r, const GroupNames& names)
{
    std::size_t i = 0;
    while (i < r.size()) {
        const char16_t c = r[i];
        // A dollar sign or backslash in last place has nothing to refer with.
        if ((c != u'$' && c != u'\\') || i + 1 == r.size()) {
            const std::size_t end = RunEnd(r, i + 1, [](char16_t x) { return x != u'$' && x != u'\\'; });
            AddLiteral(r.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t used = c == u'$' ? ParseDollar(r, i, names) : ParseBackslash(r, i, names);
        // An unknown pair such as "$x" or "$\" is kept as both units, so the second unit never
        // starts a reference of its own.
        if (used == 0) {
            AddLiteral(r.substr(i, 2));
            i += 2;
        } else {
            i += used;
        }
    }
}

std::size_t ReplacementTemplate::ParseDigits(std::u16string_view r, std::size_t at, CaseConversion conversion)
{
    ReplacementToken token;
    token.kind = TokenKind::Group;
    // Reads at most two digits: "$123" becomes group 1 with second digit 2, followed by the
    // literal "3".
    token.group = r[at] - u'0';
    token.conversion = conversion;
    std::size_t used = 1;
    if (at + 1 < r.size() && IsDigit(r[at + 1])) {
        token.secondDigit = r[at + 1] - u'0';
        used = 2;
    }
    tokens_.push_back(std::move(token));
    return used;
}

// The references written alike after a dollar sign and a backslash: the
// match, the text before and after it, the last group and a group number.
std::size_t ReplacementTemplate::ParseShared(std::u16string_view r, std::size_t i)
{
    const char16_t next = r[i + 1];
    switch (next) {
    case u'&': Add(TokenKind::WholeMatch); return 2;
    case u'`': Add(TokenKind::Before); return 2;
    case u'\'': Add(TokenKind::After); return 2;
    case u'+': Add(TokenKind::LastGroup); return 2;
    default: break;
    }
    if (IsDigit(next))
        return 1 + ParseDigits(r, i + 1, CaseConversion::None);
    return 0;
}

std::size_t ReplacementTemplate::ParseDollar(std::u16string_view r, std::size_t i, const GroupNames& names)
{
    const char16_t next = r[i + 1];
    if (next == u'$') {
        AddLiteral(u"$");
        return 2;
    }
    if (next == u'_') {
        Add(TokenKind::Subject);
        return 2;
    }
    if (const std::size_t used = ParseShared(r, i))
        return used;
    if (next != u'{')
        return 0;
    const std::size_t open = i + 2;
    if (open < r.size() && IsDigit(r[open])) {
        const std::size_t end = RunEnd(r, open, IsDigit);
        if (end == r.size() || r[end] != u'}')
            return 0;
        int number = 0;
        for (std::size_t k = open; k < end; ++k)
            number = number > (INT_MAX - 9) / 10 ? INT_MAX : number * 10 + (r[k] - u'0');
        ReplacementToken token;
        token.kind = TokenKind::Group;
        token.group = number;
        tokens_.push_back(std::move(token));
        // Counts from the dollar sign through the closing brace, so "${12}" at i = 0 uses 5 units.
        return end + 1 - i;
    }
    if (open < r.size() && IsNameStart(r[open])) {
        const std::size_t end = RunEnd(r, open, IsNameChar);
        if (end == r.size() || r[end] != u'}')
            return 0;
        // "${name}" with a name no group bears stays in the output as exactly the text written.
        if (!AddNamed(r.substr(open, end - open), names))
            AddLiteral(r.substr(i, end + 1 - i));
        return end + 1 - i;
    }
    return 0;
}

std::size_t ReplacementTemplate::ParseBackslash(std::u16string_view r, std::size_t i, const GroupNames& names)
{
    const char16_t next = r[i + 1];
    if (next == u'$' || next == u'\\') {
        AddLiteral(r.substr(i + 1, 1));
        return 2;
    }
    if (const std::size_t used = ParseShared(r, i))
        return used;
    const CaseConversion conversion = ConversionOf(next);
    if (conversion != CaseConversion::None) {
        // A conversion letter without a digit, as in "\U" alone, returns 0 and is copied
        // literally.
        if (i + 2 < r.size() && IsDigit(r[i + 2]))
            return 2 + ParseDigits(r, i + 2, conversion);
        return 0;
    }
    if (next == u'g' && i + 2 < r.size() && r[i + 2] == u'<') {
        const std::size_t open = i + 3;
        // The name may hold only letters and underscores. "\g<a1>" stops at the digit, fails the
        // ">" test, and is copied literally pair by pair.
        const std::size_t end = RunEnd(r, open, IsNameStart);
        if (end == open || end == r.size() || r[end] != u'>')
            return 0;
        AddNamed(r.substr(open, end - open), names);  // an unknown name stands for nothing
        return end + 1 - i;
    }
    return 0;
}

void ReplacementTemplate::AddLiteral(std::u16string_view text)
{
    if (text.empty())
        return;
    // Neighbouring literals merge into one token: "$$a" yields a single literal "$a".
    if (tokens_.empty() || tokens_.back().kind != TokenKind::Literal)
        tokens_.push_back(ReplacementToken{});
    tokens_.back().text.append(text);
}

void ReplacementTemplate::Add(TokenKind kind)
{
    ReplacementToken token;
    token.kind = kind;
    tokens_.push_back(std::move(token));
}

bool ReplacementTemplate::AddNamed(std::u16string_view name, const GroupNames& names)
{
    const auto found = names.find(name);
    if (found == names.end())
        return false;
    ReplacementToken token;
    token.kind = TokenKind::Named;
    token.named = found->second;
    tokens_.push_back(std::move(token));
    return true;
}

void ReplacementTemplate::Expand(const MatchView& match, std::u16string& out) const
{
    auto appendGroup = [&](int n, CaseConversion conversion) {
        if (const auto text = match.Group(n))
            AppendConverted(out, *text, conversion);
    };
    // changedHead holds the changed text before the window. The window slice from searchStart to
    // the match start completes the changed text that comes before the match.
    auto appendBefore = [&] {
        out.append(match.changedHead);
        out.append(match.window.substr(match.searchStart, match.offsets[0] - match.searchStart));
    };
    // Text after the match is taken from the window as searched, since nothing there has been
    // replaced yet.
    auto appendAfter = [&] { out.append(match.window.substr(match.offsets[1])); };

    for (const ReplacementToken& token : tokens_) {
        switch (token.kind) {
        case TokenKind::Literal:
            out.append(token.text);
            break;
        case TokenKind::Group:
            // The two-digit rule: "$12" with groupCount 3 appends group 1 and then the character
            // "2"; with groupCount 12 it appends group 12.
            if (token.secondDigit >= 0 && token.group * 10 + token.secondDigit <= match.groupCount) {
                appendGroup(token.group * 10 + token.secondDigit, token.conversion);
            } else {
                appendGroup(token.group, token.conversion);
                if (token.secondDigit >= 0)
                    out.push_back(static_cast<char16_t>(u'0' + token.secondDigit));
            }
            break;
        case TokenKind::Named:
            // Only the first group bearing the name that took part is used, and no case conversion
            // applies to it.
            for (int n : token.named) {
                if (const auto text = match.Group(n)) {
                    out.append(*text);
                    break;
                }
            }
            break;
        case TokenKind::WholeMatch:
            appendGroup(0, CaseConversion::None);
            break;
        case TokenKind::Before:
            appendBefore();
            break;
        case TokenKind::After:
            appendAfter();
            break;
        case TokenKind::LastGroup:
            appendGroup(match.groupCount, CaseConversion::None);
            break;
        // The whole subject is rebuilt as the before text, the match and the after text, so
        // earlier replacements show in it.
        case TokenKind::Subject:
            appendBefore();
            appendGroup(0, CaseConversion::None);
            appendAfter();
            break;
        }
    }
}

}  // namespace sorvane::replace_detail
