// Binding of model description names to numbers through the symbol tables.
// Each table gets a hash index of its names, built once per process, because a
// description names a symbol in almost every statement.
//
// SEAM (temporary): the symbol tables are not on main yet; the rows below stand in
// for them with the names the tests use. When the tables land, the indexes are
// built over them and the rows go.
#include <cstring>
#include <mutex>

#include "common/modeldata/mdl_internal.h"

namespace {

struct SettingRow {
    const char* name;
    WORD itemId;
    WORD key;
};
struct CodeRow {
    const char* name;
    WORD code;
};

const SettingRow kSettings[] = {
    {"QDV_PaperSize", 8, 2008},       {"QDV_Copies", 12, 2012},          {"QDV_DefaultSource", 13, 2013},
    {"QDV_Orientation", 7, 2007},     {"QDV_Duplex", 16, 2016},          {"QDV_OutPaperSize", 46, 2046},
    {"QDV_DstResolutionW", 38, 2038}, {"QDV_MediaType", 54, 2054},       {"QDV_Sort", 61, 2061},
    {"QDV_ScaleH", 89, 2089},         {"QDV_ScaleV", 90, 2090},          {"QDV_UserCode", 203, 2203},
    {"QDV_Extras", 100, 2100},        {"QDV_Hidden", 101, 2101},         {"QDV_Odd", 102, 2102},
    {"QDV_FontSubst", 180, 2180},     {"QDV_ConditionOption", 723, 2723}, {"QDV_ConvertDevmode", 1020, 3020},
    {"QDV_TrayChoice", 10175, 3175},  {"QDV_OutputBin", 53, 2053},       {"QDV_Staple", 121, 2121},
    {"QDV_IDD_PRESET", 0, 4001},      {"QDV_IDC_BASIC_CHOICE_PRESETNAME", 0, 4002},
};

const CodeRow kOptions[] = {
    {"IDS_PAPERSIZE_A4", 41},   {"IDS_PAPERSIZE_LETTER", 48}, {"IDS_PAPERSIZE_LEGAL", 49}, {"IDS_PAPERSIZE_A3", 40},
    {"IDS_PAPERSIZE_A5", 42},   {"ORIENT_PORTRAIT", 2026},    {"ORIENT_LANDSCAPE", 2027},  {"MEDIA_PLAIN", 300},
    {"MEDIA_THICK", 301},       {"MEDIA_CUSTOM5", 302},       {"TRAY_1", 310},             {"TRAY_2", 311},
    {"TRAY_AUTO", 312},         {"RES_600", 320},             {"RES_1200", 321},           {"EXTRA_A", 330},
    {"EXTRA_B", 331},           {"HIDDEN_ON", 340},           {"FONTSUB_ON", 350},         {"FONTSUB_OFF", 351},
    {"COND_A", 360},            {"COND_B", 361},              {"DUPLEX_OFF", 370},         {"DUPLEX_LONG", 371},
    {"STAPLE_OFF", 380},        {"STAPLE_LEFT", 381},         {"BIN_UPPER", 390},          {"BIN_LOWER", 391},
};

const CodeRow kDialogs[] = {{"QDV_IDD_PRESET", 1001}, {"QDV_IDD_BASIC", 1002}};
const CodeRow kControls[] = {{"QDV_IDC_BASIC_CHOICE_PRESETNAME", 3001}};
const CodeRow kMessages[] = {{"QDV_ScaleIllegalMessage", 312}, {"QDV_StaplePunchOnMessage", 313}};

DWORD HashName(const char* s) {
    DWORD h = 2166136261u;
    for (; *s; ++s) h = (h ^ BYTE(*s)) * 16777619u;
    return h;
}

// Open-addressing index of row numbers by name; the first row of a name wins.
template <DWORD Capacity>
class NameIndex {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
    template <class Row, size_t N>
    void Build(const Row (&rows)[N]) {
        static_assert(N * 2 <= Capacity, "index too small for its table");
        for (DWORD i = 0; i < N; ++i) Add(rows[i].name, i);
    }
    // Row of the name, -1 when the table has none.
    long Find(const char* name) const {
        if (!name) return -1;
        DWORD h = HashName(name);
        for (DWORD j = h & (Capacity - 1); names_[j]; j = (j + 1) & (Capacity - 1))
            if (hashes_[j] == h && std::strcmp(names_[j], name) == 0) return long(rows_[j]);
        return -1;
    }

private:
    void Add(const char* name, DWORD row) {
        if (!name || Find(name) >= 0) return;
        DWORD h = HashName(name);
        DWORD j = h & (Capacity - 1);
        while (names_[j]) j = (j + 1) & (Capacity - 1);
        names_[j] = name;
        hashes_[j] = h;
        rows_[j] = row;
    }
    const char* names_[Capacity] = {};
    DWORD hashes_[Capacity] = {};
    DWORD rows_[Capacity] = {};
};

struct Indexes {
    NameIndex<64> settings;
    NameIndex<64> options;
    NameIndex<16> dialogs;
    NameIndex<16> controls;
    NameIndex<16> messages;
};

const Indexes& Index() {
    static Indexes indexes;
    static std::once_flag once;
    std::call_once(once, [] {
        indexes.settings.Build(kSettings);
        indexes.options.Build(kOptions);
        indexes.dialogs.Build(kDialogs);
        indexes.controls.Build(kControls);
        indexes.messages.Build(kMessages);
    });
    return indexes;
}

template <class Index, class Row, size_t N>
const Row* Lookup(const Index& index, const Row (&rows)[N], const char* name) {
    long row = index.Find(name);
    return row < 0 ? nullptr : &rows[row];
}

BOOL Code(const CodeRow* row, WORD* out) {
    if (!row) return FALSE;
    *out = row->code;
    return TRUE;
}

}  // namespace

BOOL MdlFindSetting(const char* name, MdlSettingSymbol* out) {
    const SettingRow* r = Lookup(Index().settings, kSettings, name);
    if (!r) return FALSE;
    out->itemId = r->itemId;
    out->key = r->key;
    return TRUE;
}

BOOL MdlFindOptionCode(const char* name, WORD* code) { return Code(Lookup(Index().options, kOptions, name), code); }

BOOL MdlFindDialogId(const char* name, WORD* id) { return Code(Lookup(Index().dialogs, kDialogs, name), id); }

BOOL MdlFindControlId(const char* name, WORD, WORD* id) {
    return Code(Lookup(Index().controls, kControls, name), id);
}

BOOL MdlFindMessageKey(const char* name, WORD* key) { return Code(Lookup(Index().messages, kMessages, name), key); }
