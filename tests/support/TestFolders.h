#pragma once
// The user's own folders stay out of every test: the documents folder (boards, the standard
// settings file), the configuration folder (the program's stored values), the runtime folder
// (instance channels, camera links, work folders) and the temporary folder point into a folder of
// the test process's own, made at start and removed at the end.  Where the machine allows it the
// test process also gets a network of its own, with only a loopback, so that its sockets meet
// neither another copy of the suite nor a program that runs beside the tests.

#include <string>

namespace tallisk::test {

// Points XDG_DOCUMENTS_DIR, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR into a new private
// folder; called by the test mains before any test runs.
void RedirectUserFolders();
// Moves the process into a network namespace of its own with its loopback up (as root, or as the
// root of a user namespace of its own where the kernel allows that); false when it stays in the
// machine's network, where the tests choose and check their ports.  Called by the test mains
// first, before any thread starts.
bool EnterPrivateNetwork();
// Removes that folder.
void RemoveRedirectedFolders();
// That folder, with a slash at its end.
std::string RedirectedFolder();

}  // namespace tallisk::test
