// vdlx status: a status monitor's round through the device-status library:
// builds the status query for a printer record, hands the device's reply back,
// and shows the most urgent status as text in a chosen language and, when
// asked, as the composed status picture.

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/png_file.h"
#include "host/spool_admin.h"
#include "platform/vdlxplat.h"
#include "host/monitor/monitor_kit.h"

namespace {

constexpr DWORD kDefaultBlocks = NOL_BLOCK_STATE | NOL_BLOCK_IDENTITY | NOL_BLOCK_ENGINE;
constexpr size_t kReplyLimit = 1u << 20;  // a status reply is a few kilobytes
constexpr int kPictureWidth = 320, kPictureHeight = 200;
constexpr char kNoStatus[] = "no device status in it (a device ID with an STS field, such as STS:10001;)";

// The languages of NolSetLocale and their LANGIDs (for the code page of the texts).
struct Language {
    const char* code;
    LANGID id;
};
constexpr Language kLanguages[] = {
    {"EN", 0x409}, {"DE", 0x407}, {"FR", 0x40c}, {"IT", 0x410}, {"ES", 0x40a}, {"NL", 0x413}, {"SV", 0x41d},
    {"DA", 0x406}, {"NO", 0x414}, {"CS", 0x405}, {"HU", 0x40e}, {"PT", 0x416}, {"PL", 0x415}, {"FI", 0x40b},
    {"JP", 0x411},
};

std::string Hex(DWORD v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// The library's error codes in words.
std::string NolError(DWORD code) {
    const char* text;
    switch (code) {
    case ERROR_NOT_ENOUGH_MEMORY: text = "out of memory"; break;
    case ERROR_INVALID_PARAMETER: text = "invalid argument"; break;
    case ERROR_INSUFFICIENT_BUFFER: text = "buffer too small"; break;
    case NOL_ERROR_LANGUAGE: text = "unknown language"; break;
    case NOL_ERROR_REPLY: text = "the reply does not answer the query or cannot be read"; break;
    case NOL_ERROR_NOT_FOUND: text = "no text or picture for this status"; break;
    default: text = "failed"; break;
    }
    return std::string(text) + " (library error " + (code > 0xFFFF ? Hex(code) : std::to_string(code)) + ")";
}

struct Options {
    std::string lang = "EN";
    bool longText = false;
    bool detail = false;
    bool showQuery = false;
    DWORD blocks = kDefaultBlocks;
    std::string picture;
    std::string libDir;
    std::string reply;  // file, "-" for standard input, "" for none
};

// Reads the options; 0, or the exit status of a mistake in the command line
// (reported).
int ParseOptions(const host::Args& args, Options* o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--long") {
            o->longText = true;
        } else if (a == "--detail") {
            o->detail = true;
        } else if (a == "--show-query") {
            o->showQuery = true;
        } else if (a == "--lang" || a == "--picture" || a == "--lib" || a == "--blocks") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option " + a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--lang") {
                o->lang = v;
                const bool known = std::any_of(std::begin(kLanguages), std::end(kLanguages),
                                               [&v](const Language& l) { return strcasecmp(v.c_str(), l.code) == 0; });
                if (!known) {
                    std::string codes;
                    for (const Language& l : kLanguages) codes += std::string(codes.empty() ? "" : ", ") + l.code;
                    return host::UsageError("unknown language '" + v + "' (one of " + codes + ")");
                }
            } else if (a == "--picture") {
                o->picture = v;
            } else if (a == "--lib") {
                o->libDir = v;
            } else {
                errno = 0;
                char* end = nullptr;
                unsigned long n = strtoul(v.c_str(), &end, 0);
                if (errno || *end || v[0] == '-' || n > 0xFFFFFFFFul)
                    return host::UsageError("--blocks takes a number, not '" + v + "'");
                o->blocks = DWORD(n);
            }
        } else if ((a.size() > 1 && a[0] == '-') || !o->reply.empty()) {
            return host::RefuseArgument("status", a);
        } else {
            o->reply = a;
        }
    }
    if (o->reply.empty() && !o->showQuery)
        return host::UsageError("missing the reply file, or - for standard input (vdlx status --help)");
    if (!o->reply.empty() && o->reply != "-" && o->reply.back() == '/')
        return host::UsageError("the reply is a file, not " + o->reply);
    return 0;
}

// The reply as the device sent it: a file, or standard input for "-".
std::string ReadReply(const std::string& from, std::string* bytes) {
    std::istream* in = &std::cin;
    std::ifstream file;
    if (from != "-") {
        file.open(from, std::ios::binary);
        if (!file) return "cannot read the reply " + from + ": " + strerror(errno);
        in = &file;
    }
    char buf[4096];
    while (in->read(buf, sizeof buf) || in->gcount() > 0) {
        bytes->append(buf, size_t(in->gcount()));
        if (bytes->size() > kReplyLimit) return "the reply " + from + " is larger than a status reply can be";
    }
    if (in->bad()) return "cannot read the reply " + from;
    return "";
}

// ANSI text of a code page as UTF-8.
std::string ToTerminal(const std::string& ansi, UINT codePage) {
    if (ansi.empty()) return "";
    int n = MultiByteToWideChar(codePage, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    if (n <= 0) return ansi;
    std::u16string wide(size_t(n), u'\0');
    MultiByteToWideChar(codePage, 0, ansi.data(), int(ansi.size()), wide.data(), n);
    return host::Utf8(wide);
}

// A text as lines for the terminal: no blanks at the end of a line, no line end
// after the last.
std::string TerminalLines(const std::string& text) {
    std::string out, line;
    auto endLine = [&] {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        out += line + '\n';
        line.clear();
    };
    for (char c : text) {
        if (c == '\n')
            endLine();
        else
            line += c;
    }
    endLine();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The query text for a person to read: the escape shown as <ESC>, CR LF as a line end.
std::string Printable(const std::string& pjl) {
    std::string out;
    for (char c : pjl) {
        if (c == '\x1b')
            out += "<ESC>";
        else if (c != '\r')
            out += c;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

// One run of the monitor: the library, the record and the packet trees it
// holds, all released when it ends.
class Monitor {
public:
    ~Monitor() {
        nolmon::FreePackets(statusTree_);
        nolmon::FreePackets(replyTree_ ? replyTree_ : query_);
        nolmon::FreeRecord(&record_);
        if (module_) FreeLibrary(module_);
    }

    int Run(const Options& o) {
        {
            // Setting up the root and installing the library wait for other vdlx runs.
            std::string root;
            host::RootLock lock;
            if (std::string failure = host::PrepareRoot(&root, &lock); !failure.empty()) return host::Fail(failure);
            if (std::string failure = Load(o.libDir); !failure.empty()) return host::Fail(failure);
        }

        // The language of the texts, and the code page they come in.
        std::string code = o.lang;
        for (char& c : code) c = char(toupper(uint8_t(c)));
        if (!nol_.SetLocale(o.lang.c_str())) return host::Fail("language '" + o.lang + "': " + NolError(GetLastError()));
        UINT codePage = CP_ACP;
        for (const Language& l : kLanguages) {
            WCHAR cp[8];
            if (code == l.code && GetLocaleInfoW(MAKELCID(l.id, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, cp, 8) > 0)
                codePage = UINT(_wtoi(cp));
        }

        // The query for a printer record of the current version.
        record_.version = NOL_PRNINFOEX_VERSION;
        query_ = nol_.CreateQueryInfo(&record_, NOL_TAG_QUERY, o.blocks);
        if (!query_) return host::Fail("cannot build the query: " + NolError(GetLastError()));
        if (o.showQuery) ShowQuery();
        if (o.reply.empty()) return 0;

        std::string reply;
        if (std::string failure = ReadReply(o.reply, &reply); !failure.empty()) return host::Fail(failure);
        if (std::string failure = ApplyReply(reply); !failure.empty())
            return host::Fail("reply " + (o.reply == "-" ? std::string("from standard input") : o.reply) + ": " + failure);
        if (std::string failure = BuildStatusTree(); !failure.empty()) return host::Fail(failure);

        const DWORD function = NOL_FUNC_PRINTER | (o.detail ? NOL_FUNC_DETAIL : 0);
        std::string text;
        for (DWORD kind : {1u, 2u}) {
            if (kind == 2 && !o.longText) break;
            if (std::string failure = StatusText(function, kind, &text); !failure.empty()) return host::Fail(failure);
            // The detailed texts leave out the ready state; a monitor shows the
            // ordinary text then.
            if (text.empty() && function != NOL_FUNC_PRINTER) {
                if (std::string failure = StatusText(NOL_FUNC_PRINTER, kind, &text); !failure.empty())
                    return host::Fail(failure);
            }
            std::string shown = TerminalLines(ToTerminal(text, codePage));
            if (!shown.empty()) printf("%s\n", shown.c_str());
        }
        if (!o.picture.empty()) {
            std::vector<uint32_t> canvas;
            if (std::string failure = ComposePicture(function, &canvas); !failure.empty()) return host::Fail(failure);
            if (!host::WritePng(o.picture, canvas, kPictureWidth, kPictureHeight))
                return host::Fail("cannot write the picture " + o.picture + ": " + host::ErrorText(GetLastError()));
            printf("status picture: %s (%d x %d)\n", o.picture.c_str(), kPictureWidth, kPictureHeight);
        }
        fflush(stdout);
        return 0;
    }

private:
    template <class F>
    bool Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
        return fn != nullptr;
    }

    // Loads the library from the system folder, as a monitor does, and takes its exports.
    std::string Load(const std::string& libDir) {
        std::u16string path;
        if (std::string failure = host::InstallStatusLibrary(libDir, &path); !failure.empty()) return failure;
        module_ = LoadLibraryW(path.c_str());
        if (!module_) return "cannot load " + host::Utf8(path) + ": " + host::ErrorText(GetLastError());
        bool ok = Bind(nol_.SetLocale, "NolSetLocale") && Bind(nol_.CreateQueryInfo, "NolCreateQueryInfo") &&
                  Bind(nol_.SetCentroDataTo, "NolSetCentroDataTo") &&
                  Bind(nol_.GetStatusString, "NolGetStatusString") &&
                  Bind(nol_.CreateBitmapInfo, "NolCreateBitmapInfo") &&
                  Bind(nol_.DisposeBitmapInfo, "NolDisposeBitmapInfo") && Bind(nol_.LoadBitmap, "NolLoadBitmap");
        return ok ? "" : host::Utf8(path) + " lacks an export of the device-status library";
    }

    void ShowQuery() {
        for (InfoPacket* p = query_->firstChild; p; p = p->nextSibling) {
            if (p->kind == NOL_PACKET_DEVICE_ID) {
                printf("device ID requested\n");
            } else if (p->kind == NOL_PACKET_PJL && p->length > 0) {
                const char* text = reinterpret_cast<const char*>(p + 1);
                printf("%s", Printable(std::string(text, strnlen(text, p->length))).c_str());
            }
        }
        fflush(stdout);
    }

    // The reply tree: the query that was sent, the PJL reply text and the device
    // ID. The reply file holds the device ID on its first line when that line is
    // not PJL, then the PJL replies.
    std::string ApplyReply(const std::string& reply) {
        std::string pjl = reply, id;
        size_t firstLine = reply.find('\n');
        std::string first = reply.substr(0, firstLine);
        if (!first.empty() && first.find("@PJL") == std::string::npos && first.find('\x1b') == std::string::npos) {
            id = first;
            while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
            pjl = firstLine == std::string::npos ? "" : reply.substr(firstLine + 1);
        }
        if (pjl.find_first_not_of(" \t\r\n") == std::string::npos) pjl.clear();
        if (pjl.empty() && id.empty()) return kNoStatus;
        replyTree_ = nolmon::AddPacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
        if (!replyTree_) return "out of memory";
        query_->parent = replyTree_;  // the query group, so that the library checks the reply against it
        replyTree_->firstChild = replyTree_->lastChild = query_;
        if (!pjl.empty() && !nolmon::AddPacket(replyTree_, NOL_PACKET_PJL, pjl.c_str(), DWORD(pjl.size() + 1)))
            return "out of memory";
        if (!id.empty() && !nolmon::AddPacket(replyTree_, NOL_PACKET_DEVICE_ID, id.c_str(), DWORD(id.size() + 1)))
            return "out of memory";
        if (!nol_.SetCentroDataTo(replyTree_, 0, &record_, NOL_TAG_QUERY)) return NolError(GetLastError());
        // A reply without a status the library can read leaves the record without
        // engine statuses: nothing to show, and no "ready" to make up.
        if (record_.engineStatusCount == 0 || !record_.pEngineStatus)
            return kNoStatus;
        return "";
    }

    // The status tree: the general record (kind 2) and the printer's (kind 1),
    // here the same record, as a monitor with one record per device keeps it.
    std::string BuildStatusTree() {
        statusTree_ = nolmon::AddPacket(nullptr, NOL_PACKET_STATUS, nullptr, 0);
        PrnInfoEx* r = &record_;
        if (!statusTree_ || !nolmon::AddPacket(statusTree_, 2, &r, sizeof r) || !nolmon::AddPacket(statusTree_, 1, &r, sizeof r))
            return "out of memory";
        return "";
    }

    // The text of the most urgent status through the size protocol.
    std::string StatusText(DWORD function, DWORD kind, std::string* text) {
        DWORD size = 0;
        if (nol_.GetStatusString(function, statusTree_, NOL_TAG_STATUS, kind, nullptr, &size) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
            return "no status text: " + NolError(GetLastError());
        std::vector<char> buf(size);
        if (!nol_.GetStatusString(function, statusTree_, NOL_TAG_STATUS, kind, buf.data(), &size))
            return "no status text: " + NolError(GetLastError());
        text->assign(buf.data(), strnlen(buf.data(), buf.size()));
        return "";
    }

    // Draws the layers of the status picture in order onto a white canvas.
    std::string ComposePicture(DWORD function, std::vector<uint32_t>* canvas) {
        BitmapInfo* info = nol_.CreateBitmapInfo(function, statusTree_, NOL_TAG_STATUS);
        if (!info) return "no status picture: " + NolError(GetLastError());
        canvas->assign(size_t(kPictureWidth) * kPictureHeight, 0xFFFFFFu);
        std::string failure;
        if (info->recordSize != sizeof(LayerRecord) || (info->count && !info->records))
            failure = "the library's picture list is malformed";
        for (DWORD i = 0; failure.empty() && i < info->count; ++i) failure = DrawLayer(info->records[i], canvas);
        nol_.DisposeBitmapInfo(info);
        return failure;
    }

    std::string DrawLayer(const LayerRecord& layer, std::vector<uint32_t>* canvas) {
        std::string name(layer.name, strnlen(layer.name, sizeof layer.name));
        if (layer.rop != SRCCOPY && layer.rop != SRCAND && layer.rop != SRCPAINT)
            return "picture " + name + " has an unknown raster operation " + Hex(layer.rop);
        HBITMAP bm = nol_.LoadBitmap(name.c_str());
        if (!bm) return "cannot load the picture " + name + ": " + host::ErrorText(GetLastError());
        BITMAP b{};
        std::vector<uint32_t> px;
        bool ok = GetObjectA(bm, sizeof b, &b) == int(sizeof b) && b.bmBitsPixel == 32 && b.bmWidth > 0 &&
                  b.bmHeight > 0 && b.bmWidthBytes == b.bmWidth * 4;
        if (ok) {
            px.resize(size_t(b.bmWidth) * size_t(b.bmHeight));
            LONG bytes = LONG(px.size() * 4);
            ok = GetBitmapBits(bm, bytes, px.data()) == bytes;
        }
        DeleteObject(bm);
        if (!ok) return "cannot read the picture " + name;
        for (LONG y = 0; y < b.bmHeight; ++y) {
            int64_t cy = int64_t(layer.y) + y;
            if (cy < 0 || cy >= kPictureHeight) continue;
            for (LONG x = 0; x < b.bmWidth; ++x) {
                int64_t cx = int64_t(layer.x) + x;
                if (cx < 0 || cx >= kPictureWidth) continue;
                uint32_t& dst = (*canvas)[size_t(cy) * kPictureWidth + size_t(cx)];
                uint32_t src = px[size_t(y) * size_t(b.bmWidth) + size_t(x)] & 0xFFFFFFu;
                dst = layer.rop == SRCCOPY ? src : layer.rop == SRCAND ? dst & src : dst | src;
            }
        }
        return "";
    }

    struct {
        decltype(&NolSetLocale) SetLocale = nullptr;
        decltype(&NolCreateQueryInfo) CreateQueryInfo = nullptr;
        decltype(&NolSetCentroDataTo) SetCentroDataTo = nullptr;
        decltype(&NolGetStatusString) GetStatusString = nullptr;
        decltype(&NolCreateBitmapInfo) CreateBitmapInfo = nullptr;
        decltype(&NolDisposeBitmapInfo) DisposeBitmapInfo = nullptr;
        decltype(&NolLoadBitmap) LoadBitmap = nullptr;
    } nol_;
    HMODULE module_ = nullptr;
    PrnInfoEx record_{};
    InfoPacket* query_ = nullptr;
    InfoPacket* replyTree_ = nullptr;
    InfoPacket* statusTree_ = nullptr;
};

int RunStatus(const host::Args& args) {
    Options o;
    if (int status = ParseOptions(args, &o)) return status;
    Monitor monitor;
    return monitor.Run(o);
}

}  // namespace

HOST_VERB(status, "status", "show a printer's status from a device reply, as a status monitor does",
          "usage: vdlx status [options] REPLY\n"
          "       vdlx status --show-query [options]\n"
          "\n"
          "Loads the device-status library (NOLWAd64.dll) from the system folder of the\n"
          "system root, copying it there from the build first, builds a status query for\n"
          "a printer, hands it the device's reply and prints the most urgent status.\n"
          "\n"
          "REPLY is a file, or - for standard input, holding what the device answered:\n"
          "its IEEE 1284 device ID on the first line (the status is its STS field, for\n"
          "example MFG:Acme;MDL:Model X;STS:41203,2;), then the PJL replies to the query,\n"
          "each ended by a form feed. A reply that does not answer the query, or holds no\n"
          "status (no STS field), is refused.\n"
          "\n"
          "  --lang XX         language of the texts: EN (default), DE, FR, IT, ES, NL, SV,\n"
          "                    DA, NO, CS, HU, PT, PL, FI, JP\n"
          "  --long            print the long text (what to do) after the short one\n"
          "  --detail          the detailed texts and marks a service engineer sees\n"
          "  --picture FILE    write the status picture (320 x 200) as a PNG file\n"
          "  --show-query      print the query to send to the device (ESC shown as <ESC>)\n"
          "  --blocks N        what the query asks for (default 0x80402: device state,\n"
          "                    identity and engine statuses, all from the device ID;\n"
          "                    0x20000 adds the installed options, 0x8 the trays)\n"
          "  --lib DIR         where the built NOLWAd64.dll is (default: ../lib beside vdlx)\n",
          RunStatus);
