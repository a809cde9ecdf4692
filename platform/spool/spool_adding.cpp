// The lock of a printer's add. From the printer's row to its default DEVMODE the
// adding process holds it; a process that ends, killed or not, drops it with its
// descriptors, so that a printer still marked initialising while no one holds its
// lock was left by an add that ended part-way.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/spool/spool_internal.h"

namespace plat::spool {

AddLock::~AddLock() { Release(false); }

bool AddLock::Take(int64_t printerId) {
    Release(false);
    const std::string root = RootDir();
    if (root.empty()) return false;
    const std::string folder = root + "/kernel/adding";
    if (mkdir((root + "/kernel").c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    path_ = folder + "/" + std::to_string(printerId) + ".lock";
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A lock is per open file: a second take in this process fails as another's does.
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
}

void AddLock::Release(bool finished) {
    if (fd_ < 0) return;
    // Removed while held: whoever opened it meanwhile finds the add finished once the
    // lock is theirs.
    if (finished) unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

}  // namespace plat::spool
