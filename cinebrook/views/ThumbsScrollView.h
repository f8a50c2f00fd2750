#pragma once

#include <QPointer>
#include <QScrollArea>

namespace cinebrook {

class ThumbsMatrix;

// The scroll view around the library grid, on a dark ground for its white titles. Files
// dropped beside the grid are handed to the grid as if dropped on it; a press beside the grid
// changes nothing.
class ThumbsScrollView : public QScrollArea {
    Q_OBJECT

public:
    explicit ThumbsScrollView(QWidget* parent = nullptr);

    // Puts the grid in; not owned by the caller afterwards.
    void setMatrix(ThumbsMatrix* matrix);
    ThumbsMatrix* matrix() const { return matrix_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrop(const QDropEvent& event) const;

    QPointer<ThumbsMatrix> matrix_;
};

}  // namespace cinebrook
