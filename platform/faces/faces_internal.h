// What the platform's own font users share with the faces: the one FreeType
// library and the lock every FreeType and fontconfig call is made under, and
// fontconfig's match of a family to a file. Only platform/ includes this.
#pragma once

#include <mutex>
#include <string>

typedef struct FT_LibraryRec_* FT_Library;

namespace plat::faces {

// Held around every FreeType and fontconfig call of the process.
std::mutex& FreeTypeMutex();
// The process's FreeType library (null when it cannot start); call under the lock.
FT_Library Library();

// The file (and face index in it) that fontconfig matches best to a family, a
// weight and a slant; `generic` (monospace, serif, sans-serif or null) stands in
// for a family the machine does not know. Call under the lock.
bool MatchFile(const std::u16string& family, long weight, bool italic, const char* generic, std::string* file,
               int* index, std::u16string* found);

}  // namespace plat::faces
