#include "QBXDialogAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace teleskiff {
namespace {

// Checks that the dialog presenter maps each button, Return and Escape to a position code, and
// that it shows its texts as plain text with the buttons in order. Each test arms a zero-interval
// timer before the modal call. Because the modal loop keeps processing timers, that timer polls
// until the message box is visible, then acts on it as a user would and so ends the modal call.
// The alert's text holds markup, "&" and newlines, so a box that read it as rich text would render
// something different.
const QBXAlert crashAlert{"Crashlog detected", "Teleskiff has crashed <b>the last time</b>.\nSend a mail & help.\n",
                          {"Send Mail", "Cancel"}};

// Gives null when no button has the title.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

// Acts on the message box once the modal loop shows it, as a user would.
void whenShown(const std::function<void(QMessageBox&)>& action) {
    // With an interval of 0 the timer fires on each pass of the event loop, including the modal
    // loop inside runModal.
    auto* poller = new QTimer;
    poller->setInterval(0);
    QObject::connect(poller, &QTimer::timeout, poller, [poller, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poller->stop();
        // deleteLater is used, not delete, because the timer is still in its own timeout signal.
        poller->deleteLater();
        action(*box);
    });
    poller->start();
}

struct AnswerCase {
    const char* description;
    std::function<void(QMessageBox&)> answer;
    int expected;
};

// Gives test output the case's description instead of the raw struct bytes.
void PrintTo(const AnswerCase& answer, std::ostream* out) {
    *out << answer.description;
}

class DialogAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DialogAnswers, GiveThePositionCodeOfTheButton) {
    whenShown(GetParam().answer);

    EXPECT_EQ(QBXDialogAlertPresenter().runModal(crashAlert), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogAnswers,
    ::testing::Values(
        AnswerCase{"FirstButton", [](QMessageBox& box) { buttonTitled(box, "Send Mail")->click(); }, 1000},
        AnswerCase{"SecondButton", [](QMessageBox& box) { buttonTitled(box, "Cancel")->click(); }, 1001},
        AnswerCase{"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 1000},
        AnswerCase{"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 1001}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(DialogAlert, ShowsTheTextsAsPlainTextAndTheButtonsInOrder) {
    QString shownMessage;
    QString shownInformation;
    QStringList shownButtons;
    whenShown([&](QMessageBox& box) {
        shownMessage = box.text();
        // The informative text is read from the label Qt's message box creates under this object
        // name.
        const auto* information = box.findChild<QLabel*>("qt_msgbox_informativelabel");
        if (information != nullptr) {
            QTextDocument rendered;
            // The label's text is parsed back as HTML to compare it with the original; trimming
            // below allows for whitespace that the round trip changes.
            rendered.setHtml(information->text());
            shownInformation = rendered.toPlainText();
        }
        QList<QAbstractButton*> buttons = box.buttons();
        // The buttons are sorted by x position, so the check is of their order on screen and not
        // the order the box lists them in.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* left, QAbstractButton* right) { return left->x() < right->x(); });
        for (QAbstractButton* button : buttons) shownButtons.append(button->text());
        // The box is rejected so the modal call returns; its result is not checked here.
        box.reject();
    });

    QBXDialogAlertPresenter().runModal(crashAlert);

    EXPECT_EQ(shownMessage, "Crashlog detected");
    EXPECT_EQ(shownInformation.trimmed(), crashAlert.informativeText.trimmed());
    EXPECT_EQ(shownButtons, QStringList({"Send Mail", "Cancel"}));
}

}  // namespace
}  // namespace teleskiff
