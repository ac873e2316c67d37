#pragma once
// The recovery copy behind a rewrite in place, for the file layer's own use:
// the original bytes and the proof that putting them back is right, durable
// in the recovery folder before the first byte of the file is overwritten.
#include "files/fd.h"
#include "files/fileio.h"

#include <string>
#include <string_view>

namespace sorvane::file_detail {

class RecoveryCopy {
public:
    // In `recoveryFolder` (empty: the system's temporary folder for this
    // user). `target` is the file's absolute path; `replacement` the content
    // about to be written over `original`.
    RecoveryCopy(const std::u16string& recoveryFolder, std::string target, FileIdentity identity,
                 std::string_view original, std::string_view replacement);
    // Once the rewrite is over (done, or undone): the copy goes, and the
    // folder with it when it holds nothing else.
    void Drop();

private:
    void Create(const std::string& trailer, std::string_view original, std::string_view replacement);

    std::string folderNative_;
    Fd folder_;
    std::string name_;
    // Held open and locked while the rewrite goes on.
    Fd fd_;
};

}  // namespace sorvane::file_detail
