/*
 * Builds the information window: every widget is made in the constructor, given an object name and
 * placed in nested layouts, and the controller reaches the widgets through the accessors. Closing
 * takes two paths. A filter on the native window asks mayClose_ and can stop the close. closeEvent
 * then announces windowWillClose to listeners. The filter is installed at each show, because the
 * native window exists only once the widget has been shown.
 */
#include "ItemInfoWindow.h"

#include "PopUpButtonLabelColor.h"
#include "WindowCloseKeys.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace cinebrook {

namespace {

constexpr QSize previewSize(160, 120);
constexpr QSize fileIconSize(30, 30);

// Returns the widget it names, so creation and naming fit in the member initialiser list.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* taggedButton(const QString& text, const char* name, int tag) {
    QPushButton* button = named(new QPushButton(text), name);
    // The tag lets one slot tell Next from Previous.
    button->setProperty("tag", tag);
    return button;
}

}  // namespace

// Members are built in their declaration order; none has a parent here, they become children of
// the window when the layout set on it takes them. Qt::Window keeps it a separate window even with
// a parent.
ItemInfoWindow::ItemInfoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      imagePreview_(named(new QLabel, "imagePreview")),
      imageFileIcon_(named(new QLabel, "imageFileIcon")),
      txtTitle_(named(new QLineEdit, "txtTitle")),
      txtFilePath_(named(new QLineEdit, "txtFilePath")),
      txtPathTitle_(named(new QLabel, "txtPathTitle")),
      txtInfoTitle_(named(new QLabel, "txtInfoTitle")),
      txtInfoLabelColor_(named(new QLabel, "txtInfoLabelColor")),
      txtFileInfo_(named(new QPlainTextEdit, "txtFileInfo")),
      pbtnLabelColor_(named(new PopUpButtonLabelColor, "pbtnLabelColor")),
      btnNext_(taggedButton(tr("&Next"), "btnNext", 1)),
      btnPrev_(taggedButton(tr("&Previous"), "btnPrev", 0)),
      btnPathSelect_(named(new QPushButton(tr("&Choose…")), "btnPathSelect")),
      btnUpdate_(named(new QPushButton(tr("&Update")), "btnUpdate")),
      btnCreateImage_(named(new QPushButton(tr("New &Thumbnail…")), "btnCreateImage")),
      btnSearchImage_(named(new QPushButton(tr("Show Thum&bnail")), "btnSearchImage")),
      btnSearchItem_(named(new QPushButton(tr("Show &File")), "btnSearchItem")) {
    setObjectName(QStringLiteral("infoWindow"));
    setWindowTitle(tr("Information"));
    imagePreview_->setFixedSize(previewSize);
    imagePreview_->setAlignment(Qt::AlignCenter);
    imageFileIcon_->setFixedSize(fileIconSize);
    imageFileIcon_->setAlignment(Qt::AlignCenter);
    // Plain text, so titles and paths containing markup characters show as they are.
    txtPathTitle_->setTextFormat(Qt::PlainText);
    txtInfoTitle_->setTextFormat(Qt::PlainText);
    txtInfoLabelColor_->setTextFormat(Qt::PlainText);
    txtFileInfo_->setReadOnly(true);
    btnUpdate_->setDefault(true);

    // Top row: the preview at the left, with the file icon and the info title stacked beside it.
    auto* head = new QHBoxLayout;
    head->addWidget(imagePreview_);
    auto* headSide = new QVBoxLayout;
    headSide->addWidget(imageFileIcon_);
    headSide->addWidget(txtInfoTitle_);
    headSide->addStretch(1);
    head->addLayout(headSide, 1);

    // Grid rows: title, whose field spans both right columns; path with its choose button; and
    // label.
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("Title :")), 0, 0);
    fields->addWidget(txtTitle_, 0, 1, 1, 2);
    fields->addWidget(txtPathTitle_, 1, 0);
    fields->addWidget(txtFilePath_, 1, 1);
    fields->addWidget(btnPathSelect_, 1, 2);
    fields->addWidget(new QLabel(tr("Label :")), 2, 0);
    auto* label = new QHBoxLayout;
    label->addWidget(pbtnLabelColor_);
    label->addWidget(txtInfoLabelColor_, 1);
    // The label colour button and its name share columns 1 and 2 of the label row.
    fields->addLayout(label, 2, 1, 1, 2);

    auto* reveal = new QHBoxLayout;
    reveal->addWidget(btnSearchItem_);
    reveal->addWidget(btnSearchImage_);
    reveal->addWidget(btnCreateImage_);
    reveal->addStretch(1);

    auto* steps = new QHBoxLayout;
    steps->addWidget(btnPrev_);
    steps->addWidget(btnNext_);
    steps->addStretch(1);
    steps->addWidget(btnUpdate_);

    // Passing this sets the column as the window's layout, which reparents all the widgets above.
    auto* column = new QVBoxLayout(this);
    column->addLayout(head);
    column->addLayout(fields);
    // The stretch of 1 gives the file information field the height left over.
    column->addWidget(txtFileInfo_, 1);
    column->addLayout(reveal);
    column->addLayout(steps);
    resize(420, 480);
    WindowCloseKeys::install(*this);
}

void ItemInfoWindow::closeEvent(QCloseEvent* event) {
    // Sent for every close that reaches the widget, before the base class accepts it.
    emit windowWillClose();
    QWidget::closeEvent(event);
}

// Every close of a shown window, the widget's own close() included, reaches its native window
// first; the widget hears of it only after that, and so do the application's filters, where
// the last window's close already quits. The question must come before.
void ItemInfoWindow::showEvent(QShowEvent* event) {
    // windowHandle is null until the native window exists, which is why this waits for the show.
    if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
    QWidget::showEvent(event);
}

bool ItemInfoWindow::eventFilter(QObject* watched, QEvent* event) {
    // Lets every event through except a close of this window's own native window when a question
    // is set and answers false; that close is ignored and swallowed, so neither the widget nor the
    // application's filters see it.
    if (event->type() != QEvent::Close || watched != windowHandle() || !mayClose_ || mayClose_()) return false;
    event->ignore();
    return true;
}

}  // namespace cinebrook
