// The binding's cost per call once bound, against calling the same exported function through a
// plain function pointer. Both call ServoStopMotor of the simulated controller, which does nothing.

#include "controller_library.h"
#include "nmclib_api.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

void* simulatedLibrary() {
    static void* handle = dlopen(SIMULATED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    return handle;
}

void PlainFunctionPointer(benchmark::State& state) {
    auto* stop =
        reinterpret_cast<decltype(::ServoStopMotor)*>(dlsym(simulatedLibrary(), "ServoStopMotor"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(stop);
        stop(1, 1);
    }
}
BENCHMARK(PlainFunctionPointer);

// Through the binding itself.
void Binding(benchmark::State& state) {
    nmc::RuntimeLibrary runtime(SIMULATED_LIBRARY);
    nmc::RuntimeLibrary* library = &runtime;
    library->ServoStopMotor(1, 1); // bound here, outside the measurement
    for (auto _ : state) {
        benchmark::DoNotOptimize(library);
        library->ServoStopMotor(1, 1);
    }
}
BENCHMARK(Binding);

// Through the interface that the procedures use, which adds a virtual call.
void BindingThroughInterface(benchmark::State& state) {
    nmc::RuntimeLibrary runtime(SIMULATED_LIBRARY);
    nmc::ControllerLibrary* library = &runtime;
    library->ServoStopMotor(1, 1);
    for (auto _ : state) {
        // Keeps the compiler from seeing the object's type, as the window's callers do not.
        benchmark::DoNotOptimize(library);
        library->ServoStopMotor(1, 1);
    }
}
BENCHMARK(BindingThroughInterface);

} // namespace

BENCHMARK_MAIN();
