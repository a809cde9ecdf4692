// Documents and pages of the demo printer: the consumer module bound and called
// in order, the stream's blocks, the job name, the driver folder on "PATH", and
// failures that fail the page and the document.
#include <gtest/gtest.h>

#include "render/gr_text.h"
#include "tests/render/document_fixture.h"

namespace {

using rtest::DocumentTest;
using rtest::Log;
using Types = std::vector<int>;
using Calls = std::vector<std::string>;

// Runs documents on an opened Device in the engine's order, StartDoc, StartPage, SendPage, EndDoc,
// and judges them by what the consumer module left in Log(). The log is shared by all documents of
// a test, so a test with several clears it or compares from a saved byte count. BlockTypes and
// Decoded need a stream the decoder accepts, while FramedTypes only walks the block framing and
// serves for parts. Other tests call the consumer path and device text helpers directly. Le32
// gives a number's bytes lowest first, 0x258 as 58 02 00 00, for expected payloads.
std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST_F(DocumentTest, ATwoPageJobWritesTheBlocksAndCallsTheConsumerInOrder) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d, u"Report", 7));
    EXPECT_EQ(Log().printer, printer_);
    EXPECT_EQ(Log().jobId, 7u);
    const uint16_t generation = d.pdev->glyphGeneration;
    for (int page = 0; page < 2; ++page) {
        // Set by hand, so that the 0 below can only come from the page start.
        d.pdev->fontSelectValid = 1;
        ASSERT_TRUE(StartPage(d));
        EXPECT_EQ(d.pdev->fontSelectValid, 0) << "a new page knows no selected font";
        ASSERT_TRUE(SendPage(d));
    }
    // The sum is an int and is cut to 16 bits to match a counter that wraps: from 0xFFFF, two
    // pages lead to 1.
    EXPECT_EQ(d.pdev->glyphGeneration, uint16_t(generation + 2)) << "each page's glyphs go with it";
    ASSERT_TRUE(EndDoc(d));
    EXPECT_EQ(BlockTypes(Log().bytes), (Types{243, 243, 244, 240, 245, 241, 244, 240, 245, 241}));
    // Writes in a row make one "write" entry, so this checks their place and not their number.
    // None stands before the first StartPage, because the job blocks wait for the first page.
    EXPECT_EQ(Log().calls, (Calls{"StartDocEx", "StartPage", "write", "EndPage", "write", "StartPage", "write",
                                  "EndPage", "write", "EndDoc", "Close"}));
    // Each page's end reaches the consumer before that page's records do.
    ASSERT_EQ(Log().bytesAtEndPage.size(), 2u);
    for (size_t at : Log().bytesAtEndPage) {
        // The cut counts from the start of the job, so the second one also holds the whole first
        // page. Blocks 245 and 241 of the page just ended must not be in it yet. FramedTypes is
        // used because a cut stream has no proper end.
        const Types before = FramedTypes(Log().bytes, at);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.back(), 240);
    }
    for (HANDLE h : Log().writeHandles) EXPECT_EQ(h, rtest::kSpoolHandle);
    EXPECT_EQ(d.pdev->pageCounter, 2);
    Close(d);
}

TEST_F(DocumentTest, APageWithoutDrawingIsThePageBeginAndEndRecords) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    ASSERT_TRUE(EndDoc(d));
    const vdlxstream::Stream s = Decoded(Log().bytes);
    std::vector<uint8_t> expected = {0x60, 0, 0, 0};
    for (uint32_t v : {uint32_t(d.pdev->printableWidthPx), uint32_t(d.pdev->printableLengthPx)}) {
        auto b = Le32(v);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    // 58 02 is 600, low byte first, and stands twice at the end of the begin record 60. The end
    // record 61 follows at once, so the payload is 4 + 8 + 4 + 4 = 20 bytes with nothing drawn
    // between.
    expected.insert(expected.end(), {0x58, 0x02, 0x58, 0x02, 0x61, 0, 0, 0});
    int records = 0;
    for (const auto& b : s.blocks) {
        if (b.type != 245) continue;
        ++records;
        EXPECT_EQ(b.payload, expected);
    }
    EXPECT_EQ(records, 1);
    Close(d);
}

TEST_F(DocumentTest, AConsumerWithOnlyItsWriteEntryStillGetsTheDocument) {
    for (const char* name : {"DrvSplStartDocEx", "DrvSplStartDoc", "DrvSplStartPage", "DrvSplEndPage",
                             "DrvSplEndDoc", "DrvSplClose"})
        plattest::HideExport(ConsumerPath(), name);
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    ASSERT_TRUE(EndDoc(d));
    // With no other entry to log a call, all writes run together into one entry. No start entry
    // means no spool handle, so the writes get null, but the blocks are those of a full consumer.
    EXPECT_EQ(Log().calls, (Calls{"write"}));
    EXPECT_EQ(BlockTypes(Log().bytes), (Types{243, 243, 244, 240, 245, 241}));
    for (HANDLE h : Log().writeHandles) EXPECT_EQ(h, nullptr);
    Close(d);
}

TEST_F(DocumentTest, TheOlderStartEntryServesWhenTheNewerIsMissing) {
    plattest::HideExport(ConsumerPath(), "DrvSplStartDocEx");
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(EndDoc(d));
    // There is no "write": a document without pages sends neither job blocks nor a trailer.
    EXPECT_EQ(Log().calls, (Calls{"StartDoc", "EndDoc", "Close"}));
    Close(d);
}

TEST_F(DocumentTest, AStartedPageStartsOnceAndASentPageCountsWithoutAStart) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    const size_t bytes = Log().bytes.size();
    ASSERT_TRUE(StartPage(d));
    EXPECT_EQ(Log().bytes.size(), bytes) << "the second start writes nothing";
    // The first start had already written the job blocks, so "StartPage" as the last call shows
    // that the consumer is told of the second start too. Only the bytes and the page count stay as
    // they were.
    EXPECT_EQ(Log().calls.back(), "StartPage");
    EXPECT_EQ(d.pdev->pageCounter, 1);
    ASSERT_TRUE(SendPage(d));
    // A page sent without a start: page end, flush and trailer, and it counts.
    const size_t before = Log().bytes.size();
    ASSERT_TRUE(SendPage(d));
    EXPECT_EQ(d.pdev->pageCounter, 2);
    const std::vector<uint8_t> tail(Log().bytes.begin() + long(before), Log().bytes.end());
    // Blocks 244 and 240 are absent without a start, and block 245 holds just the four-byte end
    // record 61, with no begin record 60 before it.
    EXPECT_EQ(FramedTypes(tail, tail.size()), (Types{245, 241}));
    ASSERT_GE(tail.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(tail.begin(), tail.begin() + 12),
              (std::vector<uint8_t>{245, 0, 0, 0, 4, 0, 0, 0, 0x61, 0, 0, 0}));
    ASSERT_TRUE(EndDoc(d));
    Close(d);
}

TEST_F(DocumentTest, AJobBinderJobsFirstPageCarriesOnlyTheJobHeaderAndName) {
    Device d = Open();
    d.pdev->jobBinder = 1;
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    const RECTL box{1, 2, 3, 4};
    // Gives the page something to lose: the rectangle is recorded, yet no 245 block follows for
    // this page. SendPage still succeeds, and the next page is written in full.
    ASSERT_NE(GrRecRectangle(&d.pdev->stream, &box, nullptr, 1), nullptr);
    ASSERT_TRUE(SendPage(d));
    EXPECT_EQ(BlockTypes(Log().bytes), (Types{243, 243}));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    EXPECT_EQ(BlockTypes(Log().bytes), (Types{243, 243, 244, 240, 245, 241}));
    ASSERT_TRUE(EndDoc(d));
    Close(d);
}

// Sent without a start, the job's first page is counted after its trailer: a
// count taken before would make it the job-binder carrier page and drop it.
TEST_F(DocumentTest, AJobBinderPageSentWithoutAStartIsWrittenThenCounted) {
    Device d = Open();
    d.pdev->jobBinder = 1;
    ASSERT_TRUE(StartDoc(d));
    const RECTL box{1, 2, 3, 4};
    ASSERT_NE(GrRecRectangle(&d.pdev->stream, &box, nullptr, 1), nullptr);
    ASSERT_TRUE(SendPage(d));
    EXPECT_EQ(d.pdev->pageCounter, 1);
    const std::vector<uint8_t>& bytes = Log().bytes;
    // The 243 blocks are missing because a page start writes them, and this job has had none.
    EXPECT_EQ(FramedTypes(bytes, bytes.size()), (Types{245, 241})) << "records, page end and trailer";
    ASSERT_GE(bytes.size(), 12u);
    const size_t length = bytes[4] | bytes[5] << 8;
    ASSERT_GE(length, 4u);
    EXPECT_EQ(bytes[8], 0x10) << "the page's own record";
    // The payload fills bytes 8 to 8 + length, so its last four bytes must be the end record. The
    // rectangle's record comes first, as no begin record was written.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(8 + length - 4), bytes.begin() + long(8 + length)),
              (std::vector<uint8_t>{0x61, 0, 0, 0}));
    ASSERT_TRUE(EndDoc(d));
    Close(d);
}

TEST_F(DocumentTest, TheJobNameLineCarriesTheDocumentName) {
    struct Case {
        const char16_t* name;
        std::string line;  // empty: no job-name block
    };
    // A double quote would end the quoted name and a line break would end the command, so the
    // quote becomes an apostrophe, and CR and LF a space each; the "@PJL X" behind them stays part
    // of the name. U+2019 comes out as the single byte 92. For an empty name the job header is the
    // only job text.
    const Case cases[] = {
        {u"Quarterly1", "@PJL SET JOBNAME = \"Quarterly1\"\r\n"},
        {u"", ""},
        // Outside text is made safe before it stands between the quotes.
        {u"a\"b\r\n@PJL X", "@PJL SET JOBNAME = \"a'b  @PJL X\"\r\n"},
        {u"Caf\u00E9 \u2019s", "@PJL SET JOBNAME = \"Caf\xE9 \x92s\"\r\n"},
    };
    for (const Case& c : cases) {
        // Only the bytes are cleared; the calls of all cases pile up, but this test does not read
        // them.
        Log().bytes.clear();
        Device d = Open();
        ASSERT_TRUE(StartDoc(d, c.name));
        ASSERT_TRUE(StartPage(d));
        ASSERT_TRUE(SendPage(d));
        ASSERT_TRUE(EndDoc(d));
        const vdlxstream::Stream s = Decoded(Log().bytes);
        ASSERT_GE(s.jobText.size(), 1u);
        if (c.line.empty()) {
            EXPECT_EQ(s.jobText.size(), 1u);
        } else {
            ASSERT_EQ(s.jobText.size(), 2u);
            EXPECT_EQ(s.jobText[1], c.line);
            EXPECT_EQ(s.blocks[1].type, 243);
        }
        Close(d);
        Disable(d.pdev);
    }
}

TEST_F(DocumentTest, ATenCharacterNameMakesAJobNameBlockOf33Bytes) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d, u"ABCDEFGHIJ"));
    ASSERT_TRUE(StartPage(d));
    const Types types = FramedTypes(Log().bytes, Log().bytes.size());
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[1], 243);
    // The second block starts after the job header's 8 + length bytes.
    const auto& b = Log().bytes;
    // The length stands at offset 4, low byte first, and does not include the 8 bytes of framing.
    const size_t second = 8 + (b[4] | b[5] << 8 | b[6] << 16 | size_t(b[7]) << 24);
    // 33 is 20 characters up to the opening quote, 10 of name, the closing quote and CR LF. No
    // terminating zero is counted.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(second), b.begin() + long(second) + 8),
              (std::vector<uint8_t>{243, 0, 0, 0, 33, 0, 0, 0}));
    ASSERT_TRUE(SendPage(d));
    ASSERT_TRUE(EndDoc(d));
    Close(d);
}

TEST_F(DocumentTest, TheDriverFolderIsAddedToPathOnlyWhenMissing) {
    const std::u16string folder = std::u16string(testkit::kDriverVersionDir);
    struct Case {
        std::u16string before;  // empty: no "PATH"
        bool unset;
        std::u16string after;
    };
    // Only the first case leaves "PATH" as it is. With no "PATH" at all, the result still begins
    // with the semicolon.
    const Case cases[] = {
        {u"C:\\a;" + folder, false, u"C:\\a;" + folder},
        {u"C:\\a", false, u"C:\\a;" + folder},
        {u"", true, u";" + folder},
        // The test is a plain one: another case of the folder's name does not count.
        {u"c:\\WINDOWS\\system32\\spool\\drivers\\x64\\3", false,
         u"c:\\WINDOWS\\system32\\spool\\drivers\\x64\\3;" + folder},
        // A "PATH" longer than the local buffer.
        {std::u16string(5000, u'x'), false, std::u16string(5000, u'x') + u";" + folder},
    };
    Device d = Open();
    for (const Case& c : cases) {
        ASSERT_TRUE(SetEnvironmentVariableW(u"PATH", c.unset ? nullptr : c.before.c_str()));
        WCHAR path[kGrConsumerPathChars] = {};
        // Asking for the path is what extends "PATH", so the variable is set anew for each case
        // and read back after the call.
        ASSERT_EQ(GrGetConsumerPath(d.pdev, printer_, path), 1);
        EXPECT_EQ(std::u16string(path), ConsumerPath());
        // The buffer has to hold the longest case, 5000 characters plus semicolon and folder. The
        // returned count leaves out the terminating zero.
        std::vector<WCHAR> now(8192);
        const DWORD n = GetEnvironmentVariableW(u"PATH", now.data(), DWORD(now.size()));
        EXPECT_EQ(std::u16string(now.data(), n), c.after);
    }
    Close(d);
}

TEST_F(DocumentTest, NoConsumerPathOrModuleFailsTheDocumentStart) {
    // A driver whose path is 241 characters long, and one that is 240.
    auto driverOf = [&](size_t nameChars, const std::u16string& driver) {
        // The count includes the four characters of ".dll", so the file name is exactly nameChars
        // long.
        const std::u16string file = std::u16string(nameChars - 4, u'g') + u".dll";
        WriteFile(DriverFolder() + file, "graphics");
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string n = driver, f = file;
        di.pName = n.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = f.data();
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a
        // handle.
        EXPECT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
        PRINTER_INFO_2W pi{};
        std::u16string p = driver + u" Printer", port = u"FILE:";
        pi.pPrinterName = p.data();
        pi.pPortName = port.data();
        pi.pDriverName = n.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        EXPECT_NE(h, nullptr);
        printers_.push_back(h);
        return h;
    };
    const size_t folder = std::u16string(testkit::kDriverVersionDir).size();
    // The 1 is the backslash between folder and file name. A path of 240 characters is the longest
    // accepted here; one more is refused.
    HANDLE longest = driverOf(240 - folder - 1, u"Fits");
    HANDLE tooLong = driverOf(241 - folder - 1, u"Too long");
    Device d = Open();
    WCHAR path[kGrConsumerPathChars] = {};
    EXPECT_EQ(GrGetConsumerPath(d.pdev, longest, path), 1);
    EXPECT_EQ(GrGetConsumerPath(d.pdev, tooLong, path), 0);
    // Makes the document start fail on the path. The usual printer is put back afterwards, so that
    // the next failure is due to the missing module alone.
    d.pdev->printer = tooLong;
    EXPECT_FALSE(StartDoc(d));
    d.pdev->printer = printer_;
    // A consumer that cannot be loaded.
    plattest::UnregisterModule(ConsumerPath());
    EXPECT_FALSE(StartDoc(d));
    EXPECT_TRUE(Log().calls.empty());
    Close(d);
}

TEST_F(DocumentTest, AShortWriteFailsThePageAndTheRestOfTheDocument) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    // The next write returns TRUE but reports one byte less, so only the count gives the failure
    // away. The counter then falls to -1 and further writes would succeed: the refusals below come
    // from the PDEV remembering the first one.
    Log().shortAfter = 0;
    EXPECT_FALSE(SendPage(d));
    const size_t bytes = Log().bytes.size();
    EXPECT_FALSE(StartPage(d));
    EXPECT_FALSE(SendPage(d));
    EXPECT_EQ(Log().bytes.size(), bytes) << "nothing goes out after a failed write";
    SetLastError(0);
    // The end of the document reports the earlier failure, and the error is cleared beforehand to
    // show that this call sets it.
    EXPECT_FALSE(EndDoc(d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
    EXPECT_EQ(Log().calls.back(), "Close") << "the consumer is still released";
    // The next document on the PDEV starts clean.
    Log() = rtest::ConsumerLog{};
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    EXPECT_TRUE(EndDoc(d));
    EXPECT_EQ(BlockTypes(Log().bytes), (Types{243, 243, 244, 240, 245, 241}));
    Close(d);
}

TEST_F(DocumentTest, AFailedJobHeaderOrPageRecordFailsThePage) {
    // The first write is the job header's; the page start reports its loss.
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    // StartDoc has succeeded because it writes nothing. The loss stays with the document, so
    // EndDoc reports it as well.
    Log().shortAfter = 0;
    EXPECT_FALSE(StartPage(d));
    EXPECT_FALSE(EndDoc(d));
    Close(d);
}

TEST_F(DocumentTest, AResetPdevRewritesTheJobHeaderWithoutTheNameLine) {
    Device first = Open();
    ASSERT_TRUE(StartDoc(first, u"Reset job"));
    ASSERT_TRUE(StartPage(first));
    ASSERT_TRUE(SendPage(first));
    Device second = Open();
    // Passes the running job on: the second PDEV goes on with the bound consumer and the page
    // count, which ends at 1 + 1 = 2.
    ASSERT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(first.pdev, second.pdev));
    const size_t before = Log().bytes.size();
    ASSERT_TRUE(StartDoc(second, u"Reset job", 7));
    EXPECT_EQ(Log().calls, (Calls{"StartDocEx", "StartPage", "write", "EndPage", "write"}))
        << "the reset PDEV binds no consumer again";
    ASSERT_TRUE(StartPage(second));
    ASSERT_TRUE(SendPage(second));
    ASSERT_TRUE(EndDoc(second));
    // The new job header makes the bytes from here on a stream that decodes by itself. It has one
    // 243 block where a fresh named document has two.
    const Types after = BlockTypes({Log().bytes.begin() + long(before), Log().bytes.end()});
    EXPECT_EQ(after, (Types{243, 244, 240, 245, 241}));
    EXPECT_EQ(second.pdev->pageCounter, 2);
    Close(first);
    Close(second);
}

TEST_F(DocumentTest, TheConsumerIsReleasedAtDocumentEndOrWithItsPdev) {
    Device d = Open();
    ASSERT_TRUE(StartDoc(d));
    // Copied because EndDoc clears the field, and the handle is still needed to ask for the
    // reference count.
    const HMODULE consumer = d.pdev->stream.consumer;
    ASSERT_NE(consumer, nullptr);
    EXPECT_EQ(plattest::LoadedModuleReferences(consumer), 1);
    ASSERT_TRUE(EndDoc(d));
    EXPECT_EQ(plattest::LoadedModuleReferences(consumer), 0);
    EXPECT_EQ(d.pdev->stream.consumer, nullptr);
    // A document that is never ended: the module goes with the PDEV.
    ASSERT_TRUE(StartDoc(d));
    ASSERT_TRUE(StartDoc(d)) << "a second start gives up the first binding";
    const HMODULE again = d.pdev->stream.consumer;
    // A first binding that was not given up would show as 2.
    EXPECT_EQ(plattest::LoadedModuleReferences(again), 1);
    Close(d);
    Disable(d.pdev);
    EXPECT_EQ(plattest::LoadedModuleReferences(again), 0);
}

TEST_F(DocumentTest, EveryEntryRefusesABadPdev) {
    SURFOBJ so{};
    // The pointer is not null, but the structure was never filled in by Enable, so a plain null
    // check would let it through.
    Pdev bad{};
    so.dhpdev = &bad;
    POINTL origin{5, 5};
    std::u16string name = u"x";
    auto check = [](BOOL result) {
        EXPECT_FALSE(result);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    };
    check(Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, name.data(), 1));
    check(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so));
    check(Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(&so));
    check(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0));
    check(Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&so, &origin));
    check(Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(&so, &origin));
    check(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(nullptr));
    EXPECT_EQ(Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(&bad), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // This entry returns nothing, so the test can only see that it comes back and that no consumer
    // call was logged.
    Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(&bad);
    EXPECT_TRUE(Log().calls.empty());
}

TEST_F(DocumentTest, DeviceTextKeepsAsciiAndTheSingleByteCharacters) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    // Different characters can share a byte: U+0080 and U+20AC both give 80.
    const Case cases[] = {
        {u"Plain text 123", "Plain text 123"},
        {u"\u0080", "\x80"},                    // in the table, not a lead byte
        {u"\u00E9\u00FC", "\xE9\xFC"},          // 0xA0-0xFF: the engine's conversion
        {u"\u2122\u20AC", "\x99\x80"},          // lead-byte codes go through the engine
        {u"\u4E00", "?"},                       // not in the ANSI code page
    };
    for (const Case& c : cases) {
        char out[64] = {};
        // The input length is in bytes, two for each character. The result is the number of bytes
        // written, which is all that is compared.
        const uint32_t n = GrUnicodeToCodePage(out, sizeof out, c.text.data(), uint32_t(c.text.size() * 2), 0x80);
        EXPECT_EQ(std::string(out, n), c.bytes);
    }
    char out[8] = {};
    // With 0x40 in place of 0x80 as the last argument, even plain ASCII gives no bytes.
    EXPECT_EQ(GrUnicodeToCodePage(out, sizeof out, u"A", 2, 0x40), 0u);
}

}  // namespace
