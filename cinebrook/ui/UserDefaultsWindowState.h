#pragma once

#include <QString>
#include <Qt>

class QHeaderView;
class QSplitter;
class QWidget;

namespace cinebrook::userDefaultsExtension_ {

// The window and view state part of userDefaultsExtension_. Main thread only.

// Window frames ("rect..." keys). Nothing happens for a null window or the key "".
// Without a stored frame the window is centred on its screen; a stored frame that lies off
// every screen is moved onto the nearest one.
void setWindowRect(QWidget* window, const QString& key);
void setWindowPosition(QWidget* window, const QString& key);  // the stored origin only
void saveWindowRect(QWidget* window, const QString& key);

// Split positions: one frame per pane, in pane order.
void setSplitViewRect(QSplitter* splitView, const QString& key);
void saveSplitViewRect(QSplitter* splitView, const QString& key);

// Column state of a table: its shown columns left to right, as {"identifier", "width"}.
// A column's identifier is its horizontal header data under columnIdentifierRole.
constexpr int columnIdentifierRole = Qt::UserRole + 64;
void setTableColumnState(QHeaderView* header, const QString& key);
void saveTableColumnState(QHeaderView* header, const QString& key);

}  // namespace cinebrook::userDefaultsExtension_
