// What a person does in the small text dialogs: the clipboard as another program
// leaves it (ANSI bytes as CF_TEXT), a text typed before OK, and the INI and log
// files that a secret typed there must never reach.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/win32.h"

namespace uitest {

inline void SetClipboardBytes(const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// From a dialog's idle step: types the text into the field while it shows another
// text, then presses OK once it shows it (typed keys come after posted messages).
inline void TypeThenOk(HWND dialog, WORD field, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, field);
    if (plattest::WindowText(edit) != text) {
        SetWindowTextW(edit, u"");
        plattest::Type(edit, text);
        return;
    }
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// The INI and log files below the folder whose bytes hold the text (as ANSI or UTF-16).
inline std::vector<std::string> SettingsFilesHolding(const std::string& folder, const std::string& text) {
    std::u16string wide(text.begin(), text.end());
    std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!it->is_regular_file() || (ext != ".ini" && ext != ".log")) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string all = bytes.str();
        if (all.find(text) != std::string::npos || all.find(wideBytes) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

}  // namespace uitest
