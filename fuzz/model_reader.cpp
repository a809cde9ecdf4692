// Fuzz target: arbitrary bytes as a model description, through the reader, the
// value scanners and the whole compiler. Input is capped; no file is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/modeldata/model_compile.h"

namespace {

constexpr size_t kMaxInput = 512 * 1024;

// Reads every statement and takes each value apart with the scanners.
void ScanStatements(const uint8_t* data, size_t size) {
    ModelReader* reader = MdlOpenReaderOnMemory(data, DWORD(size));
    ModelStatement* st = MdlNewStatement();
    if (reader && st) {
        for (;;) {
            int r = MdlReadStatement(st, reader);
            if (r != MDL_READ_OK && r != MDL_READ_SYNTAX) break;
            if (r != MDL_READ_OK) continue;
            TokenBuffer* v = &st->value;
            char c;
            v->pos = 0;
            while (MdlNextWord(v, &c)) {
            }
            v->pos = 0;
            for (int i = 0; i < 16 && v->pos < v->length; ++i) {
                DWORD before = v->pos;
                MdlNextNumber(v, &c);
                if (v->pos == before) ++v->pos;
            }
            std::vector<char> copy(st->value.text, st->value.text + st->value.length + 1);
            std::vector<char> out(copy.size() + 1);
            DWORD consumed;
            MdlUnquote(copy.data(), DWORD(copy.size() - 1), out.data(), &consumed, &c);
            MdlParseNumberLoose(st->option1.text);
            MdlParseObjectRef(st->option1.text);
        }
    }
    MdlFreeStatement(st);
    MdlCloseReader(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    ScanStatements(data, size);
    ModelCompileUnit* unit = MdlCompileModelText(data, DWORD(size), u"fuzz.mdl");
    MdlFreeCompileUnit(unit);
    return 0;
}
