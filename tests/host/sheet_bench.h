// The sheets of a printer worked in the test's own process, with the host's own code
// (host/property_sheets.h), as `vdlx properties` works them: a visit opens a sheet,
// does a person's actions, lists dialogs and presses OK or Cancel; a job prints a
// blank page through the drawing front end as `vdlx print` does. The modules stay
// loaded from one visit to the next, and the window system's timers run on a test
// clock that the message loops move on whenever they wait, so that a visit costs the
// work of the sheet alone.
#pragma once

#include <string>
#include <vector>

#include "host/print_job.h"
#include "host/property_sheets.h"
#include "platform/vdlxplat.h"
#include "tests/host/control_lists.h"
#include "tests/host/control_walk.h"
#include "tests/host/vdlx_run.h"

namespace hosttest {

// The "@PJL" lines of a printed job's bytes, each without its line end.
inline std::vector<std::string> PjlLines(const std::string& job) {
    std::vector<std::string> lines;
    for (size_t at = job.find("@PJL"); at != std::string::npos; at = job.find("@PJL", at + 1)) {
        const size_t end = job.find_first_of("\r\n", at);
        std::string line = job.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What one visit of a sheet saw.
struct Visit {
    std::string failure;                // "" or why the host gave up (the sheet was then cancelled)
    std::vector<std::string> lists;     // the --list texts, in order
    std::vector<std::string> boxes;     // the message boxes shown, "caption: text"
    bool stored = false;                // OK kept the settings as the user's own
};

// The printer's sheets and jobs, in this process. One bench at a time: it owns the
// message-box hook and the idle hook of the window system.
class SheetBench {
public:
    explicit SheetBench(std::string printer) : printer_(std::move(printer)) {
        // Timers come due as soon as a loop waits: a tick of the host's automation
        // costs nothing but its work.
        plattest::SetTickCount(1000000);
        plattest::SetIdleHook([](const plattest::IdleEvent&) { plattest::Advance(kTickMs); });
        PlatSetMessageBoxHook(&Answer, this);
        // The spooler's calls load the interface module and the printing front end the
        // graphics module; the bench's own references keep them loaded between visits.
        for (const char* file : {"vdlxui.dll", "vdlxgr.dll"})
            modules_.push_back(LoadLibraryW((std::u16string(testkit::kDriverVersionDir) + u"\\" +
                                             testkit::Utf16(file)).c_str()));
    }
    ~SheetBench() {
        PlatSetMessageBoxHook(nullptr, nullptr);
        plattest::SetIdleHook({});
        for (HMODULE m : modules_)
            if (m) FreeLibrary(m);
        plattest::UseRealClock();
    }
    SheetBench(const SheetBench&) = delete;
    SheetBench& operator=(const SheetBench&) = delete;

    bool Loaded() const {
        for (HMODULE m : modules_)
            if (!m) return false;
        return true;
    }

    // Opens the document or device sheet at the page, does the actions and presses OK
    // (ok) or Cancel.
    Visit Open(bool device, WORD page, const std::vector<host::SheetAction>& actions, bool ok) {
        host::SheetVisit visit;
        visit.printer = printer_;
        visit.device = device;
        visit.page = page;
        visit.ok = ok;
        visit.actions = actions;
        host::SheetSeen seen;
        boxes_.clear();
        Visit v;
        v.failure = host::VisitPropertySheet(visit, &seen);
        for (const std::u16string& text : seen.texts) v.lists.push_back(testkit::Utf8(text));
        v.boxes = boxes_;
        v.stored = seen.stored;
        // A context the driver keeps for a moment is not met by the next visit, as a
        // visit of another vdlx run would not meet it.
        plattest::Advance(kContextLifeMs);
        return v;
    }

    // A blank page printed now, as its stream's bytes (a stream decoded, a page printed
    // as one picture included, costs more than the whole print).
    std::string Job() {
        host::PrintRequest request;
        request.printer = printer_;
        request.docName = "sweep";
        request.drawings.push_back([](HDC, int, int, int) { return true; });
        request.output = kJobFile;
        std::string error;
        if (host::PrintFiles(request, &error) != 1) return "no job: " + error;
        return testkit::ReadHostFile(plattest::HostPath(kJobFile));
    }

    // The user's own DEVMODE of the printer ("" when there is none), and putting one
    // back ("" removes it).
    std::string UserDevmode() const {
        HANDLE h = Printer();
        std::string dm;
        DWORD needed = 0;
        GetPrinterW(h, 9, nullptr, 0, &needed);
        std::vector<uint64_t> block(needed / 8 + 1);
        if (needed && GetPrinterW(h, 9, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) {
            const DEVMODEW* p = reinterpret_cast<PRINTER_INFO_9W*>(block.data())->pDevMode;
            if (p) dm.assign(reinterpret_cast<const char*>(p), size_t(p->dmSize) + p->dmDriverExtra);
        }
        ClosePrinter(h);
        return dm;
    }
    bool PutUserDevmode(const std::string& dm) const {
        HANDLE h = Printer();
        std::vector<uint64_t> copy(dm.size() / 8 + 1);
        if (!dm.empty()) std::memcpy(copy.data(), dm.data(), dm.size());
        PRINTER_INFO_9W own{dm.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(copy.data())};
        const bool done = SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&own), 0) != 0;
        ClosePrinter(h);
        return done;
    }

private:
    static constexpr DWORD kTickMs = 10;
    static constexpr DWORD kContextLifeMs = 1000;
    static constexpr char16_t kJobFile[] = u"C:\\sweep.vdlx";

    HANDLE Printer() const {
        std::u16string name = testkit::Utf16(printer_);
        HANDLE h = nullptr;
        OpenPrinterW(name.data(), &h, nullptr);
        return h;
    }

    // Every box is answered with its default button, as a person who reads it and
    // presses Enter.
    static int WINAPI Answer(HWND, LPCWSTR text, LPCWSTR caption, UINT type, void* self) {
        int buttons[4] = {};
        int preset = 0;
        PlatMessageBoxButtons(type, buttons, 4, &preset);
        static_cast<SheetBench*>(self)->boxes_.push_back(testkit::Utf8(caption ? caption : u"") + ": " +
                                                          testkit::Utf8(text ? text : u""));
        return preset;
    }

    std::string printer_;
    std::vector<HMODULE> modules_;
    std::vector<std::string> boxes_;
};

}  // namespace hosttest
