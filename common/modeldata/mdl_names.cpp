// Binding of model description names to numbers through the symbol tables.
//
// SEAM (temporary): the symbol tables are not on main yet; the rows below stand in
// for them with the names the tests use. When the tables land, these functions
// look the names up in them (hash indexes built once) and the rows go.
#include <cstring>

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

template <class Row, size_t N>
const Row* Find(const Row (&rows)[N], const char* name) {
    if (!name) return nullptr;
    for (const Row& r : rows)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

}  // namespace

BOOL MdlFindSetting(const char* name, MdlSettingSymbol* out) {
    const SettingRow* r = Find(kSettings, name);
    if (!r) return FALSE;
    out->itemId = r->itemId;
    out->key = r->key;
    return TRUE;
}

BOOL MdlFindOptionCode(const char* name, WORD* code) {
    const CodeRow* r = Find(kOptions, name);
    if (!r) return FALSE;
    *code = r->code;
    return TRUE;
}

BOOL MdlFindDialogId(const char* name, WORD* id) {
    const CodeRow* r = Find(kDialogs, name);
    if (!r) return FALSE;
    *id = r->code;
    return TRUE;
}

BOOL MdlFindControlId(const char* name, WORD, WORD* id) {
    const CodeRow* r = Find(kControls, name);
    if (!r) return FALSE;
    *id = r->code;
    return TRUE;
}

BOOL MdlFindMessageKey(const char* name, WORD* key) {
    const CodeRow* r = Find(kMessages, name);
    if (!r) return FALSE;
    *key = r->code;
    return TRUE;
}
