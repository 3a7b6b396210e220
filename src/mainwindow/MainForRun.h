#pragma once
#include <QMainWindow>

namespace tallisk {

// The program's single main window.  It edits and runs the open board.
class TMainForRunF : public QMainWindow {
public:
    explicit TMainForRunF(QWidget* parent = nullptr);
    ~TMainForRunF() override;
};

// The main window while it exists.
extern TMainForRunF* MainForRunF;

}  // namespace tallisk
