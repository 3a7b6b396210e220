#pragma once
// TQzExePanelF: the pen palette that opens on a second press of the active pen slot or the eraser.
// For a pen it picks the kind, size, colour and options; for the eraser its size or a clearing
// action; a second instance edits the shape pen's line settings.  It edits only the values the
// opener hands in (PenPalette.h holds the rules); the board tools store them.
#include <QDialog>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "board/ToolPanels.h"
#include "dialogs/PenPalette.h"
#include "dialogs/QzDialogRules.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QTimer;
class QToolButton;

namespace tallisk {

class TObj;
class TQzExePanelF;

// The 8 x 8 colour squares and the marker on the current colour.
class TColorSquares final : public QWidget {
public:
    static constexpr int kPitch = 32;
    static constexpr int kSide = 30;
    static constexpr int kMarker = 19;

    TColorSquares(TQzExePanelF& palette, QWidget* parent);
    // The centre of square `index` in this widget.
    QPoint SquareCentre(std::int32_t index) const;
    void MoveMarker(std::uint32_t color);
    std::int32_t MarkerRow() const { return markerRow_; }
    std::int32_t MarkerColumn() const { return markerColumn_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int32_t SquareAt(QPoint at) const;

    TQzExePanelF& palette_;
    std::int32_t markerRow_ = 0;
    std::int32_t markerColumn_ = 0;
};

class TQzExePanelF final : public QDialog {
public:
    explicit TQzExePanelF(QWidget* owner = nullptr);
    ~TQzExePanelF() override;

    // The palette's values: its mode, result, kind, size, options and colour (palette order).
    TPenPaletteState State;
    TEraserFacts Facts;
    TObj* CurrentObj = nullptr;

    void ResetState();

    // The controls, as a person meets them.
    QToolButton* TypeButton(std::int32_t n) const { return typeButtons_[static_cast<std::size_t>(n - 1)]; }
    QToolButton* SizeButton(std::int32_t index) const {
        return sizeButtons_[static_cast<std::size_t>(index)];
    }
    QToolButton* EraseSizeButton(std::int32_t index) const {
        return eraseSizeButtons_[static_cast<std::size_t>(index)];
    }
    QAbstractButton* EraserActionButton(TEraserAction action) const;
    QToolButton* PenOptionBtn = nullptr;
    QToolButton* PenOptionBtn2 = nullptr;
    QAbstractButton* PenConfigBtn = nullptr;
    QAbstractButton* PenConfigCancelBtn = nullptr;
    QGroupBox* PenSizeGroupBox = nullptr;
    TColorSquares* Colors = nullptr;
    QComboBox* PenShapeComboBox = nullptr;
    QComboBox* LineTypeComboBox = nullptr;
    QComboBox* LineWidthComboBox = nullptr;
    QComboBox* LineTrRateComboBox = nullptr;
    QCheckBox* LineToArrowCBox = nullptr;
    QAbstractButton* PenConfigResetBtn = nullptr;

    // Handlers; a type button 1..8 or a size index 0..7 (none: -1), both none to refresh.
    void PenTypeBtnClick(std::int32_t typeButton, std::int32_t sizeIndex);
    void PenOptionBtnClick();
    void PenOptionBtn2Click();
    void PenConfigBtnClick();
    void ColorPressed(std::int32_t square, bool rightButton);
    void ColorReleased(std::int32_t square);
    void EraseSizeBtnClick(std::int32_t size);
    void EraserActionClick(TEraserAction action);
    void LineConfigChange();
    void PenConfigResetBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildPenPanel();
    QWidget* BuildErasePanel();
    QWidget* BuildLinePanel();
    void CheckLayersEmpty();
    void UpdateTypeAndSizeButtons();
    void ShowSizeColumn();
    void ShowOptionButtons();
    void LoadLineSettings();
    void MouseCheck();

    QWidget* penPanel_ = nullptr;
    QWidget* erasePanel_ = nullptr;
    QWidget* linePanel_ = nullptr;
    std::array<QToolButton*, 8> typeButtons_{};
    std::array<QToolButton*, 8> sizeButtons_{};
    std::array<QToolButton*, 10> eraseSizeButtons_{};
    std::array<QAbstractButton*, 5> actionButtons_{};
    QAbstractButton* eraseCancel_ = nullptr;
    QTimer* mouseCheck_ = nullptr;
    TFloatingPanelCloser closer_;
    bool leftPressed_ = false;
    bool loading_ = false;
};

// The pen panel of the board tools: one palette, made on first use and kept.
class TPenPalettes final : public TPenPanel {
public:
    TPenPalettes();
    ~TPenPalettes() override;
    void ShowPenPanel(TPenPanelValues& values) override;
    bool PenPanelShown() override;
    // The palette, made when missing.
    TQzExePanelF& Palette();

private:
    std::unique_ptr<TQzExePanelF> palette_;
};

}  // namespace tallisk
