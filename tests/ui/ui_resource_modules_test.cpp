// The UI resource modules and the language-neutral resource module as the interface
// module uses them: every dialog of the dialog table opens from its template with the
// controls of its records, the pictures have the sizes of the preview table and lie in
// the module of their id range, the icons and the lock icon's cursors load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/tables.h"
#include "tests/support/testkit.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

// Picture ids kept by the language-neutral module; the others belong to the UI module.
bool IsNeutralPicture(int id) {
    const int ranges[][2] = {{8213, 10000}, {6229, 6238}, {6401, 7954}, {7973, 7982}, {8000, 8100}, {8170, 8183}};
    for (const auto& r : ranges)
        if (id >= r[0] && id <= r[1]) return true;
    return false;
}

struct PictureSize {
    int id, width, height;
};

// The preview table's sizes as the resource sources record them.
std::vector<PictureSize> PreviewSizes() {
    std::ifstream in(testkit::SourceDir() + "/models/uires/preview_sizes.tsv");
    std::vector<PictureSize> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("first", 0) == 0) continue;
        std::istringstream fields(line);
        int first = 0, last = 0, width = 0, height = 0;
        fields >> first >> last >> width >> height;
        for (int id = first; id <= last; ++id) out.push_back({id, width, height});
    }
    return out;
}

// Whether the colour of a pixel of a 4- or 8-bit picture resource is the transparent key
// 0x3300CC.
bool PixelIsKey(HMODULE module, int id, int x, int y) {
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, res)));
    if (!header || header->biBitCount > 8) return false;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    const BYTE* bits =
        reinterpret_cast<const BYTE*>(table + (header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount));
    const int stride = (header->biWidth * header->biBitCount + 31) / 32 * 4;
    const int row = header->biHeight > 0 ? header->biHeight - 1 - y : y;
    const int bit = x * header->biBitCount;
    const int mask = (1 << header->biBitCount) - 1;
    const int index = (bits[row * stride + bit / 8] >> (8 - header->biBitCount - bit % 8)) & mask;
    return table[index].rgbRed == 0xCC && table[index].rgbGreen == 0x00 && table[index].rgbBlue == 0x33;
}

bool IsStaticKind(int kind) {
    for (int k : {1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102})
        if (kind == k) return true;
    return false;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// What each button does that takes its caption from its control code, and the word its
// caption names that by in each language of the demo (by the two letters of its strings
// file).
struct CodeButton {
    uint16_t control;
    const char* does;
    std::vector<std::pair<std::string, std::u16string>> words;
};
const CodeButton kCodeButtons[] = {
    {2003, "opens the favourite's settings to be changed and saved", {{"us", u"Save"}, {"gm", u"speichern"}}},
    {2140, "deletes the selected favourite", {{"us", u"Delete"}, {"gm", u"Löschen"}}},
    {2143, "moves the selected favourite one place back", {{"us", u"back"}, {"gm", u"vorn"}}},
    {2144, "moves the selected favourite one place on", {{"us", u"forward"}, {"gm", u"hinten"}}},
    {2792, "adds a chapter for each page typed", {{"us", u"Add"}, {"gm", u"Hinzufügen"}}},
    {2802, "deletes the selected chapter", {{"us", u"Delete"}, {"gm", u"Löschen"}}},
    {2803, "deletes every chapter", {{"us", u"Delete all"}, {"gm", u"Alle löschen"}}},
};

// The languages of the demo: the two letters of each strings file of its UI modules.
std::vector<std::string> DemoLanguages() {
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(testkit::SourceDir() + "/models/uires")) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 14 && name.rfind("strings_", 0) == 0 && name.substr(10) == ".txt")
            codes.push_back(name.substr(8, 2));
    }
    return codes;
}

class UiResourceModuleTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(u"C:\\Modules");
        for (const char* module : {"VDLXUIUS.dll", "VDLXUIGM.dll", "VDLXCIXX.dll"}) {
            std::error_code ec;
            std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + module,
                                       Host(u"C:\\Modules\\" + std::u16string(module, module + strlen(module))), ec);
            ASSERT_FALSE(ec) << module << ": " << ec.message();
        }
        us_ = LoadLibraryW(u"C:\\Modules\\VDLXUIUS.dll");
        gm_ = LoadLibraryW(u"C:\\Modules\\VDLXUIGM.dll");
        neutral_ = LoadLibraryW(u"C:\\Modules\\VDLXCIXX.dll");
        ASSERT_NE(us_, nullptr);
        ASSERT_NE(gm_, nullptr);
        ASSERT_NE(neutral_, nullptr);
        owner_ = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        if (owner_) DestroyWindow(owner_);
        for (HMODULE m : {us_, gm_, neutral_})
            if (m) FreeLibrary(m);
        RootTest::TearDown();
    }

    // Opens every dialog of the table from the module's templates, as the engine would,
    // and checks what a dialog needs: its records' controls, its buttons, a layout in
    // which every control lies inside the dialog and none covers another.
    void CheckDialogs(HMODULE module) {
        const DialogRecord* dialogs = TblDialogs();
        ASSERT_EQ(TblDialogCount(), 79);
        for (int i = 0; i < TblDialogCount(); ++i) {
            const DialogRecord& d = dialogs[i];
            SCOPED_TRACE("dialog " + std::to_string(d.id));
            HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(d.id), owner_, &PlainDialog, 0);
            ASSERT_NE(dialog, nullptr);
            for (int c = 0; c < d.controlCount; ++c)
                EXPECT_NE(GetDlgItem(dialog, d.controls[c].controlId), nullptr) << "control " << d.controls[c].controlId;
            // The file dialogs' templates are whole old-style common file dialogs.
            const bool fileDialog = (d.flags & 0xBF00) != 0;
            // Close on the maintenance dialog; OK and Cancel on every sub-dialog but the
            // waiting dialog (which has no procedure to answer them) and on page 1011.
            std::vector<int> buttons;
            if (d.id == 1007)
                buttons = {8};
            else if (((d.flags & 0x0024) && !fileDialog && d.id != 4006) || d.id == 1011)
                buttons = {IDOK, IDCANCEL};
            for (int id : buttons) EXPECT_NE(GetDlgItem(dialog, id), nullptr) << "button " << id;
            if (fileDialog) {
                const LONG style = GetWindowLongW(dialog, GWL_STYLE);
                EXPECT_EQ(DWORD(style) & DWORD(WS_POPUP | WS_CAPTION), DWORD(WS_POPUP | WS_CAPTION));
                for (int id : {1152, 1120, 1121, 1136, IDOK, IDCANCEL})
                    EXPECT_NE(GetDlgItem(dialog, id), nullptr) << "control " << id;
                if (d.id == 4002) {
                    for (int id : {5001, 5002, 5003}) EXPECT_NE(GetDlgItem(dialog, id), nullptr) << "button " << id;
                }
            }
            RECT client;
            GetClientRect(dialog, &client);
            std::vector<std::pair<int, RECT>> placed;
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r;
                GetWindowRect(child, &r);
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
                const int id = GetDlgCtrlID(child);
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                    << "control " << id << " lies outside the dialog";
                for (const auto& [other, o] : placed)
                    EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom)
                        << "controls " << other << " and " << id << " overlap";
                placed.emplace_back(id, r);
            }
            DestroyWindow(dialog);
        }
    }

    // A picture loads from the module of its id range and from no other; its size.
    bool LoadPicture(int id, BITMAP* info) {
        HMODULE home = IsNeutralPicture(id) ? neutral_ : us_;
        HMODULE other = home == us_ ? neutral_ : us_;
        EXPECT_EQ(FindResourceW(other, MAKEINTRESOURCEW(id), RT_BITMAP), nullptr)
            << "picture " << id << " in the wrong module";
        HBITMAP bitmap = LoadBitmapW(home, MAKEINTRESOURCEW(id));
        if (!bitmap) return false;
        const bool ok = GetObjectW(bitmap, sizeof *info, info) == int(sizeof *info);
        DeleteObject(bitmap);
        return ok;
    }

    HMODULE us_ = nullptr, gm_ = nullptr, neutral_ = nullptr;
    HWND owner_ = nullptr;
};

TEST_F(UiResourceModuleTest, EveryDialogOfTheTableOpensWithItsControlsAndButtons) {
    CheckDialogs(us_);
    // The waiting dialog writes its message into its static control 5005.
    HWND wait = CreateDialogParamW(us_, MAKEINTRESOURCEW(4006), owner_, nullptr, 0);
    ASSERT_NE(wait, nullptr);
    HWND text = GetDlgItem(wait, 5005);
    ASSERT_NE(text, nullptr);
    char16_t cls[16] = {};
    GetClassNameW(text, cls, 16);
    EXPECT_EQ(std::u16string(cls), u"Static");
    DestroyWindow(wait);
}

TEST_F(UiResourceModuleTest, TheGermanModuleHasTheSameTemplates) { CheckDialogs(gm_); }

TEST_F(UiResourceModuleTest, PicturesHaveThePreviewSizesAndLieInTheModuleOfTheirRange) {
    const std::vector<PictureSize> sizes = PreviewSizes();
    ASSERT_EQ(sizes.size(), 1111u);
    std::set<int> found;
    for (const PictureSize& s : sizes) {
        HMODULE home = IsNeutralPicture(s.id) ? neutral_ : us_;
        HMODULE other = home == us_ ? neutral_ : us_;
        EXPECT_EQ(FindResourceW(other, MAKEINTRESOURCEW(s.id), RT_BITMAP), nullptr)
            << "picture " << s.id << " in the wrong module";
        HBITMAP bitmap = LoadBitmapW(home, MAKEINTRESOURCEW(s.id));
        if (!bitmap) continue;
        found.insert(s.id);
        BITMAP info{};
        ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, s.width) << "picture " << s.id;
        EXPECT_EQ(info.bmHeight, s.height) << "picture " << s.id;
        DeleteObject(bitmap);
        // The transparent colour: the bottom-left pixel of a 4-bit picture, 0x3300CC of
        // an 8-bit one; both are the pictures' background.
        HRSRC res = FindResourceW(home, MAKEINTRESOURCEW(s.id), RT_BITMAP);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(home, res)));
        ASSERT_NE(header, nullptr);
        if (header->biBitCount > 8) continue;
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
        const BYTE* bits = reinterpret_cast<const BYTE*>(table + (header->biClrUsed ? header->biClrUsed
                                                                                     : 1u << header->biBitCount));
        const int index = bits[0] >> (8 - header->biBitCount);
        EXPECT_EQ(table[index].rgbRed, 0xCC) << "picture " << s.id;
        EXPECT_EQ(table[index].rgbGreen, 0x00) << "picture " << s.id;
        EXPECT_EQ(table[index].rgbBlue, 0x33) << "picture " << s.id;
    }
    // The pictures the interface module names by id: option installed and not, the feed
    // directions, the user settings; and pictures of the demo model's options.
    for (int id : {7001, 7002, 7003, 7004, 6193, 6194, 6137, 6152, 6001, 6002, 6201, 6204, 6208, 6328, 6342})
        EXPECT_TRUE(found.count(id)) << "picture " << id << " is missing";
    HBITMAP info = LoadBitmapW(neutral_, MAKEINTRESOURCEW(7006));
    EXPECT_NE(info, nullptr) << "the lock icon's information picture";
    DeleteObject(info);
}

// Every button of the dialog table whose caption its control code gives, in every
// language of the demo: the caption names what pressing it does. The favourites'
// maintenance once read "Restore Defaults" on the button that deletes, "Delete" on the
// one that moves back and "Edit..." on the one that moves on.
TEST_F(UiResourceModuleTest, EveryButtonCaptionedByItsCodeNamesWhatItDoes) {
    const std::vector<std::string> languages = DemoLanguages();
    ASSERT_EQ(languages.size(), 2u);
    int buttons = 0;
    for (const ControlCodeRow* row = UiGetControlCodeTable(); row->control != 0; ++row) {
        if (row->code <= 0) continue;
        // The dialogs that show the control as a button.
        std::vector<uint16_t> dialogs;
        for (int i = 0; i < TblDialogCount(); ++i) {
            const DialogRecord& d = TblDialogs()[i];
            for (int c = 0; c < d.controlCount; ++c)
                if (d.controls[c].controlId == uint16_t(row->control) && (d.controls[c].kind == 21 || d.controls[c].kind == 24))
                    dialogs.push_back(d.id);
        }
        if (dialogs.empty()) continue;
        SCOPED_TRACE("control " + std::to_string(row->control) + " of dialog " + std::to_string(dialogs[0]));
        const CodeButton* known = nullptr;
        for (const CodeButton& b : kCodeButtons)
            if (b.control == uint16_t(row->control)) known = &b;
        ASSERT_NE(known, nullptr) << "a button the table does not say the command of";
        ++buttons;
        for (const std::string& code : languages) {
            SCOPED_TRACE(code + ": " + known->does);
            std::u16string module = u"C:\\Modules\\VDLXUI" + testkit::Utf16(code) + u".dll";
            for (char16_t& c : module) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            HMODULE m = LoadLibraryW(module.c_str());
            ASSERT_NE(m, nullptr) << "no UI module for the language";
            char16_t text[128] = {};
            EXPECT_GT(LoadStringW(m, UINT(row->code), text, 128), 0);
            FreeLibrary(m);
            const std::u16string* word = nullptr;
            for (const auto& [language, w] : known->words)
                if (language == code) word = &w;
            ASSERT_NE(word, nullptr) << "the table has no word of the language";
            EXPECT_NE(std::u16string(text).find(*word), std::u16string::npos) << testkit::Utf8(text);
        }
    }
    EXPECT_EQ(buttons, int(std::size(kCodeButtons)));
}

TEST_F(UiResourceModuleTest, MessagesAndNamedStringsLoadInEveryLanguage) {
    std::vector<UINT> ids = {92, 370, 371, 372, 373, 563, 854, 5001, 7001, 7002, 7004, 10011, 10012, 10017, 10024,
                             10031, 10032, 10043, 12061, 13187, 13196, 13273, 13724, 13725, 60401, 60407};
    for (int i = 0; i < TblMessageSymbols()->count; ++i) ids.push_back(TblMessageSymbols()->entries[i].message);
    for (HMODULE module : {us_, gm_}) {
        for (UINT id : ids) {
            char16_t text[512] = {};
            EXPECT_GT(LoadStringW(module, id, text, 512), 0) << "string " << id;
        }
    }
    // The sizes a user enters are asked for between two limits.
    char16_t text[64] = {};
    ASSERT_GT(LoadStringW(us_, 13273, text, 64), 0);
    const std::u16string limits(text);
    EXPECT_NE(limits.find(u"%s"), std::u16string::npos);
    EXPECT_NE(limits.find(u"%s", limits.find(u"%s") + 2), std::u16string::npos);
}

// Every string the control records and their kind data name loads in every language: tips,
// help and lock notes, the captions of two-caption buttons and of tabs, and the options of
// the settings that labels show, which are formats with one %d for the setting's value.
// Every picture the kind data names loads from the module of its range.
TEST_F(UiResourceModuleTest, EveryStringAndPictureTheControlRecordsNameLoads) {
    std::set<UINT> strings, labels;
    std::set<int> pictures;
    std::set<uint16_t> labelKeys;
    for (int i = 0; i < TblDialogCount(); ++i) {
        for (int c = 0; c < TblDialogs()[i].controlCount; ++c) {
            const ControlRecord& r = TblDialogs()[i].controls[c];
            for (UINT id : {UINT(r.tipId), UINT(r.helpId), UINT(r.lockNoteId)})
                if (id) strings.insert(id);
            if (IsStaticKind(r.kind) && r.symbolKey > 0) labelKeys.insert(uint16_t(r.symbolKey));
            if (!r.kindData || r.kind == 49) continue;
            switch (*static_cast<const uint16_t*>(r.kindData)) {
            case KDC_CAPTIONS: {
                const auto* k = static_cast<const KindDataCaptions*>(r.kindData);
                strings.insert(k->first);
                strings.insert(k->second);
                break;
            }
            case KDC_TABS: {
                const auto* k = static_cast<const KindDataTabs*>(r.kindData);
                for (int t = 0; t < k->count; ++t) strings.insert(k->tabs[t].caption);
                break;
            }
            case KDC_STEP:
                if (static_cast<const KindDataStep*>(r.kindData)->trackPicture)
                    pictures.insert(static_cast<const KindDataStep*>(r.kindData)->trackPicture);
                break;
            case KDC_LIST:
                if (static_cast<const KindDataList*>(r.kindData)->picture)
                    pictures.insert(int(static_cast<const KindDataList*>(r.kindData)->picture));
                break;
            default:
                break;
            }
        }
    }
    for (const ValueSymbolTable* table : {TblValueSymbols(), TblStringSymbols()})
        for (int i = 0; i < table->count; ++i)
            if (labelKeys.count(table->entries[i].key) && table->entries[i].code) labels.insert(table->entries[i].code);
    // The data names the buttons' captions, the lock notes, the density track and the lock picture.
    for (UINT id : {13800u, 13803u, 13810u, 13819u}) EXPECT_TRUE(strings.count(id)) << "string " << id;
    EXPECT_TRUE(pictures.count(7010) && pictures.count(7006));
    for (HMODULE module : {us_, gm_}) {
        for (UINT id : strings) {
            char16_t text[1025] = {};
            EXPECT_GT(LoadStringW(module, id, text, 1025), 0) << "string " << id;
        }
        for (UINT id : labels) {
            char16_t text[1025] = {};
            ASSERT_GT(LoadStringW(module, id, text, 1025), 0) << "label format " << id;
            const std::u16string format(text);
            const size_t at = format.find(u'%');
            EXPECT_TRUE(at != std::u16string::npos && format.compare(at, 2, u"%d") == 0 &&
                        format.find(u'%', at + 2) == std::u16string::npos)
                << "label format " << id << " has not one %d";
        }
    }
    for (int id : pictures) {
        BITMAP info{};
        EXPECT_TRUE(LoadPicture(id, &info)) << "picture " << id;
    }
}

// The paper-path pictures have the size their areas are given in; every area, at its place
// and shifted, lies inside the picture, and its middle is drawn (not the transparent key):
// a click on the drawn tray selects it.
TEST_F(UiResourceModuleTest, PictureAreasLieOnTheDrawnTraysOfTheirPicture) {
    int rows = 0;
    for (const PictureAreaRow* table : {TblPictureAreasSource(), TblPictureAreasOutput()}) {
        for (const PictureAreaRow* row = table; row->tray; ++row, ++rows) {
            SCOPED_TRACE("area of tray " + std::to_string(row->tray));
            BITMAP info{};
            ASSERT_TRUE(LoadPicture(row->picture, &info)) << "picture " << row->picture;
            EXPECT_EQ(info.bmWidth, 240);
            EXPECT_EQ(info.bmHeight, 180);
            std::vector<std::pair<int, int>> moves = {{0, 0}};
            for (const PictureShift* s = row->shifts; s && s->item; ++s) moves.emplace_back(s->dx, s->dy);
            for (const auto& [dx, dy] : moves) {
                const int left = row->left + dx, top = row->top + dy;
                const int right = row->right + dx, bottom = row->bottom + dy;
                EXPECT_TRUE(left >= 0 && top >= 0 && left < right && top < bottom && right <= info.bmWidth &&
                            bottom <= info.bmHeight)
                    << "area moved by " << dx << " lies outside its picture";
            }
            HMODULE home = IsNeutralPicture(row->picture) ? neutral_ : us_;
            EXPECT_FALSE(PixelIsKey(home, row->picture, (row->left + row->right) / 2, (row->top + row->bottom) / 2))
                << "nothing is drawn where the area lies";
        }
    }
    EXPECT_EQ(rows, 8);
}

TEST_F(UiResourceModuleTest, IconsOfPictureOptionsAndTheLockCursorsLoad) {
    for (HMODULE module : {us_, gm_}) {
        for (int id : {8000, 8001}) EXPECT_NE(LoadCursorW(module, MAKEINTRESOURCEW(id)), nullptr) << "cursor " << id;
    }
    // An icon for every option of the settings that picture-option controls (kind 3) show.
    std::set<uint16_t> keys;
    for (int i = 0; i < TblDialogCount(); ++i)
        for (int c = 0; c < TblDialogs()[i].controlCount; ++c)
            if (TblDialogs()[i].controls[c].kind == 3) keys.insert(uint16_t(TblDialogs()[i].controls[c].symbolKey));
    for (const ValueSymbolTable* table : {TblValueSymbols(), TblStringSymbols()}) {
        for (int i = 0; i < table->count; ++i) {
            const ValueSymbol& v = table->entries[i];
            if (!keys.count(v.key) || !v.code) continue;
            EXPECT_NE(LoadIconW(us_, MAKEINTRESOURCEW(v.code)), nullptr) << "icon " << v.code;
        }
    }
}

}  // namespace
