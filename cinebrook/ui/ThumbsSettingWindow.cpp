/*
 * Builds a separate top-level window with an info label, two combo boxes bound to integer
 * preferences, and Create and Cancel buttons. It announces its closing through windowWillClose
 * before the usual close handling. Each popup shows the stored value on creation and again when
 * its observer runs. A user choice writes the chosen item's data back under the same key.
 */
#include "ThumbsSettingWindow.h"

#include "ButtonThumbsFrameSec.h"
#include "UserDefaultsExtension.h"
#include "WindowCloseKeys.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cinebrook {

namespace prefs = userDefaultsExtension_;

ThumbsSettingWindow::ThumbsSettingWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      txtInfoThumbs_(new QLabel),
      frameTypePopup_(new QComboBox),
      frameSecPopup_(new ButtonThumbsFrameSec),
      btnCreate_(new QPushButton(tr("Create"))),
      btnCancel_(new QPushButton(tr("Cancel"))) {
    setObjectName(QStringLiteral("thumbsSettingWindow"));
    setWindowTitle(tr("New Thumbnails"));
    txtInfoThumbs_->setObjectName(QStringLiteral("txtInfoThumbs"));
    // Plain text, so the label's content is never read as rich text markup.
    txtInfoThumbs_->setTextFormat(Qt::PlainText);
    frameTypePopup_->setObjectName(QStringLiteral("frameTypePopup"));
    frameSecPopup_->setObjectName(QStringLiteral("frameSecPopup"));
    btnCreate_->setObjectName(QStringLiteral("btnCreate"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnCreate_->setDefault(true);

    // Item data: the stored preference value.
    frameTypePopup_->addItem(tr("Poster Frame"), 0);
    frameTypePopup_->addItem(tr("Frame at Time"), ButtonThumbsFrameSec::frameTypeAtTime);
    for (const prefs::ThumbsFrameTime& time : prefs::thumbsFrameTimes()) frameSecPopup_->addItem(tr(time.title), time.choice);
    // The items must exist before binding, since binding selects the entry whose data equals the
    // stored value.
    bindToPreference(frameTypePopup_, ButtonThumbsFrameSec::frameTypeKey, frameTypeObserver_);
    bindToPreference(frameSecPopup_, frameSecNoKey, frameSecNoObserver_);

    auto* form = new QFormLayout;
    form->addRow(tr("Frame :"), frameTypePopup_);
    form->addRow(tr("Time :"), frameSecPopup_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnCreate_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(txtInfoThumbs_);
    column->addLayout(form);
    column->addLayout(buttons);
    // Only the origin is kept between runs: the window always opens at its own compact size.
    resize(360, sizeHint().height());
    WindowCloseKeys::install(*this);
}

ThumbsSettingWindow::~ThumbsSettingWindow() = default;

// A stored value without an entry leaves the popup without a selection.
void ThumbsSettingWindow::bindToPreference(QComboBox* popup, const QString& key,
                                           std::unique_ptr<PreferenceObserver>& observer) {
    const auto showStored = [popup, key] { popup->setCurrentIndex(popup->findData(prefs::defaultIntValue(key))); };
    showStored();
    observer = std::make_unique<PreferenceObserver>(key, popup, showStored);
    // activated fires only on user choices, not on setCurrentIndex from showStored, so showing a
    // stored value never writes it back.
    connect(popup, &QComboBox::activated, popup, [popup, key](int index) {
        prefs::setDefaultIntValue(popup->itemData(index).toInt(), key);
    });
}

void ThumbsSettingWindow::closeEvent(QCloseEvent* event) {
    // Listeners hear of the close before the widget's own close handling runs.
    emit windowWillClose();
    QWidget::closeEvent(event);
}

}  // namespace cinebrook
