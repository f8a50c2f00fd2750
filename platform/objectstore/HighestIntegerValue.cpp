/*
 * Takes the largest value of one attribute over the objects, with each value turned into an
 * integer by integerReading.
 */
#include "HighestIntegerValue.h"

#include <algorithm>

namespace platform::objectstore {

namespace {

qint64 integerReading(const QVariant& value) {
    // Non-string values use QVariant's own conversion. Strings must be all digits first, so a sign
    // or spaces never reach toLongLong.
    if (value.metaType().id() != QMetaType::QString) return value.toLongLong();
    const QString text = value.toString();
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    qint64 number = text.toLongLong(&ok);
    return ok ? number : 0;
}

}  // namespace

qint64 highestIntegerValue(const std::vector<ObjectRef>& objects, QStringView key) {
    qint64 highest = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        qint64 reading = integerReading(objects[i]->value(key));
        // The first reading seeds the maximum, so negative integer values of -5 and -2 give -2,
        // not 0.
        highest = i == 0 ? reading : std::max(highest, reading);
    }
    return highest;
}

}  // namespace platform::objectstore
