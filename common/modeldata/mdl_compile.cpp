// The compile loop of a model description, the compile unit with its memory and
// indexes, and the record of why the last compilation failed.
#include <cstring>
#include <initializer_list>

#include "common/modeldata/mdl_compile_state.h"

namespace {

thread_local MdlCompileError t_lastError;

// Chunks grow with the description: small ones stay cheap, large ones take few chunks.
constexpr size_t kFirstChunkBytes = 16 * 1024;
constexpr size_t kMaxChunkBytes = 256 * 1024;

// Line (from 1) of a byte offset; CR LF, CR and LF each end a line.
DWORD LineOf(const BYTE* view, DWORD offset) {
    DWORD line = 1;
    for (DWORD i = 0; i < offset; ++i) {
        if (view[i] == '\n' || (view[i] == '\r' && (i + 1 >= offset || view[i + 1] != '\n'))) ++line;
    }
    return line;
}

// Records the outcome: the line of lineAt and the statement that begins at
// statementAt (none when it is kNoStatement); neither for success and open failures.
constexpr DWORD kNoStatement = 0xFFFFFFFFu;
void Record(MdlCompileError* err, MdlCompileErrorCode code, LPCWSTR name, const ModelReader* r, DWORD lineAt,
            DWORD statementAt, MdlSyntaxReason syntax) {
    std::memset(err, 0, sizeof *err);
    err->code = code;
    if (name) {
        int i = 0;
        for (; name[i] && i < MAX_PATH - 1; ++i) err->file[i] = name[i];
        err->file[i] = 0;
    }
    if (!r || code == MDL_COMPILE_OK || code == MDL_COMPILE_CANNOT_OPEN) return;
    err->syntax = syntax;
    err->line = LineOf(r->view, lineAt < r->size ? lineAt : r->size);
    if (statementAt == kNoStatement) return;
    DWORD start = statementAt < r->size ? statementAt : r->size;
    DWORD n = 0;
    while (start + n < r->size && n < sizeof err->statement - 1) {
        BYTE c = r->view[start + n];
        if (c == '\r' || c == '\n') break;
        err->statement[n++] = c ? char(c) : ' ';
    }
    err->statement[n] = 0;
}

// Offset of the description's last byte that is not a line end, so that the
// line reported for a missing group is the last line written.
DWORD LastLineOffset(const ModelReader* r) {
    DWORD at = r->size;
    while (at > 0 && (r->view[at - 1] == '\r' || r->view[at - 1] == '\n')) --at;
    return at ? at - 1 : 0;
}

// Compiles from a reader; openFailure says why there is none.
ModelCompileUnit* CompileFrom(ModelReader* reader, MdlCompileErrorCode openFailure, LPCWSTR name,
                              MdlCompileError* err, DWORD flags) {
    MdlCompileError local;
    if (!reader) {
        Record(&local, openFailure, name, nullptr, 0, kNoStatement, MDL_SYNTAX_NONE);
    } else {
        ModelStatement* st = MdlNewStatement();
        ModelCompileUnit* unit = st ? MdlNewCompileUnit() : nullptr;
        MdlCompileErrorCode code = MDL_COMPILE_NO_MEMORY;
        MdlSyntaxReason syntax = MDL_SYNTAX_NONE;
        DWORD lineAt = 0, statementAt = 0;
        DWORD blockStart = 0;  // the OpenUI of the open setting block
        if (unit) {
            for (;;) {
                int r = MdlReadStatement(st, reader);
                lineAt = statementAt = reader->statementStart;
                if (r == MDL_READ_END) {
                    // A cut file: the end came inside a statement or a setting block.
                    if (reader->unfinished) {
                        code = MDL_COMPILE_UNFINISHED;
                    } else if (unit->blockName) {
                        code = MDL_COMPILE_OPEN_BLOCK;
                        lineAt = statementAt = blockStart;
                    } else if ((flags & MDL_COMPILE_FOR_PRINTING) && !MdlHasPrintGroups(unit->header)) {
                        code = MDL_COMPILE_NO_JOB_HEADER;
                        lineAt = LastLineOffset(reader);
                        statementAt = kNoStatement;
                    } else {
                        code = MDL_COMPILE_OK;
                    }
                    break;
                }
                if (r == MDL_READ_SYNTAX) {
                    code = MDL_COMPILE_SYNTAX;
                    lineAt = reader->errorOffset;
                    syntax = reader->errorReason;
                    break;
                }
                if (r != MDL_READ_OK) break;
                const bool wasOpen = unit->blockName != nullptr;
                if (MdlDispatchStatement(unit, st) < 0) {
                    code = unit->state->outOfMemory ? MDL_COMPILE_NO_MEMORY : MDL_COMPILE_UNKNOWN_KEYWORD;
                    break;
                }
                if (!wasOpen && unit->blockName) blockStart = reader->statementStart;
            }
        }
        MdlFreeStatement(st);
        Record(&local, code, name, reader, lineAt, statementAt, syntax);
        MdlCloseReader(reader);
        if (code == MDL_COMPILE_OK) {
            t_lastError = local;
            if (err) *err = local;
            return unit;
        }
        MdlFreeCompileUnit(unit);
    }
    t_lastError = local;
    if (err) *err = local;
    return nullptr;
}

}  // namespace

// ---- Memory of the unit ----

void* MdlAlloc(ModelCompileUnit* unit, size_t bytes) {
    MdlCompileState* s = unit->state;
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes == 0) bytes = 8;
    ArenaChunk* c = s->chunks;
    if (!c || c->size - c->used < bytes) {
        size_t standard = c ? c->size * 2 : kFirstChunkBytes;
        if (standard > kMaxChunkBytes) standard = kMaxChunkBytes;
        bool own = bytes > standard / 4;  // a large block gets a chunk of its own
        size_t size = own ? bytes : standard;
        size_t total;
        if (__builtin_add_overflow(size, sizeof(ArenaChunk), &total)) return nullptr;
        auto* fresh = static_cast<ArenaChunk*>(GlobalAlloc(GPTR, total));
        if (!fresh) {
            s->outOfMemory = true;
            return nullptr;
        }
        fresh->size = size;
        if (!own || !c) {
            fresh->next = c;
            s->chunks = fresh;
        } else {
            // Keep the current chunk in front for the small records that follow.
            fresh->next = c->next;
            c->next = fresh;
        }
        c = fresh;
    }
    void* p = reinterpret_cast<BYTE*>(c + 1) + c->used;
    c->used += bytes;
    return p;
}

char* MdlCopyText(ModelCompileUnit* unit, const char* text, size_t length) {
    if (length >= MDL_MAX_VALUE + 1) return nullptr;
    auto* copy = static_cast<char*>(MdlAlloc(unit, length + 1));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

// ---- Indexes ----

// Doubles the slots of a name table (64 at first) and puts every name in its new place.
static bool MdlGrowNames(NameTable* t) {
    DWORD cap = t->mask ? (t->mask + 1) * 2 : 64;
    auto* slots = static_cast<NameSlot*>(GlobalAlloc(GPTR, SIZE_T(cap) * sizeof(NameSlot)));
    if (!slots) return false;
    for (DWORD i = 0; t->slots && i <= t->mask; ++i) {
        NameSlot& o = t->slots[i];
        if (!o.name) continue;
        DWORD j = o.hash & (cap - 1);
        while (slots[j].name) j = (j + 1) & (cap - 1);
        slots[j] = o;
    }
    if (t->slots) GlobalFree(t->slots);
    t->slots = slots;
    t->mask = cap - 1;
    return true;
}

BOOL MdlAddObjectName(ModelCompileUnit* unit, const MdlName& name, LONG number, MdlObjectKind kind) {
    NameTable* t = &unit->state->names[kind];
    if (MdlLookupObjectName(unit, name, kind)) return TRUE;
    if ((t->count + 1) * 2 > (t->mask ? t->mask + 1 : 0) && !MdlGrowNames(t)) {
        unit->state->outOfMemory = true;
        return FALSE;
    }
    char* copy = MdlCopyText(unit, name.text, name.length);
    if (!copy) return FALSE;
    DWORD j = name.hash & t->mask;
    while (t->slots[j].name) j = (j + 1) & t->mask;
    t->slots[j] = {copy, number, name.hash, name.length};
    ++t->count;
    return TRUE;
}

LONG MdlLookupObjectName(ModelCompileUnit* unit, const MdlName& name, MdlObjectKind kind) {
    NameTable* t = &unit->state->names[kind];
    if (!t->slots) return 0;
    for (DWORD j = name.hash & t->mask; t->slots[j].name; j = (j + 1) & t->mask)
        if (MdlSameName(name, t->slots[j].name, t->slots[j].length, t->slots[j].hash)) return t->slots[j].number;
    return 0;
}

namespace {

// Fibonacci hashing: the top bits of the product, as many as the mask has, so
// that runs of keys (variants of one setting) spread without clusters. A mask
// (2^k - 1, k > 0) has 32 - k leading zero bits.
inline DWORD SlotOf(ULONGLONG key, DWORD mask) {
    return DWORD((key * 0x9E3779B97F4A7C15ull) >> (32 + __builtin_clz(mask))) & mask;
}

}  // namespace

void* MdlIndexFind(const MdlIndex* index, ULONGLONG key) {
    if (!index->slots) return nullptr;
    for (DWORD j = SlotOf(key, index->mask); index->slots[j].value; j = (j + 1) & index->mask)
        if (index->slots[j].key == key) return index->slots[j].value;
    return nullptr;
}

bool MdlIndexPut(ModelCompileUnit* unit, MdlIndex* index, ULONGLONG key, void* value, bool replace) {
    if (index->slots) {
        for (DWORD j = SlotOf(key, index->mask); index->slots[j].value; j = (j + 1) & index->mask) {
            if (index->slots[j].key != key) continue;
            if (replace) index->slots[j].value = value;
            return true;
        }
    }
    if ((index->count + 1) * 2 > (index->slots ? index->mask + 1 : 0)) {
        DWORD cap = index->slots ? (index->mask + 1) * 2 : 64;
        auto* slots = static_cast<MdlIndexSlot*>(GlobalAlloc(GPTR, SIZE_T(cap) * sizeof(MdlIndexSlot)));
        if (!slots) {
            unit->state->outOfMemory = true;
            return false;
        }
        for (DWORD i = 0; index->slots && i <= index->mask; ++i) {
            if (!index->slots[i].value) continue;
            DWORD j = SlotOf(index->slots[i].key, cap - 1);
            while (slots[j].value) j = (j + 1) & (cap - 1);
            slots[j] = index->slots[i];
        }
        if (index->slots) GlobalFree(index->slots);
        index->slots = slots;
        index->mask = cap - 1;
    }
    DWORD j = SlotOf(key, index->mask);
    while (index->slots[j].value) j = (j + 1) & index->mask;
    index->slots[j] = {key, value};
    ++index->count;
    return true;
}

void MdlIndexFree(MdlIndex* index) {
    if (index->slots) GlobalFree(index->slots);
    *index = MdlIndex{};
}

JudgeEntry* MdlFindJudge(ModelCompileUnit* unit, LONG number) {
    return static_cast<JudgeEntry*>(MdlIndexFind(&unit->state->judgeByNumber, DWORD(number)));
}

ModelNode** MdlSlotOf(CompiledModelHeader* header, WORD itemId) {
    return const_cast<ModelNode**>(MdlHeaderSlot(header, itemId));
}

ModelNode* MdlFindNodeSlot(CompiledModelHeader* header, WORD itemId) {
    ModelNode** slot = MdlSlotOf(header, itemId);
    return slot ? *slot : nullptr;
}

ModelNode* MdlFindNodeByItem(ModelCompileUnit* unit, WORD itemId) {
    ModelNode** slot = MdlSlotOf(unit->header, itemId);
    if (slot) return *slot;
    return static_cast<ModelNode*>(MdlIndexFind(&unit->state->nodeByItem, itemId));
}

// ---- Unit ----

ModelCompileUnit* MdlNewCompileUnit(void) {
    auto* unit = static_cast<ModelCompileUnit*>(GlobalAlloc(GPTR, sizeof(ModelCompileUnit)));
    if (!unit) return nullptr;
    unit->header = static_cast<CompiledModelHeader*>(GlobalAlloc(GPTR, sizeof(CompiledModelHeader)));
    unit->state = static_cast<MdlCompileState*>(GlobalAlloc(GPTR, sizeof(MdlCompileState)));
    if (!unit->header || !unit->state) {
        MdlFreeCompileUnit(unit);
        return nullptr;
    }
    return unit;
}

void MdlFreeCompileUnit(ModelCompileUnit* unit) {
    if (!unit) return;
    if (MdlCompileState* s = unit->state) {
        for (ArenaChunk* c = s->chunks; c;) {
            ArenaChunk* next = c->next;
            GlobalFree(c);
            c = next;
        }
        for (NameTable& t : s->names)
            if (t.slots) GlobalFree(t.slots);
        for (MdlIndex* index : {&s->judgeByNumber, &s->nodeByKey, &s->nodeByItem, &s->nodeByVariant, &s->areaTail,
                                &s->ruleByKey, &s->stringByNumber})
            MdlIndexFree(index);
        for (MdlIndex& index : s->chainByNumber) MdlIndexFree(&index);
        GlobalFree(s);
    }
    if (unit->header) GlobalFree(unit->header);
    GlobalFree(unit);
}

// ---- Entry points ----

ModelCompileUnit* MdlCompileModelFile(LPCWSTR path, MdlCompileError* err, DWORD flags) {
    LPVOID view = nullptr;
    LPBYTE cursor = nullptr;
    DWORD size = 0;
    if (!CmnMapFileForRead(path, &view, &cursor, &size))
        return CompileFrom(nullptr, MDL_COMPILE_CANNOT_OPEN, path, err, flags);
    ModelReader* reader = MdlOpenReaderOnMemory(view, size);
    if (!reader) {
        UnmapViewOfFile(view);
        return CompileFrom(nullptr, MDL_COMPILE_NO_MEMORY, path, err, flags);
    }
    reader->ownsView = TRUE;
    return CompileFrom(reader, MDL_COMPILE_OK, path, err, flags);
}

ModelCompileUnit* MdlCompileModelText(const void* bytes, DWORD size, LPCWSTR name, MdlCompileError* err,
                                      DWORD flags) {
    // No bytes stand for an empty file, which cannot be mapped.
    if (!bytes || !size) return CompileFrom(nullptr, MDL_COMPILE_CANNOT_OPEN, name, err, flags);
    ModelReader* reader = MdlOpenReaderOnMemory(bytes, size);
    return CompileFrom(reader, MDL_COMPILE_NO_MEMORY, name, err, flags);
}

void MdlGetLastCompileError(MdlCompileError* out) {
    if (out) *out = t_lastError;
}

namespace {

// Reads statements of bytes (skipping syntax errors) up to the FileVersion
// statement. Answers whether the answer is final: the statement was found whole,
// or partial is false (the bytes are the whole file).
bool VersionIn(const BYTE* bytes, DWORD size, bool partial, WCHAR out[15]) {
    ModelReader* reader = MdlOpenReaderOnMemory(bytes, size);
    ModelStatement* st = reader ? MdlNewStatement() : nullptr;
    bool final = !partial;
    while (st) {
        int r = MdlReadStatement(st, reader);
        if (r == MDL_READ_SYNTAX) continue;
        if (r != MDL_READ_OK) break;
        if (std::strcmp(st->keyword.text, "FileVersion") == 0) {
            // Bytes left behind the statement show that it ended inside the block.
            final = !partial || reader->remaining > 0;
            if (final) CmnAnsiToWide(out, st->value.text, 15);
            break;
        }
    }
    MdlFreeStatement(st);
    MdlCloseReader(reader);
    return final;
}

}  // namespace

int MdlReadFileVersion(LPCWSTR path, WCHAR out[15]) {
    if (!out) return 1;
    out[0] = 0;
    HANDLE file = path ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                     nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) return 1;
    // The version stands near the top of a description: the first block is read,
    // and the whole file only when the statement is not found whole in it.
    BYTE first[4096];
    LARGE_INTEGER size;
    DWORD got = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= 0xFFFFFFFFll &&
        ReadFile(file, first, sizeof first, &got, nullptr) && got > 0 &&
        !VersionIn(first, got, size.QuadPart > got, out)) {
        DWORD total = DWORD(size.QuadPart);
        auto* whole = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, total));
        if (whole) {
            std::memcpy(whole, first, got);
            if (CmnReadFileBytes(file, whole + got, total - got) == int(total - got)) VersionIn(whole, total, false, out);
            GlobalFree(whole);
        }
    }
    CloseHandle(file);
    return 1;
}
