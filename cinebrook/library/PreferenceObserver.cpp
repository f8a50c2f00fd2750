/*
 * Registers a callback for one preference key with the shared store, unregisters it on
 * destruction, and delivers each change on the thread of a given QObject.
 */
#include "PreferenceObserver.h"

#include "Defaults.h"
#include "UserDefaultsExtension.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace cinebrook {

PreferenceObserver::PreferenceObserver(const QString& key, QObject* context, std::function<void()> changed)
    : token_(userDefaultsExtension_::preferences().addObserver(
          key.toStdString(), [context, changed = std::move(changed)](const std::string&, const platform::plist::Value&) {
              // On the context's thread the callback runs at once; from any other thread it is
              // queued to the context's event loop.
              if (QThread::currentThread() == context->thread()) changed();
              else QMetaObject::invokeMethod(context, changed, Qt::QueuedConnection);
          })) {}

PreferenceObserver::~PreferenceObserver() { userDefaultsExtension_::preferences().removeObserver(token_); }

}  // namespace cinebrook
