/*
 * Carries out the commands that list journaled runs and take one back. ListRunsCommand reads the
 * runs with ListJournaledRuns and prints each as a table row or a JSON line. UndoCommand hands the
 * work to UndoRun, then reports every file by its status and ends with the counts. Its exit status
 * tells apart a missing run (2), files left (1) and a full undo (0).
 */
#include "cli/undo_command.h"

#include "cli/console.h"
#include "cli/json_lines.h"
#include "cli/unified_diff.h"
#include "engine/undo.h"
#include "text/text.h"

#include <ctime>

namespace sorvane {
namespace {

// Turns Unix seconds into local time as "YYYY-MM-DD HH:MM:SS", with the reentrant localtime_r.
std::string LocalTime(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Binary units with one decimal: 1536 bytes gives "1.5 KiB", and 1023 bytes stays "1023 B".
std::string Size(std::uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else if (bytes < (1u << 20))
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else if (bytes < (1u << 30))
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
    else
        std::snprintf(text, sizeof text, "%.1f GiB", bytes / 1073741824.0);
    return text;
}

// The word for the JSON "status" field. Failed, and any value the switch does not name, becomes
// "failed".
const char* StatusWord(PutBackStatus status)
{
    switch (status) {
    case PutBackStatus::PutBack:
        return "put back";
    case PutBackStatus::AsItWas:
        return "as it was";
    case PutBackStatus::ChangedSinceRun:
        return "changed";
    case PutBackStatus::Gone:
        return "gone";
    case PutBackStatus::NowALink:
        return "link";
    case PutBackStatus::AnotherFile:
        return "another file";
    case PutBackStatus::NotKept:
        return "not kept";
    case PutBackStatus::OriginalChanged:
        return "original changed";
    case PutBackStatus::Failed:
        break;
    }
    return "failed";
}

}  // namespace

int ListRunsCommand(const std::u16string& journalFolder, bool json, std::FILE* out)
{
    std::vector<JournaledRun> runs = ListJournaledRuns(journalFolder);
    // In JSON mode an empty journal prints nothing at all, and it still returns 0.
    if (!json && runs.empty()) {
        PrintLine(out, u"No run to take back.");
        return 0;
    }
    if (!json)
        PrintLine(out, u"ID                      Started              Changed  Can take back  Space held  Find -> Replace");
    // The list is walked from its end, so its last run is printed first.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        if (json) {
            PrintLine(out, FromUtf8("{\"id\": " + JsonString(run->id) + ", \"started\": " + std::to_string(run->started) +
                                    ", \"find\": " + JsonString(ToUtf8(run->find)) + ", \"replace\": " +
                                    JsonString(ToUtf8(run->replace)) + ", \"changed\": " + std::to_string(run->Changed()) +
                                    ", \"can_take_back\": " + std::to_string(run->CanTakeBack()) +
                                    ", \"held_bytes\": " + std::to_string(run->heldBytes) + "}"));
            continue;
        }
        char line[160];
        // The widths line up with the header above. Find and replace go after the buffer, so long
        // texts are never cut at 160 bytes.
        std::snprintf(line, sizeof line, "%-22s  %-19s  %7zu  %13zu  %10s  ", run->id.c_str(),
                      LocalTime(run->started).c_str(), run->Changed(), run->CanTakeBack(), Size(run->heldBytes).c_str());
        PrintLine(out, FromUtf8(line) + run->find + u" -> " + run->replace);
    }
    return 0;
}

int UndoCommand(const std::u16string& journalFolder, const UndoCommandOptions& options,
                const std::u16string& logFile, const WriteSetup& setup, std::FILE* out, std::FILE* err)
{
    const UndoResult result = UndoRun(journalFolder, options.id, options.dryRun, logFile, setup);
    // A warning ends the command with status 2, with no file lines and no counts.
    if (!result.warning.empty()) {
        PrintLine(err, u"sorvane-cli: " + result.warning);
        return 2;
    }
    for (const UndoneFile& file : result.files) {
        const std::string path = ToNativePath(file.path);
        if (options.json) {
            std::string line = "{" + JsonPathField(path) + ", \"status\": \"" + StatusWord(file.status) + "\"";
            line += ", \"reason\": " + (file.reason.empty() ? std::string("null") : JsonString(ToUtf8(file.reason)));
            PrintLine(out, FromUtf8(line + "}"));
        } else if (file.status == PutBackStatus::AsItWas) {
            continue;
        } else if (file.status != PutBackStatus::PutBack) {
            PrintLine(err, u"sorvane-cli: left " + file.path + u": " + file.reason);
        } else if (options.dryRun) {
            // The diff runs from the file's current bytes to its original ones: the patch the undo
            // would apply.
            const std::string patch = UnifiedDiff(PatchPathLabel(path), file.nowBytes, file.originalBytes);
            std::fwrite(patch.data(), 1, patch.size(), out);
        }
    }
    if (options.json) {
        PrintLine(out, FromUtf8("{\"run\": " + JsonString(result.run.id) + ", \"put_back\": " +
                                std::to_string(result.putBack) + ", \"left\": " + std::to_string(result.left) + "}"));
    } else {
        // In a preview the counts go to standard error, so standard output holds only the patch.
        // Standard output is flushed first, so both streams read in order when they go to one
        // place.
        std::FILE* counts = options.dryRun ? err : out;
        std::fflush(out);
        PrintLine(counts, u"Run " + FromUtf8(result.run.id) + u": " + result.run.find + u" -> " + result.run.replace);
        PrintLine(counts, (options.dryRun ? u"Files that would be put back: " : u"Files put back: ") +
                              Ascii16(std::to_string(result.putBack)));
        PrintLine(counts, u"Files left as they are: " + Ascii16(std::to_string(result.left)));
    }
    // Any file left makes the status 1, even when others went back.
    return result.left > 0 ? 1 : 0;
}

}  // namespace sorvane
