// vdlx print: prints text files and PNG pictures on a printer through its
// driver, as an application would, to a VDLX file or the printer's port, and
// draws the printed pages as pictures when asked.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "host/print_job.h"
#include "host/spool_admin.h"
#include "platform/vdlxplat.h"

namespace {

// Moves a finished file to its place whole (across file systems as a whole
// copy), the move on disk when it returns.
bool MoveWhole(const std::string& from, const std::string& to, std::string* error) {
    if (PlatMoveWholeFile(from.c_str(), to.c_str())) return true;
    *error = "cannot write " + to + ": " + host::ErrorText(GetLastError());
    return false;
}

// A value of one of the words an option takes; -1 when it is none of them.
int Pick(const std::string& value, std::initializer_list<std::pair<const char*, int>> words) {
    // The comparison is exact, case included, so "Long" is not "long". The codes in a list must
    // not be negative, because callers take a value below 0 for a word that was not found.
    for (const auto& [word, code] : words)
        if (value == word) return code;
    return -1;
}

// Takes one option with its value into the request; 0, or the exit status of a
// mistake (reported).
int TakeOption(const std::string& a, const std::string& v, host::PrintRequest* request, std::string* out,
               std::string* pagesDir, int* pngDpi) {
    using Request = host::PrintRequest;
    // Branches with a fixed set of words leave the word's code here. A code below 0 returns a
    // usage error before the request is changed, so those fields are written only with a code from
    // their list.
    int code = 0;
    if (a == "-o" || a == "--output") {
        *out = v;
    } else if (a == "--pages-png") {
        *pagesDir = v;
    } else if (a == "--png-dpi") {
        if (std::string mistake = host::ParsePictureDpi(v, pngDpi); !mistake.empty()) return host::UsageError(mistake);
    } else if (a == "--mode") {
        if ((code = Pick(v, {{"banded", 1}, {"vector", 2}})) < 0)
            return host::UsageError("--mode is banded or vector, not " + v);
        request->mode = code == 1 ? Request::Mode::Banded : Request::Mode::Vector;
    } else if (a == "--text") {
        if ((code = Pick(v, {{"download", 1}, {"device", 2}})) < 0)
            return host::UsageError("--text is download or device, not " + v);
        request->text = code == 1 ? Request::Text::Download : Request::Text::Device;
    } else if (a == "--copies") {
        char* end = nullptr;
        // strtol sets errno when a number overflows but does not clear it on success, so a value
        // left by an earlier call would make a good number look wrong.
        errno = 0;
        const long n = std::strtol(v.c_str(), &end, 10);
        // *end is not zero when characters follow the number: "12x" stops at x and is refused. The
        // upper limit is the largest SHORT, so the cast below cannot change the number.
        if (v.empty() || *end || errno || n < 1 || n > 32767)
            return host::UsageError("--copies takes a number from 1 to 32767, not '" + v + "'");
        request->copies = SHORT(n);
    } else if (a == "--duplex") {
        if ((code = Pick(v, {{"none", DMDUP_SIMPLEX}, {"long", DMDUP_VERTICAL}, {"short", DMDUP_HORIZONTAL}})) < 0)
            return host::UsageError("--duplex is none, long or short, not " + v);
        request->duplex = SHORT(code);
    } else if (a == "--paper") {
        if (v.empty()) return host::UsageError("--paper needs a paper name");
        request->paper = v;
    } else if (a == "--orientation") {
        if ((code = Pick(v, {{"portrait", DMORIENT_PORTRAIT}, {"landscape", DMORIENT_LANDSCAPE}})) < 0)
            return host::UsageError("--orientation is portrait or landscape, not " + v);
        request->orientation = SHORT(code);
    } else {
        // This last branch stands for --colour without testing the name. It relies on RunPrint
        // passing only names from kValued, where each other name has its branch above; a name
        // added there without a branch here would be read as a colour setting.
        if ((code = Pick(v, {{"on", DMCOLOR_COLOR}, {"off", DMCOLOR_MONOCHROME}})) < 0)
            return host::UsageError("--colour is on or off, not " + v);
        request->colour = SHORT(code);
    }
    return 0;
}

// Arguments are checked in full before anything is printed. Then PrintFiles runs the job, the page
// pictures are drawn from the resulting file, the file is moved to its place when -o was given,
// and the result is reported. The order matters: the drawing needs the file where the job left it,
// and the move takes it away.
int RunPrint(const host::Args& args) {
    static const char* const kValued[] = {"-o",      "--output", "--pages-png",   "--png-dpi", "--mode",
                                          "--text",   "--copies", "--duplex",      "--orientation", "--paper",
                                          "--colour"};
    host::PrintRequest request;
    std::string out, pagesDir;
    int pngDpi = host::kPagePictureDpi;
    // Kept apart from pngDpi because typing the default resolution would otherwise look the same
    // as not giving the option at all.
    bool dpiGiven = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options may stand before, between or after the printer and the files. The argument after
        // a valued option is its value whatever it looks like, even when it begins with a dash.
        if (std::find(std::begin(kValued), std::end(kValued), a) != std::end(kValued)) {
            if (i + 1 >= args.size()) return host::UsageError(a + " needs a value");
            dpiGiven = dpiGiven || a == "--png-dpi";
            if (int mistake = TakeOption(a, args[++i], &request, &out, &pagesDir, &pngDpi)) return mistake;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone - has size 1 and does not come here, so it stays among the files as standard
            // input.
            return host::RefuseArgument("print", a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2) return host::UsageError("print needs a printer and at least one file (see vdlx print --help)");
    if (dpiGiven && pagesDir.empty())
        return host::UsageError("--png-dpi needs --pages-png DIR (it sets the page pictures' resolution)");
    request.printer = positional[0];
    request.files.assign(positional.begin() + 1, positional.end());
    if (std::count(request.files.begin(), request.files.end(), "-") > 1)
        return host::UsageError("standard input (-) is one file of the document, given once");
    // Only the first file names the document: "letters/a.txt b.png" prints as a.txt.
    request.docName = request.files[0] == "-" ? "standard input" : std::filesystem::path(request.files[0]).filename().string();
    // A folder for the page pictures is made once the pages are there to draw.
    struct stat st;
    // Both path checks come before the job, so a mistyped folder or file costs no printed pages. A
    // path that does not exist passes: the folder is created later and the output file comes with
    // the move.
    if (!pagesDir.empty() && stat(pagesDir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return host::Fail("--pages-png: " + pagesDir + " is not a folder");
    if (!out.empty() && stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return host::Fail("-o: " + out + " is a folder, not a file");

    std::string error;
    // EnsureRoot tells failure by an empty result and leaves the reason in error.
    if (host::EnsureRoot(&error).empty()) return host::Fail(error);
    // With -o a file of ours is written on the machine and moved out at the end;
    // without it the printer's port takes the job (and the pictures are drawn from the
    // file it went to). The work folder goes on every path.
    const bool ownFile = !out.empty();
    // Declared outside the block below so that it lives until RunPrint returns; the drawing and
    // the move both still need the file in it.
    host::WorkFolder folder;
    std::string work;
    if (ownFile) {
        if (std::string failure = folder.Make("print"); !failure.empty()) return host::Fail(failure);
        // One file under two names: the Windows path is for the print request, the path on this
        // machine for the drawing and the move.
        request.output = folder.Win("job.vdlx");
        work = folder.Host("job.vdlx");
    }
    const bool terminal = isatty(STDERR_FILENO);
    // The carriage return goes back to the start of the line and the escape sequence erases the
    // rest of it, so a shorter file name leaves no tail of a longer one. The line is written only
    // when standard error is a terminal, which keeps these codes out of logs.
    request.onPage = [terminal](int page, const std::string& file) {
        if (terminal) fprintf(stderr, "\rprinting page %d (%s)\x1b[K", page, file.c_str());
    };
    DWORD job = 0;
    host::JobUsed used;
    const int pages = host::PrintFiles(request, &error, &job, &used);
    if (terminal) fprintf(stderr, "\r\x1b[K");
    if (pages < 0) return host::Fail(error);

    // Where the port put the job: its Windows path and the file on this machine.
    std::u16string portFile;
    std::string portHost;
    if (!ownFile) {
        portFile = host::PortFile(request.printer, job);
        // When either step fails portHost ends up empty, whatever HostPath may have left in it. An
        // empty portHost is how the code below knows that the file cannot be reached.
        if (portFile.empty() || !host::HostPath(portFile, &portHost)) portHost.clear();
        work = portHost;
    }

    // A failure to draw is kept here and not returned at once, so the printed job is still moved
    // or reported, and the exit status at the end is still that of the failure.
    int result = 0;
    if (!pagesDir.empty() && work.empty()) {
        result = host::Fail("--pages-png: the file the port of \"" + request.printer + "\" wrote is not known");
    } else if (!pagesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(pagesDir, ec);
        if (ec) return host::Fail("--pages-png: cannot make the folder " + pagesDir + ": " + ec.message());
        const int drawn = host::WritePagePictures(work, pagesDir, pngDpi, &error);
        if (drawn < 0)
            result = host::Fail(error);
        else
            printf("%d page picture%s in %s\n", drawn, drawn == 1 ? "" : "s", pagesDir.c_str());
    }
    const char* plural = pages == 1 ? "" : "s";
    if (!out.empty()) {
        if (!MoveWhole(work, out, &error)) return host::Fail(error);
        // The size is read from the file in its final place; when that cannot be read the report
        // says 0 bytes.
        const long long size = stat(out.c_str(), &st) == 0 ? (long long)st.st_size : 0;
        printf("%d page%s printed on \"%s\" to %s (%lld bytes): %s\n", pages, plural, request.printer.c_str(),
               out.c_str(), size, used.settings.c_str());
    } else {
        // With no known file this stays empty and the report says only "to its port" before the
        // settings.
        const std::string where = portHost.empty() ? "" : ", " + host::Utf8(portFile) + " (" + portHost + ")";
        printf("%d page%s printed on \"%s\" to its port%s: %s\n", pages, plural, request.printer.c_str(),
               where.c_str(), used.settings.c_str());
    }
    for (const std::string& change : used.changed) printf("the driver changed what was asked: %s\n", change.c_str());
    return result;
}

}  // namespace

// An option lives in three places that must agree: its name in kValued, its branch in TakeOption
// and its lines in this text. The limit of 32767 copies here is the one TakeOption checks.
HOST_VERB(print, "print", "print text files and PNG pictures on a printer to a VDLX stream",
          "usage: vdlx print PRINTER FILE... [-o OUT.vdlx] [--pages-png DIR [--png-dpi N]]\n"
          "                  [--mode banded|vector] [--text download|device] [--copies N]\n"
          "                  [--duplex none|long|short] [--paper NAME]\n"
          "                  [--orientation portrait|landscape] [--colour on|off]\n"
          "\n"
          "Prints the files as one document on the printer through its driver, as an\n"
          "application would: a text file (UTF-8) is set in a fixed-pitch TrueType face,\n"
          "10 points, in pages (a form feed starts a new page, long lines wrap); a PNG\n"
          "picture takes a page of its own, centred and as large as fits. A file named -\n"
          "is the document read from standard input (text or a PNG picture). On a\n"
          "terminal a progress line tells the page being printed.\n"
          "\n"
          "  -o OUT.vdlx        write the printed VDLX stream to OUT.vdlx; without it the\n"
          "                     job goes to the printer's port (\"FILE:\" followed by a path,\n"
          "                     or a path; other ports keep it in the spool folder), and\n"
          "                     the file it went to is named\n"
          "  --pages-png DIR    read the stream back (from OUT.vdlx, else from the file\n"
          "                     the port wrote) and write each page as DIR/page-001.png,\n"
          "                     DIR/page-002.png ... (DIR is created when missing)\n"
          "  --png-dpi N        with --pages-png, the pictures' resolution: N dots an inch\n"
          "                     (10 to 2400, 150 without it; never above the printer's\n"
          "                     own) or printer (the resolution the page was printed at)\n"
          "  --mode MODE        how the driver makes the pages for this job: banded (the\n"
          "                     engine draws each band, the driver sends it as an image)\n"
          "                     or vector (the driver turns each drawing call into\n"
          "                     records); without it, as set for the printer\n"
          "  --text HOW         how text reaches the printer on vector pages: download\n"
          "                     (the driver sends each glyph's bitmap once a page and\n"
          "                     then refers to it) or device (by font name for the\n"
          "                     printer's own fonts, as outlines where a font's licence\n"
          "                     asks); without it, as set for the printer\n"
          "\n"
          "As an application does, these set the job's DEVMODE; the driver takes what the\n"
          "printer allows and keeps the printer's setting for the rest:\n"
          "  --copies N         copies of the document (1 to 32767); the driver prints at\n"
          "                     most the copies it reports (999 on the demo printer)\n"
          "  --duplex SIDES     none (one-sided), long (bound at the long edge) or short\n"
          "  --paper NAME       a paper the printer offers, by its name (\"A4\", \"Letter\")\n"
          "  --orientation O    portrait or landscape\n"
          "  --colour on|off    in colour or in black and white\n",
          RunPrint);
