#include "dynamic_library.h"

#include <clocale>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if defined(__x86_64__)
// processor_level_x86_64.c
extern "C" int nmc_usable_x86_64_level();
#endif

namespace nmc::dynamic_library {

namespace {

// The loader's last error in its own untranslated words: the report's other sentences are English,
// and open() reads the kind of failure from these words.
std::string lastError(const char* fallback) {
    const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = plain != nullptr ? uselocale(plain) : nullptr;
    const char* message = dlerror();
    std::string text = message != nullptr ? message : fallback;
    if (plain != nullptr) {
        uselocale(previous);
        freelocale(plain);
    }
    return text;
}

// The system's text for an error number, untranslated as the loader's words are.
std::string errorText(int error) {
    const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::string text = plain != nullptr ? strerror_l(error, plain) : std::strerror(error);
    if (plain != nullptr) {
        freelocale(plain);
    }
    return text;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

const std::string kNoFile = ": cannot open shared object file: No such file or directory";

// The kind of failure, from the loader's words about a file that it took. A library that the file
// needs is named by its own name.
Failure failureOf(const std::string& reason) {
    if (holds(reason, "wrong ELF class") || holds(reason, "ELF file data encoding")) {
        return Failure::OtherArchitecture;
    }
    if (holds(reason, "undefined symbol") || holds(reason, kNoFile.c_str()) ||
        holds(reason, "version `")) {
        return Failure::NeedsMissing;
    }
    // A program is no library either: "cannot dynamically load (position-independent)
    // executable".
    if (holds(reason, "file too short") || holds(reason, "invalid ELF header") ||
        holds(reason, "cannot read file data") || holds(reason, "only ET_DYN and ET_EXEC") ||
        holds(reason, "cannot dynamically load")) {
        return Failure::NotALibrary;
    }
    return Failure::Refused;
}

// --- Where the system's loader looks ------------------------------------------------------------

// The folders that the loader searches for a library of this program, in its order, as it reports
// them itself: the folders of LD_LIBRARY_PATH with every dynamic string token expanded, each once,
// then its default folders. The libraries that ldconfig listed come between the two.
std::vector<std::string> loaderFolders() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    Dl_serinfo size{};
    if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return folders;
    }
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned int i = 0; i < info->dls_cnt; ++i) {
            folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    return folders;
}

// The entries of LD_LIBRARY_PATH, split as the dynamic loader splits them (at colons and
// semicolons), empty ones included.
std::vector<std::string> searchPathEntries() {
    std::vector<std::string> entries;
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (value == nullptr || *value == '\0') {
        return entries;
    }
    const std::string path(value);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(":;", start);
        entries.push_back(path.substr(start, end - start));
        if (end == std::string::npos) {
            return entries;
        }
        start = end + 1;
    }
}

// The length of the dynamic string token $NAME or ${NAME} at the start of text, as the loader
// reads one: not followed by another letter, digit or underscore; 0 if there is none.
std::size_t tokenLength(const std::string& text, const std::string& name) {
    if (startsWith(text, "${" + name + "}")) {
        return name.size() + 3;
    }
    if (!startsWith(text, "$" + name)) {
        return 0;
    }
    const std::size_t end = name.size() + 1;
    const bool longer = end < text.size() &&
                        (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
    return longer ? 0 : end;
}

// The program's own folder, which the loader puts for $ORIGIN; empty if it cannot be read.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// The processor's name that the loader puts for $PLATFORM.
std::string platform() {
    // The loader hands the name over as an address in the auxiliary vector.
    const auto* name =
        reinterpret_cast<const char*>(getauxval(AT_PLATFORM)); // NOLINT(performance-no-int-to-ptr)
    return name != nullptr ? name : "";
}

// An entry with its tokens replaced by their values, as the loader reads it: an empty entry is the
// working folder ".", and trailing slashes go. lib is the value of $LIB, unknown until the
// loader's own list has shown it; nullopt while a token in the entry has no known value.
std::optional<std::string> expanded(const std::string& entry, const std::optional<std::string>& lib) {
    const std::string values[][2] = {
        {"ORIGIN", programFolder()}, {"PLATFORM", platform()}, {"LIB", lib.value_or("")}};
    std::string text;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        bool replaced = false;
        for (const auto& [name, value] : values) {
            const std::size_t length = entry[i] == '$' ? tokenLength(entry.substr(i), name) : 0;
            if (length == 0) {
                continue;
            }
            if (value.empty()) {
                return std::nullopt;
            }
            text += value;
            i += length - 1;
            replaced = true;
            break;
        }
        if (!replaced) {
            text += entry[i];
        }
    }
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text.empty() ? std::string(".") : text;
}

// One folder of LD_LIBRARY_PATH as the loader searches it, with the entry as it is written.
struct SearchFolder {
    std::string folder;
    std::string written;
};

// The folders of LD_LIBRARY_PATH, each once in the order of its first entry, and the loader's
// default folders after them. The loader's own list says what $LIB stands for: the folder that it
// gives for the first entry that holds $LIB.
struct Folders {
    std::vector<SearchFolder> searchPath;
    std::vector<std::string> defaults;
};

Folders folders() {
    const std::vector<std::string> loader = loaderFolders();
    Folders result;
    std::optional<std::string> lib;
    std::set<std::string> seen;
    std::size_t next = 0;
    for (const std::string& entry : searchPathEntries()) {
        const std::size_t at = entry.find("$LIB") != std::string::npos
                                   ? entry.find("$LIB")
                                   : entry.find("${LIB}");
        if (!lib && at != std::string::npos && next < loader.size()) {
            // The loader's folder for this entry is the entry's text before the token, its value,
            // and the entry's text after the token.
            const std::optional<std::string> before = expanded(entry.substr(0, at) + "x", lib);
            const std::size_t length = tokenLength(entry.substr(at), "LIB");
            const std::optional<std::string> after = expanded("/" + entry.substr(at + length), lib);
            if (before && after && length != 0) {
                const std::string head = before->substr(0, before->size() - 1);
                const std::string tail = *after == "/" ? "" : *after;
                const std::string& folder = loader[next];
                if (folder.size() > head.size() + tail.size() && startsWith(folder, head) &&
                    folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0) {
                    lib = folder.substr(head.size(), folder.size() - head.size() - tail.size());
                }
            }
        }
        const std::optional<std::string> folder = expanded(entry, lib);
        if (!folder) {
            // An entry whose token has no value is dropped, as the loader drops it.
            continue;
        }
        if (seen.insert(*folder).second) {
            result.searchPath.push_back({*folder, entry});
            ++next;
        }
    }
    if (next <= loader.size()) {
        result.defaults.assign(loader.begin() + static_cast<std::ptrdiff_t>(next), loader.end());
    }
    return result;
}

// The subfolders of a search folder that the loader tries first, in its order: those for the
// processor's levels (glibc-hwcaps) and the older ones named after the platform. The loader tries
// a level's folder only when every feature of the level is usable, as the C library tells it
// (after GLIBC_TUNABLES took features away): a copy for a level that the processor lacks is never
// looked at by the loader, and a damaged one there must not stop the panel from loading the copy
// that the loader takes.
std::vector<std::string> subfolders() {
    std::vector<std::string> names;
#if defined(__x86_64__)
    const int level = nmc_usable_x86_64_level();
    const bool v2 = level >= 2;
    const bool v3 = level >= 3;
    const bool v4 = level >= 4;
    for (const auto& [name, usable] :
         {std::pair{"x86-64-v4", v4}, std::pair{"x86-64-v3", v3}, std::pair{"x86-64-v2", v2}}) {
        if (usable) {
            names.push_back(std::string("glibc-hwcaps/") + name);
        }
    }
    const std::string hwcap = "x86_64";
#else
    const std::string hwcap;
#endif
    const std::string name = platform();
    std::vector<std::string> legacy;
    for (const std::string& tls : {std::string("tls/"), std::string()}) {
        for (const std::string& first : {name, std::string()}) {
            for (const std::string& second : {hwcap, std::string()}) {
                std::string path = tls;
                path.append(first.empty() ? "" : first + "/");
                path.append(second.empty() ? "" : second + "/");
                if (!path.empty()) {
                    legacy.push_back(path.substr(0, path.size() - 1));
                }
            }
        }
    }
    for (const std::string& path : legacy) {
        if (std::find(names.begin(), names.end(), path) == names.end()) {
            names.push_back(path);
        }
    }
    return names;
}

// Every name that the loader's cache lists, with its file, in its order, for every kind of
// program: the loader itself takes only those for its own, and passes over the others.
std::vector<std::pair<std::string, std::string>> cacheList() {
    std::vector<std::pair<std::string, std::string>> files;
    std::ifstream in("/etc/ld.so.cache", std::ios::binary);
    const std::string cache((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The older format may come first, with entries of three 32-bit numbers.
    std::size_t start = 0;
    const std::string oldMagic = "ld.so-1.7.0";
    if (startsWith(cache, oldMagic) && cache.size() >= 16) {
        std::uint32_t count = 0;
        std::memcpy(&count, cache.data() + 12, sizeof count);
        start = (16 + std::size_t{count} * 12 + 7) / 8 * 8;
    }
    const std::string magic = "glibc-ld.so.cache1.1";
    constexpr std::size_t kHeader = 48;
    constexpr std::size_t kEntry = 24;
    if (cache.size() < start + kHeader || cache.compare(start, magic.size(), magic) != 0) {
        return files;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, cache.data() + start + 20, sizeof count);
    const auto text = [&](std::uint32_t offset) -> std::string {
        const std::size_t at = start + offset;
        if (at >= cache.size()) {
            return {};
        }
        return {cache.c_str() + at};
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = start + kHeader + std::size_t{i} * kEntry;
        if (entry + kEntry > cache.size()) {
            break;
        }
        std::uint32_t key = 0;
        std::uint32_t value = 0;
        std::memcpy(&key, cache.data() + entry + 4, sizeof key);
        std::memcpy(&value, cache.data() + entry + 8, sizeof value);
        files.emplace_back(text(key), text(value));
    }
    return files;
}

// The files of that name that the loader's cache lists, in its order.
std::vector<std::string> cacheEntries(const std::string& fileName) {
    std::vector<std::string> files;
    for (const auto& [name, file] : cacheList()) {
        if (name == fileName) {
            files.push_back(file);
        }
    }
    return files;
}

// The names under which the loader's cache lists that file: ldconfig lists a library by the name
// that it gives itself (its SONAME), through a link of that name that it makes.
std::vector<std::string> namesListedFor(const std::string& file) {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error) {
        return names;
    }
    for (const auto& [name, listed] : cacheList()) {
        std::error_code ignored;
        if (std::filesystem::canonical(listed, ignored) == real &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// The folders that /etc/ld.so.conf names, with the files that it includes.
void readConfiguration(const std::string& file, std::vector<std::string>& folders, int depth = 0) {
    std::ifstream in(file);
    for (std::string line; depth < 8 && std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (startsWith(line, "include") && line.size() > 7 && std::isspace(line[7])) {
            std::string pattern = line.substr(line.find_first_not_of(" \t", 7));
            if (pattern.front() != '/') {
                pattern.insert(0, std::filesystem::path(file).parent_path().string() + "/");
            }
            glob_t matches{};
            if (glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
                for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
                    readConfiguration(matches.gl_pathv[i], folders, depth + 1);
                }
            }
            globfree(&matches);
        } else if (line.front() == '/') {
            folders.push_back(line);
        }
    }
}

// --- What a file of that name is -----------------------------------------------------------------

// What the panel finds at one place of the search, and what the loader does with it there.
struct Seen {
    // What it is; its file, which is the folder on its way for a folder that may not be entered.
    FileState state;
    // What is wrong with it; None for a file that the loader takes.
    Failure failure = Failure::None;
    // The loader ends its search at this file, with it or with an error; otherwise it passes the
    // file over and searches on.
    bool stops = true;
    // The place of the search where it lies: an index into the places of places().
    std::size_t place = 0;
    // The loader never looks there: a folder of /etc/ld.so.conf whose file ldconfig did not list.
    bool unlisted = false;
    // The loader's reading of it would wait for ever: a named pipe waits for a writer, a terminal
    // for its input. The loader opens and reads it without a time limit.
    bool waits = false;
};

Seen seen(FileState::Kind kind, const std::string& file, Failure failure, bool stops) {
    Seen seen;
    seen.state.kind = kind;
    seen.state.file = file;
    seen.failure = failure;
    seen.stops = stops;
    return seen;
}

// The file's owner and group, by name or by number, its permission bits and the error's text.
Seen withOwner(Seen seen, const struct stat& status, int error) {
    const passwd* user = getpwuid(status.st_uid);
    const group* grp = getgrgid(status.st_gid);
    seen.state.owner = user != nullptr ? std::string(user->pw_name) : std::to_string(status.st_uid);
    seen.state.group = grp != nullptr ? std::string(grp->gr_name) : std::to_string(status.st_gid);
    seen.state.mode = status.st_mode & 07777U;
    seen.state.systemError = errorText(error);
    return seen;
}

Seen withError(Seen seen, int error) {
    seen.state.systemError = errorText(error);
    return seen;
}

// The processor that an ELF machine number stands for.
std::string machineName(unsigned int machine) {
    switch (machine) {
    case EM_NONE:
        return "no processor";
    case EM_386:
        return "x86 (i386)";
    case EM_X86_64:
        return "x86-64";
    case EM_ARM:
        return "ARM";
    case EM_AARCH64:
        return "AArch64 (ARM64)";
    case EM_RISCV:
        return "RISC-V";
    case EM_PPC:
        return "PowerPC";
    case EM_PPC64:
        return "PowerPC 64";
    case EM_S390:
        return "IBM Z (s390)";
    case EM_MIPS:
        return "MIPS";
    case EM_SPARCV9:
        return "SPARC V9";
    case 258: // EM_LOONGARCH, which older headers lack.
        return "LoongArch";
    default:
        return "the processor with ELF machine number " + std::to_string(machine);
    }
}

// The machine that this program is built for, from its own header; 0 if it cannot be read.
unsigned int ownMachine() {
    static const unsigned int machine = [] {
        ElfW(Ehdr) header{};
        std::ifstream in("/proc/self/exe", std::ios::binary);
        return in.read(reinterpret_cast<char*>(&header), sizeof header) ? header.e_machine : 0U;
    }();
    return machine;
}

std::string ownProcessor() {
    return machineName(ownMachine());
}

class File {
public:
    explicit File(int descriptor) : m_descriptor(descriptor) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Whether the file holds what its header says: its program headers, and every segment's bytes,
// which the loader maps and a copy that was cut off lacks. The loader maps them without looking,
// and the program then ends at the first byte that is not there.
std::optional<std::uint64_t> damage(int descriptor, const ElfW(Ehdr) & header, std::uint64_t size) {
    const std::uint64_t tableEnd =
        std::uint64_t{header.e_phoff} + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || tableEnd > size) {
        return tableEnd;
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
    if (pread(descriptor, segments.data(), static_cast<std::size_t>(bytes),
              static_cast<off_t>(header.e_phoff)) != bytes) {
        return tableEnd;
    }
    std::uint64_t end = 0;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_filesz != 0) {
            end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
        }
    }
    if (end > size) {
        return end;
    }
    return std::nullopt;
}

// What the file at that path is, as the loader would take it, or nothing if there is none.
std::optional<Seen> examine(const std::string& path) {
    using Kind = FileState::Kind;
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == EACCES) {
            // A folder on the way that this user may not enter: the loader passes it over. Whether
            // a file lies behind it cannot be seen, so the folder is named, not the file: the
            // first on the way that this user may not search.
            const int error = errno;
            std::filesystem::path folder = "/";
            for (const auto& part : std::filesystem::path(path).parent_path().relative_path()) {
                folder /= part;
                struct stat entered {};
                if (::stat(folder.c_str(), &entered) == 0 && ::access(folder.c_str(), X_OK) != 0) {
                    return withOwner(
                        seen(Kind::FolderNotEntered, folder.string(), Failure::Unreadable, false),
                        entered, error);
                }
            }
            return withError(seen(Kind::Unreachable, path, Failure::Unreadable, false), error);
        }
        return std::nullopt;
    }
    File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ELOOP) {
            return withError(seen(Kind::LinkLoop, path, Failure::BrokenLink, true), error);
        }
        if (error == ENOENT) {
            std::error_code ignored;
            Seen dangling = seen(Kind::DanglingLink, path, Failure::BrokenLink, false);
            dangling.state.linkTarget = std::filesystem::read_symlink(path, ignored).string();
            return dangling;
        }
        if (error == EACCES) {
            struct stat target {};
            const struct stat& status = ::stat(path.c_str(), &target) == 0 ? target : link;
            return withOwner(seen(Kind::NotReadable, path, Failure::Unreadable, false), status,
                             error);
        }
        return withError(seen(Kind::NotOpened, path, Failure::Refused, true), error);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return seen(Kind::NotPlainFile, path, Failure::NotALibrary, true);
    }
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        Seen waiting = seen(S_ISFIFO(status.st_mode) ? Kind::NamedPipe : Kind::Device, path,
                            Failure::NotALibrary, true);
        waiting.waits = true;
        return waiting;
    }
    if (!S_ISREG(status.st_mode)) {
        return seen(S_ISDIR(status.st_mode) ? Kind::Folder : Kind::NotPlainFile, path,
                    Failure::NotALibrary, true);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    unsigned char ident[EI_NIDENT + 4] = {};
    const ssize_t got = pread(file.get(), ident, sizeof ident, 0);
    if (got < static_cast<ssize_t>(sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return seen(size == 0 ? Kind::Empty : Kind::NoElfHeader, path, Failure::NotALibrary, true);
    }
    // The machine lies at the same place in the headers of either width.
    const bool little = ident[EI_DATA] == ELFDATA2LSB;
    const unsigned int machine = little ? ident[18] | (ident[19] << 8U) : (ident[18] << 8U) | ident[19];
    const bool ownClass = ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    const auto built = [&](bool stops) {
        Seen other = seen(Kind::OtherBuild, path, Failure::OtherArchitecture, stops);
        other.state.elfClass = ident[EI_CLASS];
        other.state.processor = machineName(machine);
        return other;
    };
    ElfW(Ehdr) header{};
    if (!ownClass) {
        // The loader passes a file of the other width over, as it may belong to the other kind of
        // program that this computer runs.
        return built(false);
    }
    if (pread(file.get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        return seen(Kind::HeaderCutOff, path, Failure::NotALibrary, true);
    }
    if (little != (std::endian::native == std::endian::little)) {
        // The loader stops at a file whose bytes are in the other order.
        return built(true);
    }
    if (machine != ownMachine()) {
        // The loader passes over a library for another processor of the same width.
        return built(false);
    }
    if (const std::optional<std::uint64_t> described = damage(file.get(), header, size)) {
        Seen damaged = seen(Kind::Damaged, path, Failure::Damaged, true);
        damaged.state.described = *described;
        damaged.state.size = size;
        return damaged;
    }
    return seen(Kind::Usable, path, Failure::None, true);
}

// Whether the loader knows an object of the program by that name without searching: its path,
// for a name with a folder, or the name that it gives itself (its SONAME), for a bare name. Only
// then does the loader's question whether the library is loaded already open no file.
bool loadedByName(const std::string& name) {
    struct Query {
        const std::string& name;
        bool found = false;
    } query{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto& asked = *static_cast<Query*>(data);
            if (info->dlpi_name != nullptr && asked.name == info->dlpi_name) {
                asked.found = true;
                return 1;
            }
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) {
                    continue;
                }
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader's address of the section.
                const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr +
                                                                       info->dlpi_phdr[i].p_vaddr);
                ElfW(Addr) strings = 0;
                std::optional<ElfW(Xword)> soname;
                for (; entry->d_tag != DT_NULL; ++entry) {
                    if (entry->d_tag == DT_STRTAB) {
                        strings = entry->d_un.d_ptr;
                    } else if (entry->d_tag == DT_SONAME) {
                        soname = entry->d_un.d_val;
                    }
                }
                // The loader relocates the addresses of the objects that it maps; those of the
                // kernel's own object (the vDSO) stay relative to its start.
                if (strings != 0 && strings < info->dlpi_addr) {
                    strings += info->dlpi_addr;
                }
                // The object's string table, at the address that the loader gives.
                const auto* table =
                    reinterpret_cast<const char*>(strings); // NOLINT(performance-no-int-to-ptr)
                if (strings != 0 && soname && asked.name == table + *soname) {
                    asked.found = true;
                    return 1;
                }
            }
            return 0;
        },
        &query);
    return query.found;
}

// The system's loader as this program names it (its interpreter); empty if it is not known.
std::string loaderProgram() {
    struct Query {
        std::string path;
    } query;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            if (info->dlpi_addr == getauxval(AT_BASE) && info->dlpi_name != nullptr) {
                static_cast<Query*>(data)->path = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &query);
    return query.path.empty() || query.path.front() != '/' ? std::string() : query.path;
}

// The library that the loader was mapping when it ended, if it ended by a signal while it listed
// the libraries that the library at that path needs: its list mode, which ldd uses, in a child
// process, so that a damaged library that is needed ends the child and not the panel. The loader
// finds them as for the panel (the same LD_LIBRARY_PATH, cache and folders); it runs no code of
// theirs in that mode. The file that it tried last is the one that it was mapping.
struct EndedAt {
    std::string file;
    int signal = 0;
};

std::optional<EndedAt> listingEnds(const std::string& library) {
    const std::string loader = loaderProgram();
    if (loader.empty()) {
        return std::nullopt;
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!startsWith(*entry, "LD_DEBUG")) {
            environment.emplace_back(*entry);
        }
    }
    // The loader's account of every file that it tries, on its standard error.
    environment.emplace_back("LD_DEBUG=libs");
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string listOption = "--list";
    std::string loaderArgument = loader;
    std::string libraryArgument = library;
    char* argv[] = {loaderArgument.data(), listOption.data(), libraryArgument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, loader.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string said;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got = 0; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            said.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0) {
        return std::nullopt;
    }
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    if (!WIFSIGNALED(status) || (WTERMSIG(status) != SIGBUS && WTERMSIG(status) != SIGSEGV)) {
        return std::nullopt;
    }
    const std::string trying = "trying file=";
    const std::size_t at = said.rfind(trying);
    EndedAt ended{library, WTERMSIG(status)};
    if (at != std::string::npos) {
        const std::size_t start = at + trying.size();
        ended.file = said.substr(start, said.find('\n', start) - start);
    }
    return ended;
}

// --- The search, place by place ----------------------------------------------------------------

enum class PlaceKind { SearchPath, Cache, Defaults };

// What the panel found where the loader looks, in the loader's order.
struct Search {
    Folders folders;
    std::vector<std::string> cached;
    std::vector<Seen> seen;
};

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Looks at every place of the search for a file of that name; stops at the first file at which
// the loader stops when untilStop is set.
Search search(const std::string& fileName, bool untilStop) {
    Search result;
    result.folders = folders();
    result.cached = cacheEntries(fileName);
    const std::vector<std::string> levels = subfolders();
    std::set<std::string> looked;
    std::size_t place = 0;
    const auto look = [&](const std::string& file, std::size_t at, bool unlisted = false) {
        if (!looked.insert(file).second) {
            return false;
        }
        std::optional<Seen> seen = examine(file);
        // A folder that may not be entered is named once, not once for every file behind it.
        if (!seen || (seen->state.file != file && !looked.insert(seen->state.file).second)) {
            return false;
        }
        seen->place = at;
        seen->unlisted = unlisted;
        result.seen.push_back(*seen);
        return untilStop && seen->stops && !unlisted;
    };
    const auto lookInFolder = [&](const std::string& folder, std::size_t at) {
        for (const std::string& level : levels) {
            if (look(inFolder(folder, level) + "/" + fileName, at)) {
                return true;
            }
        }
        return look(inFolder(folder, fileName), at);
    };
    for (const SearchFolder& folder : result.folders.searchPath) {
        if (lookInFolder(folder.folder, place++)) {
            return result;
        }
    }
    const std::size_t cachePlace = place++;
    for (const std::string& file : result.cached) {
        if (look(file, cachePlace)) {
            return result;
        }
    }
    const std::size_t defaultsPlace = place;
    for (const std::string& folder : result.folders.defaults) {
        if (lookInFolder(folder, defaultsPlace)) {
            return result;
        }
    }
    if (!untilStop) {
        // Files that lie where ldconfig would list them, but that it has not listed by this
        // name: the loader never sees them, an operator who put them there expects it to.
        std::vector<std::string> configured;
        readConfiguration("/etc/ld.so.conf", configured);
        for (const std::string& folder : configured) {
            look(inFolder(folder, fileName), cachePlace, true);
        }
    }
    return result;
}

// The places of the search up to the place where it stopped (all of it for none).
Searched places(const Search& search, std::optional<std::size_t> stoppedAt) {
    using Kind = SearchedPlace::Kind;
    using Reading = SearchedPlace::Reading;
    Searched searched;
    std::size_t place = 0;
    for (const SearchFolder& folder : search.folders.searchPath) {
        if (stoppedAt && place++ > *stoppedAt) {
            break;
        }
        Reading reading = Reading::AsWritten;
        if (folder.folder == ".") {
            reading = Reading::WorkingFolder;
        } else if (folder.folder.front() != '/') {
            reading = Reading::InWorkingFolder;
        } else if (folder.folder != folder.written) {
            reading = Reading::AsOtherFolder;
        }
        searched.places.push_back({Kind::PathEntry, folder.folder, folder.written, reading});
    }
    const std::size_t cachePlace = search.folders.searchPath.size();
    searched.stopped = stoppedAt.has_value();
    if (stoppedAt && *stoppedAt < cachePlace) {
        return searched;
    }
    searched.places.push_back({Kind::ListedLibraries, {}, {}, Reading::AsWritten});
    if (stoppedAt && *stoppedAt == cachePlace) {
        return searched;
    }
    for (const std::string& folder : search.folders.defaults) {
        searched.places.push_back({Kind::DefaultFolder, folder, folder, Reading::AsWritten});
    }
    return searched;
}

// The loader's words with the file that they name isolated, as every path of the report is.
std::string withFileIsolated(std::string reason, const std::string& file) {
    if (!file.empty() && startsWith(reason, file + ":")) {
        reason.replace(0, file.size(), isolated(file));
    }
    return reason;
}

} // namespace

// Nothing to set up at the start on this platform: the system's loader searches as it does for
// every program, the toolkit's libraries included.
void restrictSearch() {}

std::string fileName(std::string_view bareName) {
    return "lib" + std::string(bareName) + ".so";
}

Found open(const std::string& fileName) {
    const bool isPath = fileName.find('/') != std::string::npos;
    // The file where the loader will stop is looked at first; which file that is stays the
    // loader's choice. The loader maps what a file's header describes without checking that the
    // file holds it, and a copy that was cut off then ends the program at the first missing byte;
    // it opens and reads a named pipe or a terminal without a time limit, and the panel would hang.
    std::optional<Found> refusedAhead;
    // The file that the loader will take, and where it was looked for, for the check of the
    // libraries that it needs.
    std::string taken;
    std::optional<Searched> takenSearchedIn;
    const auto refuseAhead = [&](const Seen& seen, Searched searchedIn) {
        Finding finding;
        finding.kind = Finding::Kind::FoundAhead;
        finding.state = seen.state;
        return Found{nullptr, seen.failure, std::move(finding), std::move(searchedIn)};
    };
    if (isPath) {
        if (std::optional<Seen> seen = examine(fileName);
            seen && (seen->failure == Failure::Damaged || seen->waits)) {
            const Searched only = namedPlace(fileName);
            if (seen->waits && !loadedByName(fileName)) {
                return refuseAhead(*seen, only);
            }
            refusedAhead = refuseAhead(*seen, only);
        } else if (seen && seen->failure == Failure::None) {
            taken = fileName;
            takenSearchedIn = namedPlace(fileName);
        }
    } else {
        const Search ahead = search(fileName, true);
        if (!ahead.seen.empty() &&
            (ahead.seen.back().failure == Failure::Damaged || ahead.seen.back().waits)) {
            const Seen& seen = ahead.seen.back();
            if (seen.waits && !loadedByName(fileName)) {
                // Even the question below whether a copy is loaded already would wait: without a
                // loaded object of that name, the loader answers it by searching, and opens the
                // file on its way.
                return refuseAhead(seen, places(ahead, seen.place));
            }
            refusedAhead = refuseAhead(seen, places(ahead, seen.place));
        } else if (!ahead.seen.empty() && ahead.seen.back().failure == Failure::None) {
            taken = ahead.seen.back().state.file;
            takenSearchedIn = places(ahead, ahead.seen.back().place);
        }
    }
    // A copy that is loaded already (LD_PRELOAD) is the one that the loader hands out; it maps
    // nothing more.
    if (void* loaded = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        return {loaded};
    }
    if (refusedAhead) {
        return *refusedAhead;
    }
    // A library that the file needs is mapped by the loader as well, and a damaged one would end
    // the panel in the same way: the loader's own listing of them, in a child, ends instead.
    if (!taken.empty()) {
        if (const std::optional<EndedAt> ended = listingEnds(taken)) {
            std::optional<Seen> seen = examine(ended->file);
            Finding finding;
            finding.kind = Finding::Kind::ListingEnded;
            finding.signal = ended->signal;
            if (seen && seen->failure == Failure::Damaged) {
                finding.state = seen->state;
            } else {
                finding.state.file = ended->file;
            }
            // The controller library itself is whole: what it needs is to be installed again,
            // from wherever it came, not the controller library.
            Failure failure = Failure::Damaged;
            if (ended->file != taken) {
                finding.neededBy = taken;
                failure = Failure::NeedsMissing;
            }
            return {nullptr, failure, std::move(finding), takenSearchedIn};
        }
    }
    // A bare name goes to the loader as it stands, so that its search finds the library as it
    // finds any other: its subfolders for this processor, its cache and its rules apply. Every
    // function that the library needs is bound now, so that a missing one is reported here rather
    // than ending the program at the call that first needs it.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
        return {handle};
    }
    const std::string said = lastError("the library could not be loaded");
    if (isPath) {
        std::optional<Seen> seen = examine(fileName);
        Failure failure = seen ? (seen->failure == Failure::None ? failureOf(said) : seen->failure)
                               : Failure::NotFound;
        Finding finding;
        finding.file = fileName;
        if (seen && seen->failure != Failure::None) {
            finding.kind = Finding::Kind::NamedFoundAs;
            finding.state = seen->state;
            finding.said = said;
        } else {
            // The loader names the file only when the file itself is at fault.
            finding.kind = startsWith(said, fileName) ? Finding::Kind::LoaderSaid
                                                      : Finding::Kind::LoaderSaidOfNamed;
            finding.said = withFileIsolated(said, fileName);
        }
        return {nullptr, failure, std::move(finding), namedPlace(fileName)};
    }
    // The loader says the same of a name that it found nowhere and of files that it passed over;
    // the places that it searched tell them apart. The file at which it stopped is the one at
    // fault; without one, the first file that it passed over; without that, there is none.
    const Search looked = search(fileName, false);
    const auto stopper = std::find_if(looked.seen.begin(), looked.seen.end(),
                                      [](const Seen& seen) { return seen.stops && !seen.unlisted; });
    const bool noFile = startsWith(said, fileName + kNoFile);
    const Seen* atFault = nullptr;
    if (stopper != looked.seen.end() && !noFile) {
        atFault = &*stopper;
    } else if (!looked.seen.empty()) {
        atFault = &looked.seen.front();
    }
    Finding finding;
    if (atFault == nullptr) {
        finding.said = said;
        return {nullptr, Failure::NotFound, std::move(finding), {}};
    }
    for (const Seen& seen : looked.seen) {
        if (&seen != atFault && !seen.stops && !seen.unlisted) {
            finding.passedOver.push_back(seen.state);
        }
    }
    finding.state = atFault->state;
    Failure failure = atFault->failure;
    if (atFault->unlisted) {
        finding.kind = Finding::Kind::NotListed;
        finding.name = fileName;
        // "sudo ldconfig" may well have run: it lists the file by the name written inside it.
        finding.listedAs = namesListedFor(atFault->state.file);
        if (failure == Failure::None) {
            failure = Failure::NotListed;
        }
    } else if (failure == Failure::None) {
        failure = failureOf(said);
        finding.kind = Finding::Kind::TakenAndRefused;
        finding.said = withFileIsolated(said, atFault->state.file);
    } else {
        finding.kind = Finding::Kind::AtFault;
        finding.stopped = atFault->stops;
        finding.said = withFileIsolated(said, atFault->state.file);
    }
    std::optional<Searched> searched;
    if (atFault->stops && !atFault->unlisted) {
        searched = places(looked, atFault->place);
    }
    return {nullptr, failure, std::move(finding), std::move(searched)};
}

Found lookUp(void* library, const char* name) {
    dlerror();
    void* address = dlsym(library, name);
    if (address == nullptr) {
        const std::string said = lastError("the entry point is not exported");
        link_map* map = nullptr;
        const std::string file =
            dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr ? map->l_name : "";
        Finding finding;
        finding.said = withFileIsolated(said, file);
        return {nullptr, Failure::NoEntryPoint, std::move(finding)};
    }
    return {address};
}

Searched searchedPlaces() {
    Search folderOnly;
    folderOnly.folders = folders();
    return places(folderOnly, std::nullopt);
}

// The panel is installed here from its package only.
std::string portableFolder() {
    return {};
}

std::string ownFolder() {
    return programFolder();
}

std::string processorName() {
    return ownProcessor();
}

} // namespace nmc::dynamic_library
