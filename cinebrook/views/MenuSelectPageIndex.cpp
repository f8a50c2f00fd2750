/*
 * Builds the page menu lazily: each aboutToShow runs createMenuItem, which clears the old actions,
 * reads the target's numbers, gets a window from pageWindow and adds one action per page.
 */
#include "MenuSelectPageIndex.h"

#include "MatrixPageTarget.h"

#include <QAction>

namespace cinebrook {

namespace {

constexpr int pagesBefore = 3;  // with the current one: four before the next
constexpr int pagesAfter = 6;

}  // namespace

MenuSelectPageIndex::MenuSelectPageIndex(MatrixPageTarget* viewTarget, QWidget* parent)
    : QMenu(parent), viewTarget_(viewTarget) {
    connect(this, &QMenu::aboutToShow, this, &MenuSelectPageIndex::createMenuItem);
}

MenuSelectPageIndex::PageWindow MenuSelectPageIndex::pageWindow(int startIndex, int totalResults, int pageSize) {
    PageWindow window;
    const int shownPage = pageSize > 0 ? startIndex / pageSize : 0;
    window.currentPage = shownPage + 1;
    // shownPage counts from 0, so the window runs from four pages before the 1-based current page
    // to five after. With 20 a page and 250 items, start 240 is page 13, low 9, high 18; 13 pages
    // shift both by 5, giving 4 to 13 plus page 1.
    int low = shownPage - pagesBefore;
    int high = shownPage + pagesAfter;
    // Start 0: low -3 becomes 1 and high 6 becomes 10, keeping ten pages.
    if (low <= 0) {
        high = high - low + 1;
        low = 1;
    }
    // No items: pages is 0, high is cut to 0 and the menu stays empty.
    window.pages = totalResults > 0 && pageSize > 0 ? (totalResults + pageSize - 1) / pageSize : 0;
    if (high > window.pages) {
        const int excess = high - window.pages;
        low -= excess;
        high -= excess;
        if (low <= 0) low = 1;
        high = window.pages;
    }
    window.lowPage = low;
    window.highPage = high;
    return window;
}

void MenuSelectPageIndex::createMenuItem() {
    clear();
    if (!viewTarget_) return;
    const PageWindow window = pageWindow(viewTarget_->startIndex(), viewTarget_->totalResults(), viewTarget_->maxResults());
    const auto addPage = [this, &window](int page) {
        QAction* item = addAction(QStringLiteral("Page %1").arg(page));
        item->setData(page);
        item->setCheckable(page == window.currentPage);
        item->setChecked(page == window.currentPage);
        // viewTarget_ is read when the page is chosen, so a setViewTarget after the build is
        // honoured.
        connect(item, &QAction::triggered, this, [this, page] {
            if (viewTarget_) viewTarget_->moveMatrixPage(page);
        });
    };
    if (window.lowPage > 1) {
        addPage(1);
        addSeparator();
    }
    for (int page = window.lowPage; page <= window.highPage; ++page) addPage(page);
    if (window.highPage < window.pages) {
        addSeparator();
        addPage(window.pages);
    }
}

}  // namespace cinebrook
