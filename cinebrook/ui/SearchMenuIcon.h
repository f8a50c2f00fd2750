#pragma once

#include <QIcon>

namespace cinebrook {

// The picture of the search field's menu button: a magnifier with the small drop-down mark
// that says a menu opens there. Drawn here rather than taken from a desktop theme, which
// may have none.
QIcon searchMenuIcon();

}  // namespace cinebrook
