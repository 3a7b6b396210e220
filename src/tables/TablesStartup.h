#pragma once
// Start-up of the table parts: registers their kind data and installs what the folders below ask
// of tables (the script machine's keywords, cells and connector flow, the run engine's held
// buttons and keys) and what tables ask of the run engine and the main window.
#include <memory>

namespace tallisk {

class TTableLinks;
class TTableNeighbours;

// Owns the installed services; destroying it removes them and the kind registration again.
class TTablesInstallation {
public:
    TTablesInstallation();
    ~TTablesInstallation();
    TTablesInstallation(const TTablesInstallation&) = delete;
    TTablesInstallation& operator=(const TTablesInstallation&) = delete;

private:
    std::unique_ptr<TTableLinks> links_;
    std::unique_ptr<TTableNeighbours> neighbours_;
};

// Call once at start-up after the run engine exists (what the machine and the engine ask of
// other kinds is handed on to the implementations installed before).  Keep the result until exit.
std::unique_ptr<TTablesInstallation> StartTables();

}  // namespace tallisk
