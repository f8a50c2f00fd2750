/*
 * Builds the widget trees of the gallery and chapter windows and hands the made widgets back in a
 * content struct for their controllers to fill and wire. Both windows share one frame: a
 * zero-margin layout on the window holding a rounded view, whose inner layout takes a scroll view
 * that stretches over the spare height and a bottom row of buttons. The small helpers give every
 * button and label the same height, font size and white text, so both windows look alike. Widgets
 * are made without a parent and become children of the window as they join its layouts.
 */
#include "GridWindowLayout.h"

#include "ButtonColoredTitle.h"
#include "ChapterWindow.h"
#include "GalleryWindow.h"
#include "RoundedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace cinebrook {

namespace {

constexpr int buttonHeight = 24;
constexpr qreal titlePointSize = 11.5;
constexpr qreal resultPointSize = 10;
// What a menu button is drawn on while the pointer is over it or its menu is open: dark like
// the window, so that its white text stays readable.
const QColor menuButtonPanelColour(72, 72, 72);

// The "tag" property is what controllers read to tell buttons apart that share one handler; the
// fixed height keeps every row button the same height whatever its title.
QPushButton* makeTitledButton(const QString& name, const QString& title, const QString& toolTip, int tag) {
    auto* button = new ButtonColoredTitle(title);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setFlat(true);
    button->setFixedHeight(buttonHeight);
    button->setProperty("tag", tag);
    return button;
}

// WindowText colours labels and ButtonText colours buttons, so setting both lets one helper serve
// either kind of widget.
void makeWhite(QWidget& widget, qreal pointSize) {
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::ButtonText, Qt::white);
    widget.setPalette(colours);
    QFont font = widget.font();
    font.setPointSizeF(pointSize);
    widget.setFont(font);
}

// A clear, frameless scroll view: the rounded background shows through around the cells. The
// keys are the grid's: a window that comes forward gives the keyboard to its first widget that
// takes it, which would be this view, where the arrows only scroll.
QScrollArea* makeScrollView(const QString& name) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// InstantPopup opens the menu on any click, with no separate arrow part; auto-raise draws the
// panel only under the pointer or while the menu is open, and that panel takes the dark Button
// colour set below.
QToolButton* makeMenuButton(const QString& name, const QString& text, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    makeWhite(*button, resultPointSize);
    QPalette colours = button->palette();
    colours.setColor(QPalette::Button, menuButtonPanelColour);
    button->setPalette(colours);
    return button;
}

// Gives the window a margin-free outer layout holding the rounded view, sets the caller's
// roundedView through the reference, and returns the inner padded layout that callers fill top to
// bottom.
QVBoxLayout* roundedGround(QWidget& window, RoundedView*& roundedView) {
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    roundedView = new RoundedView;
    windowLayout->addWidget(roundedView);
    auto* layout = new QVBoxLayout(roundedView);
    layout->setContentsMargins(16, 12, 16, 10);
    layout->setSpacing(6);
    return layout;
}

}  // namespace

GalleryContent layOutGalleryWindow(GalleryWindow& window) {
    GalleryContent content;
    QVBoxLayout* layout = roundedGround(window, content.roundedView);
    content.scrollView = makeScrollView(QStringLiteral("galleryScrollView"));
    // The gallery moves by pages, not scrolling, so neither scroll bar shows; the stretch factor
    // of 1 lets the grid take all the height the row below leaves.
    content.scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(content.scrollView, 1);

    // The stretch after the play button pushes the page buttons and the result line to the right
    // edge.
    auto* row = new QHBoxLayout;
    content.btnPlay = makeTitledButton(QStringLiteral("btnPlay"), QObject::tr("Play"), QObject::tr("Play"), 0);
    // Tags 0 and 1 let one page handler tell back from forward.
    content.btnPagePrev = makeTitledButton(QStringLiteral("btnPagePrev"), QStringLiteral("<"), QObject::tr("Previous Page"), 0);
    content.btnPageNext = makeTitledButton(QStringLiteral("btnPageNext"), QStringLiteral(">"), QObject::tr("Next Page"), 1);
    content.txtPageResult = makeMenuButton(QStringLiteral("txtPageResult"), QObject::tr("Results"), QObject::tr("Go to Page"));
    row->addWidget(content.btnPlay);
    row->addStretch(1);
    row->addWidget(content.btnPagePrev);
    row->addWidget(content.btnPageNext);
    row->addWidget(content.txtPageResult);
    layout->addLayout(row);
    return content;
}

ChapterContent layOutChapterWindow(ChapterWindow& window) {
    ChapterContent content;
    QVBoxLayout* layout = roundedGround(window, content.roundedView);
    content.txtTitle = new QLabel;
    content.txtTitle->setObjectName(QStringLiteral("txtTitle"));
    // Plain text keeps a title that looks like markup from being read as rich text.
    content.txtTitle->setTextFormat(Qt::PlainText);
    content.txtTitle->setAlignment(Qt::AlignCenter);
    // A long title is cut rather than widening the window.
    content.txtTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    makeWhite(*content.txtTitle, titlePointSize);
    layout->addWidget(content.txtTitle);
    // Unlike the gallery's, this view keeps its vertical scroll bar as needed, so the chapter grid
    // scrolls.
    content.scrollView = makeScrollView(QStringLiteral("chapterScrollView"));
    layout->addWidget(content.scrollView, 1);

    auto* row = new QHBoxLayout;
    content.btnPlay = makeTitledButton(QStringLiteral("btnPlay"), QObject::tr("Play"), QObject::tr("Play from the Chapter"), 0);
    content.btnAdd = makeTitledButton(QStringLiteral("btnAdd"), QStringLiteral("+"), QObject::tr("Add Chapter at Current Time"), 0);
    content.btnRemove = makeTitledButton(QStringLiteral("btnRemove"), QStringLiteral("-"), QObject::tr("Remove Chapter"), 0);
    content.btnGear = makeMenuButton(QStringLiteral("btnGear"), QStringLiteral("\u2699"), QObject::tr("Chapter Actions"));
    row->addWidget(content.btnPlay);
    row->addStretch(1);
    row->addWidget(content.btnAdd);
    row->addWidget(content.btnRemove);
    row->addWidget(content.btnGear);
    layout->addLayout(row);
    return content;
}

}  // namespace cinebrook
