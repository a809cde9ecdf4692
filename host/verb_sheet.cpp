// The sheet verb: shows dialog templates of a resource module as the pages of
// a property sheet, as a program would, and writes a picture of the sheet.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/png_file.h"
#include "host/spool_admin.h"

namespace {

// Turns checked arguments into a picture in one pass: the module is copied into a work folder and
// loaded, each page id is looked up among its dialog resources, and a modeless property sheet is
// built, painted into memory and destroyed. Run owns both the module handle and the sheet window.
// The sheet is destroyed first, because its pages come from the module's templates. The PNG is
// written last, from pixels that no longer depend on either.
const char kHelp[] =
    "usage: vdlx sheet MODULE PAGES --png FILE [--caption TEXT] [--page N]\n"
    "\n"
    "Shows the dialog templates PAGES (ids separated by commas) of the resource\n"
    "module MODULE (a file of the host) as the pages of a property sheet, paints\n"
    "it and writes it as a PNG picture. The pages' controls stay as their\n"
    "templates create them.\n"
    "\n"
    "  --png FILE       the picture to write\n"
    "  --caption TEXT   the sheet's title (default: the module's file name)\n"
    "  --page N         the page shown, counted from 0 (default 0)\n";

// After ParseArgs returns 0, png is not empty, pages holds 1 to 64 ids and page is a valid index
// into them.
struct Options {
    std::string module, png, caption;
    std::vector<WORD> pages;
    int page = 0;
};

// Page ids: numbers from 1 to 65535 separated by commas.
bool ParsePages(const std::string& text, std::vector<WORD>* out) {
    size_t at = 0;
    // The test is <= so that a trailing comma gets one more turn: "5," leaves at == 2 == size, the
    // piece is empty and the list is refused. An empty text fails the same way.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string one = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        errno = 0;
        unsigned long id = std::strtoul(one.c_str(), &end, 10);
        // errno is cleared beforehand because strtoul leaves it alone on success. *end catches
        // trailing text such as "12x", and the upper bound keeps the WORD cast from cutting an id.
        if (one.empty() || *end || errno || id == 0 || id > 0xFFFF) return false;
        out->push_back(WORD(id));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Duplicate ids are kept, and each becomes a page of its own.
    return !out->empty() && out->size() <= 64;
}

// Reads the command line; 0, or the exit status of a mistake in it (reported).
int ParseArgs(const host::Args& args, Options* o) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a == "--png" || a == "--caption" || a == "--page";
        if (!option && a.size() > 1 && a[0] == '-') return host::RefuseArgument("sheet", a);
        if (!option) {
            plain.push_back(a);
            continue;
        }
        // An empty value counts as missing, so an empty png or caption later on means the option
        // was not given.
        if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option " + a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--png") {
            o->png = v;
        } else if (a == "--caption") {
            o->caption = v;
        } else {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // An overflowing number needs no errno check: strtol clamps it to a limit of long,
            // which this range refuses. The comparison with the real page count waits until the
            // ids are parsed.
            if (*end || n < 0 || n > 64) return host::UsageError("--page takes a page number from 0, not '" + v + "'");
            o->page = int(n);
        }
    }
    if (plain.size() > 2) return host::RefuseArgument("sheet", plain[2]);
    if (plain.size() < 2) return host::UsageError("missing the module or its page ids (vdlx sheet --help)");
    o->module = plain[0];
    if (!ParsePages(plain[1], &o->pages))
        return host::UsageError("page ids are numbers from 1 to 65535 separated by commas, not '" + plain[1] + "'");
    if (o->png.empty()) return host::UsageError("missing --png and the picture to write (vdlx sheet --help)");
    if (size_t(o->page) >= o->pages.size()) return host::UsageError("--page is past the last page");
    // For "lib/ui.dll" rfind gives 3 and the title is "ui.dll"; without a slash, npos + 1 wraps to
    // 0 and the whole name is kept.
    if (o->caption.empty()) o->caption = o->module.substr(o->module.rfind('/') + 1);
    return 0;
}

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; 0 for other messages
// leaves them to default handling.
INT_PTR CALLBACK PlainPage(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

int Run(const host::Args& args) {
    Options o;
    if (int mistake = ParseArgs(args, &o)) return mistake;
    // The module is loaded from the machine, as Windows loads modules: a copy in a
    // work folder of this run, which goes (after the module) on every path.
    std::string root;
    std::u16string path;
    host::WorkFolder folder;
    {
        // The lock's scope ends once the root is ready, so it isn't held while the sheet is shown.
        host::RootLock lock;
        if (std::string failure = host::PrepareRoot(&root, &lock); !failure.empty()) return host::Fail(failure);
    }
    if (std::string failure = folder.Make("sheet"); !failure.empty()) return host::Fail(failure);
    if (std::string failure = host::CopyModuleIn(o.module, folder.win(), &path); !failure.empty())
        return host::Fail(failure);
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return host::Fail("cannot load " + o.module + ": " + host::ErrorText(GetLastError()));
    // Checking the ids up front lets the message name the missing one.
    for (WORD id : o.pages)
        if (!FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG)) {
            FreeLibrary(module);
            return host::Fail("no dialog template " + std::to_string(id) + " in " + o.module);
        }
    // The vector zeroes its elements, so dwFlags stays PSP_DEFAULT and pszTemplate is read as a
    // resource id.
    std::vector<PROPSHEETPAGEW> pages(o.pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = module;
        pages[i].pszTemplate = MAKEINTRESOURCEW(o.pages[i]);
        pages[i].pfnDlgProc = &PlainPage;
    }
    const std::u16string caption = host::Wide(o.caption);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes ppsp an array of structures instead of page handles. PSH_MODELESS
    // makes the call return the window instead of waiting for the user to close it.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
    header.pszCaption = caption.c_str();
    header.nPages = UINT(pages.size());
    header.nStartPage = UINT(o.page);
    header.ppsp = pages.data();
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (!sheet || !SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) {
        // Read before the cleanup calls, which can overwrite the last error.
        const DWORD error = GetLastError();
        if (sheet) DestroyWindow(sheet);
        FreeLibrary(module);
        return host::Fail("cannot show the pages: " + host::ErrorText(error));
    }
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    const bool painted = host::WindowPixels(sheet, &pixels, &width, &height);
    DestroyWindow(sheet);
    FreeLibrary(module);
    if (!painted) return host::Fail("cannot paint the sheet");
    if (!host::WritePng(o.png, pixels, width, height))
        return host::Fail("cannot write the picture " + o.png + ": " + host::ErrorText(GetLastError()));
    printf("sheet picture: %s (%d x %d)\n", o.png.c_str(), width, height);
    return 0;
}

}  // namespace

HOST_VERB(sheet, "sheet", "shows dialog templates as a property sheet and writes its picture", kHelp, &Run);
