#pragma once
// Dynamic variables: names in the Find and Replace texts that stand for parts
// of the processed file's path.
#include "engine/replace.h"
#include "text/paths.h"

#include <string>

namespace sorvane {

// The five variables in their order of expansion, joined by lone CRs: the
// hint of the "Use Dynamic Variables" box.
std::u16string DynamicVariablesHint();

// Expands "$fullfilename", "$filedir", "$fileext", "$filename" and "$file", in
// that order, each through ReplaceStr without logging, so they follow the mode.
std::u16string ExpandDynamicVariables(ReplaceContext& context, const std::u16string& text, const std::u16string& path,
                                      const PathRules& rules = NativePathRules());

}  // namespace sorvane
