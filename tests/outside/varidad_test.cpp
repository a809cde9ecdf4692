// The stand-in of the remote-configuration module: what it answers from the described
// remote machine, the sizes and handles it checks, and the log of its calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/varidad_api.h"
#include "tests/common/printer_fixture.h"
#include "tests/outside/remote_machine.h"

namespace {

using remotetest::RemoteMachine;

typedef LONG (*DataSizeFn)(HANDLE, BYTE, LPCSTR, LPCSTR, LPCSTR, DWORD*);
typedef LONG (*DataFn)(HANDLE, BYTE, LPCSTR, LPCSTR, LPCSTR, DWORD, BYTE*);

class VaridadTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        ASSERT_TRUE(machine_.Install());
        machine_.Printer(u"P1", 18, u"Remote P1");
        module_ = LoadLibraryW(remotetest::kModule);
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(Proc(serverType_, "TolGetServerType") && Proc(connectEx_, "TolPrintConfigConnectEx") &&
                    Proc(disconnect_, "TolPrintConfigDisConnect") && Proc(os_, "TolClientOSType") &&
                    Proc(size_, "TolRegFileGetSize") && Proc(file_, "TolGetDataFile") &&
                    Proc(dataSize_, "TolGetPrinterDataSize") && Proc(data_, "TolGetPrinterData") &&
                    Proc(dmSize_, "TolDevmodeSize") && Proc(dm_, "TolDevmode"));
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    template <class F>
    bool Proc(F& f, const char* name) {
        f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
        return f != nullptr;
    }
    // Asks for the printer's type and connects; the connection.
    HANDLE Connect(const char16_t* printer = u"P1") {
        BYTE server[TOL_BLOCK_BYTES];
        WCHAR name[260];
        BYTE type = BYTE(serverType_(printer, TOL_NAME_BYTES, TOL_BLOCK_BYTES, name, server));
        HANDLE connection = nullptr;
        DWORD state = 0;
        EXPECT_EQ(connectEx_(type, &connection, block_, server, &state), 0u);
        return connection;
    }

    RemoteMachine machine_;
    HMODULE module_ = nullptr;
    BYTE block_[TOL_BLOCK_BYTES] = {};
    TolGetServerTypeFn serverType_ = nullptr;
    TolPrintConfigConnectExFn connectEx_ = nullptr;
    TolPrintConfigDisConnectFn disconnect_ = nullptr;
    TolClientOSTypeFn os_ = nullptr;
    TolRegFileGetSizeFn size_ = nullptr;
    TolGetDataFileFn file_ = nullptr;
    DataSizeFn dataSize_ = nullptr;
    DataFn data_ = nullptr;
    TolDevmodeSizeFn dmSize_ = nullptr;
    TolDevmodeFn dm_ = nullptr;
};

// A described printer answers its type and remote name within the caller's room; any
// other printer has no remote configuration.
TEST_F(VaridadTest, ServerTypeAndRemoteNameComeFromTheDescription) {
    BYTE server[TOL_BLOCK_BYTES];
    WCHAR name[260];
    EXPECT_EQ(serverType_(u"P1", TOL_NAME_BYTES, TOL_BLOCK_BYTES, name, server), 18u);
    EXPECT_EQ(std::u16string(name), u"Remote P1");
    // Eight bytes of room: three characters and the terminator.
    std::memset(name, 0x55, sizeof name);
    serverType_(u"P1", 8, TOL_BLOCK_BYTES, name, server);
    EXPECT_EQ(std::u16string(name), u"Rem");
    EXPECT_EQ(name[4], char16_t(0x5555));
    EXPECT_EQ(serverType_(u"Other", TOL_NAME_BYTES, TOL_BLOCK_BYTES, name, server), 0u);
    auto calls = machine_.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"Load"});
    EXPECT_EQ(calls[1], (std::vector<std::string>{"TolGetServerType", "P1", "520", "512"}));
    FreeLibrary(module_);
    module_ = nullptr;
    EXPECT_EQ(machine_.Names().back(), "Unload");
}

// Remote paths resolve against the remote machine; a missing file has the size 0; a
// fetch copies the bytes to the local path, and a size that no longer matches or a
// path that climbs out of the remote drive is refused.
TEST_F(VaridadTest, FilesAreFetchedFromTheRemoteDrives) {
    machine_.File(u"C:\\_vdlx\\Orbek.ini", "[Remote P1]\r\nBidiFlag=1\r\n");
    machine_.File(u"C:\\Windows\\Orbek.ini", "nine");
    HANDLE c = Connect();
    ASSERT_NE(c, nullptr);
    const struct {
        const char* remote;
        DWORD rc;
        DWORD size;
    } sizes[] = {{"%SystemDrive%\\_vdlx\\Orbek.ini", 0, 25},
                 {"%SYSTEMROOT%\\Orbek.ini", 0, 4},
                 {"C:\\_vdlx\\missing.ini", 0, 0},
                 {"C:\\_vdlx\\..\\..\\escape.ini", ERROR_BAD_PATHNAME, 77},
                 {"relative.ini", ERROR_BAD_PATHNAME, 77}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.remote);
        DWORD size = 77;
        EXPECT_EQ(size_(c, 18, s.remote, 1, nullptr, &size), s.rc);
        EXPECT_EQ(size, s.size);
    }
    MakeDirs(u"C:\\_vdlx\\P1");
    EXPECT_EQ(file_(c, 18, "%SystemDrive%\\_vdlx\\Orbek.ini", "%SystemDrive%\\_vdlx\\P1\\Orbek.ini", nullptr, nullptr,
                    25),
              0u);
    EXPECT_EQ(ReadFile(u"C:\\_vdlx\\P1\\Orbek.ini"), "[Remote P1]\r\nBidiFlag=1\r\n");
    EXPECT_EQ(file_(c, 18, "C:\\Windows\\Orbek.ini", "C:\\_vdlx\\P1\\Orbek.ini", nullptr, nullptr, 5),
              DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(ReadFile(u"C:\\_vdlx\\P1\\Orbek.ini"), "[Remote P1]\r\nBidiFlag=1\r\n");
    EXPECT_EQ(disconnect_(c, block_, 18), 0u);
}

// Printer data and the DEVMODE answer by the two-call size protocol of the remote
// printer's values.
TEST_F(VaridadTest, PrinterDataAndDevmodeAnswerWithTheirSizes) {
    machine_.Put(u"PrinterData Remote P1", u"Item", u"0a0B0c");
    machine_.Put(u"Printer P1", u"Devmode", u"C:\\dm.bin");
    machine_.File(u"C:\\dm.bin", std::string(1236, '\x42'));
    HANDLE c = Connect();
    DWORD size = 0;
    EXPECT_EQ(dataSize_(c, 18, "Remote P1", "PrinterDriverData", "Item", &size), 0);
    EXPECT_EQ(size, 3u);
    BYTE bytes[4] = {};
    EXPECT_EQ(data_(c, 18, "Remote P1", "PrinterDriverData", "Item", 2, bytes), LONG(ERROR_MORE_DATA));
    EXPECT_EQ(data_(c, 18, "Remote P1", "PrinterDriverData", "Item", 4, bytes), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "\x0a\x0b\x0c");
    EXPECT_EQ(dataSize_(c, 18, "Remote P1", "PrinterDriverData", "Missing", &size), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(dataSize_(c, 18, "Remote P1", "OtherKey", "Item", &size), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(dmSize_(c, 18, "Remote P1", &size), 0u);
    EXPECT_EQ(size, 1236u);
    std::string dm(1236, '\0');
    EXPECT_EQ(dm_(c, 18, "Remote P1", 1000, reinterpret_cast<BYTE*>(dm.data())), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(dm_(c, 18, "Remote P1", 1236, reinterpret_cast<BYTE*>(dm.data())), 0u);
    EXPECT_EQ(dm, std::string(1236, '\x42'));
    disconnect_(c, block_, 18);
}

// A closed connection is no connection any more; a described failure is answered while
// the connection still closes.
TEST_F(VaridadTest, ConnectionsAreCheckedAndCloseEvenWhenTheDisconnectFails) {
    machine_.Put(u"Fail", u"TolPrintConfigDisConnect", u"31");
    HANDLE c = Connect();
    OSVERSIONINFOW os{};
    machine_.Put(u"Machine", u"Major", u"4");
    machine_.Put(u"Machine", u"Platform", u"1");
    EXPECT_EQ(os_(c, 18, &os), 0u);
    EXPECT_EQ(os.dwMajorVersion, 4u);
    EXPECT_EQ(os.dwPlatformId, 1u);
    EXPECT_EQ(disconnect_(c, block_, 18), 31u);
    EXPECT_EQ(os_(c, 18, &os), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(disconnect_(c, block_, 18), DWORD(ERROR_INVALID_HANDLE));
    // A connection of a type that is not served is refused.
    HANDLE none = nullptr;
    BYTE server[TOL_BLOCK_BYTES] = "VARIDAD";
    DWORD state = 0;
    EXPECT_EQ(connectEx_(5, &none, block_, server, &state), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(none, nullptr);
}

}  // namespace
