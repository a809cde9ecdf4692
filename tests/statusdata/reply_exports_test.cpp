// A status monitor's round trip through the library's exports: build a query,
// hand back the device's replies, read the record in its fixed form.
#include <cstring>
#include <string>

#include "tests/statusdata/nol_module.h"

namespace {

using ReplyExportsTest = noltest::NolModuleTest;

// One record goes through the whole cycle, and a second, incomplete reply then shows that a
// refusal leaves it as it was.
TEST_F(ReplyExportsTest, QueryReplyAndFixedRecord) {
    PrnInfoEx record = Record();
    InfoPacket* query = nol_.CreateQueryInfo(&record, NOL_TAG_QUERY, NOL_BLOCK_OUTBINS | NOL_BLOCK_IDENTITY);
    ASSERT_NE(query, nullptr) << GetLastError();

    // The output-bin block asks for the configuration as well, so the answer holds two replies,
    // each closed by its own form feed.
    const std::string pjl =
        "@PJL INFO CONFIG\r\nIN TRAYS [1 ENUMERATED]\r\n\tINTRAY1\r\nMEMORY=131072\r\n\f"
        "@PJL INFO OUTBINSTATUS\r\nUPPER=PAPEREXIST\r\n\f";
    const char id[] = "MFG:Acme;CMD:VDLX;MDL:Model X;DES:Acme Model X;STS:10001/40990,2;";
    InfoPacket* reply = nolmon::NewPacket(NOL_PACKET_REPLY, nullptr, 0);
    // The query travels inside the reply tree and belongs to it from here on. It tells the library
    // which answers to expect.
    nolmon::LinkPacket(reply, query);
    nolmon::LinkPacket(reply, nolmon::NewPacket(NOL_PACKET_PJL, pjl.data(), DWORD(pjl.size())));
    // sizeof counts the terminating zero of the device ID, whereas the PJL text above is passed
    // without one.
    nolmon::LinkPacket(reply, nolmon::NewPacket(NOL_PACKET_DEVICE_ID, id, sizeof id));

    // An old error code must not make the following call fail.
    SetLastError(0xDEAD);
    ASSERT_TRUE(nol_.SetCentroDataTo(reply, 0, &record, NOL_TAG_QUERY)) << GetLastError();
    // The device reports 131072 and the record holds 131072 / 1024 = 128.
    EXPECT_EQ(record.memorySize, 128u);
    EXPECT_EQ(record.engineStatusCount, 2u);

    // The buffer is left uninitialised, so the values checked below, the size of 2400 included,
    // must have been written by the conversion.
    alignas(8) BYTE bytes[2400];
    auto* fixed = reinterpret_cast<PrnInfo*>(bytes);
    ASSERT_TRUE(nol_.PrnInfoExToPrnInfo(&record, fixed, 0xFFFFFFFFu));
    EXPECT_EQ(fixed->size, 2400u);
    EXPECT_EQ(fixed->memorySize, 128u);
    EXPECT_EQ(std::string(fixed->makerName), "Acme");
    EXPECT_EQ(std::string(fixed->modelName), "Model X");
    EXPECT_EQ(fixed->engineSummary, 0xC72F006Bu);
    EXPECT_EQ(fixed->trayCount, 1u);
    // Id 3 is INTRAY1, the same number the tray queries use.
    EXPECT_EQ(fixed->traySizes[0].id, 3u);
    EXPECT_EQ(fixed->outBinCount, 1u);
    EXPECT_EQ(fixed->outBins[0].value, 1u);
    EXPECT_EQ(fixed->notReady, 1);
    EXPECT_EQ(fixed->error, 1);

    // A reply that misses the output-bin echo is refused with the reply error.
    const std::string partial = "@PJL INFO CONFIG\r\nMEMORY=1024\r\n\f";
    InfoPacket* second = nolmon::NewPacket(NOL_PACKET_REPLY, nullptr, 0);
    InfoPacket* query2 = nol_.CreateQueryInfo(&record, NOL_TAG_QUERY, NOL_BLOCK_OUTBINS);
    ASSERT_NE(query2, nullptr);
    nolmon::LinkPacket(second, query2);
    nolmon::LinkPacket(second, nolmon::NewPacket(NOL_PACKET_PJL, partial.data(), DWORD(partial.size())));
    EXPECT_FALSE(nol_.SetCentroDataTo(second, 0, &record, NOL_TAG_QUERY));
    EXPECT_EQ(GetLastError(), NOL_ERROR_REPLY);
    // The refused reply carried MEMORY=1024, which would have become 1, so 128 shows that nothing
    // of it was stored.
    EXPECT_EQ(record.memorySize, 128u);

    // Each call also frees the query linked into that tree, so the queries must not be freed
    // separately.
    nolmon::FreePackets(reply);
    nolmon::FreePackets(second);
    nolmon::FreeRecord(&record);
}

}  // namespace
