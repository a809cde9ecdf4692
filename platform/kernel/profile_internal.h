// INI files for the profile API: the text model (parsing, lookups, edits) and the
// file store (reading, and atomic writes serialised between processes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"

namespace plat::ini {

// A document is the file's bytes, as read or as the edits left them, and where its
// lines stand in them: what a write writes is the bytes themselves, and a line's
// text is read from its bytes when a call asks for it (the bytes of a line are
// decoded alone: a line break is never part of a character).

// Room for a document's bytes, lines and headers. Any but a small one has pages of
// its own, as the system heap gives a large block: a document is kept between calls
// and read again as its file grows, and on the C heap (which keeps what is freed, see
// the heap in kernel_core.cpp) it would stand above a large block that another part
// of the process frees and takes again a little larger, which then cannot take its
// old place.
void* TakeRoom(size_t bytes);
void GiveRoom(void* room, size_t bytes);

template <class T>
struct Room {
    using value_type = T;
    Room() = default;
    template <class U>
    Room(const Room<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(TakeRoom(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { GiveRoom(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Room<U>&) const {
        return true;
    }
};

using Bytes = std::basic_string<char, std::char_traits<char>, Room<char>>;

// One line: its size in bytes and its kind; it starts where the line before it ends.
struct Line {
    enum Kind : uint8_t { Blank, Section, Entry };
    uint32_t size = 0;  // its bytes, without the line break
    Kind kind = Blank;
    uint8_t brk = 0;    // the bytes of its line break (CR LF, LF, CR; none at the end of the file)
};

using Lines = std::vector<Line, Room<Line>>;

// A section header: its line, where its bytes start, and its name folded to a number
// (see NameKey), so that a name is compared only where its number matches.
struct Header {
    uint32_t line = 0, at = 0, key = 0;
};

struct Document {
    Bytes bytes;
    Lines lines;
    std::vector<Header, Room<Header>> headers;  // in the order of the lines
    bool utf16 = false;           // the bytes start with a UTF-16LE byte-order mark
    UINT page = 0;                // the ANSI code page the bytes are in
    bool ascii = false;           // in that page every byte below 0x80 reads as the character of its value
    bool plain = false;           // and every byte of the lines is below 0x80
    // Every line ends in CR LF and reads as its text encodes, and no byte stands
    // outside the lines: the bytes are as a write leaves them.
    bool canonical = true;
};

constexpr size_t npos = size_t(-1);

// Lists the lines of doc.bytes (utf16 and page set): lines are split at CR LF, LF or
// CR. A section header is the text between the first '[' and the last ']' of its
// line; an entry is "key=value" or a bare key.
void Parse(Document& doc);
// Whether doc, a document as kept, can take its file read again in the place that
// changed (see Reparse): 7-bit text with CR LF line breaks in the system code page.
bool CanReparse(const Document& doc);
// Takes the file's bytes read again, now doc.bytes, into doc, whose lines are those of
// the oldSize bytes kept before, of which the first prefix and the last suffix bytes
// are the same in both (prefix + suffix no more than either size): the lines both
// share whole at their start and their end are kept and only those between are
// parsed, so that a file another writer changed in one place costs the parse of that
// place alone. False (the lines then stand for nothing: parse the bytes whole) where
// the bytes that changed are other than 7-bit text or the bytes are UTF-16.
bool Reparse(Document& doc, size_t oldSize, size_t prefix, size_t suffix);

// The header (an index into doc.headers) of the first section of that name
// (case-insensitive), or npos.
size_t FindSection(const Document& doc, std::u16string_view section);
// The value of the first entry of that key in the section, trimmed, quotes kept;
// false when the section has no such entry.
bool FindValue(const Document& doc, size_t header, std::u16string_view key, std::u16string* value);

// Value as the read calls give it: one pair of matching quotes stripped.
std::u16string Unquote(std::u16string_view value);

std::vector<std::u16string> SectionNames(const Document& doc);
std::vector<std::u16string> KeyNames(const Document& doc, size_t header);
// "key=value" of each entry (a bare key alone), as GetPrivateProfileSection lists them.
std::vector<std::u16string> SectionEntries(const Document& doc, size_t header);

// Edits; each answers whether the document changed.
bool SetValue(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value);
// Whether SetValue would leave the document as it is.
bool HoldsValue(const Document& doc, std::u16string_view section, std::u16string_view key,
                std::u16string_view value);
bool DeleteKey(Document& doc, std::u16string_view section, std::u16string_view key);
bool DeleteSection(Document& doc, std::u16string_view section);
bool ReplaceSection(Document& doc, std::u16string_view section, const std::vector<std::u16string>& entries);

// The bytes a write writes: each line with a CR LF, in the system code page (or
// UTF-16LE after the byte-order mark). The document's bytes become these.
const Bytes& Encode(Document& doc);

// ---- The file store ----

// The Windows path the profile calls use: a bare file name lives in the Windows
// folder, a missing name means win.ini.
std::u16string ResolvePath(std::u16string_view file);
// Whether ResolvePath answers the name as it is (it names a folder or a drive).
bool PathAsGiven(std::u16string_view file);

// Reads and parses a file. False with *err (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
// ...) when it cannot be read. A file read before comes from memory while nothing
// has changed in the folders its path runs through (see the keeper in
// profile_file.cpp).
bool Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err);

// Reads, edits and writes back a file under an exclusive lock shared by every
// process of the root. edit answers whether it changed the document; a missing file
// starts empty and is created only when something changed. The new file is written
// beside the old one and renamed over it, so that readers see the old file or the
// new one, never a part; the document written is kept as the file's copy. False
// with *err on failure (the old file is left whole).
template <class Edit>
bool Update(std::u16string_view winPath, Edit edit, DWORD* err);

// Update, where unchanged answers whether a document already is as edit would leave
// it: a writable file that the kept copy shows so is left alone without the lock (the
// write then counts as made at that read).
template <class Unchanged, class Edit>
bool UpdateUnless(std::u16string_view winPath, Unchanged unchanged, Edit edit, DWORD* err);

// The non-template part of Update; unchanged may be null.
struct UpdateCalls {
    bool (*edit)(Document&, void*);
    bool (*unchanged)(const Document&, void*);
};
bool UpdateWith(std::u16string_view winPath, const UpdateCalls& calls, void* ctx, DWORD* err);

template <class Edit>
bool Update(std::u16string_view winPath, Edit edit, DWORD* err) {
    UpdateCalls calls{[](Document& d, void* c) { return (*static_cast<Edit*>(c))(d); }, nullptr};
    return UpdateWith(winPath, calls, &edit, err);
}

template <class Unchanged, class Edit>
bool UpdateUnless(std::u16string_view winPath, Unchanged unchanged, Edit edit, DWORD* err) {
    struct Both {
        Unchanged& unchanged;
        Edit& edit;
    } both{unchanged, edit};
    UpdateCalls calls{[](Document& d, void* c) { return static_cast<Both*>(c)->edit(d); },
                      [](const Document& d, void* c) { return static_cast<Both*>(c)->unchanged(d); }};
    return UpdateWith(winPath, calls, &both, err);
}

}  // namespace plat::ini
