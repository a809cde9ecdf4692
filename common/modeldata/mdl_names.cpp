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

// Rows copied from the symbol tables (same names, keys and codes).
const SettingRow kSettings[] = {
    {"QDV_ConvertDevmode", 0, 3000},
    {"QDV_Fin1000LandSet", 756, 1293},
    {"QDV_Fin1000PortSet", 755, 1292},
    {"QDV_Fin1000SupportSize", 757, 1294},
    {"QDV_Fin2250PunchTypeSupport", 726, 1287},
    {"QDV_IDC_BASIC_CHOICE_PRESETNAME", 0, 3009},
    {"QDV_IDC_FINISH_01", 0, 3224},
    {"QDV_IDD_FINISH", 0, 2003},
    {"QDV_IDD_PRESET", 0, 2000},
    {"QDV_PrintPaperOrient", 819, 1304},
    {"QDV_SameSizeTray1", 821, 1306},
    {"QDV_dmCopies", 12, 1005},
    {"QDV_dmDefaultSource", 13, 1006},
    {"QDV_dmOrientation", 7, 1000},
    {"QDV_dmPaperSize", 8, 1001},
    {"QDV_qdmCharBlack", 135, 1096},
    {"QDV_qdmDstResolutionW", 38, 1020},
    {"QDV_qdmDuplexType", 94, 1060},
    {"QDV_qdmEmulation", 201, 1138},
    {"QDV_qdmFuncSelectDuplex", 58, 1027},
    {"QDV_qdmFuncSelectNup", 56, 1026},
    {"QDV_qdmFuncSelectPunch", 62, 1030},
    {"QDV_qdmFuncSelectSort", 61, 1029},
    {"QDV_qdmFuncSelectStaple", 63, 1031},
    {"QDV_qdmHFFuncSelectDate", 100, 1066},
    {"QDV_qdmImagePrint", 174, 1121},
    {"QDV_qdmJOBPassword", 207, 1144},
    {"QDV_qdmMediaType", 54, 1024},
    {"QDV_qdmNUPType", 92, 1058},
    {"QDV_qdmOutPaperSize", 46, 1022},
    {"QDV_qdmOutputOptionTypeFin1000", 10049, 1501},
    {"QDV_qdmOutputTrayID", 53, 1023},
    {"QDV_qdmPunchType", 120, 1082},
    {"QDV_qdmScaleH", 89, 1055},
    {"QDV_qdmScaleV", 90, 1056},
    {"QDV_qdmSortType", 119, 1081},
    {"QDV_qdmStapleType", 121, 1083},
    {"QDV_qdmTTFont", 180, 1127},
    {"QDV_qdmTonerSave", 200, 1137},
    {"QDV_qdmUserCode", 203, 1140},
    {"QDV_wdmConvertVersion", 1020, 1411},
};

const CodeRow kOptions[] = {
    {"IDB_E_PUN_L_P", 6404},
    {"IDB_E_PUN_OFF_L", 6421},
    {"IDB_E_PUN_OFF_P", 6401},
    {"IDB_E_PUN_T_L", 6422},
    {"IDB_E_PUN_T_P", 6402},
    {"IDB_E_STP_1SL_L", 6463},
    {"IDB_E_STP_1SL_P", 6443},
    {"IDB_E_STP_1SR_P", 6442},
    {"IDB_E_STP_2L_P", 6448},
    {"IDB_E_STP_2T_L", 6466},
    {"IDB_E_STP_2T_P", 6446},
    {"IDB_E_STP_OFF_L", 6461},
    {"IDB_E_STP_OFF_P", 6441},
    {"IDS_DSTRESOLUTIONW_1200", 2206},
    {"IDS_DSTRESOLUTIONW_300", 2203},
    {"IDS_DSTRESOLUTIONW_600", 2205},
    {"IDS_DUPLEXTYPE_LEFT_L", 6345},
    {"IDS_DUPLEXTYPE_LEFT_P", 6331},
    {"IDS_DUPLEXTYPE_OFF_L", 6342},
    {"IDS_DUPLEXTYPE_OFF_P", 6328},
    {"IDS_DUPLEXTYPE_RIGHT_L", 6344},
    {"IDS_DUPLEXTYPE_RIGHT_P", 6330},
    {"IDS_DUPLEXTYPE_TOP_L", 6343},
    {"IDS_DUPLEXTYPE_TOP_P", 6329},
    {"IDS_MEDIATYPE_COLOR", 13630},
    {"IDS_MEDIATYPE_CUSTOM5", 13712},
    {"IDS_MEDIATYPE_LETTERHEAD", 13631},
    {"IDS_MEDIATYPE_PLAIN", 13620},
    {"IDS_MEDIATYPE_RECYCLED", 13626},
    {"IDS_MEDIATYPE_THICK", 13623},
    {"IDS_MEDIATYPE_THIN", 13622},
    {"IDS_MEDIATYPE_TRANSPARENCY", 13621},
    {"IDS_NUPTYPE_16IN1P1_P", 6212},
    {"IDS_NUPTYPE_2IN1P1_P", 6201},
    {"IDS_NUPTYPE_4IN1P1_P", 6204},
    {"IDS_NUPTYPE_9IN1P1_P", 6208},
    {"IDS_NUPTYPE_BOOK1_P", 6218},
    {"IDS_ORIENTATION_LANDSCAPE", 2027},
    {"IDS_ORIENTATION_PORTRAIT", 2026},
    {"IDS_OUTPUTTRAYID_FINISHERPROOF", 2348},
    {"IDS_OUTPUTTRAYID_FINISHERSHIFT", 2349},
    {"IDS_OUTPUTTRAYID_LOWER", 2343},
    {"IDS_OUTPUTTRAYID_UPPER", 2342},
    {"IDS_PAPERSIZE_A3", 40},
    {"IDS_PAPERSIZE_A4", 41},
    {"IDS_PAPERSIZE_A5", 42},
    {"IDS_PAPERSIZE_B4", 45},
    {"IDS_PAPERSIZE_B5", 46},
    {"IDS_PAPERSIZE_LEGAL", 49},
    {"IDS_PAPERSIZE_LETTER", 48},
    {"IDS_PAPERSIZE_STATEMENT", 50},
    {"IDS_PAPERSIZE_TABLOID", 51},
    {"IDS_SORTTYPE_OFF", 2331},
    {"IDS_SORTTYPE_SHIFT", 2334},
    {"IDS_SORTTYPE_SORT", 2332},
    {"IDS_SORTTYPE_STACK", 2333},
    {"IDS_SOURCE_AUTO", 2101},
    {"IDS_SOURCE_LCT", 2113},
    {"IDS_SOURCE_MANUAL", 2114},
    {"IDS_SOURCE_TRAY1", 2102},
    {"IDS_SOURCE_TRAY2", 2103},
    {"QDMCHARBLACK_OFF", 0},
    {"QDMCHARBLACK_ON", 1},
    {"QDMEMULATION_0", 0},
    {"QDMEMULATION_1", 1},
    {"QDMHFFUNCSELECTDATE_OFF", 0},
    {"QDMHFFUNCSELECTDATE_ON", 1},
    {"QDMOUTPUTOPTIONTYPEFIN1000_ON", 1},
    {"QDMTTFONT_0", 0},
    {"QDMTTFONT_1", 1},
};

const CodeRow kDialogs[] = {
    {"QDV_IDD_FINISH", 1004},
    {"QDV_IDD_PRESET", 1001},
};
const CodeRow kMessages[] = {
    {"QDV_CopiesIllegalMessage", 316},
    {"QDV_DuplexOnMessage", 322},
    {"QDV_ScaleIllegalMessage", 312},
    {"QDV_StaplePunchOnMessage", 332},
};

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
    NameIndex<128> settings;
    NameIndex<256> options;
    NameIndex<16> dialogs;
    NameIndex<16> messages;
};

const Indexes& Index() {
    static Indexes indexes;
    static std::once_flag once;
    std::call_once(once, [] {
        indexes.settings.Build(kSettings);
        indexes.options.Build(kOptions);
        indexes.dialogs.Build(kDialogs);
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

// The dialog records carry no controls yet, so no control symbol has a control id.
BOOL MdlFindControlId(const char*, WORD, WORD*) { return FALSE; }

BOOL MdlFindMessageKey(const char* name, WORD* key) { return Code(Lookup(Index().messages, kMessages, name), key); }
