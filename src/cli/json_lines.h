#pragma once
// The machine-readable report: one JSON object a line for every entry of a
// run, then one with the counts.
#include "engine/run.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

// {"path": ..., "status": "changed" | "unchanged" | "failed", "encoding": ...,
// "error": ...}; encoding and error are null when there is none. A path whose
// bytes are not UTF-8 is given in base64, with "path_encoding": "base64".
std::string JsonEntryLine(const EntryOutcome& outcome);

// {"searched": N, "changed": M}
std::string JsonSummaryLine(std::uint64_t searched, std::uint64_t changed);
// The same, with "undo": {"run": ID, "not_kept": [paths]} when the run kept
// a journal (a path that is not UTF-8 in base64).
std::string JsonSummaryLine(const RunSummary& summary);

// "path": ..., with "path_encoding": "base64" when the bytes are not UTF-8.
std::string JsonPathField(std::string_view nativePath);

// A JSON string for UTF-8 text, quotes included.
std::string JsonString(std::string_view utf8);

}  // namespace sorvane
