#pragma once
// Conversions at the edges: the program's texts are UTF-16, the file system,
// the terminal and the log speak UTF-8.
#include <string>
#include <string_view>

namespace sorvane {

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Each byte of an ill-formed sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// File names on Linux are bytes, not necessarily UTF-8. Paths travel through
// the program as UTF-16; a byte that is not part of well-formed UTF-8 is kept
// as the lone surrogate U+DC00 + byte, so every name the file system returns
// comes back to the same bytes.
std::u16string FromNativePath(std::string_view bytes);
std::string ToNativePath(std::u16string_view path);

// ASCII-only helpers for literals in code.
std::u16string Ascii16(std::string_view ascii);

// Removes characters up to and including the space (codes 0 to 32) from both ends.
std::u16string TrimControlAndBlank(std::u16string_view text);

}  // namespace sorvane
