// vdlx demo: the main job on the default system root: installs the driver,
// adds the demo printer, shows what is installed, and prints a sample document
// on the demo printer with its pages drawn as pictures, then draws the first
// pages of the printer's document and device sheets.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/png_file.h"
#include "host/print/print_dc.h"
#include "host/print_job.h"
#include "host/property_sheets.h"
#include "host/spool_admin.h"
#include "platform/vdlxplat.h"

namespace {

// Prints the folders below dir, indented, to show what the machine holds.
void ListTree(const std::string& dir, const std::string& name, int depth) {
    printf("%*s%s\n", depth * 2, "", name.c_str());
    if (depth >= 8) return;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (auto& n : names) ListTree(dir + "/" + n, n, depth + 1);
}

constexpr char kSampleText[] =
    "VDLX demo document\n"
    "==================\n"
    "\n"
    "This document was printed by the vdlx host through the printer's real driver\n"
    "modules: the drawing front end played the application and the graphics\n"
    "engine, the graphics module turned every page into VDLX display-list records\n"
    "with its PJL job header, and the stream-consumer module handed the stream to\n"
    "the spooler's job.\n"
    "\n"
    "\tA tab stands for eight columns; lines longer than the page wrap onto the next line of the page, as this one does once it reaches the right margin.\n"
    "\n"
    "The next page starts with a form feed.\n"
    "\f"
    "Page two of the text\n"
    "--------------------\n"
    "\n"
    "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n"
    "The last page of the document is a picture.\n";

// A picture of colour bands and a frame, for the document's last page.
std::vector<uint32_t> SamplePicture(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(255 * x / (w - 1)), g = uint32_t(255 * y / (h - 1));
            const uint32_t b = uint32_t(((x / 40) + (y / 40)) % 2 ? 200 : 60);
            const bool frame = x < 6 || y < 6 || x >= w - 6 || y >= h - 6;
            px[size_t(y) * size_t(w) + size_t(x)] = frame ? 0 : (r << 16) | (g << 8) | b;
        }
    return px;
}

namespace hp = host::print;

// The shapes page: lines, a framed rectangle, curves filled by their paths,
// fills seen through a rectangular and a complex clip, and a frame around them. Places are fractions of
// the printable page, so that the page looks the same at every resolution.
class ShapesPage {
public:
    ShapesPage(HDC dc, int width, int height, int dpi) : dc_(dc), w_(width), h_(height), dpi_(dpi) {}

    bool Draw() {
        bool ok = true;
        // A wide line with flat ends, and a zigzag of thin lines under it.
        ok = hp::SetPen(dc_, hp::Pen{PS_SOLID | PS_ENDCAP_FLAT, std::max(1, dpi_ / 20), RGB(0, 0, 0)}) && ok;
        ok = hp::MoveToEx(dc_, X(0.10), Y(0.08), nullptr) && hp::LineTo(dc_, X(0.40), Y(0.08)) && ok;
        ok = hp::SetPen(dc_, hp::Pen{PS_SOLID, 0, RGB(0, 0, 0)}) && ok;
        ok = hp::MoveToEx(dc_, X(0.10), Y(0.20), nullptr) && ok;
        for (int i = 1; i <= 6; ++i) ok = hp::LineTo(dc_, X(0.10 + 0.05 * i), Y(i % 2 ? 0.13 : 0.20)) && ok;
        // A red rectangle in a black frame.
        ok = hp::SetPen(dc_, hp::Pen{PS_SOLID | PS_JOIN_MITER, std::max(1, dpi_ / 50), RGB(0, 0, 0)}) && ok;
        ok = hp::SetBrush(dc_, Solid(RGB(220, 0, 0))) && ok;
        ok = hp::Rectangle(dc_, X(0.55), Y(0.05), X(0.90), Y(0.22)) && ok;
        // A blue ellipse filled without a frame.
        ok = hp::SetBrush(dc_, Solid(RGB(0, 0, 220))) && ok;
        ok = Ellipse(X(0.25), Y(0.40), X(0.15), Y(0.08)) && hp::FillPath(dc_) && ok;
        // A yellow star in a thin frame, filled by winding so that its middle is
        // filled too.
        ok = hp::SetPen(dc_, hp::Pen{PS_SOLID, 0, RGB(0, 0, 0)}) && ok;
        ok = hp::SetBrush(dc_, Solid(RGB(240, 200, 0))) && ok;
        ok = hp::SetPolyFillMode(dc_, WINDING) != 0 && ok;
        ok = Star(X(0.72), Y(0.40), std::min(X(0.15), Y(0.10))) && hp::StrokeAndFillPath(dc_) && ok;
        // A green rectangle larger than the rectangle that clips it.
        ok = hp::SetPen(dc_, hp::Pen{PS_NULL, 0, 0}) && ok;
        ok = hp::SetBrush(dc_, Solid(RGB(0, 160, 0))) && ok;
        ok = hp::SetClipRects(dc_, {RECT{X(0.10), Y(0.60), X(0.40), Y(0.75)}}) && ok;
        ok = hp::Rectangle(dc_, X(0.05), Y(0.55), X(0.45), Y(0.80)) && ok;
        // A magenta ellipse seen through a clip of two rectangles.
        ok = hp::SetBrush(dc_, Solid(RGB(200, 0, 200))) && ok;
        ok = hp::SetClipRects(dc_, {RECT{X(0.55), Y(0.60), X(0.90), Y(0.67)}, RECT{X(0.55), Y(0.67), X(0.90), Y(0.75)}}) &&
             ok;
        ok = Ellipse(X(0.725), Y(0.675), X(0.20), Y(0.12)) && hp::FillPath(dc_) && ok;
        // Unclipped again: a frame around it all.
        ok = hp::SetClipRects(dc_, {}) && ok;
        ok = hp::SetPen(dc_, hp::Pen{PS_SOLID, std::max(1, dpi_ / 100), RGB(0, 0, 0)}) && ok;
        hp::Brush hollow;
        hollow.kind = hp::Brush::Null;
        ok = hp::SetBrush(dc_, hollow) && ok;
        ok = hp::Rectangle(dc_, X(0.03), Y(0.02), X(0.97), Y(0.85)) && ok;
        return ok;
    }

private:
    int X(double f) const { return int(std::lround(w_ * f)); }
    int Y(double f) const { return int(std::lround(h_ * f)); }
    static hp::Brush Solid(COLORREF colour) {
        hp::Brush b;
        b.kind = hp::Brush::Solid;
        b.colour = colour;
        return b;
    }
    // An ellipse as a closed path of four Bezier quarters.
    bool Ellipse(int cx, int cy, int rx, int ry) {
        constexpr double kQuarter = 0.5523;  // control distance of a quarter circle
        const int kx = int(rx * kQuarter), ky = int(ry * kQuarter);
        const POINT curves[12] = {
            {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}, {cx - kx, cy + ry}, {cx - rx, cy + ky},
            {cx - rx, cy},      {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}, {cx + kx, cy - ry},
            {cx + rx, cy - ky}, {cx + rx, cy}};
        return hp::BeginPath(dc_) && hp::MoveToEx(dc_, cx + rx, cy, nullptr) && hp::PolyBezierTo(dc_, curves, 12) &&
               hp::CloseFigure(dc_) && hp::EndPath(dc_);
    }
    // A five-pointed star drawn in one stroke, its lines crossing.
    bool Star(int cx, int cy, int r) {
        constexpr double kPi = 3.14159265358979;
        auto at = [&](int i, LONG* x, LONG* y) {
            const double a = -kPi / 2 + i * 4 * kPi / 5;
            *x = cx + LONG(std::lround(r * std::cos(a)));
            *y = cy + LONG(std::lround(r * std::sin(a)));
        };
        LONG x, y;
        at(0, &x, &y);
        bool ok = hp::BeginPath(dc_) && hp::MoveToEx(dc_, x, y, nullptr);
        for (int i = 1; i < 5 && ok; ++i) {
            at(i, &x, &y);
            ok = hp::LineTo(dc_, x, y);
        }
        return ok && hp::CloseFigure(dc_) && hp::EndPath(dc_);
    }

    HDC dc_;
    int w_, h_, dpi_;
};

// Prints the shapes page on the demo printer in vector mode into
// <root>/demo/shapes.vdlx, and its picture into <root>/demo/shapes.
std::string PrintShapes(const std::string& dir, int pngDpi) {
    host::WorkFolder folder;
    if (std::string failure = folder.Make("demo-shapes"); !failure.empty()) return failure;
    host::PrintRequest request;
    request.printer = host::kDemoPrinter;
    request.drawings = {[](HDC dc, int width, int height, int dpi) { return ShapesPage(dc, width, height, dpi).Draw(); }};
    request.docName = "VDLX demo shapes";
    request.mode = host::PrintRequest::Mode::Vector;
    request.output = folder.Win("shapes.vdlx");
    const std::string stream = folder.Host("shapes.vdlx");
    std::string error;
    if (host::PrintFiles(request, &error) < 0) return error;
    const std::string kept = dir + "/shapes.vdlx", pictures = dir + "/shapes";
    if (!PlatMoveWholeFile(stream.c_str(), kept.c_str())) return "cannot write " + kept;
    mkdir(pictures.c_str(), 0755);
    if (host::WritePagePictures(kept, pictures, pngDpi, &error) < 0) return error;
    printf("\nprinted the shapes page in vector mode on \"%s\":\n  %s\n  %s/page-001.png\n", host::kDemoPrinter,
           kept.c_str(), pictures.c_str());
    return "";
}

// Prints the sample document on the demo printer into <root>/demo: the
// stream and a picture of every page.
std::string PrintSample(const std::string& root, int pngDpi) {
    const std::string dir = root + "/demo";
    mkdir(dir.c_str(), 0755);
    const std::string text = dir + "/sample.txt", picture = dir + "/sample.png";
    if (!PlatWriteWholeFile(text.c_str(), kSampleText, sizeof kSampleText - 1)) return "cannot write " + text;
    if (!host::WritePng(picture, SamplePicture(480, 320), 480, 320)) return "cannot write " + picture;
    host::WorkFolder folder;
    if (std::string failure = folder.Make("demo"); !failure.empty()) return failure;
    host::PrintRequest request;
    request.printer = host::kDemoPrinter;
    request.files = {text, picture};
    request.docName = "VDLX demo document";
    request.mode = host::PrintRequest::Mode::Banded;
    request.monochrome = true;
    request.output = folder.Win("sample.vdlx");
    const std::string stream = folder.Host("sample.vdlx");
    std::string error;
    const int pages = host::PrintFiles(request, &error);
    if (pages < 0) return error;
    const std::string kept = dir + "/sample.vdlx";
    if (!PlatMoveWholeFile(stream.c_str(), kept.c_str())) return "cannot write " + kept;
    const int drawn = host::WritePagePictures(kept, dir, pngDpi, &error);
    if (drawn < 0) return error;
    printf("\nprinted the sample document (%d pages) on \"%s\":\n  %s\n", pages, host::kDemoPrinter, kept.c_str());
    for (int i = 1; i <= drawn; ++i) printf("  %s/page-%03d.png\n", dir.c_str(), i);
    return PrintShapes(dir, pngDpi);
}

// Pictures of the demo printer's sheets beside the printed pages: the first page
// of the document sheet as <root>/demo/preferences.png, the first page of the
// device sheet as <root>/demo/properties.png, and the document sheet's layout page
// with the fixed stamp "Draft" switched on, which its preview draws over the sheet,
// as <root>/demo/stamp.png (all closed with Cancel).
std::string DrawSheets(const std::string& root) {
    const std::string dir = root + "/demo";
    printf("\nthe demo printer's sheets:\n");
    struct Picture {
        bool device;
        WORD page;
        const char* file;
        const char* what;
        std::vector<host::SheetAction> actions;
    };
    const Picture pictures[] = {
        {false, 0, "/preferences.png", "printing preferences", {}},
        {true, 0, "/properties.png", "printer properties", {}},
        {false,
         1003,
         "/stamp.png",
         "printing preferences, a stamp on the layout page",
         {{host::SheetAction::Pick, 2089, "", "Draft"}, {host::SheetAction::Check, 2088, "", "on"}}},
    };
    for (const Picture& picture : pictures) {
        host::SheetVisit visit;
        visit.printer = host::kDemoPrinter;
        visit.device = picture.device;
        visit.page = picture.page;
        visit.png = dir + picture.file;
        visit.actions = picture.actions;
        host::SheetSeen seen;
        if (std::string failure = host::VisitPropertySheet(visit, &seen); !failure.empty())
            return std::string(picture.what) + ": " + failure;
        printf("  %s (%s, %d x %d)\n", visit.png.c_str(), picture.what, seen.width, seen.height);
    }
    return "";
}

int RunDemo(const host::Args& args) {
    int pngDpi = host::kPagePictureDpi;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--png-dpi") return host::RefuseArgument("demo", args[i]);
        if (i + 1 >= args.size()) return host::UsageError("--png-dpi needs a value");
        if (std::string mistake = host::ParsePictureDpi(args[++i], &pngDpi); !mistake.empty())
            return host::UsageError(mistake);
    }
    // The whole run holds the root's lock: a demo started at the same time waits,
    // then finds the driver and the printer in place.
    std::string root;
    host::RootLock lock;
    if (std::string failure = host::PrepareRoot(&root, &lock); !failure.empty()) return host::Fail(failure);
    printf("system root: %s\n\n", root.c_str());
    if (std::string failure = host::InstallDriver(host::DriverInstall{}); !failure.empty()) return host::Fail(failure);
    if (!host::PrinterExists(host::kDemoPrinter)) {
        host::PrinterAdd printer;
        printer.name = host::kDemoPrinter;
        if (std::string failure = host::AddPrinter(printer); !failure.empty()) return host::Fail(failure);
        printf("printer \"%s\" added\n", host::kDemoPrinter);
    } else {
        printf("printer \"%s\" is there already\n", host::kDemoPrinter);
    }
    printf("\nprinters:\n");
    if (std::string failure = host::ListPrinters(); !failure.empty()) return host::Fail(failure);
    printf("\n");
    if (std::string failure = host::ShowPrinter(host::kDemoPrinter); !failure.empty()) return host::Fail(failure);
    if (std::string failure = host::ShowDriver(host::kDemoPrinter); !failure.empty()) return host::Fail(failure);
    printf("\ninstalled:\n");
    ListTree(root + "/drive_c", "C:", 1);
    if (std::string failure = PrintSample(root, pngDpi); !failure.empty()) return host::Fail("printing the sample: " + failure);
    if (std::string failure = DrawSheets(root); !failure.empty()) return host::Fail(failure);
    return 0;
}

}  // namespace

HOST_VERB(demo, "demo", "install the driver and a demo printer on the system root and show them",
          "usage: vdlx demo [--png-dpi N]\n"
          "\n"
          "Sets up the system root (VDLX_ROOT, else ~/.local/share/vdlx/root), installs the\n"
          "driver, adds the printer \"VDLX Demo Printer\" when it is missing, and shows the\n"
          "printers, the demo printer with its printer data, the driver and the files of\n"
          "drive C. Then it prints a sample document (two pages of text and a picture) on\n"
          "the demo printer into <root>/demo/sample.vdlx and draws its pages as\n"
          "<root>/demo/page-001.png ..., and a page of lines, rectangles and filled\n"
          "curves in vector mode into <root>/demo/shapes.vdlx, drawn as\n"
          "<root>/demo/shapes/page-001.png. Last it opens the demo printer's\n"
          "\"Printing preferences\" and \"Printer properties\" sheets and draws their first\n"
          "pages as <root>/demo/preferences.png and <root>/demo/properties.png, and the\n"
          "layout page with the stamp \"Draft\" switched on, drawn in its preview, as\n"
          "<root>/demo/stamp.png (closing the sheets with Cancel). Running it again\n"
          "changes nothing but the driver files and the samples'. The page pictures are\n"
          "drawn at 150 dots an inch, or at N with --png-dpi (never above the printer's\n"
          "own; printer for the printer's own).\n",
          RunDemo);
