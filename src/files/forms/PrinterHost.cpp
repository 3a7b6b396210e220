/*
 * Offers the system's printers and, after them, one entry that writes a PDF file. An index into
 * that list is what ties listing to opening, so the names and the opening code must agree on the
 * order: system printers first, PDF last. The system list is asked for anew in each call, so an
 * index follows the list as it stands then.
 */
#include "files/forms/PrinterHost.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/FileDialogs.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

// The last entry of the program's list: a PDF file instead of paper.
const char* const kPdfPrinterName = "PDFファイル";

}  // namespace

std::unique_ptr<QPrinter> TPrinterHostNone::OpenPrinter(std::int32_t) { return nullptr; }

std::vector<std::string> TSystemPrinterHost::PrinterNames() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    names.emplace_back(kPdfPrinterName);
    return names;
}

std::int32_t TSystemPrinterHost::DefaultPrinter() {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    const auto index = names.indexOf(QPrinterInfo::defaultPrinterName());
    // An unknown default gives -1 and becomes 0, which is the PDF entry when the system has no
    // printers.
    return index < 0 ? 0 : static_cast<std::int32_t>(index);
}

std::unique_ptr<QPrinter> TSystemPrinterHost::OpenPrinter(std::int32_t index) {
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // An index equal to the size passes on purpose: with three system printers, 3 is the PDF entry
    // and 4 gives null.
    if (index < 0 || index > names.size()) return nullptr;
    if (index == names.size()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer;
    }
    return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(names[static_cast<int>(index)]),
                                      QPrinter::HighResolution);
}

bool TSystemPrinterHost::SetUpPrinter(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::string TSystemPrinterHost::AskOutputFile(const std::string& boardName) {
    platform::FileDialogRequest request;
    request.Title = "PDFファイルに印刷";
    request.Folder = platform::DocumentsFolder();
    request.FileName = boardName + ".pdf";
    request.Filter = "PDFﾌｧｲﾙ (*.pdf)|*.pdf";
    std::int32_t filter = 1;
    return platform::FileDialogService().Save(request, filter);
}

}  // namespace tallisk
