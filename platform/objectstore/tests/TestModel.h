#pragma once

#include "ObjectContext.h"
#include "ObjectModel.h"

#include <QString>

#include <memory>

namespace platform::objectstore::testing {

// Two entities shaped like a media library: items in lists (many-to-many), lists in folder
// lists (one-to-many).
//   item: uniqueId, title (strings), size (64-bit), seconds (32-bit), hasImage, added (date);
//         lists <-> list.items
//   list: uniqueId, title, isFolder, index; parent <-> children, items <-> item.lists
std::shared_ptr<const ObjectModel> makeTestModel();

// A title holding what XML cannot carry: control characters, a lone surrogate, U+FFFF, and
// text that looks like the store's escapes.
QString awkwardTitle();

// Three lists (a folder holding one of them) and three items: one in two lists with a size
// of 3 GiB, one with awkwardTitle() in one list, one with unset attributes in none.
void fillSampleContents(ObjectContext& context);

// Every object with its values and relations (by uniqueId), one line each, in a fixed order,
// with strings spelt out unit by unit where they are not printable ASCII.
QString describeContents(const ObjectContext& context);

}  // namespace platform::objectstore::testing
