/*
 * Finds out what a catch-all handler caught by rethrowing it locally; an exception not derived
 * from std::exception is logged as unknown, and without one nothing is written.
 */
#include "mainwindow/InputGuard.h"

#include <cstdio>

namespace tallisk {

void LogSwallowedException(const char* where) noexcept {
    const std::exception_ptr current = std::current_exception();
    if (!current) return;
    const char* what = "unknown exception";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "tallisk: %s: %s (input state reset)\n", where, what);
}

}  // namespace tallisk
