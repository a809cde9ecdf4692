// Fuzz target: arbitrary bytes as a model cache file. The bytes are the image; its
// header's total size is set to the block's size, so that every input reaches the
// checks and the relocation. An image that is accepted is then read everywhere a
// reader of the model goes, so that any link, count or text the checks let through
// and that leads outside the block shows. Input is capped; no file is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/modeldata/modeldata.h"

namespace {

constexpr size_t kMaxInput = 1024 * 1024;

// Reads what a reader of the model reads; the sum keeps the reads from being dropped.
class Reader {
public:
    ULONGLONG sum = 0;

    void Image(const BYTE* image) {
        const auto* h = reinterpret_cast<const CompiledModelHeader*>(image);
        for (const BYTE* n = Link(image, 40); n; n = Link(n, MDL_NODE_NEXT)) Node(n);
        for (DWORD field = 48; field < 15856; field += 8)
            if (const BYTE* n = Link(image, field)) Node(n);
        WideText(Link(image, 15856));
        WideText(Link(image, 15864));
        for (DWORD i = 0; i < MDL_SCRIPT_COUNT; ++i) Block(Link(image, 15872 + 8 * i), 0);
        Fonts(Link(image, 15912), h->deviceFontCount);
        Fonts(Link(image, 15920), h->cartridgeCount);
        for (const BYTE* r = Link(image, 15928); r; r = Link(r, MDL_RULE_NEXT)) Rule(r);
    }

private:
    static const BYTE* Link(const BYTE* record, DWORD field) { return MdlGetLink(record, field); }
    template <class T>
    void Add(const BYTE* record, DWORD field) {
        sum += ULONGLONG(MdlGet<T>(record, field));
    }
    void Text(const BYTE* text) {
        if (text) sum += std::strlen(reinterpret_cast<const char*>(text));
    }
    void WideText(const BYTE* text) {
        for (; text && MdlGet<WCHAR>(text, 0); text += 2) ++sum;
    }
    void Program(const BYTE* ops) {
        for (; ops; ops += 4) {
            if (MdlGet<WORD>(ops, 0) == MDL_OP_OPERATOR && MdlGet<WORD>(ops, 2) == MDL_OPR_END) return;
            Add<WORD>(ops, 2);
        }
    }

    void Node(const BYTE* n) {
        Add<ULONGLONG>(n, MDL_NODE_KEY);
        Add<WORD>(n, MDL_NODE_DEFAULT);
        if (const BYTE* c = Link(n, MDL_NODE_COMMANDS)) {
            Text(Link(c, MDL_COMMANDS_BEFORE));
            Text(Link(c, MDL_COMMANDS_AFTER));
        }
        if (const BYTE* r = Link(n, MDL_NODE_RULE)) Add<SHORT>(r, MDL_RULE_KEY);
        const BYTE* data = Link(n, MDL_NODE_DATA);
        if (!data) return;
        WORD kind = WORD(MdlGet<WORD>(n, MDL_NODE_KIND) & ~MDL_KIND_FLAGS);
        switch (kind) {
            case MDL_KIND_BOOLEAN:
                Add<LONGLONG>(data, MDL_BOOLEAN_DEFAULT);
                Text(Link(data, MDL_BOOLEAN_TRUE));
                Text(Link(data, MDL_BOOLEAN_FALSE));
                return;
            case MDL_KIND_NUMERIC: Add<ULONGLONG>(data, 16); return;
            case MDL_KIND_STRING: Add<ULONGLONG>(data, 0); return;
            default: break;
        }
        for (const BYTE* o = data; o; o = Link(o, MDL_OPTION_NEXT)) {
            Add<WORD>(o, MDL_OPTION_VALUE);
            Text(Link(o, MDL_OPTION_COMMAND));
            if (kind == MDL_KIND_PICK_PAGE) {
                for (const BYTE* a = Link(o, MDL_PAGE_AREAS); a; a = Link(a, MDL_AREA_NEXT)) Add<LONG>(a, MDL_AREA_MARGIN2);
            } else if (kind == MDL_KIND_PICK_SLOT) {
                const BYTE* papers = Link(o, MDL_SLOT_PAPERS);
                for (LONG i = 0; i < MdlGet<LONG>(o, MDL_SLOT_COUNT); ++i) Add<WORD>(papers, DWORD(i) * 2);
            } else if (kind == MDL_KIND_FONT_TABLE) {
                const BYTE* faces = Link(o, MDL_FONT_FACES);
                const BYTE* devices = Link(o, MDL_FONT_DEVICES);
                for (LONG i = 0; i < MdlGet<LONG>(o, MDL_FONT_COUNT); ++i) {
                    Text(Link(faces, DWORD(i) * 8));
                    Text(Link(devices, DWORD(i) * 8));
                }
            }
        }
    }

    void Groups(const BYTE* g) {
        for (; g; g = Link(g, MDL_GROUP_NEXT)) {
            Program(Link(g, MDL_GROUP_PROGRAM));
            for (const BYTE* a = Link(g, MDL_GROUP_ACTIONS); a; a = Link(a, MDL_ACTION_NEXT)) Add<LONG>(a, MDL_ACTION_VALUE);
        }
    }

    void Rule(const BYTE* r) {
        Program(Link(r, MDL_RULE_DISABLE));
        Program(Link(r, MDL_RULE_HIDE));
        Program(Link(r, MDL_RULE_THIRD));
        for (const BYTE* e = Link(r, MDL_RULE_OPTIONS); e; e = Link(e, MDL_OPTION_RULE_NEXT)) {
            Program(Link(e, MDL_OPTION_RULE_DISABLE));
            Program(Link(e, MDL_OPTION_RULE_HIDE));
            Program(Link(e, MDL_OPTION_RULE_THIRD));
            Add<SHORT>(e, MDL_OPTION_RULE_VALUE);
        }
        for (const BYTE* a = Link(r, MDL_RULE_ALERTS); a; a = Link(a, MDL_ALERT_NEXT)) {
            Program(Link(a, MDL_ALERT_PROGRAM));
            Add<ULONGLONG>(a, MDL_ALERT_MESSAGE);
            for (const BYTE* aa = Link(a, MDL_ALERT_ACTIONS); aa; aa = Link(aa, MDL_ALERT_ACTION_NEXT)) {
                Add<DWORD>(aa, MDL_ALERT_ACTION_DIALOG);
                Groups(Link(aa, MDL_ALERT_ACTION_GROUPS));
            }
        }
        Groups(Link(r, MDL_RULE_ACTIONS1));
        Groups(Link(r, MDL_RULE_ACTIONS2));
    }

    void Block(const BYTE* b, int depth) {
        if (!b || depth > MDL_MAX_SCRIPT_DEPTH) return;
        Program(Link(b, MDL_BLOCK_PROGRAM));
        for (DWORD list : {DWORD(MDL_BLOCK_THEN), DWORD(MDL_BLOCK_ELSE)}) {
            for (const BYTE* e = Link(b, list); e; e = Link(e, MDL_ELEMENT_NEXT)) {
                ULONGLONG kind = MdlGet<ULONGLONG>(e, MDL_ELEMENT_KIND);
                if (kind == MDL_ELEMENT_GROUP) {
                    Add<DWORD>(e, MDL_ELEMENT_KEY);
                } else if (kind == MDL_ELEMENT_STRING) {
                    const BYTE* text = Link(e, MDL_ELEMENT_TEXT);
                    ULONGLONG length = MdlGet<ULONGLONG>(e, MDL_ELEMENT_LENGTH);
                    if (text && length) sum += text[length - 1];
                } else if (kind == MDL_ELEMENT_BLOCK) {
                    Block(Link(e, MDL_ELEMENT_NESTED), depth + 1);
                }
            }
        }
    }

    void Fonts(const BYTE* array, LONG count) {
        for (LONG i = 0; array && i < count; ++i) {
            const BYTE* entry = Link(array, DWORD(i) * 8);
            Add<LONG>(entry, MDL_FONT_ENTRY_ID);
            Text(Link(entry, MDL_FONT_ENTRY_NAME));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    // Short inputs are the start of an image whose rest is zero; the size is even.
    size_t total = size < MDL_IMAGE_HEADER_SIZE + 8 ? MDL_IMAGE_HEADER_SIZE + 8 : (size + 1) & ~size_t(1);
    auto* image = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, total));
    if (!image) return 0;
    std::memset(image, 0, total);
    if (size) std::memcpy(image, data, size);
    DWORD stored = DWORD(total);
    std::memcpy(image + 32, &stored, sizeof stored);
    if (MdlRelocateImage(image, stored)) {
        Reader reader;
        reader.Image(image);
        volatile ULONGLONG keep = reader.sum;
        (void)keep;
    }
    GlobalFree(image);
    return 0;
}
