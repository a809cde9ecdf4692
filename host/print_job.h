// Printing files as an application would: text laid out in pages, pictures one
// a page, through a printer device context of the drawing front end; and the
// pages of a VDLX stream drawn as pictures.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace host {

// A page its caller draws on the context, given the page's printable width and
// height in pixels and its resolution; false stops the job (the last error tells
// why).
using DrawPage = std::function<bool(HDC dc, int width, int height, int dpi)>;

struct PrintRequest {
    std::string printer;
    std::vector<std::string> files;  // text files and PNG pictures (host paths)
    std::vector<DrawPage> drawings;  // pages drawn by the caller, after the files
    std::string docName;
    // The job's output as a Windows path of the machine; empty: the printer's port.
    std::u16string output;
    // How the driver makes pages: as set for the printer, or chosen for this job.
    enum class Mode { Printer, Vector, Banded } mode = Mode::Printer;
    // How text reaches the device on vector pages: as set for the printer, as
    // glyph bitmaps the driver downloads, or by font name for the device's fonts.
    enum class Text { Printer, Download, Device } text = Text::Printer;
    // A monochrome job halftoned by the driver (one bit a pixel in banded mode)
    // instead of the printer's colour and colour processing.
    bool monochrome = false;
    // What an application sets in the public part of the job's DEVMODE (0 or
    // empty: as set for the printer); the driver judges the values.
    SHORT copies = 0;
    SHORT duplex = 0;       // DMDUP_SIMPLEX, DMDUP_VERTICAL (long edge) or DMDUP_HORIZONTAL (short edge)
    std::string paper;      // the name of a paper the printer offers
    SHORT orientation = 0;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
    SHORT colour = 0;       // DMCOLOR_COLOR or DMCOLOR_MONOCHROME
    // Told of every page as it is sent: its number and the file it shows.
    std::function<void(int page, const std::string& file)> onPage;
};

// What a job was printed with, as the driver took the request.
struct JobUsed {
    // "A4, portrait, 1 copy, one-sided, N-up off, colour".
    std::string settings;
    // Each value the driver took otherwise than asked: "copies 5000 became 999".
    std::vector<std::string> changed;
};

// Prints the files as one document ("-" reads standard input); the number of
// pages, or -1 with *error set. A file that cannot be read fails the job before
// anything is printed. *jobId, when given, gets the spooler's id of the job;
// *used, when given, what the job was printed with.
int PrintFiles(const PrintRequest& request, std::string* error, DWORD* jobId = nullptr, JobUsed* used = nullptr);

// The resolution of page pictures unless asked otherwise, and the value that asks
// for the printer's own.
inline constexpr int kPagePictureDpi = 150;
inline constexpr int kPrinterDpi = 0;
// The value of --png-dpi: a number from 10 to 2400, or "printer" (kPrinterDpi);
// "" or the mistake to tell.
std::string ParsePictureDpi(const std::string& text, int* dpi);

// The pages of a VDLX stream file written as page-001.png ... into a folder, at
// dpi (each pixel the mean of the page's pixels it covers; never above the page's
// own resolution, which kPrinterDpi asks for); the number of pages, or -1 with
// *error set.
int WritePagePictures(const std::string& stream, const std::string& folder, int dpi, std::string* error);

// Text laid out in pages as it comes: tabs to the next multiple of 8, lines
// longer than `columns` wrapped after a space (or at the margin when a word is
// longer), a form feed starting a new page, at most `rows` lines a page. Each
// page goes to onPage once it is complete (the last at Finish); false from
// onPage stops the layout, and Add or Finish answer false.
class TextPages {
public:
    using Page = std::vector<std::u16string>;
    TextPages(size_t columns, size_t rows, std::function<bool(const Page&)> onPage);
    bool Add(std::u16string_view text);
    bool Finish();

private:
    bool Push(std::u16string line);
    bool NewPage();

    size_t columns_, rows_;
    std::function<bool(const Page&)> onPage_;
    Page page_;
    std::u16string line_;
    bool pending_ = false;  // a line was begun (even an empty one)
    bool afterCr_ = false;  // the last character was a carriage return
    size_t given_ = 0;      // pages handed on
};

}  // namespace host
