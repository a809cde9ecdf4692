// PDEVs of the demo printer driven through their document, page, surface and
// banding entries, with a stream-consumer module that records every call.
#pragma once

#include <string>
#include <vector>

#include "platform/testing.h"
#include "render/gr_document.h"
#include "tests/render/pdev_fixture.h"
#include "streamreader/vdlx_stream.h"

namespace rtest {

// What the consumer module saw: its calls in order ("write" once per write call)
// and every byte written; at each page end, how many bytes had come before.
struct ConsumerLog {
    std::vector<std::string> calls;
    std::vector<uint8_t> bytes;
    std::vector<size_t> bytesAtEndPage;
    std::vector<HANDLE> writeHandles;
    HANDLE printer = nullptr;
    DWORD jobId = 0;
    int shortAfter = -1;  // write calls that succeed before one writes a byte less
};

inline ConsumerLog& Log() {
    static ConsumerLog log;
    return log;
}

inline HANDLE const kSpoolHandle = reinterpret_cast<HANDLE>(0x5150);

namespace consumer {
inline HANDLE StartDocEx(HANDLE printer, DWORD job) {
    Log().calls.push_back("StartDocEx");
    Log().printer = printer;
    Log().jobId = job;
    return kSpoolHandle;
}
inline HANDLE StartDoc(HANDLE printer, DWORD job) {
    Log().calls.push_back("StartDoc");
    Log().printer = printer;
    Log().jobId = job;
    return kSpoolHandle;
}
inline void StartPage(HANDLE) { Log().calls.push_back("StartPage"); }
inline void EndPage(HANDLE) {
    Log().calls.push_back("EndPage");
    Log().bytesAtEndPage.push_back(Log().bytes.size());
}
inline void EndDoc(HANDLE) { Log().calls.push_back("EndDoc"); }
inline void Close(HANDLE) { Log().calls.push_back("Close"); }
inline BOOL Write(HANDLE spool, LPVOID data, DWORD size, LPDWORD written) {
    ConsumerLog& log = Log();
    if (log.calls.empty() || log.calls.back() != "write") log.calls.push_back("write");
    log.writeHandles.push_back(spool);
    const auto* p = static_cast<const uint8_t*>(data);
    log.bytes.insert(log.bytes.end(), p, p + size);
    *written = log.shortAfter == 0 ? size - 1 : size;
    if (log.shortAfter >= 0) --log.shortAfter;
    return TRUE;
}
}  // namespace consumer

class DocumentTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        Log() = ConsumerLog{};
        plattest::RegisterModule(ConsumerPath(), {{"DrvSplStartDocEx", &consumer::StartDocEx},
                                                  {"DrvSplStartDoc", &consumer::StartDoc},
                                                  {"DrvSplStartPage", &consumer::StartPage},
                                                  {"DrvSplEndPage", &consumer::EndPage},
                                                  {"DrvSplEndDoc", &consumer::EndDoc},
                                                  {"DrvSplClose", &consumer::Close},
                                                  {"DrvSplWritePrinter", &consumer::Write}});
    }

    std::u16string ConsumerPath() const { return DriverFolder() + u"Kepla.DLL"; }

    // A PDEV with its surface, as the engine has it before the document.
    struct Device {
        Pdev* pdev = nullptr;
        HSURF surface = nullptr;
        SURFOBJ so{};
    };
    Device Open(const DEVMODEW* devmode = nullptr) {
        Device d;
        d.pdev = Enable(devmode).pdev;
        EXPECT_NE(d.pdev, nullptr);
        if (!d.pdev) return d;
        d.surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(d.pdev);
        EXPECT_NE(d.surface, nullptr);
        d.so.dhpdev = d.pdev;
        d.so.hsurf = d.surface;
        return d;
    }
    void Close(Device& d) { Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d.pdev); }

    BOOL StartDoc(Device& d, const char16_t* name = u"Report", DWORD job = 7) {
        std::u16string n = name;
        return Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&d.so, n.data(), job);
    }
    BOOL StartPage(Device& d) { return Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&d.so); }
    BOOL SendPage(Device& d) { return Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(&d.so); }
    BOOL EndDoc(Device& d) { return Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&d.so, 0); }

    // The block types of what the consumer received.
    static std::vector<int> BlockTypes(const std::vector<uint8_t>& bytes) {
        vdlxstream::Stream stream;
        vdlxstream::Error error;
        std::vector<int> types;
        if (!vdlxstream::Decode(bytes, &stream, &error)) {
            ADD_FAILURE() << "stream refused at " << error.offset << ": " << error.message;
            return types;
        }
        for (const auto& b : stream.blocks) types.push_back(b.type);
        return types;
    }
    // The block types of a stream cut anywhere between blocks, from the framing
    // alone (a cut stream need not be a whole one).
    static std::vector<int> FramedTypes(const std::vector<uint8_t>& bytes, size_t end) {
        std::vector<int> types;
        for (size_t at = 0; at + 8 <= end;) {
            const size_t length = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | size_t(bytes[at + 7]) << 24;
            types.push_back(bytes[at]);
            at += 8 + length;
        }
        return types;
    }
    static vdlxstream::Stream Decoded(const std::vector<uint8_t>& bytes) {
        vdlxstream::Stream stream;
        vdlxstream::Error error;
        EXPECT_TRUE(vdlxstream::Decode(bytes, &stream, &error)) << error.offset << ": " << error.message;
        return stream;
    }
};

}  // namespace rtest
