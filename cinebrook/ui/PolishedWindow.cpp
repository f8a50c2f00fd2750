#include "PolishedWindow.h"

#include "UserDefaultsExtension.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace cinebrook {

namespace {

const QString themeKey = QStringLiteral("optWindowThemeNo");

// Text drawn straight on the themed background stays readable on the dark theme.
QColor textColorOn(const QColor& base) { return base.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black); }

}  // namespace

PolishedWindow::PolishedWindow(QWidget* window) : QObject(window), window_(window) {
    setMinSize(window->minimumSize());
    setWindowBGImage();
    setWindowBGColor();
    applyTextColors();
    window->installEventFilter(this);
}

PolishedWindow::~PolishedWindow() {
    if (window_) window_->removeEventFilter(this);
}

QString PolishedWindow::themeImageName(int themeNo) {
    switch (themeNo) {
    case 1: return QStringLiteral("gray_top");
    case 2: return QStringLiteral("black_top");
    case 3: return QStringLiteral("white_top");
    default: return {};
    }
}

void PolishedWindow::changeWindowTheme() {
    setWindowBGImage();
    setWindowBGColor();
    applyTextColors();
    if (window_) window_->repaint();
}

void PolishedWindow::setMinSize(QSize size) {
    if (window_) window_->setMinimumSize(std::max(size.width(), minimumSide), std::max(size.height(), minimumSide));
}

void PolishedWindow::setWindowBGImage() {
    const QString name = themeImageName(userDefaultsExtension_::defaultIntValue(themeKey));
    bgImage_ = name.isEmpty() ? QImage() : QImage(QStringLiteral(":/images/%1.png").arg(name));
    bgPattern_ = QPixmap::fromImage(bgImage_);
}

// Pictures count rows from the bottom there, so the base colour is the bottom-left pixel.
void PolishedWindow::setWindowBGColor() {
    bgColor_ = bgImage_.isNull() ? QColor() : bgImage_.pixelColor(0, bgImage_.height() - 1);
}

// The menu bar lets the strip show through; labels on the background take a readable colour.
// The lists keep the standard colours of their white ground, where the style draws their
// expand and sort arrows in the window's text colour; flat buttons show their text on the
// background, in its colour.
void PolishedWindow::applyTextColors() {
    if (!window_) return;
    const QList<QMenuBar*> menuBars = window_->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly);
    const QList<QAbstractItemView*> lists = window_->findChildren<QAbstractItemView*>();
    QList<QToolButton*> flatButtons;
    for (QToolButton* button : window_->findChildren<QToolButton*>())
        if (button->autoRaise() && !isInsideList(button)) flatButtons.append(button);
    if (bgImage_.isNull()) {
        for (QMenuBar* menuBar : menuBars) menuBar->setStyleSheet({});
        window_->setPalette(QPalette());
        for (QAbstractItemView* list : lists) list->setPalette(QPalette());
        for (QToolButton* button : flatButtons) button->setPalette(QPalette());
        return;
    }
    const QColor text = textColorOn(bgColor_);
    for (QMenuBar* menuBar : menuBars)
        menuBar->setStyleSheet(QStringLiteral("QMenuBar { background: transparent; color: %1; }").arg(text.name()));
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, bgColor_);
    palette.setColor(QPalette::WindowText, text);
    window_->setPalette(palette);

    const QPalette standard = QApplication::palette();
    for (QAbstractItemView* list : lists) {
        QPalette own = list->palette();
        own.setColor(QPalette::Window, standard.color(QPalette::Window));
        own.setColor(QPalette::WindowText, standard.color(QPalette::WindowText));
        list->setPalette(own);
    }
    for (QToolButton* button : flatButtons) {
        QPalette own = button->palette();
        own.setColor(QPalette::Button, bgColor_);  // the raised look under the pointer
        own.setColor(QPalette::ButtonText, text);
        button->setPalette(own);
    }
}

bool PolishedWindow::isInsideList(const QWidget* widget) {
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(parent)) return true;
    return false;
}

void PolishedWindow::paintBackground(QPainter& painter, QSize size) const {
    if (bgImage_.isNull()) return;
    painter.fillRect(QRect(QPoint(0, 0), size), bgColor_);
    // The picture tiled from the left edge across the whole width, however narrow the window.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawTiledPixmap(QRect(0, 0, size.width(), bgImage_.height()), bgPattern_);
}

bool PolishedWindow::eventFilter(QObject* watched, QEvent* event) {
    // The window's lists and buttons are mostly made after it: they take their colours when
    // it shows.
    if (watched == window_ && event->type() == QEvent::Show) applyTextColors();
    if (watched == window_ && event->type() == QEvent::Paint && !bgImage_.isNull()) {
        QPainter painter(window_);
        paintBackground(painter, window_->size());
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cinebrook
