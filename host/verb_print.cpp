// vdlx print: prints text files and PNG pictures on a printer through its
// driver, as an application would, to a VDLX file or the printer's port, and
// draws the printed pages as pictures when asked.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "host/print_job.h"

namespace {

// Moves a finished file to its place: a rename, or a copy beside the target
// renamed over it when the two lie on different file systems.
bool MoveWhole(const std::string& from, const std::string& to, std::string* error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        *error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    const std::string part = to + ".part";
    std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part, to, ec);
    if (ec) {
        std::filesystem::remove(part);
        *error = "cannot write " + to + ": " + ec.message();
        return false;
    }
    std::filesystem::remove(from, ec);
    return true;
}

int RunPrint(const host::Args& args) {
    host::PrintRequest request;
    std::string out, pagesDir;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output" || a == "--pages-png" || a == "--mode" || a == "--text") {
            if (i + 1 >= args.size()) return host::UsageError(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--mode") {
                if (v != "banded" && v != "vector") return host::UsageError("--mode is banded or vector, not " + v);
                request.mode = v == "banded" ? host::PrintRequest::Mode::Banded : host::PrintRequest::Mode::Vector;
            } else if (a == "--text") {
                if (v != "download" && v != "device") return host::UsageError("--text is download or device, not " + v);
                request.text = v == "download" ? host::PrintRequest::Text::Download : host::PrintRequest::Text::Device;
            } else {
                (a == "--pages-png" ? pagesDir : out) = v;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return host::RefuseArgument("print", a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) return host::UsageError("print needs a printer and at least one file (see vdlx print --help)");
    request.printer = positional[0];
    request.files.assign(positional.begin() + 1, positional.end());
    request.docName = std::filesystem::path(request.files[0]).filename().string();
    if (!pagesDir.empty()) {
        struct stat st;
        if (stat(pagesDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return host::Fail("--pages-png: " + pagesDir + " is not a folder");
    }

    std::string error;
    if (host::EnsureRoot(&error).empty()) return host::Fail(error);
    // A file of ours is written on the machine and moved out at the end; without
    // one the printer's port takes the job. The work folder goes on every path.
    const bool ownFile = !out.empty() || !pagesDir.empty();
    host::WorkFolder folder;
    std::string work;
    if (ownFile) {
        if (std::string failure = folder.Make("print"); !failure.empty()) return host::Fail(failure);
        request.output = folder.Win("job.vdlx");
        work = folder.Host("job.vdlx");
    }
    const bool terminal = isatty(STDERR_FILENO);
    request.onPage = [terminal](int page, const std::string& file) {
        if (terminal) fprintf(stderr, "\rprinting page %d (%s)\x1b[K", page, file.c_str());
    };
    const int pages = host::PrintFiles(request, &error);
    if (terminal) fprintf(stderr, "\r\x1b[K");
    if (pages < 0) return host::Fail(error);

    int result = 0;
    if (!pagesDir.empty()) {
        const int drawn = host::WritePagePictures(work, pagesDir, &error);
        if (drawn < 0)
            result = host::Fail(error);
        else
            printf("%d page picture%s in %s\n", drawn, drawn == 1 ? "" : "s", pagesDir.c_str());
    }
    if (!out.empty()) {
        if (!MoveWhole(work, out, &error)) return host::Fail(error);
        struct stat st;
        const long long size = stat(out.c_str(), &st) == 0 ? (long long)st.st_size : 0;
        printf("%d page%s printed to %s (%lld bytes)\n", pages, pages == 1 ? "" : "s", out.c_str(), size);
    } else if (ownFile) {
        printf("%d page%s printed\n", pages, pages == 1 ? "" : "s");
    } else {
        printf("%d page%s printed to the port of \"%s\"\n", pages, pages == 1 ? "" : "s", request.printer.c_str());
    }
    return result;
}

}  // namespace

HOST_VERB(print, "print", "print text files and PNG pictures on a printer to a VDLX stream",
          "usage: vdlx print PRINTER FILE... [-o OUT.vdlx] [--pages-png DIR] [--mode banded|vector]\n"
          "                  [--text download|device]\n"
          "\n"
          "Prints the files as one document on the printer through its driver, as an\n"
          "application would: a text file (UTF-8) is set in a fixed-pitch TrueType face,\n"
          "10 points, in pages (a form feed starts a new page, long lines wrap); a PNG\n"
          "picture takes a page of its own, centred and as large as fits. On a terminal a\n"
          "progress line tells the page being printed.\n"
          "\n"
          "  -o OUT.vdlx        write the printed VDLX stream to OUT.vdlx; without it the\n"
          "                     job goes to the printer's port (\"FILE:\" followed by a path,\n"
          "                     or a path; other ports keep it in the spool folder)\n"
          "  --pages-png DIR    read the stream back and write each page as\n"
          "                     DIR/page-001.png, DIR/page-002.png ...\n"
          "  --mode MODE        how the driver makes the pages for this job: banded (the\n"
          "                     engine draws each band, the driver sends it as an image)\n"
          "                     or vector (the driver turns each drawing call into\n"
          "                     records); without it, as set for the printer\n"
          "  --text HOW         how text reaches the printer on vector pages: download\n"
          "                     (the driver sends each glyph's bitmap once a page and\n"
          "                     then refers to it) or device (by font name for the\n"
          "                     printer's own fonts, as outlines where a font's licence\n"
          "                     asks); without it, as set for the printer\n",
          RunPrint);
