#pragma once
// Input handlers of the main window swallow every exception so that a fault in one event never
// takes the program down; the exception still goes to standard error so that it is not invisible.
#include <exception>

namespace tallisk {

// Writes the exception being handled (call inside a catch block) with the handler's name.
void LogSwallowedException(const char* where) noexcept;

// Runs `body`; on any exception logs it and runs `reset` (which must not throw).
template <class Body, class Reset>
void GuardInput(const char* where, Body&& body, Reset&& reset) noexcept {
    try {
        body();
    } catch (...) {
        LogSwallowedException(where);
        try {
            reset();
        } catch (...) {
            LogSwallowedException(where);
        }
    }
}

}  // namespace tallisk
