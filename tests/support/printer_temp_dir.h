// A directory of its own for each printer test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tw::test {

struct PrinterTempDir {
    std::string path;
    PrinterTempDir() {
        std::string tmpl = ::testing::TempDir() + "tw-printer-XXXXXX";
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~PrinterTempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    PrinterTempDir(const PrinterTempDir&) = delete;
    PrinterTempDir& operator=(const PrinterTempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

} // namespace tw::test
