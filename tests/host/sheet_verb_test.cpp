// The sheet verb: dialog templates of a resource module shown as a property
// sheet and written as a picture.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"
#include "tests/support/text_room.h"

namespace {

using hosttest::Contains;

class SheetVerbTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    static std::string Module() { return testkit::BuildDir() + "/lib/testdlg.dll"; }
    // What the runs left in the machine's temp folder.
    std::vector<std::string> TempLeft() const {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(u"C:\\Windows\\Temp"), ec))
            left.push_back(e.path().filename().string());
        return left;
    }
    // The colour of a pixel of a picture.
    static COLORREF At(const hosttest::Picture& p, png_uint_32 x, png_uint_32 y) {
        const png_byte* px = &p.rgb[(size_t(y) * p.width + x) * 3];
        return RGB(px[0], px[1], px[2]);
    }
};

TEST_F(SheetVerbTest, PagesOfAModuleBecomeAPictureOfTheSheet) {
    const std::string first = root_ + "/first.png", second = root_ + "/second.png";
    auto r = Vdlx({"sheet", Module(), "202,201", "--png", first, "--caption", "Every control"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sheet picture: " + first), std::string::npos);
    hosttest::Picture a, b;
    ASSERT_TRUE(hosttest::ReadPng(first, &a));
    EXPECT_GT(a.width, 300u);
    EXPECT_GT(a.height, 250u);
    // A caption bar over a frame of the button face.
    EXPECT_EQ(At(a, a.width / 2, 8), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(At(a, 8, a.height - 8), GetSysColor(COLOR_BTNFACE));
    // Another page shown makes another picture of the same size.
    r = Vdlx({"sheet", Module(), "202,201", "--png", second, "--page", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(hosttest::ReadPng(second, &b));
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_NE(a.rgb, b.rgb);
    EXPECT_EQ(TempLeft(), std::vector<std::string>{}) << "the module's copies go";
}

// The document pages and the device pages of the driver's UI resource module
// ("us"), each shown in its sheet, make pictures of the sheet, one for each page.
TEST_F(SheetVerbTest, TheDriversPagesBecomePicturesOfTheirSheets) {
    const std::string module = testkit::BuildDir() + "/lib/VDLXUIUS.dll";
    for (const std::string pages : {"1001,1002,1003,1004,1005,1006,1010", "1011,1009,1008,1015"}) {
        SCOPED_TRACE(pages);
        const size_t count = size_t(std::count(pages.begin(), pages.end(), ',')) + 1;
        std::vector<hosttest::Picture> pictures(count);
        for (size_t page = 0; page < count; ++page) {
            const std::string png = root_ + "/page" + std::to_string(page) + ".png";
            auto r = Vdlx({"sheet", module, pages, "--png", png, "--page", std::to_string(page)});
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_TRUE(hosttest::ReadPng(png, &pictures[page]));
            // At least a property page (252 x 218 dialog units) with the sheet's frame.
            EXPECT_GT(pictures[page].width, 378u);
            EXPECT_GT(pictures[page].height, 400u);
            EXPECT_EQ(At(pictures[page], pictures[page].width / 2, 8), GetSysColor(COLOR_ACTIVECAPTION));
            for (size_t before = 0; before < page; ++before)
                EXPECT_NE(pictures[before].rgb, pictures[page].rgb) << "pages " << before << " and " << page;
        }
    }
    EXPECT_EQ(TempLeft(), std::vector<std::string>{});
}

INT_PTR CALLBACK PlainPage(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Every text of the driver's page templates has its room, measured as the stand-in
// draws it: no label, check box, tab or column title is wider than its room. The
// same pages, shown by the sheet verb, make the pictures to look at.
TEST_F(SheetVerbTest, EveryTextOfTheDriversPagesFitsItsRoom) {
    MakeDirs(u"C:\\Modules");
    std::error_code ec;
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/VDLXUIUS.dll", Host(u"C:\\Modules\\VDLXUIUS.dll"), ec);
    ASSERT_FALSE(ec) << ec.message();
    HMODULE module = LoadLibraryW(u"C:\\Modules\\VDLXUIUS.dll");
    ASSERT_NE(module, nullptr);
    for (const std::vector<WORD>& ids : {std::vector<WORD>{1001, 1002, 1003, 1004, 1005, 1006, 1010},
                                         std::vector<WORD>{1011, 1009, 1008, 1015}}) {
        std::vector<PROPSHEETPAGEW> pages(ids.size());
        std::string list;
        for (size_t i = 0; i < ids.size(); ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            pages[i].hInstance = module;
            pages[i].pszTemplate = MAKEINTRESOURCEW(ids[i]);
            pages[i].pfnDlgProc = &PlainPage;
            list += (i ? "," : "") + std::to_string(ids[i]);
        }
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
        header.pszCaption = u"VDLXUIUS.dll";
        header.nPages = UINT(ids.size());
        header.ppsp = pages.data();
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_NE(sheet, nullptr);
        for (size_t page = 0; page < ids.size(); ++page) {
            SCOPED_TRACE("page " + std::to_string(ids[page]));
            const std::string png = root_ + "/page" + std::to_string(ids[page]) + ".png";
            auto r = Vdlx({"sheet", testkit::BuildDir() + "/lib/VDLXUIUS.dll", list, "--png", png, "--page",
                           std::to_string(page)});
            ASSERT_EQ(r.status, 0) << r.err;
            SendMessageW(sheet, PSM_SETCURSEL, WPARAM(page), 0);
            EXPECT_EQ(testkit::TextsPastTheirRoom(sheet), std::vector<std::string>{});
            EXPECT_GT(testkit::TextsSeen(), 5u);
        }
        DestroyWindow(sheet);
    }
    FreeLibrary(module);
}

TEST_F(SheetVerbTest, MistakesEndInOneLineAndNoPicture) {
    const std::string out = root_ + "/none.png";
    struct Case {
        std::vector<std::string> args;
        int status;  // 2 for a mistake in the command line, 1 for what cannot be done
        std::string says;
    } cases[] = {
        {{"sheet", Module(), "202,999", "--png", out}, 1, "no dialog template 999"},
        {{"sheet", root_ + "/missing.dll", "202", "--png", out}, 1, "cannot read"},
        {{"sheet", Module(), "202,,201", "--png", out}, 2, "page ids are numbers"},
        {{"sheet", Module(), "202", "--png", out, "--page", "1"}, 2, "--page is past the last page"},
        {{"sheet", Module(), "202"}, 2, "missing --png"},
        {{"sheet", Module(), "202", "--png", out, "--colour"}, 2, "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        EXPECT_FALSE(testkit::ReadHostFile(out).size());
    }
    // Not even a copy of a file that is no module.
    const std::string notModule = root_ + "/text.dll";
    std::ofstream(notModule) << "not a module";
    auto r = Vdlx({"sheet", notModule, "202", "--png", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "cannot load")) << r.err;
    EXPECT_EQ(TempLeft(), std::vector<std::string>{});
}

}  // namespace
