#pragma once

#include <QObject>
#include <QStringList>

namespace cinebrook::testing {

// Stands in for the desktop's file manager on a test's own session bus: records what it is
// asked to show.
class StubFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shownItems;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId);
};

}  // namespace cinebrook::testing
