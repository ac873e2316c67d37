#pragma once
// The update check: once per run a worker asks the maker's update service
// which version is current, keeps a few counters in the settings store and
// decides whether a new version is to be announced.
#include "identity/identity.h"
#include "online/update_reply.h"
#include "settings/settings_store.h"
#include "window/important_notice_view.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace sorvane {

// What the check leaves for the main window. The worker writes it before
// setting CheckFinished (release); the window reads it only after it has seen
// CheckFinished true (acquire). That flag is the only synchronisation.
struct UpdateCheckResult {
    bool UpdateAvailable = false;
    int ShowUpdateValue = 1;
    std::u16string ReportedVersion;
    std::u16string DownloadURL;
    // Opened by the check and kept for the run; the menu command writes through it.
    std::shared_ptr<sorvane::SettingsStore> SettingsStore;
};

// Shared by the main window and the worker, and owned by both: a worker still
// running when the window goes away keeps it alive and touches nothing else.
struct UpdateCheckState {
    std::atomic<bool> CheckStarted {false};
    std::atomic<bool> CheckFinished {false};
    // Set when the program ends: the transfer is dropped and a notice box no
    // longer waited for.
    std::atomic<bool> Cancelled {false};
    UpdateCheckResult Result;
    CheckErrors Errors;  // the worker's alone; nothing shows it
};

// Everything the check takes from outside, so that tests can replace any of
// it. The worker owns its copy: nothing in it may point at the window.
struct CheckEnvironment {
    std::u16string AppTitle;
    std::u16string AppVersion;
    std::function<std::u16string()> MachineGuid;  // may throw
    std::function<std::u16string()> OSDescription;
    std::function<std::u16string()> LocaleName;
    std::function<std::shared_ptr<SettingsStore>()> OpenSettingsStore;  // may throw
    std::function<std::u16string()> Today;  // today's date text
    std::u16string ServiceAddress;          // host + path, no scheme
    int TimeoutMs = 10000;
    std::string CertificateAuthorities;  // PEM file a secure post trusts; "" for the system's
    std::shared_ptr<ImportantNoticeView> Notice;  // may be null: the notice is then not shown
};

// The real machine, identity, store and service; the store writes as `files`
// says, secure posts trust `certificateAuthorities` ("" for the system's).
CheckEnvironment DefaultCheckEnvironment(const AppIdentity& identity, const WriteSetup& files,
                                         std::string certificateAuthorities,
                                         std::shared_ptr<ImportantNoticeView> notice);

// Runs the whole check on the calling thread and sets CheckFinished as its
// last action. A failure to read or write the run count or the installed
// version propagates and leaves CheckFinished false, so the window never
// offers a command that would write through a store that does not work.
void RunUpdateCheck(const CheckEnvironment& environment, UpdateCheckState& state);

// Writes "ShowUpdate" (0 or 1) through the store the check opened.
void SetShowUpdate(UpdateCheckState& state, int value);

}  // namespace sorvane
