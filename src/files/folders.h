#pragma once
// Folders the program keeps its own files in, and the per-user lock that
// marks a running instance.
#include "files/fd.h"

#include <sys/stat.h>
#include <string>
#include <vector>

namespace sorvane {

// True when a new file named `probeName` can be created in the folder: it is
// created (create-new, so an existing file of that name counts as not
// writable) and removed at once.
bool CanCreateFileIn(const std::u16string& folder, const std::u16string& probeName);

// $XDG_DATA_HOME, or $HOME/.local/share (the home folder from the user
// database when HOME is unset); empty when neither can be found.
std::u16string UserDataBase();

// The user database's home folder of the user the program runs as, plus
// /.local/share, whatever the environment says; empty when it has none.
std::u16string AccountDataBase();

// Where this user's data may go, in the order to try: UserDataBase, then
// AccountDataBase for when the environment names a folder that is not this
// user's own. Empty ones are left out.
std::vector<std::u16string> PerUserDataBases();

// Whether a folder lets users other than its owner add or rename names in
// it: everyone may write it, or a group other than the owner's own
// per-user group (the user's primary group, naming no other member).
bool OthersMayWrite(const struct stat& folder);

// Opens the folder `folder` (an absolute path) for keeping this user's own
// files in, making it and every folder missing on its way (0700) when
// `create`. Refused with an Error that names the folder and the reason
// unless it can be trusted: it is this user's; every folder on the way is
// this user's or the system's (root's), and none that others may write
// unless it is sticky (as /tmp); a symbolic link on the way is this user's
// or the system's. A folder another user can change could swap what the
// program writes there for a link to anything.
Fd OpenOwnFolder(const std::u16string& folder, bool create);

// Creates the folder and every missing folder above it with `mode` (less the
// umask); failures (an existing folder among them) are passed over.
void CreateFolderPath(const std::u16string& folder, unsigned mode = 0777);

// Holds a shared lock on a file of this name in $XDG_RUNTIME_DIR (or, when
// that is not set or not this user's own folder, in the first of
// `fallbackFolders` that is, made when missing) until the process ends. Both folders are opened as by
// OpenOwnFolder, the file without following a link, and used only when it
// is this user's own. Failures are passed over: the lock only marks that an
// instance runs.
void HoldRuntimeLock(const std::u16string& name, const std::vector<std::u16string>& fallbackFolders);

// An exclusive lock on a lock file (created when missing), waited for and
// held while the object lives, for read-modify-write cycles of files that
// are replaced by rename and so cannot carry a lock themselves.
class LockFileHold {
public:
    explicit LockFileHold(const std::u16string& lockPath);

private:
    Fd fd_;  // closing it releases the lock
};

}  // namespace sorvane
