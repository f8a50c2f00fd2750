#pragma once

namespace cinebrook {

// What the column manager remembers of one header section: where the section stood when the
// manager was made (its home position, 0 = leftmost), so it can go back there when shown
// again, and whether it is shown now.
class ColumnHolder {
public:
    ColumnHolder(int order, int column) : order_(order), column_(column) {}

    int order() const { return order_; }
    void setOrder(int order) { order_ = order; }
    // The section's logical index in the header.
    int column() const { return column_; }
    bool isShow() const { return isShow_; }
    void setIsShow(bool isShow) { isShow_ = isShow; }

private:
    int order_;
    int column_;
    bool isShow_ = true;
};

}  // namespace cinebrook
