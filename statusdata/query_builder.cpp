// The PJL status queries a monitor sends to the device, built as packet trees: a
// device-ID request and one PJL text between two Universal Exit Language
// sequences.
#include <cstring>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

#define UEL "\x1b%-12345X"

constexpr char kOpening[] = UEL "@PJL\r\n";
constexpr char kConfig[] = "@PJL INFO CONFIG\r\n";
constexpr char kCoverTrays[] = "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n";
constexpr char kOutBins[] = "@PJL INFO OUTBINSTATUS\r\n";
constexpr char kClosing[] = UEL;
constexpr char kEmulUniq[] = UEL "@PJL\r\n@PJL INFO VDLX\r\n" UEL;
static_assert(sizeof kEmulUniq == 41);

constexpr DWORD kDeviceIdBlocks = NOL_BLOCK_STATE | NOL_BLOCK_ENGINE | NOL_BLOCK_IDENTITY;
constexpr DWORD kConfigBlocks = NOL_BLOCK_SYSTEM | NOL_BLOCK_OUTBINS | NOL_BLOCK_EMULATIONS | NOL_BLOCK_OPTIONS;
constexpr WORD kEmulationVdlx = 15;

struct TrayQuery {
    WORD id;
    bool byDefault;  // asked for when the record knows no trays yet
    const char* lines;
};
const TrayQuery kTrayQueries[] = {
    {1, true, "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n"},
    {3, true,
     "@PJL INQUIRE INTRAY1SIZE\r\n@PJL INQUIRE INTRAY1QUANT\r\n@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n"},
    {4, true,
     "@PJL INQUIRE INTRAY2SIZE\r\n@PJL INQUIRE INTRAY2QUANT\r\n@PJL INQUIRE INTRAY2MEDIA\r\n@PJL INQUIRE INTRAY2\r\n"},
    {5, false,
     "@PJL INQUIRE INTRAY3SIZE\r\n@PJL INQUIRE INTRAY3QUANT\r\n@PJL INQUIRE INTRAY3MEDIA\r\n@PJL INQUIRE INTRAY3\r\n"},
    {6, false,
     "@PJL INQUIRE INTRAY4SIZE\r\n@PJL INQUIRE INTRAY4QUANT\r\n@PJL INQUIRE INTRAY4MEDIA\r\n@PJL INQUIRE INTRAY4\r\n"},
    {11, false,
     "@PJL INQUIRE INTRAYLCTSIZE\r\n@PJL INQUIRE INTRAYLCTQUANT\r\n@PJL INQUIRE INTRAYLCTMEDIA\r\n"
     "@PJL INQUIRE INTRAYLCT\r\n"},
};
constexpr size_t kTrayRows = sizeof kTrayQueries / sizeof kTrayQueries[0];

// The query text in its fixed buffer; an append that would not fit fails.
class QueryText {
public:
    [[nodiscard]] bool Append(const char* s) {
        size_t n = std::strlen(s);
        if (n >= sizeof buf_ - len_) return false;
        std::memcpy(buf_ + len_, s, n + 1);
        len_ += n;
        return true;
    }
    const char* text() const { return buf_; }
    DWORD length() const { return DWORD(len_); }

private:
    char buf_[1024] = {};
    size_t len_ = 0;
};

// Appends the tray lines: the default trays for an empty list, otherwise each
// listed tray once, in list order (a device may report a tray twice).
bool AppendTrays(const PrnInfoEx* record, QueryText& text) {
    if (!record->pTrayInfo) {
        for (const TrayQuery& row : kTrayQueries)
            if (row.byDefault && !text.Append(row.lines)) return false;
        return true;
    }
    bool added[kTrayRows] = {};
    for (const InfoNode* node = record->pTrayInfo; node; node = node->next) {
        for (size_t i = 0; i < kTrayRows; ++i) {
            if (kTrayQueries[i].id != node->id || added[i]) continue;
            if (!text.Append(kTrayQueries[i].lines)) return false;
            added[i] = true;
        }
    }
    return true;
}

}  // namespace

DWORD BuildQuery(const PrnInfoEx* record, DWORD flags, InfoPacket* root) {
    if (record->version < NOL_PRNINFOEX_VERSION) return ERROR_INVALID_PARAMETER;
    QueryText text;
    if (!text.Append(kOpening)) return ERROR_NOT_ENOUGH_MEMORY;
    if ((flags & kDeviceIdBlocks) && !CreatePacket(root, NOL_PACKET_DEVICE_ID, nullptr, 0))
        return ERROR_NOT_ENOUGH_MEMORY;
    bool hasQuery = false;
    if (flags & kConfigBlocks) {
        if (!text.Append(kConfig)) return ERROR_NOT_ENOUGH_MEMORY;
        hasQuery = true;
    }
    if (flags & NOL_BLOCK_TRAYS) {
        if (!text.Append(kCoverTrays) || !AppendTrays(record, text)) return ERROR_NOT_ENOUGH_MEMORY;
        hasQuery = true;
    }
    if (flags & NOL_BLOCK_OUTBINS) {
        if (!text.Append(kOutBins)) return ERROR_NOT_ENOUGH_MEMORY;
    } else if (!hasQuery) {
        return NO_ERROR;
    }
    if (!text.Append(kClosing)) return ERROR_NOT_ENOUGH_MEMORY;
    if (!CreatePacket(root, NOL_PACKET_PJL, text.text(), text.length() + 1)) return ERROR_NOT_ENOUGH_MEMORY;
    return NO_ERROR;
}

DWORD BuildEmulUniqQuery(const PrnInfoEx* record, DWORD emulation, InfoPacket* root) {
    if (record->version < NOL_PRNINFOEX_VERSION || (emulation & 0xFFFF) != kEmulationVdlx)
        return ERROR_INVALID_PARAMETER;
    if (!CreatePacket(root, NOL_PACKET_PJL, kEmulUniq, sizeof kEmulUniq)) return ERROR_NOT_ENOUGH_MEMORY;
    return NO_ERROR;
}

}  // namespace nol
