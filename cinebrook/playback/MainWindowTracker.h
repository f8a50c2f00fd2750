#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace cinebrook {

// Stands for the desktop's notion of the main window: the last activated window of the program
// that is an ordinary window. Dialogs, alerts and floating tool windows take the keyboard
// without becoming main; a main window that is hidden is main no longer. Main thread only.
class MainWindowTracker : public QObject {
    Q_OBJECT

public:
    explicit MainWindowTracker(QObject* parent = nullptr);

    QWidget* mainWindow() const;

signals:
    void mainWindowChanged();

private:
    void windowActivated(QWindow* window);

    QPointer<QWidget> mainWindow_;
};

}  // namespace cinebrook
