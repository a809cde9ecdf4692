// FormatMessageW: texts of the system's error codes (a table of the codes the
// platform answers) or of the caller's string, with inserts %1 to %99 and their
// printf formats, the escapes of message texts, and the buffer protocols.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

// System texts, in English, as the system writes them (each ends with CR LF).
struct SystemText {
    DWORD code;
    const char16_t* text;
};
const SystemText kSystemTexts[] = {
    {0, u"The operation completed successfully.\r\n"},
    {1, u"Incorrect function.\r\n"},
    {2, u"The system cannot find the file specified.\r\n"},
    {3, u"The system cannot find the path specified.\r\n"},
    {4, u"The system cannot open the file.\r\n"},
    {5, u"Access is denied.\r\n"},
    {6, u"The handle is invalid.\r\n"},
    {8, u"Not enough memory resources are available to process this command.\r\n"},
    {13, u"The data is invalid.\r\n"},
    {14, u"Not enough memory resources are available to complete this operation.\r\n"},
    {15, u"The system cannot find the drive specified.\r\n"},
    {18, u"There are no more files.\r\n"},
    {19, u"The media is write protected.\r\n"},
    {21, u"The device is not ready.\r\n"},
    {32, u"The process cannot access the file because it is being used by another process.\r\n"},
    {33, u"The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38, u"Reached the end of the file.\r\n"},
    {39, u"The disk is full.\r\n"},
    {50, u"The request is not supported.\r\n"},
    {53, u"The network path was not found.\r\n"},
    {80, u"The file exists.\r\n"},
    {87, u"The parameter is incorrect.\r\n"},
    {112, u"There is not enough space on the disk.\r\n"},
    {120, u"This function is not supported on this system.\r\n"},
    {122, u"The data area passed to a system call is too small.\r\n"},
    {123, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, u"The specified module could not be found.\r\n"},
    {127, u"The specified procedure could not be found.\r\n"},
    {161, u"The specified path is invalid.\r\n"},
    {183, u"Cannot create a file when that file already exists.\r\n"},
    {206, u"The filename or extension is too long.\r\n"},
    {234, u"More data is available.\r\n"},
    {259, u"No more data is available.\r\n"},
    {1004, u"Invalid flags.\r\n"},
    {1168, u"Element not found.\r\n"},
    {1223, u"The operation was canceled by the user.\r\n"},
    {1722, u"The RPC server is unavailable.\r\n"},
    {1797, u"The printer driver is unknown.\r\n"},
    {1801, u"The printer name is invalid.\r\n"},
    {1802, u"The printer already exists.\r\n"},
    {1804, u"The specified datatype is invalid.\r\n"},
    {1812, u"The specified image file did not contain a resource section.\r\n"},
    {1813, u"The specified resource type cannot be found in the image file.\r\n"},
    {1814, u"The specified resource name cannot be found in the image file.\r\n"},
    {1902, u"The specified form name is invalid.\r\n"},
    {1921, u"The name of the file cannot be resolved by the system.\r\n"},
    {1903, u"The specified form size is invalid.\r\n"},
    {1905, u"The specified printer has been deleted.\r\n"},
    {1906, u"The state of the printer is invalid.\r\n"},
    {3001, u"The specified printer driver is currently in use.\r\n"},
    {3012, u"No printers were found.\r\n"},
};

const char16_t* FindSystemText(DWORD code) {
    for (const SystemText& t : kSystemTexts)
        if (t.code == code) return t.text;
    return nullptr;
}

// The languages of the system's texts: English, or the defaults that mean it here.
bool KnownLanguage(DWORD language) {
    return language == 0 || language == LANG_USER_DEFAULT || language == LANG_SYSTEM_DEFAULT ||
           (language & 0x3FF) == LANG_ENGLISH;
}

// The arguments of the inserts: a va_list read in the order of the insert
// numbers (each by the type its format names), or an array of DWORD_PTR.
class Arguments {
public:
    Arguments(va_list* list, const DWORD_PTR* array) : list_(list), array_(array) {}
    bool Present() const { return list_ || array_; }
    // The value of insert n (1-based), read as the kind given ('s' a string
    // pointer, 'i' a 32-bit number, 'l' a 64-bit number).
    bool Get(int n, char kind, DWORD_PTR* out) {
        if (array_) {
            *out = array_[n - 1];
            if (kind == 'i') *out = DWORD(*out);
            return true;
        }
        while (int(read_.size()) < n) {
            const char k = int(read_.size()) + 1 == n ? kind : 's';
            DWORD_PTR v = k == 'i' ? DWORD_PTR(va_arg(*list_, unsigned int)) : DWORD_PTR(va_arg(*list_, DWORD_PTR));
            read_.push_back(v);
        }
        *out = read_[size_t(n - 1)];
        return true;
    }

private:
    va_list* list_;
    const DWORD_PTR* array_;
    std::vector<DWORD_PTR> read_;
};

// Formats one insert by its printf format (without the '%'): s (default), S,
// d, i, u, x, X, c, with l, ll, I64 and h sizes, widths and precisions.
bool FormatInsert(std::u16string insert_format, Arguments& args, int n, std::u16string* out) {
    if (insert_format.empty()) insert_format = u"s";
    const char16_t type = insert_format.back();
    const bool wide64 = insert_format.find(u"ll") != std::u16string::npos || insert_format.find(u"I64") != std::u16string::npos;
    char kind = (type == u's' || type == u'S') ? 's' : wide64 ? 'l' : 'i';
    DWORD_PTR v = 0;
    if (!args.Get(n, kind, &v)) return false;
    WCHAR buf[1025];
    const std::u16string fmt = u"%" + insert_format;
    int written = 0;
    if (kind == 's')
        written = wsprintfW(buf, fmt.c_str(), reinterpret_cast<const void*>(v));
    else if (kind == 'l')
        written = wsprintfW(buf, fmt.c_str(), static_cast<unsigned long long>(v));
    else
        written = wsprintfW(buf, fmt.c_str(), static_cast<unsigned int>(v));
    out->append(buf, size_t(written));
    return true;
}

// Expands a message text: inserts, escapes, and line breaks by the width mask
// (0: as written; 0xFF: regular line breaks become blanks; another width:
// lines are also broken at blanks before that width).
bool Expand(const char16_t* text, DWORD flags, Arguments& args, std::u16string* out) {
    const DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    const bool inserts = !(flags & FORMAT_MESSAGE_IGNORE_INSERTS);
    size_t lineStart = 0;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'%' && p[1]) {
            const char16_t* from = p;
            const char16_t c = *++p;
            if (c >= u'1' && c <= u'9') {
                int n = c - u'0';
                if (p[1] >= u'0' && p[1] <= u'9') n = n * 10 + (*++p - u'0');
                std::u16string insert_format;
                if (p[1] == u'!') {
                    const char16_t* end = p + 2;
                    while (*end && *end != u'!') ++end;
                    if (*end) {
                        insert_format.assign(p + 2, end);
                        p = end;
                    }
                }
                if (!inserts) {
                    out->append(from, p + 1);  // inserts stay as written
                    continue;
                }
                if (!args.Present() || !FormatInsert(insert_format, args, n, out)) return false;
                continue;
            }
            switch (c) {
            case u'0': return true;  // the text ends here, without a line break
            case u'n': out->append(u"\r\n"); lineStart = out->size(); continue;
            case u'r': out->push_back(u'\r'); continue;
            case u't': out->push_back(u'\t'); continue;
            default: out->push_back(c); continue;  // %%, %., %!, %space and the rest
            }
        }
        if (width && (*p == u'\r' || *p == u'\n')) {
            // A regular line break of the text: a blank when the width is set.
            if (*p == u'\r' && p[1] == u'\n') ++p;
            out->push_back(u' ');
        } else {
            out->push_back(*p);
            if (*p == u'\n') lineStart = out->size();
        }
        if (width && width != FORMAT_MESSAGE_MAX_WIDTH_MASK && out->size() - lineStart > width) {
            const size_t blank = out->rfind(u' ');
            if (blank != std::u16string::npos && blank >= lineStart) {
                out->replace(blank, 1, u"\r\n");
                lineStart = blank + 2;
            }
        }
    }
    return true;
}

}  // namespace

PLATAPI DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer, DWORD size,
                                    va_list* args) try {
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        text = static_cast<const char16_t*>(source);
        if (!text) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        if (!(flags & (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (!KnownLanguage(language)) {
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
            return 0;
        }
        // Modules carry no message tables here: a module alone finds none, and
        // with FROM_SYSTEM the system's texts are searched next.
        if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) || !source) text = FindSystemText(id);
        if (!text) {
            SetLastError((flags & FORMAT_MESSAGE_FROM_SYSTEM) || !source ? ERROR_MR_MID_NOT_FOUND
                                                                          : ERROR_RESOURCE_TYPE_NOT_FOUND);
            return 0;
        }
    }
    Arguments arguments(flags & FORMAT_MESSAGE_ARGUMENT_ARRAY ? nullptr : args,
                        flags & FORMAT_MESSAGE_ARGUMENT_ARRAY ? reinterpret_cast<const DWORD_PTR*>(args) : nullptr);
    std::u16string out;
    try {
        if (!Expand(text, flags, arguments, &out)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const DWORD length = DWORD(out.size());
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // The block holds at least `size` characters; the caller frees it with LocalFree.
        const DWORD chars = length + 1 > size ? length + 1 : size;
        auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, SIZE_T(chars) * sizeof(WCHAR)));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, out.data(), length * sizeof(WCHAR));
        block[length] = 0;
        *reinterpret_cast<LPWSTR*>(buffer) = block;
        return length;
    }
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, out.data(), length * sizeof(WCHAR));
    buffer[length] = 0;
    return length;
} PLAT_GUARD(0)
