// The toolkit's file dialogs as the person sees them: each kind of file is listed under the
// program's own name for it, which already names its patterns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/qt/QtFileDialogs.h"

namespace tallisk::platform {
namespace qt_file_dialogs_test {

// The file-type list of the dialog that is shown next, with the shown entry marked "*"; the
// dialog is cancelled once it is read, or, given a file, the file is chosen under the last type.
QStringList ShownFileTypes(const std::function<void()>& open, const QString& choose = {}) {
    QStringList shown;
    QTimer poll;
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || done) return;
        done = true;
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        for (int i = 0; types && i < types->count(); ++i)
            shown << (i == types->currentIndex() ? "*" : "") + types->itemText(i);
        if (choose.isEmpty() || !types) return dialog->reject();
        types->setCurrentIndex(types->count() - 1);
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(choose);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    poll.start(20);
    open();
    return shown;
}

TEST(QtFileDialogsTest, EachFileTypeShowsUnderTheProgramsOwnNameOnce) {
    qputenv("QT_FILE_DIALOG_NATIVE", "0");
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QtFileDialogs dialogs;
    FileDialogRequest request;
    request.Title = "保存";
    request.Filter = "JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|PNG画像ﾌｧｲﾙ(*.png)|*.png|全てのﾌｧｲﾙ (*.*)|*";
    std::int32_t index = 2;
    EXPECT_EQ(ShownFileTypes([&] { dialogs.Save(request, index); }).join('|').toStdString(),
              "JPEG部品ﾌｧｲﾙ (*.jpeg)|*PNG画像ﾌｧｲﾙ(*.png)|全てのﾌｧｲﾙ (*.*)");
    EXPECT_EQ(index, 2) << "a cancelled dialog keeps the chosen entry";
    EXPECT_EQ(ShownFileTypes([&] { dialogs.Open(request); }).join('|').toStdString(),
              "*JPEG部品ﾌｧｲﾙ (*.jpeg)|PNG画像ﾌｧｲﾙ(*.png)|全てのﾌｧｲﾙ (*.*)");
    // The type the person chose comes back by its place in the list.
    const QString file = QDir::temp().filePath("chosen.any");
    std::string saved;
    ShownFileTypes([&] { saved = dialogs.Save(request, index); }, file);
    EXPECT_EQ(saved, file.toStdString());
    EXPECT_EQ(index, 3);
}

}  // namespace qt_file_dialogs_test
}  // namespace tallisk::platform
