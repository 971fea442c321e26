#pragma once

#include "dynamic_library.h"
#include "nmclib_api.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nmc {

// The nine calls the panel makes into the controller network library. Procedures and the window
// talk to this interface only, so a test can put a recording fake in the library's place.
class ControllerLibrary {
public:
    virtual ~ControllerLibrary() = default;

    // One pure virtual function per entry point of nmclib_entry_points.h, with the C parameter
    // types; the port name is passed to the library as a NUL-terminated copy made for the call.
#define NMC_DECLARE(result, name, parameters, arguments) virtual result name parameters = 0;
    NMCLIB_ENTRY_POINTS(NMC_DECLARE, std::string_view)
#undef NMC_DECLARE
};

// The exported names of the entry points, in the list's order.
#define NMC_NAME(result, name, parameters, arguments) #name,
inline constexpr std::array kEntryPointNames{NMCLIB_ENTRY_POINTS(NMC_NAME, std::string_view)};
#undef NMC_NAME

// Marks a call into the controller library as in progress for as long as it lives: made just
// before the library is entered (also when it is loaded, which runs its constructors) and gone
// just after the library has returned. A library that calls exit() itself, or a message that
// reaches the program while the library waits inside a call, must not lead into the library again:
// whoever would call it asks inProgress() first. Readable from any thread and from a signal
// handler. The hooks run on the calling thread, on entering the outermost call and after leaving
// it; set by the program, they cost it a system call or two per call.
class LibraryCall {
public:
    LibraryCall() noexcept {
        if (s_depth.fetch_add(1) == 0 && s_entering != nullptr) {
            s_entering();
        }
    }
    ~LibraryCall() {
        if (s_depth.fetch_sub(1) == 1 && s_left != nullptr) {
            s_left();
        }
    }
    LibraryCall(const LibraryCall&) = delete;
    LibraryCall& operator=(const LibraryCall&) = delete;
    LibraryCall(LibraryCall&&) = delete;
    LibraryCall& operator=(LibraryCall&&) = delete;

    static bool inProgress() noexcept { return s_depth.load() > 0; }
    // Set once at the start of the program, before any call.
    static void setHooks(void (*entering)() noexcept, void (*left)() noexcept) noexcept {
        s_entering = entering;
        s_left = left;
    }

private:
    static_assert(std::atomic<int>::is_always_lock_free);
    inline static std::atomic<int> s_depth{0};
    inline static void (*s_entering)() noexcept = nullptr;
    inline static void (*s_left)() noexcept = nullptr;
};

// Raised by a call whose entry point cannot be bound, before anything reaches the library.
// The panel reports it to the operator and ends. It carries the facts; what() gives them unworded
// (library, entry point and the loader's own words), and the report's unit puts them into words.
class BindError : public std::runtime_error {
public:
    using Failure = dynamic_library::Failure;

    // failure says why, finding what was found; searched says where a library that could not be
    // loaded was looked for.
    BindError(std::string library, std::string entryPoint, Failure failure,
              dynamic_library::Finding finding, dynamic_library::Searched searched = {});
    // Of a failure of which nothing is known but the loader's own words.
    BindError(std::string library, std::string entryPoint, Failure failure, std::string said,
              dynamic_library::Searched searched = {});

    const std::string& library() const noexcept { return m_library; }
    const std::string& entryPoint() const noexcept { return m_entryPoint; }
    Failure failure() const noexcept { return m_failure; }
    const dynamic_library::Finding& finding() const noexcept { return m_finding; }
    // The loader's own words, as the report quotes them; empty where the panel found the fault
    // before it asked the loader.
    const std::string& reason() const noexcept { return m_finding.said; }
    const dynamic_library::Searched& searched() const noexcept { return m_searched; }
    // The library itself could not be loaded, whether it was not found or found and refused; it
    // is then not loaded, and nothing can reach it.
    bool libraryMissing() const noexcept { return m_failure != Failure::NoEntryPoint; }

private:
    std::string m_library;
    std::string m_entryPoint;
    Failure m_failure;
    dynamic_library::Finding m_finding;
    dynamic_library::Searched m_searched;
};

#define NMC_OVERRIDE(result, name, parameters, arguments) result name parameters override;

// The controller library loaded at run time. Nothing is loaded when this object is made: the
// library is opened at the first call, and each entry point is looked up by its exported name at
// its own first call and kept for the rest of the run. A library that exports only some entry
// points therefore works until a missing one is called; that call throws BindError. Once loaded,
// the library stays loaded until the process ends, also after this object is gone.
class RuntimeLibrary final : public ControllerLibrary {
public:
    // The default is the platform's file name for "nmclib" ("libnmclib.so", "nmclib.dll"). A name
    // without a folder is found by the platform's own search (dynamic_library::open()); a path is
    // opened as it stands.
    explicit RuntimeLibrary(std::string fileName = defaultFileName());
    ~RuntimeLibrary() override = default;

    static std::string defaultFileName();

    // Sets up the process's library search (dynamic_library::restrictSearch()); the first thing a
    // program does, before anything else is loaded.
    static void restrictSearch();

    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    NMCLIB_ENTRY_POINTS(NMC_OVERRIDE, std::string_view)

    // Runs the hook after every call into the library that has returned, and at a lookup that
    // fails in a library that was loaded. By then the library has built what it keeps in static
    // objects, when it was loaded or in any call so far, and registered their destructors with the
    // C runtime. exit() runs its handlers in the reverse order of their registration, so an exit
    // handler that the hook registers runs before those destructors, while the library is still
    // whole, even for an object that the library builds only in a later call.
    void setReturnHook(void (*hook)()) noexcept { m_returnHook = hook; }

    const std::string& fileName() const noexcept { return m_fileName; }
    bool isLoaded() const noexcept { return m_handle != nullptr; }
    // How many entry points have been looked up so far; each is looked up once at most.
    std::size_t lookups() const noexcept { return m_lookups; }

private:
    // The index of an entry point's address in m_entries and of its name in kEntryPointNames.
    enum class Entry : std::size_t {
#define NMC_ENTRY(result, name, parameters, arguments) name,
        NMCLIB_ENTRY_POINTS(NMC_ENTRY, std::string_view)
#undef NMC_ENTRY
    };

    // Calls an entry point, looked up at its first call, and then runs the return hook. Kept
    // inline so that a call once bound costs a few loads and well-predicted branches more than a
    // plain function pointer.
    template <typename Function, typename... Args> decltype(auto) call(Entry which, Args... args) {
        void* address = m_entries[static_cast<std::size_t>(which)];
        if (address == nullptr) [[unlikely]] {
            address = bind(which);
        }
        const Returned returned(*this);
        // Gone before the return hook runs: the call has returned by then.
        const LibraryCall inCall;
        return reinterpret_cast<Function*>(address)(passed(args)...);
    }

    // What the library is given for an argument: a number as it is; for text, a NUL-terminated
    // copy of its own that lives until the call has returned, so whatever the library writes into
    // it is dropped.
    class TextCopy {
    public:
        explicit TextCopy(std::string_view text) : m_text(text) {}
        operator char*() noexcept { return m_text.data(); } // NOLINT(google-explicit-constructor)

    private:
        std::string m_text;
    };
    template <typename Number> static Number passed(Number value) noexcept {
        return value;
    }
    static TextCopy passed(std::string_view text) {
        return TextCopy(text);
    }

    // Loads the library if need be, looks the entry point up by its name in kEntryPointNames and
    // keeps it, or throws BindError.
    void* bind(Entry which);

    // Made once an entry point has been bound, and gone when the call into it has returned.
    class Returned {
    public:
        explicit Returned(RuntimeLibrary& library) noexcept : m_library(library) {}
        ~Returned() {
            if (m_library.m_returnHook != nullptr) {
                m_library.m_returnHook();
            }
        }
        Returned(const Returned&) = delete;
        Returned& operator=(const Returned&) = delete;
        Returned(Returned&&) = delete;
        Returned& operator=(Returned&&) = delete;

    private:
        RuntimeLibrary& m_library;
    };

    std::string m_fileName;
    void* m_handle = nullptr;
    std::array<void*, kEntryPointNames.size()> m_entries{};
    std::size_t m_lookups = 0;
    void (*m_returnHook)() = nullptr;
};

#undef NMC_OVERRIDE

// Each call's function type comes from the entry point's one declaration, so the binding cannot
// drift from it.
#define NMC_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define NMC_CALL(result, name, parameters, arguments)                                              \
    inline result RuntimeLibrary::name parameters {                                                \
        return call<decltype(::name)>(Entry::name NMC_ARGUMENTS arguments);                        \
    }
NMCLIB_ENTRY_POINTS(NMC_CALL, std::string_view)
#undef NMC_CALL
#undef NMC_ARGUMENTS

} // namespace nmc
