/*
 * A modal message dialog built from an Alert. It has an icon column beside a column of texts and a
 * button row. Each button ends the dialog through done() with firstButtonAnswer plus its position.
 * reject() is routed to a precomputed answer, so Escape and window closing never yield the plain
 * QDialog::Rejected code.
 */
#include "AlertDialog.h"

#include "PlaylistIcon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace cinebrook {

namespace {

// Bundle pictures come with a later part of the program; until then the style's own.
QIcon iconFor(const QString& iconName, const QStyle& style) {
    // The icon is looked up in this order: a bundled PNG, then a picture drawn in code, then a
    // style icon for the two known names. A PNG counts only if the resource actually has sizes,
    // since a QIcon for a missing file is still not null.
    const QIcon bundled(QStringLiteral(":/images/%1.png").arg(iconName));
    if (!iconName.isEmpty() && !bundled.availableSizes().isEmpty()) return bundled;
    if (const QIcon drawn = playlistIcon_::playlistIcon(iconName); !drawn.isNull()) return drawn;
    if (iconName == u"icon_stop") return style.standardIcon(QStyle::SP_MessageBoxCritical);
    if (iconName == u"icon_alert") return style.standardIcon(QStyle::SP_MessageBoxWarning);
    // An alert with no icon name shows the application's window icon, when one is set.
    if (iconName.isEmpty() && !QApplication::windowIcon().isNull()) return QApplication::windowIcon();
    return style.standardIcon(QStyle::SP_MessageBoxInformation);
}

// Plain text keeps any markup in a message from being interpreted. Mouse selection lets the user
// copy the text.
QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

AlertDialog::AlertDialog(const Alert& alert, QWidget* parent) : QDialog(parent) {
    setModal(true);
    // The title is left empty, so the window carries no caption.
    setWindowTitle(QString());
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(makeIcon(alert.iconName), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(makeTexts(alert));
    column->addWidget(makeButtons(alert.buttonTitles));
    layout->addLayout(column, 1);
    // Example: with titles {"OK", "Cancel"}, cancel is 1 and the answer is firstButtonAnswer + 1.
    // With {"OK"} alone, indexOf gives -1 and the answer falls back to firstButtonAnswer.
    const int cancel = alert.buttonTitles.indexOf(QStringLiteral("Cancel"));
    cancelAnswer_ = firstButtonAnswer + (cancel >= 0 ? cancel : 0);
}

QWidget* AlertDialog::makeIcon(const QString& iconName) {
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("alertIcon"));
    // The icon is rendered at the style's message-box size, so it matches the platform's own
    // dialogs.
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(iconFor(iconName, *style()).pixmap(extent, extent));
    return icon;
}

QWidget* AlertDialog::makeTexts(const Alert& alert) {
    auto* texts = new QWidget;
    auto* layout = new QVBoxLayout(texts);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* message = plainLabel(alert.messageText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setObjectName(QStringLiteral("messageText"));
    layout->addWidget(message);
    if (!alert.informativeText.isEmpty()) {
        QLabel* informative = plainLabel(alert.informativeText);
        informative->setObjectName(QStringLiteral("informativeText"));
        layout->addWidget(informative);
    }
    return texts;
}

QWidget* AlertDialog::makeButtons(const QStringList& titles) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles[i]);
        // Only the first button is default and auto-default, so Enter presses it and no other
        // button takes that role on focus.
        button->setDefault(i == 0);
        button->setAutoDefault(i == 0);
        // i is captured by value, so each button reports its own position and not the final loop
        // count.
        connect(button, &QPushButton::clicked, this, [this, i] { done(firstButtonAnswer + i); });
        layout->addWidget(button);
        buttons_.append(button);
    }
    return row;
}

// QList::value returns nullptr for an index outside the buttons.
QPushButton* AlertDialog::button(int index) const { return buttons_.value(index); }

// This reports the Cancel button's code, or the first button's code, instead of Rejected.
void AlertDialog::reject() { done(cancelAnswer_); }

}  // namespace cinebrook
