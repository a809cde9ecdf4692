// INI files for the profile API: the text model (parsing, lookups, edits) and the
// file store (reading, and atomic writes serialised between processes).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"

namespace plat::ini {

// One line of an INI file. The text is kept as read so that lines nobody edits are
// written back unchanged.
struct Line {
    enum Kind { Blank, Section, Entry } kind = Blank;
    // Where the line's bytes (without its line break) stand in the document's bytes as
    // last written, so that a write encodes only the lines made since (a line edited is
    // a line made anew); kNotWritten when it has none.
    static constexpr uint32_t kNotWritten = 0xFFFFFFFF;
    uint32_t writtenAt = kNotWritten;
    std::u16string text;   // without its line break
    bool hasValue = false; // the entry has an '='
    uint32_t writtenSize = 0;
    // Where the name and the value stand in the text: a line holds one string.
    uint32_t nameAt = 0, nameSize = 0, valueAt = 0, valueSize = 0;

    // The section name or the key, trimmed.
    std::u16string_view name() const { return std::u16string_view(text).substr(nameAt, nameSize); }
    // The value of an entry, trimmed, quotes kept.
    std::u16string_view value() const { return std::u16string_view(text).substr(valueAt, valueSize); }
};

// A document's lines. A line put into a section near the start of a large file (a
// printer's section is put first) moves the lines in front of it, not the many behind.
using Lines = std::deque<Line>;

struct Document {
    Lines lines;
    // Where the section headers stand among the lines, in order: a section is looked
    // for among these, not among every line. Every edit keeps it (see Reindex).
    std::vector<uint32_t> headers;
    // Each header's name folded to a number (see NameKey), beside headers: a name is
    // compared only where its number matches.
    std::vector<uint32_t> headerKeys;
    bool utf16 = false;  // the file starts with a UTF-16LE byte-order mark
    std::string written;  // the bytes last written, which the lines' bytes are in
    UINT writtenAs = 0;   // their code page (1200: UTF-16LE)
};

constexpr size_t npos = size_t(-1);

// Lines are split at CR LF, LF or CR. A section header is the text between the first
// '[' and the last ']' of its line; an entry is "key=value" or a bare key.
Document Parse(std::u16string_view text);
// The lines of text, appended to lines (no headers listed).
void ParseInto(std::u16string_view text, Lines* lines);
// Lists the headers of the document's lines again.
void Reindex(Document& doc);
Line MakeLine(std::u16string text);

// The header of the first section of that name (case-insensitive), or npos.
size_t FindSection(const Document& doc, std::u16string_view section);
// The line after the section's last line (the next header or the end).
size_t SectionEnd(const Document& doc, size_t header);
// The first entry of that key in the section starting at header, or npos.
size_t FindKey(const Document& doc, size_t header, std::u16string_view key);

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
