// The control-name table of a driver's UI resource module, read with the resource
// functions and checked record by record before it is used.
#include "host/control_names.h"

#include <cstring>

namespace host {

namespace {

// Reads little-endian values from a buffer, refusing any read past its end.
class TableReader {
public:
    TableReader(const BYTE* data, size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool Word(WORD* value) {
        // at_ never passes size_, so this subtraction cannot wrap, whereas at_ plus a huge length
        // could.
        if (size_ - at_ < 2) return false;
        *value = WORD(data_[at_] | data_[at_ + 1] << 8);
        at_ += 2;
        return true;
    }
    [[nodiscard]] bool Dword(DWORD* value) {
        WORD low = 0, high = 0;
        // The check for all four bytes comes first so that a short read consumes nothing: with
        // three left, the low word alone would still succeed and move at_.
        if (size_ - at_ < 4 || !Word(&low) || !Word(&high)) return false;
        *value = DWORD(low) | DWORD(high) << 16;
        return true;
    }
    [[nodiscard]] bool Bytes(size_t length, std::string* text) {
        if (size_ - at_ < length) return false;
        text->assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

// The dependent files of the printer's driver, as the spooler lists them.
std::vector<std::u16string> DriverDependentFiles(HANDLE printer) {
    DWORD needed = 0;
    // Called without a buffer, this only reports the bytes needed.
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    // Eight-byte elements align the block for the structure's pointers; 13 bytes needed gives two
    // elements, 16 bytes.
    std::vector<uint64_t> block((size_t(needed) + 7) / 8);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 3, reinterpret_cast<LPBYTE>(block.data()), needed, &needed))
        return {};
    std::vector<std::u16string> files;
    auto* di = reinterpret_cast<const DRIVER_INFO_3W*>(block.data());
    // The names lie end to end, each closed by a zero, and an empty name ends the list. The body
    // runs before the step, so files.back() is the name just copied. The copies outlive the block
    // that dep points into.
    for (LPCWSTR dep = di->pDependentFiles; dep && *dep; dep += files.back().size() + 1) files.emplace_back(dep);
    return files;
}

bool ReadControlNames(const BYTE* data, size_t size, std::vector<ControlName>* names) {
    names->clear();
    if (!data) return false;
    TableReader in(data, size);
    DWORD count = 0;
    if (!in.Dword(&count)) return false;
    // Each record takes at least seven bytes: a count the bytes cannot hold is damage.
    if (count > size / 7) return false;
    // Records gather here and reach the caller only once the whole table has passed, so a failure
    // leaves names empty.
    std::vector<ControlName> table;
    table.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        ControlName record;
        WORD length = 0;
        if (!in.Word(&record.dialog) || !in.Word(&record.control) || !in.Word(&length) || !length ||
            !record.dialog || !record.control || !in.Bytes(length, &record.name))
            return false;
        if (std::memchr(record.name.data(), 0, record.name.size())) return false;
        table.push_back(std::move(record));
    }
    // Bytes left after the last record also count as damage.
    if (!in.AtEnd()) return false;
    *names = std::move(table);
    return true;
}

// Returns an empty string on success, otherwise the error text. The first loaded module holding
// the resource decides, even if its table is damaged.
std::string LoadControlNames(HANDLE printer, std::vector<ControlName>* names) {
    names->clear();
    for (const std::u16string& file : DriverDependentFiles(printer)) {
        // Finds only modules already loaded and takes no reference, so nothing is released here.
        HMODULE module = GetModuleHandleW(file.c_str());
        if (!module) continue;
        HRSRC found = FindResourceW(module, u"CONTROLNAMES", RT_RCDATA);
        if (!found) continue;
        HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        if (!bytes || !ReadControlNames(static_cast<const BYTE*>(bytes), SizeofResource(module, found), names))
            return "the control names of the driver's UI resource module are damaged";
        return "";
    }
    return "the printer's driver names no controls (no UI resource module with control names is loaded)";
}

WORD ControlIdByName(const std::vector<ControlName>& names, const std::string& name, HWND dialog, std::string* why) {
    WORD id = 0;
    for (const ControlName& record : names) {
        // A name listed again with the same control id, say 1001 under two dialogs, is not
        // ambiguous; a second id such as 1002 is, if the dialog has both. Zero can mean "none yet"
        // because ReadControlNames refuses control id zero.
        if (record.name != name || record.control == id || !GetDlgItem(dialog, record.control)) continue;
        if (id) {
            *why = "several controls of the dialog are named " + name + " (give the control's id)";
            return 0;
        }
        id = record.control;
    }
    if (!id) *why = "the dialog has no control " + name;
    return id;
}

}  // namespace host
