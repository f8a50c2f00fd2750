/*
 * Checks TableColumnManager directly over a QTableView whose header sections carry single-letter
 * identifiers. Table builds the model and exposes visual moves, and words splits a space-separated
 * list. The tests show several things. The manager records each column's home visual position when
 * it is created, puts a column back there when it is shown again, and renews those positions on
 * sortTableColumns. It answers visibility only for identifiers it knows. On a duplicate identifier
 * it logs a warning and acts on the later section.
 */
#include "CatalogueTestSupport.h"
#include "LogCapture.h"
#include "TableColumnManager.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace cinebrook::testing {
namespace {

// A table whose columns carry the given identifiers, left to right.
class Table {
public:
    explicit Table(const QStringList& identifiers) : model_(0, static_cast<int>(identifiers.size())) {
        for (int i = 0; i < identifiers.size(); ++i)
            model_.setHeaderData(i, Qt::Horizontal, identifiers[i], userDefaultsExtension_::columnIdentifierRole);
        view_.setModel(&model_);
    }
    QHeaderView& header() { return *view_.horizontalHeader(); }
    void move(int fromVisual, int toVisual) { header().moveSection(fromVisual, toVisual); }

private:
    QStandardItemModel model_;
    QTableView view_;
};

// SkipEmptyParts drops the blanks that doubled spaces would leave.
QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

TEST(TableColumnManagerTest, ShownColumnReturnsToItsHomePosition) {
    const struct {
        const char* what;
        const char* hide;      // hidden in this order
        int moveFrom, moveTo;  // a move while they are hidden (-1: none)
        const char* show;      // shown again in this order
        const char* shown;
    } cases[] = {
        {"one column", "C", -1, -1, "C", "A B C D E"},
        {"two, shown in reverse", "B D", -1, -1, "D B", "A B C D E"},
        {"after a move of another", "B", 4, 0, "B", "E B A C D"},
        {"the last column", "E", -1, -1, "E", "A B C D E"},
        {"unknown and shown ones change nothing", "X", -1, -1, "A X", "A B C D E"},
    };
    for (const auto& sample : cases) {
        // A fresh table and manager for each case, so the home positions are A to E at visual 0 to
        // 4.
        Table table(words("A B C D E"));
        TableColumnManager manager(table.header());
        // In the last case X names no column and A is already shown, so neither the hide nor the
        // show changes anything.
        for (const QString& identifier : words(sample.hide)) manager.hideColumn(identifier);
        // In "after a move of another", E moves from visual 4 to 0, giving E A (B) C D. Showing B
        // puts it at its home visual index 1: E B A C D.
        if (sample.moveFrom >= 0) table.move(sample.moveFrom, sample.moveTo);
        for (const QString& identifier : words(sample.show)) manager.showColumn(identifier);
        EXPECT_EQ(manager.shownIdentifiers(), words(sample.shown)) << sample.what;
    }
}

TEST(TableColumnManagerTest, HomePositionsAreTakenAtCreationAndRenewedBySorting) {
    Table table(words("A B C D"));
    // The manager made next takes these as home positions, so A's home is visual 3 and C's is 1.
    table.move(0, 3);  // B C D A, before the manager exists
    TableColumnManager manager(table.header());
    manager.hideColumn(QStringLiteral("A"));
    // Moves B from visual 0 to 2. A stays hidden at visual 3, so showing it there gives C D B A.
    table.move(0, 2);  // C D B (A hidden)
    manager.showColumn(QStringLiteral("A"));
    EXPECT_EQ(manager.shownIdentifiers(), words("C D B A"));

    // Home positions become C D B A. Without this, C would return to its old home 1, giving D C B
    // A.
    manager.sortTableColumns();
    manager.hideColumn(QStringLiteral("C"));
    manager.showColumn(QStringLiteral("C"));
    EXPECT_EQ(manager.shownIdentifiers(), words("C D B A"));
}

TEST(TableColumnManagerTest, VisibilityIsKnownOnlyForColumnsWithHolders) {
    Table table(words("A B"));
    TableColumnManager manager(table.header());
    EXPECT_TRUE(manager.isShowColumn(QStringLiteral("A")));
    manager.hideColumn(QStringLiteral("A"));
    EXPECT_FALSE(manager.isShowColumn(QStringLiteral("A")));
    // Hiding acts on the header section itself, not only on the manager's record.
    EXPECT_TRUE(table.header().isSectionHidden(0));
    // Z has no column, so the answer is false rather than a default of shown.
    EXPECT_FALSE(manager.isShowColumn(QStringLiteral("Z")));
}

TEST(TableColumnManagerTest, DuplicateIdentifierIsLoggedAndTheLaterColumnWins) {
    Table table(words("A B A"));
    platform::LogCapture log;
    TableColumnManager manager(table.header());
    // The warning comes from constructing the manager over A B A.
    EXPECT_TRUE(log.contains("Warning: identifier 'A' already exists."));
    manager.hideColumn(QStringLiteral("A"));
    // A now maps to logical section 2, so section 0 stays visible.
    EXPECT_FALSE(table.header().isSectionHidden(0));
    EXPECT_TRUE(table.header().isSectionHidden(2));
}

}  // namespace
}  // namespace cinebrook::testing
