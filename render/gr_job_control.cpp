// The job-control bridge of the rendering module: the module is loaded, asked for
// the job's user data and unloaded again within one document start.
#include "render/gr_job_control.h"

#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/persist/jc_module.h"

namespace {

constexpr char16_t kUnknownUser[] = u"UNKNOWN";
constexpr char16_t kSecureModeValue[] = u"AuthenticationSecureMode";
constexpr DWORD kUserNameCch = 257;
constexpr DWORD kWorkBytes = 512;
constexpr DWORD kCredentialBytes = 258;
constexpr DWORD kPasswordCode = 10;
constexpr DWORD kUserNameCode = 9;
constexpr DWORD kNetworkKeyCode = 11;
constexpr DWORD kLargestBuffer = 386;

// The codes handled at document start, in the common bridge's table order, with
// the bytes of the buffer each is read into; request bits and items are the
// common bridge's.
struct CodeBuffer {
    DWORD code;
    DWORD bufferBytes;
};
constexpr CodeBuffer kCodes[] = {{1, 18}, {2, 34}, {3, 18}, {4, 18}, {5, 34}, {8, 18}, {9, 258}, {10, 386}, {11, 66}};

bool IsAuthenticationCode(DWORD code) { return code >= 9 && code <= 11; }

// The job's user: the spooler's owner of the job unless it is unknown, else the
// user of this thread. False when there is none.
bool HasJobUser(HANDLE printer, DWORD jobId) {
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    if (needed >= sizeof(JOB_INFO_1W)) {
        jc::WorkBuffer info(needed);
        if (info.data && GetJobW(printer, jobId, 1, info.data, needed, &needed)) {
            LPCWSTR user = reinterpret_cast<JOB_INFO_1W*>(info.data)->pUserName;
            if (user && user[0] && lstrcmpW(user, kUnknownUser) != 0) return true;
        }
    }
    WCHAR name[kUserNameCch] = {};
    DWORD size = kUserNameCch - 1;
    return GetUserNameW(name, &size) && name[0];
}

// Bit 0 of the printer's "AuthenticationSecureMode" chooses the protection of
// the password with the user's credentials (2) over the plain one (4).
DWORD SecureMode(HANDLE printer) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kSecureModeValue), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS ||
        type != REG_DWORD || needed != sizeof value)
        value = 0;
    return (value & 1) ? 2 : 4;
}

// Writes an ANSI text into its item, in the item's own form.
void WriteText(SettingsContext* ctx, WORD id, const char* text) {
    if (ItemDescriptor* item = StgFindItem(ctx, id)) StgWriteItem(ctx, item, uint64_t(uintptr_t(text)));
}

}  // namespace

int GrJcQueryText(HANDLE connection, JcInterface* table, DWORD code, DWORD bufferBytes, char* out) {
    out[0] = 0;
    if (!table || bufferBytes < 2 || bufferBytes > kLargestBuffer) return 0;
    DWORD needed = 0;
    const DWORD rc = table->get(connection, code, JC_KIND_TEXT, nullptr, 0, &needed);
    if (rc == JC_E_NO_VALUE || needed == 0) return 0;
    WCHAR local[kLargestBuffer / 2] = {};
    // A value the module fails to give on the second call is no value.
    if (jc::ReadText(table, connection, code, JC_KIND_TEXT, local, bufferBytes, needed) != 0) return 0;
    CmnWideToAnsi(out, local, int(bufferBytes / 2));
    return 1;
}

int GrJcQueryWide(JcInterface* table, DWORD code, DWORD outBytes, LPWSTR out, HANDLE connection) {
    if (!table || !out || outBytes < 2) return -1;
    std::memset(out, 0, outBytes);
    DWORD flags = 0;
    if (DWORD rc = table->queryFlags(connection, code, &flags)) return int(rc);
    if (!(flags & JC_FLAG_HAS_VALUE)) return -1;
    DWORD needed = 0;
    const DWORD rc = table->get(connection, code, JC_KIND_TEXT, nullptr, 0, &needed);
    if ((rc != 0 && rc != JC_E_MORE_DATA) || needed == 0) return -1;
    return int(jc::ReadText(table, connection, code, JC_KIND_TEXT, out, outBytes, needed));
}

int GrJcTransform(const void* input, DWORD length, BYTE* output, DWORD outputSize, JcSecureInterface* secure,
                  HANDLE handle) {
    if (!secure || !output || outputSize == 0) return -1;
    DWORD size = 0;
    DWORD rc = secure->transform(handle, input, length, nullptr, 0, &size);
    DWORD produced = 0;
    if (size != 0) {
        // The answer and its zero byte stay inside the output; a longer one is not a password.
        if (size >= outputSize) return -1;
        jc::WorkBuffer buffer(size + 1);
        if (!buffer.data) return -1;
        rc = secure->transform(handle, input, length, buffer.data, size + 1, &produced);
        if (rc == 0 && produced >= outputSize) return -1;
        if (rc == 0) std::memcpy(output, buffer.data, produced);
    }
    if (rc != 0) return -1;
    output[produced] = 0;
    return int(produced);
}

int GrJcSecureText(HANDLE printer, char* out, DWORD outBytes, JcSecureInterface* secure, JcInterface* table,
                   HANDLE connection) {
    if (!out || outBytes == 0) return 0;
    out[0] = 0;
    if (!secure || !table) return 0;
    jc::WorkBuffer ansi(kWorkBytes);
    jc::WorkBuffer wide(kWorkBytes);
    if (!ansi.data || !wide.data) return 0;
    const DWORD mode = SecureMode(printer);
    HANDLE handle = nullptr;
    if (secure->open(mode, &handle) != 0) return 0;
    if (mode == 2) {
        WCHAR user[kCredentialBytes / 2], key[kCredentialBytes / 2];
        if (GrJcQueryWide(table, kUserNameCode, kCredentialBytes, user, connection) == 0 &&
            GrJcQueryWide(table, kNetworkKeyCode, kCredentialBytes, key, connection) == 0) {
            const LPCWSTR credentials[2] = {user, key};
            const DWORD rc = secure->setParameter(handle, JC_PARAM_CREDENTIALS, credentials, sizeof credentials);
            std::memset(key, 0, sizeof key);
            if (rc != 0) {
                secure->close(handle);
                return 0;
            }
        }
    }
    if (GrJcQueryWide(table, kPasswordCode, kWorkBytes, wide.Text(), connection) != 0) {
        secure->close(handle);
        return 0;
    }
    CmnWideToAnsi(reinterpret_cast<char*>(ansi.data), wide.Text(), int(kWorkBytes));
    std::memset(wide.data, 0, kWorkBytes);
    const DWORD plainLength = DWORD(strnlen(reinterpret_cast<char*>(ansi.data), kWorkBytes));
    const int first = GrJcTransform(ansi.data, plainLength, wide.data, kWorkBytes, secure, handle);
    secure->close(handle);
    std::memset(ansi.data, 0, kWorkBytes);
    if (first < 0) return 0;
    HANDLE encoder = nullptr;
    if (secure->open(1, &encoder) != 0) return 0;
    const int second = GrJcTransform(wide.data, DWORD(first), ansi.data, kWorkBytes, secure, encoder);
    secure->close(encoder);
    std::memset(wide.data, 0, kWorkBytes);
    // The item takes the whole text or nothing: a cut password would be a wrong one.
    if (second < 0 || DWORD(second) >= outBytes) return 0;
    std::memcpy(out, ansi.data, DWORD(second));
    out[second] = 0;
    std::memset(ansi.data, 0, kWorkBytes);
    return 1;
}

int GrJobStartBridge(SettingsContext* ctx, HANDLE printer, DWORD jobId, DWORD requestBits) {
    if (!ctx) return 0;
    jc::OneShot q;
    if (!jc::LoadOneShot(&q, printer)) return 0;
    const bool authentication = StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0) != FALSE;
    if (authentication && q.version > 516) {
        void* secure = nullptr;
        if (q.getInterface(JC_VERSION_SECURE, &secure, 0) == 0) q.secure = static_cast<JcSecureInterface*>(secure);
    }
    if (!HasJobUser(printer, jobId)) return 0;
    auto* info = static_cast<PRINTER_INFO_2W*>(q.printerInfo);
    HANDLE connection = nullptr;
    if (q.table->open(info->pPrinterName ? info->pPrinterName : u"", &connection) != 0) return 0;
    q.session = connection;

    char text[kLargestBuffer / 2];
    for (const CodeBuffer& row : kCodes) {
        const jc::TypeRow* type = jc::FindRow(row.code);
        if (!type || !(type->bit & requestBits)) continue;
        if (IsAuthenticationCode(row.code) && !authentication) continue;
        if (row.code == kPasswordCode && !q.secure) continue;
        if (!GrJcQueryText(connection, q.table, row.code, row.bufferBytes, text)) continue;
        if (row.code == kPasswordCode) {
            ItemDescriptor* item = StgFindItem(ctx, type->item);
            const DWORD room = item ? STG_TYPE_LENGTH(item->typeWord) + 1 : 1;
            jc::WorkBuffer secret(room);
            if (!secret.data) continue;
            GrJcSecureText(printer, reinterpret_cast<char*>(secret.data), room, q.secure, q.table, connection);
            WriteText(ctx, type->item, reinterpret_cast<char*>(secret.data));
            std::memset(secret.data, 0, room);
        } else {
            WriteText(ctx, type->item, text);
        }
    }
    std::memset(text, 0, sizeof text);
    return 1;
}

int GrJobControlAtStart(SettingsContext* ctx, HANDLE printer, DWORD jobId) {
    if (StgConstTrue()) GrJobStartBridge(ctx, printer, jobId, kGrJobControlRequest);
    return 1;
}
