// Runs the vdlx program as a user would, on the test's system root.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

extern char** environ;

namespace hosttest {

struct Result {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs build/bin/vdlx with args; VDLX_ROOT is the root, env adds or replaces
// variables (an empty value removes one); input is its standard input.
inline Result Run(const std::string& root, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}, const std::string& input = {}) {
    std::string exe = testkit::BuildDir() + "/bin/vdlx";
    std::string outPath = root + "/.vdlx-out", errPath = root + "/.vdlx-err", inPath = root + "/.vdlx-in";
    {
        int in = open(inPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool written = in >= 0 && write(in, input.data(), input.size()) == ssize_t(input.size());
        if (in >= 0) close(in);
        if (!written) return Result{};
    }
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (auto* machine : {"VDLX_ADMIN", "VDLX_USER", "VDLX_ACP", "VDLX_LCID", "VDLX_OS_VERSION"}) vars.erase(machine);
    vars["VDLX_ROOT"] = root;
    for (auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> envStrings, argStrings = {exe};
    for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStrings) argv.push_back(a.data());
    for (auto& e : envStrings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    Result r;
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open(inPath.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = testkit::ReadHostFile(outPath);
    r.err = testkit::ReadHostFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    unlink(inPath.c_str());
    return r;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};

// Decodes a PNG file to 8-bit RGB; false when it is no readable PNG.
inline bool ReadPng(const std::string& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    out->width = image.width;
    out->height = image.height;
    bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace hosttest
