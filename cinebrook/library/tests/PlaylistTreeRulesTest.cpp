/*
 * Tests playlistTreeRules, the rules for a tree of folders and playlists, and the submenu lines
 * built by playlistMenuEntries. The fixture builds a small tree of "playlist" records in a fresh
 * user's object context and keeps them by title, which also serves as uniqueId. operator[] looks a
 * node up by title and maps "" to nullptr, the top level. The tests cover which playlists a folder
 * stands for, the highest sibling index, the table of allowed drops, renumbering after a move, and
 * the order and indentation of menu lines.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "PlaylistMenuEntries.h"
#include "PlaylistTreeRules.h"
#include "ScriptedAlertPresenter.h"

#include <map>
#include <set>
#include <string>

namespace cinebrook::testing {
namespace {

namespace rules = playlistTreeRules;
using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;

// Playlist nodes by name:
//   Top (folder): Inner (folder): Deep (playlist); Inner2 (folder, empty); Near (playlist)
//   Loose (playlist)
class PlaylistTreeRulesTest : public FreshUserTest {
protected:
    // Parents are created before their children, because node looks a parent up with at(), which
    // throws for a title not yet added.
    void SetUp() override {
        FreshUserTest::SetUp();
        context_ = delegate_.managedObjectContext();
        node("Top", true, "", 1);
        node("Inner", true, "Top", 1);
        node("Deep", false, "Inner", 1);
        node("Inner2", true, "Top", 2);
        node("Near", false, "Top", 3);
        node("Loose", false, "", 2);
    }

    // Sets title, uniqueId, folder flag and index, links the named parent, and records the node by
    // title; reusing a title replaces the map entry.
    ObjectRef node(const std::string& title, bool isFolder, const std::string& parent, int index) {
        ObjectRef record = context_->insertObject(u"playlist");
        record->setValue(u"title", QString::fromStdString(title));
        record->setValue(u"uniqueId", QString::fromStdString(title));
        record->setValue(u"isFolder", isFolder);
        record->setValue(u"index", index);
        if (!parent.empty()) record->setRelatedObject(u"parent", nodes_.at(parent));
        nodes_[title] = record;
        return record;
    }
    // The empty title stands for the top level, so tables can write "" for no target.
    ObjectRef operator[](const std::string& title) const { return title.empty() ? nullptr : nodes_.at(title); }

    // Keeps the order of the given nodes.
    static QStringList titles(const std::vector<ObjectRef>& nodes) {
        QStringList result;
        for (const ObjectRef& node : nodes) result.append(node->stringValue(u"title"));
        return result;
    }

    ScriptedAlertPresenter alerts_;
    Cinebrook_AppDelegate delegate_{alerts_};
    ObjectContext* context_ = nullptr;
    std::map<std::string, ObjectRef> nodes_;
};

// A folder stands for the playlists at any depth below it, never for folders, so Top gives Deep
// and Near but not Inner or Inner2. A playlist stands for itself, while an empty folder or nullptr
// stands for nothing.
TEST_F(PlaylistTreeRulesTest, AFolderStandsForEveryPlaylistBeneathItAtAnyDepth) {
    EXPECT_EQ(titles(rules::playlistsBeneath((*this)["Top"])), QStringList({"Deep", "Near"}));
    EXPECT_EQ(titles(rules::playlistsBeneath((*this)["Loose"])), QStringList({"Loose"}));
    EXPECT_TRUE(rules::playlistsBeneath((*this)["Inner2"]).empty());
    EXPECT_TRUE(rules::playlistsBeneath(nullptr).empty());
}

// maxIndex is the highest "index" among the nodes, leaving out the given node, and never below 0.
// Top's children hold 1, 2 and 3, giving 3, or 2 without Near; a lone -4 and an empty list both
// give 0.
TEST_F(PlaylistTreeRulesTest, HighestIndexSkipsTheNodeAndNeverGoesBelowZero) {
    const std::vector<ObjectRef> topChildren{(*this)["Inner"], (*this)["Inner2"], (*this)["Near"]};
    EXPECT_EQ(rules::maxIndex(topChildren, nullptr), 3);
    EXPECT_EQ(rules::maxIndex(topChildren, (*this)["Near"]), 2);
    (*this)["Loose"]->setValue(u"index", -4);
    EXPECT_EQ(rules::maxIndex({(*this)["Loose"]}, nullptr), 0);
    EXPECT_EQ(rules::maxIndex({}, nullptr), 0);
}

// Every row of the drop table for a dragged node, with the nodes named above; "" is the top
// level, -1 a drop on the target.
TEST_F(PlaylistTreeRulesTest, NodeDropsFollowTheValidationTable) {
    struct Case {
        const char* dragged;
        const char* target;
        int position;
        bool allowed;
        const char* why;
    };
    // A drop on a node (-1) needs a folder that is neither the dragged node, inside it, nor its
    // current parent. A drop between rows is refused only when a folder would land in its own
    // subtree, so reordering within the current parent is allowed.
    const Case cases[] = {
        {"Loose", "Near", -1, false, "on a playlist"},
        {"Loose", "", -1, false, "on no node"},
        {"Inner", "Inner", -1, false, "a folder on itself"},
        {"Top", "Inner", -1, false, "a folder on its own sub-folder"},
        {"Top", "Inner2", -1, false, "a folder on an empty sub-folder of its own"},
        {"Deep", "Inner", -1, false, "on its current parent"},
        {"Inner", "Top", -1, false, "a folder on its current parent"},
        {"Top", "Top", 0, false, "a folder between rows inside itself"},
        {"Top", "Inner", 1, false, "a folder between rows inside its sub-folder"},
        {"Deep", "Top", -1, true, "a playlist on another folder"},
        {"Loose", "Inner2", -1, true, "a playlist on an empty folder"},
        {"Inner2", "Inner", -1, true, "a folder on its sibling folder"},
        {"Deep", "Inner", 0, true, "between rows of its current parent: reorders"},
        {"Near", "", 0, true, "between top-level rows"},
        {"Inner", "", 2, true, "a folder out to the top level"},
        {"Loose", "Top", 1, true, "a playlist between the rows of a folder"},
    };
    // The why text names the failing row in the message.
    for (const Case& drop : cases)
        EXPECT_EQ(rules::canMoveNode((*this)[drop.dragged], (*this)[drop.target], drop.position), drop.allowed) << drop.why;
}

// Items and files go only onto a playlist itself; a folder, no node, or any position between rows
// is refused.
TEST_F(PlaylistTreeRulesTest, ItemsAndFilesGoOnAPlaylistOnly) {
    EXPECT_TRUE(rules::canDropItems((*this)["Near"], -1));
    EXPECT_FALSE(rules::canDropItems((*this)["Top"], -1)) << "on a folder";
    EXPECT_FALSE(rules::canDropItems(nullptr, -1)) << "on no node";
    EXPECT_FALSE(rules::canDropItems((*this)["Top"], 0)) << "between rows";
}

// Siblings given as "title index" pairs; the result is the order by the new indexes.
TEST_F(PlaylistTreeRulesTest, RenumberingAfterADropBetweenRows) {
    struct Case {
        std::vector<std::pair<const char*, int>> siblings;
        const char* moved;
        int position;
        QStringList order;
        const char* why;
    };
    const Case cases[] = {
        {{{"A", 0}, {"B", 1}, {"C", 2}}, "C", 0, {"C", "A", "B"}, "to the front"},
        {{{"A", 1}, {"B", 2}, {"C", 3}}, "B", 2, {"A", "B", "C"}, "just below itself: stays"},
        {{{"A", 1}, {"B", 2}, {"C", 3}}, "B", 1, {"A", "B", "C"}, "just above itself: stays"},
        {{{"A", 1}, {"B", 2}, {"C", 3}}, "B", 3, {"A", "C", "B"}, "after C"},
        {{{"A", 1}, {"B", 2}, {"C", 3}}, "A", 3, {"B", "C", "A"}, "to the end"},
        {{{"A", 5}, {"B", 5}, {"C", 9}}, "C", 1, {"A", "C", "B"}, "equal indexes keep their order"},
    };
    for (const Case& drop : cases) {
        // Titles carry the why text, so each row makes fresh nodes in nodes_ and finds only its
        // own; the folder serves only as their parent.
        const ObjectRef folder = node(std::string("F") + drop.why, true, "", 9);
        std::vector<ObjectRef> siblings;
        for (const auto& [title, index] : drop.siblings)
            siblings.push_back(node(std::string(title) + drop.why, false, std::string("F") + drop.why, index));
        const ObjectRef moved = (*this)[std::string(drop.moved) + drop.why];
        // With true, as for a move within the same parent, the position counts the rows before the
        // move. Position 1 or 2 leaves B where it was, position 3 puts it after C, and in the 5,
        // 5, 9 row C goes between A and B with the tied A and B keeping their order.
        rules::renumberAfterMove(moved, true, drop.position, siblings);
        QStringList order;
        for (const ObjectRef& sibling : rules::sortedByIndex(siblings))
            order.append(sibling->stringValue(u"title").left(1));
        EXPECT_EQ(order, drop.order) << drop.why;
        std::set<qint64> indexes;
        for (const ObjectRef& sibling : siblings) indexes.insert(sibling->integerValue(u"index"));
        // Whatever the old values, e.g. 5, 5, 9, the indexes must be rewritten to 0, 1, 2 with no
        // gaps or repeats.
        EXPECT_EQ(indexes, (std::set<qint64>{0, 1, 2})) << drop.why;
    }
}

// With false, for a node from another parent, position 1 places Loose after Top's first child,
// Inner, and ahead of Inner2 and Near.
TEST_F(PlaylistTreeRulesTest, ANodeFromAnotherParentTakesThePositionAsItIs) {
    const ObjectRef folder = (*this)["Top"];
    const ObjectRef moved = (*this)["Loose"];
    moved->setRelatedObject(u"parent", folder);
    rules::renumberAfterMove(moved, false, 1, folder->relatedObjects(u"children"));
    EXPECT_EQ(titles(rules::sortedByIndex(folder->relatedObjects(u"children"))),
              QStringList({"Inner", "Loose", "Inner2", "Near"}));
}

// Holds the compared parts of a PlaylistMenuEntry: title, indentation depth and whether the line
// closes a group; the defaulted == compares all three.
struct MenuLine {
    QString title;
    int indentation;
    bool endsGroup;
    bool operator==(const MenuLine&) const = default;
};

// Used by gtest in failure messages, with "--" marking a line that ends a group.
void PrintTo(const MenuLine& line, std::ostream* out) {
    *out << line.title.toStdString() << '/' << line.indentation << (line.endsGroup ? "/--" : "");
}

// Keeps the entry order.
std::vector<MenuLine> linesOf(const std::vector<PlaylistMenuEntry>& entries) {
    std::vector<MenuLine> lines;
    for (const PlaylistMenuEntry& entry : entries)
        lines.push_back({entry.node->stringValue(u"title"), entry.indentation, entry.endsGroup});
    return lines;
}

// Folders come first, then top-level playlists, each sorted by title without case, so "apple"
// comes before "Loose". A folder's playlists follow it at indentation 1 in "index" order, z1 (1)
// before z2 (2). Only the nearest folder is shown, so Deep sits under Inner, not Top.
TEST_F(PlaylistTreeRulesTest, SubmenuEntriesPutFoldersFirstAndSortTitlesWithoutCase) {
    node("apple", false, "", 3);
    node("Zeta", true, "", 4);
    node("z2", false, "Zeta", 2);
    node("z1", false, "Zeta", 1);
    std::vector<ObjectRef> playlists;
    for (const char* title : {"Deep", "Near", "Loose", "apple", "z2", "z1"}) playlists.push_back((*this)[title]);
    const std::vector<MenuLine> expected{
        {"Inner", 0, false}, {"Deep", 1, true},                      // a folder inside a folder stands alone
        {"Top", 0, false},   {"Near", 1, true},                      // Inner2 (folders only) is not listed
        {"Zeta", 0, false},  {"z1", 1, false},  {"z2", 1, true},     // children in "index" order
        {"apple", 0, true},  {"Loose", 0, true},                     // case left aside
    };
    EXPECT_EQ(linesOf(playlistMenuEntries(playlists)), expected);
}

// Only the playlists passed in are listed: Top shows Far alone though Near is also its child, and
// an empty list gives no entries.
TEST_F(PlaylistTreeRulesTest, BelowAFolderOnlyTheGivenPlaylistsAreListed) {
    node("Far", false, "Top", 4);
    const std::vector<MenuLine> expected{{"Top", 0, false}, {"Far", 1, true}};
    EXPECT_EQ(linesOf(playlistMenuEntries({(*this)["Far"]})), expected);
    EXPECT_TRUE(playlistMenuEntries({}).empty());
}

}  // namespace
}  // namespace cinebrook::testing
