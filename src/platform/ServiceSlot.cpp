/*
 * Collects the service slots listed during static initialisation and turns their type names into
 * readable ones.
 */
#include "platform/ServiceSlot.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tallisk::platform {

std::vector<SlotRecord>& SlotRecords() {
    // Built on first call, so it exists whichever file's static initialiser lists a slot first.
    static std::vector<SlotRecord> records;
    return records;
}

bool ListSlot(const char* typeName, bool (*installed)()) {
    SlotRecords().push_back({typeName, installed});
    return true;
}

std::string SlotName(const SlotRecord& record) {
    int status = 0;
    // The demangled text comes from malloc, hence std::free rather than delete.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(record.typeName, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(record.typeName);
}

}  // namespace tallisk::platform
