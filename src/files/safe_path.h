#pragma once
// Reaching a file through folders that other users may change while we act.
//
// A path is resolved once, component by component, into an open folder and a
// name in it; everything done to the file afterwards (open, lock, temporary,
// rename, backup, version check) goes through that folder's descriptor, so a
// folder swapped for a link halfway cannot send a step elsewhere. A symbolic
// link is followed only when this user owns it, or when its owner owns both
// the folder that holds it and what it leads to: the rule the kernel applies
// in sticky folders, applied in every folder. A link another user planted
// towards someone else's file is refused.
#include "files/fd.h"
#include "files/fileio.h"

#include <string>

namespace sorvane {

// An open folder and a name in it.
struct PathInFolder {
    Fd folder;  // opened with O_PATH
    std::string name;      // one component; never a link that was to be followed
};

// Resolves `native` (relative paths from the working folder). Links among its
// folders are followed under the rule above, and so is a link at its end
// when `followLast`. The name at the end need not exist. Throws Error: the
// system's reason, or kLinkOfAnotherUser.
PathInFolder ResolvePath(const std::string& native, bool followLast);

// Opens `native` in one call when no symbolic link is on its way (with
// O_NOFOLLOW in `flags`, not at its end either): the common case, which
// needs no walk. Returns -1 when a link is on the way or the system cannot
// tell, so that the caller walks the path under the rule above; throws the
// system's error when the path cannot be opened for another reason.
int OpenWithoutLinks(const std::string& native, int flags);

// Which file an open descriptor is.
FileIdentity IdentityOfFd(int fd);

inline constexpr const char kLinkOfAnotherUser[] = "Refused to follow a symbolic link that another user owns";
inline constexpr const char kFolderChanged[] = "The folder was changed by another program";

}  // namespace sorvane
