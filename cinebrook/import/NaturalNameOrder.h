#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

namespace cinebrook {

// File names in the order a file manager lists them: by the rules of the user's language,
// letters without regard to case and runs of digits by their value ("clip 2" before
// "clip 10"). The C locale has no such rules of its own; names then follow English ones.
// Names those rules hold equal keep an order by their characters, so a listing is the same
// at every run.
class NaturalNameOrder {
public:
    NaturalNameOrder();

    bool operator()(const QString& left, const QString& right) const;
    void sort(QStringList& names) const;

private:
    QCollator collator_;
};

}  // namespace cinebrook
