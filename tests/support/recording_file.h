#pragma once

// Points the recording test library at a fresh file (NMCLIB_RECORD) for each test and reads back
// the lines that it wrote, one per call. The settings that a test gives the library besides
// (NMCLIB_MODULE_TYPE, NMCLIB_POSITION) are cleared after it too.

#include "environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

class RecordingFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = std::filesystem::temp_directory_path() /
                 ("nmclib-record-" + std::to_string(std::random_device{}()) + ".txt");
        std::filesystem::remove(m_path);
        setEnvironment("NMCLIB_RECORD", m_path.string());
    }
    void TearDown() override {
        unsetEnvironment("NMCLIB_RECORD");
        unsetEnvironment("NMCLIB_MODULE_TYPE");
        unsetEnvironment("NMCLIB_POSITION");
        std::filesystem::remove(m_path);
    }

    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        std::ifstream in(m_path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace testing_support
