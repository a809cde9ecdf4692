// Printing files through a printer device context, and drawing a stream's
// pages as pictures.
#include "host/print_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "host/driver_api.h"
#include "host/host.h"
#include "host/png_file.h"
#include "host/print/print_dc.h"
#include "host/spool_admin.h"
#include "settingsapi/vdlxexc_api.h"
#include "streamreader/vdlx_stream.h"

namespace host {

namespace {

namespace hp = host::print;

// The face text is set in, its size, and how far apart lines stand.
constexpr char16_t kTextFace[] = u"DejaVu Sans Mono";
constexpr int kPoints = 10;
// Advance of the face's characters in thousandths of its em.
constexpr int kAdvancePerMille = 602;
constexpr int kLinePercent = 120;
// Pictures are shown at least at this many pixels an inch: a small picture is
// not blown up to the page.
constexpr int kPictureDpi = 96;
constexpr size_t kMostFileBytes = size_t(64) << 20;

// The colour-machine bit of the driver's colour flags.
constexpr uint32_t kColourMachine = 0x01;

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char kStandardInput[] = "standard input";

bool IsPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, sizeof sig);
    return in.gcount() == 8 && std::memcmp(sig, kPngSignature, 8) == 0;
}

constexpr size_t kChunk = 65536;

// One file of the job: the name it is told by and the file its bytes are read
// from (standard input's in a temporary file of the job's own).
struct Source {
    std::string path;
    std::string file;
    bool picture = false;
};

// The temporary files of standard input: closed, and so gone, with the job.
struct SpoolFiles {
    std::vector<int> fds;
    ~SpoolFiles() {
        for (int fd : fds) close(fd);
    }
};

// Reads a file (standard input when in is given) through in chunks, each handed
// to take, up to the limit of what a file of the job may hold. False with *error
// set as reading the file whole tells it.
bool ReadChunks(const std::string& path, std::istream* in, const std::function<bool(const char*, size_t)>& take,
                std::string* error) {
    const std::string name = in ? kStandardInput : path;
    std::ifstream file;
    if (!in) {
        file.open(path, std::ios::binary);
        if (!file) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        in = &file;
    }
    std::vector<char> buf(kChunk);
    size_t total = 0;
    while (in->read(buf.data(), std::streamsize(buf.size())) || in->gcount() > 0) {
        const size_t n = size_t(in->gcount());
        total += n;
        if (total > kMostFileBytes) {
            *error = name + " is larger than 64 MB";
            return false;
        }
        if (!take(buf.data(), n)) return false;
    }
    if (in->bad()) {
        *error = "cannot read " + name;
        return false;
    }
    return true;
}

// Checks a file of the job before anything is printed, as reading it whole
// would: readable, within the limit, a PNG picture that decodes or text without
// a NUL. Standard input is kept in a temporary file for the printing.
bool CheckSource(const std::string& path, Source* s, SpoolFiles* spool, std::string* error) {
    const bool input = path == "-";
    s->path = input ? kStandardInput : path;
    s->file = path;
    bool nul = false;
    if (input) {
        FILE* temp = tmpfile();
        const int fd = temp ? dup(fileno(temp)) : -1;
        if (temp) fclose(temp);
        if (fd < 0) {
            *error = std::string("cannot hold ") + kStandardInput + ": " + std::strerror(errno);
            return false;
        }
        spool->fds.push_back(fd);
        s->file = "/proc/self/fd/" + std::to_string(fd);
        std::string head;
        const bool read = ReadChunks(path, &std::cin, [&](const char* data, size_t n) {
            if (head.size() < 8) head.append(data, std::min(n, 8 - head.size()));
            nul = nul || std::memchr(data, 0, n) != nullptr;
            for (size_t at = 0; at < n;) {
                const ssize_t w = write(fd, data + at, n - at);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    *error = std::string("cannot hold ") + kStandardInput + ": " + std::strerror(errno);
                    return false;
                }
                at += size_t(w);
            }
            return true;
        }, error);
        if (!read) return false;
        s->picture = head.compare(0, 8, kPngSignature, 8) == 0;
    } else {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            *error = path + " is a folder, not a file";
            return false;
        }
        s->picture = IsPng(path);
        if (!s->picture && !ReadChunks(path, nullptr, [&](const char* data, size_t n) {
                nul = nul || std::memchr(data, 0, n) != nullptr;
                return true;
            }, error))
            return false;
    }
    if (s->picture) {
        // Decoded once to know that it can be; the page decodes it again.
        hp::Image image;
        return hp::ReadPng(s->file, &image, error);
    }
    if (nul) {
        *error = s->path + " is neither text nor a PNG picture";
        return false;
    }
    return true;
}

// A context's page: its printable size and resolution, and the margin kept free.
struct PageFrame {
    int width = 0, height = 0, dpi = 0, margin = 0;
};

class Job {
public:
    Job(HDC dc, const PrintRequest& request) : dc_(dc), request_(request) {
        frame_.width = hp::GetDeviceCaps(dc, HORZRES);
        frame_.height = hp::GetDeviceCaps(dc, VERTRES);
        frame_.dpi = std::max(1, hp::GetDeviceCaps(dc, LOGPIXELSY));
        frame_.margin = frame_.dpi / 3;
    }

    int pages() const { return pages_; }

    // A text file in pages, each printed as soon as it is laid out: the file is
    // read in chunks that end after a line's end, so that no character is split.
    bool Text(const Source& s, std::string* error) {
        const int em = frame_.dpi * kPoints / 72;
        const int advance = std::max(1, em * kAdvancePerMille / 1000);
        const int line = std::max(1, em * kLinePercent / 100);
        const int usableWidth = frame_.width - 2 * frame_.margin, usableHeight = frame_.height - 2 * frame_.margin;
        const size_t columns = size_t(std::max(1, usableWidth / advance));
        const size_t rows = size_t(std::max(1, usableHeight / line));
        LOGFONTW font{};
        font.lfHeight = -em;
        font.lfWeight = FW_NORMAL;
        font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::copy(std::begin(kTextFace), std::end(kTextFace), font.lfFaceName);
        TextPages pages(columns, rows, [&](const TextPages::Page& page) {
            if (!StartPage(error)) return false;
            hp::SelectFont(dc_, font);
            hp::SetTextColor(dc_, RGB(0, 0, 0));
            hp::SetBkMode(dc_, TRANSPARENT);
            hp::SetTextAlign(dc_, TA_TOP);
            int y = frame_.margin;
            for (const std::u16string& text : page) {
                if (!text.empty()) hp::TextOutW(dc_, frame_.margin, y, text.c_str(), int(text.size()));
                y += line;
            }
            return EndPage(s.path, error);
        });
        std::string held;  // bytes read after the last line's end so far
        const bool read = ReadChunks(s.file, nullptr, [&](const char* data, size_t n) {
            held.append(data, n);
            const size_t end = held.rfind('\n');
            if (end == std::string::npos) return true;
            const bool ok = pages.Add(Wide(std::string_view(held).substr(0, end + 1)));
            held.erase(0, end + 1);
            return ok;
        }, error);
        // A page that failed has said why, as has a read that failed.
        if (!read) return false;
        return pages.Add(Wide(held)) && pages.Finish();
    }

    // A picture on a page of its own, as large as fits the page and centred. The
    // picture is decoded for its page and let go before the page is finished.
    bool Picture(const Source& s, std::string* error) {
        hp::Image image;
        if (!hp::ReadPng(s.file, &image, error)) return false;
        const LONG w = image.header.biWidth, h = std::abs(image.header.biHeight);
        const double boxW = frame_.width - 2.0 * frame_.margin, boxH = frame_.height - 2.0 * frame_.margin;
        double scale = std::min(boxW / double(w), boxH / double(h));
        scale = std::min(scale, double(frame_.dpi) / kPictureDpi);
        const int dw = std::max(1, int(w * scale)), dh = std::max(1, int(h * scale));
        const int x = (frame_.width - dw) / 2, y = (frame_.height - dh) / 2;
        if (!StartPage(error)) return false;
        const std::vector<BYTE> info = hp::InfoOf(image);
        hp::SetStretchBltMode(dc_, HALFTONE);
        hp::StretchDIBits(dc_, x, y, dw, dh, 0, 0, int(w), int(h), image.bits.data(),
                          reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
        image = hp::Image();
        return EndPage(s.path, error);
    }

    // A page the caller draws; `name` tells it apart in progress reports.
    bool Drawn(const DrawPage& draw, const std::string& name, std::string* error) {
        if (!StartPage(error)) return false;
        if (!draw(dc_, frame_.width, frame_.height, frame_.dpi)) {
            *error = "page " + std::to_string(pages_ + 1) + " could not be drawn: " + ErrorText(GetLastError());
            return false;
        }
        return EndPage(name, error);
    }

private:
    bool StartPage(std::string* error) {
        if (hp::StartPage(dc_) > 0) return true;
        *error = "the printer refused page " + std::to_string(pages_ + 1) + ": " + ErrorText(GetLastError());
        return false;
    }
    bool EndPage(const std::string& file, std::string* error) {
        if (hp::EndPage(dc_) <= 0) {
            *error = "page " + std::to_string(pages_ + 1) + " could not be printed: " + ErrorText(GetLastError());
            return false;
        }
        pages_ += 1;
        if (request_.onPage) request_.onPage(pages_, file);
        return true;
    }

    HDC dc_;
    const PrintRequest& request_;
    PageFrame frame_;
    int pages_ = 0;
};

// The context goes with the job, on every path.
struct DcHolder {
    HDC dc = nullptr;
    ~DcHolder() {
        if (dc) hp::DeleteDC(dc);
    }
    HDC get() const { return dc; }
};

// Whether the job asks for anything that the printer's own settings do not give.
bool ChoosesSettings(const PrintRequest& r) {
    return r.mode != PrintRequest::Mode::Printer || r.text != PrintRequest::Text::Printer || r.monochrome ||
           r.copies || r.duplex || !r.paper.empty() || r.orientation || r.colour;
}

// The papers the settings module tells for the printer, as DMPAPER numbers with
// their names, in its order; empty when it tells none.
std::vector<std::pair<WORD, std::u16string>> SettingsPapers(const DriverApi& session) {
    const DriverApiExports& api = session.api();
    const DWORD h = session.handle();
    const LONG count = api.GetCaps(h, kCapsPaperValues, nullptr);
    std::vector<LONG> ids(size_t(std::clamp(count, LONG(0), LONG(4096))));
    std::vector<char> names(ids.size() * kCapsPaperNameBytes);
    if (count <= 0 || LONG(ids.size()) != count || api.GetCaps(h, kCapsPaperValues, ids.data()) != count ||
        api.GetCaps(h, kCapsPaperNames, nullptr) != count || api.GetCaps(h, kCapsPaperNames, names.data()) != count)
        return {};
    std::vector<std::pair<WORD, std::u16string>> papers;
    for (size_t i = 0; i < ids.size(); ++i) {
        const char* slot = &names[i * kCapsPaperNameBytes];
        const int n = int(strnlen(slot, kCapsPaperNameBytes));
        std::vector<WCHAR> wide(size_t(n) + 1, 0);
        if (n) MultiByteToWideChar(CP_ACP, 0, slot, n, wide.data(), n);
        papers.emplace_back(WORD(ids[i]), std::u16string(wide.data()));
    }
    return papers;
}

// The DMPAPER number and the name of the paper the printer offers under that
// name (without regard to case), as an application finds it among the paper
// names and numbers of the device's capabilities; 0 with *error set when there
// is none.
WORD PaperId(const DriverApi& session, const std::string& name, std::u16string* form, std::string* error) {
    const auto papers = SettingsPapers(session);
    if (papers.empty()) {
        *error = "the printer tells no paper names";
        return 0;
    }
    const std::u16string wanted = Wide(name);
    std::string offered;
    for (const auto& [id, paper] : papers) {
        if (lstrcmpiW(paper.c_str(), wanted.c_str()) == 0) {
            *form = paper;
            return id;
        }
        offered += (offered.empty() ? "" : ", ") + Utf8(paper);
    }
    *error = "the printer offers no paper \"" + name + "\" (it offers " + offered + ")";
    return 0;
}

// The place of an item in the DEVMODE the driver hands out, by the item's name in
// the settings module's public header; null for none.
const VdlxDevmodeItem* DevmodeItem(const char* key) {
    for (const VdlxDevmodeItem& item : kVdlxDevmodeItems)
        if (item.key && std::strcmp(item.key, key) == 0) return &item;
    return nullptr;
}

// An item that a DEVMODE of this size holds as a number or a bit, or null.
const VdlxDevmodeItem* NumberItem(const std::vector<BYTE>& dm, const char* key) {
    const VdlxDevmodeItem* item = DevmodeItem(key);
    if (!item || item->kind > kVdlxItemBit || item->length > 4 || item->offset + item->length > dm.size()) return nullptr;
    return item;
}

// Reads and writes a number or a bit of the DEVMODE's private part where the
// header places it; false for an item the DEVMODE does not hold as a number.
bool ReadItem(const std::vector<BYTE>& dm, const char* key, uint32_t* value) {
    const VdlxDevmodeItem* item = NumberItem(dm, key);
    if (!item) return false;
    const BYTE* at = dm.data() + item->offset;
    if (item->kind == kVdlxItemBit) {
        *value = (at[item->bit / 8] >> (item->bit % 8)) & 1u;
        return true;
    }
    *value = 0;
    for (uint32_t i = 0; i < item->length; ++i) *value |= uint32_t(at[i]) << (8 * i);
    return true;
}

bool WriteItem(std::vector<BYTE>* dm, const char* key, uint32_t value) {
    const VdlxDevmodeItem* item = NumberItem(*dm, key);
    if (!item) return false;
    BYTE* at = dm->data() + item->offset;
    if (item->kind == kVdlxItemBit) {
        const BYTE mask = BYTE(1u << (item->bit % 8));
        at[item->bit / 8] = value ? BYTE(at[item->bit / 8] | mask) : BYTE(at[item->bit / 8] & ~mask);
        return true;
    }
    for (uint32_t i = 0; i < item->length; ++i) at[i] = BYTE(value >> (8 * i));
    return true;
}

// Opens a settings-module handle on the printer; "" or why not (the model
// description's fault where it has one).
std::string OpenSettings(const std::string& printer, DriverApi* session) {
    LONG level = 0;
    std::string failure = session->Load(printer);
    if (failure.empty()) failure = session->Open(printer, &level);
    if (failure.empty()) return "";
    const std::string problem = ModelProblem(printer);
    return problem.empty() ? failure : problem;
}

// A DEVMODE the settings module hands out (kVdlxDevmodeCurrent: the printer's
// settings, kVdlxDevmodeDefaults: the driver's defaults); "" or why not, with
// *devmode empty.
std::string SettingsDevmode(const DriverApi& session, uint32_t which, std::vector<BYTE>* devmode) {
    const DriverApiExports& api = session.api();
    const LONG size = api.GetDevmode(session.handle(), which, nullptr);
    devmode->assign(size > LONG(sizeof(DEVMODEW)) ? size_t(size) : 0, 0);
    if (!devmode->empty() && api.GetDevmode(session.handle(), which, devmode->data()) == size) return "";
    devmode->clear();
    return "the driver API hands out no DEVMODE (driver-API error " + std::to_string(api.GetLastError(session.handle())) +
           ")";
}

// The printer's settings with the job's choices, as the job's DEVMODE: the
// printer's current DEVMODE as the settings module hands it to an application
// (VDLXDrvGetDevmode), the page mode, text and monochrome in the driver's items
// where its public header places them, the rest in the DEVMODE's public fields,
// marked in dmFields, as an application sets them. "" or the reason.
std::string JobDevmode(const PrintRequest& request, std::vector<BYTE>* devmode) {
    // Glyph download is the quality setting's text-bitmap item where the model
    // supports it, the hidden switch otherwise.
    const std::string unreadable = "cannot read the settings of printer \"" + request.printer + "\": ";
    DriverApi session;
    std::string failure = OpenSettings(request.printer, &session);
    if (failure.empty()) failure = SettingsDevmode(session, kVdlxDevmodeCurrent, devmode);
    if (!failure.empty()) return unreadable + failure;
    bool ok = true;
    if (request.mode != PrintRequest::Mode::Printer)
        ok = WriteItem(devmode, "qdmImagePrint", request.mode == PrintRequest::Mode::Banded ? 1 : 0);
    if (request.text != PrintRequest::Text::Printer) {
        uint32_t bitmap = 0;
        ok = ok && ReadItem(*devmode, "qdmQualityFuncTextBitmapSupport", &bitmap) &&
             WriteItem(devmode, bitmap ? "qdmQualityFuncTextBitmap" : "qdmHiddenFunc26",
                       request.text == PrintRequest::Text::Download ? 1 : 0);
    }
    // The demo's monochrome job is halftoned by the driver too (bands of one bit a
    // pixel), as the colour processing of the sheet's colour settings chooses it. A
    // job asked in black and white (request.colour) sets the colour field alone, as an
    // application does: it prints as the sheet's "Black and white" with the printer's
    // colour processing.
    if (request.monochrome)
        ok = ok && WriteItem(devmode, "dmColor", DMCOLOR_MONOCHROME) && WriteItem(devmode, "qdmColorProcess", 1);
    if (!ok) return unreadable + "the settings module's header places no such item";
    std::u16string form;
    const WORD paper = !request.paper.empty() ? PaperId(session, request.paper, &form, &failure) : 0;
    if (!failure.empty()) return failure;
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode->data());
    if (request.copies) {
        dm->dmCopies = request.copies;
        dm->dmFields |= DM_COPIES;
    }
    if (request.duplex) {
        dm->dmDuplex = request.duplex;
        dm->dmFields |= DM_DUPLEX;
    }
    if (paper) {
        dm->dmPaperSize = SHORT(paper);
        std::fill(std::begin(dm->dmFormName), std::end(dm->dmFormName), u'\0');
        std::copy_n(form.begin(), std::min(form.size(), size_t(CCHFORMNAME - 1)), dm->dmFormName);
        dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE | DM_FORMNAME;
    }
    if (request.orientation) {
        dm->dmOrientation = request.orientation;
        dm->dmFields |= DM_ORIENTATION;
    }
    if (request.colour) {
        dm->dmColor = request.colour;
        dm->dmFields |= DM_COLOR;
    }
    return "";
}

// A picture drawn at `from` dots an inch brought down to `to`: each pixel of the
// smaller picture is the mean of the pixels it covers, so that thin lines and
// small text stay visible as grey.
void Shrink(vdlxstream::Picture* picture, int from, int to) {
    const int width = std::max(1, int(int64_t(picture->width) * to / from));
    const int height = std::max(1, int(int64_t(picture->height) * to / from));
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 3), counts(static_cast<size_t>(width));
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int y0 = int(int64_t(y) * picture->height / height), y1 = int(int64_t(y + 1) * picture->height / height);
        for (int sy = y0; sy < y1; ++sy) {
            const uint32_t* row = &picture->pixels[size_t(sy) * size_t(picture->width)];
            for (int sx = 0; sx < picture->width; ++sx) {
                const size_t x = size_t(std::min<int64_t>(width - 1, int64_t(sx) * width / picture->width));
                sums[x * 3] += (row[sx] >> 16) & 0xFF;
                sums[x * 3 + 1] += (row[sx] >> 8) & 0xFF;
                sums[x * 3 + 2] += row[sx] & 0xFF;
                ++counts[x];
            }
        }
        for (size_t x = 0; x < size_t(width); ++x) {
            const uint64_t n = std::max<uint64_t>(1, counts[x]);
            out[size_t(y) * size_t(width) + x] =
                uint32_t((sums[x * 3] / n) << 16 | (sums[x * 3 + 1] / n) << 8 | (sums[x * 3 + 2] / n));
        }
    }
    picture->width = width;
    picture->height = height;
    picture->pixels = std::move(out);
}

// The DEVMODE the driver makes of a job's (null: the printer's own) as it hands it
// to an application; empty when the driver answers none.
std::vector<BYTE> DriverDevmode(const std::string& printer, const DEVMODEW* job) {
    const Printer p(printer, 0);
    std::u16string name = Wide(printer);
    const LONG size = p.h ? DocumentPropertiesW(nullptr, p.h, name.data(), nullptr, nullptr, 0) : -1;
    if (size < LONG(sizeof(DEVMODEW))) return {};
    std::vector<BYTE> out(size_t(size), 0);
    if (DocumentPropertiesW(nullptr, p.h, name.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                            const_cast<DEVMODEW*>(job), DM_OUT_BUFFER | (job ? DM_IN_BUFFER : 0)) < 0)
        return {};
    return out;
}

// The DEVMODE a job is printed with, as the driver takes the job's (none: the
// printer's own) and hands it to an application. Where the driver hands out none
// (its set-up refused a folder, say), the DEVMODE the printer context is made with:
// the job's, else the printer's stored one, else, where the spooler keeps none, the
// driver's defaults that its graphics module then prints with. Empty with *why set
// when there is none of them.
std::vector<BYTE> UsedDevmode(const std::string& printer, const std::vector<BYTE>& job, std::string* why) {
    std::vector<BYTE> devmode =
        DriverDevmode(printer, job.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(job.data()));
    if (!devmode.empty()) return devmode;
    const DWORD refused = GetLastError();
    if (!job.empty()) return job;
    const Printer p(printer, 0);
    if (p.h) devmode = hp::PrinterDevmode(p.h);
    if (devmode.size() >= sizeof(DEVMODEW)) return devmode;
    DriverApi session;
    std::string failure = OpenSettings(printer, &session);
    if (failure.empty()) failure = SettingsDevmode(session, kVdlxDevmodeDefaults, &devmode);
    if (failure.empty()) return devmode;
    *why = "the driver hands out no DEVMODE: " + ErrorText(refused) + "; " + failure;
    return {};
}

// The paper a job prints on: the form the DEVMODE names where it marks its form
// name, else the device's name of its paper number (the driver keeps a form name
// it does not mark), else its size.
std::string PrintedPaper(const std::u16string& printer, const DEVMODEW* dm) {
    const WCHAR* formEnd = std::find(std::begin(dm->dmFormName), std::end(dm->dmFormName), u'\0');
    if ((dm->dmFields & DM_FORMNAME) && formEnd != std::begin(dm->dmFormName))
        return Utf8(std::u16string_view(dm->dmFormName, size_t(formEnd - std::begin(dm->dmFormName))));
    constexpr size_t kPaperNameChars = 64;
    const auto papers = CapabilityList<WORD>(printer, DC_PAPERS, 1, dm);
    const auto names = CapabilityList<WCHAR>(printer, DC_PAPERNAMES, kPaperNameChars, dm);
    for (size_t i = 0; i < papers.size() && i < names.size() / kPaperNameChars; ++i)
        if (papers[i] == WORD(dm->dmPaperSize)) {
            std::string name = NameAt(names, i, kPaperNameChars);
            if (!name.empty()) return name;
        }
    // A driver that answers no capabilities (its set-up refused a folder, say): the
    // names its settings module tells.
    DriverApi session;
    if (papers.empty() && OpenSettings(Utf8(printer), &session).empty())
        for (const auto& [id, name] : SettingsPapers(session))
            if (id == WORD(dm->dmPaperSize) && !name.empty()) return Utf8(name);
    if ((dm->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH) && dm->dmPaperWidth > 0 &&
        dm->dmPaperLength > 0) {
        char size[64];
        snprintf(size, sizeof size, "%.1f x %.1f mm", dm->dmPaperWidth / 10.0, dm->dmPaperLength / 10.0);
        return size;
    }
    return "paper " + std::to_string(dm->dmPaperSize);
}

// The N-up layout of an N-up kind, as the driver API numbers the kinds.
std::string NupLayoutText(uint32_t kind) {
    switch (kind) {
        case 1: return "2 in 1";
        case 2: return "4 in 1";
        case 3: return "9 in 1";
        case 4: return "16 in 1";
        case 9: return "poster";
        case 10: return "booklet";
        case 11: return "two pages side by side";
        default: return "N-up kind " + std::to_string(kind);
    }
}

// The job's settings in a person's words, as the driver takes the job's DEVMODE (or
// the printer's, for a job that chooses nothing), and each value the driver takes
// otherwise than the request asked.
JobUsed DescribeJob(const PrintRequest& request, const std::vector<BYTE>& job) {
    JobUsed used;
    std::string why;
    std::vector<BYTE> devmode = UsedDevmode(request.printer, job, &why);
    if (devmode.empty()) {
        used.settings = "the settings it was printed with cannot be told (" + why + ")";
        return used;
    }
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    const std::u16string printer = Wide(request.printer);
    auto duplexText = [](SHORT d) {
        return d == DMDUP_VERTICAL ? "both sides (long edge)" : d == DMDUP_HORIZONTAL ? "both sides (short edge)" : "one-sided";
    };
    auto orientationText = [](SHORT o) { return o == DMORIENT_LANDSCAPE ? "landscape" : "portrait"; };
    auto askedColourText = [](SHORT c) { return c == DMCOLOR_MONOCHROME ? "black and white" : "colour"; };
    // A device that prints no colour prints every job in black and white. The
    // graphics module judges the device by the DEVMODE it prints with; the driver's
    // DC_COLORDEVICE reads the spooler's stored DEVMODE and has none to read where the
    // store holds none.
    uint32_t machine = 0;
    const bool colourDevice = ReadItem(devmode, "qdmMachineTypeColor", &machine)
                                  ? (machine & kColourMachine) != 0
                                  : Capability(printer, DC_COLORDEVICE, nullptr, dm) > 0;
    auto colourText = [&](SHORT c) { return colourDevice ? askedColourText(c) : "black and white"; };
    const std::string paper = PrintedPaper(printer, dm);
    uint32_t nup = 0, nupKind = 0;
    const bool nupOn = ReadItem(devmode, "qdmFuncSelectNup", &nup) && nup != 0;
    std::string nupText = "N-up off";
    if (nupOn) nupText = ReadItem(devmode, "qdmNUPPOSTKind", &nupKind) ? NupLayoutText(nupKind) : "N-up on";
    used.settings = paper + ", " + orientationText(dm->dmOrientation) + ", " + std::to_string(dm->dmCopies) +
                    (dm->dmCopies == 1 ? " copy, " : " copies, ") + duplexText(dm->dmDuplex) + ", " + nupText + ", " +
                    colourText(dm->dmColor);
    // What was asked and not taken as asked.
    auto compare = [&](const char* what, bool asked, const std::string& wanted, const std::string& got) {
        if (asked && wanted != got) used.changed.push_back(std::string(what) + " " + wanted + " became " + got);
    };
    compare("copies", request.copies != 0, std::to_string(request.copies), std::to_string(dm->dmCopies));
    compare("sides", request.duplex != 0, duplexText(request.duplex), duplexText(dm->dmDuplex));
    compare("orientation", request.orientation != 0, orientationText(request.orientation),
            orientationText(dm->dmOrientation));
    compare("colour", request.colour != 0, askedColourText(request.colour), colourText(dm->dmColor));
    if (!request.paper.empty() && lstrcmpiW(Wide(request.paper).c_str(), Wide(paper).c_str()) != 0)
        used.changed.push_back("paper " + request.paper + " became " + paper);
    return used;
}

}  // namespace

TextPages::TextPages(size_t columns, size_t rows, std::function<bool(const Page&)> onPage)
    : columns_(std::max<size_t>(columns, 1)), rows_(std::max<size_t>(rows, 1)), onPage_(std::move(onPage)) {}

bool TextPages::NewPage() {
    const bool ok = onPage_(page_);
    page_.clear();
    ++given_;
    return ok;
}

bool TextPages::Push(std::u16string line) {
    if (page_.size() >= rows_ && !NewPage()) return false;
    page_.push_back(std::move(line));
    return true;
}

bool TextPages::Add(std::u16string_view text) {
    for (const char16_t c : text) {
        if (afterCr_) {
            // A carriage return ends its line; with a line feed after it, the pair does.
            afterCr_ = false;
            if (c == u'\n') continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (!Push(std::move(line_))) return false;
            line_.clear();
            pending_ = false;
            afterCr_ = c == u'\r';
        } else if (c == u'\f') {
            if ((pending_ || !line_.empty()) && !Push(std::move(line_))) return false;
            line_.clear();
            pending_ = false;
            if (!NewPage()) return false;
        } else {
            if (c == u'\t') {
                const size_t spaces = 8 - line_.size() % 8;
                line_.append(spaces, u' ');
            } else if (c >= 0x20 || c == 0) {
                line_.push_back(c < 0x20 ? u' ' : c);
            }
            pending_ = true;
            // A line too long for the page breaks after its last space that fits,
            // or at the margin when a word is longer than a line.
            while (line_.size() > columns_) {
                const size_t space = line_.rfind(u' ', columns_);
                if (space != std::u16string::npos && space > 0) {
                    if (!Push(line_.substr(0, space))) return false;
                    line_.erase(0, space + 1);
                } else {
                    if (!Push(line_.substr(0, columns_))) return false;
                    line_.erase(0, columns_);
                }
            }
        }
    }
    return true;
}

bool TextPages::Finish() {
    if ((pending_ || !line_.empty()) && !Push(std::move(line_))) return false;
    line_.clear();
    pending_ = false;
    // A form feed at the very end starts no empty page.
    if (given_ > 0 && page_.empty()) return true;
    return NewPage();
}

int PrintFiles(const PrintRequest& request, std::string* error, DWORD* jobId, JobUsed* used) {
    // Every file is checked before anything is printed; each is read again, page
    // by page, as it is printed.
    std::vector<Source> sources;
    SpoolFiles spool;
    for (const std::string& path : request.files) {
        Source s;
        std::string why;
        if (!CheckSource(path, &s, &spool, &why)) {
            *error = why.empty() ? "cannot read " + s.path : why;
            return -1;
        }
        sources.push_back(std::move(s));
    }
    if (!PrinterExists(request.printer)) {
        *error = NoPrinter(request.printer);
        return -1;
    }

    const std::u16string printer = Wide(request.printer);
    std::vector<BYTE> devmode;
    if (ChoosesSettings(request)) {
        if (std::string failure = JobDevmode(request, &devmode); !failure.empty()) {
            *error = failure;
            return -1;
        }
    }
    const auto* dm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());
    if (used) *used = DescribeJob(request, devmode);
    DcHolder dc{hp::CreateDCW(nullptr, printer.c_str(), nullptr, dm)};
    if (!dc.get()) {
        *error = "cannot open printer \"" + request.printer + "\": " + DriverFailure(request.printer, GetLastError());
        return -1;
    }
    const std::u16string docName = Wide(request.docName);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = docName.c_str();
    di.lpszOutput = request.output.empty() ? nullptr : request.output.c_str();
    const int started = hp::StartDocW(dc.get(), &di);
    if (started <= 0) {
        *error = "the printer refused the document: " + ErrorText(GetLastError());
        return -1;
    }
    if (jobId) *jobId = DWORD(started);
    Job job(dc.get(), request);
    for (const Source& s : sources) {
        if (!(s.picture ? job.Picture(s, error) : job.Text(s, error))) {
            hp::AbortDoc(dc.get());
            return -1;
        }
    }
    for (size_t i = 0; i < request.drawings.size(); ++i) {
        if (!job.Drawn(request.drawings[i], "drawing " + std::to_string(i + 1), error)) {
            hp::AbortDoc(dc.get());
            return -1;
        }
    }
    if (hp::EndDoc(dc.get()) <= 0) {
        *error = "the document could not be finished: " + ErrorText(GetLastError());
        return -1;
    }
    return job.pages();
}

std::string ParsePictureDpi(const std::string& text, int* dpi) {
    if (text == "printer") {
        *dpi = kPrinterDpi;
        return "";
    }
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || n < 10 || n > 2400)
        return "--png-dpi takes a number from 10 to 2400 or 'printer', not '" + text + "'";
    *dpi = int(n);
    return "";
}

int WritePagePictures(const std::string& stream, const std::string& folder, int dpi, std::string* error) {
    std::ifstream in(stream, std::ios::binary);
    if (!in) {
        *error = "cannot read " + stream + ": " + std::strerror(errno);
        return -1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vdlxstream::Stream decoded;
    vdlxstream::Error why;
    if (!vdlxstream::Decode(bytes, &decoded, &why)) {
        *error = "the stream cannot be read at byte " + std::to_string(why.offset) + ": " + why.message;
        return -1;
    }
    int n = 0;
    for (const vdlxstream::Page& page : decoded.pages) {
        vdlxstream::Picture picture;
        if (!vdlxstream::Draw(page, &picture, &why)) {
            *error = "page " + std::to_string(n + 1) + " cannot be drawn: " + why.message;
            return -1;
        }
        const int pageDpi = page.records.front().dpiX;
        if (dpi != kPrinterDpi && pageDpi > dpi) Shrink(&picture, pageDpi, dpi);
        char name[32];
        snprintf(name, sizeof name, "/page-%03d.png", n + 1);
        if (!WritePng(folder + name, picture.pixels, picture.width, picture.height)) {
            *error = "cannot write " + folder + name + ": " + ErrorText(GetLastError());
            return -1;
        }
        ++n;
    }
    return n;
}

}  // namespace host
