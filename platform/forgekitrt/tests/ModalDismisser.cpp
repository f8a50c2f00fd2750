/*
 * A QTimer checks every 10 ms; whenever the active modal widget is a visible QMessageBox, its text
 * is recorded and its Ok button clicked.
 */
#include "ModalDismisser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace forgekit {

ModalDismisser::ModalDismisser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerOpenBox(); });
    timer_.start(10);
}

const QStringList& ModalDismisser::texts() const { return texts_; }

void ModalDismisser::answerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    texts_ << box->text();
    box->button(QMessageBox::Ok)->click();
}

}  // namespace forgekit
