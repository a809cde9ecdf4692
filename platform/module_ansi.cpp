// Conversions between UTF-16 and the machine's ANSI code page for the A forms
// of the loader, kernel-object and identity calls.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/module_internal.h"

namespace {

// An iconv descriptor for one direction, closed on every path.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

std::string CodePageName() {
    UINT cp = plat::Profile().acp;
    return "CP" + std::to_string(cp);
}

// Runs a conversion; on a sequence the target cannot take, writes `replacement`
// and skips `unit` input bytes (more for a UTF-16 surrogate pair).
std::string Run(iconv_t cd, const char* in, size_t inLen, const std::string& replacement, size_t unit,
                bool utf16In) {
    std::string out;
    char buf[256];
    char* src = const_cast<char*>(in);
    size_t left = inLen;
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (rc != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace one character and go on.
        out += replacement;
        size_t skip = unit;
        if (utf16In && left >= 4) {
            uint16_t u = uint16_t(uint8_t(src[0]) | (uint8_t(src[1]) << 8));
            if (u >= 0xD800 && u <= 0xDBFF) skip = 4;
        }
        if (skip > left) skip = left;
        src += skip;
        left -= skip;
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);  // shift state back to initial
    out.append(buf, size_t(dst - buf));
    return out;
}

}  // namespace

namespace plat {

std::string SysAnsiFromWide(std::u16string_view s) {
    if (s.empty()) return {};
    Converter c(CodePageName().c_str(), "UTF-16LE");
    if (!c.ok()) {
        std::string out;
        for (char16_t ch : s) out += ch < 0x80 ? char(ch) : '?';
        return out;
    }
    return Run(c.get(), reinterpret_cast<const char*>(s.data()), s.size() * 2, "?", 2, true);
}

std::u16string SysWideFromAnsi(std::string_view s) {
    if (s.empty()) return {};
    Converter c("UTF-16LE", CodePageName().c_str());
    std::u16string out;
    if (!c.ok()) {
        for (unsigned char ch : s) out += ch < 0x80 ? char16_t(ch) : u'?';
        return out;
    }
    std::string bytes = Run(c.get(), s.data(), s.size(), std::string("?\0", 2), 1, false);
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    return out;
}

}  // namespace plat
