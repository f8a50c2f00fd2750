#pragma once

#include <QString>

#include <QtGlobal>

namespace cinebrook {

// One chapter of the item loaded in the player, as the chapter window lists it and the chapter
// grid draws it: the picture is found by the item and chapter identifiers, the placeholder
// chosen by the play time and the picture flag of the item.
struct ChapterListEntry {
    int index = 0;        // position in the list, from 0
    QString uniqueId;     // the item's identifier
    QString chapterId;    // the start second as decimal text
    QString title;        // the start second as time text
    int timeSec = 0;
    qint64 playTime = 0;  // the item's
    bool hasImage = false;

    bool operator==(const ChapterListEntry&) const = default;
};

}  // namespace cinebrook
