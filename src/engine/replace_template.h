#pragma once
// The replacement text of the regular-expression and whole-word modes,
// parsed once into tokens and expanded for each match.
//
// Everything that can be decided from the replacement text and the pattern's
// group names is decided by the parser: escapes become literal text, a
// ${name} that no group bears becomes the literal text it was, a \g<name>
// that no group bears disappears. What depends on the match is left to
// Expand: above all the two-digit rule ($12 is group 12 only when the match's
// group count reaches 12, else group 1 and the character 2).
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::replace_detail {

// The pattern's group names; duplicate names ((?J)) map to several groups.
using GroupNames = std::map<std::u16string, std::vector<int>, std::less<>>;

// Offset pair of a group that did not take part in the match.
inline constexpr std::size_t kUnsetOffset = static_cast<std::size_t>(-1);

// One match as the replacement sees it. The searched text need not be the
// whole changed subject: `window` may begin with a copy of the end of the
// changed text (before `searchStart`), which is also the end of `changedHead`.
struct MatchView {
    std::u16string_view window;       // the text matched against; offsets count from its start
    std::size_t searchStart = 0;      // where the search began in `window`
    const std::size_t* offsets = nullptr;  // start, end of groups 0..groupCount
    int groupCount = 0;               // number of the highest group that took part
    std::u16string_view changedHead;  // the changed text before `searchStart`

    // The text of group n, or nothing when it is above the group count or did not take part.
    std::optional<std::u16string_view> Group(int n) const;
};

enum class TokenKind {
    Literal,     // text
    Group,       // group (possibly with a second digit), converted by `conversion`
    Named,       // the first of `named` that took part
    WholeMatch,  // $& \&
    Before,      // $` \`  the text before the match, as changed so far
    After,       // $' \'  the text after the match
    LastGroup,   // $+ \+  the group whose number is the group count
    Subject,     // $_     the whole subject, as changed so far
};

enum class CaseConversion { None, Upper, Lower, FirstUpper, Words };

struct ReplacementToken {
    TokenKind kind = TokenKind::Literal;
    std::u16string text;       // Literal
    int group = 0;             // Group: the number, or the first digit of a digit reference
    int secondDigit = -1;      // Group: a digit that makes a two-digit number if the group count allows
    std::vector<int> named;    // Named: the groups bearing the name
    CaseConversion conversion = CaseConversion::None;

    bool operator==(const ReplacementToken&) const = default;
};

class ReplacementTemplate {
public:
    ReplacementTemplate() = default;
    ReplacementTemplate(std::u16string_view replacement, const GroupNames& names);

    // Appends the replacement for one match.
    void Expand(const MatchView& match, std::u16string& out) const;

    const std::vector<ReplacementToken>& Tokens() const { return tokens_; }

private:
    // Parses the reference at replacement[i] (a dollar sign or backslash that
    // is not the last character); returns the code units it used, or 0 when
    // it is no reference and the two characters are copied as they are.
    std::size_t ParseShared(std::u16string_view r, std::size_t i);
    std::size_t ParseDollar(std::u16string_view r, std::size_t i, const GroupNames& names);
    std::size_t ParseBackslash(std::u16string_view r, std::size_t i, const GroupNames& names);
    std::size_t ParseDigits(std::u16string_view r, std::size_t at, CaseConversion conversion);
    void AddLiteral(std::u16string_view text);
    void Add(TokenKind kind);
    // Adds the reference to the groups called `name`; false, adding nothing,
    // when the pattern has no group of that name.
    bool AddNamed(std::u16string_view name, const GroupNames& names);

    std::vector<ReplacementToken> tokens_;
};

}  // namespace sorvane::replace_detail
