/*
 * Turns a FileDialogRequest into calls of Qt's static file dialogs, which return only once the
 * user has answered. Filters makes the entries for both dialogs, and Save also carries the chosen
 * entry in and out as a number counted from 1.
 */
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

// "name|patterns|name|patterns" as Qt's filter entries "name (patterns)".  The program's names
// already say their patterns, so the dialog shows the names alone.
QStringList Filters(const std::string& filter) {
    // "Text|*.txt;*.log" becomes "Text (*.txt *.log)", since Qt parts patterns with spaces. A last
    // name without patterns is dropped.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return entries;
}

constexpr QFileDialog::Options kOptions = QFileDialog::HideNameFilterDetails;

}  // namespace

std::vector<std::string> QtFileDialogs::Open(const FileDialogRequest& request) {
    const QString title = QString::fromStdString(request.Title);
    const QString filter = Filters(request.Filter).join(";;");
    QWidget* owner = QApplication::activeWindow();
    std::vector<std::string> files;
    if (request.Multiple) {
        for (const QString& file :
             QFileDialog::getOpenFileNames(owner, title, Start(request), filter, nullptr, kOptions))
            files.push_back(file.toStdString());
    } else {
        const QString file =
            QFileDialog::getOpenFileName(owner, title, Start(request), filter, nullptr, kOptions);
        // Qt answers a cancelled dialog with an empty name, which becomes an empty list here.
        if (!file.isEmpty()) files.push_back(file.toStdString());
    }
    return files;
}

std::string QtFileDialogs::Save(const FileDialogRequest& request, std::int32_t& filterIndex) {
    const QStringList filters = Filters(request.Filter);
    // An index outside 1 to the number of entries preselects nothing and leaves the choice to the
    // dialog.
    QString chosen = filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1] : QString();
    const QString file =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(request.Title),
                                     Start(request), filters.join(";;"), &chosen, kOptions);
    // The dialog answers with the entry as it showed it: the name alone.
    qsizetype at = filters.indexOf(chosen);
    // The " (" makes the whole name match: "Text" finds "Text (*.txt)" but not "Text files
    // (*.txt)". Of entries with the same name the first wins.
    for (qsizetype i = 0; at < 0 && i < filters.size(); ++i)
        if (filters[i].startsWith(chosen + " (")) at = i;
    // With no match the caller's index stays as it was.
    if (at >= 0) filterIndex = static_cast<std::int32_t>(at) + 1;
    return file.toStdString();
}

}  // namespace tallisk::platform
