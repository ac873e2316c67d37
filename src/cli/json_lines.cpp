/*
 * Builds the report's JSON lines by hand. JsonString escapes UTF-8 text. Native paths whose bytes
 * are not strict UTF-8 fall back to base64. JsonEntryLine and JsonSummaryLine put the fields
 * together in a fixed order, each returning one object without a line break.
 */
#include "cli/json_lines.h"

#include "text/text.h"
#include "text/textcodec.h"

namespace sorvane {
namespace {

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes gives four characters: 4 bytes reserve (6 / 3) * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        // Missing bytes count as zero and their digits become '=': the single byte 0x4D gives
        // group 0x4D0000 and the output "TQ==".
        out += i + 1 < bytes.size() ? kDigits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

const char* StatusName(EntryStatus status)
{
    switch (status) {
    case EntryStatus::Changed:
        return "changed";
    case EntryStatus::Unchanged:
        return "unchanged";
    case EntryStatus::Failed:
        return "failed";
    }
    return "";
}

// Why a failed entry failed: the reason, after the backup when that was what failed.
std::u16string FailureText(const EntryOutcome& outcome)
{
    if (outcome.backup.empty())
        return std::u16string(outcome.reason);
    return u"Cannot create backup file " + std::u16string(outcome.backup) + u": " + std::u16string(outcome.reason);
}

}  // namespace

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonPathField(std::string_view path)
{
    if (DecodeUtf8Strict(path))
        return "\"path\": " + JsonString(path);
    return "\"path\": " + JsonString(Base64(path)) + ", \"path_encoding\": \"base64\"";
}

std::string JsonEntryLine(const EntryOutcome& report)
{
    std::string line = "{" + JsonPathField(ToNativePath(report.path));
    line += ", \"status\": \"" + std::string(StatusName(report.status)) + "\"";
    line += ", \"encoding\": " + (report.encoding.empty() ? std::string("null") : JsonString(report.encoding));
    // The error is filled in only for failed entries; every other status gives null.
    line += ", \"error\": " + (report.status == EntryStatus::Failed ? JsonString(ToUtf8(FailureText(report))) : "null");
    return line + "}";
}

std::string JsonSummaryLine(std::uint64_t searched, std::uint64_t changed)
{
    return "{\"searched\": " + std::to_string(searched) + ", \"changed\": " + std::to_string(changed) + "}";
}

std::string JsonSummaryLine(const RunSummary& summary)
{
    std::string line = JsonSummaryLine(summary.searched, summary.changed);
    if (summary.journalId.empty() && summary.notKept.empty())
        return line;
    // Drops the closing brace so that the undo object goes inside the same object.
    line.pop_back();
    line += ", \"undo\": {\"run\": " + (summary.journalId.empty() ? "null" : JsonString(summary.journalId));
    line += ", \"not_kept\": [";
    for (std::size_t i = 0; i < summary.notKept.size(); ++i) {
        const std::string path = ToNativePath(summary.notKept[i]);
        // A path that is not strict UTF-8 goes into the array as a base64 string.
        line += (i ? ", " : "") + JsonString(DecodeUtf8Strict(path) ? path : Base64(path));
    }
    return line + "]}}";
}

}  // namespace sorvane
