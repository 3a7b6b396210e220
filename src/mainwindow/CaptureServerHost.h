#pragma once
// Runs the camera capture server inside a helper instance: its 5 ms timer, its socket, and the
// window's caption; closes the window when the server has no client left.
#include <QObject>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;
class QWidget;

namespace tallisk {

class TCaptureServerF;

class TCaptureServerHost : public QObject {
public:
    // `window` is the instance's main window, which serves as the server's window.
    explicit TCaptureServerHost(QWidget* window);
    ~TCaptureServerHost() override;
    // Starts serving the client of the text behind "/*2".
    void Start(const std::string& commandLineText);
    TCaptureServerF* Server() const { return server_.get(); }

private:
    void Step();
    void AfterEvent();

    QWidget* window_;
    std::unique_ptr<TCaptureServerF> server_;
    QTimer* timer_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tallisk
