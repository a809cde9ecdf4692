// The text of the demo model description, whole or with one text replaced.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testkit.h"

namespace uitest {

inline std::string DemoModelText() { return testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"); }

// The demo model with one text replaced (the test fails when it is not there).
inline std::string DemoModelTextWith(const std::string& from, const std::string& to) {
    std::string text = DemoModelText();
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace uitest
