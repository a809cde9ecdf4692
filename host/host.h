// The vdlx host program: verbs register themselves; main dispatches.
#pragma once

#include <string>
#include <vector>

namespace host {

using Args = std::vector<std::string>;

struct Verb {
    const char* name;     // "root", "driver", "printer" ...
    const char* summary;  // one line for the verb list
    const char* help;     // the verb's --help text
    int (*run)(const Args& args);  // args after the verb; 0 on success
};

// Adds a verb to the program (called from static initialisers of the verb files).
bool RegisterVerb(const Verb& verb);

// Prints "vdlx: <message>" on stderr and answers the failure exit status.
int Fail(const std::string& message);

// True when args hold "--help" or "-h".
bool WantsHelp(const Args& args);

// The system root in force (VDLX_ROOT, else the user's data folder), created if missing.
std::string EnsureRoot();

// Creates the folders of a fresh machine and its profile in the root.
bool InitRoot(const std::string& root);

}  // namespace host

#define HOST_VERB(ident, ...) static const bool ident##_registered = ::host::RegisterVerb(::host::Verb{__VA_ARGS__})
