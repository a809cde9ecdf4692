// ANSI text of the resource and version A functions, in the system code page.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/resource_internal.h"

namespace plat::rsrc {

namespace {

struct Converter {
    iconv_t cd;
    explicit Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != iconv_t(-1); }
};

std::string CodePageName() { return "CP" + std::to_string(Profile().acp); }

}  // namespace

std::u16string AnsiToWide(std::string_view s) {
    std::u16string out;
    Converter c("UTF-16LE", CodePageName().c_str());
    if (!c.ok()) {
        for (unsigned char ch : s) out += ch < 0x80 ? char16_t(ch) : u'?';
        return out;
    }
    std::vector<char16_t> buf(s.size() + 1);
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* o = reinterpret_cast<char*>(buf.data());
    size_t oLeft = buf.size() * 2;
    while (inLeft) {
        if (iconv(c.cd, &in, &inLeft, &o, &oLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        // An undefined or cut byte sequence: one replacement character per byte.
        if (oLeft < 2) break;
        *reinterpret_cast<char16_t*>(o) = u'?';
        o += 2;
        oLeft -= 2;
        ++in;
        --inLeft;
    }
    out.assign(buf.data(), (reinterpret_cast<char16_t*>(o) - buf.data()));
    return out;
}

size_t WideToAnsiCut(std::u16string_view s, char* out, size_t cap) {
    if (!cap) return 0;
    size_t written = 0;
    Converter c(CodePageName().c_str(), "UTF-16LE");
    char* o = out;
    size_t oLeft = cap - 1;
    if (c.ok()) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(s.data()));
        size_t inLeft = s.size() * 2;
        while (inLeft) {
            if (iconv(c.cd, &in, &inLeft, &o, &oLeft) != size_t(-1)) break;
            if (errno == E2BIG) break;  // iconv stops at a character boundary
            if (oLeft < 1) break;
            *o++ = '?';
            --oLeft;
            in += 2;
            inLeft = inLeft >= 2 ? inLeft - 2 : 0;
        }
        written = size_t(o - out);
    } else {
        for (char16_t ch : s) {
            if (written + 1 >= cap) break;
            out[written++] = ch < 0x80 ? char(ch) : '?';
        }
    }
    out[written] = 0;
    return written;
}

}  // namespace plat::rsrc
