#pragma once

#include "ManagedObject.h"
#include "MatrixCell.h"

namespace cinebrook {

// A cell that draws a library item: its title, play time and label colour, and its thumbnail
// (or the sound or no-image picture), decoded by the shared thumbnail cache's workers. It holds the record without owning it in the store's
// sense: a record deleted while shown draws nothing.
class RecordMatrixCell : public MatrixCell {
public:
    using ObjectRef = platform::objectstore::ObjectRef;

    RecordMatrixCell(ObjectRef itemObject, int itemIndex, bool isEnabled, bool isExist);

    const ObjectRef& itemObject() const { return itemObject_; }
    void setItemObject(ObjectRef itemObject) { itemObject_ = std::move(itemObject); }

protected:
    bool hasItem() const override;
    ItemFacts itemFacts() const override;
    QIcon itemImage() const override;
    std::optional<QIcon> itemImageIfReady() const override;
    // The item's picture shrunk into the thumbnail box, as its thumbnail was made.
    QSize placeholderSize() const override;

private:
    ObjectRef itemObject_;
};

}  // namespace cinebrook
