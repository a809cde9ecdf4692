// The rendering workload: 20 pages with 100,000 coloured strokes, 6,000 text
// runs and 4,000 filled rectangles, described once and drawn from that
// description through the host's drawing front end and the real graphics
// module in vector mode to a VDLX stream, with text by name or as downloaded
// glyphs. Reports pages and objects per second, bytes per page, and the state
// records (colours, ROP, background, line, clip, brush, font) written per
// drawing object beside the state changes the description asks for: an
// application here sets pen, brush and text colour before every object, so a
// driver that sent unchanged state again would write about one state record
// an object. With VDLX_BENCH_PS=FILE it also writes the same drawing as
// PostScript for a raster peer to print (print_peer.sh); with
// VDLX_BENCH_RECORDS set it prints the records and bytes of each kind a page;
// with VDLX_BENCH_NO_READBACK set it does not read the stream back (no census).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/print_machine.h"
#include "host/print/print_dc.h"
#include "streamreader/vdlx_stream.h"

namespace {

namespace hp = host::print;

constexpr int kPages = 20;
constexpr int kStrokesPerPage = 5000, kTextsPerPage = 300, kRectsPerPage = 200;
constexpr int kDpi = 600;
// The demo printer's A4 printable area at 600 dpi and its offset on the sheet.
constexpr int kAreaWidth = 4760, kAreaHeight = 6816, kAreaOffset = 100;
constexpr int kEm = kDpi * 10 / 72;  // 10 points
constexpr COLORREF kPalette[] = {0x000000, 0x0000C0, 0x00A000, 0xC00000, 0x808000, 0x800080,
                                 0x008080, 0x404040, 0x0060FF, 0xFF6000, 0x60FF00, 0x606060};

enum class Kind : uint8_t { Stroke, Text, Rect };

struct Object {
    Kind kind = Kind::Stroke;
    COLORREF colour = 0;
    int width = 0;                   // pen width of a stroke (0: one pixel)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // stroke ends; text origin (x0, y0); rectangle corners
    std::string text;
};

struct Workload {
    std::vector<std::vector<Object>> pages;
    size_t objects = 0;
    size_t stateChanges = 0;  // objects whose colour or pen width differs from the last object's
    // Objects whose colour or kind differs from the last object's, or strokes
    // whose width differs from the last stroke's: the device holds one colour
    // record whose content tells text from other drawing and a filled
    // rectangle (opaque, two colours) from a stroke, so each of these changes
    // at least one state record.
    size_t deviceChanges = 0;
};

// The drawing, the same on every run: colours and pen widths change in runs
// (one object in four changes the colour), the kinds are mixed on each page.
Workload Describe() {
    std::mt19937 random(20261214);
    auto below = [&](uint32_t n) { return int(random() % n); };
    Workload w;
    COLORREF colour = kPalette[0];
    int width = 0;
    const Object* last = nullptr;
    int lastStrokeWidth = 0;
    for (int page = 0; page < kPages; ++page) {
        std::vector<Kind> kinds(kStrokesPerPage, Kind::Stroke);
        kinds.insert(kinds.end(), kTextsPerPage, Kind::Text);
        kinds.insert(kinds.end(), kRectsPerPage, Kind::Rect);
        std::shuffle(kinds.begin(), kinds.end(), random);
        std::vector<Object>& objects = w.pages.emplace_back();
        objects.reserve(kinds.size());
        for (Kind kind : kinds) {
            if (below(4) == 0) colour = kPalette[below(std::size(kPalette))];
            if (below(16) == 0) width = below(3) * 3;
            Object o;
            o.kind = kind;
            o.colour = colour;
            o.width = kind == Kind::Stroke ? width : 0;
            o.x0 = below(kAreaWidth - 1600);
            o.y0 = below(kAreaHeight - 400);
            switch (kind) {
            case Kind::Stroke:
                o.x1 = o.x0 + below(600) - 100;
                o.y1 = o.y0 + below(400) - 100;
                break;
            case Kind::Text: {
                char buf[48];
                snprintf(buf, sizeof buf, "Item %04d total %8.2f EUR", below(10000), below(10000000) / 100.0);
                o.text = buf;
                break;
            }
            case Kind::Rect:
                o.x1 = o.x0 + 20 + below(300);
                o.y1 = o.y0 + 20 + below(200);
                break;
            }
            if (last && (last->colour != o.colour || (o.kind == Kind::Stroke && last->width != o.width)))
                ++w.stateChanges;
            if (last && (last->colour != o.colour || last->kind != o.kind ||
                         (o.kind == Kind::Stroke && lastStrokeWidth != o.width)))
                ++w.deviceChanges;
            if (o.kind == Kind::Stroke) lastStrokeWidth = o.width;
            objects.push_back(std::move(o));
            last = &objects.back();
        }
        w.objects += objects.size();
    }
    return w;
}

// The drawing as an application draws it, setting every object's state before
// it; false when the driver refused.
bool Draw(const benchkit::PrintMachine& m, const Workload& w, const std::u16string& output) {
    HDC dc = m.StartJob(u"Rendering workload", output);
    if (!dc) return false;
    const LOGFONTW font = benchkit::TextFont(kEm);
    bool ok = true;
    std::u16string text;
    for (size_t p = 0; ok && p < w.pages.size(); ++p) {
        ok = hp::StartPage(dc) > 0;
        hp::SelectFont(dc, font);
        hp::SetBkMode(dc, TRANSPARENT);
        for (const Object& o : w.pages[p]) {
            switch (o.kind) {
            case Kind::Stroke:
                hp::SetPen(dc, hp::Pen{PS_SOLID, o.width, o.colour});
                hp::MoveToEx(dc, o.x0, o.y0, nullptr);
                ok = ok && hp::LineTo(dc, o.x1, o.y1);
                break;
            case Kind::Text:
                hp::SetTextColor(dc, o.colour);
                text.assign(o.text.begin(), o.text.end());
                ok = ok && hp::TextOutW(dc, o.x0, o.y0, text.c_str(), int(text.size()));
                break;
            case Kind::Rect: {
                hp::Brush brush;
                brush.colour = o.colour;
                hp::SetBrush(dc, brush);
                ok = ok && hp::PatBlt(dc, o.x0, o.y0, o.x1 - o.x0, o.y1 - o.y0, PATCOPY);
                break;
            }
            }
        }
        ok = ok && hp::EndPage(dc) > 0;
    }
    ok = ok && hp::EndDoc(dc) > 0;
    hp::DeleteDC(dc);
    return ok;
}

// The same drawing as PostScript at the same places (points, 72 an inch, y
// upwards), colour and line width set when they change.
void WritePostScript(const std::string& path, const Workload& w) {
    std::ofstream ps(path, std::ios::binary);
    auto x = [](int v) { return (kAreaOffset + v) * 72.0 / kDpi; };
    auto y = [](int v) { return 842 - (kAreaOffset + v) * 72.0 / kDpi; };
    ps << "%!PS-Adobe-3.0\n%%Pages: " << w.pages.size() << "\n%%EndComments\n"
       << "/L { moveto lineto stroke } bind def\n/T { moveto show } bind def\n/C { setrgbcolor } bind def\n"
       << "/W { setlinewidth } bind def\n";
    ps.precision(6);
    for (size_t p = 0; p < w.pages.size(); ++p) {
        ps << "%%Page: " << p + 1 << " " << p + 1 << "\n/Courier findfont 10 scalefont setfont 1 setlinecap\n";
        COLORREF colour = 0xFFFFFFFF;
        int width = -1;
        for (const Object& o : w.pages[p]) {
            if (o.colour != colour) {
                colour = o.colour;
                ps << GetRValue(colour) / 255.0 << " " << GetGValue(colour) / 255.0 << " " << GetBValue(colour) / 255.0
                   << " C\n";
            }
            switch (o.kind) {
            case Kind::Stroke:
                if (o.width != width) {
                    width = o.width;
                    ps << (width ? width * 72.0 / kDpi : 0.0) << " W\n";
                }
                ps << x(o.x1) << " " << y(o.y1) << " " << x(o.x0) << " " << y(o.y0) << " L\n";
                break;
            case Kind::Text:
                ps << "(" << o.text << ") " << x(o.x0) << " " << y(o.y0) - 8 << " T\n";
                break;
            case Kind::Rect:
                ps << x(o.x0) << " " << y(o.y1) << " " << (o.x1 - o.x0) * 72.0 / kDpi << " "
                   << (o.y1 - o.y0) * 72.0 / kDpi << " rectfill\n";
                break;
            }
        }
        ps << "showpage\n";
    }
    ps << "%%EOF\n";
}

// What the stream holds: state records, font headers, all records, and the
// records and bytes of each kind (a path record's kind with its byte 2).
struct Census {
    size_t state = 0, downloadFonts = 0, records = 0;
    uint64_t bytes = 0;
    std::map<std::pair<int, int>, std::pair<size_t, uint64_t>> kinds;
};

bool Count(const std::string& file, Census* out) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out->bytes = bytes.size();
    vdlxstream::Stream s;
    vdlxstream::Error error;
    if (!vdlxstream::Decode(bytes, &s, &error)) return false;
    for (const auto& page : s.pages)
        for (const auto& r : page.records) {
            ++out->records;
            const bool clip = r.op == 0x10 && (r.b2 == 5 || r.b2 == 6);
            if ((r.op >= 0x30 && r.op <= 0x37) || r.op == 0x40 || r.op == 0x50 || r.op == 0x56 || clip) ++out->state;
            if (r.op == 0x56) ++out->downloadFonts;
            auto& kind = out->kinds[{r.op, r.op == 0x10 ? r.b2 : -1}];
            ++kind.first;
            kind.second += r.length;
        }
    return true;
}

// With VDLX_BENCH_RECORDS set: the records and bytes of each kind, per page.
void PrintKinds(const char* mode, const Census& c) {
    if (!getenv("VDLX_BENCH_RECORDS")) return;
    fprintf(stderr, "records of the stream (%s), per page; %.0f bytes a page in all\n", mode,
            double(c.bytes) / kPages);
    for (const auto& [kind, n] : c.kinds) {
        char name[16];
        snprintf(name, sizeof name, kind.second < 0 ? "0x%02X" : "0x%02X/%d", kind.first, kind.second);
        fprintf(stderr, "  %-8s %10.1f records %12.0f bytes\n", name, double(n.first) / kPages,
                double(n.second) / kPages);
    }
}

// Argument: 1 downloads the glyphs of the text, 0 sends the text by name.
void BM_RenderWorkload20Pages(benchmark::State& state) {
    const bool download = state.range(0) != 0;
    // Vector pages (qdmImagePrint 0) in monochrome (dmColor, qdmColorProcess),
    // as the monochrome peer prints; glyph download is the hidden switch
    // (qdmHiddenFunc26), as the demo model has no text-bitmap quality item.
    benchkit::PrintMachine m({{174, 0}, {15, 1}, {175, 1}, {375, download ? 1u : 0u}});
    static const Workload w = Describe();
    if (const char* ps = getenv("VDLX_BENCH_PS"); ps && download) WritePostScript(ps, w);
    const std::u16string output = u"C:\\bench\\render.vdlx";
    uint64_t bytes = 0;
    if (!m.Run(state, output, [&] { return Draw(m, w, output); }, &bytes)) return;
    const double iterations = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.objects));
    state.counters["pages/s"] = benchmark::Counter(iterations * kPages, benchmark::Counter::kIsRate);
    state.counters["objects/s"] = benchmark::Counter(iterations * double(w.objects), benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(bytes) / kPages;
    // A whole-process run beside a peer does the printing only.
    if (getenv("VDLX_BENCH_NO_READBACK")) return;
    Census census;
    if (!Count(m.HostPath(output), &census)) {
        state.SkipWithError("the stream does not read back");
        return;
    }
    PrintKinds(download ? "glyphs downloaded" : "text by name", census);
    if ((census.downloadFonts != 0) != download) {
        state.SkipWithError("the text did not go the way asked");
        return;
    }
    state.counters["state/object"] = double(census.state) / double(w.objects);
    state.counters["changes/object"] = double(w.stateChanges) / double(w.objects);
    state.counters["device changes/object"] = double(w.deviceChanges) / double(w.objects);
    state.counters["records/object"] = double(census.records) / double(w.objects);
}
BENCHMARK(BM_RenderWorkload20Pages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
