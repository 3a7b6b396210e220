#pragma once
// The board list as the main window shows it: the listing of the folders, the generated board,
// its thumbnails, and the commands on its tiles and buttons (the board-operations dialog and the
// popup menu).
#include <cstdint>
#include <memory>
#include <string>

#include "files/OpenMenu.h"
#include "files/OpenMenuThumbnails.h"
#include "kinds/ExeServices.h"
#include "mainwindow/WindowNeighbours.h"

class QWidget;

namespace tallisk {

class TObj;

// The commands on a part of the list.
enum class TOpenMenuCommand { Open, OpenNewWindow, Delete, Rename, Shortcut };

// What the list needs of the main window.
class TOpenMenuHost {
public:
    virtual ~TOpenMenuHost() = default;
    virtual TObj* MenuBoard() = 0;
    // The open board is the list (nothing reacts to the list while it is off).
    virtual bool MenuShown() = 0;
    virtual void SetMenuShown(bool on) = 0;
    // The folder the boards are listed from.
    virtual std::string BaseFolder() = 0;
    // Ends the list's run; the window then opens the document it was told.
    virtual void EndMenuRun() = 0;
    virtual void PostMenuCommand(std::uint8_t code) = 0;
    virtual QWidget* DialogOwner() = 0;
    virtual void CloseWindow() = 0;
};

// The main window's command that shows the settings dialog for the list.
inline constexpr std::uint8_t kOpenMenuSettingsCommand = 61;

class TOpenMenuWindow {
public:
    explicit TOpenMenuWindow(TOpenMenuHost& host) : host_(host) {}

    // A new board named "一覧（更新日時順）", listed and built at its first page.
    std::unique_ptr<TObj> MakeMenuBoard();
    // Reads both folders again and rebuilds the list on the open board from its first page.
    void ListSettingsAndBoards();
    // The thumbnail cache emptied, then the list read again.
    void ReLoad();
    // Builds the shown page when it has no parts yet.
    void BuildShownPage();
    // One slice of thumbnail work; true when more is left.
    bool UpdateThumbnails(std::int32_t budgetMs = 100);
    // Command 61: the settings dialog, or the settings file chosen in the list; the list is read
    // again when the settings files changed.
    void ChangeSettingsFromOpenMenu();

    // --- what a click on a tile or button asks for ---
    void OpenFromMenu(const std::string& document, const std::string& settings);
    void ChangeSettings(const std::string& settingsFile);
    std::string AskFileToOpen();
    // After the list's run ended: the document to open (empty: none asked for, the window closes).
    std::string TakeNextDocument();

    // --- commands on a part ---
    // The board-operations dialog for the part (command 9).
    void ShowOperationsDialog(TObj& part);
    // The popup menu with open and open in a new window (Shift + right click), at a screen point.
    void ShowPopupMenu(TObj* part, std::int32_t screenX, std::int32_t screenY);
    void RunCommand(TOpenMenuCommand command, TObj* part);

    const TOpenMenuLists& Lists() const { return lists_; }
    TOpenMenuThumbnails& Thumbnails() { return thumbnails_; }

private:
    // The settings entries of the settings folder as the current settings file gives it.
    std::vector<std::string> ListSettings();
    // The part's file, asking for one on the open-file button; empty when there is none or the
    // dialog was cancelled ("settings" for the settings button).
    std::string TargetOf(TObj& part, TOpenMenuCommand command);

    TOpenMenuHost& host_;
    TOpenMenuLists lists_;
    TOpenMenuThumbnails thumbnails_;
    std::string nextDocument_;
    // The settings file chosen in the open-file dialog is taken by the next settings command.
    bool loadChosenSettings_ = false;
};

// The owner of the list's services: the launchers' road into the list, the window's popup on a
// part of it and the settings command.  Installed at start-up; answers through the main window.
class TOpenMenuLink final : public TExeOpenMenu, public TOpenMenuDialogs {
public:
    bool OpenMenuShown() override;
    void OpenFromMenu(const std::string& document, const std::string& settings) override;
    void ChangeSettings(const std::string& settingsFile) override;
    std::string AskFileToOpen() override;
    void ShowOpenMenuPopup(TObj& part) override;
};

}  // namespace tallisk
