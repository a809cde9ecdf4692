// Whole files written in one step. The new content goes into an unnamed file in the
// target's folder, which takes the target's name only once it is complete and on
// disk: readers see the old file or the new one, never a part, and a writer that
// fails or is killed leaves the target as it was and no file of its own behind.
// Only platform/ includes this.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>

namespace plat {

class WholeFile {
public:
    WholeFile() = default;
    ~WholeFile();  // a file that was not committed is discarded
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Starts the new content of the host file `target`. Each call answers 0 or an
    // errno value; after a failure the file is discarded and later calls fail.
    int Begin(const std::string& target);
    int Write(const void* data, size_t size);
    // Appends everything an open file holds, from its start.
    int CopyFrom(int fd);
    // Gives the file its mode and write time (null: now), puts it on disk and in
    // place of the target. placed (may be null) receives the new file's status as
    // it was complete, before it took the target's name.
    int Commit(mode_t mode, const struct timespec* writeTime = nullptr, struct stat* placed = nullptr);
    // As Commit, for a file that must not replace another: EEXIST (and the file
    // discarded) when the target's name is taken.
    int CommitNew(mode_t mode);

private:
    int Fail(int error);
    void Discard();
    int Place(mode_t mode, const struct timespec* writeTime, bool replace, struct stat* placed);
    // Writes the bytes held back; 0 or an errno value (and the file discarded).
    int Flush();
    int WriteThrough(const void* data, size_t size);

    std::string target_, folder_;
    std::string staged_;  // the name the new file has while it is not yet the target's
    int fd_ = -1;
    // Small writes are held back and written a block at a time (no block when it
    // cannot be had: every write goes straight to the file).
    std::unique_ptr<char[]> block_;
    size_t held_ = 0;
    uint64_t written_ = 0;  // bytes of the new file written so far
};

// The whole content of a host file in one step; 0 or an errno value.
int WriteWholeFile(const std::string& target, const void* data, size_t size, mode_t mode);
// A copy of everything an open file holds as the whole content of target.
int CopyWholeFile(int from, const std::string& target, mode_t mode, const struct timespec* writeTime);
// Moves a complete host file over target: its content on disk, then its new name,
// then both folders' entries; across file systems a whole copy, then the source
// removed. 0 or an errno value; a move that fails leaves target as it was
// (only the removal of a copied source fails after it).
int MoveWholeFile(const std::string& from, const std::string& target);

// Puts a host folder's entries on disk (the names that were added, renamed or
// removed in it), so that a rename in it outlasts a crash of the machine.
void SyncFolder(const std::string& folder);

}  // namespace plat
