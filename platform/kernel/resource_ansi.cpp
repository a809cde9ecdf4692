// ANSI text of the resource and version A functions, in the system code page.
#include "platform/kernel/nls_internal.h"
#include "platform/kernel/resource_internal.h"

namespace plat::rsrc {

std::u16string AnsiToWide(std::string_view s) { return plat::AnsiToWide(0, s); }

size_t WideToAnsiCut(std::u16string_view s, char* out, size_t cap) {
    if (!cap) return 0;
    std::string ansi = plat::WideToAnsi(0, s);
    size_t n = 0;
    while (n < ansi.size()) {
        size_t step = plat::IsLeadByte(0, BYTE(ansi[n])) ? 2 : 1;
        if (n + step > cap - 1 || n + step > ansi.size()) break;
        n += step;
    }
    ansi.copy(out, n);
    out[n] = 0;
    return n;
}

}  // namespace plat::rsrc
