#include "platform/qt/QtFileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace tallisk::platform {

namespace {

QString Start(const FileDialogRequest& request) {
    const QString folder = QString::fromStdString(request.Folder);
    if (request.FileName.empty()) return folder;
    const QString name = QString::fromStdString(request.FileName);
    return folder.isEmpty() ? name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> QtFileDialogs::Open(const FileDialogRequest& request) {
    const QString title = QString::fromStdString(request.Title);
    const QString filter = QString::fromStdString(request.Filter);
    QWidget* owner = QApplication::activeWindow();
    std::vector<std::string> files;
    if (request.Multiple) {
        for (const QString& file : QFileDialog::getOpenFileNames(owner, title, Start(request), filter))
            files.push_back(file.toStdString());
    } else {
        const QString file = QFileDialog::getOpenFileName(owner, title, Start(request), filter);
        if (!file.isEmpty()) files.push_back(file.toStdString());
    }
    return files;
}

std::string QtFileDialogs::Save(const FileDialogRequest& request) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(request.Title),
                                        Start(request), QString::fromStdString(request.Filter))
        .toStdString();
}

}  // namespace tallisk::platform
