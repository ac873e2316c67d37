/*
 * Reads and writes the run switches and undo limits through SettingsStore. Each read opens the
 * store once and turns any exception into defaults, so reads never throw. Each write opens the
 * store for one integer and lets its errors through.
 */
#include "app/run_defaults.h"

#include "text/text.h"
#include "settings/settings_store.h"

namespace sorvane {
namespace {

constexpr std::u16string_view kKeepLineBreaks = u"KeepLineBreaks";
constexpr std::u16string_view kPreserveCase = u"PreserveCase";

void WriteSwitch(const std::u16string& settingsFile, std::u16string_view name, bool on)
{
    SettingsStore(settingsFile).WriteInteger(name, on ? 1 : 0);
}

}  // namespace

std::u16string ProgramSettingsFile()
{
    return SettingsStore::DefaultPath(Ascii16(SORVANE_COMPANY_NAME), Ascii16(SORVANE_PRODUCT_NAME));
}

RunDefaults ReadRunDefaults(const std::u16string& settingsFile)
{
    try {
        const SettingsStore store(settingsFile);
        // Only exactly 1 turns a switch on: 2 or -1 read as off.
        return {store.ReadInteger(kKeepLineBreaks, 0) == 1, store.ReadInteger(kPreserveCase, 0) == 1};
    } catch (const std::exception&) {
        return {};  // an unreadable file gives the defaults, as every other value of it does
    }
}

UndoSettings ReadUndoSettings(const std::u16string& settingsFile)
{
    UndoSettings undo;
    // A throw partway keeps the values already read into `undo`.
    try {
        const SettingsStore store(settingsFile);
        // On by default; any non-zero value keeps it on, unlike the switches, which need exactly
        // 1.
        undo.keep = store.ReadInteger(u"KeepUndo", 1) != 0;
        // A setting of 64 gives 64 × 1048576 = 67108864 bytes.
        constexpr std::uint64_t kMiB = 1u << 20;
        // Zero or below, including a missing key's 0, leaves the JournalLimits default.
        if (const int mib = store.ReadInteger(u"UndoCopyBudgetMiB", 0); mib > 0)
            undo.limits.copyBudget = static_cast<std::uint64_t>(mib) * kMiB;
        if (const int runs = store.ReadInteger(u"UndoKeepRuns", 0); runs > 0)
            undo.limits.keepRuns = static_cast<std::size_t>(runs);
        if (const int mib = store.ReadInteger(u"UndoSpaceMiB", 0); mib > 0)
            undo.limits.spaceBudget = static_cast<std::uint64_t>(mib) * kMiB;
    } catch (const std::exception&) {
        // An unreadable file gives the defaults.
    }
    return undo;
}

void WriteKeepLineBreaks(const std::u16string& settingsFile, bool keep)
{
    WriteSwitch(settingsFile, kKeepLineBreaks, keep);
}

void WritePreserveCase(const std::u16string& settingsFile, bool preserve)
{
    WriteSwitch(settingsFile, kPreserveCase, preserve);
}

}  // namespace sorvane
