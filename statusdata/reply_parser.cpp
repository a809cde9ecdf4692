// The PJL reply parser: a tree of keyword nodes says which words may follow
// "@PJL"; each keyword runs an action that reads numbers, keywords, counts and
// lines and emits numbered pairs. The reply text comes from the device, so every
// step checks the end of the data first.
#include <cstring>

#include "statusdata/reply_internal.h"

namespace nol {

namespace {

// Walks one PJL reply from its "@PJL" to its form feed and turns it into numbered pairs.
// ParseReply builds a Parser for a single call; Run looks up the next word in the current node's
// entries, RunAction reads what follows the word and picks the next node, and Fallback passes over
// words no entry knows. The static tables hold the grammar, and a keyword's code is its node's
// base plus its place in the table. The steps share the position, the current code and state_; a
// step that fails puts its reason into state_, which ends the loop in Run.
struct Node;

// One keyword of a node. Words are compared as prefixes of the text, so an entry must stand before
// any other whose word is its own beginning.
struct Entry {
    const char* word;
    // Selects the case in Parser::RunAction; which of the fields below are used depends on it.
    BYTE action;
    const Node* node = nullptr;
    // The fixed value emitted by actions 3 and 13.
    DWORD number = 0;
    // Text that must follow the value directly, such as the line end after a memory size.
    const char* literal = nullptr;
};

struct Node {
    // Whether a form feed met where a keyword could start ends the reply properly; otherwise it is
    // a syntax error.
    bool complete;
    // What to do with an unknown word: 0 passes over the rest of the reply and calls it complete,
    // any other value passes over one line and the tabbed lines under it.
    BYTE fallback;
    // Code of the first entry; entry i gets base + i. The consumer relies on these codes, so
    // moving or inserting an entry renumbers those after it.
    DWORD base;
    const Entry* entries;  // ended by an entry without a word
};

// Value nodes: every keyword emits its fixed value and expects the end of the reply.
#define V(word, value) {word, 3, nullptr, value}
const Entry kPaperSizes[] = {
    V("A3", 5), V("A4SRT", 9), V("A4LONG", 8), V("A5SRT", 13), V("A5LONG", 12), V("A6", 17),
    V("JISB4", 7), V("JISB5SRT", 11), V("JISB5LONG", 10), V("JISB6", 15), V("JPOSTD", 70), V("JPOST", 34),
    V("LEDGER", 58), V("LEGAL", 21), V("LETTERSRT", 23), V("LETTERLONG", 22), V("HALFLETTERS", 27),
    V("HALFLETTERL", 26), V("EXECUTIVES", 25), V("EXECUTIVEL", 24), V("FGL", 60), V("FOOLSCAP", 62),
    V("FOLIO", 28), V("COM10", 79), V("MONARCH", 80), V("C5", 81), V("C6", 82), V("DL", 83), V("K8", 64),
    V("K16SRT", 66), V("K16LONG", 65), V("CUSTOM", 2), {nullptr, 0}};
const Entry kPaperLevels[] = {V("END", 0),  V("1/5", 20), V("2/5", 40), V("3/5", 60),
                              V("4/5", 80), V("FULL", 100), {nullptr, 0}};
// The long names come before PLAIN and THICK on purpose. With PLAIN first, "PLAINDUPLEXBACKSIDE"
// would match it, ExpectEnd would pass over the remaining letters, and the value would be 1
// instead of 18 without an error.
const Entry kMedia[] = {V("PLAINDUPLEXBACKSIDE", 18), V("THICKDUPLEXBACKSIDE", 19), V("PLAIN", 1),
                        V("RECYCLED", 2), V("SPECIAL", 5), V("THICK", 6), V("TRANSPARENCY", 3), V("COLOR", 9),
                        V("LETTERHEAD", 10), V("PREPRINTED", 11), V("PREPUNCHED", 12), V("LABELS", 13),
                        V("BOND", 14), V("CARDSTOCK", 15), {nullptr, 0}};
const Entry kLocks[] = {V("LOCKED", 1), V("UNLOCKED", 0), {nullptr, 0}};
// The values are tray ids, not positions: TRAY1 is 3, the same id the consumer gives the tray of
// INTRAY1.
const Entry kPrintTrays[] = {V("TRAY1", 3), V("TRAY2", 4), V("TRAY3", 5), V("TRAY4", 6),
                             V("LCT", 11), V("BYPASS", 1), V("NONE", 0), {nullptr, 0}};
#undef V
const Node kPaperSizeNode{false, 0, 0, kPaperSizes};
const Node kPaperLevelNode{false, 0, 0, kPaperLevels};
const Node kMediaNode{false, 0, 0, kMedia};
const Node kLockNode{false, 0, 0, kLocks};
const Node kPrintTrayNode{false, 0, 0, kPrintTrays};

// The line end belongs to the word, so a match leaves the position at the start of the next line,
// ready for the next bin name once action 13 has popped.
const Entry kBinStates[] = {{"READY\r\n", 13, nullptr, 0},
                            {"PAPEREXIST\r\n", 13, nullptr, 1},
                            {"FULL\r\n", 13, nullptr, 2},
                            {"ERROR\r\n", 13, nullptr, 0},
                            {nullptr, 0}};
const Node kBinStateNode{false, 0, 0, kBinStates};

// Codes run from 0x50000 in table order, so "IN TRAYS " is 0x50002 and COPYFAX 0x5000B.
// DISKSTORAGE must stay before DISK, which is its prefix.
const Entry kConfig[] = {{"MEMORY=", 4, nullptr, 0, "\r\n"},
                         {"MEMORY = ", 4, nullptr, 0, "\r\n"},
                         {"IN TRAYS ", 8},
                         {"DUPLEX", 9},
                         {"MSU", 9},
                         {"DISKSTORAGE", 9},
                         {"DISK", 9},
                         {"OUT TRAYS", 8},
                         {"PUNCH", 8},
                         {"VERSION", 8},
                         {"FAX", 8},
                         {"COPYFAX", 8},
                         {nullptr, 0}};
const Node kConfigNode{true, 1, 0x50000, kConfig};

#define B(word) {word, 12, &kBinStateNode}
const Entry kOutBins[] = {B("UPPER="),
                          B("INNER="),
                          B("LOWER="),
                          B("OPTIONALOUTPUTBIN2="),
                          B("OPTIONALOUTPUTBIN3="),
                          B("OPTIONALOUTPUTBIN4="),
                          B("OPTIONALOUTPUTBIN5="),
                          B("FINISHERSHIFT="),
                          B("FINISHERPROOF="),
                          B("LOWER2="),
                          B("LOWER3="),
                          B("MANUAL="),
                          {nullptr, 0}};
#undef B
// Each bin line takes two nodes: "UPPER=" sets the code 0x80000 and pushes the state node, then
// "FULL\r\n" emits {0x80000, 2} and pops back here.
const Node kOutBinNode{true, 1, 0x80000, kOutBins};

const Entry kVdlx[] = {{"MEMORYUSAGE=", 7}, {"IMAGEROTATION=", 7}, {"OTHER=", 7}, {nullptr, 0}};
const Node kVdlxNode{true, 1, 0x90000, kVdlx};

#define Q(word, node) {word, 2, &node}
// The line end inside each word keeps "INTRAY1" from matching the start of "INTRAY1SIZE". The
// order fixes the code ranges: sizes 0x10000 to 0x10005, levels to 0x1000A, media to 0x10010,
// locks to 0x10016, then the two print trays.
const Entry kInquire[] = {
    Q("INTRAY1SIZE\r\n", kPaperSizeNode),      Q("INTRAY2SIZE\r\n", kPaperSizeNode),
    Q("INTRAY3SIZE\r\n", kPaperSizeNode),      Q("INTRAY4SIZE\r\n", kPaperSizeNode),
    Q("INTRAYLCTSIZE\r\n", kPaperSizeNode),    Q("INTRAYMSIZE\r\n", kPaperSizeNode),
    Q("INTRAY1QUANT\r\n", kPaperLevelNode),    Q("INTRAY2QUANT\r\n", kPaperLevelNode),
    Q("INTRAY3QUANT\r\n", kPaperLevelNode),    Q("INTRAY4QUANT\r\n", kPaperLevelNode),
    Q("INTRAYLCTQUANT\r\n", kPaperLevelNode),  Q("INTRAY1MEDIA\r\n", kMediaNode),
    Q("INTRAY2MEDIA\r\n", kMediaNode),         Q("INTRAY3MEDIA\r\n", kMediaNode),
    Q("INTRAY4MEDIA\r\n", kMediaNode),         Q("INTRAYLCTMEDIA\r\n", kMediaNode),
    Q("INTRAYMMEDIA\r\n", kMediaNode),         Q("INTRAY1\r\n", kLockNode),
    Q("INTRAY2\r\n", kLockNode),               Q("INTRAY3\r\n", kLockNode),
    Q("INTRAY4\r\n", kLockNode),               Q("INTRAYLCT\r\n", kLockNode),
    Q("INTRAYMULTI\r\n", kLockNode),           Q("FRONTCOVERPRINTTRAY\r\n", kPrintTrayNode),
    Q("SLIPSHEETPRINTTRAY\r\n", kPrintTrayNode), {nullptr, 0}};
#undef Q
const Node kInquireNode{false, 0, 0x10000, kInquire};

const Entry kInfo[] = {{"CONFIG\r\n", 1, &kConfigNode},
                       {"OUTBINSTATUS\r\n", 1, &kOutBinNode},
                       {"VDLX\r\n", 1, &kVdlxNode},
                       {nullptr, 0}};
const Node kInfoNode{false, 0, 0, kInfo};

// An unknown word after "@PJL" meets fallback 0, so such a reply counts as complete and yields no
// pairs.
const Entry kRoot[] = {{"INFO", 1, &kInfoNode}, {"INQUIRE", 1, &kInquireNode}, {nullptr, 0}};
const Node kRootNode{false, 0, 0, kRoot};

const Entry kBooleans[] = {{"FALSE", 0}, {"TRUE", 0}, {nullptr, 0}};

// This state and the next lie outside the ReplyResult values 0 to 4, so state_ can hold either a
// running state or a final result.
constexpr int kRunning = 6;
constexpr int kFormFeed = 5;
constexpr char kFF = 12;
constexpr DWORD kNoNumber = 0xFFFFFFFFu;
// Added to a list's code to mark its items: 0x50002 announces the trays, 0x51002 is one tray. The
// consumer adds the same number, and the sum must leave the upper 16 bits alone because they
// select the consumer.
constexpr DWORD kItemCode = 4096;

class Parser {
public:
    Parser(char* text, size_t begin, size_t end, ReplyPair* pairs, DWORD slots)
        : text_(text), pos_(begin), end_(end), pairs_(pairs), slots_(slots) {}

    // Example: "@PJL INQUIRE INTRAY1SIZE", CR LF, "A4LONG", CR LF, form feed. INQUIRE leads to its
    // node, INTRAY1SIZE sets the code 0x10000 and the size node, A4LONG emits {0x10000, 8}, and
    // ExpectEnd finds the form feed. Each turn of the loop passes at least one character or leaves
    // the running state, so it ends.
    int Run() {
        if (!FindAhead("@PJL")) return kReplyNoPjl;
        next_ = &kRootNode;
        while (state_ == kRunning) {
            if (!next_) {  // a pop without a pushed node
                state_ = kReplySyntaxError;
                break;
            }
            // The current node is tried first, then the one Push set aside. If neither knows the
            // word, the fallback of the node tried last applies.
            const Node* tried[2] = {next_, saved_};
            const Node* last = nullptr;
            const Node* matched = nullptr;
            DWORD index = 0;
            for (const Node* node : tried) {
                if (!node) continue;
                last = node;
                if (!SkipBlanks()) {
                    if (state_ == kFormFeed) state_ = node->complete ? kReplyComplete : kReplySyntaxError;
                    break;
                }
                if (ReadKeyword(node->entries, &index)) {
                    matched = node;
                    break;
                }
            }
            if (state_ != kRunning) break;
            if (matched)
                RunAction(matched->entries[index], matched->base + index);
            else
                Fallback(last->fallback);
        }
        return state_;
    }

    DWORD count() const { return count_; }
    size_t pos() const { return pos_; }

private:
    bool AtEnd() const { return pos_ >= end_; }

    bool SkipBlanks() {
        while (!AtEnd() && text_[pos_] == ' ') ++pos_;
        if (AtEnd()) return Fail(kReplyTextEnded);
        if (text_[pos_] == kFF) {
            ++pos_;
            return Fail(kFormFeed);
        }
        return true;
    }

    // Finds the pattern ahead. A mismatch restarts the search one character after
    // where the partial match began, so the byte that broke it is tried again as a
    // start ("@@PJL", "\r\r\n").
    bool FindAhead(const char* pattern) {
        // After "\r\r\n" has matched one character, the second CR fails against LF; pos_ goes back
        // from 2 to 1 and the search for CR LF succeeds from there. A form feed stops the search,
        // so it can't run into the next reply.
        size_t matched = 0;
        for (;;) {
            if (AtEnd()) return Fail(kReplyTextEnded);
            char c = text_[pos_++];
            if (c == kFF) return Fail(kFormFeed);
            if (c == pattern[matched]) {
                if (!pattern[++matched]) return true;
            } else {
                pos_ -= matched;
                matched = 0;
            }
        }
    }

    bool MatchLiteral(const char* literal) {
        for (; *literal; ++literal, ++pos_) {
            if (AtEnd()) return Fail(kReplyTextEnded);
            if (text_[pos_] != *literal) return Fail(kReplySyntaxError);
        }
        return true;
    }

    bool ReadNumber(DWORD* value) {
        *value = kNoNumber;
        if (!SkipBlanks()) {
            if (state_ == kFormFeed) state_ = kReplySyntaxError;
            return false;
        }
        unsigned long long v = 0;
        size_t start = pos_;
        while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            v = v * 10 + unsigned(text_[pos_] - '0');
            // Checked after every digit, so v stays small enough that the next multiplication by
            // ten fits 64 bits. 4294967295 passes, 4294967296 does not.
            if (v > 0xFFFFFFFFull) return Fail(kReplySyntaxError);  // refused, never wrapped
            ++pos_;
        }
        if (pos_ == start) return Fail(kReplySyntaxError);
        // Digits that touch the end of the data may be only the start of a longer number, so they
        // count as cut text, not as a value.
        if (AtEnd()) return Fail(kReplyTextEnded);
        *value = DWORD(v);
        return true;
    }

    bool NextLine() {
        if (FindAhead("\r\n")) return true;
        // Callers use this where more lines are still due, so a form feed met on the way is an
        // error, not the end of the reply.
        if (state_ == kFormFeed) state_ = kReplySyntaxError;
        return false;
    }

    bool SkipToFormFeed() {
        while (!AtEnd() && text_[pos_] != kFF) ++pos_;
        if (AtEnd()) return Fail(kReplyTextEnded);
        ++pos_;
        state_ = kFormFeed;
        return true;
    }

    // A reply with a single value must end with its line: the rest of the line is passed over and
    // the next byte has to be the form feed.
    void ExpectEnd() {
        if (state_ != kRunning) return;
        if (AtEnd()) {
            state_ = kReplyTextEnded;
            return;
        }
        if (!NextLine()) return;
        if (AtEnd()) {
            state_ = kReplyTextEnded;
        } else if (text_[pos_] == kFF) {
            ++pos_;
            state_ = kReplyComplete;
        } else {
            state_ = kReplySyntaxError;
        }
    }

    bool ReadKeyword(const Entry* entries, DWORD* index) {
        for (DWORD i = 0; entries[i].word; ++i) {
            size_t n = std::strlen(entries[i].word);
            // The length test comes first so that memcmp stays inside the text; a word cut off by
            // the end of the data simply does not match.
            if (end_ - pos_ < n || std::memcmp(text_ + pos_, entries[i].word, n) != 0) continue;
            pos_ += n;
            *index = i;
            return true;
        }
        return false;
    }

    // Reads a count such as "[3" and passes over the rest of that line. The number is returned
    // even when no line end follows, so callers must test state_ before using it.
    DWORD ReadBracketCount() {
        if (!SkipBlanks()) {
            if (state_ == kFormFeed) state_ = kReplySyntaxError;
            return kNoNumber;
        }
        ++pos_;  // the "["
        DWORD n;
        if (!ReadNumber(&n)) return kNoNumber;
        NextLine();
        return n;
    }

    bool Emit(DWORD code, DWORD value) {
        // Tested before the write, so a reply with too many values stops with kReplyPairsFull and
        // the caller's array is never overrun.
        if (count_ >= slots_) return Fail(kReplyPairsFull);
        pairs_[count_++] = {code, value};
        return true;
    }

    bool Fail(int state) {
        state_ = state;
        return false;
    }

    // There is room for one node only; a Push replaces whatever saved_ held.
    void Push(const Node* node) {
        saved_ = next_;
        next_ = node;
    }
    void Pop() {
        next_ = saved_;
        saved_ = nullptr;
    }

    void RunAction(const Entry& entry, DWORD keywordCode) {
        DWORD number;
        switch (entry.action) {
            case 0:
                code_ = entry.number;
                if (ReadNumber(&number) && Emit(code_, number)) ExpectEnd();
                break;
            case 1:
                next_ = entry.node;
                saved_ = nullptr;
                break;
            case 2:
                code_ = keywordCode;
                next_ = entry.node;
                saved_ = nullptr;
                break;
            case 3:
                if (Emit(code_, entry.number)) ExpectEnd();
                break;
            case 4:
                code_ = keywordCode;
                if (ReadNumber(&number) && Emit(code_, number)) MatchLiteral(entry.literal);
                break;
            case 5: Emit(code_, entry.number); break;
            case 6: {
                code_ = keywordCode;
                DWORD index;
                if (!ReadKeyword(kBooleans, &index)) {
                    state_ = kReplySyntaxError;
                    break;
                }
                if (Emit(code_, index)) MatchLiteral(entry.literal);
                break;
            }
            case 7:
                code_ = keywordCode;
                // The value is the offset of the first character after the keyword; the consumer
                // later cuts the text from there.
                if (Emit(code_, DWORD(pos_))) NextLine();
                break;
            case 8: List(keywordCode); break;
            case 9: {
                DWORD n = ReadBracketCount();
                if (state_ != kRunning) break;
                code_ = keywordCode;
                if (!Emit(code_, 0)) break;
                // The detail lines announced by the count are passed over unread; the pair with
                // value 0 only tells that the feature was reported.
                for (DWORD i = 0; i < n && NextLine(); ++i) {
                }
                break;
            }
            case 10: Push(entry.node); break;
            case 11: Pop(); break;
            case 12:
                code_ = keywordCode;
                Push(entry.node);
                break;
            case 13:
                if (Emit(code_, entry.number)) Pop();
                break;
            default: state_ = kReplySyntaxError; break;
        }
    }

    // A list: its announced count, then one pair per item line (TAB, text, CR LF),
    // the item's carriage return turned into its terminator.
    void List(DWORD keywordCode) {
        DWORD n = ReadBracketCount();
        if (state_ != kRunning) return;
        code_ = keywordCode;
        if (!Emit(code_, n)) return;
        code_ = keywordCode + kItemCode;
        for (DWORD i = 0; i < n; ++i) {
            // Fewer items than announced is no error: the line without a TAB goes back to Run as a
            // keyword. Items beyond the count also return to Run, where the fallback passes over
            // them.
            if (AtEnd() || text_[pos_] != '\t') break;
            size_t item = pos_ + 1;
            if (!NextLine()) break;
            // NextLine stops just after CR LF, so the CR is two back. The zero stays in the
            // caller's buffer, so the end of the text must be measured before parsing.
            text_[pos_ - 2] = '\0';
            if (!Emit(code_, DWORD(item))) break;
        }
    }

    void Fallback(BYTE fallback) {
        if (fallback == 0) {
            if (SkipToFormFeed()) state_ = kReplyComplete;
            return;
        }
        do {
            if (!NextLine()) return;
        } while (!AtEnd() && text_[pos_] == '\t');
    }

    char* text_;
    size_t pos_;
    size_t end_;
    ReplyPair* pairs_;
    DWORD slots_;
    DWORD count_ = 0;
    DWORD code_ = 0;
    int state_ = kRunning;
    const Node* next_ = nullptr;
    const Node* saved_ = nullptr;
};

}  // namespace

int ParseReply(char* text, size_t begin, size_t end, ReplyPair* pairs, DWORD slots, DWORD* count, size_t* stop) {
    Parser parser(text, begin, end, pairs, slots);
    int result = parser.Run();
    // The two internal states mean nothing to a caller and are reported as a syntax error.
    if (result == kFormFeed || result == kRunning) result = kReplySyntaxError;
    *count = parser.count();
    *stop = parser.pos();
    return result;
}

}  // namespace nol
