// The exports that build queries, take replies and records, and give status
// texts and pictures: each checks its arguments, hands the work to the file that
// does it and reports the result through the thread's last error.
#include <cstring>

#include "statusdata/nol_internal.h"

namespace {

bool TagIs(DWORD tag, DWORD expected) { return (tag & 0xFF) == expected; }

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Report(DWORD error) {
    SetLastError(error);
    return error == NO_ERROR ? TRUE : FALSE;
}

using QueryBuilder = DWORD (*)(const PrnInfoEx*, DWORD, InfoPacket*);

// A query root with the builder's packets under it; a failed build frees the root.
InfoPacket* CreateQuery(PrnInfoEx* record, DWORD tag, QueryBuilder build, DWORD argument) {
    if (!record || !TagIs(tag, NOL_TAG_QUERY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    InfoPacket* root = nol::CreatePacket(nullptr, NOL_PACKET_GROUP, nullptr, 0);
    if (!root) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD error = build(record, argument, root);
    if (error != NO_ERROR) {
        nol::FreeTree(root);
        SetLastError(error);
        return nullptr;
    }
    SetLastError(NO_ERROR);
    return root;
}

}  // namespace

NOLAPI BitmapInfo* NolCreateBitmapInfo(DWORD functionType, InfoPacket* statusTree, DWORD tag) noexcept {
    if (!statusTree || !TagIs(tag, NOL_TAG_STATUS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PrnInfoEx work{};
    DWORD error = nol::MergeStatusTree(functionType, statusTree, &work);
    if (error != NO_ERROR) {
        SetLastError(error);
        return nullptr;
    }
    BitmapInfo* info = nol::CreatePicture(functionType, &work, &error);
    SetLastError(info ? NO_ERROR : error);
    return info;
}

NOLAPI BOOL NolGetStatusString(DWORD functionType, InfoPacket* statusTree, DWORD tag, DWORD textKind, LPSTR buffer,
                               DWORD* size) noexcept {
    if (!statusTree || !size || !TagIs(tag, NOL_TAG_STATUS)) return Fail(ERROR_INVALID_PARAMETER);
    PrnInfoEx work{};
    DWORD error = nol::MergeStatusTree(functionType, statusTree, &work);
    if (error != NO_ERROR) return Fail(error);
    char text[1024] = {};
    error = nol::ComposeStatusText(functionType, &work, textKind, text, sizeof text);
    return nol::FinishText(error, text, buffer, size);
}

NOLAPI BOOL NolGetDeviceName(DWORD nameKind, const void* key, DWORD check, LPSTR buffer, DWORD* size) noexcept {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    const BYTE checkByte = BYTE(check);
    const bool kindAndCheck = ((nameKind == 1 || nameKind == 2) && checkByte == 0x97) || (nameKind == 3 && checkByte == 0x96);
    // A missing key is refused too, rather than read.
    if (!kindAndCheck || !key) return Fail(ERROR_INVALID_PARAMETER);
    char text[256] = {};
    DWORD error = nol::DeviceName(nameKind, key, check, text, sizeof text);
    return nol::FinishText(error, text, buffer, size);
}

NOLAPI BOOL NolPMInfoToPrnInfoEx(DWORD functionType, PMInfo* pm, DWORD checkLetter, DWORD flags, PrnInfoEx* record) noexcept {
    if (!pm || !record) return Fail(ERROR_INVALID_PARAMETER);
    return Report(nol::ConvertManagementRecord(functionType, pm, checkLetter, flags, record));
}

NOLAPI BOOL NolPrnInfoExToPrnInfo(PrnInfoEx* record, PrnInfo* out, DWORD blockFlags) noexcept {
    if (!record || !out) return Fail(ERROR_INVALID_PARAMETER);
    return Report(nol::ConvertToPrnInfo(record, out, blockFlags));
}

NOLAPI InfoPacket* NolCreateQueryInfo(PrnInfoEx* record, DWORD tag, DWORD flags) noexcept {
    return CreateQuery(record, tag, nol::BuildQuery, flags);
}

NOLAPI InfoPacket* NolCreateEmulUniqQueryInfo(PrnInfoEx* record, DWORD tag, DWORD emulation, DWORD) noexcept {
    return CreateQuery(record, tag, nol::BuildEmulUniqQuery, emulation);
}

NOLAPI BOOL NolSetCentroDataTo(InfoPacket* replyTree, DWORD, PrnInfoEx* record, DWORD tag) noexcept {
    if (!replyTree || !record || !TagIs(tag, NOL_TAG_QUERY) ||
        (replyTree->kind != NOL_PACKET_REPLY && replyTree->kind != NOL_PACKET_EMUL_REPLY))
        return Fail(ERROR_INVALID_PARAMETER);
    return Report(nol::ApplyReplyTree(replyTree, record));
}
