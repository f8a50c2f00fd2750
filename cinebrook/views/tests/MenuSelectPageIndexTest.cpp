/*
 * Checks the page menu a paged grid offers. Each time the menu is about to show, it rebuilds its
 * entries from the target's start index, total and page size. It lists the first and last pages
 * and a run around the shown page, checks the shown one and separates gaps. Choosing an entry asks
 * the target to move to that page.
 */
#include "MatrixPageTarget.h"
#include "MenuSelectPageIndex.h"

#include <QAction>

#include <gtest/gtest.h>

#include <ostream>

namespace cinebrook::testing {
namespace {

// A paged grid reduced to what its page menu reads, noting the jumps asked of it.
class StandInPages : public MatrixPageTarget {
public:
    StandInPages(int startIndex, int totalResults, int pageSize) : start_(startIndex), total_(totalResults), size_(pageSize) {}
    int startIndex() const override { return start_; }
    int totalResults() const override { return total_; }
    int maxResults() const override { return size_; }
    // Records each requested page number, which counts from 1.
    void moveMatrixPage(int page) override { moves.push_back(page); }

    std::vector<int> moves;

private:
    int start_, total_, size_;
};

struct PageMenuCase {
    const char* what;
    int startIndex;
    int totalResults;
    int pageSize;
    QStringList items;  // "-" a separator, "*" before the checked page
};

void PrintTo(const PageMenuCase& c, std::ostream* out) { *out << c.what; }

class PageMenuTest : public ::testing::TestWithParam<PageMenuCase> {};

// Turns the menu into strings in the case's notation, so a whole menu compares in one expectation.
QStringList shownItems(const QMenu& menu) {
    QStringList items;
    for (const QAction* item : menu.actions())
        items.append(item->isSeparator() ? QStringLiteral("-") : (item->isChecked() ? QStringLiteral("*") : QString()) + item->text());
    return items;
}

TEST_P(PageMenuTest, ListsTheShownPageWithItsNeighboursAndBothEnds) {
    const PageMenuCase& c = GetParam();
    StandInPages pages(c.startIndex, c.totalResults, c.pageSize);
    MenuSelectPageIndex menu(&pages);
    emit menu.aboutToShow();
    EXPECT_EQ(shownItems(menu), c.items);
    // A second opening must give the same list, not append to the first.
    emit menu.aboutToShow();
    EXPECT_EQ(shownItems(menu), c.items) << "built anew each time it opens";
}

// Start 110 in pages of 10 is page 110 / 10 + 1 = 12, so the run is pages 8 to 17, with separators
// on both sides because pages 1 and 25 are not adjacent to it. At page 2 the run starts at 1 and
// meets the first page, so only one separator remains. With no items and a page size of 0, the
// menu stays empty.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageMenuTest,
    ::testing::Values(
        PageMenuCase{"25 pages at page 12", 110, 250, 10,
                     {"Page 1", "-", "Page 8", "Page 9", "Page 10", "Page 11", "*Page 12", "Page 13", "Page 14", "Page 15",
                      "Page 16", "Page 17", "-", "Page 25"}},
        PageMenuCase{"5 pages", 0, 45, 10, {"*Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}},
        PageMenuCase{"25 pages at page 2", 10, 250, 10,
                     {"Page 1", "*Page 2", "Page 3", "Page 4", "Page 5", "Page 6", "Page 7", "Page 8", "Page 9", "Page 10", "-",
                      "Page 25"}},
        PageMenuCase{"25 pages at the last", 240, 250, 10,
                     {"Page 1", "-", "Page 16", "Page 17", "Page 18", "Page 19", "Page 20", "Page 21", "Page 22", "Page 23",
                      "Page 24", "*Page 25"}},
        PageMenuCase{"everything on one page", 0, 7, 7, {"*Page 1"}},
        PageMenuCase{"no items", 0, 0, 0, {}}));

TEST(PageMenu, ChoosingAPageMovesTheGrid) {
    StandInPages pages(110, 250, 10);
    MenuSelectPageIndex menu(&pages);
    emit menu.aboutToShow();
    for (QAction* item : menu.actions())
        if (item->text() == QLatin1String("Page 25")) item->trigger();
    EXPECT_EQ(pages.moves, std::vector<int>{25});
}

}  // namespace
}  // namespace cinebrook::testing
