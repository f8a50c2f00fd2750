#pragma once

#include <QMenu>

namespace cinebrook {

class MatrixPageTarget;

// The "Page %d" jump menu of a paged grid, rebuilt each time it opens: up to ten consecutive
// pages around the shown one (four before it, five after), plus the first and the last page
// when they lie outside that window, the shown page checked. Choosing a page moves the grid.
class MenuSelectPageIndex : public QMenu {
    Q_OBJECT

public:
    // The pages listed, and where the separators go.
    struct PageWindow {
        int currentPage = 1;
        int lowPage = 1;
        int highPage = 0;  // below lowPage: no pages
        int pages = 0;
    };

    explicit MenuSelectPageIndex(MatrixPageTarget* viewTarget, QWidget* parent = nullptr);

    void setViewTarget(MatrixPageTarget* viewTarget) { viewTarget_ = viewTarget; }
    static PageWindow pageWindow(int startIndex, int totalResults, int pageSize);
    void createMenuItem();

private:
    MatrixPageTarget* viewTarget_;
};

}  // namespace cinebrook
