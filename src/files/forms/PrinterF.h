#pragma once
// The print dialog: a preview of one sheet on the left, the settings on the right.  The settings
// live in the board file's header; one drawing routine serves the preview and the printer.
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "files/PrintLayout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;
class QTimer;

namespace tallisk {

class TObj;

// What the board gives the layout: sizes, pages and the direct children.
TPrintBoardInfo PrintBoardInfo(TObj& board);

class TPrinterF final : public QDialog {
public:
    explicit TPrinterF(QWidget* parent);
    ~TPrinterF() override;

    // Reads the board's stored settings (or the defaults) and draws the first sheet; the board's
    // file names it where the board has no name of its own.
    void FormActivate(TObj& board, const std::string& documentPath = {});
    // Stores the settings into the board file's header.
    void FormDeactivate();
    void SetDefaultButtonClick();
    void PrintBtnClick();
    void UpdatePreview();
    // Where the keys that the dialog's controls leave alone go: the board's shortcuts (set by the
    // main window).  Escape and Enter stay the dialog's own.
    std::function<void(const QKeyEvent&)> KeyToBoard;

    // --- what tests and the printing read ---
    const TPrintSettings& Settings() const { return settings_; }
    TPaperSize Paper() const { return paper_; }
    double Zoom() const { return zoom_; }
    std::int32_t SheetCount() const { return sheets_; }
    bool NoPrinter() const { return noPrinter_; }
    const QImage& PreviewImage() const { return preview_; }
    // Sheets in the order they were last sent to the printer.
    const std::vector<std::int32_t>& PrintedSheets() const { return printed_; }
    void SetZoom(double zoom);
    void SetSheet(std::int32_t sheet);
    void SetPrintType(std::int32_t type);
    void SetRange(std::int32_t first, std::int32_t last);
    void SetLastSheetFirst(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildForm();
    void ReadControls();
    void LoadSettingsIntoControls(const TPrintSettings& settings);
    void ReadPaper();
    void ChoosePrinter(std::int32_t index);
    void SheetEvent();
    void StartTimer();
    void UpdateImageSize();
    // The zoom that shows the whole sheet in the preview box.
    double FittingZoom() const;
    // Draws band `band` of `bands` of the current sheet, onto the printer's page or the preview.
    void RenderSheet(QPrinter* printer, QPainter* page, std::int32_t band, std::int32_t bands);
    QImage PagePicture(std::int32_t entry, std::int32_t width, std::int32_t height, bool partList);

    TObj* board_ = nullptr;
    std::string name_;  // what the title, the job and a PDF file are named
    TPrintSettings settings_;
    TPaperSize paper_;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
    std::int32_t sheet_ = 0;
    std::int32_t sheets_ = 1;
    double zoom_ = 1.0;
    bool noPrinter_ = false;
    bool rendering_ = false;
    bool ready_ = false;
    bool cancel_ = false;
    bool inSheet_ = false;
    std::int32_t printerIndex_ = 0;
    std::unique_ptr<QPrinter> printer_;
    std::int32_t cachedEntry_ = -1;
    QImage cached_;
    QImage preview_;
    std::vector<std::int32_t> printed_;

    QLineEdit* PrinterNameEdit = nullptr;
    QSpinBox* OutputNumEdit = nullptr;
    QPushButton* PrinterSetupBtn = nullptr;
    QComboBox* PrintTypeComboBox = nullptr;
    QSpinBox* TextSizeEdit = nullptr;
    QComboBox* PrintPageNoComboBox = nullptr;
    QRadioButton* SizeButtons[4] = {};
    QSpinBox* LeftSpaceEdit = nullptr;
    QSpinBox* TopSpaceEdit = nullptr;
    QSpinBox* RightSpaceEdit = nullptr;
    QSpinBox* BottomSpaceEdit = nullptr;
    QRadioButton* Print1PageRBtn = nullptr;
    QRadioButton* PrintAllPageRBtn = nullptr;
    QRadioButton* PrintSelectPageRBtn = nullptr;
    QComboBox* StartPageComboBox = nullptr;
    QComboBox* EndPageComboBox = nullptr;
    QCheckBox* LastPageTo1stPagePrintCBox = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QLabel* Image = nullptr;
    QScrollBar* ZoomScrollBar = nullptr;
    QLabel* ZoomLabel = nullptr;
    QScrollBar* PageScrollBar = nullptr;
    QLabel* PageLabel = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* SetDefaultButton = nullptr;
    QTimer* UpDateTimer = nullptr;
};

}  // namespace tallisk
