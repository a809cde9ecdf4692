// Fuzz target: arbitrary bytes as a device's PJL reply (and, from the first byte,
// a device ID) to a fixed status query, verified and stored in a record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "statusdata/reply_internal.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
const char kQuery[] =
    "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE INTRAY1SIZE\r\n"
    "@PJL INQUIRE INTRAY1QUANT\r\n@PJL INQUIRE INTRAY1MEDIA\r\n@PJL INQUIRE INTRAY1\r\n"
    "@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    uint8_t mode = data[0];
    ++data;
    --size;
    // Mode bits: 1 query group, 2 device-ID request, 4 split the rest into a
    // reply and a device ID at the first zero, 8 emulation-unique root.
    DWORD vdlx = 15;
    InfoPacket* root = (mode & 8) ? nol::CreatePacket(nullptr, NOL_PACKET_EMUL_REPLY, &vdlx, 4)
                                  : nol::CreatePacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
    if (!root) return 0;
    if (mode & 3) {
        InfoPacket* group = nol::CreatePacket(root, NOL_PACKET_GROUP, nullptr, 0);
        if (group && (mode & 2)) nol::CreatePacket(group, NOL_PACKET_DEVICE_ID, nullptr, 0);
        if (group && (mode & 1)) nol::CreatePacket(group, NOL_PACKET_PJL, kQuery, sizeof kQuery);
    }
    size_t replySize = size;
    if (mode & 4) {
        const void* zero = std::memchr(data, 0, size);
        if (zero) replySize = size_t(static_cast<const uint8_t*>(zero) - data);
    }
    nol::CreatePacket(root, NOL_PACKET_PJL, data, DWORD(replySize));
    if (replySize < size) nol::CreatePacket(root, NOL_PACKET_DEVICE_ID, data + replySize + 1, DWORD(size - replySize - 1));

    PrnInfoEx record;
    std::memset(&record, 0, sizeof record);
    record.version = NOL_PRNINFOEX_VERSION;
    nol::ApplyReplyTree(root, &record);
    PrnInfo fixed;
    nol::ConvertToPrnInfo(&record, &fixed, 0xFFFFFFFFu);
    nol::FreeRecordContents(&record);
    nol::FreeTree(root);
    return 0;
}
