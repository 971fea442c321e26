#pragma once

#include <string>

// The process environment for tests, which steer the recording test library through it. One
// source file per platform implements these; CMake picks it.
namespace testing_support {

void setEnvironment(const std::string& name, const std::string& value);
void unsetEnvironment(const std::string& name);

} // namespace testing_support
