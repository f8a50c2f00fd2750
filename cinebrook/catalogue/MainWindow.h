#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QSplitter;

namespace cinebrook {

// The library window's shell: the File and Edit menus and the empty regions that the
// playlist tree, preview, search field, item table or grid and status line fill:
//   spvMain (side by side): [spvNavi (stacked): playlist | preview]
//                           [spvHead (side by side): search | head tools; result; status]
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    QAction* saveAction() const { return saveAction_; }
    QAction* quitAction() const { return quitAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }

    QSplitter* spvMain() const { return spvMain_; }
    QSplitter* spvNavi() const { return spvNavi_; }
    QSplitter* spvHead() const { return spvHead_; }
    QWidget* playlistRegion() const { return playlistRegion_; }
    QWidget* previewRegion() const { return previewRegion_; }
    QWidget* searchRegion() const { return searchRegion_; }
    QWidget* headToolsRegion() const { return headToolsRegion_; }
    QWidget* resultRegion() const { return resultRegion_; }
    QWidget* statusRegion() const { return statusRegion_; }

    // Asked when this window closes while no other window is shown; false keeps it open.
    // Nothing keeps a windowless process alive on Linux, so closing it is quitting.
    void setLastWindowCloseHandler(std::function<bool()> handler) { lastWindowCloseHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildRegions();
    bool isLastShownWindow() const;

    QAction* saveAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QSplitter* spvMain_ = nullptr;
    QSplitter* spvNavi_ = nullptr;
    QSplitter* spvHead_ = nullptr;
    QWidget* playlistRegion_ = nullptr;
    QWidget* previewRegion_ = nullptr;
    QWidget* searchRegion_ = nullptr;
    QWidget* headToolsRegion_ = nullptr;
    QWidget* resultRegion_ = nullptr;
    QWidget* statusRegion_ = nullptr;
    std::function<bool()> lastWindowCloseHandler_;
};

}  // namespace cinebrook
