// The recording library as a controller library written in C++ keeps its network state: in a
// static object, whose destructor the C++ runtime registers with exit(). The object records when it
// is built and when it is destroyed, in the same record as the calls, so that a test sees whether
// NmcShutdown came while the state was whole. It takes the place of init_extras in the library:
// built with NMCLIB_STATE_AT_FIRST_CALL, the object is a local static that the first NmcInit
// builds; with NMCLIB_STATE_AT_LATER_CALL, one that the first ServoSetGain builds, a later call;
// otherwise it is built when the library is loaded.
#include "init_extras.h"

#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* line) {
    const char* path = std::getenv("NMCLIB_RECORD");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
}

class NetworkState {
public:
    NetworkState() { record("state built"); }
    ~NetworkState() { record("state destroyed"); }
    NetworkState(const NetworkState&) = delete;
    NetworkState& operator=(const NetworkState&) = delete;
    NetworkState(NetworkState&&) = delete;
    NetworkState& operator=(NetworkState&&) = delete;
};

#if !defined(NMCLIB_STATE_AT_FIRST_CALL) && !defined(NMCLIB_STATE_AT_LATER_CALL)
const NetworkState g_state;
#endif

} // namespace

const char* nmclib_test_init_extras(void) {
#ifdef NMCLIB_STATE_AT_FIRST_CALL
    static const NetworkState state;
#endif
    return nullptr;
}

void nmclib_test_build_later_state(void) {
#ifdef NMCLIB_STATE_AT_LATER_CALL
    static const NetworkState state;
#endif
}
