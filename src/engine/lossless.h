#pragma once
// Whether a file's bytes come back unchanged (line breaks aside) when its
// decoded text is written again in the same encoding. Decoding keeps what it
// cannot read where it can (escapes for undefined bytes), but an odd byte at
// the end of UTF-16 and broken UTF-7 cannot be carried: such a file fails
// its entry rather than being rewritten with bytes the user never had.
#include "engine/encoding.h"

#include <string_view>

namespace sorvane {

bool DecodesLosslessly(std::string_view bytes, TextEncoding encoding);

}  // namespace sorvane
