// The text of INI files: lines, sections and entries, and the edits the write calls
// make. Lines nobody edits keep their text.
#include "platform/kernel/profile_internal.h"

namespace plat::ini {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A number of the name that names equal without regard to case share (FNV-1a of its
// folded characters).
uint32_t NameKey(std::u16string_view name) {
    uint32_t h = 2166136261u;
    for (char16_t c : name) {
        h ^= FoldChar(c);
        h *= 16777619u;
    }
    return h;
}

std::u16string_view TrimView(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

Line Header(std::u16string_view section) {
    return MakeLine(u"[" + std::u16string(section) + u"]");
}

Line Entry(std::u16string_view key, std::u16string_view value) {
    return MakeLine(std::u16string(key) + u"=" + std::u16string(value));
}

}  // namespace

Line MakeLine(std::u16string text) {
    Line l;
    l.text = std::move(text);
    const std::u16string_view all(l.text);
    auto place = [&](std::u16string_view part, uint32_t* at, uint32_t* size) {
        *at = uint32_t(part.data() - all.data());
        *size = uint32_t(part.size());
    };
    const std::u16string_view t = TrimView(all);
    if (t.empty()) {
        l.kind = Line::Blank;
    } else if (t[0] == u'[') {
        l.kind = Line::Section;
        size_t close = t.rfind(u']');
        place(TrimView(close == std::u16string_view::npos || close == 0 ? t.substr(1) : t.substr(1, close - 1)),
              &l.nameAt, &l.nameSize);
    } else {
        l.kind = Line::Entry;
        size_t eq = t.find(u'=');
        l.hasValue = eq != std::u16string_view::npos;
        place(TrimView(l.hasValue ? t.substr(0, eq) : t), &l.nameAt, &l.nameSize);
        if (l.hasValue) place(TrimView(t.substr(eq + 1)), &l.valueAt, &l.valueSize);
    }
    return l;
}

void ParseInto(std::u16string_view text, Lines* lines) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines->push_back(MakeLine(std::u16string(text.substr(start, end - start))));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}

Document Parse(std::u16string_view text) {
    Document doc;
    ParseInto(text, &doc.lines);
    Reindex(doc);
    return doc;
}

void Reindex(Document& doc) {
    doc.headers.clear();
    doc.headerKeys.clear();
    uint32_t i = 0;
    for (const Line& l : doc.lines) {
        if (l.kind == Line::Section) {
            doc.headers.push_back(i);
            doc.headerKeys.push_back(NameKey(l.name()));
        }
        ++i;
    }
}

size_t FindSection(const Document& doc, std::u16string_view section) {
    const std::u16string_view want = TrimView(section);
    const uint32_t key = NameKey(want);
    for (size_t n = 0; n < doc.headers.size(); ++n) {
        if (doc.headerKeys[n] != key) continue;
        const uint32_t i = doc.headers[n];
        if (EqualNoCase(doc.lines[i].name(), want)) return i;
    }
    return npos;
}

size_t SectionEnd(const Document& doc, size_t header) {
    size_t i = header + 1;
    while (i < doc.lines.size() && doc.lines[i].kind != Line::Section) ++i;
    return i;
}

size_t FindKey(const Document& doc, size_t header, std::u16string_view key) {
    const std::u16string_view want = TrimView(key);
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i)
        if (doc.lines[i].kind == Line::Entry && EqualNoCase(doc.lines[i].name(), want)) return i;
    return npos;
}

std::u16string Unquote(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return std::u16string(v.substr(1, v.size() - 2));
    return std::u16string(v);
}

std::vector<std::u16string> SectionNames(const Document& doc) {
    std::vector<std::u16string> names;
    for (auto& l : doc.lines)
        if (l.kind == Line::Section && l.nameSize != 0) names.emplace_back(l.name());
    return names;
}

std::vector<std::u16string> KeyNames(const Document& doc, size_t header) {
    std::vector<std::u16string> keys;
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i)
        if (doc.lines[i].kind == Line::Entry && doc.lines[i].nameSize != 0) keys.emplace_back(doc.lines[i].name());
    return keys;
}

std::vector<std::u16string> SectionEntries(const Document& doc, size_t header) {
    std::vector<std::u16string> entries;
    size_t end = SectionEnd(doc, header);
    for (size_t i = header + 1; i < end; ++i) {
        const Line& l = doc.lines[i];
        if (l.kind != Line::Entry) continue;
        std::u16string entry(l.name());
        if (l.hasValue) {
            entry += u'=';
            entry += l.value();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// An entry that reads exactly as SetValue would write it.
bool IsWrittenEntry(const Line& l, std::u16string_view value) {
    // The text is the name, "=" and the value, nothing around them.
    return l.hasValue && l.value() == value && l.nameAt == 0 && l.valueAt == l.nameSize + 1 &&
           size_t(l.valueAt) + l.valueSize == l.text.size();
}

}  // namespace

bool HoldsValue(const Document& doc, std::u16string_view section, std::u16string_view key,
                std::u16string_view value) {
    size_t h = FindSection(doc, section);
    if (h == npos) return false;
    size_t k = FindKey(doc, h, key);
    return k != npos && IsWrittenEntry(doc.lines[k], value);
}

bool SetValue(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    size_t h = FindSection(doc, section);
    if (h == npos) {
        // A new section goes at the end of the file.
        doc.lines.push_back(Header(section));
        doc.lines.push_back(Entry(key, value));
        Reindex(doc);
        return true;
    }
    size_t k = FindKey(doc, h, key);
    if (k != npos) {
        // In place, under the key's own spelling.
        Line& l = doc.lines[k];
        if (IsWrittenEntry(l, value)) return false;
        l = Entry(l.name(), value);
        return true;
    }
    // A new key goes after the section's last entry, before its trailing blank lines.
    size_t at = h + 1;
    size_t end = SectionEnd(doc, h);
    for (size_t i = h + 1; i < end; ++i)
        if (doc.lines[i].kind == Line::Entry) at = i + 1;
    doc.lines.insert(doc.lines.begin() + ptrdiff_t(at), Entry(key, value));
    if (doc.lines[at].kind == Line::Section) {
        Reindex(doc);
    } else {
        for (uint32_t& i : doc.headers) i += i >= at ? 1 : 0;
    }
    return true;
}

bool DeleteKey(Document& doc, std::u16string_view section, std::u16string_view key) {
    size_t h = FindSection(doc, section);
    if (h == npos) return false;
    size_t k = FindKey(doc, h, key);
    if (k == npos) return false;
    doc.lines.erase(doc.lines.begin() + ptrdiff_t(k));
    for (uint32_t& i : doc.headers) i -= i > k ? 1 : 0;
    return true;
}

bool DeleteSection(Document& doc, std::u16string_view section) {
    // Every section of the name goes, so that no later duplicate comes to light.
    bool changed = false;
    for (size_t h = FindSection(doc, section); h != npos; h = FindSection(doc, section)) {
        doc.lines.erase(doc.lines.begin() + ptrdiff_t(h), doc.lines.begin() + ptrdiff_t(SectionEnd(doc, h)));
        Reindex(doc);
        changed = true;
    }
    return changed;
}

bool ReplaceSection(Document& doc, std::u16string_view section, const std::vector<std::u16string>& entries) {
    std::vector<Line> fresh;
    for (auto& e : entries) fresh.push_back(MakeLine(e));
    size_t h = FindSection(doc, section);
    if (h == npos) {
        doc.lines.push_back(Header(section));
        doc.lines.insert(doc.lines.end(), fresh.begin(), fresh.end());
        Reindex(doc);
        return true;
    }
    // The old contents go; trailing blank lines stay as the separator they were.
    size_t end = SectionEnd(doc, h);
    size_t keep = end;
    while (keep > h + 1 && doc.lines[keep - 1].kind == Line::Blank) --keep;
    doc.lines.erase(doc.lines.begin() + ptrdiff_t(h + 1), doc.lines.begin() + ptrdiff_t(keep));
    doc.lines.insert(doc.lines.begin() + ptrdiff_t(h + 1), fresh.begin(), fresh.end());
    Reindex(doc);
    return true;
}

}  // namespace plat::ini
