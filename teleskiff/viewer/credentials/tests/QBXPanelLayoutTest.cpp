/*
 * Checks how the credentials panel lays out its box for the chosen credential type, how choosing
 * another type rebuilds the box, and where each panel opens on screen. Types are built with
 * descriptor() from a name, an alternating list of field names and kinds, and an optional
 * explanation. Each test asks through askOnWorker and waits for the panel on the main thread. It
 * then reads the box's direct children in creation order, compares their geometry and walks Qt's
 * focus chain to check the tab order.
 */
#include "CredentialsPanelTest.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;
using namespace paneldriver;

// Text shown above the fields of the domain type; the layout test finds it as the box's first
// view.
const char* const explanation = "Sign in with the account of your domain.";

// Three fields of two kinds, so the rows show both a plain field and a password field.
platform::plist::Value domainLogin() {
    return descriptor("Domain Login",
                      {"Username", CredentialsProvider::textKind, "Password", CredentialsProvider::passwordKind,
                       "Domain", CredentialsProvider::textKind},
                      explanation);
}

// A second type whose two rows replace the first type's when the pop-up switches to it.
platform::plist::Value pinLogin() {
    return descriptor("PIN Login", {"Password", CredentialsProvider::passwordKind, "PIN", CredentialsProvider::numberKind});
}

// A type with an empty name, which the pop-up lists as "unnamed protocol".
platform::plist::Value unnamed() {
    return descriptor("", {"Token", CredentialsProvider::textKind});
}

// The views of the box in creation order.
std::vector<QWidget*> boxViews(QBXPanelWindow* panel) {
    // Direct children only, so widgets nested inside a field are not counted as views.
    const QList<QWidget*> views = panel->credentialsBoxContent()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    return {views.begin(), views.end()};
}

QWidget* nextInTabOrder(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    // Skips widgets that Tab would pass over (no tab focus, or hidden). The loop stops back at the
    // start widget when nothing else qualifies, so it always ends.
    while (next != widget && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible())) {
        next = next->nextInFocusChain();
    }
    return next;
}

int verticalCentre(const QWidget* widget) {
    return widget->geometry().center().y();
}

class PanelLayout : public CredentialsPanelTest {};

TEST_F(PanelLayout, RowsFollowTheFieldsTopDownEachNameLabelBeforeItsField) {
    CredentialsAsker asker = askOnWorker({domainLogin(), pinLogin(), unnamed()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);

    QComboBox* popUp = panel->credentialTypeButton();
    ASSERT_NE(popUp, nullptr);
    ASSERT_EQ(popUp->count(), 3);
    EXPECT_EQ(popUp->itemText(0), "Domain Login");
    EXPECT_EQ(popUp->itemText(1), "PIN Login");
    EXPECT_EQ(popUp->itemText(2), "unnamed protocol");

    const std::vector<QWidget*> views = boxViews(panel);
    ASSERT_EQ(views.size(), 7U);
    auto* text = qobject_cast<QLabel*>(views[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), explanation);
    std::vector<QLineEdit*> fieldsTopDown;
    // After the explanation the views come in label/field pairs: 7 views are the text plus 3
    // pairs. The rows are created bottom-up, so each field is inserted at the front to get
    // top-down order.
    for (std::size_t index = 1; index < views.size(); index += 2) {
        auto* label = qobject_cast<QLabel*>(views[index]);
        auto* field = qobject_cast<QLineEdit*>(views[index + 1]);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(label->text(), field->objectName() + ":");
        EXPECT_LE(label->geometry().right(), field->geometry().left());
        // Label and field share a row: the label ends left of the field, and their centres are
        // within 1 pixel of each other.
        EXPECT_LE(std::abs(verticalCentre(label) - verticalCentre(field)), 1);
        fieldsTopDown.insert(fieldsTopDown.begin(), field);
    }
    ASSERT_EQ(fieldsTopDown.size(), 3U);
    EXPECT_EQ(fieldsTopDown[0]->objectName(), "Username");
    EXPECT_EQ(fieldsTopDown[1]->objectName(), "Password");
    EXPECT_EQ(fieldsTopDown[2]->objectName(), "Domain");
    EXPECT_LE(text->geometry().bottom(), fieldsTopDown[0]->geometry().top());
    EXPECT_LT(fieldsTopDown[0]->y(), fieldsTopDown[1]->y());
    EXPECT_LT(fieldsTopDown[1]->y(), fieldsTopDown[2]->y());
    EXPECT_EQ(fieldsTopDown[0]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(fieldsTopDown[1]->echoMode(), QLineEdit::Password);

    // The box's content fits the rows: 15 to the right of the fields, 7 below the lowest.
    const QWidget* content = panel->credentialsBoxContent();
    EXPECT_EQ(content->width(), fieldsTopDown[0]->x() + fieldsTopDown[0]->width() + 15);
    EXPECT_EQ(content->height(), fieldsTopDown[2]->y() + fieldsTopDown[2]->height() + 7);

    // Tab follows the rows top-down, goes from the last field to the check box, and wraps from OK
    // back to the pop-up.
    EXPECT_EQ(nextInTabOrder(popUp), fieldsTopDown[0]);
    EXPECT_EQ(nextInTabOrder(fieldsTopDown[0]), fieldsTopDown[1]);
    EXPECT_EQ(nextInTabOrder(fieldsTopDown[1]), fieldsTopDown[2]);
    EXPECT_EQ(nextInTabOrder(fieldsTopDown[2]), panel->saveToKeyChainButton());
    EXPECT_EQ(nextInTabOrder(panel->okButton()), popUp);
}

TEST_F(PanelLayout, AnotherTypeGetsItsOwnRowsKeepingTheWindowsTopAndCentreAndNamesTheAnswer) {
    CredentialsAsker asker = askOnWorker({domainLogin(), pinLogin(), unnamed()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    const QRect before = panel->geometry();

    // Choosing the second type rebuilds the box for that type alone.
    panel->credentialTypeButton()->setCurrentIndex(1);

    const std::vector<QWidget*> views = boxViews(panel);
    // Three views: the PIN label, then the Password label and its field; there is no explanation
    // because this type has none.
    ASSERT_EQ(views.size(), 3U);
    auto* pinLabel = qobject_cast<QLabel*>(views[0]);
    auto* passwordLabel = qobject_cast<QLabel*>(views[1]);
    auto* passwordField = qobject_cast<QLineEdit*>(views[2]);
    ASSERT_TRUE(pinLabel && passwordLabel && passwordField);
    EXPECT_EQ(pinLabel->text(), "PIN:");
    EXPECT_EQ(passwordLabel->text(), "Password:");
    // The Password row, created later, sits above the PIN row.
    EXPECT_LT(passwordLabel->y(), pinLabel->y());
    const QRect after = panel->geometry();
    // The window shrinks for fewer rows but keeps its top edge, and keeps its horizontal centre
    // within a pixel.
    EXPECT_EQ(after.top(), before.top());
    EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
    EXPECT_LT(after.height(), before.height());

    typeInto(passwordField, "1234");
    panel->okButton()->click();
    ASSERT_TRUE(asker.waitForAnswer());
    // The answer holds only the typed field, with the chosen type's name under Protocol.
    EXPECT_EQ(asker.answer(), (Dictionary{{"Password", "1234"}, {"Protocol", "PIN Login"}}));
}

// However many panels came before, each opens in the middle of the screen: a user looks for it
// there, and a panel never wanders off the screen's edge.
TEST_F(PanelLayout, EveryPanelOpensInTheMiddleOfTheScreen) {
    // The available geometry leaves out screen areas the window system reserves, so the centre is
    // that of the usable area.
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const int panelNumber : {1, 2, 3}) {
        SCOPED_TRACE(panelNumber);
        CredentialsAsker asker = askOnWorker({vncPassword()}, true);
        QBXPanelWindow* panel = waitForPanel();
        ASSERT_NE(panel, nullptr);

        const QPoint centre = panel->geometry().center();
        EXPECT_LE(std::abs(centre.x() - screenCentre.x()), 1) << centre.x();
        EXPECT_LE(std::abs(centre.y() - screenCentre.y()), 1) << centre.y();

        // Closing answers the request, so the next pass of the loop starts with no panel open.
        panel->close();
        ASSERT_TRUE(asker.waitForAnswer());
    }
}

}  // namespace
}  // namespace teleskiff
