#include "environment.h"

#include <cstdlib>

namespace testing_support {

// _putenv_s changes the C runtime's copy, which the test libraries read with getenv, and the
// process environment alike; an empty value removes the variable.
void setEnvironment(const std::string& name, const std::string& value) {
    ::_putenv_s(name.c_str(), value.c_str());
}

void unsetEnvironment(const std::string& name) {
    ::_putenv_s(name.c_str(), "");
}

} // namespace testing_support
