// Mutexes and events inside one process: ownership, recursion, names,
// abandonment by a thread, errors and the injected creation failure.
#include <thread>

#include "tests/support/testkit.h"

namespace {

class MutexTest : public testkit::RootTest {
protected:
    // What another thread gets from a wait of `ms` on h (it releases what it gets).
    static DWORD WaitFromOtherThread(HANDLE h, DWORD ms) {
        DWORD result = 0;
        std::thread([&] {
            result = WaitForSingleObject(h, ms);
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(h);
        }).join();
        return result;
    }
};

TEST_F(MutexTest, OwnerReleasesAndOthersMayNot) {
    HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitFromOtherThread(h, 0), DWORD(WAIT_TIMEOUT));

    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
        released = ReleaseMutex(h);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));

    EXPECT_TRUE(ReleaseMutex(h));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitFromOtherThread(h, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(MutexTest, IsReentrantForTheOwningThread) {
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    ASSERT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromOtherThread(h, 20), DWORD(WAIT_TIMEOUT));  // still owned once
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromOtherThread(h, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(h);
}

TEST_F(MutexTest, ThreadEndingWhileOwningAbandonsIt) {
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Local\\Abandoned"}) {
        HANDLE h = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(h, nullptr);
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0)); }).join();
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_ABANDONED));  // and now it is ours
        EXPECT_EQ(WaitFromOtherThread(h, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_TRUE(ReleaseMutex(h));
        EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));  // abandonment is told once
        ReleaseMutex(h);
        CloseHandle(h);
    }
}

// The global mutex of the common library: a NULL DACL, not initially owned.
TEST_F(MutexTest, NamedMutexWithNullDaclIsOneObjectPerName) {
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};

    SetLastError(123);
    HANDLE a = CreateMutexW(&sa, FALSE, u"Global\\VdlxMutexTse");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    HANDLE b = CreateMutexW(&sa, TRUE, u"Global\\VdlxMutexTse");  // initial ownership is for creators only
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HANDLE c = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\VdlxMutexTse");
    ASSERT_NE(c, nullptr);

    ASSERT_EQ(WaitForSingleObject(a, INFINITE), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitFromOtherThread(b, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitFromOtherThread(c, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(c));  // any handle of the owner releases
    EXPECT_EQ(WaitFromOtherThread(b, 0), DWORD(WAIT_OBJECT_0));
    for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
}

TEST_F(MutexTest, NamesAreExactAndNamespacesSeparate) {
    HANDLE base = CreateMutexW(nullptr, FALSE, u"Global\\VdlxMutexTse");
    ASSERT_NE(base, nullptr);
    HANDLE local = CreateMutexW(nullptr, FALSE, u"Local\\Plain");
    ASSERT_NE(local, nullptr);
    struct Case {
        const char16_t* name;
        DWORD error;  // after CreateMutexW
        bool created;
    } cases[] = {
        {u"Global\\VdlxMutexTse", ERROR_ALREADY_EXISTS, true},
        {u"Global\\vdlxmutextse", ERROR_SUCCESS, true},  // kernel object names are case-sensitive
        {u"Local\\VdlxMutexTse", ERROR_SUCCESS, true},   // another namespace
        {u"Plain", ERROR_ALREADY_EXISTS, true},          // no prefix: the session's own namespace
        {u"Global\\Sub\\Name", ERROR_PATH_NOT_FOUND, false},
        {u"Global\\", ERROR_INVALID_NAME, false},
    };
    std::vector<HANDLE> opened;
    for (auto& c : cases) {
        SetLastError(77);
        HANDLE h = CreateMutexW(nullptr, FALSE, c.name);
        EXPECT_EQ(h != nullptr, c.created) << testkit::Utf8(c.name);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.name);
        if (h) opened.push_back(h);
    }
    for (HANDLE h : opened) CloseHandle(h);

    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Missing"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\VdlxMutexTse"), nullptr);  // its last handle is closed
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE ansi = CreateMutexA(nullptr, FALSE, "Global\\VdlxMutexTse");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(ansi);
    CloseHandle(local);
    CloseHandle(base);
}

TEST_F(MutexTest, NamedObjectsBelongToTheirRoot) {
    HANDLE a = CreateMutexW(nullptr, FALSE, u"Global\\PerMachine");
    ASSERT_NE(a, nullptr);
    std::string firstRoot = root_;
    plattest::SetRoot(root_ + "/other");
    HANDLE b = CreateMutexW(nullptr, FALSE, u"Global\\PerMachine");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));  // another machine, another object
    plattest::SetRoot(firstRoot);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(MutexTest, ErrorsOfCreationWaitAndRelease) {
    SECURITY_DESCRIPTOR bad{};
    bad.Revision = 7;
    SECURITY_ATTRIBUTES sa{sizeof sa, &bad, FALSE};
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(&sa, FALSE, u"Global\\X"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_SECURITY_DESCR));

    plattest::FailCall("CreateMutexW", ERROR_ACCESS_DENIED);
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\VdlxMutexTse"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    plattest::ClearFailedCalls();

    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"Local\\Taken");
    ASSERT_NE(event, nullptr);
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Taken"), nullptr);  // the name belongs to an event
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(event);

    HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Rights");
    HANDLE waitOnly = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Rights");
    ASSERT_EQ(WaitForSingleObject(waitOnly, 0), DWORD(WAIT_OBJECT_0));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(waitOnly));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(waitOnly);
    CloseHandle(h);

    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);  // closed
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(h));
}

TEST_F(MutexTest, EventsLetWaitersThroughAsTheirResetModeSays) {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(autoReset, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));  // stays set
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

    EXPECT_EQ(WaitForSingleObject(autoReset, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), DWORD(WAIT_TIMEOUT));  // one waiter went through

    std::thread setter([&] { SetEvent(autoReset); });
    EXPECT_EQ(WaitForSingleObject(autoReset, INFINITE), DWORD(WAIT_OBJECT_0));
    setter.join();
    CloseHandle(manual);
    CloseHandle(autoReset);
}

}  // namespace
