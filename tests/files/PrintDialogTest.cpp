// The print dialog on a board: settings read from and written to the board's header, the preview,
// and sheets sent to a printer (a PDF file here) in the chosen order.
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "FilesTestEnv.h"
#include "container/PFile.h"
#include "files/forms/PrinterF.h"
#include "files/forms/PrinterHost.h"

namespace tallisk::test {
namespace {

// Printers that write PDF files into the test's folder; `broken` printers cannot be opened.
class PdfPrinters final : public TPrinterHostNone {
public:
    PdfPrinters() { platform::SlotOf<TPrinterHost>().installed = this; }
    ~PdfPrinters() override { platform::SlotOf<TPrinterHost>().installed = nullptr; }
    std::vector<std::string> PrinterNames() override { return std::vector<std::string>(count, "PDF"); }
    std::unique_ptr<QPrinter> OpenPrinter(std::int32_t) override {
        if (broken) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(QString::fromStdString(path));
        return printer;
    }
    bool SetUpPrinter(QPrinter& printer, QWidget* parent) override {
        return setUp ? setUp(printer, parent) : false;
    }
    std::string AskOutputFile(const std::string& boardName) override {
        askedName = boardName;
        return {};
    }
    std::function<bool(QPrinter&, QWidget*)> setUp;
    std::string askedName;  // the name offered for a PDF file, when one was asked
    std::string path;
    int count = 1;
    bool broken = false;
};

// The pages of a PDF file.
int PdfPages(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    return static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                            bytes.count("/Type /Page/") + bytes.count("/Type /Page ") -
                            bytes.count("/Type /Pages "));
}

class PrintDialogTest : public FilesEnv {
protected:
    PrintDialogTest() {
        board = NewBoard(400, 300, 3);
        printers.path = folder + "/out.pdf";
    }
    std::unique_ptr<TObj> board;
    PdfPrinters printers;
};

TEST_F(PrintDialogTest, SheetsGoOutLastFirstOnePerPageAndTheBoardKeepsTheSettings) {
    TPrinterF dialog(nullptr);
    dialog.FormActivate(*board);
    EXPECT_FALSE(dialog.NoPrinter());
    EXPECT_EQ(dialog.Paper().WidthMm, 297);  // a wide board turns the paper
    EXPECT_FALSE(dialog.PreviewImage().isNull());
    dialog.SetRange(0, 2);
    dialog.SetLastSheetFirst(true);
    EXPECT_EQ(dialog.SheetCount(), 3);
    dialog.PrintBtnClick();
    EXPECT_EQ(dialog.PrintedSheets(), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(PdfPages(printers.path), 3);
    EXPECT_TRUE(board->DirtyFlags & 0x10);

    TPrintSettings stored;
    ASSERT_TRUE(ReadPrintSettings(board->PFile->Header, stored));
    EXPECT_EQ(stored.Range, 0);
    EXPECT_EQ(stored.RangeEnd, 2);
    EXPECT_TRUE(stored.LastSheetFirst);
}

TEST_F(PrintDialogTest, StoredSettingsComeBackAndShapeTheSheets) {
    TPrintSettings stored;
    stored.Type = 2;
    stored.Copies = 2;
    stored.Range = kPrintAllPages;
    while (board->PageCount() < 5) board->InsertPage(board->PageCount(), "", -1);
    WritePrintSettings(board->PFile->Header, stored);
    TPrinterF dialog(nullptr);
    dialog.FormActivate(*board);
    EXPECT_EQ(dialog.Settings().Type, 2);
    EXPECT_EQ(dialog.Settings().Copies, 2);
    // Four per sheet, five pages: two sheets.
    EXPECT_EQ(dialog.SheetCount(), 2);
    dialog.PrintBtnClick();
    EXPECT_EQ(PdfPages(printers.path), 2);
}

TEST_F(PrintDialogTest, WithoutAUsablePrinterThePreviewWorksOnA4AndPrintingIsRefused) {
    printers.broken = true;
    TPrinterF dialog(nullptr);
    dialog.FormActivate(*board);
    EXPECT_TRUE(dialog.NoPrinter());
    EXPECT_EQ(dialog.Paper().WidthMm, 210);
    EXPECT_EQ(dialog.Paper().HeightMm, 297);
    // The preview shows all of the A4 sheet at the largest whole percentage its box allows; the
    // test's 800 × 600 screen narrows the box from its designed 105 × 111 mm (A4 at 37 %).
    const auto* box = dialog.findChild<QScrollArea*>("ScrollBox");
    ASSERT_NE(box, nullptr);
    const double pixelsPerMm = 3.78;
    const auto fits = [&](double zoom) {
        return 210 * zoom * pixelsPerMm <= box->width() && 297 * zoom * pixelsPerMm <= box->height();
    };
    EXPECT_LT(box->width(), 397);
    EXPECT_TRUE(fits(dialog.Zoom())) << dialog.Zoom();
    EXPECT_FALSE(fits(dialog.Zoom() + 0.02)) << dialog.Zoom();
    EXPECT_TRUE(dialog.windowTitle().contains("選択中ﾌﾟﾘﾝﾀなし"));
    dialog.PrintBtnClick();
    EXPECT_EQ(ui.boxes.Texts(), (std::vector<std::string>{"ﾌﾟﾘﾝﾀが選択されていないため印刷出来ません。"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(printers.path)));
}

// A board without a name of its own (every new board's "_0") prints under its file's name, and
// one that has no file yet under the name its window gives it.
TEST_F(PrintDialogTest, ABoardWithoutANameOfItsOwnPrintsUnderItsFilesName) {
    printers.path.clear();  // a PDF printer that asks for the file
    struct Case {
        const char* boardName;
        std::string documentPath;
        const char* expected;
    };
    const Case cases[] = {
        {"_0", folder + "/授業.jpeg", "授業"},
        {"_0", "", "新規作成"},
        {"理科", folder + "/授業.jpeg", "理科"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        board->Name = c.boardName;
        TPrinterF dialog(nullptr);
        dialog.FormActivate(*board, c.documentPath);
        EXPECT_TRUE(dialog.windowTitle().startsWith(QString::fromUtf8("印刷 - ") +
                                                    QString::fromUtf8(c.expected) + " ("))
            << dialog.windowTitle().toStdString();
        printers.askedName.clear();
        dialog.PrintBtnClick();
        EXPECT_EQ(printers.askedName, c.expected);
    }
}

// The printer's own dialog runs with the print dialog off the top layer; the print dialog stays
// open and modal behind it, goes back on top, and takes the copies chosen there.
TEST_F(PrintDialogTest, ThePrinterSetUpLeavesThePrintDialogOpenOnTopWithTheChosenCopies) {
    TPrinterF dialog(nullptr);
    dialog.FormActivate(*board);
    bool onTopDuringSetUp = true;
    printers.setUp = [&](QPrinter& printer, QWidget*) {
        onTopDuringSetUp = dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        printer.setCopyCount(3);
        return true;
    };
    QPushButton* setUp = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "プリンタ設定") setUp = button;
    ASSERT_NE(setUp, nullptr);
    bool openAfterSetUp = false;
    QTimer::singleShot(0, &dialog, [&] {
        setUp->click();
        QTimer::singleShot(0, &dialog, [&] {
            openAfterSetUp = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
            dialog.reject();
        });
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(openAfterSetUp);
    EXPECT_FALSE(onTopDuringSetUp);
    EXPECT_TRUE(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.Settings().Copies, 3);
}

}  // namespace
}  // namespace tallisk::test
