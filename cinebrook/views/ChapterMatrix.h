#pragma once

#include "ChapterListEntry.h"
#include "MatrixView.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace cinebrook {

// The chapter window's grid: every chapter of the item in the player, in four columns of
// square cells, without pages, scrolled by the enclosing scroll view. It keeps a single
// selection of its own (clamped to the chapters), moves it by 4 and 1 with the arrows, calls
// back to play on Return and a double-click, and is built again on "itemChapterDidChanged".
// A press selects and then goes on to the window, which moves itself. The chapters, whether
// new ones can be made and the playing come from the window's controller through callbacks.
// Main thread only.
class ChapterMatrix : public MatrixView {
    Q_OBJECT

public:
    static constexpr int chapterColumns = 4;

    struct Callbacks {
        std::function<std::vector<ChapterListEntry>()> chapterList;
        std::function<bool()> canCreateChapter;
        std::function<void()> playItemChapter;  // plays from the selected chapter
    };

    explicit ChapterMatrix(QWidget* parent = nullptr);
    ~ChapterMatrix() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    // Not owned; any may be null. The play button gets the space bar.
    void setControls(QAbstractButton* btnPlay, QAbstractButton* btnAdd, QAbstractButton* btnRemove, QAbstractButton* btnGear);

    // Builds every chapter anew, then marks and buttons.
    void changeMatrix();
    void clearMatrix();
    void itemChapterDidChanged();

    const std::optional<ChapterListEntry>& selectedObject() const { return selectedObject_; }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    int startIndex() const { return startIndex_; }
    int endIndex() const { return endIndex_; }
    QSizeF calcCellSize() const;

    void selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) override;
    bool selectIndexCell(int index);

protected:
    std::unique_ptr<MatrixCell> makeBlankCell() const override;
    void contentResized() override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createMatrix(int startIndex);
    void updateSelectedCell();
    void changeButtonEnable();
    void handleMouseDown(QMouseEvent* event, bool isDoubleClick);
    int lastIndex() const { return static_cast<int>(chapters_.size()) - 1; }

    Callbacks callbacks_;
    QPointer<QAbstractButton> btnPlay_;
    QPointer<QAbstractButton> btnAdd_;
    QPointer<QAbstractButton> btnRemove_;
    QPointer<QAbstractButton> btnGear_;
    std::vector<ChapterListEntry> chapters_;  // as last built
    std::optional<ChapterListEntry> selectedObject_;
    int selectedIndex_ = 0;
    int startIndex_ = 0;
    int endIndex_ = 0;
    std::uint64_t chapterObserver_ = 0;  // a token of the default notification centre
};

}  // namespace cinebrook
