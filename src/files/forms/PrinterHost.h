#pragma once
// The printers the print dialog can send sheets to.  The program lists the system's printers and
// a PDF file; tests list PDF printers of their own.
#include <memory>
#include <string>
#include <vector>

#include "platform/ServiceSlot.h"

class QPrinter;
class QWidget;

namespace tallisk {

class TPrinterHostNone;
class TPrinterHost {
public:
    using None = TPrinterHostNone;
    virtual ~TPrinterHost() = default;
    // The printers by name; empty when none can be used.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The printer chosen first (an index into PrinterNames).
    virtual std::int32_t DefaultPrinter() = 0;
    // The printer of that name, ready to be set up; null when it cannot be opened.
    virtual std::unique_ptr<QPrinter> OpenPrinter(std::int32_t index) = 0;
    // The printer's own settings dialog; false when cancelled.
    virtual bool SetUpPrinter(QPrinter& printer, QWidget* parent) = 0;
    // The file a printer that writes a file writes to; empty when the person cancelled.
    virtual std::string AskOutputFile(const std::string& boardName) = 0;
};

class TPrinterHostNone : public TPrinterHost {
public:
    std::vector<std::string> PrinterNames() override { return {}; }
    std::int32_t DefaultPrinter() override { return 0; }
    std::unique_ptr<QPrinter> OpenPrinter(std::int32_t) override;
    bool SetUpPrinter(QPrinter&, QWidget*) override { return false; }
    std::string AskOutputFile(const std::string&) override { return {}; }
};

inline TPrinterHost& PrinterHost() { return platform::SlotOf<TPrinterHost>().Get(); }

// The program's printers: the system's (through the print system Qt talks to) and a PDF file.
class TSystemPrinterHost final : public TPrinterHost {
public:
    std::vector<std::string> PrinterNames() override;
    std::int32_t DefaultPrinter() override;
    std::unique_ptr<QPrinter> OpenPrinter(std::int32_t index) override;
    bool SetUpPrinter(QPrinter& printer, QWidget* parent) override;
    std::string AskOutputFile(const std::string& boardName) override;
};

}  // namespace tallisk
