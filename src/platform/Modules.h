#pragma once
// Modules of the program: the parts that need large libraries (movies, MIDI synthesis, the web,
// cameras) are built as shared modules beside the executable and loaded when first used, so that
// starting the program neither loads nor relocates those libraries.  A module is looked for only in
// the folder of the running executable, never through a search path or the working folder.
//
// A program that links a module's code directly (the test programs do) defines the module's entry
// itself; the caller then uses that definition and nothing is loaded.
#include <string>

namespace tallisk::platform {

// The entry `symbol` of module `name` (the file "<name>.so" in the program's folder), loaded on the
// first call and kept until the process ends.  Null when the module or a library it needs cannot be
// loaded; then `error` (when given) tells why, and later calls answer the same without trying again.
void* ModuleEntry(const std::string& name, const char* symbol, std::string* error = nullptr);

// The same from a given folder, which must be an absolute path; not remembered between calls.
void* ModuleEntryIn(const std::string& folder, const std::string& name, const char* symbol, std::string* error);

// The file a module is loaded from: "<folder>/<name>.so".
std::string ModulePath(const std::string& folder, const std::string& name);

// A symbol of a system library named by its soname (as "libcrypto.so.3"), loaded on the first call
// through the system's own library search, the one that would have found it at the program's start,
// and kept until the process ends.  Null when the library or the symbol is missing.
void* SystemLibrarySymbol(const char* soname, const char* symbol);

}  // namespace tallisk::platform
