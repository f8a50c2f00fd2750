#include "HeadSplitView.h"

#include <algorithm>

namespace cinebrook {

// Both limits hold through the panes' minimum widths, which Qt applies to a dragged divider
// and to every resize alike; the divider's own width is taken from the right pane's side.
HeadSplitView::HeadSplitView(QWidget* first, QWidget* second, QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setChildrenCollapsible(false);
    first->setMinimumWidth(std::max(first->minimumWidth(), firstPaneMinimum));
    second->setMinimumWidth(std::max(second->minimumWidth(), secondPaneMinimum));
    addWidget(first);
    addWidget(second);
}

}  // namespace cinebrook
