#include "app/instance_lock.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace sorvane {

void HoldInstanceLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = runtime && *runtime ? runtime : (temp && *temp ? temp : "/tmp");
    // The descriptor stays open until the process ends; a shared lock lets every instance hold it.
    const int fd = ::open((folder + "/ZANDREL_Sorvane").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::flock(fd, LOCK_SH | LOCK_NB);
}

}  // namespace sorvane
