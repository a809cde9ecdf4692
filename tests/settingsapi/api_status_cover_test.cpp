// The covers, the cover media and the chapter list through the status engine, in this
// process. The back cover's and the chapters' switches are closed to the model and the
// printer's own rules keep them off, which the engine's answers show.
#include "tests/settingsapi/job_status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::JobStatusTest;
using apitest::Rec32;
using apitest::RecN;

constexpr WORD kSelectDuplex = 58, kSelectBack = 66, kSelectChapter = 69, kSelectReverse = 70;
constexpr WORD kBackType = 126, kBackTray = 127, kOutside = 387, kReverseTray = 408, kReverseType = 410;
constexpr DWORD kTray1 = 1, kTray2 = 3;  // the stored values of the trays the model offers

// The outside flag's setting hidden by the model.
constexpr char kOutsideHidden[] = "*Judge 62=OutsideHidden: QDV_dmCopies > 0\n"
                                  "*Exclusive: { QDV_qdmExtOutput2ReverseCoverOutside NULL OutsideHidden NULL NULL "
                                  "NULL NULL NULL }\n";

Rec32 Cover(DWORD type, DWORD tray, DWORD outside = 0) { return Rec32(1).at(4, type).at(8, tray).at(12, outside); }

class CoverTest : public JobStatusTest {};

TEST_F(CoverTest, ReverseCoverIsSetAndRead) {
    ASSERT_NE(Open(), nullptr);
    for (DWORD type : {2u, 1u}) {
        SCOPED_TRACE(type);
        Rec32 r = Cover(type, kTray2);
        ASSERT_EQ(Set(65, r), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(kSelectReverse), 1u);
        EXPECT_EQ(Item(kReverseType), type);
        EXPECT_EQ(Item(kReverseTray), kTray2);
        Rec32 back;
        ASSERT_EQ(Read(65, back), 32);
        EXPECT_EQ(back.get(4), type);
        EXPECT_EQ(back.get(8), kTray2);
        EXPECT_EQ(back.get(12), 0u);
    }
    Rec32 off = Cover(0, 99, 99);
    ASSERT_EQ(Set(65, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kSelectReverse), 0u);
    Rec32 back;
    back.at(4, 7);
    ASSERT_EQ(Read(65, back), 32);
    EXPECT_EQ(back.get(4), 0u);
    // A stored type no cover type stands for leaves the field as it was.
    PutItem(kSelectReverse, 1);
    PutItem(kReverseType, 3);
    back.at(4, 7);
    ASSERT_EQ(Read(65, back), 32);
    EXPECT_EQ(back.get(4), 7u);
}

TEST_F(CoverTest, ReverseCoverRefusals) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* what;
        Rec32 record;
    } cases[] = {
        {"type 3", Cover(3, kTray1)},
        {"type 4", Cover(4, kTray1)},
        {"tray the model does not offer", Cover(1, 2)},
        {"outside flag the shown setting refuses", Cover(1, kTray1, 1)},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Refused(65, c.record), API_ERROR_REFUSED);
    }
}

// While the outside flag's setting is hidden, the flag is neither checked nor stored.
TEST_F(CoverTest, HiddenOutsideFlagIsIgnored) {
    WriteJobModel({}, kOutsideHidden);
    ASSERT_NE(Open(), nullptr);
    Rec32 r = Cover(1, kTray1, 1);
    ASSERT_EQ(Set(65, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kOutside), 0u);
    EXPECT_EQ(Item(kSelectReverse), 1u);
    // The back cover's handler takes the same course.
    Rec32 back = Cover(2, kTray2, 1);
    EXPECT_EQ(Handlers(64, back.bytes), std::make_pair(1, 1));
    EXPECT_EQ(Item(kOutside), 0u);
}

TEST_F(CoverTest, BackCoverNeedsDuplexForTypeThree) {
    ASSERT_NE(Open(), nullptr);
    PutItem(kSelectDuplex, 0);
    Rec32 r = Cover(3, kTray1);
    EXPECT_EQ(Refused(64, r), API_ERROR_MEDIA_TYPE);
    Rec32 five = Cover(5, kTray1);
    EXPECT_EQ(Refused(64, five), API_ERROR_REFUSED);
}

// The handler stores the cover, its type and tray; a flag the shown outside setting
// refuses undoes the trial and changes nothing.
TEST_F(CoverTest, BackCoverHandlerStoresTheCover) {
    ASSERT_NE(Open(), nullptr);
    const std::vector<BYTE> devmode = Devmode();
    Rec32 refused = Cover(2, kTray2, 1);
    EXPECT_EQ(Handlers(64, refused.bytes).first, -1);
    EXPECT_EQ(Devmode(), devmode) << "the trial is undone";
    const struct {
        DWORD type;
        uint64_t stored;
    } cases[] = {{1, 0}, {2, 2}, {3, 3}};
    PutItem(kSelectDuplex, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Rec32 r = Cover(c.type, kTray2);
        EXPECT_EQ(Handlers(64, r.bytes), std::make_pair(1, 1));
        EXPECT_EQ(Item(kSelectBack), 1u);
        EXPECT_EQ(Item(kBackType), c.stored);
        EXPECT_EQ(Item(kBackTray), kTray2);
        Rec32 back;
        ASSERT_EQ(Read(64, back), 32);
        EXPECT_EQ(back.get(4), c.type);
        EXPECT_EQ(back.get(8), kTray2);
    }
}

// The printer's own rules keep the back cover off: a set that would switch it on does
// not stand, and is refused rather than reported as done.
TEST_F(CoverTest, BackCoverThatTheRulesSwitchOffIsRefused) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r = Cover(1, kTray1);
    EXPECT_EQ(Refused(64, r), API_ERROR_REFUSED);
    Rec32 off = Cover(0, 0);
    ASSERT_EQ(Set(64, off), 0) << ApiGetLastError(ctx_);
    Rec32 back;
    ASSERT_EQ(Read(64, back), 32);
    EXPECT_EQ(back.get(4), 0u);
}

TEST_F(CoverTest, MediaOfEveryCoverSheet) {
    ASSERT_NE(Open(), nullptr);
    const WORD items[] = {404, 405, 406, 407, 409};
    Rec32 r(1);
    r.at(4, 2);
    EXPECT_EQ(Handlers(66, r.bytes), std::make_pair(1, 1));
    for (WORD item : items) EXPECT_EQ(Item(item), 2u) << item;
    Rec32 back;
    ASSERT_EQ(Read(66, back), 32);
    EXPECT_EQ(back.get(4), 2u);
    // Through the engine the media the printer keeps for itself go back to theirs.
    PutItem(406, 1);
    Rec32 three(1);
    three.at(4, 3);
    ASSERT_EQ(Set(66, three), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(404), 3u);
    EXPECT_EQ(Item(405), 3u);
    EXPECT_EQ(Item(409), 3u);
    ASSERT_EQ(Read(66, back), 32);
    EXPECT_EQ(back.get(4), Item(406));
    // A media type the cover media's own list leaves out.
    Rec32 four(1);
    four.at(4, 4);
    EXPECT_EQ(Refused(66, four), API_ERROR_REFUSED);
}

// ChapterValue offsets.
constexpr DWORD kOn = 4, kOperation = 8, kCount = 12, kNumber = 16, kFirst = 20, kKind = 24, kTray = 28,
                kPrint = 32, kLast = 36;

class ChapterTest : public JobStatusTest {
protected:
    RecN Add(DWORD version, DWORD first, DWORD kind, DWORD last = 0) {
        RecN r(version == 1 ? 36 : 40, version);
        r.at(kOperation, 1).at(kFirst, first).at(kKind, kind).at(kTray, kTray1).at(kPrint, 1);
        if (version >= 2) r.at(kLast, last);
        return r;
    }
    RecN Op(DWORD operation, DWORD on = 0, DWORD n = 0) {
        RecN r(40, 2);
        r.at(kOperation, operation).at(kOn, on).at(kNumber, n);
        return r;
    }
    RecN Read(DWORD n, DWORD version = 0) {
        RecN r(40, 0, 0xEE);
        r.at(kNumber, n);
        EXPECT_EQ(ApiGetStatus(ctx_, 67, r.data(), version), version == 1 ? 36 : 40);
        return r;
    }
};

TEST_F(ChapterTest, ChaptersAreAddedReadAndDeleted) {
    ASSERT_NE(Open(), nullptr);
    RecN sheet = Add(1, 5, 0);
    ASSERT_EQ(Set(67, sheet.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_wdmChapterNum), 1u);
    EXPECT_EQ(Text(1001), "5");
    EXPECT_EQ(Item(1002), 0u);
    EXPECT_EQ(Item(1003), kTray1);
    EXPECT_EQ(Item(1004), 1u);
    RecN range = Add(2, 10, 3, 12);
    ASSERT_EQ(Set(67, range.data()), 0) << ApiGetLastError(ctx_);
    RecN brk = Add(2, 20, 1);
    ASSERT_EQ(Set(67, brk.data()), 0) << ApiGetLastError(ctx_);
    ASSERT_EQ(Item(QDV_wdmChapterNum), 3u);

    RecN head = Read(0);
    EXPECT_EQ(head.get(kOn), 0u);
    EXPECT_EQ(head.get(kCount), 3u);
    for (DWORD offset : {kOperation, kNumber, kFirst, kKind, kTray, kPrint, kLast})
        EXPECT_EQ(head.get(offset), offset == kNumber ? 0u : 0xEEEEEEEEu) << offset;
    const struct {
        DWORD n, first, kind, tray, print, last;
    } chapters[] = {{1, 5, 0, kTray1, 1, 0}, {2, 10, 3, kTray1, 1, 12}, {3, 20, 1, 0, 0, 0}};
    for (const auto& c : chapters) {
        SCOPED_TRACE(c.n);
        RecN r = Read(c.n);
        EXPECT_EQ(r.get(kFirst), c.first);
        EXPECT_EQ(r.get(kKind), c.kind);
        EXPECT_EQ(r.get(kTray), c.tray);
        if (c.kind == 0) {
            EXPECT_EQ(r.get(kPrint), c.print);
        }
        EXPECT_EQ(r.get(kLast), c.last);
    }
    RecN one = Read(2, 1);
    EXPECT_EQ(one.get(kFirst), 10u);
    EXPECT_EQ(one.get(kLast), 0xEEEEEEEEu) << "a version-1 record has no last page";
    ApiSetLastError(ctx_, 0);
    RecN beyond(40, 0);
    beyond.at(kNumber, 4);
    EXPECT_EQ(ApiGetStatus(ctx_, 67, beyond.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);

    RecN second = Op(2, 0, 2);
    ASSERT_EQ(Set(67, second.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_wdmChapterNum), 2u);
    EXPECT_EQ(Read(2).get(kFirst), 20u);
    RecN all = Op(3);
    ASSERT_EQ(Set(67, all.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_wdmChapterNum), 0u);
    EXPECT_EQ(Item(kSelectChapter), 0u);
}

TEST_F(ChapterTest, DeletingTheOnlyChapterSwitchesChaptersOff) {
    ASSERT_NE(Open(), nullptr);
    RecN sheet = Add(2, 7, 1);
    ASSERT_EQ(Set(67, sheet.data()), 0) << ApiGetLastError(ctx_);
    RecN del = Op(2, 1, 1);
    ASSERT_EQ(Set(67, del.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_wdmChapterNum), 0u);
    EXPECT_EQ(Item(kSelectChapter), 0u);
    EXPECT_EQ(Read(0).get(kCount), 0u);
}

TEST_F(ChapterTest, SwitchingOnWithoutChaptersKeepsThemOff) {
    ASSERT_NE(Open(), nullptr);
    RecN on = Op(0, 1);
    ASSERT_EQ(Set(67, on.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kSelectChapter), 0u);
    // The chapter switch is closed to the model and the printer keeps it off: a set
    // that needs it on does not stand.
    RecN sheet = Add(2, 7, 1);
    ASSERT_EQ(Set(67, sheet.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Refused(67, on.data()), API_ERROR_REFUSED);
    RecN onAndAdd = Add(2, 9, 1);
    onAndAdd.at(kOn, 1);
    EXPECT_EQ(Refused(67, onAndAdd.data()), API_ERROR_REFUSED);
    EXPECT_EQ(Read(0).get(kCount), 1u) << "the refused chapter is not kept in the store either";
}

// Each change of the list is stored at once: a caller that asks for no changed-status set
// finds every chapter it added on its next call, which reads the list from the store.
TEST_F(ChapterTest, ChaptersAddedWithoutAChangedSetAreKept) {
    ASSERT_NE(Open(), nullptr);
    for (DWORD page : {3u, 8u, 6u}) {
        RecN sheet = Add(2, page, 1);
        ASSERT_EQ(ApiSetStatus(ctx_, 67, sheet.data(), nullptr, 0), 0) << ApiGetLastError(ctx_);
    }
    EXPECT_EQ(Read(0).get(kCount), 3u);
    EXPECT_EQ(Read(2).get(kFirst), 6u);
}

TEST_F(ChapterTest, RefusedChaptersChangeNothing) {
    ASSERT_NE(Open(14), nullptr);
    PutItem(kSelectDuplex, 0);
    const struct {
        const char* what;
        RecN record;
        LONG error;
    } cases[] = {
        {"first page 30001", Add(1, 30001, 1), API_ERROR_REFUSED},
        {"first page 0", Add(1, 0, 1), API_ERROR_REFUSED},
        {"kind 2", Add(1, 3, 2), API_ERROR_REFUSED},
        {"page range below level 15", Add(1, 3, 3), API_ERROR_REFUSED},
        {"version 2 below level 15", Add(2, 3, 1), API_ERROR_REFUSED},
        {"tray the model does not offer", Add(1, 3, 0).at(kTray, 2), API_ERROR_REFUSED},
        {"print mode 3", Add(1, 3, 0).at(kPrint, 3), API_ERROR_REFUSED},
        {"two-sided chapter without duplex", Add(1, 3, 0).at(kPrint, 2), API_ERROR_MEDIA_TYPE},
        {"delete with no chapter", Op(2, 0, 1).at(0, 1), API_ERROR_REFUSED},
        {"operation 4", Op(4).at(0, 1), API_ERROR_REFUSED},
        {"chapters-on 2", Op(0, 2).at(0, 1), API_ERROR_REFUSED},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Refused(67, c.record.data()), c.error);
    }
    ApiSetLastError(ctx_, 0);
    RecN r(40, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 67, r.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
}

TEST_F(ChapterTest, PageRangesFromLevelFifteen) {
    ASSERT_NE(Open(), nullptr);
    RecN reversed = Add(2, 9, 3, 8);
    EXPECT_EQ(Refused(67, reversed.data()), API_ERROR_REFUSED);
    RecN past = Add(2, 9, 3, 30001);
    EXPECT_EQ(Refused(67, past.data()), API_ERROR_REFUSED);
    RecN single = Add(2, 9, 3, 9);
    ASSERT_EQ(Set(67, single.data()), 0) << ApiGetLastError(ctx_);
    RecN r = Read(1);
    EXPECT_EQ(r.get(kKind), 3u);
    EXPECT_EQ(r.get(kLast), 9u);
    // A range that meets a chapter the list holds cannot be added.
    RecN overlap = Add(2, 8, 3, 10);
    EXPECT_EQ(Refused(67, overlap.data()), API_ERROR_MEDIA_TYPE);
}

}  // namespace
