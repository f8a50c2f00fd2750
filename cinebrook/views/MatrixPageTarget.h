#pragma once

namespace cinebrook {

// A paged grid as its page menu sees it: where the shown page starts, how many items there
// are, how many a page holds, and the jump to a page counted from 1.
class MatrixPageTarget {
public:
    virtual int startIndex() const = 0;
    virtual int totalResults() const = 0;
    virtual int maxResults() const = 0;
    virtual void moveMatrixPage(int page) = 0;

protected:
    ~MatrixPageTarget() = default;
};

}  // namespace cinebrook
