#pragma once
// The steps the file layer's writers share (the rewrite, the backups and the
// recovery copies): opening, reading, temporaries, naming and overwriting,
// every one of them on open descriptors.
#include "files/fd.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace sorvane::file_detail {

[[noreturn]] void ThrowNotRegular();

struct stat StatFd(int fd);
bool SameFile(const struct stat& a, const struct stat& b);
void SyncOrThrow(int fd);
Fd Duplicate(int fd);

// Opens the regular file `name` in `folder` without following a link there
// and without blocking on a pipe's missing writer or a device; anything that
// is not a regular file is refused. Returns -1 with errno when it cannot be opened.
int OpenRegularAt(int folder, const std::string& name, int flags);

// The whole content of an open file, from its start, whatever its offset.
std::string ReadAll(int fd);

// A name for a temporary file beside `base`, hidden, recognisably ours, and
// short enough for any file name the folder can hold.
std::string TempNameFor(std::string base);

// The one name under which the holder of a file's lock puts the file's new
// content beside it, just before renaming it over the file. Only the lock's
// holder uses it, so one found there while holding the lock was left by a
// program killed between the two steps, and may go.
std::string ReplacementNameFor(const std::string& name);

// An unnamed file in `folder` (named only when it is put in place), or, where
// the file system has no unnamed files, a named one (its name in
// `tempName`). Returns -1 with errno.
int CreateTemp(int folder, const std::string& beside, std::string& tempName, mode_t mode);

// The name under /proc/self/fd by which the system reaches an open
// descriptor's file or folder.
std::string DescriptorPath(int fd);

// Gives an open file the name `name` in `folder`; false with errno when it
// cannot (EEXIST when the name is taken: nothing is ever overwritten).
// `tempName` is the file's present name there, empty for an unnamed file.
bool LinkInto(int fd, int folder, const std::string& tempName, const std::string& name);

// Links met while resolving one path, as the kernel counts them.
inline constexpr int kMaxLinks = 40;

// The names a path passes through, in order, without empty ones and ".".
std::vector<std::string_view> PathComponents(std::string_view path);

// What the symbolic link opened (O_PATH | O_NOFOLLOW) as `linkFd` holds.
std::string ReadLinkAt(int linkFd);

// Takes the exclusive open-file-description lock on the whole file that runs
// of this program hold while they change it: it conflicts with every other
// open of the file that asks for one, in this process too, and not with the
// whole-file locks the log takes (a run may list its own log). Returns 0, or
// the system's error (EAGAIN or EACCES while another holds it).
int TryLockWholeFile(int fd);

// Puts `bytes` into the open file from its start, cuts it to their length
// and makes it durable.
void OverwriteFile(int fd, std::string_view bytes);

}  // namespace sorvane::file_detail
