// The board's dialogs keep their hints off an open drop-down list: every list of a dialog
// switches the application's hints off while it is open and on again when it closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/InputDlg.h"
#include "dialogs/QzExePanel.h"
#include "dialogs/QzExePanel2.h"
#include "dialogs/QzExePanel3.h"
#include "files/forms/PrinterF.h"
#include "platform/Hints.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace list_hints_test {

class RecordedHints final : public platform::HintServiceNone {
public:
    std::vector<bool> calls;
    void SuppressHints(bool on) override { calls.push_back(on); }
};

struct Dialog {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

TEST(ListHintsTest, EveryListOfTheBoardsDialogsSwitchesTheHintsOffWhileOpen) {
    RecordedHints hints;
    platform::ServiceInstallations installed;
    installed.Install<platform::HintService>(hints);
    const Dialog dialogs[] = {
        {"pen palette", [] { return std::make_unique<TQzExePanelF>(nullptr); }},
        {"multi-panel dialog", [] { return std::make_unique<TQzExePanel2F>(nullptr); }},
        {"edit panel", [] { return std::make_unique<TQzExePanel3F>(nullptr); }},
        {"input dialog", [] { return std::make_unique<TInputDlgF>(nullptr); }},
        {"print dialog", [] { return std::make_unique<TPrinterF>(nullptr); }},
    };
    for (const Dialog& d : dialogs) {
        const std::unique_ptr<QWidget> form = d.make();
        const QList<QComboBox*> boxes = form->findChildren<QComboBox*>();
        EXPECT_FALSE(boxes.isEmpty()) << d.name;
        for (QComboBox* box : boxes) {
            // A list that is filled when the dialog shows opens only with something in it.
            if (box->count() == 0) box->addItem("0");
            hints.calls.clear();
            box->showPopup();
            EXPECT_EQ(hints.calls, std::vector<bool>{true})
                << d.name << ": " << box->objectName().toStdString();
            box->hidePopup();
            EXPECT_EQ(hints.calls, (std::vector<bool>{true, false}))
                << d.name << ": " << box->objectName().toStdString();
        }
    }
}

}  // namespace list_hints_test
}  // namespace tallisk
