/*
 * Loads shared objects and looks up symbols in them, along two paths. ModuleEntry resolves a
 * module from the program's folder through ModuleEntryIn and remembers the outcome, while
 * SystemLibrarySymbol lets dlopen find a soname and remembers just the handle. Each holds its own
 * mutex during the load, so a library's initialisers must not call back into the same function.
 */
#include "platform/Modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/Files.h"

namespace tallisk::platform {

namespace {

struct TLoaded {
    void* Entry = nullptr;
    std::string Error;
};

// Neither a slash nor a dot passes, so a name such as "../x" cannot lead out of the module folder.
bool PlainName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

std::string ModulePath(const std::string& folder, const std::string& name) { return folder + "/" + name + ".so"; }

void* ModuleEntryIn(const std::string& folder, const std::string& name, const char* symbol, std::string* error) {
    const auto fail = [&](const std::string& why) -> void* {
        if (error) *error = why;
        return nullptr;
    };
    // An absolute path: dlopen would otherwise search the library path for a bare name.
    if (folder.empty() || folder[0] != '/' || !PlainName(name)) return fail("no module folder");
    const std::string path = ModulePath(folder, name);
    // Loaded for good: a module's objects may outlive any one caller, and its libraries keep
    // threads and handlers of their own.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        return fail(why ? why : path);
    }
    ::dlerror();
    // Older error text was cleared above, so a message found after dlsym belongs to this lookup.
    void* entry = ::dlsym(handle, symbol);
    if (!entry) {
        const char* why = ::dlerror();
        return fail(why ? why : std::string(symbol));
    }
    return entry;
}

void* ModuleEntry(const std::string& name, const char* symbol, std::string* error) {
    static std::mutex mutex;
    static std::map<std::string, TLoaded> loaded;
    std::lock_guard lock(mutex);
    const std::string key = name + "\n" + symbol;
    auto found = loaded.find(key);
    if (found == loaded.end()) {
        TLoaded fresh;
        // Failures are remembered as well: a module missing at the first request stays failed,
        // with the same error text, until the process ends.
        fresh.Entry = ModuleEntryIn(ProgramFolder(), name, symbol, &fresh.Error);
        found = loaded.emplace(key, std::move(fresh)).first;
    }
    if (error) *error = found->second.Error;
    return found->second.Entry;
}

void* SystemLibrarySymbol(const char* soname, const char* symbol) {
    static std::mutex mutex;
    static std::map<std::string, void*> handles;
    std::lock_guard lock(mutex);
    // A failed dlopen leaves a null handle in the map and is not retried.
    auto found = handles.find(soname);
    if (found == handles.end())
        found = handles.emplace(soname, ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)).first;
    return found->second ? ::dlsym(found->second, symbol) : nullptr;
}

}  // namespace tallisk::platform
