// INI text held in memory: a whole file read as one image, sections and keys found
// in it, the text of a section built line by line, and a section of a file replaced.
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "common/settings/settings.h"
#include "common/system/cmn_ini_hold_internal.h"
#include "platform/win32_fileinfo.h"
#include "common/system/cmn_whole_files.h"
#include "common/system/system_internal.h"

namespace {

// Names are compared in ANSI through a buffer of this size; a name that needs more is
// refused rather than cut, since a cut name would match another section or key.
constexpr int kNameBytes = 522;

// Section text never grows beyond this: one section holds one settings set.
constexpr DWORD kTextLimit = 64u << 20;

// Files larger than this are not read into memory.
constexpr ULONGLONG kImageLimit = 0x7ffffff0u;

struct AnsiName {
    char text[kNameBytes + 2] = {};
    int length = -1;  // -1: refused

    AnsiName() = default;
    explicit AnsiName(LPCWSTR name) {
        if (!name) return;
        CmnWideToAnsi(text, name, int(sizeof text));
        size_t n = strlen(text);
        if (n < size_t(kNameBytes)) length = int(n);
    }
};

inline char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// True when the bytes at p begin with the name (without regard to case). The text
// needs no terminator of its own within the name's length: end bounds it.
bool BeginsWith(const char* p, const char* end, const AnsiName& name) {
    if (end - p < name.length) return false;
    for (int i = 0; i < name.length; ++i) {
        if (Fold(p[i]) != Fold(name.text[i])) return false;
    }
    return true;
}

// The start of the next line, or end.
const char* NextLine(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', size_t(end - p));
    return lf ? static_cast<const char*>(lf) + 1 : end;
}

bool IsHeaderOf(const char* line, const char* end, const AnsiName& name) {
    if (line >= end || *line != '[') return false;
    const char* p = line + 1;
    return BeginsWith(p, end, name) && p + name.length < end && p[name.length] == ']';
}

// The header line of the named section in [text, end), or null.
const char* FindHeader(const char* text, const char* end, const AnsiName& name) {
    if (name.length < 0) return nullptr;
    // A header begins a line with "[": each "[" is looked at, not each line.
    for (const char* p = text; p < end;) {
        const char* open = static_cast<const char*>(std::memchr(p, '[', size_t(end - p)));
        if (!open) return nullptr;
        if ((open == text || open[-1] == '\n') && IsHeaderOf(open, end, name)) return open;
        p = open + 1;
    }
    return nullptr;
}

// The next line of a terminated text; at the terminator the walk stays there.
const char* NextLineZ(const char* p) {
    while (*p && *p != '\n') ++p;
    return *p ? p + 1 : p;
}

WORD UseDefault(LPCWSTR defaultValue, LPWSTR dst, DWORD capacity) {
    if (!dst || capacity == 0) return 0;
    std::memset(dst, 0, size_t(capacity) * sizeof(WCHAR));
    DWORD n = 0;
    for (; defaultValue && defaultValue[n] && n + 1 < capacity; ++n) dst[n] = defaultValue[n];
    return WORD(n);
}

// Appends bytes to the section text, growing it; nothing is added when it cannot grow.
class Appender {
public:
    Appender(CmnIniText* text, DWORD* position) : text_(text), position_(position) {}

    // Room for more bytes and the terminator behind them.
    bool Reserve(size_t more) {
        if (!text_->bytes || *position_ >= text_->capacity) return false;
        size_t need = size_t(*position_) + more + 1;
        if (need <= text_->capacity) return true;
        if (need > kTextLimit) return false;
        size_t grown = size_t(text_->capacity) * 2;
        while (grown < need) grown *= 2;
        if (grown > kTextLimit) grown = kTextLimit;
        auto* bigger = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, grown));
        if (!bigger) return false;
        std::memcpy(bigger, text_->bytes, text_->capacity);
        GlobalFree(text_->bytes);
        text_->bytes = bigger;
        text_->capacity = DWORD(grown);
        return true;
    }

    // Copies bytes, leaving out CR and LF.
    void Put(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') text_->bytes[(*position_)++] = bytes[i];
        }
        text_->bytes[*position_] = 0;
    }

    void PutRaw(const char* bytes, size_t count) {
        std::memcpy(text_->bytes + *position_, bytes, count);
        *position_ += DWORD(count);
        text_->bytes[*position_] = 0;
    }

    void PutLineEnd() {
        text_->bytes[(*position_)++] = '\r';
        text_->bytes[(*position_)++] = '\n';
        text_->bytes[*position_] = 0;
    }

private:
    CmnIniText* text_;
    DWORD* position_;
};

// ANSI text of any length, in a block of its own when it is long.
class AnsiText {
public:
    explicit AnsiText(LPCWSTR text) {
        int chars = cmn::Len(text);
        // Two bytes per UTF-16 unit cover every ANSI code page.
        size_t bytes = size_t(chars) * 2 + 1;
        buffer_ = small_;
        if (bytes > sizeof small_) {
            heap_ = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, bytes));
            buffer_ = heap_;
        }
        if (buffer_) CmnWideToAnsi(buffer_, text ? text : u"", int(bytes));
    }
    ~AnsiText() {
        if (heap_) GlobalFree(heap_);
    }
    AnsiText(const AnsiText&) = delete;
    AnsiText& operator=(const AnsiText&) = delete;

    const char* Get() const { return buffer_; }

private:
    char small_[1024] = {};
    LPSTR heap_ = nullptr;
    LPSTR buffer_ = nullptr;
};

// The thread's hold of a file, while one is active.
thread_local CmnIniFileHold* t_hold = nullptr;

// Room kept in front of the bytes held, for the sections put first.
constexpr DWORD kHoldRoom = 256u << 10;

// The most of a held file's first bytes kept as read, to tell a file rewritten back
// to its bytes (a section put first is one printer's settings).
constexpr DWORD kHeadLimit = 1u << 20;

}  // namespace

// What the file functions below need of a hold.
struct CmnIniHeldAccess {
    // The hold of that path (spelled as it was held), or null.
    static CmnIniFileHold* For(LPCWSTR path) {
        CmnIniFileHold* h = t_hold;
        return h && h->active_ && path && lstrcmpiW(path, h->path_) == 0 ? h : nullptr;
    }
    static LPSTR Bytes(CmnIniFileHold* h, DWORD* size) {
        *size = h->size_;
        return h->bytes_;
    }
    static void Untrace(CmnIniFileHold* h) {
        if (h->head_) GlobalFree(h->head_);
        h->head_ = nullptr;
        h->tailAt_ = 0;
        h->traced_ = false;
    }
    // New bytes go in front of tail, a tail of the bytes held: while it is the file's
    // own bytes where they were read, the file's bytes in front of it are kept first.
    static void Trace(CmnIniFileHold* h, const char* tail) {
        if (!h->traced_) return;
        if (tail < h->read_ + h->tailAt_ || tail > h->read_ + h->readSize_ || tail - h->read_ > ptrdiff_t(kHeadLimit))
            return Untrace(h);
        const DWORD at = DWORD(tail - h->read_);
        if (at <= h->tailAt_) return;
        auto* head = static_cast<LPSTR>(GlobalAlloc(0, at));
        if (!head) return Untrace(h);
        if (h->tailAt_) std::memcpy(head, h->head_, h->tailAt_);
        // The bytes from tailAt_ on are still the file's, where they were read.
        std::memcpy(head + h->tailAt_, h->read_ + h->tailAt_, at - h->tailAt_);
        if (h->head_) GlobalFree(h->head_);
        h->head_ = head;
        h->tailAt_ = at;
    }
    // Whether the bytes held are the file's as read.
    static bool AsRead(const CmnIniFileHold* h) {
        return h->traced_ && h->size_ == h->readSize_ &&
               (h->tailAt_ == 0 || std::memcmp(h->bytes_, h->head_, h->tailAt_) == 0);
    }
    // The held bytes become the runs one after the other; false without memory (the
    // bytes held stay as they were). Where the runs are new bytes in front of a tail
    // of the held bytes (a section put first), the tail stays where it is and the new
    // bytes go into the room in front of it: a large file costs no copy of its own.
    static bool Replace(CmnIniFileHold* h, const CmnByteRun* runs, DWORD count) {
        DWORD last = count;
        while (last > 0 && runs[last - 1].count == 0) --last;
        size_t total = 0;
        for (DWORD i = 0; i < last; ++i) total += runs[i].count;
        if (total > kImageLimit) return false;
        if (last > 0) {
            const char* tail = static_cast<const char*>(runs[last - 1].bytes);
            const size_t front = total - runs[last - 1].count;
            const char* blockEnd = h->bytes_ + h->size_ + 1;
            bool apart = tail >= h->bytes_ && tail + runs[last - 1].count == h->bytes_ + h->size_ &&
                         front <= size_t(tail - h->block_);
            for (DWORD i = 0; apart && i + 1 < last; ++i) {
                const char* p = static_cast<const char*>(runs[i].bytes);
                apart = runs[i].count == 0 || p + runs[i].count <= h->block_ || p >= blockEnd;
            }
            if (apart) {
                Trace(h, tail);
                char* start = h->block_ + (tail - h->block_) - front;
                for (DWORD i = 0, at = 0; i + 1 < last; at += runs[i].count, ++i) {
                    if (runs[i].count) std::memcpy(start + at, runs[i].bytes, runs[i].count);
                }
                h->bytes_ = start;
                h->size_ = DWORD(total);
                h->changed_ = true;
                return true;
            }
        }
        auto* block = static_cast<LPSTR>(GlobalAlloc(0, kHoldRoom + total + 1));
        if (!block) return false;
        Untrace(h);
        size_t at = kHoldRoom;
        for (DWORD i = 0; i < last; ++i) {
            if (runs[i].count) std::memcpy(block + at, runs[i].bytes, runs[i].count);
            at += runs[i].count;
        }
        block[at] = 0;
        GlobalFree(h->block_);
        h->block_ = block;
        h->bytes_ = block + kHoldRoom;
        h->size_ = DWORD(total);
        h->changed_ = true;
        return true;
    }
};

// ---- Loading ----

namespace {
LPSTR ReadImage(LPCWSTR path, int flag);
}  // namespace

// A missing file reads as empty, but is not made: a read leaves no file behind.
LPSTR CmnLoadIniImage(LPCWSTR path, int flag) {
    if (!path || !path[0] || path[1] != u':') return nullptr;
    return ReadImage(path, flag);
}

BOOL CmnFreeIniImage(LPSTR image) {
    if (image) GlobalFree(image);
    return TRUE;
}

// ---- Finding sections and keys ----

LPCSTR CmnIniImageFindSection(LPCWSTR section, LPCSTR image) {
    if (!image || !section) return nullptr;
    AnsiName name(section);
    const char* end = image + strlen(image);
    const char* header = FindHeader(image, end, name);
    return header ? NextLine(header, end) : nullptr;
}

WORD CmnIniImageGetString(LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity, LPCSTR section,
                          DWORD* position) {
    if (!section) {
        if (position) *position = 0;
        return UseDefault(defaultValue, dst, capacity);
    }
    if (!position) return UseDefault(defaultValue, dst, capacity);
    AnsiName name(key);
    if (name.length <= 0) return UseDefault(defaultValue, dst, capacity);
    // The position is the caller's: one that lies past the end of the text starts the
    // search at the section start.
    DWORD offset = *position;
    if (strnlen(section, offset) != offset) offset = 0;

    const char* start = section + offset;
    const char* p = start;
    bool wrapped = false;
    for (;;) {
        if (*p == '[' || *p == 0) {
            if (wrapped) {
                *position = 0;
                return UseDefault(defaultValue, dst, capacity);
            }
            wrapped = true;
            p = section;
            continue;
        }
        if (wrapped && p == start) return UseDefault(defaultValue, dst, capacity);
        // The name holds no zero byte, so the compare stops at the text's terminator.
        if (BeginsWith(p, p + name.length, name) && p[name.length] == '=') {
            const char* value = p + name.length + 1;
            DWORD n = 0;
            while (n + 1 < capacity && value[n] && value[n] != '\r' && value[n] != '\n') ++n;
            if (dst && capacity) CmnAnsiToWideN(dst, int(capacity), value, int(n));
            *position = DWORD(NextLineZ(p) - section);
            return WORD(n);
        }
        p = NextLineZ(p);
    }
}

int CmnIniImageGetInt(LPCWSTR key, int defaultValue, LPCSTR section, DWORD* position) {
    WCHAR text[11] = {};
    if (CmnIniImageGetString(key, u"", text, 11, section, position) == 0) return defaultValue;
    return _wtoi(text);
}

// ---- Building the text of a section ----

BOOL CmnIniTextInit(CmnIniText* text) {
    if (!text) return FALSE;
    text->bytes = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, CMN_INI_TEXT_INITIAL));
    text->capacity = text->bytes ? CMN_INI_TEXT_INITIAL : 0;
    return text->bytes ? TRUE : FALSE;
}

void CmnIniTextFree(CmnIniText* text) {
    if (!text) return;
    if (text->bytes) GlobalFree(text->bytes);
    text->bytes = nullptr;
    text->capacity = 0;
}

BOOL CmnIniImageAddSection(DWORD* position, LPCWSTR name, CmnIniText* text) {
    if (!position || !name || !text) return FALSE;
    if (!name[0]) return TRUE;
    AnsiName ansi(name);
    if (ansi.length < 0) return FALSE;
    Appender out(text, position);
    if (!out.Reserve(size_t(ansi.length) + 4)) return FALSE;
    out.Put("[", 1);
    out.Put(ansi.text, size_t(ansi.length));
    out.Put("]", 1);
    out.PutLineEnd();
    return TRUE;
}

BOOL CmnIniImageAddKey(DWORD* position, LPCWSTR key, LPCWSTR value, CmnIniText* text) {
    if (!position || !key || !value || !text) return FALSE;
    if (!key[0]) return TRUE;
    AnsiName ansiKey(key);
    AnsiText ansiValue(value);
    if (ansiKey.length < 0 || !ansiValue.Get()) return FALSE;
    size_t valueBytes = strlen(ansiValue.Get());
    Appender out(text, position);
    if (!out.Reserve(size_t(ansiKey.length) + valueBytes + 3)) return FALSE;
    out.Put(ansiKey.text, size_t(ansiKey.length));
    out.Put("=", 1);
    out.Put(ansiValue.Get(), valueBytes);
    out.PutLineEnd();
    return TRUE;
}

// ---- Replacing a section of a file ----

BOOL CmnIniLocateSection(LPCSTR bytes, DWORD size, LPCWSTR section, DWORD* begin, DWORD* end) {
    if (begin) *begin = size;
    if (end) *end = size;
    if (!bytes || !section || !begin || !end) return FALSE;
    AnsiName name(section);
    const char* stop = bytes + size;
    const char* header = FindHeader(bytes, stop, name);
    if (!header) return FALSE;
    const char* next = NextLine(header, stop);
    while (next < stop && *next != '[') next = NextLine(next, stop);
    *begin = DWORD(header - bytes);
    *end = DWORD(next - bytes);
    return TRUE;
}

namespace {

// A file open for the rewrite, closed on every path.
struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle() { Close(); }
    void Close() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

struct Block {
    LPSTR bytes = nullptr;
    bool held = false;  // the bytes of a hold, not the block's own
    ~Block() {
        if (bytes && !held) GlobalFree(bytes);
    }
};

BOOL Fail(SettingsContext* ctx, DWORD error) {
    StgSetLastStatus(ctx, LONG(error));
    SetLastError(error);
    return FALSE;
}

// A look at a file's bytes while they are read, a chunk at a time (see BytesLook).
struct BytesLook;
void LookAt(BytesLook* look, const char* bytes, DWORD have, bool done);

// The whole content of the old file; a missing file is empty content. Any other
// failure leaves the error and answers false. With a look, the bytes are read a
// chunk at a time and looked at while the chunk is still in the processor's cache.
bool ReadOld(LPCWSTR path, Block* old, DWORD* size, DWORD* error, DWORD front = 0, BytesLook* look = nullptr) {
    *size = 0;
    CmnIniSettleWrites(path);
    if (CmnIniFileHold* held = CmnIniHeldAccess::For(path)) {
        old->bytes = CmnIniHeldAccess::Bytes(held, size);
        old->held = true;
        return true;
    }
    // What a rewrite puts back comes only from the file judged: its folder is held (a
    // caller's hold of it is counted) while it is read, so the name leads to that file.
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold)) {
        *error = GetLastError();
        return false;
    }
    FileHandle file;
    // Opened as itself and judged through the handle it is read by: a link or a second
    // name put there after the file was judged is refused, never read.
    file.h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        if (*error != ERROR_FILE_NOT_FOUND) return false;
        old->bytes = static_cast<LPSTR>(GlobalAlloc(GMEM_ZEROINIT, SIZE_T(front) + 1));
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return old->bytes != nullptr;
    }
    if (!CmnHandleIsPlainFile(file.h, path)) {
        *error = GetLastError();
        return false;
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.h, &length)) {
        *error = GetLastError();
        return false;
    }
    if (length.QuadPart < 0 || ULONGLONG(length.QuadPart) > kImageLimit) {
        *error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    *size = DWORD(length.QuadPart);
    // Every byte past the room in front is read or set here: the block needs no zeroing
    // (for a preset file of many megabytes the zeroing cost as much as the check).
    old->bytes = static_cast<LPSTR>(GlobalAlloc(0, SIZE_T(front) + *size + 1));
    if (!old->bytes) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    old->bytes[front + *size] = 0;
    constexpr DWORD kLookChunk = 256u << 10;
    DWORD have = 0;
    do {
        const DWORD want = look ? std::min(*size - have, kLookChunk) : *size;
        const int got = want ? CmnReadFileBytes(file.h, old->bytes + front + have, want) : 0;
        if (got != int(want)) {
            // A short read: the file changed size while it was read.
            *error = got < 0 ? GetLastError() : DWORD(ERROR_READ_FAULT);
            return false;
        }
        have += want;
        if (look) LookAt(look, old->bytes + front, have, have == *size);
    } while (have < *size);
    return true;
}

// The image of a file (CmnLoadIniImage): the bytes a hold has of it, or the file's own,
// read as a rewrite reads them, in its folder held through the handle of the file
// judged, so that a link put at its name at any time is never read.
LPSTR ReadImage(LPCWSTR path, int flag) {
    Block content;
    DWORD size = 0, error = 0;
    if (!ReadOld(path, &content, &size, &error)) {
        SetLastError(error);
        return nullptr;
    }
    if (flag && size < 65536) return nullptr;
    if (!content.held) {
        LPSTR image = content.bytes;
        content.bytes = nullptr;
        return image;
    }
    auto* image = static_cast<LPSTR>(GlobalAlloc(0, SIZE_T(size) + 1));
    if (image) {
        std::memcpy(image, content.bytes, size);
        image[size] = 0;
    }
    return image;
}

// Bytes as they stand, ending with a line end.
bool AppendRaw(CmnIniText* text, DWORD* position, const char* bytes, size_t count) {
    Appender out(text, position);
    if (!out.Reserve(count + 2)) return false;
    out.PutRaw(bytes, count);
    if (count && bytes[count - 1] != '\n') out.PutLineEnd();
    return true;
}

// True when the runs one after the other are exactly the bytes.
bool RunsMatch(const CmnByteRun* runs, DWORD count, const char* bytes, DWORD size) {
    size_t at = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (runs[i].count > size - at || std::memcmp(bytes + at, runs[i].bytes, runs[i].count) != 0) return false;
        at += runs[i].count;
    }
    return at == size;
}

// Replaces the file with the runs whole: a failure on the way leaves the old file
// as it was. A file that already holds those bytes is not written again: a large
// settings file whose section stays the same costs no rewrite.
BOOL WriteReplacement(SettingsContext* ctx, LPCWSTR path, const CmnByteRun* runs, DWORD count, const char* old,
                      DWORD oldSize) {
    if (oldSize > 0 && RunsMatch(runs, count, old, oldSize)) return TRUE;
    if (CmnIniFileHold* held = CmnIniHeldAccess::For(path))
        return CmnIniHeldAccess::Replace(held, runs, count) ? TRUE : Fail(ctx, ERROR_NOT_ENOUGH_MEMORY);
    return CmnWriteWholeFile(path, runs, count) ? TRUE : Fail(ctx, GetLastError());
}

// The old content of the file and where the section stands in it.
struct OldFile {
    Block content;
    DWORD size = 0;
    DWORD begin = 0;
    DWORD end = 0;
    bool found = false;
};

bool ReadSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, OldFile* old) {
    DWORD error = 0;
    if (!ReadOld(path, &old->content, &old->size, &error)) {
        Fail(ctx, error);
        return false;
    }
    old->found = CmnIniLocateSection(old->content.bytes, old->size, section, &old->begin, &old->end);
    return true;
}

// True when one of the key lines sets the key that the line at p begins with.
bool SetsKeyOf(const char* p, const char* end, const char* keys, const char* keysEnd) {
    const char* equals = static_cast<const char*>(std::memchr(p, '=', size_t(end - p)));
    if (!equals || equals == p) return false;
    size_t length = size_t(equals - p);
    for (const char* k = keys; k < keysEnd; k = NextLine(k, keysEnd)) {
        if (size_t(keysEnd - k) <= length || k[length] != '=') continue;
        size_t i = 0;
        while (i < length && Fold(k[i]) == Fold(p[i])) ++i;
        if (i == length) return true;
    }
    return false;
}

}  // namespace

BOOL CmnIniFileReplaceSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR text, DWORD length) {
    if (!path || !path[0] || !section || (!text && length)) return Fail(ctx, ERROR_INVALID_PARAMETER);
    if (AnsiName(section).length < 0) return Fail(ctx, ERROR_INVALID_PARAMETER);
    // The old file is read and the new one put in place in the folder held.
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold)) return Fail(ctx, GetLastError());
    OldFile old;
    if (!ReadSection(ctx, path, section, &old)) return FALSE;
    // A section text without a final line end would join the next line of the file.
    bool addLineEnd = length > 0 && text[length - 1] != '\n';
    const CmnByteRun runs[] = {
        {text, length},
        {"\r\n", addLineEnd ? 2u : 0u},
        {old.content.bytes, old.begin},
        {old.content.bytes + old.end, old.size - old.end},
    };
    return WriteReplacement(ctx, path, runs, 4, old.content.bytes, old.size);
}

BOOL CmnIniFileMergeSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCSTR keys, DWORD length) {
    const CmnIniSectionKeys one{section, keys, length};
    return CmnIniFileMergeSections(ctx, path, &one, 1);
}

BOOL CmnIniFileMergeSections(SettingsContext* ctx, LPCWSTR path, const CmnIniSectionKeys* sections, int count) {
    if (!path || !path[0] || !sections || count < 1 || count > CMN_INI_MERGE_LIMIT) {
        return Fail(ctx, ERROR_INVALID_PARAMETER);
    }
    for (int i = 0; i < count; ++i) {
        const CmnIniSectionKeys& s = sections[i];
        if (!s.section || (!s.keys && s.length) || AnsiName(s.section).length < 0) {
            return Fail(ctx, ERROR_INVALID_PARAMETER);
        }
        for (int j = 0; j < i; ++j) {
            if (lstrcmpiW(sections[j].section, s.section) == 0) return Fail(ctx, ERROR_INVALID_PARAMETER);
        }
    }
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold)) return Fail(ctx, GetLastError());
    Block content;
    DWORD size = 0, error = 0;
    if (!ReadOld(path, &content, &size, &error)) return Fail(ctx, error);

    // The sections, each its header, its old lines that its keys do not set and its key
    // lines; then the rest of the old file in its order.
    struct Range {
        DWORD begin, end;
    };
    Range found[CMN_INI_MERGE_LIMIT];
    int foundCount = 0;
    CmnIniText merged{};
    if (!CmnIniTextInit(&merged)) return Fail(ctx, ERROR_NOT_ENOUGH_MEMORY);
    DWORD position = 0;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        const CmnIniSectionKeys& s = sections[i];
        Range r{size, size};
        bool located = CmnIniLocateSection(content.bytes, size, s.section, &r.begin, &r.end);
        ok = CmnIniImageAddSection(&position, s.section, &merged);
        const char* stop = content.bytes + r.end;
        const char* line = located ? NextLine(content.bytes + r.begin, stop) : stop;
        for (; ok && line < stop; line = NextLine(line, stop)) {
            const char* next = NextLine(line, stop);
            if (SetsKeyOf(line, next, s.keys, s.keys + s.length)) continue;
            ok = AppendRaw(&merged, &position, line, size_t(next - line));
        }
        ok = ok && AppendRaw(&merged, &position, s.keys, s.length);
        if (located) {
            // In the order of the file, for the runs of what lies between them.
            int at = foundCount++;
            while (at > 0 && found[at - 1].begin > r.begin) {
                found[at] = found[at - 1];
                --at;
            }
            found[at] = r;
        }
    }
    BOOL result = FALSE;
    if (ok) {
        CmnByteRun runs[CMN_INI_MERGE_LIMIT + 2];
        DWORD runCount = 0;
        runs[runCount++] = {merged.bytes, position};
        DWORD from = 0;
        for (int i = 0; ok && i < foundCount; ++i) {
            // Two names that read alike in ANSI find the same section: no merge of both.
            ok = found[i].begin >= from;
            runs[runCount++] = {content.bytes + from, ok ? found[i].begin - from : 0};
            from = found[i].end;
        }
        runs[runCount++] = {content.bytes + from, size - from};
        result = ok ? WriteReplacement(ctx, path, runs, runCount, content.bytes, size) : Fail(ctx, ERROR_INVALID_PARAMETER);
    } else {
        Fail(ctx, ERROR_NOT_ENOUGH_MEMORY);
    }
    CmnIniTextFree(&merged);
    return result;
}

namespace {

// A section name as the INI helpers write it ("[" and "]" become ","), in ANSI.
struct CleanAnsiName {
    AnsiName ansi;
    explicit CleanAnsiName(LPCWSTR name) {
        WCHAR cleaned[kNameBytes + 1];
        if (!name || lstrlenW(name) >= kNameBytes) return;
        lstrcpynW(cleaned, name, kNameBytes + 1);
        ansi = AnsiName(CmnCleanSectionName(cleaned));
    }
};

bool SameName(const AnsiName& a, const AnsiName& b) {
    return a.length == b.length && BeginsWith(a.text, a.text + a.length, b);
}

// The end of the section whose header line begins at header: the next header or end.
const char* SectionEnd(const char* header, const char* end) {
    const char* next = NextLine(header, end);
    while (next < end && *next != '[') next = NextLine(next, end);
    return next;
}

// The first header of either name at or behind p, or null.
const char* NextHeaderOf(const char* p, const char* end, const AnsiName& a, const AnsiName& b) {
    const char* first = FindHeader(p, end, a);
    const char* second = FindHeader(p, end, b);
    if (!first) return second;
    return second && second < first ? second : first;
}

}  // namespace

BOOL CmnIniFileMoveSection(SettingsContext* ctx, LPCWSTR path, LPCWSTR from, LPCWSTR to, BOOL* moved) {
    if (moved) *moved = FALSE;
    const CleanAnsiName source(from), target(to);
    if (!path || !path[0] || source.ansi.length <= 0 || target.ansi.length <= 0)
        return Fail(ctx, ERROR_INVALID_PARAMETER);
    if (SameName(source.ansi, target.ansi)) return TRUE;
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold)) return Fail(ctx, GetLastError());
    Block content;
    DWORD size = 0, error = 0;
    if (!ReadOld(path, &content, &size, &error)) return Fail(ctx, error);
    const char* bytes = content.bytes;
    const char* end = bytes + size;
    const char* moving = FindHeader(bytes, end, source.ansi);
    if (!moving) return TRUE;

    // The file is the runs between the sections of either name, which go; the section
    // that moves keeps its lines behind the new header (a line end added when the file
    // ended without one).
    DWORD sections = 0;
    for (const char* h = NextHeaderOf(bytes, end, source.ansi, target.ansi); h;
         h = NextHeaderOf(SectionEnd(h, end), end, source.ansi, target.ansi))
        ++sections;
    // A run in front of each section that goes; the moved one's header, lines and line
    // end; the rest of the file.
    CmnGlobalBlock runsBlock(GlobalAlloc(GMEM_ZEROINIT, (SIZE_T(sections) + 4) * sizeof(CmnByteRun)));
    auto* runs = runsBlock.As<CmnByteRun>();
    if (!runs) return Fail(ctx, ERROR_NOT_ENOUGH_MEMORY);
    char header[kNameBytes + 4];
    header[0] = '[';
    std::memcpy(header + 1, target.ansi.text, size_t(target.ansi.length));
    std::memcpy(header + 1 + target.ansi.length, "]\r\n", 3);
    DWORD count = 0;
    const char* p = bytes;
    for (const char* h = NextHeaderOf(p, end, source.ansi, target.ansi); h;
         h = NextHeaderOf(p, end, source.ansi, target.ansi)) {
        runs[count++] = {p, DWORD(h - p)};
        p = SectionEnd(h, end);
        if (h != moving) continue;
        const char* lines = NextLine(h, end);
        runs[count++] = {header, DWORD(target.ansi.length) + 4};
        runs[count++] = {lines, DWORD(p - lines)};
        if (p == end && lines < end && end[-1] != '\n') runs[count++] = {"\r\n", 2};
    }
    runs[count++] = {p, DWORD(end - p)};
    if (!WriteReplacement(ctx, path, runs, count, bytes, size)) return FALSE;
    if (moved) *moved = TRUE;
    return TRUE;
}

// ---- A file held for a run of rewrites ----

CmnIniFileHold::CmnIniFileHold(SettingsContext* ctx, LPCWSTR path, const LPCWSTR* sections, int count)
    : ctx_(ctx), sections_(sections), sectionCount_(sections ? count : 0) {
    if (t_hold || !path || !path[0] || !cmn::CopyFits(path_, CMN_PATH_CCH, cmn::View(path))) return;
    Reload();
}

BOOL CmnIniFileHold::Commit() {
    if (!active_) return TRUE;
    active_ = false;
    t_hold = nullptr;
    BOOL result = TRUE;
    if (changed_ && !CmnIniHeldAccess::AsRead(this)) {
        const CmnByteRun run{bytes_, size_};
        result = CmnWriteWholeFile(path_, &run, 1) ? TRUE : Fail(ctx_, GetLastError());
    }
    GlobalFree(block_);
    block_ = bytes_ = read_ = nullptr;
    size_ = readSize_ = 0;
    changed_ = false;
    CmnIniHeldAccess::Untrace(this);
    return result;
}

CmnIniHeldFile::CmnIniHeldFile(SettingsContext* ctx, LPCWSTR path)
    : hold_(t_hold ? nullptr : new (std::nothrow) CmnIniFileHold(ctx, path)) {}

CmnIniHeldFile::~CmnIniHeldFile() { delete hold_; }

BOOL CmnIniFileHold::BytesAreCanonical() const {
    if (!active_) return FALSE;
    // While traced, the bytes held are new bytes in front of the bytes read from
    // tailAt_ on, where they were read. Those start a line of canonical bytes (which
    // end with a line break) and so are canonical by themselves; the new bytes in
    // front are when they are canonical by themselves, ending with a line break.
    if (traced_ && canonicalRead_ && (tailAt_ == 0 || read_[tailAt_ - 1] == '\n')) {
        const DWORD front = size_ - (readSize_ - tailAt_);
        return front == 0 ? TRUE : CmnIniBytesAreCanonical(bytes_, front);
    }
    return CmnIniBytesAreCanonical(bytes_, size_);
}

// ---- Reading a file's bytes as the profile functions read them ----

namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t'; }

bool SameNoCase(const char* a, const char* aEnd, const char* b, size_t bLength) {
    if (size_t(aEnd - a) != bLength) return false;
    for (size_t i = 0; i < bLength; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

}  // namespace

namespace {

// The canonical look at whole blocks, from the start: the bytes passed (a multiple
// of the block), or fewer where a block holds a wrong byte. A byte is wrong where it
// is zero or high, or where it is a line feed and the byte in front of it no carriage
// return, or the other way round (the block shifted by a byte, the last byte of the
// block before in front; in front of the first byte stands last). Lines are short, so a look at each
// line end byte by byte would cost most of the pass: the wrong bytes of four blocks
// are gathered and looked at once.
DWORD CanonicalBlocks16(const char* bytes, DWORD size, char last) {
    const __m128i zero = _mm_setzero_si128(), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i before = _mm_set1_epi8(last);
    auto wrong = [&](DWORD at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i front = _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(before, 15));
        before = v;
        const __m128i ends = _mm_xor_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(front, cr));
        return _mm_or_si128(_mm_or_si128(ends, _mm_cmpeq_epi8(v, zero)), v);
    };
    DWORD i = 0;
    for (; size - i >= 64; i += 64) {
        // In turn: each block needs the one in front of it.
        __m128i bad = wrong(i);
        bad = _mm_or_si128(bad, wrong(i + 16));
        bad = _mm_or_si128(bad, wrong(i + 32));
        bad = _mm_or_si128(bad, wrong(i + 48));
        if (_mm_movemask_epi8(bad) != 0) return i;
    }
    for (; size - i >= 16; i += 16) {
        if (_mm_movemask_epi8(wrong(i)) != 0) return i;
    }
    return i;
}

// The same, 32 bytes a block, where the processor has the instructions.
__attribute__((target("avx2"))) DWORD CanonicalBlocks32(const char* bytes, DWORD size, char last) {
    const __m256i zero = _mm256_setzero_si256(), cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    __m256i before = _mm256_set1_epi8(last);
    DWORD i = 0;
    for (; size - i >= 128; i += 128) {
        __m256i bad = zero;
        for (DWORD at = i; at < i + 128; at += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
            // The 32 bytes in front of each byte: the last of the block before, then v's.
            const __m256i front = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 15);
            before = v;
            const __m256i ends = _mm256_xor_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(front, cr));
            bad = _mm256_or_si256(bad, _mm256_or_si256(_mm256_or_si256(ends, _mm256_cmpeq_epi8(v, zero)), v));
        }
        if (_mm256_movemask_epi8(bad) != 0) return i;
    }
    return i;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The canonical look at the bytes from to to of a run (the byte in front of from, if
// any, is the one in front of the first): the wide blocks first; the narrow ones and
// then the bytes one by one go on from where they ended, or from the start of the
// block with a wrong byte. The run's last line break is not asked for.
bool CanonicalPart(const char* bytes, DWORD from, DWORD to) {
    DWORD i = from;
    if (HasAvx2()) i += CanonicalBlocks32(bytes + i, to - i, i > 0 ? bytes[i - 1] : 0);
    i += CanonicalBlocks16(bytes + i, to - i, i > 0 ? bytes[i - 1] : 0);
    for (; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0 || c >= 0x80) return false;
        if ((c == '\n') != (i > 0 && bytes[i - 1] == '\r')) return false;
    }
    return true;
}

}  // namespace

BOOL CmnIniBytesAreCanonical(LPCSTR bytes, DWORD size) {
    if (!bytes) return FALSE;
    return CanonicalPart(bytes, 0, size) && (size == 0 || bytes[size - 1] == '\n') ? TRUE : FALSE;
}

BOOL CmnIniBytesMayHaveSection(LPCSTR bytes, DWORD size, LPCWSTR section) {
    return CmnIniBytesMayHaveSections(bytes, size, &section, 1) != 0 ? TRUE : FALSE;
}

namespace {

// The look for the headers of sections of some names (see CmnIniBytesMayHaveSections)
// over a file's bytes as far as they are known.
struct HeaderLook {
    AnsiName names[CMN_INI_SECTION_NAMES];
    int count = 0;
    DWORD all = 0;
    DWORD may = 0;
    HeaderLook(const LPCWSTR* sections, int wanted) {
        count = std::min(wanted, CMN_INI_SECTION_NAMES);
        all = count > 0 ? (DWORD(1) << count) - 1 : 0;
        if (!sections) {
            may = all;
            return;
        }
        // Names that cannot be compared may be there.
        for (int i = 0; i < count; ++i) {
            if (!sections[i] || (names[i] = AnsiName(sections[i])).length < 0) may |= DWORD(1) << i;
        }
    }
    // Looks at the headers that start from `from` on in the bytes that start at bytes,
    // each of whose lines ends before end (or at the file's end).
    void Over(const char* bytes, const char* from, const char* end) {
        // A byte-order mark or any other leading byte of another encoding: the bytes say nothing sure.
        if (from == bytes && from < end && static_cast<unsigned char>(*from) >= 0x80) {
            may = all;
            return;
        }
        // A header is a line (ended by a carriage return or a line feed) whose first byte
        // other than a blank is "[": each "[" is looked at, not each line, and once for
        // every name.
        for (from = static_cast<const char*>(std::memchr(from, '[', size_t(end - from))); from && may != all;
             from = from + 1 < end ? static_cast<const char*>(std::memchr(from + 1, '[', size_t(end - from - 1)))
                                   : nullptr) {
            const char* start = from;
            while (start > bytes && IsBlankByte(start[-1])) --start;
            if (start > bytes && start[-1] != '\r' && start[-1] != '\n') continue;
            const char* lineEnd = from;
            while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
            const char* to = lineEnd;
            while (to > from && IsBlankByte(to[-1])) --to;
            // A header with bytes of a double-byte code page may end elsewhere than it seems.
            for (const char* c = from; c < to; ++c) {
                if (static_cast<unsigned char>(*c) >= 0x80) {
                    may = all;
                    return;
                }
            }
            // The name runs to the last "]" of the line; a line without one names the rest.
            const char* close = to;
            while (close > from + 1 && close[-1] != ']') --close;
            const char* nameEnd = close > from + 1 ? close - 1 : to;
            const char* nameStart = from + 1;
            while (nameStart < nameEnd && IsBlankByte(*nameStart)) ++nameStart;
            while (nameEnd > nameStart && IsBlankByte(nameEnd[-1])) --nameEnd;
            for (int i = 0; i < count; ++i) {
                if (!(may & (DWORD(1) << i)) && SameNoCase(nameStart, nameEnd, names[i].text, size_t(names[i].length)))
                    may |= DWORD(1) << i;
            }
        }
    }
};

}  // namespace

DWORD CmnIniBytesMayHaveSections(LPCSTR bytes, DWORD size, const LPCWSTR* sections, int count) {
    if (count < 1) return 0;
    HeaderLook look(sections, count);
    if (!bytes) return look.all;
    look.Over(bytes, bytes, bytes + size);
    return look.may;
}

namespace {

// The looks a hold makes at the bytes of its file as they are read: whether they are
// canonical, and which of the sections asked for they may have.
struct BytesLook {
    HeaderLook headers;
    bool canonical = true;
    DWORD checked = 0;  // bytes looked at for the canonical look
    DWORD looked = 0;   // bytes looked at for the headers: every line of them whole
    BytesLook(const LPCWSTR* sections, int count) : headers(sections, count) {}
};

void LookAt(BytesLook* look, const char* bytes, DWORD have, bool done) {
    if (look->canonical) look->canonical = CanonicalPart(bytes, look->checked, have);
    look->checked = have;
    if (done) look->canonical = look->canonical && (have == 0 || bytes[have - 1] == '\n');
    HeaderLook& headers = look->headers;
    if (headers.may == headers.all) return;  // nothing more to look for (or nothing asked)
    // The lines read whole: up to the last line break read, all of them at the end.
    DWORD upTo = have;
    while (!done && upTo > look->looked && bytes[upTo - 1] != '\r' && bytes[upTo - 1] != '\n') --upTo;
    if (upTo > look->looked) headers.Over(bytes, bytes + look->looked, bytes + upTo);
    look->looked = upTo;
}

}  // namespace

// Reads the file held again, looking at its bytes as they come in (see BytesLook).
void CmnIniFileHold::Reload() {
    if (t_hold && t_hold != this) return;
    if (block_) GlobalFree(block_);
    block_ = bytes_ = nullptr;
    size_ = 0;
    active_ = changed_ = canonicalRead_ = false;
    present_ = 0;
    CmnIniHeldAccess::Untrace(this);
    t_hold = nullptr;
    Block content;
    DWORD error = 0;
    BytesLook look(sections_, sectionCount_);
    if (!ReadOld(path_, &content, &size_, &error, kHoldRoom, &look)) {
        size_ = 0;
        return;
    }
    present_ = look.headers.may;
    canonicalRead_ = look.canonical;
    block_ = content.bytes;
    bytes_ = read_ = block_ + kHoldRoom;
    readSize_ = size_;
    content.bytes = nullptr;
    active_ = traced_ = true;
    t_hold = this;
}
