#pragma once

#include <QSplitter>

namespace cinebrook {

// Two panes side by side whose divider keeps the left pane at least 150 wide and the right one
// at least 105, when it is dragged and when the window is resized.
class HeadSplitView : public QSplitter {
    Q_OBJECT

public:
    static constexpr int firstPaneMinimum = 150;
    static constexpr int secondPaneMinimum = 105;

    HeadSplitView(QWidget* first, QWidget* second, QWidget* parent = nullptr);
};

}  // namespace cinebrook
