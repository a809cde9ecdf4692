// The job-header script interpreter: the model's JobStart, PageStart and PageEnd
// scripts run against the current settings into the PJL text of the job header,
// page header and page trailer; the colour-data file names written for colour
// settings; the process-wide table of localised texts that escape 122 delivers;
// and the job-name line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

struct SettingsContext;
struct ItemDescriptor;

// ---- Output text ----
// Text is appended at a running position. In the measure pass there is no buffer
// and only the position advances; in the render pass nothing is written past the
// capacity: a run that would do so is marked and fails.
struct GrTextSink {
    char* buffer;
    DWORD capacity;
    uint64_t position;
    bool overflow;
};

// Longest job name written into the job-name line, in bytes of the device's text.
constexpr DWORD kGrJobNameMax = 80;
// Longest outside text written for one element (paths, names, localised texts).
constexpr DWORD kGrTextMax = 260;

void GrSinkAppend(GrTextSink* sink, const char* bytes, size_t count);
void GrSinkAppendText(GrTextSink* sink, const char* text);
// Text that does not come from the model (settings an application can set,
// names, paths, localised texts): double quotes become single quotes, CR, LF and
// every other control character a space, and at most limit bytes are taken, never
// cutting a double-byte character, so that it can never end a quoted PJL value or
// begin a PJL line of its own.
void GrSinkAppendOutside(GrTextSink* sink, const char* text, size_t limit);
// The number of bytes of text (at most limit, zero-terminated or not) that make
// whole characters of the system's ANSI code page.
size_t GrWholeCharBytes(const char* text, size_t limit);

// ---- Scripts ----
// Script slots of the model image the rendering module uses.
enum : int {
    kGrScriptJobStart = 0,
    kGrScriptPageStart = 3,
    kGrScriptPageEnd = 4,
};

// The script runners of the text blocks. Without a buffer (render 0) the text is
// measured; with one, at most capacity bytes are written. The length reached goes
// to length; a negative result means the script failed. A context without a model
// or a model without the script gives an empty text.
int GrScriptJobStart(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length);
int GrScriptPageStart(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length);
int GrScriptPageEnd(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length);
// Runs the script of a slot. Rendering returns the run's result, -1 when the text
// would pass the capacity; measuring returns the run's result, or 1 when the run
// returned 0 but produced text.
int GrRunScript(SettingsContext* ctx, int slot, int render, char* buffer, DWORD capacity, DWORD* length);

// Conditional records and element lists of the image (byte addresses in it).
// A list answers -1 at the first failing element, else the result of its last
// setting, conditional or device-font element (0 for an empty list).
int GrRunScriptBranch(SettingsContext* ctx, const BYTE* block, GrTextSink* sink);
int GrRunScriptList(SettingsContext* ctx, const BYTE* first, GrTextSink* sink);
// 0, or -1 when the setting or its command node cannot be found or a String setting
// has no text.
int GrRunSettingElement(SettingsContext* ctx, const BYTE* element, GrTextSink* sink);
// The first node of the image's node list with the key and either the qualifier or
// the Identity flag; null when none.
const BYTE* GrFindCommandNode(SHORT key, SHORT qualifier, SettingsContext* ctx);
// The node's prefix or suffix text (a command affix of the model), when it has one.
void GrAppendPrefix(const BYTE* node, GrTextSink* sink);
void GrAppendSuffix(const BYTE* node, GrTextSink* sink);
// The node's prefix, the text when given, the node's suffix. Model text: written as it is.
int GrAppendAffixed(const BYTE* node, const char* text, GrTextSink* sink);
// The same with outside text (see GrSinkAppendOutside).
int GrAppendAffixedOutside(const BYTE* node, const char* text, size_t limit, GrTextSink* sink);

// ---- Formatters ----
// The formatter of the descriptor's formatter id: 1 when it handled the element
// (whether or not it wrote anything), 0 when the id has no formatter here.
int GrFormatSetting(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value, const BYTE* node,
                    GrTextSink* sink);
// The number an item's value stands for: signed item types are sign-extended.
int64_t GrSignedValue(const ItemDescriptor* item, uint64_t value);
// A double quote, the text in ANSI (at most kGrTextMax bytes, made safe), a double quote.
void GrQuoteAnsi(GrTextSink* sink, LPCWSTR text);
// "\"yyyy/mm/dd\"" (date flag 1) or "\"hh:mm:ss\"" of EngQueryLocalTime into out (at least 16 bytes).
void GrLocalDateTimeText(char* out, int dateFlag);
// 1 when the item's value equals one of the values.
BOOL GrItemValueIn(SettingsContext* ctx, WORD item, int count, const DWORD* values);

// Formatter 102: the colour-data file name (or the profile of a user
// colour-matching entry) for the node's object class; 0 for any other id.
int GrFmtColourData(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value, const BYTE* node,
                    GrTextSink* sink);
// Always 1 (handled), whether or not a name was written.
int GrColourFileByMatching(uint64_t value, const BYTE* node, GrTextSink* sink, SettingsContext* ctx);
// The matching value for an object class (0 text, 1-2 line, 3 and above image) and
// the letter of the setting it came from ('r', 's', 't' or 'u').
DWORD GrColourMatchingValue(SettingsContext* ctx, int objectClass, char* letter);
// The data file name (12 characters and "Mekor.dat" alike) of a model code and
// matching value.
LPCSTR GrColourDataFileName(uint64_t modelCode, DWORD matching, char out[16]);

// ---- Localised texts of escape 122 ----
// One row of the escape's table, as the interface module sends it.
constexpr DWORD kGrEscapeRowSize = 526;
constexpr DWORD kGrEscapeTextCch = 261;
constexpr int kGrEscapeRows = 3;
// Takes the texts of the input rows (of kGrEscapeRowSize bytes each, inputSize bytes
// in all) into the module's rows in order; a row of the module that the input does
// not hold whole is emptied. Keys and string ids of the input are not compared.
void GrFillEscapeStrings(const void* input, DWORD inputSize);
// The text of the row whose key is the option id, in ANSI (at most kGrTextMax bytes)
// into out (kGrTextMax + 1 bytes). An empty row is loaded again from the interface
// module's resources first. 0 when no row has the key.
BOOL GrEscapeStringText(SettingsContext* ctx, WORD optionId, char* out);
// The module's rows as they are at load (empty texts), with other keys when
// given (kGrEscapeRows of them); for tests.
void GrResetEscapeStrings(const WORD* keys = nullptr);
