#pragma once
// The user's own folders stay out of every test: the documents folder (boards, the standard
// settings file) and the configuration folder (the program's stored values) point into a folder of
// the test process's own, made at start and removed at the end.

namespace tallisk::test {

// Points XDG_DOCUMENTS_DIR and XDG_CONFIG_HOME into a new private folder; called by the test mains
// before any test runs.
void RedirectUserFolders();
// Removes that folder.
void RemoveRedirectedFolders();

}  // namespace tallisk::test
