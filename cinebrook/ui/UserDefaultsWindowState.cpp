/*
 * Saves and restores window frames, splitter pane sizes and table column order and widths in the
 * preferences store, one key per window or view. Frames are stored as text made by rectText and
 * read back through rectFromText; splitters keep an array of such texts, one per pane; tables keep
 * an array of {"identifier", "width"} dictionaries. Each set function reads what the matching save
 * function wrote and quietly keeps the present layout when the stored value is missing or has the
 * wrong shape. Frames read back are first checked against the current screens, so a window never
 * opens entirely off screen.
 */
#include "UserDefaultsWindowState.h"

#include "Defaults.h"
#include "RectText.h"
#include "UserDefaultsExtension.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace cinebrook::userDefaultsExtension_ {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

std::string keyText(const QString& key) { return key.toStdString(); }

// Empty when nothing is stored under the key or when rectFromText yields no rectangle for the
// stored text.
std::optional<QRect> storedRect(const QString& key) {
    return rectFromText(QString::fromStdString(preferences().value(keyText(key)).toString()));
}

// A frame saved on a screen that is gone (a monitor unplugged) would open the window where
// nobody sees it: such a frame moves onto the nearest screen, as far as it must and no more.
QRect ontoNearestScreen(const QRect& frame) {
    // The frame is returned unchanged as soon as any screen's available area overlaps it.
    // Otherwise the screen whose centre lies nearest the frame's centre is picked, by squared
    // distance in 64 bits so that large offsets cannot overflow.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect nearest;
    qint64 nearestDistance = -1;
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        if (area.intersects(frame)) return frame;
        const QPoint offset = frame.center() - area.center();
        const qint64 distance = qint64{offset.x()} * offset.x() + qint64{offset.y()} * offset.y();
        if (nearestDistance < 0 || distance < nearestDistance) {
            nearest = area;
            nearestDistance = distance;
        }
    }
    // With no screens at all there is nothing to move onto.
    if (nearestDistance < 0) return frame;
    QRect moved = frame;
    // QRect::right() is left + width - 1, hence the +1. For example, an 800x600 frame at (3000,
    // 100) with the nearest area at (0, 0, 1920x1080) gets left = max(0, min(3000, 1920 - 800)) =
    // 1120, and top stays 100. A frame wider than the area is pinned to the area's left edge by
    // the outer max.
    moved.moveLeft(std::max(nearest.left(), std::min(frame.left(), nearest.right() + 1 - frame.width())));
    moved.moveTop(std::max(nearest.top(), std::min(frame.top(), nearest.bottom() + 1 - frame.height())));
    return moved;
}

// Keeps the window's size and centres it on the available area of its screen. Nothing happens
// while the window has no screen.
void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    QRect frame = window->geometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->setGeometry(frame);
}

// The logical index of the header section with that identifier, -1 when there is none.
int sectionWithIdentifier(const QHeaderView& header, const QString& identifier) {
    // Scans logical indexes in order, so when two sections share an identifier the lower one is
    // found.
    for (int logical = 0; logical < header.count(); ++logical)
        if (header.model()->headerData(logical, header.orientation(), columnIdentifierRole).toString() == identifier)
            return logical;
    return -1;
}

// position is the next visual slot to fill. An entry without a string identifier, or naming no
// section, is skipped and does not use up a slot. The width is optional.
void restoreColumn(QHeaderView& header, const Dictionary& column, int& position) {
    auto identifier = column.find("identifier");
    if (identifier == column.end() || !identifier->second.asString()) return;
    const int logical = sectionWithIdentifier(header, QString::fromStdString(*identifier->second.asString()));
    if (logical < 0) return;
    // Keeps moveSection within the existing visual range when the stored list has more entries
    // than the header has sections.
    if (position <= header.count() - 1) header.moveSection(header.visualIndex(logical), position);
    ++position;
    if (auto width = column.find("width"); width != column.end()) header.resizeSection(logical, static_cast<int>(width->second.toInteger()));
}

// The panes without a stored frame share what the restored ones leave of the splitter, in
// their present proportions, so that the restored ones get their sizes exactly.
void giveRestToOtherPanes(QList<int>& sizes, const std::vector<bool>& restored, const QList<int>& current) {
    // Example: current sizes 200, 300 and 500 (total 1000) with pane 0 restored to 400 gives taken
    // 400 and others 800, so pane 1 gets 300*600/800 = 225 and pane 2 gets 500*600/800 = 375.
    long long total = 0, taken = 0, others = 0;
    for (qsizetype i = 0; i < current.size(); ++i) {
        total += current[i];
        if (restored[static_cast<std::size_t>(i)]) taken += sizes[i];
        else others += current[i];
    }
    // Nothing is rescaled when the unrestored panes have no size, or when the restored panes
    // already take the whole splitter.
    if (others <= 0 || taken >= total) return;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        if (!restored[static_cast<std::size_t>(i)]) sizes[i] = static_cast<int>(current[i] * (total - taken) / others);
}

}  // namespace

void setWindowRect(QWidget* window, const QString& key) {
    if (!window || key.isEmpty()) return;
    if (std::optional<QRect> frame = storedRect(key)) window->setGeometry(ontoNearestScreen(*frame));
    else centreOnScreen(window);
}

// Only the stored top-left corner is used; the window keeps its present size before being moved
// onto a screen.
void setWindowPosition(QWidget* window, const QString& key) {
    if (!window || key.isEmpty()) return;
    if (std::optional<QRect> frame = storedRect(key))
        window->setGeometry(ontoNearestScreen(QRect(frame->topLeft(), window->size())));
    else centreOnScreen(window);
}

void saveWindowRect(QWidget* window, const QString& key) {
    if (!window || key.isEmpty()) return;
    // The whole geometry is stored, so a later setWindowPosition can reuse the same key.
    preferences().setValue(keyText(key), rectText(window->geometry()).toStdString());
}

void setSplitViewRect(QSplitter* splitView, const QString& key) {
    if (!splitView) return;
    const Value stored = preferences().value(keyText(key));
    const Array* frames = stored.asArray();
    if (!frames) return;
    QList<int> sizes = splitView->sizes();
    std::vector<bool> restored(static_cast<std::size_t>(sizes.size()), false);
    // Stops at whichever ends first, the panes or the stored frames. Extra stored frames are
    // ignored, and a pane whose text does not parse keeps its share of the remaining space.
    for (int i = 0; i < splitView->count() && static_cast<std::size_t>(i) < frames->size(); ++i) {
        std::optional<QRect> frame = rectFromText(QString::fromStdString((*frames)[static_cast<std::size_t>(i)].toString()));
        if (!frame) continue;
        // Only the dimension along the split axis is used: width for a horizontal splitter, height
        // otherwise.
        sizes[i] = splitView->orientation() == Qt::Horizontal ? frame->width() : frame->height();
        restored[static_cast<std::size_t>(i)] = true;
    }
    // Passes a fresh sizes() call because the local list has already been overwritten with the
    // restored values.
    giveRestToOtherPanes(sizes, restored, splitView->sizes());
    splitView->setSizes(sizes);
}

void saveSplitViewRect(QSplitter* splitView, const QString& key) {
    if (!splitView) return;
    if (splitView->count() == 0) {
        // A splitter without panes leaves no key behind rather than an empty array.
        preferences().removeValue(keyText(key));
        return;
    }
    Array frames;
    for (int i = 0; i < splitView->count(); ++i) frames.push_back(rectText(splitView->widget(i)->geometry()).toStdString());
    preferences().setValue(keyText(key), frames);
}

// Stored columns take visual slots 0, 1, 2… in stored order. moveSection shifts the columns that
// are not listed to the right of them.
void setTableColumnState(QHeaderView* header, const QString& key) {
    if (!header || !header->model()) return;
    std::optional<Array> columns = defaultArrayValue(key);
    if (!columns) return;
    int position = 0;
    // Entries that are not dictionaries are skipped.
    for (const Value& column : *columns)
        if (const Dictionary* entry = column.asDictionary()) restoreColumn(*header, *entry, position);
}

void saveTableColumnState(QHeaderView* header, const QString& key) {
    if (!header || !header->model()) return;
    Array columns;
    // Walks in visual order, so the stored list matches what the user sees from left to right;
    // hidden sections are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical)) continue;
        const QString identifier = header->model()->headerData(logical, header->orientation(), columnIdentifierRole).toString();
        columns.push_back(Dictionary{{"identifier", identifier.toStdString()}, {"width", header->sectionSize(logical)}});
    }
    // With every section hidden, the key is removed instead of storing an empty array.
    if (columns.empty()) preferences().removeValue(keyText(key));
    else preferences().setValue(keyText(key), columns);
}

}  // namespace cinebrook::userDefaultsExtension_
