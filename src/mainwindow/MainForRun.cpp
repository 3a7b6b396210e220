#include "mainwindow/MainForRun.h"

namespace tallisk {

TMainForRunF* MainForRunF = nullptr;

TMainForRunF::TMainForRunF(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tallisk"));
    resize(1024, 768);
    MainForRunF = this;
}

TMainForRunF::~TMainForRunF() {
    if (MainForRunF == this) MainForRunF = nullptr;
}

}  // namespace tallisk
