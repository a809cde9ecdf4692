// Fixture of the window-system tests: a fresh root, the test clock, and a
// recording window class.
#pragma once

#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace wintest {

struct Delivered {
    HWND window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public testkit::RootTest {
public:
    // Every message the recording class received, in order.
    static std::vector<Delivered>& Log();

protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level or child window of the recording class.
    HWND MakeWindow(HWND parent = nullptr, DWORD style = WS_OVERLAPPED | WS_VISIBLE, RECT r = RECT{10, 10, 210, 160},
                    int id = 0);
    // The test dialog module (tests/platform/user/dialog_module).
    static HMODULE DialogModule();
    // The messages of the log (only the numbers), optionally of one window.
    std::vector<UINT> Messages(HWND only = nullptr) const;
};

}  // namespace wintest
