#include "ArrayController.h"
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "ItemSearchQuery.h"
#include "ScriptedAlertPresenter.h"
#include "SearchMenuEntry.h"

#include <functional>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;
using platform::objectstore::SortDescriptor;


// Titles, paths and types where case folding, accents, signs that fold to ASCII letters,
// characters beyond the BMP and ASCII look-alikes meet the words typed below.
const std::vector<QString>& titles() {
    static const std::vector<QString> texts = {
        QStringLiteral("Holiday Rome 2019"),       QStringLiteral("holiday in ROME"),
        QStringLiteral("Rome, a holiday"),         QStringLiteral("HOLIDAY"),
        QString::fromUtf16(u"Crème Brûlée"),       QString::fromUtf16(u"CRÈME brûlée holiday"),
        QString::fromUtf16(u"creme brulee"),       QString::fromUtf16(u"\u212Aelvin scale"),
        QStringLiteral("kelvin"),                  QString::fromUtf16(u"Stra\u00dfe"),
        QStringLiteral("STRASSE"),                 QString::fromUtf16(u"\U00010400\U00010401 deseret"),
        QString::fromUtf16(u"\U00010428x"),        QString::fromUtf16(u"\u03a3\u03b9\u03c3\u03c5\u03c6\u03bf\u03c2"),
        QString::fromUtf16(u"\u0130stanbul trip"), QStringLiteral("back\\slash 'quoted'"),
        QString(),                                 QStringLiteral("holidayrome")};
    return texts;
}

const std::vector<QString>& paths() {
    static const std::vector<QString> texts = {
        QStringLiteral("/home/anna/Movies/Holiday/Rome/clip.mp4"), QStringLiteral("/home/bert/Videos/trip.MOV"),
        QString::fromUtf16(u"/home/chlo\u00e9/Cr\u00e8me/holiday.mkv"), QStringLiteral("/srv/archive/rome.avi"),
        QString::fromUtf16(u"/home/eva/\U00010400/k.webm"),          QString()};
    return texts;
}

const std::vector<QString>& types() {
    static const std::vector<QString> texts = {QStringLiteral("MPEG-4 movie"), QStringLiteral("Windows Media video"),
                                               QStringLiteral("Matroska video"), QString::fromUtf16(u"Vid\u00e9o Romaine"),
                                               QString()};
    return texts;
}

// One step of someone using the search field: the menu choice and the field's text after
// a keystroke, and anything that happens to the library or the order just before it.
struct Keystroke {
    int menu;
    QString text;
    std::function<void()> before = {};
};

// A library large enough to be searched on several threads.
class SearchAsYouTypeTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        context_ = delegate_.managedObjectContext();
        const std::size_t count = ArrayController::parallelMatchMinimum + 1234;
        for (std::size_t i = 0; i < count; ++i) {
            ObjectRef record = context_->insertObject(u"filelist");
            const QString& title = titles()[i % titles().size()];
            if (!title.isNull()) record->setValue(u"title", i % 4 ? title : title + QStringLiteral(" %1").arg(i));
            const QString& path = paths()[i * 7 % paths().size()];
            if (!path.isNull()) record->setValue(u"filePath", path);
            const QString& type = types()[i * 3 % types().size()];
            if (!type.isNull()) record->setValue(u"fileTypeName", type);
        }
        context_->processPendingChanges();
        filelist_.setContext(context_);
        filelist_.setSortDescriptors({{QStringLiteral("title"), true}});
    }

    // What a plain search gives: every record in the context's order, each asked the
    // predicate itself.
    std::vector<ObjectRef> plainSearch(const std::optional<Predicate>& filter) const {
        std::vector<ObjectRef> found;
        for (const ObjectRef& record : context_->fetch({QStringLiteral("filelist"), std::nullopt, filelist_.sortDescriptors()}))
            if (!filter || filter->matches(*record)) found.push_back(record);
        return found;
    }

    void type(const std::vector<Keystroke>& keystrokes) {
        for (const Keystroke& keystroke : keystrokes) {
            if (keystroke.before) keystroke.before();
            const std::optional<Predicate> filter =
                ItemSearchQuery(keystroke.text, searchedAttributes(keystroke.menu)).predicate();
            filelist_.setFilterPredicate(filter);
            const std::vector<ObjectRef> expected = plainSearch(filter);
            EXPECT_EQ(filelist_.arrangedObjects().size(), expected.size())
                << "menu " << keystroke.menu << ": \"" << qPrintable(keystroke.text) << '"';
            EXPECT_TRUE(filelist_.arrangedObjects() == expected)
                << "menu " << keystroke.menu << ": \"" << qPrintable(keystroke.text) << '"';
        }
    }

    ScriptedAlertPresenter alerts_;
    Cinebrook_AppDelegate delegate_{alerts_};
    ObjectContext* context_ = nullptr;
    ArrayController filelist_{QStringLiteral("filelist")};
};

std::vector<Keystroke> typing(int menu, const QString& text) {
    std::vector<Keystroke> keystrokes;
    for (qsizetype length = 1; length <= text.size(); ++length) keystrokes.push_back({menu, text.left(length)});
    return keystrokes;
}

std::vector<Keystroke> operator+(std::vector<Keystroke> first, const std::vector<Keystroke>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(SearchAsYouTypeTest, EachMenuChoiceFindsWhatThePlainSearchFinds) {
    for (int menu : {searchMenuAll, searchMenuTitle, searchMenuPath, searchMenuType})
        type(typing(menu, QStringLiteral("holiday rome 2019")) + typing(menu, QStringLiteral("video rom")));
}

// Shortened, retyped in other case, words swapped, blanks doubled, a menu change with the
// same text: each may widen the matches again.
TEST_F(SearchAsYouTypeTest, EditsOfTheTextFindWhatThePlainSearchFinds) {
    type(typing(searchMenuAll, QStringLiteral("holiday ro")) +
         std::vector<Keystroke>{{searchMenuAll, QStringLiteral("holiday r")},
                                {searchMenuAll, QStringLiteral("holiday")},
                                {searchMenuAll, QStringLiteral("Holiday")},
                                {searchMenuAll, QStringLiteral("HOLIDAY rome")},
                                {searchMenuAll, QStringLiteral("rome holiday")},
                                {searchMenuAll, QStringLiteral("rome  holiday  ")},
                                {searchMenuTitle, QStringLiteral("rome holiday")},
                                {searchMenuPath, QStringLiteral("rome holiday")},
                                {searchMenuType, QStringLiteral("rome holiday")},
                                {searchMenuAll, QStringLiteral("rome holidayx")},
                                {searchMenuAll, QStringLiteral("rome holiday")},
                                {searchMenuAll, QString()},
                                {searchMenuAll, QStringLiteral("back\\")},
                                {searchMenuAll, QStringLiteral("back\\slash '")}});
}

// Words beyond ASCII, and ASCII words that only Unicode case folding finds in them (the
// Kelvin sign is a K), including characters of two UTF-16 units in either case; a pasted
// lone half of one finds less than the whole character does.
TEST_F(SearchAsYouTypeTest, WordsBeyondAsciiFindWhatThePlainSearchFinds) {
    type(typing(searchMenuAll, QString::fromUtf16(u"cr\u00e8me br\u00fbl")) + typing(searchMenuTitle, QString::fromUtf16(u"CR\u00c8ME")) +
         typing(searchMenuAll, QStringLiteral("kelvin")) + typing(searchMenuAll, QString::fromUtf16(u"\u212Ael")) +
         typing(searchMenuAll, QString::fromUtf16(u"stra\u00dfe")) + typing(searchMenuAll, QStringLiteral("strasse")) +
         typing(searchMenuAll, QString::fromUtf16(u"\U00010428\U00010401 d")) + typing(searchMenuAll, QString::fromUtf16(u"\U00010400x")) +
         typing(searchMenuTitle, QString::fromUtf16(u"\u03c3\u03b9\u03a3")) + typing(searchMenuAll, QString::fromUtf16(u"\u0131stanbul")) +
         typing(searchMenuType, QString::fromUtf16(u"vid\u00c9o")) +
         std::vector<Keystroke>{{searchMenuAll, QString(QChar(0xDC00))}, {searchMenuAll, QString::fromUtf16(u"\U00010400")}});
}

// Records renamed, added and removed, and a new order, between two keystrokes of one word.
TEST_F(SearchAsYouTypeTest, ChangesBetweenKeystrokesFindWhatThePlainSearchFinds) {
    ObjectRef added;
    type(typing(searchMenuAll, QStringLiteral("holiday r")) +
         std::vector<Keystroke>{
             {searchMenuAll, QStringLiteral("holiday ro"),
              [&] { filelist_.arrangedObjects().front()->setValue(u"title", QStringLiteral("renamed")); }},
             {searchMenuAll, QStringLiteral("holiday rom"),
              [&] {
                  added = context_->insertObject(u"filelist");
                  added->setValue(u"title", QStringLiteral("A holiday in Rome"));
              }},
             {searchMenuAll, QStringLiteral("holiday rome"),
              [&] { filelist_.setSortDescriptors({{QStringLiteral("filePath"), false}, {QStringLiteral("title"), true}}); }},
             {searchMenuAll, QStringLiteral("holiday rome "), [&] { context_->deleteObject(added); }},
             {searchMenuAll, QStringLiteral("holiday rome 2"),
              [&] { filelist_.arrangedObjects().back()->setValue(u"fileTypeName", QStringLiteral("2 holiday rome")); }},
             {searchMenuAll, QStringLiteral("holiday rome 20")},
             {searchMenuAll, QStringLiteral("holiday rome 2")},
         });
}

// The same kinds of change, each told to the controller at once as the event loop tells it,
// so that the searched texts follow them record by record: renamed in and out of the matches,
// to texts beyond ASCII and to none, records added, removed from the middle, brought back
// there by undo, several changes in one batch, and one change that is not yet told when the
// next keystroke comes.
TEST_F(SearchAsYouTypeTest, ChangesToldBetweenKeystrokesFindWhatThePlainSearchFinds) {
    auto told = [&](std::function<void()> change) {
        return [this, change] {
            change();
            context_->processPendingChanges();
        };
    };
    auto firstTitled = [&](const QString& title) {
        for (const ObjectRef& record : context_->fetch({QStringLiteral("filelist")}))
            if (record->stringValue(u"title") == title) return record;
        return ObjectRef();
    };
    ObjectRef added;
    ObjectRef removed;
    type(typing(searchMenuAll, QStringLiteral("holiday r")) +
         std::vector<Keystroke>{
             {searchMenuAll, QStringLiteral("holiday ro"),
              told([&] { filelist_.arrangedObjects().front()->setValue(u"title", QStringLiteral("renamed")); })},
             {searchMenuAll, QStringLiteral("holiday rom"),
              told([&] { firstTitled(QStringLiteral("kelvin"))->setValue(u"title", QStringLiteral("Holiday in Rome")); })},
             {searchMenuAll, QStringLiteral("holiday rome"),
              told([&] {
                  filelist_.arrangedObjects().back()->setValue(u"title", QString::fromUtf16(u"HOLIDAY \u00e0 ROME"));
                  filelist_.arrangedObjects().front()->setValue(u"title", QVariant());
              })},
             {searchMenuAll, QStringLiteral("holiday rome"),
              told([&] {
                  added = context_->insertObject(u"filelist");
                  added->setValue(u"title", QStringLiteral("A holiday in Rome"));
                  added->setValue(u"filePath", QStringLiteral("/srv/rome/holiday.mp4"));
              })},
             {searchMenuAll, QStringLiteral("holiday rome"),
              told([&] {
                  removed = filelist_.arrangedObjects()[filelist_.arrangedObjects().size() / 2];
                  context_->deleteObject(removed);
              })},
             {searchMenuAll, QStringLiteral("holiday rome"), told([&] { context_->undo(); })},
             {searchMenuAll, QStringLiteral("holiday rome"), told([&] { context_->redo(); })},
             {searchMenuAll, QStringLiteral("holiday rome"), told([&] { context_->undo(); })},
             {searchMenuAll, QStringLiteral("holiday rome"),
              told([&] {
                  context_->deleteObject(added);
                  removed->setValue(u"title", QStringLiteral("no longer"));
                  filelist_.setSortDescriptors({{QStringLiteral("filePath"), false}, {QStringLiteral("title"), true}});
              })},
             {searchMenuAll, QStringLiteral("holiday rome 2"),
              [&] { filelist_.arrangedObjects().front()->setValue(u"title", QStringLiteral("not yet told")); }},
             {searchMenuAll, QStringLiteral("holiday rome 20"),
              told([&] { filelist_.arrangedObjects().back()->setValue(u"fileTypeName", QStringLiteral("2019 holiday rome")); })},
             {searchMenuType, QStringLiteral("holiday rome 20"),
              told([&] { filelist_.arrangedObjects().front()->setValue(u"fileTypeName", QStringLiteral("renamed")); })},
         });
}

}  // namespace
}  // namespace cinebrook::testing
