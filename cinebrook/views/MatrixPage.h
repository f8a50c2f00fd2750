#pragma once

#include <algorithm>

namespace cinebrook {

// The page arithmetic of the paged grids, indices into the item list. A page's end may lie
// beyond the last item; the grid cuts it when it builds the page.
struct MatrixPage {
    int startIndex = 0;
    int endIndex = 0;
    bool isChangedPage = false;

    // The page holding the index (0 for a negative one), compared with the page shown now.
    static MatrixPage forIndex(int index, int pageSize, int totalResults, int shownStartIndex) {
        MatrixPage page;
        if (totalResults > 0 && pageSize > 0) {
            page.startIndex = (std::max(index, 0) / pageSize) * pageSize;
            page.endIndex = page.startIndex + pageSize - 1;
        }
        page.isChangedPage = page.startIndex != shownStartIndex;
        return page;
    }
    static int previousStartIndex(int startIndex, int pageSize) { return std::max(0, startIndex - pageSize); }
    // The same start when there is no next page.
    static int nextStartIndex(int startIndex, int pageSize, int lastIndex) {
        return startIndex + pageSize <= lastIndex ? startIndex + pageSize : startIndex;
    }
    static int startIndexOfPage(int page, int pageSize) { return pageSize * (page - 1); }
    // The numbers of the first and the last item shown, counted from 1, for the page's range
    // label; a page that shows no item (its end before its start) has neither: 0 and 0.
    static int firstShownNumber(int startIndex, int endIndex) { return endIndex < startIndex ? 0 : startIndex + 1; }
    static int lastShownNumber(int startIndex, int endIndex) { return endIndex < startIndex ? 0 : endIndex + 1; }
};

}  // namespace cinebrook
