/*
 * Builds the controller panel inside the window: a margin-free vertical layout holds one
 * RoundedView, and on it a second vertical layout stacks the title row, the seek row and the
 * button row. Each row helper creates its widgets without a parent, stores their pointers in the
 * Controls structure and returns a row layout that nothing owns yet. The widgets get their parent
 * only when layOutControllerPanel adds the row to the rounded view's layout. So the helpers are
 * only meant to be called from there, and the window's fixed size is set last, once all the rows
 * are in place.
 */
#include "ControllerPanelLayout.h"

#include "ButtonColoredTitle.h"
#include "ButtonPlayRepeat.h"
#include "ControlSlider.h"
#include "ControllerWindow.h"
#include "PlayerButtonImage.h"
#include "RoundedView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cinebrook {

namespace {

// The contents must fit the window's fixed size less the rounded view's margins: 500 - 12 - 12 =
// 476 px wide and 112 - 6 - 8 = 98 px high for the three rows and their spacing.
const QSize panelSize(500, 112);
const QSize buttonSize(28, 24);
const QSize iconSize(20, 20);
constexpr int volumeSliderWidth = 80;
constexpr qreal titlePointSize = 11.5;
constexpr qreal timePointSize = 10;

// The "tag" property carries the action number that the button stands for. "imageName" keeps the
// name the icon was loaded from, stored as a dynamic property beside the icon itself.
QPushButton* makeImageButton(const QString& name, const QString& imageName, const QString& toolTip, int tag) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setFlat(true);
    button->setToolTip(toolTip);
    button->setProperty("tag", tag);
    button->setFixedSize(buttonSize);
    button->setIconSize(iconSize);
    button->setIcon(playerButtonImage(imageName));
    button->setProperty("imageName", imageName);
    return button;
}

// Titled buttons keep their natural width but take the image buttons' 24 px height, so the button
// row lines up.
QPushButton* makeTitledButton(const QString& name, const QString& title) {
    auto* button = new ButtonColoredTitle(title);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFixedHeight(buttonSize.height());
    return button;
}

// Plain text makes a title containing markup characters show as typed. The white comes from the
// WindowText role of the label's own palette.
QLabel* makeWhiteLabel(const QString& name, qreal pointSize, Qt::Alignment alignment) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    return label;
}

// The close button sits on the left and the title takes all the slack. A spacer as wide as one
// button (28 px) on the right balances the close button, so the label's centre is the row's
// centre.
QHBoxLayout* titleRow(ViewPlayController::Controls& controls) {
    auto* row = new QHBoxLayout;
    controls.btnClose = makeImageButton(QStringLiteral("btnClose"), QStringLiteral("hud_btn_close"), QObject::tr("Close"), 0);
    controls.txtTitle = makeWhiteLabel(QStringLiteral("txtTitle"), titlePointSize, Qt::AlignCenter);
    // A long title is cut rather than widening the panel.
    controls.txtTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(controls.btnClose);
    row->addWidget(controls.txtTitle, 1);
    row->addSpacing(buttonSize.width());  // keeps the title centred
    return row;
}

// The slider stretches over whatever width the time label leaves. The label is at least 110 px
// wide, which keeps the slider's length from jumping as the time text changes.
QHBoxLayout* seekRow(ViewPlayController::Controls& controls) {
    auto* row = new QHBoxLayout;
    controls.sliderSeekTime = new ControlSlider(ControlSlider::seekTimeTag);
    controls.sliderSeekTime->setObjectName(QStringLiteral("sliderSeekTime"));
    controls.txtSeekTime = makeWhiteLabel(QStringLiteral("txtSeekTime"), timePointSize, Qt::AlignRight | Qt::AlignVCenter);
    controls.txtSeekTime->setMinimumWidth(110);
    row->addWidget(controls.sliderSeekTime, 1);
    row->addWidget(controls.txtSeekTime);
    return row;
}

// The repeat button comes back through the reference because Controls has no field for it; it ends
// up in ControllerPanel::btnPlayRepeat.
QHBoxLayout* buttonRow(ViewPlayController::Controls& controls, ButtonPlayRepeat*& btnPlayRepeat) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    controls.btnSeekStart = makeImageButton(QStringLiteral("btnSeekStart"), QStringLiteral("hud_btn_seek_start"),
                                            QObject::tr("Go to Start"), ViewPlayController::gotoStart);
    controls.btnSeekPrev = makeImageButton(QStringLiteral("btnSeekPrev"), QStringLiteral("hud_btn_seek_prev"),
                                           QObject::tr("Skip Back"), ViewPlayController::skipBack);
    controls.btnPrev = makeImageButton(QStringLiteral("btnPrev"), QStringLiteral("hud_btn_prev"), QObject::tr("Previous"),
                                       ViewPlayer::previousItem);
    controls.btnPlay = makeImageButton(QStringLiteral("btnPlay"), QStringLiteral("hud_btn_play"), QObject::tr("Play or Stop"),
                                       ViewPlayer::playTag);
    controls.btnNext = makeImageButton(QStringLiteral("btnNext"), QStringLiteral("hud_btn_next"), QObject::tr("Next"),
                                       ViewPlayer::nextItem);
    controls.btnSeekNext = makeImageButton(QStringLiteral("btnSeekNext"), QStringLiteral("hud_btn_seek_next"),
                                           QObject::tr("Skip Forward"), ViewPlayController::skipForward);
    controls.btnSeekEnd = makeImageButton(QStringLiteral("btnSeekEnd"), QStringLiteral("hud_btn_seek_end"),
                                          QObject::tr("Go to End"), ViewPlayController::gotoEnd);
    btnPlayRepeat = new ButtonPlayRepeat;
    btnPlayRepeat->setToolTip(QObject::tr("Repeat"));
    btnPlayRepeat->setFixedSize(buttonSize);
    btnPlayRepeat->setIconSize(iconSize);
    controls.sliderPlayVolume = new ControlSlider(ControlSlider::playVolumeTag);
    controls.sliderPlayVolume->setObjectName(QStringLiteral("sliderPlayVolume"));
    controls.sliderPlayVolume->setFixedWidth(volumeSliderWidth);
    controls.btnChapter = makeTitledButton(QStringLiteral("btnChapter"), QObject::tr("Chapter"));
    controls.btnGallery = makeTitledButton(QStringLiteral("btnGallery"), QObject::tr("Gallery"));
    controls.btnFullScreen = makeImageButton(QStringLiteral("btnFullScreen"), QStringLiteral("hud_btn_full_on"),
                                             QObject::tr("Full Screen"), 0);

    // The order of this list is the left-to-right order of the seven transport buttons on screen.
    for (QWidget* control : std::initializer_list<QWidget*>{controls.btnSeekStart, controls.btnSeekPrev, controls.btnPrev,
                                                            controls.btnPlay, controls.btnNext, controls.btnSeekNext,
                                                            controls.btnSeekEnd})
        row->addWidget(control);
    row->addSpacing(6);
    row->addWidget(btnPlayRepeat);
    // The stretch takes all spare width, so the 80 px volume slider and the chapter, gallery and
    // full-screen buttons stay against the right edge.
    row->addStretch(1);
    row->addWidget(controls.sliderPlayVolume);
    row->addSpacing(6);
    row->addWidget(controls.btnChapter);
    row->addWidget(controls.btnGallery);
    row->addWidget(controls.btnFullScreen);
    return row;
}

}  // namespace

ControllerPanel layOutControllerPanel(ControllerWindow& window) {
    ControllerPanel panel;
    // Zero margins let the rounded view cover the whole window.
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    panel.roundedView = new RoundedView;
    windowLayout->addWidget(panel.roundedView);

    auto* layout = new QVBoxLayout(panel.roundedView);
    layout->setContentsMargins(12, 6, 12, 8);
    layout->setSpacing(2);
    layout->addLayout(titleRow(panel.controls));
    layout->addLayout(seekRow(panel.controls));
    layout->addLayout(buttonRow(panel.controls, panel.btnPlayRepeat));
    window.setFixedSize(panelSize);
    return panel;
}

}  // namespace cinebrook
