// Replies handed in by a status monitor: checked against the query that was sent
// (every query line echoed and closed by a form feed, the device ID present),
// then parsed reply by reply and stored in the caller's extended record.
#include <cstring>

#include "statusdata/reply_internal.h"

namespace nol {

namespace {

// Checks a tree of reply packets against the queries it carries and stores the values in the
// extended record. ApplyReplyTree is the entry: Verify runs first, with LineLexer splitting query
// and reply into tokens, and then each child of the root is applied in order. ConsumePjl parses a
// PJL packet one reply after another and hands the pairs to a Consumer, whose method is picked by
// the upper half of the first code. A failure stops the work at once, and what earlier replies or
// packets stored stays in the record.
constexpr DWORD kReplySlots = 150;
// Must equal the constant of the same name in the parser, or ForItems finds no items.
constexpr DWORD kItemCode = 4096;
constexpr char kFF = 12;

// The text of a packet: its data up to the first zero or its length.
struct PacketText {
    char* text;
    size_t end;
};
// The data follows the packet header directly. An empty packet gives end 0. Parsing later writes
// zeros into this text, so a second call afterwards would find a shorter one.
PacketText TextOf(InfoPacket* packet) {
    char* text = reinterpret_cast<char*>(packet + 1);
    const void* zero = std::memchr(text, 0, packet->length);
    return {text, zero ? size_t(static_cast<char*>(const_cast<void*>(zero)) - text) : packet->length};
}

// ---- Echo check: the tokens of PJL lines. ----
enum TokenKind : int {
    kTokPjl = 1,
    kTokCommand = 2,
    kTokLineEnd = 3,
    kTokWord = 4,
    kTokCategory = 5,
    kTokSubWord = 6,
    kTokValue = 7,
    kTokEnd = 255,
};

// Splits "@PJL" lines into tokens and passes over everything between them, such as the value lines
// of a reply. state_ is the place in the line: 1 looks for "@PJL", 2 reads the command, 3 a word,
// 4 the word after a colon, 5 the value after "=", and 6 the rest of the line. "@PJL INFO CONFIG"
// with its line end gives PJL, command, word and line end.
class LineLexer {
public:
    LineLexer(const char* text, size_t end) : text_(text), end_(end) {}

    // The next token; false on a malformed line (the end of the text inside a line).
    bool Next(int* kind, char (&word)[100]) {
        word[0] = '\0';
        switch (state_) {
            case 1: {
                size_t found = Find("@PJL");
                if (found == end_) {
                    pos_ = end_;
                    *kind = kTokEnd;
                    return true;
                }
                pos_ = found + 4;
                std::memcpy(word, "@PJL", 5);
                PassBlanks();
                *kind = kTokPjl;
                state_ = 2;
                return true;
            }
            case 2:
                *kind = Read(kTokCommand, word);
                if (*kind == kTokEnd) return Error();
                state_ = *kind == kTokLineEnd ? 1 : 3;
                return true;
            case 3:
                *kind = Read(kTokWord, word);
                if (*kind == kTokEnd) return Error();
                if (*kind == kTokLineEnd) {
                    state_ = 1;
                } else if (At(':')) {
                    ++pos_;
                    PassBlanks();
                    *kind = kTokCategory;
                    state_ = 4;
                } else if (At('=')) {
                    ++pos_;
                    PassBlanks();
                    state_ = 5;
                } else {
                    state_ = 6;
                }
                return true;
            case 4:
                *kind = Read(kTokSubWord, word);
                if (*kind == kTokEnd || *kind == kTokLineEnd) return Error();
                state_ = 3;
                return true;
            case 5:
                *kind = Read(kTokValue, word);
                if (*kind == kTokEnd) return Error();
                state_ = *kind == kTokLineEnd ? 1 : 6;
                return true;
            default:
                *kind = Read(kTokLineEnd, word);
                if (*kind == kTokEnd) return Error();
                state_ = 1;
                return true;
        }
    }

    // Whether a form feed follows somewhere after the position.
    bool FormFeedAhead() const { return std::memchr(text_ + pos_, kFF, end_ - pos_) != nullptr; }

private:
    bool At(char c) const { return pos_ < end_ && text_[pos_] == c; }
    bool Error() {
        state_ = 1;
        return false;
    }
    size_t Find(const char* pattern) const {
        size_t n = std::strlen(pattern);
        for (size_t i = pos_; end_ - i >= n && i < end_; ++i)
            if (std::memcmp(text_ + i, pattern, n) == 0) return i;
        return end_;
    }
    // A carriage return counts as a blank, so after a word the position rests on the line feed,
    // and lines ending in CR LF or LF alone read the same.
    void PassBlanks() {
        while (pos_ < end_ && (text_[pos_] == ' ' || text_[pos_] == '\r')) ++pos_;
    }
    static bool EndsWord(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '=' || c == ':'; }
    int Read(int kind, char (&word)[100]) {
        if (pos_ >= end_) return kTokEnd;
        if (text_[pos_] == '\n') {
            ++pos_;
            return kTokLineEnd;
        }
        size_t n = 0;
        for (; pos_ < end_ && !EndsWord(text_[pos_]); ++pos_)
            if (n < sizeof word - 1) word[n++] = text_[pos_];
        word[n] = '\0';
        PassBlanks();
        return kind;
    }

    const char* text_;
    size_t end_;
    size_t pos_ = 0;
    int state_ = 1;
};

// Every word of the query must occur as a word in the reply, with a form feed somewhere after it;
// commands, categories and values are not compared. A query line that breaks off gives
// NOL_ERROR_NOT_FOUND, a lacking or broken echo gives NOL_ERROR_REPLY. A query without "@PJL"
// passes.
DWORD EchoCheck(const PacketText& query, const PacketText& reply) {
    LineLexer lexer(query.text, query.end);
    char word[100];
    for (;;) {
        int kind;
        if (!lexer.Next(&kind, word)) return NOL_ERROR_NOT_FOUND;
        if (kind == kTokEnd) return 0;
        if (kind != kTokWord) continue;
        // A new lexer for each word starts again at the beginning of the reply, so the answers may
        // come in another order than the queries.
        LineLexer echo(reply.text, reply.end);
        for (;;) {
            int replyKind;
            char replyWord[100];
            if (!echo.Next(&replyKind, replyWord) || replyKind == kTokEnd) return NOL_ERROR_REPLY;
            if (replyKind == kTokWord && std::strcmp(replyWord, word) == 0) break;
        }
        if (!echo.FormFeedAhead()) return NOL_ERROR_REPLY;
    }
}

// Passes over packets of the kind that carry no data, so an empty one does not hide a filled one
// behind it.
InfoPacket* FindFilled(InfoPacket* first, DWORD kind) {
    for (InfoPacket* p = FindByKind(first, kind); p; p = FindByKind(p->nextSibling, kind))
        if (p->length) return p;
    return nullptr;
}

// The queries sit inside the group packet, the replies directly under the root. Without a group,
// or without a PJL query in it, there is nothing to compare and the result is 0. Only the first
// PJL query and the first filled PJL reply are compared.
DWORD Verify(InfoPacket* root) {
    if (root->kind != NOL_PACKET_REPLY && root->kind != NOL_PACKET_EMUL_REPLY) return ERROR_INVALID_PARAMETER;
    InfoPacket* group = FindByKind(FirstChild(root), NOL_PACKET_GROUP);
    if (!group) return 0;
    if (FindByKind(FirstChild(group), NOL_PACKET_DEVICE_ID) && !FindFilled(FirstChild(root), NOL_PACKET_DEVICE_ID))
        return NOL_ERROR_REPLY;
    InfoPacket* query = FindByKind(FirstChild(group), NOL_PACKET_PJL);
    if (!query) return 0;
    InfoPacket* reply = FindFilled(FirstChild(root), NOL_PACKET_PJL);
    if (!reply) return NOL_ERROR_REPLY;
    return EchoCheck(TextOf(query), TextOf(reply));
}

// ---- Consumers of parsed replies. ----
struct Word {
    const char* text;
    DWORD value;
};
// Exact, case-sensitive comparison; the first matching row wins. The usual answer for an unknown
// word is 0, so a row with value 0 can't be told from no match.
DWORD Look(const char* text, const Word* table, size_t rows, DWORD otherwise) {
    for (size_t i = 0; i < rows; ++i)
        if (std::strcmp(table[i].text, text) == 0) return table[i].value;
    return otherwise;
}
template <size_t N>
DWORD Look(const char* text, const Word (&table)[N], DWORD otherwise = 0) {
    return Look(text, table, N, otherwise);
}

const Word kInTrays[] = {{"INTRAYMANUAL", 1}, {"INTRAY1", 3}, {"INTRAY2", 4},
                         {"INTRAY3", 5},      {"INTRAY4", 6}, {"INTRAYLCT", 11}};
// The 0 of OUTTRAYSTNDARD makes Configuration add nothing for it, just as for an unknown name.
const Word kOutTrays[] = {
    {"OUTTRAYSTNDARD", 0}, {"OUTTRAYFINISH2250", 33}, {"OUTTRAYMAILBOX", 15}, {"OUTTRAYEXTERNAL", 204}};
const Word kPunches[] = {{"US2", 132}, {"US3", 132}, {"JP2", 12}, {"EU4", 133}, {"NEU4", 134}};
const Word kEmulations[] = {{"VDLX", 15}, {"PCL", 18},    {"PCLXL", 17}, {"POSTSCRIPT", 2},
                            {"Tarnel", 1}, {"HPGL2", 12}, {"GL2", 12}};
const Word kMemoryUsage[] = {{"USER", 2}, {"PAGE", 1}};
const Word kRotation[] = {{"POSSIBLE", 1}, {"IMPOSSIBLE", 2}};

// Stores the pairs of one reply in the record. A node or text that cannot be stored
// ends the reply with 8 (error()): nothing the device reported is dropped silently.
class Consumer {
public:
    Consumer(const PacketText& text, const ReplyPair* pairs, DWORD count, PrnInfoEx* record)
        : text_(text), pairs_(pairs), count_(count), record_(record) {}

    DWORD error() const { return error_; }

    void Configuration() {
        // The list is rebuilt from this reply, so entries of an earlier one must go first;
        // DeviceInfo appends without looking for duplicates.
        ClearList(record_, List::DeviceInfo);
        for (DWORD i = 0; i < count_ && !error_; ++i) {
            const ReplyPair& pair = pairs_[i];
            switch (pair.code) {
                // Divides by 1024 and drops the remainder: 67108864 is stored as 65536.
                case 0x50000: record_->memorySize = pair.value >> 10; break;
                case 0x50002: Trays(i); break;
                case 0x50003: DeviceInfo(1); break;
                case 0x50004: DeviceInfo(3); break;
                case 0x50006: DeviceInfo(3); break;
                case 0x5000B: DeviceInfo(203); break;
                case 0x50007:
                    ForItems(i, [&](const char* item) {
                        if (DWORD code = Look(item, kOutTrays)) DeviceInfo(WORD(code));
                    });
                    break;
                case 0x50008:
                    ForItems(i, [&](const char* item) {
                        if (DWORD code = Look(item, kPunches)) DeviceInfo(WORD(code));
                    });
                    break;
                case 0x50009: Versions(i); break;
                // Item codes such as 0x51002 also land here; ForItems has already read them from
                // the pair that announced them.
                default: break;
            }
        }
    }

    void TrayInquiry() {
        // Tray ids in the order of the INTRAY keywords: 1 to 4, LCT, M. Sizes, media and locks
        // share this order, so {0x10004, 8} sets paper size 8 on tray 11. Levels have no entry for
        // the last tray, hence the shorter array below.
        static const WORD kSizeTrays[] = {3, 4, 5, 6, 11, 1};
        static const WORD kLevelTrays[] = {3, 4, 5, 6, 11};
        for (DWORD i = 0; i < count_ && !error_; ++i) {
            DWORD code = pairs_[i].code;
            DWORD value = pairs_[i].value;
            if (code == 0x10017 || code == 0x10018) {
                // The value is a tray id here, and 0 stands for NONE, so no tray node may be made
                // for it.
                if (!value) continue;
                if (TrayNode* tray = Tray(WORD(value))) tray->flags |= code == 0x10017 ? 4u : 8u;
            } else if (code >= 0x10000 && code <= 0x10005) {
                if (TrayNode* tray = Tray(kSizeTrays[code - 0x10000])) tray->paperSize = WORD(value);
            } else if (code >= 0x10006 && code <= 0x1000A) {
                if (TrayNode* tray = Tray(kLevelTrays[code - 0x10006])) tray->paperLevel = WORD(value);
            } else if (code >= 0x1000B && code <= 0x10010) {
                if (TrayNode* tray = Tray(kSizeTrays[code - 0x1000B])) tray->media = WORD(value);
            } else if (code >= 0x10011 && code <= 0x10016) {
                if (TrayNode* tray = Tray(kSizeTrays[code - 0x10011]))
                    tray->flags = value == 1 ? tray->flags | 1u : tray->flags & ~1u;
            }
        }
    }

    void OutputBins() {
        // Indexed by the code less 0x80000, in the order of the parser's bin table: {0x80007, 2}
        // gives id 4 with state 2.
        static const WORD kBins[] = {1, 33, 34, 7, 8, 9, 10, 4, 5, 38, 39};
        ClearList(record_, List::OutBinInfo);
        record_->outBinWord = 255;
        for (DWORD i = 0; i < count_ && !error_; ++i) {
            DWORD code = pairs_[i].code;
            // The bound matches the eleven ids above. The parser can also emit 0x8000B, which has
            // no id and must not be used as an index.
            if (code < 0x80000 || code > 0x8000A) continue;
            auto* bin = reinterpret_cast<OutBinNode*>(NewNode(kOutBinNodeSize));
            if (!Stored(bin)) break;
            bin->id = kBins[code - 0x80000];
            bin->state = WORD(pairs_[i].value);
            AddNode(record_, List::OutBinInfo, reinterpret_cast<InfoNode*>(bin));
        }
    }

    void EmulationUnique() {
        // The node with id 15 is reused when the record has one, so values this reply does not
        // mention stay as they were.
        auto* node = reinterpret_cast<EmulUniqNode*>(
            FindOrAddNode(&record_->pEmulUniqInfo, kEmulUniqNodeSize, 15, &record_->emulUniqCount));
        if (!Stored(node)) return;
        for (DWORD i = 0; i < count_; ++i) {
            const char* at = At(pairs_[i].value);
            char part[256];
            switch (pairs_[i].code) {
                case 0x90000:
                    CutField(at, End(), part, sizeof part, "\r");
                    node->memoryUsage = Look(part, kMemoryUsage);
                    break;
                case 0x90001:
                    CutField(at, End(), part, sizeof part, "\r");
                    node->imageRotation = Look(part, kRotation);
                    break;
                case 0x90002: {
                    // The first cut passes the opening quote and its text is discarded; the second
                    // takes what follows up to the closing quote. Without any quote the position
                    // is the end and the stored text is empty.
                    const char* p = CutField(at, End(), part, sizeof part, "\"");
                    CutField(p, End(), node->text, sizeof node->text, "\"");
                    break;
                }
                default: break;
            }
        }
    }

private:
    const char* End() const { return text_.text + text_.end; }
    // An offset beyond the text becomes its end, so CutField then gets an empty range.
    const char* At(DWORD offset) const { return text_.text + (offset < text_.end ? offset : text_.end); }

    // Notes a failed allocation; answers whether the thing was stored.
    bool Stored(bool stored) {
        if (!stored) error_ = ERROR_NOT_ENOUGH_MEMORY;
        return stored;
    }
    bool Stored(const void* node) { return Stored(node != nullptr); }

    // Runs fn on each item text of the list pair at index i.
    template <typename Fn>
    void ForItems(DWORD i, Fn fn) {
        DWORD announced = pairs_[i].value;
        DWORD itemCode = pairs_[i].code + kItemCode;
        for (DWORD k = i + 1, n = 0; k < count_ && n < announced && pairs_[k].code == itemCode && !error_;
             ++k, ++n) {
            char item[256];
            CutField(At(pairs_[k].value), End(), item, sizeof item, "");
            fn(item);
        }
    }

    // Appended even when the code is there already (MSU and DISK both report 3).
    void DeviceInfo(WORD code) { Stored(AddDeviceInfo(record_, code)); }

    // The tray's node, made when the record has none; null (the error noted) without memory.
    TrayNode* Tray(WORD id) {
        InfoNode* node = FindOrAddNode(&record_->pTrayInfo, kTrayNodeSize, id, &record_->trayCount);
        return Stored(node) ? reinterpret_cast<TrayNode*>(node) : nullptr;
    }

    // When the record already holds as many trays as announced, its nodes stay and keep the size,
    // level and media found by earlier inquiries. Any other number rebuilds the list with ids
    // only.
    void Trays(DWORD i) {
        DWORD held = 0;
        // Stops one past the announced number: with 3 announced and 5 held, held ends at 4, which
        // is enough to show the difference.
        for (const InfoNode* node = record_->pTrayInfo; node && held <= pairs_[i].value; node = node->next) ++held;
        if (held != pairs_[i].value || held != record_->trayCount) {
            ClearList(record_, List::TrayInfo);
            ForItems(i, [&](const char* item) {
                InfoNode* node = NewNode(kTrayNodeSize);
                if (!Stored(node)) return;
                // An unknown tray name still gets a node, with id 0, so the number of nodes keeps
                // up with the items.
                node->id = WORD(Look(item, kInTrays));
                AddNode(record_, List::TrayInfo, node);
            });
        }
        bool tray5 = FindNode(record_->pTrayInfo, 5), tray6 = FindNode(record_->pTrayInfo, 6);
        if (!error_ && FindNode(record_->pTrayInfo, 11)) DeviceInfo(104);
        if (!error_) DeviceInfo(16);
        // Tray 6 counts only together with tray 5: both give 102, tray 5 alone 101, tray 6 alone
        // nothing.
        if (!error_ && tray5) DeviceInfo(tray6 ? 102 : 101);
    }

    void Versions(DWORD i) {
        ClearList(record_, List::LoadedEmul);
        ForItems(i, [&](const char* item) {
            const char* end = item + std::strlen(item);
            char name[256], skipped[16], version[64];
            // For PCL="3.1" the name ends at "=", the next cut passes the opening quote, and the
            // last one yields 3.1, stored under id 18. Blanks around the "=" end up in skipped.
            const char* p = CutField(item, end, name, sizeof name, " =");
            p = CutField(p, end, skipped, sizeof skipped, "\"");
            CutField(p, end, version, sizeof version, "\"");
            if (std::strcmp(name, "FIRMWARE") == 0) {
                // The firmware line is no emulation: it sets the system version and returns before
                // a node is made.
                Stored(SetText(record_, Text::SysVersion, version) != 0);
                return;
            }
            auto* node = reinterpret_cast<LoadedEmulNode*>(NewNode(kLoadedEmulNodeSize));
            if (!Stored(node)) return;
            node->id = WORD(Look(name, kEmulations));
            // Cut to leave the last byte of the field free. No terminator is copied, so the text
            // ends by what NewNode left there.
            std::memcpy(node->version, version, strnlen(version, sizeof node->version - 1));
            AddNode(record_, List::LoadedEmul, reinterpret_cast<InfoNode*>(node));
            if (node->id == 1) Stored(SetText(record_, Text::MainProgVersion, version) != 0);
            if (node->id == 2) Stored(SetText(record_, Text::KpsVersion, version) != 0);
        });
    }

    PacketText text_;
    const ReplyPair* pairs_;
    DWORD count_;
    PrnInfoEx* record_;
    DWORD error_ = 0;
};

DWORD ConsumePjl(InfoPacket* packet, PrnInfoEx* record) {
    // Measured once for all replies, before the parser turns carriage returns into zeros. Offsets
    // in the pairs count from this start, not from the reply they belong to.
    PacketText text = TextOf(packet);
    ReplyPair pairs[kReplySlots];
    size_t pos = 0;
    while (pos < text.end) {
        DWORD count = 0;
        size_t stop = pos;
        // A complete reply has consumed its form feed, so pos moves on each time. Text after the
        // last form feed must again hold a whole reply, or the packet fails. More than kReplySlots
        // pairs fail too.
        if (ParseReply(text.text, pos, text.end, pairs, kReplySlots, &count, &stop) != kReplyComplete)
            return NOL_ERROR_REPLY;
        pos = stop;
        // Replies the parser passed over yield no pairs, and pairs[0] would then hold nothing
        // valid.
        if (!count) continue;
        Consumer consumer(text, pairs, count, record);
        switch (pairs[0].code & 0xFFFF0000u) {
            case 0x10000: consumer.TrayInquiry(); break;
            case 0x50000: consumer.Configuration(); break;
            case 0x80000: consumer.OutputBins(); break;
            case 0x90000: consumer.EmulationUnique(); break;
            default: break;
        }
        if (DWORD error = consumer.error()) return error;
    }
    return 0;
}

}  // namespace

// Version, echo and emulation are checked before anything is stored, so a tree refused there
// leaves the record as it was. Returns 0 or the first error.
DWORD ApplyReplyTree(InfoPacket* root, PrnInfoEx* record) {
    if (record->version < NOL_PRNINFOEX_VERSION) return ERROR_INVALID_PARAMETER;
    if (DWORD error = Verify(root)) return error;
    if (root->kind == NOL_PACKET_EMUL_REPLY) {
        DWORD emulation = 0;
        // An emulation reply must name emulation 15, the same id under which EmulationUnique keeps
        // its node.
        if (!ReadData(root, &emulation, sizeof emulation) || emulation != 15) return ERROR_INVALID_PARAMETER;
    }
    for (InfoPacket* child = FirstChild(root); child; child = NextSibling(child)) {
        if (child->kind == NOL_PACKET_PJL) {
            // Verify passes over empty packets when a filled one exists, but here an empty one
            // ends the work when its turn comes.
            if (!child->length) return ERROR_INVALID_PARAMETER;
            if (DWORD error = ConsumePjl(child, record)) return error;
        } else if (child->kind == NOL_PACKET_DEVICE_ID) {
            if (!child->length) return ERROR_INVALID_PARAMETER;
            if (DWORD error = ApplyDeviceId(reinterpret_cast<const char*>(child + 1), child->length, record))
                return error;
        }
    }
    return 0;
}

}  // namespace nol
