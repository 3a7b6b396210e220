#pragma once
// Start-up of the table parts: registers their kind data and holds what the folders below ask of
// tables (the script machine's properties and cells, the run engine's held buttons, keys and
// hovering) and what tables ask of the run engine and the main window.
#include <memory>

#include "platform/ServiceSlot.h"

namespace tallisk {

class TTableLinks;
class TTableNeighbours;

// Owns the table services and the kind registration; the program's start-up installs the services
// (and takes them out again before destroying this).
class TTablesInstallation {
public:
    TTablesInstallation();
    ~TTablesInstallation();
    TTablesInstallation(const TTablesInstallation&) = delete;
    TTablesInstallation& operator=(const TTablesInstallation&) = delete;

    void InstallInto(platform::ServiceInstallations& services);

private:
    std::unique_ptr<TTableLinks> links_;
    std::unique_ptr<TTableNeighbours> neighbours_;
};

// Call once at start-up after the run engine exists; keep the result until exit.
std::unique_ptr<TTablesInstallation> StartTables();

}  // namespace tallisk
