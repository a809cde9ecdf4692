// The vdlx host program: verbs register themselves; main dispatches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace host {

using Args = std::vector<std::string>;

struct Verb {
    const char* name;     // "root", "driver", "printer" ...
    const char* summary;  // one line for the verb list
    const char* help;     // the verb's --help text
    int (*run)(const Args& args);  // args after the verb; an exit status
};

// Adds a verb to the program (called from static initialisers of the verb files).
bool RegisterVerb(const Verb& verb);

// Exit statuses: 0 done, 1 something could not be done, 2 a mistake in the command line.
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Prints "vdlx: <message>" on stderr and answers kFailed.
int Fail(const std::string& message);

// The driver's refusals of folders and files of its settings (links, second names of
// files, no file at all), as the driver reports them to the Application log: watched
// from the program's start (WatchRefusals), told in words naming each entry
// ("" while there is none), and the gate every verb's exit status passes: a command
// that met one fails, with one line naming them unless a failure it told named them.
void WatchRefusals();
std::string RefusalWords();
int EndCommand(int status);
// Every failure line is kept, so that the gate knows what was told.
void NoteFailureLine(const std::string& line);
// Prints "vdlx: <message>" on stderr and answers kUsage.
int UsageError(const std::string& message);
// The one answer of every verb to an option or argument it does not take.
int RefuseArgument(const std::string& verb, const std::string& arg);

// True when args hold "--help" or "-h".
bool WantsHelp(const Args& args);

// The host path of the system root: VDLX_ROOT, else the user's data folder. ""
// with *error set when VDLX_ROOT is set but empty.
std::string RootPath(std::string* error);
// The system root in force, created when missing; "" with *error set (the path and
// the reason). The platform finds it through VDLX_ROOT from then on.
std::string EnsureRoot(std::string* error);
// The system root in force when it is there, else "" with *error saying that it is
// missing (a verb that only reads the machine makes no root). The platform finds it
// through VDLX_ROOT from then on.
std::string ExistingRoot(std::string* error);

// The root's lock: setting up the root, installing files into it and adding the
// demo printer run in one vdlx process at a time. Held from Acquire until the
// object goes (or the process ends).
class RootLock {
public:
    RootLock() = default;
    ~RootLock();
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;
    // Waits for the lock of the root in force; "" or the reason.
    std::string Acquire();

private:
    HANDLE mutex_ = nullptr;
};

// Creates the folders of a fresh machine and its profile (machine.ini) in the root,
// keeping what is there. "" or the reason. The caller holds the RootLock.
std::string InitRoot(const std::string& root);
// EnsureRoot, then the lock, then InitRoot: the root ready for work. "" or the reason.
std::string PrepareRoot(std::string* root, RootLock* lock);

// Outside text as the terminal is to show it: each control character (C0, DEL,
// and C1 in UTF-8) as its "\xNN" bytes, so that what a file or a device sent
// cannot move the cursor, change colours or ring.
std::string Printable(std::string_view text);

// Text conversions between the program's UTF-8 and Windows' UTF-16.
std::u16string Wide(std::string_view utf8);
std::string Utf8(std::u16string_view wide);

// The host path of a Windows path of the machine; false when it cannot be mapped.
bool HostPath(const std::u16string& win, std::string* host);

// A folder of this process in the machine's temp folder ("vdlx-<verb>-<process
// id>") for the files a verb writes or copies on the machine on their way. It goes
// with everything in it when the object goes; those of processes that were killed
// go when the next is made.
class WorkFolder {
public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Makes the folder; "" or the reason.
    std::string Make(const std::string& verb);
    // A file of the folder, as a Windows path and a host path.
    std::u16string Win(const std::string& name) const { return win_ + u"\\" + Wide(name); }
    std::string Host(const std::string& name) const { return host_ + "/" + name; }
    const std::u16string& win() const { return win_; }

private:
    std::u16string win_;
    std::string host_;
};

}  // namespace host

#define HOST_VERB(ident, ...) static const bool ident##_registered = ::host::RegisterVerb(::host::Verb{__VA_ARGS__})
